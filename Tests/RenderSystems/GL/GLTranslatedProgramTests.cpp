// "cg" and "hlsl" programs on the GL renderer: translated to GLSL, their uniforms, samplers and
// vertex inputs reach the engine's names, units and attribute slots; includes come through the
// resource groups; a compile error reports the compiler's listing and the numbered source.
#include "GLRenderFixture.h"

#include "VeskGLSLProgram.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <fstream>

using namespace Vesk;
using VeskTest::expectPixel;

namespace
{
// The same pair in both languages: a transformed position, the vertex colour, a texture
// coordinate; the fragment tints a texel of its sampler's unit with a uniform colour. The
// include holds the tint function, so it must be found through the resource groups.
const char* const kInclude = "float4 Test_Tint(float4 texel, float4 colour, float4 tint)\n"
                             "{\n"
                             "    return texel * colour * tint;\n"
                             "}\n";

const char* const kVertex = "float4x4\tworldviewproj_matrix;\n"
                            "void main(in float4 iPos_0 : POSITION, in float4 iColor_0 : COLOR,\n"
                            "          in float2 iTexcoord_0 : TEXCOORD0,\n"
                            "          out float4 oPos_0 : POSITION, out float4 oColor_0 : COLOR,\n"
                            "          out float2 oTexcoord_0 : TEXCOORD0)\n"
                            "{\n"
                            "    oPos_0 = mul(worldviewproj_matrix, iPos_0);\n"
                            "    oColor_0 = iColor_0;\n"
                            "    oTexcoord_0 = iTexcoord_0;\n"
                            "}\n";

const char* const kFragment = "#include \"TestTint.inc\"\n"
                              "float4\tgTint;\n"
                              "sampler2D\tgSampler2D_1 : register(s1);\n"
                              "void main(in float4 iColor_0 : COLOR,\n"
                              "          in float2 iTexcoord_0 : TEXCOORD0,\n"
                              "          out float4 oColor_0 : COLOR)\n"
                              "{\n"
                              "    oColor_0 = Test_Tint(tex2D(gSampler2D_1, iTexcoord_0), "
                              "iColor_0, gTint);\n"
                              "}\n";

class GLTranslatedPrograms : public VeskTest::GLRenderFixture,
                             public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        VeskTest::GLRenderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A folder per test: CTest runs the tests in parallel processes.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string label = std::string(test->name()) + "-" + GetParam();
        std::replace(label.begin(), label.end(), '/', '-');
        const std::filesystem::path folder = scratchFolder("translated-includes-" + label);
        std::ofstream(folder / "TestTint.inc") << kInclude;
        mResources->addResourceLocation(folder.string(), "FileSystem");
    }

    HighLevelGpuProgramPtr createProgram(const String& name, GpuProgramType type,
                                         const String& source)
    {
        HighLevelGpuProgramPtr program = mHighLevel->createProgram(
            name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, GetParam(), type);
        program->setSource(source);
        return program;
    }

    static String translated(const HighLevelGpuProgramPtr& program)
    {
        const auto* glsl = dynamic_cast<const GLSLProgram*>(program.get());
        return glsl ? glsl->getGlslSource() : String("(not a program of the GL renderer)");
    }
};

TEST_P(GLTranslatedPrograms, UniformsSamplersAndAttributesReachTheEngine)
{
    const HighLevelGpuProgramPtr vertex = createProgram("Tint_VS", GPT_VERTEX_PROGRAM, kVertex);
    const HighLevelGpuProgramPtr fragment =
        createProgram("Tint_FS", GPT_FRAGMENT_PROGRAM, kFragment);
    ASSERT_FALSE(vertex->hasCompileError()) << vertex->getCompileLog();
    ASSERT_FALSE(fragment->hasCompileError()) << fragment->getCompileLog();

    // The source's names, not the translation's; the sampler is no constant of its own.
    const GpuNamedConstants& fragmentConstants = fragment->getConstantDefinitions();
    EXPECT_EQ(fragmentConstants.map.size(), 1u) << translated(fragment);
    EXPECT_TRUE(fragmentConstants.map.count("gTint")) << translated(fragment);
    EXPECT_TRUE(vertex->getConstantDefinitions().map.count("worldviewproj_matrix"))
        << translated(vertex);

    Pass& pass = createPass();
    pass.setVertexProgram("Tint_VS");
    pass.setFragmentProgram("Tint_FS");
    pass.getVertexProgramParameters()->setNamedConstant("worldviewproj_matrix",
                                                        worldViewProjection());
    pass.getFragmentProgramParameters()->setNamedConstant("gTint", Vector4(1, 0.5f, 1, 1));
    pass.createTextureUnitState("gradient:2")->setTextureFiltering(TFO_NONE);
    pass.createTextureUnitState("checker:2")->setTextureFiltering(TFO_NONE);
    const Image image = renderPlane(pass);
    SCOPED_TRACE(translated(vertex) + translated(fragment));
    // register(s1) is checker:2: white at the top left, black at the top right; the plane's
    // vertex colour (0.5, 0.5, 1) times the tint (the matrix must be the right way round for
    // the plane to fill the view).
    expectPixel(image, 16, 16, ColourValue(0.5f, 0.25f, 1));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
    expectPixel(image, 48, 48, ColourValue(0.5f, 0.25f, 1));
}

TEST_P(GLTranslatedPrograms, CompileErrorsGiveTheListingAndTheNumberedSource)
{
    const HighLevelGpuProgramPtr broken = createProgram(
        "Broken_FS", GPT_FRAGMENT_PROGRAM,
        "void main(out float4 oColor_0 : COLOR)\n{\n    oColor_0 = undefinedName;\n}\n");
    ASSERT_TRUE(broken->hasCompileError());
    const String& log = broken->getCompileLog();
    EXPECT_NE(log.find("compiling fragment program 'Broken_FS' failed"), String::npos) << log;
    EXPECT_NE(log.find("undefinedName"), String::npos) << log;
    EXPECT_NE(log.find("   3:     oColor_0 = undefinedName;"), String::npos) << log;
}

TEST_P(GLTranslatedPrograms, AMissingIncludeIsNamed)
{
    const HighLevelGpuProgramPtr broken =
        createProgram("NoInclude_FS", GPT_FRAGMENT_PROGRAM,
                      "#include \"Nowhere.inc\"\nvoid main(out float4 oColor_0 : COLOR)\n{\n"
                      "    oColor_0 = float4(1.0, 1.0, 1.0, 1.0);\n}\n");
    ASSERT_TRUE(broken->hasCompileError());
    EXPECT_NE(broken->getCompileLog().find("Nowhere.inc"), String::npos) << broken->getCompileLog();
}

INSTANTIATE_TEST_SUITE_P(Languages, GLTranslatedPrograms, ::testing::Values("cg", "hlsl"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return String(info.param); });

} // namespace
