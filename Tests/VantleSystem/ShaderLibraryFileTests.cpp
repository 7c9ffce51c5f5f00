// The shader library files: one per library name and language, GLSL files as shader objects of
// version 1.20 that compile on their own (for both stages, but the alpha test's for fragments),
// Cg and HLSL files includable together.

#include "WriterTestSupport.h"

#include <regex>

namespace WriterTests
{
namespace
{
const char* const kLibraryNames[] = {
    "FFPLib_Common",
    "FFPLib_Transform",
    "FFPLib_Lighting",
    "FFPLib_Texturing",
    "FFPLib_Fog",
    "SGXLib_PerPixelLighting",
    "SGXLib_NormalMapLighting",
    "SGXLib_IntegratedPSSM",
    "FFPLib_AlphaTest",
};
static_assert(std::size(kLibraryNames) == 9);

/// The library of fragment programs only: it discards.
const std::string kFragmentOnlyLibrary = "FFPLib_AlphaTest";

TEST(ShaderLibraryFiles, EveryLibraryHasAFilePerLanguage)
{
    for (const char* name : kLibraryNames)
        for (const char* language : {"glsl", "cg", "hlsl"})
            EXPECT_TRUE(
                std::filesystem::is_regular_file(libraryFile(std::string(name) + "." + language)))
                << name << "." << language;
}

// One body per formula: a Cg or HLSL file holds only what its language spells differently and
// includes the functions from the body the two share.
TEST(ShaderLibraryFiles, CgAndHlslFilesIncludeTheirSharedBody)
{
    const std::regex definition(R"(\w+\s+\w+\s*\([^)]*\)\s*\{)");
    for (const char* name : kLibraryNames)
    {
        EXPECT_TRUE(
            std::regex_search(readTextFile(libraryFile(std::string(name) + ".fxh")), definition))
            << name << ".fxh";
        for (const char* language : {"cg", "hlsl"})
        {
            const std::string file = std::string(name) + "." + language;
            const std::string text = readTextFile(libraryFile(file));
            EXPECT_FALSE(std::regex_search(text, definition)) << file << " defines a function";
            EXPECT_NE(text.find("\n#include \"" + std::string(name) + ".fxh\"\n"),
                      std::string::npos)
                << file;
        }
    }
}

TEST(ShaderLibraryFiles, GlslFilesAreVersion120ObjectsForBothStages)
{
    const std::filesystem::path folder = compilerWorkFolder("GlslLibraryFiles");
    for (const char* name : kLibraryNames)
    {
        const std::string text = readTextFile(libraryFile(std::string(name) + ".glsl"));
        EXPECT_EQ(text.rfind("#version 120\n", 0), 0u) << name;
        // Functions only: the generated programs hold the entry point.
        EXPECT_EQ(text.find("void main"), std::string::npos) << name;
        for (const char* stage : {"vert", "frag"})
        {
            if (name == kFragmentOnlyLibrary && std::string(stage) == "vert")
                continue;
            const std::filesystem::path file = folder / (std::string(name) + "." + stage);
            writeTextFile(file, text);
            std::string log;
            EXPECT_EQ(runGlslang(folder, quoted(file), log), 0) << name << "." << stage << "\n"
                                                                << log;
        }
    }
}

/// The libraries one program can include: all of them but one of the two per-pixel lighting
/// libraries, which share function names with their own operand meanings (a pass has one
/// lighting stage).
std::vector<const char*> includableTogether(const char* otherLighting)
{
    std::vector<const char*> names;
    for (const char* name : kLibraryNames)
        if (std::string(name) != otherLighting)
            names.push_back(name);
    return names;
}

TEST(ShaderLibraryFiles, HlslFilesCompileIncludedTogether)
{
    for (const char* leftOut : {"SGXLib_PerPixelLighting", "SGXLib_NormalMapLighting"})
    {
        const std::filesystem::path folder = compilerWorkFolder("HlslLibraryFiles");
        std::string source;
        // Twice each: the include guards keep a repeated include harmless.
        for (int pass = 0; pass < 2; ++pass)
            for (const char* name : includableTogether(leftOut))
                source += "#include \"" + std::string(name) + ".hlsl\"\n";
        source += "float4 main(float4 colour : COLOR) : SV_Target\n"
                  "{\n"
                  "\tfloat4 result;\n"
                  "\tFFP_Assign(colour, result);\n"
                  // The packed vertex colour of shader-model-4 devices.
                  "\tuint packed = 0xFF336699u;\n"
                  "\tfloat4 unpacked;\n"
                  "\tFFP_Assign(packed, unpacked);\n"
                  "\treturn result + unpacked;\n"
                  "}\n";
        const std::filesystem::path file = folder / "AllLibraries.hlsl";
        writeTextFile(file, source);
        std::string log;
        EXPECT_EQ(runGlslang(folder,
                             kGlslangHlslOptions + " -e main -S frag -I" + quoted(libraryFile("")) +
                                 " -o " + quoted(folder / "AllLibraries.spv") + " " + quoted(file),
                             log),
                  0)
            << "without " << leftOut << "\n"
            << log;
    }
}

} // namespace
} // namespace WriterTests
