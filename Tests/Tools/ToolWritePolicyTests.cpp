// One write policy for everything the user asked the tool to write -- the programs and the
// manifest, an export, the cache folder: a file that cannot be written is status 2 naming it,
// and the run leaves nothing half-done behind (no manifest of programs that were not written, no
// temporaries, the files of an earlier run untouched).
#include "ToolTestSupport.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

using VeskTest::readText;
using VeskTest::runTool;
using VeskTest::scratchFolder;
using VeskTest::writeText;
namespace fs = std::filesystem;

namespace
{
const std::string kLit = VeskTest::litMaterial("Policy/Lit");

/// The names of the files a generate of the material writes, vertex program first.
std::vector<std::string> programFiles(const fs::path& folder, const std::string& material)
{
    const fs::path out = folder / "names";
    const VeskTest::ToolRun run = runTool({"generate", "-o", out.string(), material}, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json pass =
        nlohmann::json::parse(readText(out / "manifest.json"))["materials"][0]["passes"][0];
    return {pass["vertexProgram"]["file"], pass["fragmentProgram"]["file"]};
}

std::vector<std::string> listFolder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& path)
{
    struct stat status;
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}
} // namespace

TEST(ToolWritePolicy, AProgramThatCannotBeWrittenLeavesTheEarlierRunAsItWas)
{
    const fs::path folder = scratchFolder("policy-programs");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLit);
    const std::vector<std::string> files = programFiles(folder, lit);

    // An earlier run's manifest, and a folder where the fragment program goes.
    const fs::path out = folder / "out";
    fs::create_directories(out / files[1]);
    writeText(out / "manifest.json", "earlier");
    const VeskTest::ToolRun run = runTool({"generate", "-MD", "-o", out.string(), lit}, folder);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "vantle: " + (out / files[1]).string() + ": cannot write: Is a directory\n");
    EXPECT_EQ(readText(out / "manifest.json"), "earlier");
    // Neither the vertex program, nor the dependency file, nor a temporary is left.
    EXPECT_EQ(listFolder(out), (std::vector<std::string>{files[1], "manifest.json"}));
}

TEST(ToolWritePolicy, ACacheFolderThatCannotTakeTheProgramsIsBadInput)
{
    const fs::path folder = scratchFolder("policy-cache");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLit);
    const std::vector<std::string> files = programFiles(folder, lit);
    writeText(folder / "occupied", "");

    struct Case
    {
        const char* label;
        std::vector<std::string> arguments;
        std::string message;
    };
    const fs::path blocked = folder / "blocked";
    fs::create_directories(blocked / files[0]);
    const fs::path out = folder / "out";
    const Case cases[] = {
        // Found before any work.
        {"a cache folder that is a file",
         {"generate", "--cache", (folder / "occupied").string(), "-o", out.string(), lit},
         (folder / "occupied").string() + ": cannot create the cache folder: Not a directory"},
        {"an export's cache folder that is a file",
         {"export", "--cache", (folder / "occupied").string(), "-o",
          (out / "all.material").string(), lit},
         (folder / "occupied").string() + ": cannot create the cache folder: Not a directory"},
        // Found when the program is written.
        {"a folder where a program's cache file goes",
         {"generate", "--cache", blocked.string(), "-o", out.string(), lit},
         (blocked / files[0]).string() + ": "},
        {"the same for an export",
         {"export", "--cache", blocked.string(), "-o", (out / "all.material").string(), lit},
         (blocked / files[0]).string() + ": "},
    };
    for (const Case& c : cases)
    {
        const VeskTest::ToolRun run = runTool(c.arguments, folder);
        EXPECT_EQ(run.status, 2) << c.label << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("vantle: " + c.message, 0), 0u) << c.label << "\n" << run.err;
        EXPECT_FALSE(fs::exists(out / "manifest.json")) << c.label;
        EXPECT_FALSE(fs::exists(out / "all.material")) << c.label;
    }
}

TEST(ToolWritePolicy, ExportReplacesAReadOnlyFileOnlyWhenForcedAndKeepsItReadOnly)
{
    const fs::path folder = scratchFolder("policy-export");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLit);
    const fs::path target = folder / "all.material";
    writeText(target, "earlier");
    // No write bit for anyone: refused even where the access rights allow the write (the
    // superuser's do).
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);

    const VeskTest::ToolRun refused = runTool({"export", "-o", target.string(), lit}, folder);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "vantle: " + target.string() +
                               ": the file is read-only; --force replaces it (and keeps it "
                               "read-only)\n");
    EXPECT_EQ(readText(target), "earlier");

    const VeskTest::ToolRun forced =
        runTool({"export", "--force", "-o", target.string(), lit}, folder);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readText(target).rfind("material Policy/Lit\n", 0), 0u);
    EXPECT_EQ(modeOf(target), mode_t(0440));

    // A writable file is replaced without asking and keeps its mode too.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(runTool({"export", "-o", target.string(), lit}, folder).status, 0);
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(listFolder(folder).size(), 4u) << "temporaries stayed"; // lit, all, stdout, stderr
}
