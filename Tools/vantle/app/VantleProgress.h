#pragma once
// A one-line progress display for long runs: "[3/12] compare Showcase/Lit" or a bar,
// "warm-up [#####.........] 8/24", rewritten in place.
// It shows only when the user watches a terminal (standard output and standard error are both
// terminals), so redirected output and JSON documents never contain it.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace Vesk::Vantle::Tools
{
class Progress
{
public:
    /// `enabled` false shows nothing; see isInteractive().
    Progress(std::ostream& stream, bool enabled, std::size_t total);
    /// Clears the line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// Shows the next step.
    void step(const std::string& what);
    /// Shows a bar of `done` out of `total` after `what` ("warm-up [#######.......] 12/24") in
    /// place of the step line; steps are not counted.
    void showFraction(const std::string& what, std::size_t done, std::size_t total);
    /// Removes the line, so that regular output starts at the beginning of a clean line.
    void clear();

    /// True when standard output and standard error are terminals.
    static bool isInteractive();

private:
    /// Writes the line over the one shown.
    void show(std::string line);

    std::ostream& mStream;
    bool mEnabled;
    std::size_t mTotal;
    std::size_t mDone = 0;
    std::size_t mShownWidth = 0;
};
} // namespace Vesk::Vantle::Tools
