/*
 * Keeps one terminal line up to date by writing each text after a carriage return, with
 * mShownWidth telling the next write or clear() how much to blank out.
 */
#include "VantleProgress.h"

#include <algorithm>
#include <ostream>
#include <unistd.h>

namespace Vesk::Vantle::Tools
{
Progress::Progress(std::ostream& stream, bool enabled, std::size_t total)
    : mStream(stream), mEnabled(enabled), mTotal(total)
{
}

Progress::~Progress()
{
    clear();
}

bool Progress::isInteractive()
{
    return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

void Progress::step(const std::string& what)
{
    if (!mEnabled)
        return;
    ++mDone;
    show("[" + std::to_string(mDone) + "/" + std::to_string(mTotal) + "] " + what);
}

void Progress::showFraction(const std::string& what, std::size_t done, std::size_t total)
{
    if (!mEnabled || total == 0)
        return;
    constexpr std::size_t kBarWidth = 30;
    // Clamping done to total keeps filled within kBarWidth, so the subtraction below cannot wrap;
    // 8 of 24 gives 8 * 30 / 24 = 10 marks.
    const std::size_t filled = std::min(done, total) * kBarWidth / total;
    show(what + " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total));
}

void Progress::show(std::string line)
{
    // Terminals wrap long lines, and a wrapped line cannot be rewritten in place.
    constexpr std::size_t kWidth = 78;
    if (line.size() > kWidth)
        line = line.substr(0, kWidth - 3) + "...";
    const std::size_t width = line.size();
    // Blanks cover the tail of a longer predecessor: 20 characters after 50 get 30 blanks.
    if (width < mShownWidth)
        line.append(mShownWidth - width, ' ');
    mStream << '\r' << line << std::flush;
    mShownWidth = width;
}

void Progress::clear()
{
    // A width of zero means no line is showing, so repeated calls write nothing.
    if (!mEnabled || mShownWidth == 0)
        return;
    mStream << '\r' << std::string(mShownWidth, ' ') << '\r' << std::flush;
    mShownWidth = 0;
}
} // namespace Vesk::Vantle::Tools
