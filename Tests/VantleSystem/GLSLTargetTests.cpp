// The GLSL targets without a fixed function: the programs the stages make for a table of passes,
// processed and written for each target, compile and link as one translation unit per stage
// with glslang for that target (and validate with spirv-val for SPIR-V); the interface each
// target declares; the passes a target refuses, naming the feature.

#include "ShaderLibraryPassCases.h"
#include "WriterTestSupport.h"

#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskShaderGLSLProgramProcessor.h"

#include <map>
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
// The interface each target declares, on a flat-shaded pass with vertex colours and one texture:
// generic attributes at the renderer's locations, the declared fragment colour, `flat` colour
// varyings, and the explicit layout of SPIR-V; the programs compile for the target.
TEST_F(GLSLTargetTest, EachTargetDeclaresItsInterface)
{
    struct Case
    {
        const char* language;
        std::vector<std::string> vertexLines;
        std::vector<std::string> fragmentLines;
    };
    const std::vector<Case> cases = {
        {"glsl330",
         {"layout(location = 0) in\tvec4\tvertex;", "layout(location = 2) in\tvec4\tcolour;",
          "layout(location = 6) in\tvec4\tuv0;", "flat out\tvec4\toColor_0;",
          "uniform\tmat4\tworldviewproj_matrix;"},
         {"flat in\tvec4\toColor_0;", "layout(location = 0) out\tvec4\tfragColour;",
          "uniform\tsampler2D\tgTextureSampler0;"}},
        {"glsles300",
         {"layout(location = 0) in\tvec4\tvertex;", "flat out\tvec4\toColor_0;",
          "precision highp float;"},
         // A lowp 2D sampler rounds a shadow map's depth to a half float.
         {"flat in\tvec4\toColor_0;", "layout(location = 0) out\tvec4\tfragColour;",
          "precision highp sampler2D;"}},
        {"spirv",
         {"layout(location = 0) in\tvec4\tvertex;",
          "layout(location = 0) flat out\tvec4\toColor_0;",
          "layout(location = 2) out\tvec2\toTexcoord2_0;",
          "layout(location = 0) uniform\tmat4\tworldviewproj_matrix;"},
         {"layout(location = 0) flat in\tvec4\toColor_0;",
          "layout(location = 2) in\tvec2\toTexcoord2_0;",
          "layout(binding = 0) uniform\tsampler2D\tgTextureSampler0;",
          "layout(location = 0) out\tvec4\tfragColour;"}},
    };
    const std::filesystem::path folder = compilerWorkFolder("TargetInterfaces");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        FFPTests::StageBench bench;
        bench.mSrcPass.setLightingEnabled(false);
        bench.mSrcPass.setVertexColourTracking(TVC_DIFFUSE);
        bench.mSrcPass.setShadingMode(SO_FLAT);
        ShaderLibraryCases::addUnit(bench.mSrcPass, TEX_TYPE_2D);
        bench.addFixedFunctionStages();
        ASSERT_TRUE(bench.generate());
        GLSLProgramProcessor processor(profile(c.language));
        ASSERT_TRUE(processor.preCreateGpuPrograms(&bench.mPrograms)) << processor.takeRefusal();
        GLSLProgramWriter writer(profile(c.language));
        const std::string vertex = writeSource(writer, bench.vs());
        const std::string fragment = writeSource(writer, bench.fs());
        for (const std::string& line : c.vertexLines)
            EXPECT_NE(vertex.find("\n" + line + "\n"), std::string::npos) << line << "\n" << vertex;
        for (const std::string& line : c.fragmentLines)
            EXPECT_NE(fragment.find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                            << fragment;
        EXPECT_EQ(fragment.find("gl_FragColor"), std::string::npos) << fragment;
        expectCompiles(c.language, folder, std::string("Flat_") + c.language, vertex, fragment);
    }
}

// A matrix takes a uniform location per column: the explicit locations of SPIR-V's loose
// uniforms never overlap, or GL would write one uniform over another.
TEST_F(GLSLTargetTest, SPIRVUniformLocationsLeaveRoomForMatrixColumns)
{
    FFPTests::StageBench bench;
    bench.mSrcPass.setLightingEnabled(true);
    bench.addFixedFunctionStages();
    ASSERT_TRUE(bench.generate());
    GLSLProgramWriter writer(profile("spirv"));
    const std::string vertex = writeSource(writer, bench.vs());
    const std::regex declaration(R"(layout\(location = (\d+)\) uniform\t(\w+)\t(\w+);)");
    std::map<int, std::string> taken; // location -> uniform
    int matrices = 0;
    for (auto it = std::sregex_iterator(vertex.begin(), vertex.end(), declaration);
         it != std::sregex_iterator(); ++it)
    {
        const int first = std::stoi((*it)[1]);
        const std::string type = (*it)[2];
        const int count = type == "mat4" ? 4 : type == "mat3" ? 3 : 1;
        matrices += count > 1;
        for (int location = first; location < first + count; ++location)
            EXPECT_TRUE(taken.emplace(location, (*it)[3]).second)
                << (*it)[3] << " at " << location << " overlaps " << taken[location] << "\n"
                << vertex;
    }
    EXPECT_GE(matrices, 2) << vertex;
}

// GLSL ES 1.00 has no location qualifiers and no fragment output of its own: the attributes keep
// the names the renderer binds, and the colour is gl_FragColor.
TEST_F(GLSLTargetTest, GLSLES100BindsAttributesByNameAndWritesGlFragColor)
{
    FFPTests::StageBench bench;
    bench.mSrcPass.setLightingEnabled(false);
    bench.mSrcPass.setVertexColourTracking(TVC_DIFFUSE);
    bench.addFixedFunctionStages();
    ASSERT_TRUE(bench.generate());
    GLSLProgramWriter writer(profile("glsles100"));
    const std::string vertex = writeSource(writer, bench.vs());
    const std::string fragment = writeSource(writer, bench.fs());
    EXPECT_NE(vertex.find("\nattribute\tvec4\tvertex;\nattribute\tvec4\tcolour;\n"),
              std::string::npos)
        << vertex;
    EXPECT_NE(fragment.find("\nvarying\tvec4\toColor_0;\n"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("gl_FragColor);"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("layout"), std::string::npos) << fragment;

    // Flat colours cannot be written: the processor refuses the pass before any writing.
    bench.fs().setFlatColours(true);
    expectVeskError<InvalidParametersException>(
        [&] { writeSource(writer, bench.fs()); }, Exception::ERR_INVALIDPARAMS,
        "GLSLProgramWriter::writeSourceCode", "Flat shading: glsles100 has no flat interpolation",
        "Components/VantleSystem/src/VeskShaderGLSLProgramWriter.cpp");
}
} // namespace
} // namespace WriterTests
