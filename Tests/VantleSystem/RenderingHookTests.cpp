// The generator following the engine's rendering on the no-GPU render system: preparing a
// viewport of a registered scheme validates it before anything is drawn, and every object drawn
// with a generated pass has its stages update their per-object uniforms.

#include "EntryTestSupport.h"

#include "VeskException.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;
using VantleTest::kSrcScheme;
using VantleTest::TestStageFactory;

namespace
{
class RenderingHookTest : public VantleTest::EntryTest
{
protected:
    /// A scene with one box drawn with a registered lit material.
    void SetUp() override
    {
        EntryTest::SetUp();
        mScene = createScene();
        createMaterial("Hooked", 1, [](Pass& pass) { pass.setDiffuse(0.8f, 0.4f, 0.2f, 1); });
        ASSERT_TRUE(generator().createShaderBasedTechnique("Hooked", kSrcScheme, kDstScheme));
        mScene->createEntity("Box", "box")->setMaterialName("Hooked");
    }

    /// Renders one frame of the viewport and returns its draws.
    std::vector<NullDrawRecord> renderFrame(const String& scheme = kDstScheme)
    {
        renderSystem().clearDrawRecords();
        viewport().setMaterialScheme(scheme);
        mScene->renderViewport(&viewport());
        return renderSystem().getDrawRecords();
    }

    /// A stage in the scheme's render state that records its per-object updates.
    TestStageFactory* watchUpdates()
    {
        TestStageFactory* watcher = registerFactory("T_Watcher", 600);
        generator()
            .getRenderState(kDstScheme)
            ->addTemplateSubRenderState(generator().createSubRenderState("T_Watcher"));
        return watcher;
    }

    static size_t updates(const TestStageFactory& factory)
    {
        return static_cast<size_t>(
            std::count(factory.journal.begin(), factory.journal.end(), "T_Watcher:update"));
    }

    static String sourceOf(const String& programName)
    {
        return HighLevelGpuProgramManager::getSingleton().getByName(programName)->getSource();
    }

    SceneManager* mScene = nullptr;
};

bool hasValue(const std::map<String, std::vector<float>>& parameters,
              const std::vector<float>& value)
{
    for (const auto& [name, values] : parameters)
    {
        if (values.size() >= value.size() && std::equal(value.begin(), value.end(), values.begin()))
            return true;
    }
    return false;
}
} // namespace

TEST_F(RenderingHookTest, ARegisteredMaterialIsDrawnWithGeneratedProgramsAndPerObjectUniforms)
{
    Light* lamp = addLight(mScene, "Lamp", Light::LT_POINT);
    lamp->setAttenuation(100, 1, 0.5f, 0.25f);
    ASSERT_EQ(generatedTechnique("Hooked"), nullptr) << "nothing before the first frame";

    const std::vector<NullDrawRecord> draws = renderFrame();
    ASSERT_EQ(draws.size(), 1u);
    const NullDrawRecord& draw = draws.front();
    Pass* generatedPass = generatedTechnique("Hooked")->getPass(0);
    EXPECT_EQ(draw.pass, generatedPass);
    ASSERT_FALSE(draw.isFixedFunction());
    EXPECT_EQ(draw.vertexProgram, generatedPass->getVertexProgram()->getName());
    EXPECT_EQ(draw.fragmentProgram, generatedPass->getFragmentProgram()->getName());

    // The stages show in the written programs.
    const String vertexSource = sourceOf(draw.vertexProgram);
    EXPECT_NE(vertexSource.find("FFP_Transform("), String::npos) << vertexSource;
    EXPECT_NE(vertexSource.find("FFP_Light_Point_Diffuse("), String::npos) << vertexSource;
    EXPECT_NE(sourceOf(draw.fragmentProgram).find("FFP_Construct("), String::npos);

    // The lighting stage wrote the lamp's attenuation for this object.
    EXPECT_TRUE(hasValue(draw.vertexParameters, {100, 1, 0.5f, 0.25f}));
    lamp->setAttenuation(50, 1, 0, 0);
    EXPECT_TRUE(hasValue(renderFrame().front().vertexParameters, {50, 1, 0, 0}));
}

TEST_F(RenderingHookTest, AViewportOfAnUnregisteredSchemeStopsPerObjectUpdates)
{
    TestStageFactory* watcher = watchUpdates();
    renderFrame();
    EXPECT_EQ(updates(*watcher), 1u);
    Pass* generatedPass = generatedTechnique("Hooked")->getPass(0);
    Entity* box = mScene->getEntity("Box");

    // The source technique draws the box in its own scheme; the generated pass is not updated
    // even when the engine reports it, until a registered scheme's viewport is prepared.
    const std::vector<NullDrawRecord> draws = renderFrame(kSrcScheme);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws.front().isFixedFunction());
    EXPECT_FALSE(generator().isActiveViewportValid());
    generator().notifyRenderSingleObject(box, generatedPass, &mScene->getAutoParamDataSource(),
                                         &mScene->_getLightsAffectingFrustum(), false);
    EXPECT_EQ(updates(*watcher), 1u);

    renderFrame();
    EXPECT_EQ(updates(*watcher), 2u);
}

TEST_F(RenderingHookTest, SuppressedRenderStateChangesUpdateNoStage)
{
    TestStageFactory* watcher = watchUpdates();
    renderFrame();
    ASSERT_EQ(updates(*watcher), 1u);
    Pass* generatedPass = generatedTechnique("Hooked")->getPass(0);
    const AutoParamDataSource* source = &mScene->getAutoParamDataSource();
    const LightList* lights = &mScene->_getLightsAffectingFrustum();

    generator().notifyRenderSingleObject(mScene->getEntity("Box"), generatedPass, source, lights,
                                         true);
    EXPECT_EQ(updates(*watcher), 1u);
    generator().notifyRenderSingleObject(mScene->getEntity("Box"), generatedPass, source, lights,
                                         false);
    EXPECT_EQ(updates(*watcher), 2u);
}

TEST_F(RenderingHookTest, PassesThatWereNotGeneratedAreIgnoredAndForeignValuesRefused)
{
    createMaterial("Plain");
    mScene->createEntity("PlainBox", "box")->setMaterialName("Plain");
    const std::vector<NullDrawRecord> draws = renderFrame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FALSE(draws[0].isFixedFunction());
    EXPECT_TRUE(draws[1].isFixedFunction());

    // A value of another type under the pass entry's key is a programming error.
    Pass* plainPass = material("Plain")->getTechnique(0)->getPass(0);
    plainPass->getUserObjectBindings().setUserAny(ShaderGenerator::SGPass::UserKey, Any(42));
    EXPECT_THROW(generator().notifyRenderSingleObject(nullptr, plainPass, nullptr, nullptr, false),
                 InvalidParametersException);
    plainPass->getUserObjectBindings().eraseUserAny(ShaderGenerator::SGPass::UserKey);
}

TEST_F(RenderingHookTest, ALightOfANewTypeIsInTheProgramsOfTheNextFrame)
{
    addLight(mScene, "Lamp", Light::LT_POINT);
    const String firstProgram = renderFrame().front().vertexProgram;
    EXPECT_EQ(sourceOf(firstProgram).find("FFP_Light_Directional_Diffuse("), String::npos);

    // The same number of lights of each type draws with the same programs.
    mScene->destroyLight("Lamp");
    addLight(mScene, "OtherLamp", Light::LT_POINT);
    EXPECT_EQ(renderFrame().front().vertexProgram, firstProgram);

    addLight(mScene, "Sun", Light::LT_DIRECTIONAL);
    const NullDrawRecord draw = renderFrame().front();
    EXPECT_NE(draw.vertexProgram, firstProgram);
    EXPECT_NE(sourceOf(draw.vertexProgram).find("FFP_Light_Directional_Diffuse("), String::npos);
    EXPECT_EQ(draw.pass, generatedTechnique("Hooked")->getPass(0));
    EXPECT_EQ(targetLightCount(draw.pass), (std::vector<int>{1, 1, 0}));
}
