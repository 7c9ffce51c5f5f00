// The command line as a user meets it: argument mistakes and bad input end with status 2 and a
// message that says what and where; generate writes every program's source and a manifest.
#include "ToolTestSupport.h"

#include "VantleVersion.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <map>

#include <sys/stat.h>

using VeskTest::runTool;
using VeskTest::scratchFolder;
using VeskTest::writeText;

namespace
{
const std::string kLitMaterial = VeskTest::litMaterial("Tool/Lit");

// One run of the tool that must be refused. Two tests fill tables with it, then check for status 2
// and look for the message on standard error.
struct ArgumentCase
{
    const char* label;
    std::vector<std::string> arguments;
    /// Part of the message the tool must print.
    const char* message;
};
} // namespace

// The material file is valid and exists, so in each case the argument is the one thing wrong. The
// table covers a missing or unknown command, missing values, unknown values and an unknown option.
TEST(ToolCommandLine, ArgumentMistakesAreBadInput)
{
    const std::filesystem::path folder = scratchFolder("arguments");
    const std::string material = (folder / "lit.material").string();
    writeText(material, kLitMaterial);
    // The expected text is a fragment that names the culprit or the form wanted. A size of "256"
    // lacks its second number and "0x64" has a width of zero; both are answered with the WxH form.
    const ArgumentCase cases[] = {
        {"no command", {}, "no command given; the commands: generate, compare, render, export"},
        {"unknown command",
         {"paint", material},
         "unknown command 'paint'\nthe commands: generate, compare, render, export"},
        {"no material file", {"compare"}, "MATERIAL_FILE"},
        {"unknown language", {"generate", "--lang", "metal", material}, "metal"},
        {"unknown packing", {"generate", "--packing", "loose", material}, "loose"},
        {"size without x", {"compare", "--size", "256", material}, "WxH"},
        {"size of zero", {"compare", "--size", "0x64", material}, "WxH"},
        {"export without --out", {"export", material}, "--out"},
        {"unknown option", {"generate", "--colour", material}, "--colour"},
    };
    for (const ArgumentCase& c : cases)
    {
        const VeskTest::ToolRun run = runTool(c.arguments, folder);
        EXPECT_EQ(run.status, 2) << c.label << "\n" << run.err;
        // The search is in standard error, and the whole of it is printed on failure, because a
        // wrong message is easier to mend when it can be read.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << "\n" << run.err;
    }
}

TEST(ToolCommandLine, HelpSucceeds)
{
    const std::filesystem::path folder = scratchFolder("help");
    const VeskTest::ToolRun run = runTool({"compare", "--help"}, folder);
    // Asking for help is not a mistake: the status is 0 and the text goes to standard output,
    // unlike the refusals above, which write to standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("--size"), std::string::npos) << run.out;
}

TEST(ToolCommandLine, BadInputNamesFileAndLine)
{
    const std::filesystem::path folder = scratchFolder("bad-input");
    const std::filesystem::path out = folder / "out";
    writeText(folder / "broken.material", "material Tool/Broken\n"
                                          "{\n"
                                          "    technique\n"
                                          "    {\n"
                                          "        pass\n"
                                          "        {\n"
                                          "            diffuse one 0.5 0.25\n"
                                          "        }\n"
                                          "    }\n"
                                          "}\n");
    writeText(folder / "lit.material", kLitMaterial);
    writeText(folder / "broken.scene", "scene Broken\n"
                                       "{\n"
                                       "    light key { type sideways }\n"
                                       "}\n");
    // A regular file where the output folder should be.
    writeText(folder / "occupied", "");

    const std::string broken = (folder / "broken.material").string();
    const std::string lit = (folder / "lit.material").string();
    const std::string missing = (folder / "missing.material").string();
    const std::string brokenScene = (folder / "broken.scene").string();
    // The mistakes are spread over the inputs: scripts, scene, output folder and resource folder.
    // In the second case a good file comes before the broken one, so a tool that wrote programs
    // while still reading would leave a manifest behind. Two cases need a folder below "occupied",
    // which is a regular file.
    const ArgumentCase cases[] = {
        {"script error", {"generate", "--out", out.string(), broken}, ":7: "},
        {"script error among good files",
         {"generate", "--out", out.string(), lit, broken},
         "broken.material:7: "},
        {"missing material file", {"generate", "--out", out.string(), missing}, "missing.material"},
        {"scene error",
         {"generate", "--out", out.string(), "--scene", brokenScene, lit},
         "broken.scene:3: "},
        {"missing scene file",
         {"generate", "--out", out.string(), "--scene", (folder / "none.scene").string(), lit},
         "none.scene"},
        {"output folder is a file",
         {"generate", "--out", (folder / "occupied" / "out").string(), lit},
         "occupied"},
        {"missing resource folder",
         {"generate", "--out", out.string(), "--resources", (folder / "nowhere").string(), lit},
         "nowhere"},
        {"export into a file's folder",
         {"export", lit, "--out", (folder / "occupied" / "all.material").string()},
         "occupied"},
        {"export of a broken script",
         {"export", broken, "--out", (folder / "all.material").string()},
         "broken.material:7: "},
    };
    for (const ArgumentCase& c : cases)
    {
        const VeskTest::ToolRun run = runTool(c.arguments, folder);
        EXPECT_EQ(run.status, 2) << c.label << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << "\n" << run.err;
        // Bad input stops before anything is written.
        EXPECT_FALSE(std::filesystem::exists(out / "manifest.json")) << c.label;
        // The export cases name this file as their output. It is checked after the generate cases
        // too, as the manifest is after the exports, so the loop needs no branch per command.
        EXPECT_FALSE(std::filesystem::exists(folder / "all.material")) << c.label;
    }
}

// A caller of --json reads standard output as one document, a refused run included: the error
// with its file, line and message, and nothing written.
TEST(ToolCommandLine, RefusedJsonRunsPrintTheErrorAsADocument)
{
    const std::filesystem::path folder = scratchFolder("json-refused");
    const std::filesystem::path out = folder / "out";
    const std::string broken = (folder / "broken.material").string();
    writeText(broken, "material Tool/Broken\n{\n    technique\n    {\n        pass\n        {\n"
                      "            diffuse one 0.5 0.25\n        }\n    }\n}\n");
    // Both commands use the same output folder, so output left by the first would also fail the
    // check at the end of the second.
    for (const char* command : {"compare", "generate"})
    {
        const VeskTest::ToolRun run =
            runTool({command, "--json", "--out", out.string(), broken}, folder);
        EXPECT_EQ(run.status, 2) << command << "\n" << run.err;
        // The last argument turns exceptions off, and a text that is not JSON gives a discarded
        // value. The assertion below can then print what the tool wrote instead of ending in a
        // parse error.
        const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << command << ": " << run.out;
        EXPECT_EQ(document["command"], command);
        const nlohmann::json& error = document["error"];
        EXPECT_EQ(error["file"], broken) << document.dump(2);
        EXPECT_EQ(error["line"], 7) << document.dump(2);
        EXPECT_TRUE(error["message"].is_string()) << document.dump(2);
        // The same error also goes to standard error in the form file:line: message. The expected
        // text is built from the document's own message, so the two outputs cannot drift apart.
        EXPECT_NE(run.err.find(broken + ":7: " + error["message"].get<std::string>()),
                  std::string::npos)
            << run.err;
        // This asks for the output folder itself to be absent, not just the manifest: a refused
        // run must not even create it.
        EXPECT_FALSE(std::filesystem::exists(out)) << command;
    }
}

TEST(ToolCommandLine, GenerateWritesSourcesAndManifest)
{
    const std::filesystem::path folder = scratchFolder("generate");
    const std::filesystem::path out = folder / "out";
    writeText(folder / "lit.material", kLitMaterial);
    const VeskTest::ToolRun run = runTool(
        {"generate", "--json", "--out", out.string(), (folder / "lit.material").string()}, folder);

    // The manifest is written in every case and printed with --json.
    ASSERT_TRUE(std::filesystem::exists(out / "manifest.json")) << run.err;
    const nlohmann::json manifest =
        nlohmann::json::parse(VeskTest::readText(out / "manifest.json"));
    // Standard output is parsed as one document and compared whole with the file, so a stray line
    // of progress or logging on it would fail here.
    EXPECT_EQ(nlohmann::json::parse(run.out), manifest);
    EXPECT_EQ(manifest["command"], "generate");
    EXPECT_EQ(manifest["generatorVersion"], VANTLE_VERSION_STRING);
    EXPECT_EQ(manifest["language"], "glsl");
    EXPECT_EQ(manifest["scheme"], "ShaderGeneratorDefaultScheme");
    // The counts of materials and passes are asserted before the first element is taken, since a
    // constant JSON array must not be indexed past its end.
    ASSERT_EQ(manifest["materials"].size(), 1u);
    const nlohmann::json& material = manifest["materials"][0];
    EXPECT_EQ(material["material"], "Tool/Lit");
    EXPECT_EQ(material["line"], 1);
    EXPECT_NE(material["file"].get<std::string>().find("lit.material"), std::string::npos);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(material["error"].is_null()) << material["error"];
    ASSERT_EQ(material["passes"].size(), 1u);
    const nlohmann::json& pass = material["passes"][0];
    EXPECT_EQ(pass["pass"], 0);
    EXPECT_EQ(pass["scheme"], "ShaderGeneratorDefaultScheme");
    EXPECT_FALSE(pass["stages"].empty()) << pass.dump(2);
    for (const char* key : {"vertexProgram", "fragmentProgram"})
    {
        const nlohmann::json& program = pass[key];
        ASSERT_TRUE(program.is_object()) << key;
        // The manifest gives program files relative to the output folder, so the folder is put in
        // front before reading.
        const std::string source = VeskTest::readText(out / program["file"].get<std::string>());
        EXPECT_NE(source.find("void main"), std::string::npos) << key << "\n" << source;
        EXPECT_FALSE(program["dependencies"].empty()) << key;
    }
    EXPECT_EQ(pass["vertexProgram"]["type"], "vertex");
    EXPECT_EQ(pass["fragmentProgram"]["type"], "fragment");

    // What an engine needs to bind the programs itself.
    const nlohmann::json& vertex = pass["vertexProgram"];
    // The compiled flag of the program must agree with the one of the whole run. The test does not
    // ask for a particular value, so it also holds where the run did not compile.
    EXPECT_EQ(vertex["compiled"], manifest["compiled"]);
    EXPECT_EQ(vertex["entryPoint"], "main");
    EXPECT_TRUE(vertex["target"].is_null());
    EXPECT_TRUE(vertex["profiles"].is_string());
    // Gives a copy of the first entry whose key has the value, or a null value when there is none.
    // Looking up a field in that null gives null again, so an absent uniform shows up as a failed
    // comparison and not as a crash.
    auto find = [](const nlohmann::json& list, const std::string& key, const std::string& value)
    {
        for (const nlohmann::json& entry : list)
            if (entry[key] == value)
                return entry;
        return nlohmann::json();
    };
    EXPECT_EQ(find(vertex["uniforms"], "autoConstant", "worldviewproj_matrix")["autoConstantData"],
              0)
        << vertex["uniforms"].dump(2);
    EXPECT_FALSE(find(vertex["vertexInputs"], "semantic", "position").is_null())
        << vertex["vertexInputs"].dump(2);
    EXPECT_FALSE(find(vertex["vertexInputs"], "semantic", "normal").is_null())
        << vertex["vertexInputs"].dump(2);
    // The material has no texture, so the list of samplers is there but empty. The list of vertex
    // inputs, in contrast, is left out of a fragment program altogether.
    EXPECT_TRUE(pass["fragmentProgram"]["samplers"].empty());
    EXPECT_FALSE(pass["fragmentProgram"].contains("vertexInputs"));
}

TEST(ToolCommandLine, GenerateWritesEachTargetWithItsVersionLocationsAndBindings)
{
    // A textured lit material: vertex inputs of three semantics and a sampler.
    const std::string material = "material Tool/Textured\n{\n technique\n {\n  pass\n  {\n"
                                 "   lighting on\n   diffuse 1 0.5 0.25 1\n"
                                 "   texture_unit\n   {\n    texture checker\n   }\n  }\n }\n}\n";
    // A target as the command line names it, the text that must follow "#version " in its source,
    // and whether a binary module is written as well.
    struct TargetCase
    {
        std::string language;
        std::string version;
        bool binary;
    };
    const TargetCase cases[] = {{"glsl330", "330 core", false},
                                {"glsles300", "300 es", false},
                                {"glsles100", "100", false},
                                {"spirv", "450", true}};
    const std::filesystem::path folder = scratchFolder("generate-targets");
    writeText(folder / "textured.material", material);
    // Collects the messages of targets this build cannot run. The skip is raised after the loop,
    // so the targets that do run are checked first.
    std::string unavailable;
    for (const TargetCase& c : cases)
    {
        SCOPED_TRACE(c.language);
        const std::filesystem::path out = folder / c.language;
        // The -MD option asks for the dependency file, which is read back below as manifest.json.d
        // beside the manifest.
        const VeskTest::ToolRun run =
            runTool({"generate", "-MD", "--lang", c.language, "-o", out.string(),
                     (folder / "textured.material").string()},
                    folder);
        // A missing renderer is recognised by its message and not by the exit status, and it must
        // come before the status check, which would otherwise count it as a failure.
        if (run.err.find("no '" + c.language + "' programs") != std::string::npos)
        {
            unavailable += run.err;
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json manifest =
            nlohmann::json::parse(VeskTest::readText(out / "manifest.json"));
        EXPECT_EQ(manifest["language"], c.language);
        const nlohmann::json& pass = manifest["materials"][0]["passes"][0];
        for (const char* key : {"vertexProgram", "fragmentProgram"})
        {
            const nlohmann::json& program = pass[key];
            EXPECT_EQ(program["version"], c.version) << program.dump(2);
            const std::string file = program["file"].get<std::string>();
            // Every GLSL version's text is GLSL; "spirv" writes its module beside it.
            EXPECT_EQ(std::filesystem::path(file).extension(), ".glsl") << file;
            // A search from position 0 matches only at the start. GLSL wants #version ahead of
            // everything but comments and white space, and here it has to be the very first text.
            EXPECT_EQ(VeskTest::readText(out / file).rfind("#version " + c.version, 0), 0u);
            if (c.binary)
            {
                ASSERT_TRUE(program["binaryFile"].is_string()) << program.dump(2);
                const std::string module =
                    VeskTest::readText(out / program["binaryFile"].get<std::string>());
                // A SPIR-V module opens with a header of five 32-bit words, so fewer than 20 bytes
                // cannot be one. The magic number 0x07230203 is stored as 03 02 23 07 in
                // little-endian order; its first and last bytes are enough to show the byte order.
                ASSERT_GE(module.size(), 20u);
                EXPECT_EQ(uint8_t(module[0]), 0x03) << "the SPIR-V magic number, little-endian";
                EXPECT_EQ(uint8_t(module[3]), 0x07);
            }
            else
                EXPECT_TRUE(program["binaryFile"].is_null()) << program.dump(2);
        }
        // Vertex inputs at the locations the renderer binds their semantics to.
        std::map<std::string, int> locations;
        for (const nlohmann::json& input : pass["vertexProgram"]["vertexInputs"])
            locations[input["semantic"].get<std::string>()] = input["location"].get<int>();
        EXPECT_EQ(locations["position"], 0);
        EXPECT_EQ(locations["normal"], 1);
        EXPECT_EQ(locations["texcoord"], 6);
        const nlohmann::json& samplers = pass["fragmentProgram"]["samplers"];
        // One texture unit in the script gives one sampler, on unit 0. The size is asserted
        // because the lines below read the first entry.
        ASSERT_EQ(samplers.size(), 1u);
        EXPECT_EQ(samplers[0]["unit"], 0);
        // Only SPIR-V, where nothing is matched by name, fixes bindings and uniform locations.
        EXPECT_EQ(samplers[0]["binding"].is_null(), !c.binary) << samplers.dump(2);
        for (const nlohmann::json& uniform : pass["vertexProgram"]["uniforms"])
            EXPECT_EQ(uniform["location"].is_null(), !c.binary) << uniform.dump(2);
        // The GLSL library every version reads.
        const std::string depfile = VeskTest::readText(out / "manifest.json.d");
        EXPECT_NE(depfile.find("/VantleLib/FFPLib_Common.glsl"), std::string::npos) << depfile;
    }
    // By now the available targets have been checked. The skip makes the gap visible in the report
    // instead of letting the test pass in silence.
    if (!unavailable.empty())
        GTEST_SKIP() << "targets that no renderer of this build runs:\n" << unavailable;
}

// Breaks a library file on purpose and expects the compiler's message to point at that file and
// line, not at a line of the generated program. Each language gets its own scratch folder and its
// own damaged copy.
TEST(ToolCommandLine, GenerateReportsTheCompilersFirstErrorInALibraryFile)
{
    struct LibraryCase
    {
        std::string language;
        std::string file;
    };
    for (const LibraryCase& c :
         // Cg and HLSL read the functions from the body their files include.
         {LibraryCase{"glsl", "FFPLib_Common.glsl"}, LibraryCase{"hlsl", "FFPLib_Common.fxh"},
          LibraryCase{"cg", "FFPLib_Common.fxh"}})
    {
        const std::filesystem::path folder = scratchFolder("library-" + c.language);
        const std::filesystem::path media = folder / "media";
        std::filesystem::create_directories(media);
        // The library is copied because it is about to be damaged, and the test media folder must
        // stay as it is. The run below is pointed at the copy with --media.
        for (const char* part : {"VantleLib", "Scenes"})
            std::filesystem::copy(std::filesystem::path(VANTLE_MEDIA_DIR) / part, media / part,
                                  std::filesystem::copy_options::recursive);
        // The first function of the library loses its return type's spelling.
        const std::filesystem::path library = media / "VantleLib" / c.file;
        std::string text = VeskTest::readText(library);
        // The search includes the newline before the word, so "void" is matched only at the start
        // of a line. Parameter lists and comments further along a line do not count.
        const size_t first = text.find("\nvoid ");
        ASSERT_NE(first, std::string::npos);
        const int line = int(std::count(text.begin(), text.begin() + first + 1, '\n')) + 1;
        // Six characters are replaced, the newline and "void" with its space. The newline is put
        // back, so the line number worked out above stays right.
        text.replace(first, 6, "\nvoi d ");
        writeText(library, text);
        writeText(folder / "lit.material", kLitMaterial);

        const VeskTest::ToolRun run =
            runTool({"generate", "--lang", c.language, "--media", media.string(), "--out",
                     (folder / "out").string(), (folder / "lit.material").string()},
                    folder);
        // This skips the whole test, unlike the next check, which passes over one language and
        // goes on with the others.
        if (run.err.find("GL cannot start") != std::string::npos)
            GTEST_SKIP() << run.err;
        if (run.err.find("without being compiled") != std::string::npos)
        {
            // This machine's renderer has no compiler for the language (the Cg toolkit).
            std::cout << "[ SKIPPED  ] " << c.language << ": " << run.err;
            continue;
        }
        // The status is 1 and not 2: the arguments and scripts were good, and what failed was
        // compiling the generated program.
        EXPECT_EQ(run.status, 1) << c.language << "\n" << run.err;
        EXPECT_NE(run.err.find(library.string() + ":" + std::to_string(line) + ": error"),
                  std::string::npos)
            << c.language << "\n"
            << run.err;
        // One line that says what to fix, not the compiler's whole log and source.
        EXPECT_EQ(run.err.find("source:"), std::string::npos) << run.err;
    }
}

// The same material in Cg and HLSL, with packing and scheme set away from their defaults, so the
// manifest has to repeat what was asked for and not what the tool assumes.
TEST(ToolCommandLine, GenerateWritesEveryLanguage)
{
    for (const std::string language : {"cg", "hlsl"})
    {
        const std::filesystem::path folder = scratchFolder("generate-" + language);
        const std::filesystem::path out = folder / "out";
        writeText(folder / "lit.material", kLitMaterial);
        const VeskTest::ToolRun run =
            runTool({"generate", "--lang", language, "--packing", "tight", "--scheme", "Mine",
                     "--out", out.string(), (folder / "lit.material").string()},
                    folder);
        // The manifest is looked for before the status is checked. If it is absent, reading it
        // would fail with a less useful message than the tool's own.
        ASSERT_TRUE(std::filesystem::exists(out / "manifest.json")) << language << run.err;
        const nlohmann::json manifest =
            nlohmann::json::parse(VeskTest::readText(out / "manifest.json"));
        EXPECT_EQ(manifest["language"], language);
        EXPECT_EQ(manifest["packing"], "tight");
        EXPECT_EQ(manifest["scheme"], "Mine");
        const nlohmann::json& material = manifest["materials"][0];
        EXPECT_EQ(run.status, 0) << language << run.err;
        EXPECT_EQ(material["passes"][0]["scheme"], "Mine");
        // The conversion to a string throws when the entry is not one, so a pass without a vertex
        // program ends the test here.
        const std::string file = material["passes"][0]["vertexProgram"]["file"];
        EXPECT_TRUE(file.ends_with("." + language)) << file;
        EXPECT_TRUE(std::filesystem::exists(out / file)) << file;
    }
}

/// The manifest a generate run wrote into the folder, without where each material was read.
nlohmann::json programsOf(const std::filesystem::path& folder)
{
    nlohmann::json manifest = nlohmann::json::parse(VeskTest::readText(folder / "manifest.json"));
    for (nlohmann::json& material : manifest["materials"])
    {
        // The same material read from an exported script has another file and line. With those two
        // removed, whole manifests can be compared, program names and uniforms included.
        material.erase("file");
        material.erase("line");
    }
    return manifest;
}

TEST(ToolCommandLine, ExportWritesTheSourceTechniquesWithTheirSections)
{
    const std::filesystem::path folder = scratchFolder("export");
    writeText(folder / "lit.material", kLitMaterial);
    // This pass has both fog of its own and a generator section. The section must survive the
    // export as text, and its effect must show in the generated fragment program.
    writeText(folder / "section.material", "material Tool/Section\n"
                                           "{\n"
                                           "    technique\n"
                                           "    {\n"
                                           "        pass\n"
                                           "        {\n"
                                           "            fog_override true exp 1 1 1 0.2 0 0\n"
                                           "            vantle_system\n"
                                           "            {\n"
                                           "                fog_stage ffp per_pixel\n"
                                           "            }\n"
                                           "        }\n"
                                           "    }\n"
                                           "}\n");
    writeText(folder / "unlit.material", "material Tool/Unlit\n"
                                         "{\n"
                                         "    technique\n"
                                         "    {\n"
                                         "        pass\n"
                                         "        {\n"
                                         "            lighting off\n"
                                         "        }\n"
                                         "    }\n"
                                         "}\n");
    // The folder "exported" does not exist yet, so the export has to create it before it can
    // write.
    const std::filesystem::path exported = folder / "exported" / "all.material";
    // The section material is passed last. The manifests list materials in this order, which is
    // why the fog program is looked up under index 2 further down.
    const VeskTest::ToolRun run =
        runTool({"export", (folder / "lit.material").string(), (folder / "unlit.material").string(),
                 (folder / "section.material").string(), "--out", exported.string()},
                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = VeskTest::readText(exported);
    EXPECT_NE(text.find("material Tool/Lit"), std::string::npos) << text;
    EXPECT_NE(text.find("material Tool/Unlit"), std::string::npos) << text;
    // The generator adds techniques of its own under this scheme. Finding its name in the text
    // would mean that they were exported along with the source.
    EXPECT_EQ(text.find("ShaderGeneratorDefaultScheme"), std::string::npos) << text;
    // Every generated pass gets its section.
    EXPECT_NE(text.find("\t\t\tvantle_system\n\t\t\t{\n\t\t\t\tfog_stage ffp per_pixel\n"
                        "\t\t\t}\n\t\t}"),
              std::string::npos)
        << text;

    // The export reads back as the same materials: generating from it gives the same programs.
    const std::filesystem::path first = folder / "first";
    const std::filesystem::path second = folder / "second";
    runTool({"generate", "--out", first.string(), (folder / "lit.material").string(),
             (folder / "unlit.material").string(), (folder / "section.material").string()},
            folder);
    // Generating from the single exported file must give the same manifest as generating from the
    // three original ones, apart from where the materials were read.
    const VeskTest::ToolRun again =
        runTool({"generate", "--out", second.string(), exported.string()}, folder);
    ASSERT_TRUE(std::filesystem::exists(second / "manifest.json")) << again.err;
    const nlohmann::json a = programsOf(first);
    EXPECT_EQ(a, programsOf(second));

    // The section reached the programs.
    const nlohmann::json& section = a["materials"][2]["passes"][0];
    // The fog in the script is exp and the section asks for it per pixel, so the fragment program
    // has to call the matching library function.
    const std::string fragment = VeskTest::readText(first / section["fragmentProgram"]["file"]);
    EXPECT_NE(fragment.find("FFP_PixelFog_Exp"), std::string::npos) << fragment;
}

TEST(ToolCommandLine, AnExportedSectionKeepsEverySettingItRead)
{
    const std::filesystem::path folder = scratchFolder("export-section");
    // A real image is copied under a name with a space. The exporter must put the quotes back
    // around it, or the script would read as two words.
    writeText(folder / "my normal.png",
              VeskTest::readText(std::string(VANTLE_MEDIA_DIR) + "/Textures/sky_px.png"));
    // The section spells out the optional values too: the map's space, texture coordinate set,
    // filtering, anisotropy and bias, and a count for each of the three light types. A setting
    // that the exporter dropped would change the line that is compared.
    writeText(folder / "bumpy.material",
              "material Tool/Bumpy\n{\n    technique\n    {\n        pass\n        {\n"
              "            lighting on\n            vantle_system\n            {\n"
              "                lighting_stage normal_map \"my normal.png\" object_space 1 "
              "trilinear 8 -0.5\n"
              "                light_count 2 1 0\n"
              "            }\n        }\n    }\n}\n");
    const std::filesystem::path exported = folder / "exported" / "bumpy.material";
    const VeskTest::ToolRun run = runTool(
        {"export", (folder / "bumpy.material").string(), "--out", exported.string()}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = VeskTest::readText(exported);
    // The expected text is the section's two lines as written, with tabs for the indentation. The
    // order of the settings and the form of the numbers, such as -0.5, must be the same.
    EXPECT_NE(text.find("\t\t\t\tlighting_stage normal_map \"my normal.png\" object_space 1 "
                        "trilinear 8 -0.5\n\t\t\t\tlight_count 2 1 0\n"),
              std::string::npos)
        << text;

    // No resource folder is given here, because the normal map lies beside the script. The run
    // below reads the script from the folder "exported", where there is no image, and needs
    // --resources to find it.
    const VeskTest::ToolRun first = runTool(
        {"generate", "--out", (folder / "first").string(), (folder / "bumpy.material").string()},
        folder);
    ASSERT_EQ(first.status, 0) << first.err;
    const VeskTest::ToolRun second = runTool({"generate", "--resources", folder.string(), "--out",
                                              (folder / "second").string(), exported.string()},
                                             folder);
    ASSERT_EQ(second.status, 0) << second.err;
    // Equal text is not the whole promise: the section read from the export must also lead to the
    // same programs.
    EXPECT_EQ(programsOf(folder / "first"), programsOf(folder / "second"));
}

TEST(ToolCommandLine, ResourceFoldersNeverSwallowMaterialFiles)
{
    const std::filesystem::path folder = scratchFolder("resources");
    const std::filesystem::path out = folder / "out";
    const std::filesystem::path first = folder / "first";
    const std::filesystem::path second = folder / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLitMaterial);

    // The material file comes straight after the value of the first --resources. An option that
    // took several values would swallow it as a second folder and leave the run without a
    // material.
    const VeskTest::ToolRun run = runTool({"generate", "--resources", first.string(), lit,
                                           "--resources", second.string(), "--out", out.string()},
                                          folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json manifest =
        nlohmann::json::parse(VeskTest::readText(out / "manifest.json"));
    ASSERT_EQ(manifest["materials"].size(), 1u);
    EXPECT_EQ(manifest["materials"][0]["material"], "Tool/Lit");

    // The second occurrence is a resource folder too: a missing one is reported as such.
    const VeskTest::ToolRun missing =
        runTool({"generate", "--resources", first.string(), lit, "--resources",
                 (folder / "nowhere").string(), "--out", out.string()},
                folder);
    // The folder after the second --resources does not exist, and the message says so in terms of
    // a resource folder. This proves that the option may be repeated and that later values are not
    // ignored.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nowhere: resource folder does not exist"), std::string::npos)
        << missing.err;
}

TEST(ToolCommandLine, VersionAndDefaultsInHelp)
{
    const std::filesystem::path folder = scratchFolder("version");
    const VeskTest::ToolRun version = runTool({"--version"}, folder);
    EXPECT_EQ(version.status, 0) << version.err;
    // The version text is compared whole, line end included. VANTLE_VERSION_STRING is joined to
    // its neighbours by the compiler, which works because it is a string literal.
    EXPECT_EQ(version.out, "vantle " VANTLE_VERSION_STRING "\n");

    const VeskTest::ToolRun help = runTool({"generate", "--help"}, folder);
    ASSERT_EQ(help.status, 0) << help.err;
    // The defaults are read from the help itself, so a default that changes without its help text,
    // or the other way round, is noticed.
    for (const char* shown : {"-l,--lang LANG=glsl", "--packing LEVEL=packed",
                              "--scheme NAME=ShaderGeneratorDefaultScheme", "-o,--out DIR=out",
                              "--cache DIR=none", "VANTLE_MEDIA"})
        EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
}

TEST(ToolCommandLine, GenerateNeverTrustsAnAlteredCacheFile)
{
    const std::filesystem::path folder = scratchFolder("cache");
    const std::string lit = (folder / "lit.material").string();
    writeText(lit, kLitMaterial);
    const std::filesystem::path cache = folder / "cache";
    const VeskTest::ToolRun first = runTool(
        {"generate", "--cache", cache.string(), "--out", (folder / "first").string(), lit}, folder);
    ASSERT_EQ(first.status, 0) << first.err;
    const nlohmann::json manifest =
        nlohmann::json::parse(VeskTest::readText(folder / "first" / "manifest.json"));
    const std::string file = manifest["materials"][0]["passes"][0]["vertexProgram"]["file"];
    const std::string source = VeskTest::readText(folder / "first" / file);
    // The cache keeps a program under the same relative name as the output folder. The rest of the
    // test relies on this to find the entry it alters.
    ASSERT_EQ(VeskTest::readText(cache / file), source);

    // The altered text keeps its name, so a cache that went by names alone would hand it out. The
    // run must write the right source to the output and also repair the cache entry.
    writeText(cache / file, "garbage");
    const VeskTest::ToolRun second =
        runTool({"generate", "--cache", cache.string(), "--out", (folder / "second").string(), lit},
                folder);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(VeskTest::readText(folder / "second" / file), source);
    EXPECT_EQ(VeskTest::readText(cache / file), source);

    // A pipe (which a blocking read would wait on forever) and a link to an endless device
    // under the programs' names are replaced, not read.
    const std::string fragmentFile =
        manifest["materials"][0]["passes"][0]["fragmentProgram"]["file"];
    const std::string fragmentSource = VeskTest::readText(folder / "first" / fragmentFile);
    std::filesystem::remove(cache / file);
    // The old entry had to be removed first, as mkfifo fails on a name that exists. The assertion
    // makes sure that there really is a pipe before the tool is started.
    ASSERT_EQ(::mkfifo((cache / file).c_str(), 0600), 0);
    std::filesystem::remove(cache / fragmentFile);
    // Reading this link to its end would never finish, so the third run can end only if the tool
    // looks at what kind of file it has before reading it.
    std::filesystem::create_symlink("/dev/zero", cache / fragmentFile);
    const VeskTest::ToolRun third = runTool(
        {"generate", "--cache", cache.string(), "--out", (folder / "third").string(), lit}, folder);
    EXPECT_EQ(third.status, 0) << third.err;
    // Reading the entries back shows that both were replaced by regular files with the right
    // source, since neither a pipe nor an endless device could give this text.
    EXPECT_EQ(VeskTest::readText(cache / file), source);
    EXPECT_EQ(VeskTest::readText(cache / fragmentFile), fragmentSource);
}

TEST(ToolCommandLine, AMissingTextureIsBadInputAtItsLine)
{
    const std::filesystem::path folder = scratchFolder("texture");
    const std::filesystem::path extra = folder / "extra";
    std::filesystem::create_directories(extra);
    auto textured = [](const std::string& texture)
    {
        return "material Tool/Textured\n"
               "{\n"
               "    technique\n"
               "    {\n"
               "        pass\n"
               "        {\n"
               "            texture_unit\n"
               "            {\n"
               "                texture " +
               texture +
               "\n"
               "            }\n"
               "        }\n"
               "    }\n"
               "}\n";
    };
    struct TextureCase
    {
        std::string texture;
        std::string missing;
    };
    // The second case names room.png, yet the file reported is room_px.png, since a cubic texture
    // is looked up by its faces and the positive x face comes first.
    const TextureCase cases[] = {
        {"nowhere.png 2d", "nowhere.png"},
        // Each face of a cube map is a file of its own; the first missing one is named.
        {"room.png cubic", "room_px.png"},
    };
    for (const TextureCase& c : cases)
    {
        const std::filesystem::path material = folder / "textured.material";
        writeText(material, textured(c.texture));
        const std::filesystem::path out = folder / "out";
        const VeskTest::ToolRun run = runTool(
            {"generate", "--resources", extra.string(), "--out", out.string(), material.string()},
            folder);
        EXPECT_EQ(run.status, 2) << c.texture << "\n" << run.err;
        EXPECT_NE(run.err.find("textured.material:9: texture '" + c.missing + "' not found"),
                  std::string::npos)
            << run.err;
        // The folders searched: the material's own and the one given.
        EXPECT_NE(run.err.find(folder.string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(extra.string()), std::string::npos) << run.err;
        // The output folder is shared by the cases. The runs that succeed come after the loop,
        // because they write a manifest to this very place.
        EXPECT_FALSE(std::filesystem::exists(out / "manifest.json"));
    }

    // Procedural textures need no file; a texture in a given folder is found there.
    writeText(folder / "textured.material", textured("checker:32 2d"));
    // The texture "checker:32" is made by the engine, so the check for files must let it through
    // although nothing of that name exists. No resource folder is given.
    EXPECT_EQ(runTool({"generate", "--out", (folder / "out").string(),
                       (folder / "textured.material").string()},
                      folder)
                  .status,
              0);
    writeText(extra / "found.png",
              VeskTest::readText(std::string(VANTLE_MEDIA_DIR) + "/Textures/sky_px.png"));
    // The image lies in the extra folder and not beside the script, so this run succeeds only when
    // --resources is searched.
    writeText(folder / "textured.material", textured("found.png 2d"));
    const VeskTest::ToolRun found =
        runTool({"generate", "--resources", extra.string(), "--out", (folder / "out").string(),
                 (folder / "textured.material").string()},
                folder);
    EXPECT_EQ(found.status, 0) << found.err;
}

TEST(ToolCommandLine, ATextureThatIsMissingOrLeavesItsFolderIsBadInputAtTheLineNamingIt)
{
    // Normal maps are textures a material names too, and generate and compare check them
    // alike; a name refused for leaving the folders is reported at its line as well.
    const std::filesystem::path folder = scratchFolder("named-textures");
    // The scripts lie one level down, so "../outside.png" names a file that exists. The refusal is
    // then about leaving the folder and not about a file that cannot be found.
    const std::filesystem::path materials = folder / "materials";
    std::filesystem::create_directories(materials);
    writeText(folder / "outside.png",
              VeskTest::readText(std::string(VANTLE_MEDIA_DIR) + "/Textures/sky_px.png"));
    // The link itself lies inside the permitted folder and its target outside. A check of the name
    // alone would accept it; the path has to be resolved first.
    std::filesystem::create_symlink(folder / "outside.png", materials / "outward.png");
    // With its ending the name has 304 bytes, more than the 255 that common file systems allow.
    // The lookup may then fail with an error of its own, which must still be reported as a texture
    // that was not found.
    const std::string tooLong(300, 'n');
    auto material = [](const std::string& unitTexture, const std::string& normalMap)
    {
        std::string text = "material Tool/Named\n{\n    technique\n    {\n        pass\n"
                           "        {\n            lighting on\n";
        if (!unitTexture.empty())
            text += "            texture_unit\n            {\n                texture " +
                    unitTexture + "\n            }\n";
        if (!normalMap.empty())
            text += "            vantle_system\n            {\n                lighting_stage " +
                    normalMap + "\n            }\n";
        return text + "        }\n    }\n}\n";
    };
    const struct
    {
        std::string unitTexture;
        // Holds the stage's model along with the file name, so the short name normal_map and the
        // longer SGX_NormalMapLighting can both be tried.
        std::string normalMap;
        // The start of the message after file and line. Where a name is refused for leaving the
        // folders, the text ends at the colon and the reason stays open. The absolute path is
        // checked by its first slash.
        std::string message;
    } cases[] = {
        {"", "normal_map missing.png", "texture 'missing.png' not found"},
        {"", "SGX_NormalMapLighting missing.png", "texture 'missing.png' not found"},
        {"", "normal_map ../outside.png", "texture '../outside.png': "},
        {"", "normal_map " + (folder / "outside.png").string(), "texture '/"},
        {"", "normal_map outward.png", "texture 'outward.png': "},
        {"", "normal_map " + tooLong + ".png", "texture '" + tooLong + ".png' not found"},
        {"../outside.png", "", "texture '../outside.png': "},
        {"outward.png", "", "texture 'outward.png': "},
    };
    for (const auto& c : cases)
    {
        const std::filesystem::path file = materials / "named.material";
        writeText(file, material(c.unitTexture, c.normalMap));
        for (const char* command : {"generate", "compare"})
        {
            const std::filesystem::path out = folder / "out";
            // The folder is removed before each run, so a manifest found afterwards can come only
            // from that run.
            std::filesystem::remove_all(out);
            const VeskTest::ToolRun run =
                runTool({command, "--out", out.string(), file.string()}, folder);
            EXPECT_EQ(run.status, 2) << command << " " << c.normalMap << c.unitTexture << "\n"
                                     << run.err;
            // Line 10 names the texture in both forms of the script.
            EXPECT_NE(run.err.find("named.material:10: " + c.message), std::string::npos)
                << command << "\n"
                << run.err;
            EXPECT_FALSE(std::filesystem::exists(out / "manifest.json")) << command;
        }
    }
}

TEST(ToolCommandLine, AMistypedNameIsAnsweredWithTheClosestValidOne)
{
    const std::filesystem::path folder = scratchFolder("did-you-mean");
    const std::filesystem::path lit = folder / "lit.material";
    writeText(lit, kLitMaterial);
    // Replaces the first occurrence in a copy of the script, so the shared text stays as it was.
    // The text to be replaced must occur in the script; otherwise replace throws for a position
    // out of range.
    auto withLine = [](std::string script, const char* replaced, const char* line)
    {
        script.replace(script.find(replaced), std::string(replaced).size(), line);
        return script;
    };
    const std::string scene = "scene Typo\n"
                              "{\n"
                              "    light key { type point }\n"
                              "}\n";
    struct Case
    {
        const char* file;
        std::string script;
        /// file:line and the message the tool must print.
        const char* where;
        const char* message;
    } cases[] = {
        {"typo.material", withLine(kLitMaterial, "lighting on", "lightning on"),
         "typo.material:8: ", "'lightning' is not a property of pass; did you mean 'lighting'?"},
        {"typo.material", withLine(kLitMaterial, "lighting on", "texture_unti { }"),
         "typo.material:8: ",
         "no object 'texture_unti' in 'pass'; the block is skipped; did you mean 'texture_unit'?"},
        // The generator's section is held to the same standard.
        {"typo.material",
         withLine(kLitMaterial, "lighting on",
                  "lighting on\n            vantle_system { lighting_stage per_pixle }"),
         "typo.material:9: ",
         "'lighting_stage': 'per_pixle' is not ffp (FFP_Lighting), per_pixel "
         "(SGX_PerPixelLighting) or normal_map (SGX_NormalMapLighting); did you mean "
         "'per_pixel'?"},
        {"typo.material",
         withLine(kLitMaterial, "lighting on",
                  "lighting on\n            vantle_system { light_cuont 1 0 0 }"),
         "typo.material:9: ",
         "'light_cuont' is not a property of vantle_system; did you mean 'light_count'?"},
        {"typo.material",
         withLine(kLitMaterial, "lighting on",
                  "lighting on\n            vantle_system { fog_stage ffp per_pixl }"),
         "typo.material:9: ",
         "'fog_stage ffp': 'per_pixl' is not a calculation mode (per_vertex or per_pixel); did "
         "you mean 'per_pixel'?"},
        {"typo.scene", withLine(scene, "type point", "type point }\n    camera { fvo 45"),
         "typo.scene:4: ", "'fvo'; did you mean 'fov'?"},
        {"typo.scene", withLine(scene, "light key", "ligth key"),
         "typo.scene:3: ", "no object 'ligth' in 'scene'; did you mean 'light'?"},
    };
    for (const Case& c : cases)
    {
        writeText(folder / c.file, c.script);
        std::vector<std::string> arguments = {"generate", "--out", (folder / "out").string()};
        // A scene goes in through --scene and needs a material beside it, so the valid one is
        // added. A mistyped material file is passed alone.
        if (std::string(c.file).ends_with(".scene"))
            arguments.insert(arguments.end(),
                             {"--scene", (folder / c.file).string(), lit.string()});
        else
            arguments.push_back((folder / c.file).string());
        const VeskTest::ToolRun run = runTool(arguments, folder);
        // A name the reader could skip, such as an unknown block, still ends the run with status
        // 2. Generating without it would give programs the script did not ask for.
        EXPECT_EQ(run.status, 2) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.where), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out" / "manifest.json")) << c.message;
    }
}
