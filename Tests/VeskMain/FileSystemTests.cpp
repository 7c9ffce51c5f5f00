// Whole files in and out: the atomic writer never leaves part of a file, never writes through a
// planted link, lets racing writers all succeed and cleans up after killed runs; the reader takes
// only regular files up to a size.

#include "VeskException.h"
#include "VeskFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Vesk;
namespace fs = std::filesystem;

namespace
{
// Gives a test an empty folder of its own. The process id keeps parallel runs apart, and the
// removal clears what an earlier process with the same id may have left.
fs::path scratchFolder(const char* name)
{
    const fs::path folder = fs::temp_directory_path() /
                            ("vantle-filesystem-tests-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Returns the file's bytes unchanged. A file that can't be opened reads as empty text instead of
// raising an error.
String readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts direct entries, including names that start with a dot, so a leftover temporary such as
// ".out.txt.tmp-..." shows up in the count.
size_t entryCount(const fs::path& folder)
{
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Turns the outcome of an action into one string, so type and message are compared together. It
// catches every engine Exception, not just I/O ones; other exceptions pass through and fail the
// test.
template <class Action> String ioErrorOf(Action&& action)
{
    try
    {
        action();
    }
    catch (const Exception& e)
    {
        return e.getTypeName() + ": " + e.getDescription();
    }
    return "no exception";
}
} // namespace

TEST(FileSystemWrite, ReplacesTheTargetWholeAndLeavesNothingElse)
{
    const fs::path folder = scratchFolder("replace");
    const String target = (folder / "out.txt").string();
    FileSystem::writeFileAtomically(target, "first");
    FileSystem::writeFileAtomically(target, "second, longer");
    EXPECT_EQ(readText(target), "second, longer");
    EXPECT_EQ(entryCount(folder), 1u);

    const String missing = (folder / "missing" / "out.txt").string();
    // The error names the requested target, not a temporary, and the missing parent folder must
    // not be created on the way.
    EXPECT_EQ(ioErrorOf([&] { FileSystem::writeFileAtomically(missing, "x"); }),
              "IOException: cannot write '" + missing + "': No such file or directory");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(FileSystemWrite, AFileWrittenInPiecesAppearsWholeAtItsCommitOrNotAtAll)
{
    const fs::path folder = scratchFolder("pieces");
    const String target = (folder / "out.txt").string();
    FileSystem::writeFileAtomically(target, "old");
    {
        // The block ends the writer's life before the next checks, so whatever its destructor does
        // has happened by then.
        FileSystem::AtomicWriter writer(target);
        writer.write("new ");
        writer.write("contents");
        EXPECT_EQ(readText(target), "old") << "nothing shows before the commit";
        writer.commit();
    }
    EXPECT_EQ(readText(target), "new contents");
    {
        FileSystem::AtomicWriter writer(target);
        // Leaving the block without a commit abandons the text, and the previous commit's contents
        // must survive.
        writer.write("never committed");
    }
    EXPECT_EQ(readText(target), "new contents");
    EXPECT_EQ(entryCount(folder), 1u) << "an abandoned writer leaves no temporary";

    FileSystem::AtomicWriter committed(target);
    // Committing without any write is valid and replaces the target with an empty file. The late
    // write must be refused without touching it.
    committed.commit();
    EXPECT_EQ(ioErrorOf([&] { committed.write("late"); }),
              "IOException: cannot write '" + target +
                  "': the file was already committed or abandoned");
    EXPECT_EQ(readText(target), "");
}

TEST(FileSystemWrite, APlantedLinkIsReplacedNotWrittenThrough)
{
    const fs::path folder = scratchFolder("links");
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim) << "precious";
    // If the writer opened this name for writing, the text would land in the victim file.
    // Replacing the directory entry removes the link and leaves what it pointed to alone.
    fs::create_symlink(victim, folder / "out.txt");
    // The fixed temporary names of earlier writers: a link planted there changes nothing.
    fs::create_symlink(victim, folder / "out.txt.part");

    FileSystem::writeFileAtomically((folder / "out.txt").string(), "new");
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(folder / "out.txt"));
    EXPECT_EQ(readText(folder / "out.txt"), "new");
}

TEST(FileSystemWrite, RacingWritersAllSucceedAndTheFileIsAlwaysWhole)
{
    const fs::path folder = scratchFolder("race");
    const String target = (folder / "shared.material").string();
    constexpr int kWriters = 20;
    std::vector<String> texts;
    // Each text has its own length and letter, from 10000 times 'a' to 10019 times 't', so a mixed
    // or truncated file matches none of them.
    for (int i = 0; i < kWriters; ++i)
        texts.push_back(String(size_t(10000 + i), char('a' + i)));

    // Processes, as separate runs of the tool would be, each writing several times.
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has to leave through _exit: returning would run the rest of the test and the
        // framework's shutdown a second time. Its exit status carries the number of failed writes,
        // at most 5.
        if (child == 0)
        {
            int failures = 0;
            for (int round = 0; round < 5; ++round)
                try
                {
                    FileSystem::writeFileAtomically(target, texts[size_t(i)]);
                }
                catch (...)
                {
                    ++failures;
                }
            ::_exit(failures);
        }
        children.push_back(child);
    }
    // All children are collected before the file is read, so the final state is checked and no
    // temporary still in use is counted. A child killed by a signal counts as a failure as well.
    for (pid_t child : children)
    {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    const String written = readText(target);
    // The order of the writers is open, so any one of the whole texts is accepted.
    EXPECT_NE(std::find(texts.begin(), texts.end(), written), texts.end())
        << "not one writer's whole text (" << written.size() << " bytes)";
    EXPECT_EQ(entryCount(folder), 1u) << "temporaries stayed";
}

TEST(FileSystemWrite, TemporariesOfDeadProcessesAreRemovedWhenTheFolderIsWritten)
{
    const fs::path folder = scratchFolder("stale");
    // A process that has ended: its pid is free.
    const pid_t child = ::fork();
    // The child ends at once, and the wait after it is needed because an ended child keeps its pid
    // until it is collected.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // A temporary's name is a dot, the target's name, ".tmp-", the writer's pid and a suffix of 16
    // hexadecimal digits.
    const String dead = ".out.txt.tmp-" + std::to_string(child) + "-0123456789abcdef";
    // The parent started this test and is still running, so its pid stands for a live writer.
    const String alive = ".out.txt.tmp-" + std::to_string(::getppid()) + "-0123456789abcdef";
    // Contains ".tmp-" but no pid or suffix, so the clean-up has to treat it as a user's file.
    const String lookalike = ".notes.tmp-draft";
    for (const String& name : {dead, alive, lookalike})
        std::ofstream(folder / name) << "partial";
    // Checks the premise first: if the name pattern changed, the stale file would no longer count
    // as a temporary and the checks below would mislead.
    ASSERT_TRUE(FileSystem::isTemporaryName(dead));
    ASSERT_FALSE(FileSystem::isTemporaryName(lookalike));

    // The target differs from the "out.txt" in the stale name, so the clean-up must cover the
    // folder and not just temporaries of the same target.
    FileSystem::writeFileAtomically((folder / "other.txt").string(), "x");
    EXPECT_FALSE(fs::exists(folder / dead));
    EXPECT_TRUE(fs::exists(folder / alive)) << "a running writer's temporary was removed";
    EXPECT_TRUE(fs::exists(folder / lookalike));
}

TEST(FileSystemRead, OnlyRegularFilesUpToTheLimit)
{
    const fs::path folder = scratchFolder("read");
    std::ofstream(folder / "small.txt") << "twelve bytes";
    // The text is exactly 12 bytes long, so the limit is inclusive; the first case below shows
    // that 11 is too small.
    EXPECT_EQ(FileSystem::readRegularFile((folder / "small.txt").string(), 12), "twelve bytes");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the reader has to reject it without waiting.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    const String small = (folder / "small.txt").string();
    struct Case
    {
        String path;
        std::size_t limit;
        String error;
    } cases[] = {
        {small, 11,
         "IOException: '" + small + "' is larger than the 11 bytes a file may have here"},
        {folder.string(), 100, "IOException: '" + folder.string() + "' is a folder, not a file"},
        {"/dev/zero", 100,
         "IOException: '/dev/zero' is not a regular file (a device, pipe or socket)"},
        {(folder / "pipe").string(), 100,
         "IOException: '" + (folder / "pipe").string() +
             "' is not a regular file (a device, pipe or socket)"},
        {(folder / "missing").string(), 100,
         "FileNotFoundException: cannot open '" + (folder / "missing").string() +
             "': No such file or directory"},
    };
    // The /dev/zero case has no end of file, so it needs a check of the file's kind and not just
    // of its reported size.
    for (const Case& c : cases)
        EXPECT_EQ(ioErrorOf([&] { FileSystem::readRegularFile(c.path, c.limit); }), c.error);
}

TEST(FileSystemRead, InsideAFolderLinksAreFollowedOnlyAsFarAsTheFolder)
{
    const fs::path root = scratchFolder("inside");
    const fs::path folder = root / "folder";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "deep.txt") << "deep";
    std::ofstream(root / "outside.txt") << "outside";
    // A relative link target is resolved from the folder holding the link, so this one stays
    // inside and must be followed.
    fs::create_symlink("sub/deep.txt", folder / "alias.txt");
    fs::create_symlink(root / "outside.txt", folder / "escape.txt");
    fs::create_symlink("/dev/zero", folder / "zero");
    // Here the way out is a folder in the middle of the path, so checking the last component alone
    // would miss it.
    fs::create_directory_symlink(root, folder / "up");
    const String inside = folder.string();

    EXPECT_EQ(FileSystem::readRegularFileInside(inside, inside + "/alias.txt", 100), "deep");
    // A trailing slash on the folder must not upset the test for being inside it.
    EXPECT_EQ(FileSystem::readRegularFileInside(inside + "/", inside + "/sub/deep.txt", 100),
              "deep");
    // The messages quote the resolved destination, while the folder appears as it was passed in.
    // Resolving it here keeps the expectation right even if the temporary folder is itself reached
    // through a link.
    const String outside = fs::canonical(root / "outside.txt").string();
    struct Case
    {
        String path;
        String error;
    } cases[] = {
        {inside + "/escape.txt", "IOException: '" + inside + "/escape.txt' leads outside '" +
                                     inside + "' through a symbolic link (to '" + outside + "')"},
        {inside + "/up/outside.txt", "IOException: '" + inside +
                                         "/up/outside.txt' leads outside '" + inside +
                                         "' through a symbolic link (to '" + outside + "')"},
        {inside + "/zero", "IOException: '" + inside + "/zero' leads outside '" + inside +
                               "' through a symbolic link (to '/dev/zero')"},
        {inside + "/missing",
         "FileNotFoundException: cannot open '" + inside + "/missing': No such file or directory"},
        {inside, "IOException: '" + inside + "' is a folder, not a file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ioErrorOf([&] { FileSystem::readRegularFileInside(inside, c.path, 100); }),
                  c.error);
}

TEST(FileSystemPath, AFolderIsJoinedToANameWithOneSeparator)
{
    EXPECT_EQ(FileSystem::joinPath("cache", "1_VS.glsl"), "cache/1_VS.glsl");
    EXPECT_EQ(FileSystem::joinPath("cache/", "1_VS.glsl"), "cache/1_VS.glsl");
    // The root already ends in a separator, so no second one is added.
    EXPECT_EQ(FileSystem::joinPath("/", "1_VS.glsl"), "/1_VS.glsl");
    // An empty folder means a name relative to the current one; adding a separator would turn it
    // into a path at the root.
    EXPECT_EQ(FileSystem::joinPath("", "1_VS.glsl"), "1_VS.glsl");
}
