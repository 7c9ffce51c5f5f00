// The command line as users of shader compilers expect it: short options, '-' for standard
// input and output, a dependency file for build systems, and mistakes answered in the tool's own
// words with the closest valid name -- never in the argument parser's.
#include "ToolTestSupport.h"

#include <nlohmann/json.hpp>

using VeskTest::readText;
using VeskTest::runTool;
using VeskTest::runToolWithInput;
using VeskTest::scratchFolder;
using VeskTest::writeText;
namespace fs = std::filesystem;

namespace
{
// The same text is written to a file and piped to standard input, so two manifests made from it
// may differ only in where the material came from.
const std::string kLit = VeskTest::litMaterial("Conventions/Lit");

const char* const kOneLightScene = "scene OneLight\n"
                                   "{\n"
                                   "    light key { type directional direction 0 -1 -1 }\n"
                                   "    object { mesh torus }\n"
                                   "}\n";

/// The manifest without the places the materials were read from.
nlohmann::json withoutOrigins(nlohmann::json manifest)
{
    // The manifest is taken by value and its materials by reference: the erasing changes this
    // function's copy, and the caller's manifest keeps its origins.
    for (nlohmann::json& material : manifest["materials"])
    {
        material.erase("file");
        material.erase("line");
    }
    return manifest;
}
} // namespace

// One run with the long options sets the expected manifest. Each other way of giving the same
// material and scene must then produce an equal one, each in its own output folder so that no run
// can pass on another's files.
TEST(ToolConventions, ShortOptionsAndStandardStreamsDoWhatTheLongFormsDo)
{
    const fs::path folder = scratchFolder("conventions-streams");
    const fs::path lit = folder / "lit.material";
    const fs::path scene = folder / "one.scene";
    writeText(lit, kLit);
    writeText(scene, kOneLightScene);

    const VeskTest::ToolRun longForms =
        runTool({"generate", "--lang", "hlsl", "--scene", scene.string(), "--out",
                 (folder / "long").string(), lit.string()},
                folder);
    // ASSERT rather than EXPECT, because a failed run may leave no manifest to read and parse in
    // the next step.
    ASSERT_EQ(longForms.status, 0) << longForms.err;
    const nlohmann::json expected =
        withoutOrigins(nlohmann::json::parse(readText(folder / "long" / "manifest.json")));

    // The material on standard input, then the scene.
    const VeskTest::ToolRun materialIn = runToolWithInput(
        {"generate", "-l", "hlsl", "-s", scene.string(), "-o", (folder / "short").string(), "-"},
        folder, kLit);
    ASSERT_EQ(materialIn.status, 0) << materialIn.err;
    const nlohmann::json fromInput =
        nlohmann::json::parse(readText(folder / "short" / "manifest.json"));
    // The origin is checked on its own because the comparison that follows removes it. Material
    // text without a file is reported under the name "<stdin>".
    EXPECT_EQ(fromInput["materials"][0]["file"], "<stdin>");
    EXPECT_EQ(withoutOrigins(fromInput), expected);

    const VeskTest::ToolRun sceneIn = runToolWithInput(
        {"generate", "-l", "hlsl", "-s", "-", "-o", (folder / "scene").string(), lit.string()},
        folder, kOneLightScene);
    ASSERT_EQ(sceneIn.status, 0) << sceneIn.err;
    EXPECT_EQ(withoutOrigins(nlohmann::json::parse(readText(folder / "scene" / "manifest.json"))),
              expected);

    // "--" ends the options, so a file name may start with '-'.
    fs::copy_file(lit, folder / "-lit.material");
    // The name has to be relative to begin with '-', since a full path would not. The current
    // directory belongs to the whole process, so the old one is kept to be put back.
    const fs::path working = fs::current_path();
    fs::current_path(folder);
    const VeskTest::ToolRun dashed = runTool({"generate", "-l", "hlsl", "-s", scene.string(), "-o",
                                              (folder / "dashed").string(), "--", "-lit.material"},
                                             folder);
    // Restored before the ASSERT: a failing ASSERT returns from the test at once and would leave
    // later tests running in this scratch folder.
    fs::current_path(working);
    ASSERT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(withoutOrigins(nlohmann::json::parse(readText(folder / "dashed" / "manifest.json"))),
              expected);

    // export -o - prints what export -o FILE writes, and nothing else.
    const fs::path exported = folder / "all.material";
    ASSERT_EQ(runTool({"export", "-o", exported.string(), lit.string()}, folder).status, 0);
    const VeskTest::ToolRun printed = runTool({"export", "-o", "-", lit.string()}, folder);
    EXPECT_EQ(printed.status, 0) << printed.err;
    // The whole output is compared, so even one progress line mixed into standard output would
    // fail here.
    EXPECT_EQ(printed.out, readText(exported));
    EXPECT_FALSE(fs::exists(folder / "-"));
}

// Table-driven: each case is a command line with one mistake, which must end with status 2 and
// print exactly one message. A new mistake needs only a new entry.
TEST(ToolConventions, MistakesAreAnsweredInTheToolsWords)
{
    const fs::path folder = scratchFolder("conventions-mistakes");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLit);
    // The cases come in contrasting kinds. 'genrate' is close to a command and gets a suggestion,
    // while '--verbose' is close to nothing and gets none. '--out --force' shows that a following
    // option is not taken as a value, while '-' is one, and '--min-psnr=-3' passes a negative
    // number by gluing it on. 256 is the first whole number past the upper limit of 255. Messages
    // repeat the spelling that was typed, '-o' or '--out'.
    struct Case
    {
        std::vector<std::string> arguments;
        /// All the tool prints on standard error.
        std::string message;
    } cases[] = {
        {{"genrate", lit},
         "unknown command 'genrate'; did you mean 'generate'?\n"
         "the commands: generate, compare, render, export (see 'vantle --help')"},
        {{"--verbose", "generate", lit},
         "unknown option '--verbose' for 'vantle' (see 'vantle --help')"},
        {{"generate", "--lnag", "glsl", lit},
         "unknown option '--lnag' for 'vantle generate'; did you mean '--lang'? (see 'vantle "
         "generate --help')"},
        {{"compare", "-MD", lit},
         "unknown option '-MD' for 'vantle compare' (see 'vantle compare --help')"},
        {{"generate", lit, "-o"},
         "option '-o' of 'vantle generate' needs a value (see 'vantle generate --help')"},
        {{"export", "--out", "--force", lit},
         "option '--out' of 'vantle export' needs a value (see 'vantle export --help')"},
        {{"export", "-o", "-", "-o", "all.material", lit},
         "option '-o' of 'vantle export' is given twice (see 'vantle export --help')"},
        {{"generate", "--json=yes", lit},
         "option '--json' of 'vantle generate' takes no value (see 'vantle generate --help')"},
        {{"generate", "-l", "glsk", lit},
         "--lang: unknown language 'glsk'; did you mean 'glsl'? (the languages: glsl, glsl330, "
         "glsles300, glsles100, spirv, cg, hlsl)"},
        {{"render", "--packing", "tigth", lit},
         "--packing: unknown packing level 'tigth'; did you mean 'tight'? (the packing levels: "
         "relaxed, moderate, tight, packed)"},
        {{"compare", "--max-error", "256", lit},
         "--max-error: expected a channel error from 0 to 255, got '256'"},
        {{"compare", "--min-psnr=-3", lit},
         "--min-psnr: expected a PSNR in dB of 0 or more (or inf), got '-3'"},
        {{"generate", "-s", "-", "-"}, "standard input ('-') can be read once only"},
        {{"export", lit}, "export needs --out FILE (-o FILE; -o - writes standard output)"},
        {{"generate", "-o", "-", lit},
         "-o -: 'vantle generate' writes a folder of files, not one (--json prints the manifest "
         "on standard output)"},
    };
    for (const Case& c : cases)
    {
        const VeskTest::ToolRun run = runTool(c.arguments, folder);
        // EXPECT lets the remaining cases run after a failure, and the expected message in the
        // output tells which case it was.
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.err;
        // Equality, not a search: an extra usage text or a second line from the argument parser
        // would fail the case.
        EXPECT_EQ(run.err, "vantle: " + c.message + "\n");
    }
}

TEST(ToolConventions, HelpGivesExamplesAndExitStatus)
{
    const fs::path folder = scratchFolder("conventions-help");
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"generate", "--help"},
                                               {"compare", "--help"},
                                               {"render", "--help"},
                                               {"export", "-h"}})
    {
        const VeskTest::ToolRun run = runTool(arguments, folder);
        EXPECT_EQ(run.status, 0) << run.err;
        // The line breaks and spaces are part of what is checked: each status must start its own
        // line, indented by two spaces. The text is looked for on standard output, since help that
        // was asked for is not an error.
        for (const char* shown :
             {"Examples:\n  vantle ", "Exit status:\n  0  ", "\n  1  ", "\n  2  bad input"})
            EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
    }
    const VeskTest::ToolRun commands = runTool({"--help"}, folder);
    // The line break and indent before the name and the space after it match an entry in a command
    // list, not a mention of the command within a sentence.
    for (const char* command : {"generate", "compare", "render", "export"})
        EXPECT_NE(commands.out.find("\n  " + std::string(command) + " "), std::string::npos)
            << commands.out;
}

TEST(ToolConventions, TheDependencyFileListsEveryFileTheGenerateRead)
{
    const fs::path folder = scratchFolder("conventions-depfile");
    // The space in the folder name is deliberate: it makes the escaping in the dependency file
    // matter, as an unescaped space would split one path into two.
    const fs::path inputs = folder / "my inputs";
    fs::create_directories(inputs);
    const fs::path lit = inputs / "lit.material";
    const fs::path scene = inputs / "one.scene";
    writeText(lit, kLit);
    writeText(scene, kOneLightScene);
    const fs::path out = folder / "out";
    auto escaped = [](std::string path)
    {
        // Puts a backslash before each space. In "my inputs" the space is at 2; after the
        // insertion it is at 3, and the search resumes at 4. Resuming at 3 would find the same
        // space again and never end.
        for (size_t at = path.find(' '); at != std::string::npos; at = path.find(' ', at + 2))
            path.insert(at, "\\");
        return path;
    };

    const VeskTest::ToolRun beside = runTool(
        {"generate", "-MD", "-s", scene.string(), "-o", out.string(), lit.string()}, folder);
    ASSERT_EQ(beside.status, 0) << beside.err;
    const std::string depfile = readText(out / "manifest.json.d");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". The order is fixed as target, material, scene, and the trailing continuation
    // shows that more files follow.
    EXPECT_EQ(depfile.rfind((out / "manifest.json").string() + ": \\\n  " + escaped(lit.string()) +
                                " \\\n  " + escaped(scene.string()) + " \\\n  ",
                            0),
              0u)
        << depfile;
    // The shader library the programs call into is read by the compiler.
    EXPECT_NE(depfile.find("/VantleLib/FFPLib_Common.glsl"), std::string::npos) << depfile;
    EXPECT_EQ(depfile.back(), '\n');
    // A Cg or HLSL library file and the shared body it includes.
    for (const char* language : {"cg", "hlsl"})
    {
        const VeskTest::ToolRun included =
            runTool({"generate", "-MD", "--lang", language, "-s", scene.string(), "-o",
                     (folder / language).string(), lit.string()},
                    folder);
        ASSERT_EQ(included.status, 0) << included.err;
        const std::string listed = readText(folder / language / "manifest.json.d");
        // The space after the extension ends the file name, so a longer name that merely begins
        // this way does not match.
        const size_t file = listed.find("/VantleLib/FFPLib_Common." + std::string(language) + " ");
        EXPECT_NE(file, std::string::npos) << listed;
        // The search starts at the library file, so the shared body must be listed after it. If
        // the library file was not found, this search fails as well.
        EXPECT_NE(listed.find("/VantleLib/FFPLib_Common.fxh", file), std::string::npos) << listed;
    }

    // -MF names the file (glued or apart), -MT the target; without a scene the default one is
    // read.
    const fs::path named = folder / "deps" / "programs.d";
    // There is no -MD here, so -MF alone must be enough to ask for the file. The test does not
    // create the "deps" folder itself.
    const VeskTest::ToolRun apart = runTool(
        {"generate", "-MF" + named.string(), "-MT", "programs", "-o", out.string(), lit.string()},
        folder);
    ASSERT_EQ(apart.status, 0) << apart.err;
    const std::string targeted = readText(named);
    EXPECT_EQ(targeted.rfind("programs: \\\n  " + escaped(lit.string()) + " \\\n  ", 0), 0u)
        << targeted;
    EXPECT_NE(targeted.find("/Scenes/Default.scene \\\n"), std::string::npos) << targeted;

    // A run that fails writes no dependency file.
    writeText(folder / "broken.material", "material Broken { technique { pass { diffuse x } } }");
    const fs::path failed = folder / "failed";
    // The material cannot be used, so the run ends with 2, the status the help calls bad input.
    EXPECT_EQ(
        runTool({"generate", "-MD", "-o", failed.string(), (folder / "broken.material").string()},
                folder)
            .status,
        2);
    EXPECT_FALSE(fs::exists(failed / "manifest.json.d"));
}
