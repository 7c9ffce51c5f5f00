// The GLSL targets without a fixed function: the programs the stages make for a table of passes,
// processed and written for each target, compile and link as one translation unit per stage
// with glslang for that target (and validate with spirv-val for SPIR-V); the interface each
// target declares; the passes a target refuses, naming the feature.

#include "ShaderLibraryPassCases.h"
#include "WriterTestSupport.h"

#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderGLSLProgramProcessor.h"

#include <regex>

namespace WriterTests
{
namespace
{
/// The library files are read through the resource groups, as the generator reads them.
class GLSLTargetTest : public ::testing::Test
{
protected:
    GLSLTargetTest()
    {
        mLog.createLog("GLSLTargetTests.log", true)->setConsoleThreshold(0);
        mResources.addResourceLocation(libraryFile("").string(), "FileSystem");
    }

    LogManager mLog;
    ResourceGroupManager mResources;
    GpuProgramManager mGpuPrograms;
};

const GLSLProfile& profile(const char* language)
{
    const GLSLProfile* found = findGLSLProfile(language);
    EXPECT_NE(found, nullptr) << language;
    return *found;
}

constexpr const char* kNewTargets[] = {"glsl330", "glsles300", "glsles100", "spirv"};

/// The refusal a target gives a pass case, or empty for the cases it must compile.
std::string expectedRefusal(const std::string& language, const std::string& passCase)
{
    const bool es = language.rfind("glsles", 0) == 0;
    if (es && (passCase == "TextureTypesAndMatrices" || passCase == "Projective"))
        return "1D texture";
    return "";
}

/// Compiles the stages, links them together and, for SPIR-V, validates each module.
void expectCompiles(const std::string& language, const std::filesystem::path& folder,
                    const std::string& name, const std::string& vertex, const std::string& fragment)
{
    const std::filesystem::path vertexFile = folder / (name + ".vert");
    const std::filesystem::path fragmentFile = folder / (name + ".frag");
    writeTextFile(vertexFile, vertex);
    writeTextFile(fragmentFile, fragment);
    std::string log;
    EXPECT_EQ(runGlslang(folder, "-l " + quoted(vertexFile) + " " + quoted(fragmentFile), log), 0)
        << log << "\n"
        << vertex << "\n"
        << fragment;
    if (language != "spirv")
        return;
    for (const std::filesystem::path& file : {vertexFile, fragmentFile})
    {
        const std::filesystem::path module = file.string() + ".spv";
        ASSERT_EQ(runGlslang(folder, "-G -o " + quoted(module) + " " + quoted(file), log), 0)
            << log << "\n"
            << readTextFile(file);
        const std::filesystem::path validation = folder / "spirv-val.log";
        const std::string command = "spirv-val --target-env opengl4.5 " + quoted(module) + " > " +
                                    quoted(validation) + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << readTextFile(validation);
    }
}

TEST_F(GLSLTargetTest, ProgramsOfTheStagesCompileForEveryTarget)
{
    for (const char* language : kNewTargets)
    {
        const std::filesystem::path folder = compilerWorkFolder(std::string("Target_") + language);
        for (const ShaderLibraryCases::PassCase& passCase : ShaderLibraryCases::passCases())
        {
            SCOPED_TRACE(std::string(language) + " " + passCase.name);
            FFPTests::StageBench bench;
            ASSERT_TRUE(ShaderLibraryCases::generate(passCase, bench));
            GLSLProgramProcessor processor(profile(language));
            const std::string refusal = expectedRefusal(language, passCase.name);
            if (!processor.preCreateGpuPrograms(&bench.mPrograms))
            {
                EXPECT_NE(refusal, "");
                EXPECT_NE(processor.takeRefusal().find(refusal), String::npos);
                continue;
            }
            EXPECT_EQ(refusal, "") << "the pass compiles where it should be refused";
            // One writer for the pair, vertex program first, as the program manager writes them.
            GLSLProgramWriter writer(profile(language));
            const std::string vertex = writeSource(writer, bench.vs());
            expectCompiles(language, folder, passCase.name, vertex,
                           writeSource(writer, bench.fs()));
        }
    }
}
} // namespace
} // namespace WriterTests
