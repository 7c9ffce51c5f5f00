// What careless users, broken pipelines and hostile files give the tool: every such input ends
// with a message that names the file (and line) and status 2, never an abort, and nothing is
// written before the inputs have been read.
#include "ToolTestSupport.h"

#include <nlohmann/json.hpp>

#include <set>

using VeskTest::runTool;
using VeskTest::scratchFolder;
using VeskTest::writeText;
namespace fs = std::filesystem;

namespace
{
std::string materialWithPassLine(const std::string& name, const std::string& line)
{
    return "material " + name + "\n{\n    technique\n    {\n        pass\n        {\n" +
           "            lighting on\n            " + line + "\n        }\n    }\n}\n";
}

struct HostileCase
{
    // Appears only in failure output, to tell which row of the table failed.
    const char* label;
    // Goes to runTool without the executable's path; runTool quotes each entry, so paths need no
    // shell escaping here.
    std::vector<std::string> arguments;
    /// The start of the one error line the tool must print after "vantle: ".
    std::string message;
};
} // namespace

// Puts all the bad inputs into one scratch folder, then runs the tool once for each row of the
// table. The expectations don't stop the loop, so one run reports every row that fails.
TEST(ToolReliability, HostileInputsAreBadInputWithTheirFileAndNothingIsWritten)
{
    const fs::path folder = scratchFolder("hostile");
    // Only named here, never created: the check at the end of the loop relies on the tool being
    // the only one that could make it.
    const fs::path out = folder / "out";
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, materialWithPassLine("Lit", "diffuse 1 1 1 1"));
    const std::string wrap = (folder / "wrap.material").string();
    // 65536 is one more than 16 bits hold, so a count cut to 16 bits would become 0; the tool has
    // to refuse the number instead of narrowing it.
    writeText(wrap, materialWithPassLine("Wrap", "iteration 1 per_n_lights 65536 point"));
    const std::string untyped = (folder / "untyped.material").string();
    writeText(untyped, materialWithPassLine("Untyped", "iteration once_per_light"));
    const std::string untypedN = (folder / "untyped_n.material").string();
    writeText(untypedN, materialWithPassLine("UntypedN", "iteration 1 per_n_lights 2"));
    fs::create_directory(folder / "folder.material");
    // 300 characters exceed the 255 that common Linux file systems allow for one name, so creating
    // the folder fails with "File name too long".
    const std::string longName(300, 'x');
    // Each link points to the other by a relative name, resolved inside the scratch folder. The
    // first can be made while its target doesn't exist yet, and resolving either one never ends,
    // which the system reports as too many levels of symbolic links.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    const std::string loop = (folder / "loop-a").string();

    const HostileCase cases[] = {
        {"an endless device as a material",
         {"generate", "--out", out.string(), "/dev/zero"},
         "/dev/zero: is not a regular file"},
        {"a folder as a material",
         {"generate", "--out", out.string(), (folder / "folder.material").string()},
         (folder / "folder.material").string() + ": is a folder, not a file"},
        {"a folder as a scene",
         {"generate", "--out", out.string(), "--scene", folder.string(), lit},
         folder.string() + ": is a folder, not a file"},
        {"a count that would wrap to 0 lights",
         {"generate", "--out", out.string(), wrap},
         wrap + ":8: invalid parameters: 'iteration': at most 65535"},
        {"a lit pass iterated per light without a light type",
         {"generate", "--out", out.string(), untyped},
         untyped + ":8: 'iteration': a lit pass iterated per light must name the light type"},
        {"a lit pass iterated per n lights without a light type",
         {"generate", "--out", out.string(), untypedN},
         untypedN + ":8: 'iteration': a lit pass iterated per light must name the light type"},
        {"an output folder name too long",
         {"generate", "--out", (folder / longName).string(), lit},
         (folder / longName).string() + ": cannot create the output folder: File name too long"},
        {"an output folder inside a link loop",
         {"generate", "--out", loop + "/out", lit},
         loop + "/out: cannot create the output folder: Too many levels of symbolic links"},
        {"a resource folder inside a link loop",
         {"generate", "--out", out.string(), "--resources", loop, lit},
         loop + ": resource folder does not exist: Too many levels of symbolic links"},
        {"a cache folder name too long",
         {"generate", "--out", out.string(), "--cache", (folder / longName).string(), lit},
         (folder / longName).string() + ": cannot create the cache folder: File name too long"},
        {"an export into a link loop",
         {"export", lit, "--out", loop + "/all.material"},
         loop + ": cannot create the output folder: Too many levels of symbolic links"},
        {"an export of a folder",
         {"export", (folder / "folder.material").string(), "--out", (out / "all").string()},
         (folder / "folder.material").string() + ": is a folder, not a file"},
    };
    for (const HostileCase& c : cases)
    {
        const VeskTest::ToolRun run = runTool(c.arguments, folder);
        EXPECT_EQ(run.status, 2) << c.label << "\n" << run.err;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test:
        // nothing may be printed before the message, while text after it is allowed.
        EXPECT_EQ(run.err.rfind("vantle: " + c.message, 0), 0u) << c.label << "\n" << run.err;
        // The output folder is made only once every input has been read.
        EXPECT_FALSE(fs::exists(out)) << c.label;
    }
}

// The bytes ff and fe never occur in valid UTF-8, and the JSON parser throws on such text, so a
// name copied through raw would already fail at the parse.
TEST(ToolReliability, NamesThatAreNotUtf8AreEscapedInTheJsonManifest)
{
    const fs::path folder = scratchFolder("utf8");
    const fs::path out = folder / "out";
    const std::string file = (folder / "bytes.material").string();
    writeText(file, materialWithPassLine("Name\xff\xfe", "diffuse 1 1 1 1"));
    const VeskTest::ToolRun run =
        runTool({"generate", "--json", "--out", out.string(), file}, folder);
    // Stops here on failure, since parsing the output of a failed run would throw and hide the
    // tool's own message.
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json printed = nlohmann::json::parse(run.out);
    // Each bad byte becomes its own U+FFFD replacement character, ef bf bd in UTF-8: two bytes in,
    // two characters out.
    EXPECT_EQ(printed["materials"][0]["material"], "Name\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(nlohmann::json::parse(VeskTest::readText(out / "manifest.json")), printed);
}

// Builds its own shell command because runTool waits for its one process to end, whereas these
// exports have to overlap while writing the same target.
TEST(ToolReliability, ConcurrentExportsOfOneFileAllSucceed)
{
    const fs::path folder = scratchFolder("concurrent-export");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, materialWithPassLine("Lit", "diffuse 1 1 1 1"));
    const fs::path target = folder / "all.material";
    // A link planted where earlier versions put their fixed temporary name.
    writeText(folder / "victim", "precious");
    fs::create_symlink(folder / "victim", folder / "all.material.part");

    constexpr int kExports = 20;
    std::string command;
    for (int i = 0; i < kExports; ++i)
        command += VeskTest::quote(VANTLE_TOOL_PATH) + " export " + VeskTest::quote(lit) +
                   " --out " + VeskTest::quote(target.string()) +
                   " >/dev/null 2>&1 & pids=\"$pids $!\"\n";
    // Waiting for each process id separately yields that export's own status; a bare wait would
    // lose it. The shell exits with the number of failures, at most 20, which fits an exit status.
    command += "failed=0; for p in $pids; do wait $p || failed=$((failed+1)); done; exit $failed";
    // The tool and file paths are already quoted inside the command, and quoting the whole again
    // escapes those inner quotes, so bash receives the script unchanged.
    const int raw = std::system(("bash -c " + VeskTest::quote(command)).c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
        << WEXITSTATUS(raw) << " of " << kExports << " exports failed";
    // Opening the planted link for writing would follow it and overwrite this file.
    EXPECT_EQ(VeskTest::readText(folder / "victim"), "precious");
    const std::string text = VeskTest::readText(target);
    EXPECT_EQ(text.rfind("material Lit\n", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n') << text;
    // Counts names that start with the temporary prefix; each comparison adds 0 or 1.
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files += entry.path().filename().string().rfind(".all.material.tmp-", 0) == 0;
    EXPECT_EQ(files, 0u) << "temporaries stayed";
}

TEST(ToolReliability, AFileOfBadLinesReportsTheFirstErrorsAndCountsTheRest)
{
    const fs::path folder = scratchFolder("many-errors");
    std::string script = "material Many\n{\n    technique\n    {\n        pass\n        {\n";
    for (int i = 0; i < 500; ++i)
        script += "            diffuse one two three\n";
    script += "        }\n    }\n}\n";
    const std::string file = (folder / "many.material").string();
    writeText(file, script);
    const VeskTest::ToolRun run =
        runTool({"generate", "--out", (folder / "out").string(), file}, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("vantle: " + file + ":7: number expected", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(file + ":106: number expected"), std::string::npos);
    EXPECT_EQ(run.err.find(file + ":107: "), std::string::npos) << "more than 100 errors listed";
    EXPECT_NE(run.err.find("\n... and 400 more errors\n"), std::string::npos) << run.err;
}

TEST(ToolReliability, ABatchOfManySlicesSharesItsProgramsAcrossThem)
{
    // More materials than the tool generates at a time: the materials of a later slice share
    // the programs of the first ones, which must stay alive and named as before.
    const fs::path folder = scratchFolder("many-slices");
    // Material i takes variant i % 3, so materials 0, 1 and 2 are the references that all later
    // ones are compared with.
    const char* const variants[] = {"lighting off", "lighting on",
                                    "lighting on\n texture_unit\n {\n  texture checker 2d\n }"};
    const int materialCount = 9001;
    std::string script;
    for (int i = 0; i < materialCount; ++i)
        script += "material M" + std::to_string(i) + "\n{\n technique\n {\n  pass\n  {\n " +
                  variants[i % 3] + "\n  }\n }\n}\n";
    writeText(folder / "many.material", script);

    const VeskTest::ToolRun run = runTool(
        {"generate", "--out", (folder / "out").string(), (folder / "many.material").string()},
        folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json manifest =
        nlohmann::json::parse(VeskTest::readText(folder / "out" / "manifest.json"));
    // Has to hold before the loop, because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(manifest["materials"].size(), size_t(materialCount));
    std::set<std::string> files;
    for (int i = 0; i < materialCount; ++i)
    {
        const nlohmann::json& entry = manifest["materials"][size_t(i)];
        const nlohmann::json& first = manifest["materials"][size_t(i % 3)];
        // Ends the test at the first material with an error, before its passes are looked up.
        ASSERT_TRUE(entry["error"].is_null()) << entry.dump();
        for (const char* key : {"vertexProgram", "fragmentProgram"})
        {
            EXPECT_EQ(entry["passes"][0][key]["name"], first["passes"][0][key]["name"])
                << "material " << i;
            files.insert(entry["passes"][0][key]["file"].get<std::string>());
        }
    }
    // The folder must hold exactly as many .glsl files as the manifest names: three variants with
    // a vertex and a fragment program each make 6, however many materials share them.
    size_t written = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(folder / "out"))
        written += file.path().extension() == ".glsl";
    EXPECT_EQ(written, files.size());
    EXPECT_EQ(files.size(), 6u);
}

// The inputs here are readable and well formed, so the expected status is 1 and not the 2 given
// for bad input.
TEST(ToolReliability, AStageTheGeneratorRefusesSaysWhyNamingMaterialAndPass)
{
    // Normal-map lighting interpolates two vectors per spot light: six of them take more
    // texture coordinates than the fragment program receives.
    const fs::path folder = scratchFolder("refused-stage");
    const std::string material = (folder / "spots.material").string();
    writeText(material,
              materialWithPassLine("Spots", "vantle_system { lighting_stage normal_map checker }"));
    std::string scene = "scene Spots\n{\n";
    // Six spot lights with two vectors each account for 12 of the 13 texture coordinates in the
    // expected message.
    for (int i = 0; i < 6; ++i)
        scene += "    light s" + std::to_string(i) + " { type spot   position " +
                 std::to_string(i) + " 4 0   direction 0 -1 0 }\n";
    writeText(folder / "spots.scene", scene + "}\n");

    const VeskTest::ToolRun run = runTool({"generate", "--out", (folder / "out").string(),
                                           "--scene", (folder / "spots.scene").string(), material},
                                          folder);
    EXPECT_EQ(run.status, 1) << run.err;
    // Searches anywhere in the error output, so other text may surround the message.
    EXPECT_NE(run.err.find("material 'Spots': Could not create gpu programs from render state "
                           "(pass 0: the vertex program passes 38 floats in 13 texture "
                           "coordinates to the fragment program; at most 32 are interpolated)"),
              std::string::npos)
        << run.err;
}
