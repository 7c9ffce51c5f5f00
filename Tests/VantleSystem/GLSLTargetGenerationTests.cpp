// The generator on every GLSL target: setTargetLanguage takes each, a pass becomes programs of
// the target's version, the alpha test moves into the fragment program where the render system
// has none, and a pass that asks for what a target cannot do is refused with a log line naming
// the material, the pass and the feature, keeping the fixed-function technique.

#include "EntryTestSupport.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskTextureUnitState.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;
using VantleTest::kSrcScheme;

namespace
{
class GLSLTargetGenerationTest : public VantleTest::EntryTest
{
protected:
    static String sourceOf(const String& programName)
    {
        return HighLevelGpuProgramManager::getSingleton().getByName(programName)->getSource();
    }
};

TEST_F(GLSLTargetGenerationTest, EveryTargetWritesItsVersionAndAlphaTestsWhereTheRenderSystemCannot)
{
    struct Case
    {
        const char* language;
        const char* versionLine;
        bool alphaTestInProgram;
    };
    const Case cases[] = {
        {"glsl", "#version 120\n", false},        {"glsl330", "#version 330 core\n", true},
        {"glsles300", "#version 300 es\n", true}, {"glsles100", "#version 100\n", true},
        {"spirv", "#version 450\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        generator().setTargetLanguage(c.language);
        const String name = String("AlphaTested_") + c.language;
        createMaterial(name, 1, [](Pass& pass) { pass.setAlphaRejectSettings(CMPF_GREATER, 128); });
        ASSERT_TRUE(generator().createShaderBasedTechnique(name, kSrcScheme, kDstScheme));
        ASSERT_TRUE(generator().validateMaterial(kDstScheme, name));

        const Pass* pass = generatedTechnique(name)->getPass(0);
        const String vertex = sourceOf(pass->getVertexProgramName());
        const String fragment = sourceOf(pass->getFragmentProgramName());
        EXPECT_EQ(vertex.rfind(c.versionLine, 0), 0u) << vertex;
        EXPECT_EQ(fragment.rfind(c.versionLine, 0), 0u) << fragment;
        EXPECT_EQ(fragment.find("FFP_AlphaTest_Greater(128.0, ") != String::npos,
                  c.alphaTestInProgram)
            << fragment;
        // The render system's own alpha test stays for "glsl" only.
        EXPECT_EQ(pass->getAlphaRejectFunction(),
                  c.alphaTestInProgram ? CMPF_ALWAYS_PASS : CMPF_GREATER);
    }
}

TEST_F(GLSLTargetGenerationTest, APassATargetCannotDrawIsRefusedNamingMaterialPassAndFeature)
{
    struct Case
    {
        const char* language;
        const char* material;
        std::function<void(Pass&)> setUp;
        const char* feature;
    };
    const Case cases[] = {
        {"glsles100", "FlatES100", [](Pass& pass) { pass.setShadingMode(SO_FLAT); },
         "flat shading: glsles100 has no flat interpolation"},
        {"glsles300", "Texture1DES300",
         [](Pass& pass) { pass.createTextureUnitState()->setTextureType(TEX_TYPE_1D); },
         "1D texture <gTextureSampler0>: glsles300 has no 1D textures"},
        {"glsles100", "Texture3DES100",
         [](Pass& pass) { pass.createTextureUnitState()->setTextureType(TEX_TYPE_3D); },
         "3D texture <gTextureSampler0>: glsles100 has no 3D textures"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        generator().setTargetLanguage(c.language);
        createMaterial(c.material, 1, c.setUp);
        ASSERT_TRUE(generator().createShaderBasedTechnique(c.material, kSrcScheme, kDstScheme));
        VantleTest::LogRecorder log;
        EXPECT_THROW(generator().validateMaterial(kDstScheme, c.material),
                     InvalidParametersException);
        EXPECT_EQ(
            log.containing(
                   String("pass 0 of material '") + c.material + "' in scheme '" + kDstScheme +
                   "': Could not create gpu programs from render state (pass 0: " + c.feature + ")")
                .size(),
            1u);
        // The source technique is what the engine draws with.
        EXPECT_FALSE(material(c.material)->getTechnique(0)->getPass(0)->hasFragmentProgram());
    }
    // The same passes are drawn by the targets that have the feature.
    generator().setTargetLanguage("glsles300");
    EXPECT_TRUE(generator().validateMaterial(kDstScheme, "FlatES100"));
}
} // namespace
