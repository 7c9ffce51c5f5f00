// Texture shadows of the scene manager, recorded by the no-GPU render system.

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vesk;

namespace
{
/// Writes every hook it gets as one line.
class ShadowHookLog : public SceneManager::Listener
{
public:
    // The stage is written as its number: 1 for a shadow texture's viewport, 0 for the main one. A
    // 256-wide shadow viewport under the scheme Generated gives "pre 1 Generated 256".
    void preFindVisibleObjects(SceneManager*, SceneManager::IlluminationRenderStage irs,
                               Viewport* v) override
    {
        lines.push_back("pre " + std::to_string(irs) + " " + v->getMaterialScheme() + " " +
                        std::to_string(v->getActualWidth()));
    }
    void shadowTextureCasterPreViewProj(Light* light, Camera*, size_t iteration) override
    {
        // A null light is written as "none" instead of being dereferenced.
        lines.push_back("caster " + (light ? light->getName() : String("none")) + " " +
                        std::to_string(iteration));
    }
    void shadowTexturesUpdated(size_t count) override
    {
        lines.push_back("updated " + std::to_string(count));
    }
    void shadowTextureReceiverPreViewProj(Light* light, Frustum* frustum) override
    {
        lines.push_back("receiver " + (light ? light->getName() : String("none")) + " " +
                        frustum->getName());
    }
    // Filled in call order by all the hooks, so a single comparison checks both content and
    // sequence.
    StringVector lines;
};

// Sets up a directional light, a camera and integrated texture shadows of size 256. The number of
// textures is left alone, and the tests rely on the default of three.
class NullShadowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderSystem = new NullRenderSystem;
        root = std::make_unique<Root>(renderSystem);
        scene = root->createSceneManager("scene");
        scene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
        scene->setShadowTextureSize(256);
        Light* sun = scene->createLight("sun");
        sun->setType(Light::LT_DIRECTIONAL);
        sun->setDirection(Vector3(-1, -2, -1).normalisedCopy());
        // A single pass without programs, so its objects take the fixed-function path; the texture
        // unit budget test depends on that.
        MaterialManager::getSingleton().create("Plain", "General")->createTechnique()->createPass();
        camera = scene->createCamera("camera");
        camera->setPosition(0, 3, 10);
        camera->lookAt(0, 0, 0);
        // This distance returns as the first split point in the range test at the end, so the two
        // have to change together.
        camera->setNearClipDistance(0.5f);
        camera->setFarClipDistance(60);
    }

    // Objects stand at the origin and cast shadows unless the test changes that afterwards.
    Entity* addObject(const String& name, const String& material = "Plain")
    {
        Entity* entity = scene->createEntity(name, "sphere", 4);
        entity->setMaterialName(material);
        return entity;
    }

    NullRenderSystem* renderSystem = nullptr;
    std::unique_ptr<Root> root;
    SceneManager* scene = nullptr;
    Camera* camera = nullptr;
};
} // namespace

TEST_F(NullShadowTest, ShadowTexturesRenderFirstWithTheCastersOnlyThenTheViewport)
{
    // Large enough to reach into every light camera's view.
    addObject("caster")->setScale(Vector3(30, 30, 30));
    // Not a caster, so it is expected among the viewport's events but not between a shadow
    // texture's begin and end.
    addObject("bystander")->setCastShadows(false);
    // Its material does not exist. No event is expected for it in the textures or in the viewport,
    // and the frame still completes.
    addObject("unknown", "NoSuchMaterial");
    StringVector events;
    renderSystem->setEventLog(&events);
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);

    StringVector expected;
    // Each texture is begun, filled and ended before the next one starts, and the viewport begins
    // after the last, when the textures its receivers need are complete.
    for (int i = 0; i < 3; ++i)
    {
        const String index = std::to_string(i);
        expected.insert(expected.end(), {"beginShadowTexture " + index, "setPass caster 0",
                                         "render caster", "endShadowTexture " + index});
    }
    expected.insert(expected.end(), {"beginViewport", "setPass caster 0", "render caster",
                                     "setPass bystander 0", "render bystander", "endViewport"});
    EXPECT_EQ(events, expected);
    ASSERT_EQ(renderSystem->getShadowTextures().size(), 3u);
    for (const ShadowTextureConfig& config : renderSystem->getShadowTextures())
        EXPECT_EQ(config, (ShadowTextureConfig{256, STF_DEPTH32F}));
    // Casters are drawn depth-only with the engine's caster programs.
    const NullDrawRecord& casterDraw = renderSystem->getDrawRecords().front();
    // The first record belongs to shadow texture 0. The last is the bystander in the viewport,
    // where a target of -1 means no shadow texture.
    EXPECT_EQ(casterDraw.shadowTextureTarget, 0);
    EXPECT_EQ(casterDraw.vertexProgram, "Vesk/ShadowCaster_VS");
    EXPECT_FALSE(casterDraw.pass->getColourWriteEnabled());
    EXPECT_EQ(renderSystem->getDrawRecords().back().shadowTextureTarget, -1);
}

TEST(NullShadowCasters, TheCastersProgramsAreTheRenderSystemsAndWithoutThemNoneAreMade)
{
    // The scene takes its caster programs from the render system; with a render system that
    // has none, no programs are made (in no language of the scene's own) and nothing is drawn
    // into the shadow textures.
    struct WithoutCasterPrograms : NullRenderSystem
    {
        // An empty result stands for having no caster programs; everything else behaves as in the
        // base.
        ShadowCasterPrograms getShadowCasterPrograms() const override { return {}; }
    };
    for (const bool withPrograms : {true, false})
    {
        NullRenderSystem* renderSystem =
            withPrograms ? new NullRenderSystem : new WithoutCasterPrograms;
        // Lives for one turn of the loop, so the second turn starts with new managers. Were it
        // shared, the programs made in the first turn would still be found by the resourceExists
        // check.
        Root root(renderSystem);
        SceneManager* scene = root.createSceneManager("scene");
        scene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
        Light* sun = scene->createLight("sun");
        sun->setType(Light::LT_DIRECTIONAL);
        sun->setDirection(Vector3(0, -1, 0));
        MaterialManager::getSingleton().create("Plain", "General")->createTechnique()->createPass();
        scene->createEntity("caster", "sphere", 4)->setMaterialName("Plain");
        Camera* camera = scene->createCamera("camera");
        camera->setPosition(0, 3, 10);
        camera->lookAt(0, 0, 0);
        Viewport viewport(camera, 0, 0, 32, 32);
        scene->renderViewport(&viewport);

        // There is a first record in both turns: without caster programs the viewport still draws
        // the object, so front() has something to refer to.
        const NullDrawRecord& firstDraw = renderSystem->getDrawRecords().front();
        if (withPrograms)
        {
            EXPECT_EQ(firstDraw.shadowTextureTarget, 0);
            EXPECT_EQ(firstDraw.vertexProgram, "Vesk/ShadowCaster_VS");
        }
        else
            for (const NullDrawRecord& draw : renderSystem->getDrawRecords())
                EXPECT_EQ(draw.shadowTextureTarget, -1) << "nothing is drawn into the textures";
        EXPECT_EQ(HighLevelGpuProgramManager::getSingleton().resourceExists("Vesk/ShadowCaster_VS"),
                  withPrograms);
    }
}

TEST_F(NullShadowTest, CastersOutsideALightCamerasViewAreLeftOutOfItsTexture)
{
    // Far down the view: only the last split's light camera sees it.
    addObject("far")->setPosition(0, 0, -40);
    // Four points bound three splits: 0.5 to 4, 4 to 12 and 12 to 60. From the camera at (0, 3,
    // 10) looking at the origin, the object lies about 49 units along the view, which is in the
    // third split, index 2.
    scene->getShadowCameraSetup().setSplitPoints({0.5f, 4, 12, 60});
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);
    std::vector<int> targets;
    // Viewport draws carry -1 and are skipped. An object drawn into two textures would give two
    // entries, so the comparison also catches a caster that was not culled.
    for (const NullDrawRecord& draw : renderSystem->getDrawRecords())
        if (draw.shadowTextureTarget >= 0)
            targets.push_back(draw.shadowTextureTarget);
    EXPECT_EQ(targets, (std::vector<int>{2}));
}

TEST_F(NullShadowTest, ListenersHearTheShadowViewportsWithTheFramesSchemeAndTheCameras)
{
    addObject("caster");
    ShadowHookLog hooks;
    scene->addListener(&hooks);
    Viewport viewport(camera, 0, 0, 32, 32);
    viewport.setMaterialScheme("Generated");
    scene->renderViewport(&viewport);

    // Each texture gives two lines, then one update follows the last texture, then come the
    // receiver calls, and finally the viewport's own search. Shadow viewports report their own
    // width of 256 but the main viewport's scheme.
    StringVector expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"pre 1 Generated 256", "caster sun " + std::to_string(i)});
    expected.push_back("updated 3");
    for (int i = 0; i < 3; ++i)
        expected.push_back("receiver sun scene/ShadowCamera" + std::to_string(i));
    expected.push_back("pre 0 Generated 32");
    EXPECT_EQ(hooks.lines, expected);
    // The log is a local and dies before the fixture's scene, so it has to be unregistered here.
    scene->removeListener(&hooks);
}

TEST_F(NullShadowTest, ReceiversGetEachShadowCamerasMatrixAndTexelSize)
{
    Entity* entity = addObject("caster");
    entity->setPosition(1, 0, 0);
    // Ends at 40, short of the camera's far distance of 60, so the checks below can tell these
    // points from ones derived from the camera.
    scene->getShadowCameraSetup().setSplitPoints({0.5f, 4, 12, 40});
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);

    // A reference to the scene's own source, read after the frame and so holding what the last
    // draw left there. With one object in the scene, that is this entity's transform; a second
    // object could leave its own instead.
    const AutoParamDataSource& source = scene->getAutoParamDataSource();
    ASSERT_EQ(scene->getShadowSplitPoints(*camera), (std::vector<Real>{0.5f, 4, 12, 40}));
    // The receivers' programs take the same distances from the source.
    EXPECT_EQ(source.getShadowSplitPoints(), (std::vector<Real>{0.5f, 4, 12, 40}));
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Camera* shadowCamera = scene->getShadowCamera(i);
        ASSERT_NE(shadowCamera, nullptr);
        // Read from right to left: object to world, world to light view, light view to clip space,
        // then clip space to image space, where the shadow texture is sampled.
        const Matrix4 expected = Matrix4::CLIPSPACE2DTOIMAGESPACE *
                                 shadowCamera->getProjectionMatrix() *
                                 shadowCamera->getViewMatrix() * entity->getWorldTransform();
        const Matrix4 actual = source.getTextureWorldViewProjMatrix(i);
        for (size_t k = 0; k < 16; ++k)
            EXPECT_NEAR(actual.ptr()[k], expected.ptr()[k], 1e-5f) << k;
        // One texel of a 256-wide texture is 1/256 = 0.00390625 in each direction; the last two
        // components are 1.
        EXPECT_EQ(source.getInverseTextureSize(i), Vector4(1.0f / 256, 1.0f / 256, 1, 1));
    }
    // Farther splits cover more ground.
    EXPECT_LT(scene->getShadowCamera(0)->getOrthoWindowHeight(),
              scene->getShadowCamera(1)->getOrthoWindowHeight());
    EXPECT_LT(scene->getShadowCamera(1)->getOrthoWindowHeight(),
              scene->getShadowCamera(2)->getOrthoWindowHeight());

    // A frame without texture shadows has no split distances.
    scene->setShadowTechnique(SceneManager::SHADOWTYPE_NONE);
    // The source is held by reference, so it shows the new frame without being fetched again. The
    // distances of the previous frame must not survive in it.
    scene->renderViewport(&viewport);
    EXPECT_TRUE(source.getShadowSplitPoints().empty());
}

TEST_F(NullShadowTest, WithoutAShadowCastingDirectionalLightTheTexturesAreOnlyCleared)
{
    addObject("caster");
    // The sun is the scene's sole light, so no shadow light remains, although the object itself
    // still casts.
    scene->getLight("sun")->setCastShadows(false);
    StringVector events;
    renderSystem->setEventLog(&events);
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);
    EXPECT_EQ(scene->getShadowLight(), nullptr);
    // Begin and end follow each other directly: the texture is still opened, but the caster is not
    // drawn into it.
    EXPECT_EQ(events.front(), "beginShadowTexture 0");
    EXPECT_EQ(events[1], "endShadowTexture 0");
}

TEST_F(NullShadowTest, ShadowUnitsBindTheShadowTexturesInTheirOrderAmongThePassesShadowUnits)
{
    Pass* pass = MaterialManager::getSingleton().getByName("Plain")->getTechnique(0)->getPass(0);
    // Shadow units are mixed with named ones so that a unit's index differs from the index of its
    // shadow texture.
    const TextureUnitState::ContentType contents[] = {
        TextureUnitState::CONTENT_NAMED, TextureUnitState::CONTENT_SHADOW,
        TextureUnitState::CONTENT_NAMED, TextureUnitState::CONTENT_SHADOW,
        TextureUnitState::CONTENT_SHADOW};
    for (TextureUnitState::ContentType content : contents)
        pass->createTextureUnitState()->setContentType(content);
    // Not a caster, so the one record is the viewport's draw.
    addObject("receiver")->setCastShadows(false);
    Viewport viewport(camera, 0, 0, 32, 32);
    scene->renderViewport(&viewport);
    ASSERT_EQ(renderSystem->getDrawRecords().size(), 1u);
    // One entry per unit, with -1 for a named one. Units 1, 3 and 4 get textures 0, 1 and 2: the
    // number is a running count of the pass's shadow units, not the unit's own index.
    EXPECT_EQ(renderSystem->getDrawRecords()[0].shadowTextureUnits,
              (std::vector<int>{-1, 0, -1, 1, 2}));
}

TEST_F(NullShadowTest, APassBeyondTheTextureUnitBudgetIsRefusedNamingPassAndCounts)
{
    Pass* pass = MaterialManager::getSingleton().getByName("Plain")->getTechnique(0)->getPass(0);
    // One unit more than the eight on offer. Creating them is accepted; the refusal comes when the
    // pass is rendered.
    for (int i = 0; i < 9; ++i)
        pass->createTextureUnitState();
    addObject("receiver")->setCastShadows(false);
    // Keeps the shadow textures out of the frame, so the exception comes from the viewport's own
    // draw.
    scene->setShadowTechnique(SceneManager::SHADOWTYPE_NONE);
    Viewport viewport(camera, 0, 0, 32, 32);
    try
    {
        scene->renderViewport(&viewport);
        FAIL() << "a fixed-function pass with 9 units was drawn";
    }
    catch (const InvalidParametersException& e)
    {
        // The whole text is compared, so the pass index, the material, the units needed, the
        // render system and its limit all have to appear.
        EXPECT_EQ(e.getDescription(),
                  "pass 0 of material 'Plain' needs 9 texture units; render system 'Null' "
                  "offers 8 to fixed-function passes");
    }
}

TEST_F(NullShadowTest, SettingsOutsideTheirRangesAreRefused)
{
    EXPECT_THROW(scene->setShadowTextureCount(0), InvalidParametersException);
    EXPECT_THROW(scene->setShadowTextureCount(9), InvalidParametersException);
    EXPECT_THROW(scene->setShadowTextureSize(8), InvalidParametersException);
    EXPECT_THROW(scene->setShadowFarDistance(-1), InvalidParametersException);
    scene->setShadowTextureCount(2);
    scene->setShadowFarDistance(30);
    // The shadow far distance of 30 takes the place of the camera's far distance of 60 as the end
    // of the last split, while the start stays at the camera's near distance of 0.5.
    EXPECT_EQ(scene->getShadowSplitPoints(*camera),
              PSSMShadowCameraSetup::calculateSplitPoints(2, 0.5f, 30, 0.95f));
}
