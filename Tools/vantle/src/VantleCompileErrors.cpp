/*
 * Listens to the engine's default log and keeps the first shader compile error as a file, line and
 * message. messageLogged stores the first message that firstError can parse and ignores later ones
 * until takeFirstError empties the slot. A caller therefore takes once before a build, to drop
 * what is old, and once after a failure.
 */
#include "VantleCompileErrors.h"

#include "VeskResourceGroupManager.h"

#include <regex>
#include <sstream>

namespace Vesk::Vantle::Tools
{
CompileErrorRecorder::CompileErrorRecorder()
{
    if (Log* log = LogManager::getSingleton().getDefaultLog())
        log->addListener(this);
}

CompileErrorRecorder::~CompileErrorRecorder()
{
    if (LogManager* manager = LogManager::getSingletonPtr())
        if (Log* log = manager->getDefaultLog())
            log->removeListener(this);
}

void CompileErrorRecorder::messageLogged(const String& message, LogMessageLevel, bool,
                                         const String&, bool&)
{
    if (mFirstError)
        return;
    mFirstError =
        firstError(message,
                   [](const String& file)
                   {
                       const String path =
                           ResourceGroupManager::getSingleton().findResourceFileName(file);
                       return path.empty() ? file : path;
                   });
}

std::optional<String> CompileErrorRecorder::takeFirstError()
{
    std::optional<String> first = std::move(mFirstError);
    mFirstError.reset();
    return first;
}

// Returns at the first line that carries a location. With a header naming wall.glsl and a resolve
// that leaves names alone, "0:12(5): error: bad" becomes "wall.glsl:12: error: bad". A message
// without the header gives nothing.
std::optional<String>
CompileErrorRecorder::firstError(const String& message,
                                 const std::function<String(const String&)>& resolve)
{
    static const std::regex header(R"(^Compile error in \S+ program '([^']*)'(?: \(([^)]*)\))?:)");
    static const std::regex mesa(R"(^\d+:(\d+)\(\d+\): (error: .*)$)");
    // glslang names the file an error is in: an included library file, or a number for the
    // program's own text.
    static const std::regex glslang(R"(^ERROR: ([^:]*):(\d+): (.*)$)");
    // The Cg toolkit: "/FFPLib_Common.cg(18) : error C0000: ...", the file as included.
    static const std::regex cg(R"(^/?([^()]+)\((\d+)\) : (error .*)$)");
    std::smatch match;
    if (!std::regex_search(message, match, header))
        return std::nullopt;
    // Built now because the matches below overwrite match. A header without a file in brackets is
    // reported by program name.
    const String where = match[2].matched ? resolve(match[2].str()) : "program " + match[1].str();

    std::istringstream lines(message);
    String line;
    std::getline(lines, line);
    std::optional<String> plain;
    while (std::getline(lines, line))
    {
        // Nothing after this line is read, so the word error further down is not taken for a
        // diagnostic.
        if (line == "source:")
            break;
        if (std::regex_match(line, match, mesa))
            return where + ":" + match[1].str() + ": " + match[2].str();
        if (std::regex_match(line, match, glslang))
        {
            const String file = match[1].str();
            const bool ownText = file.find_first_not_of("0123456789") == String::npos;
            return (ownText ? where : resolve(file)) + ":" + match[2].str() +
                   ": error: " + match[3].str();
        }
        if (std::regex_match(line, match, cg))
            return resolve(match[1].str()) + ":" + match[2].str() + ": " + match[3].str();
        // Kept as a fallback without a line number; a located error further down still wins.
        if (!plain && line.find("error") != String::npos)
            plain = where + ": " + line;
    }
    return plain;
}
} // namespace Vesk::Vantle::Tools
