/*
 * Renders small scenes through a recording render system and compares the strings left behind with
 * an exact expected sequence. Render system and listener append to one shared vector, so the order
 * of entries across the two is under test as well as their content. The fixture joins the render
 * system to that vector; a scene test then sets up materials, entities and lights, renders the
 * viewport and reads the log or the recorded passes. The tests of the Root suite use no fixture,
 * because they check what exists before, during and after an engine's life.
 */
#include "SceneTestSupport.h"

#include "VeskGpuProgramManager.h"

#include <algorithm>

using namespace VeskTest;

namespace
{
/// Writes its hooks into the same log as the render system.
class LoggingListener : public SceneManager::Listener, public RenderObjectListener
{
public:
    // Keeps a reference, not a copy: the vector must outlive the listener, and entries written by
    // others into the same vector stay in sequence with these.
    explicit LoggingListener(StringVector& log) : mLog(log) {}

    // Writes scene name, stage number, viewport scheme and light count, as in "preFind scene 0
    // Default 1". The count is read inside the callback, so a 1 there proves that the lights were
    // gathered before visible objects are searched.
    void preFindVisibleObjects(SceneManager* source, SceneManager::IlluminationRenderStage irs,
                               Viewport* v) override
    {
        mLog.push_back("preFind " + source->getName() + " " + std::to_string(irs) + " " +
                       v->getMaterialScheme() + " " +
                       std::to_string(source->_getLightsAffectingFrustum().size()));
        // Has to be captured here: the previous scheme is back once the viewport is done, so a
        // later read could not tell which one was active during the search.
        activeSchemeDuringFind = MaterialManager::getSingleton().getActiveScheme();
    }
    void postFindVisibleObjects(SceneManager*, SceneManager::IlluminationRenderStage,
                                Viewport*) override
    {
        mLog.push_back("postFind");
    }
    // Asks the source for its name, so the callback must come while the scene manager can still
    // answer.
    void sceneManagerDestroyed(SceneManager* source) override
    {
        mLog.push_back("destroyed " + source->getName());
    }
    // Logs one entry per draw, with " suppressed" added only when the flag is set. The pointers
    // are overwritten on each call, so after a render they describe the last draw.
    void notifyRenderSingleObject(Renderable* rend, const Pass* pass,
                                  const AutoParamDataSource* source, const LightList* lights,
                                  bool suppress) override
    {
        mLog.push_back("notify " + rend->getName() + " " + std::to_string(pass->getIndex()) +
                       (suppress ? " suppressed" : ""));
        sourcePass = source->getCurrentPass();
        sourceLights = source->getCurrentLightList();
        notifiedLights = lights;
    }

    String activeSchemeDuringFind;
    // These three stay null until the first notification. They are borrowed addresses, meant for
    // comparison and not for ownership.
    const Pass* sourcePass = nullptr;
    const LightList* sourceLights = nullptr;
    const LightList* notifiedLights = nullptr;

private:
    StringVector& mLog;
};

class SceneManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // Runs first because the next line already dereferences renderSystem.
        SceneTest::SetUp();
        renderSystem->sharedLog = &log;
    }

    StringVector log;
};
} // namespace

// One render of a two-pass and a one-pass entity fixes the whole sequence: search, begin, then
// setPass, notify and render for each pass, then end.
TEST_F(SceneManagerTest, ViewportRenderCallsListenersAndRenderSystemInOrder)
{
    // The material already comes with pass 0, so this adds pass 1 and "first" is drawn twice.
    makeMaterial("TwoPasses")->getTechnique(0)->createPass();
    makeMaterial("OnePass");
    scene->createEntity("first", "plane", 1)->setMaterialName("TwoPasses");
    scene->createEntity("second", "sphere", 2)->setMaterialName("OnePass");
    scene->createLight("sun")->setType(Light::LT_DIRECTIONAL);
    LoggingListener listener(log);
    scene->addListener(&listener);
    scene->addRenderObjectListener(&listener);
    scene->addRenderObjectListener(&listener); // added once only

    scene->renderViewport(viewport.get());

    // In a setPass entry the first number is the pass index, the second the light iteration, and
    // the light names follow. Each notify sits between setPass and render, so a listener sees the
    // state of the draw about to happen. The double registration above still yields a single
    // notify per draw.
    EXPECT_EQ(log,
              (StringVector{"preFind scene 0 Default 1", "postFind", "begin",
                            "setPass first 0 0 sun", "notify first 0", "render first",
                            "setPass first 1 0 sun", "notify first 1", "render first",
                            "setPass second 0 0 sun", "notify second 0", "render second", "end"}));
    EXPECT_EQ(listener.sourcePass, renderSystem->passes.back());
    // Compares addresses: the parameter source and the notification must refer to the same list
    // object, not just to equal lists.
    EXPECT_EQ(listener.sourceLights, listener.notifiedLights);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 2) << "the camera follows the viewport";

    log.clear();
    // One removal is enough although the render object listener was added twice, which the second
    // render confirms.
    scene->removeListener(&listener);
    scene->removeRenderObjectListener(&listener);
    scene->renderViewport(viewport.get());
    // rfind with position 0 can match only at the start of the string, so this counts entries that
    // begin with "notify".
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const String& e) { return e.rfind("notify", 0) == 0; }),
              0);
}

// One entity, two techniques: the viewport's scheme picks the pass, and a scheme that no technique
// carries falls back to the Default one.
TEST_F(SceneManagerTest, TechniqueFollowsTheViewportSchemeWithFallback)
{
    MaterialPtr material = makeMaterial("Schemed", "Default");
    Technique* special = material->createTechnique();
    special->setSchemeName("Special");
    Pass* specialPass = special->createPass();
    const Pass* defaultPass = material->getTechnique(0)->getPass(0);
    scene->createEntity("thing", "box", 1)->setMaterialName("Schemed");
    LoggingListener listener(log);
    scene->addListener(&listener);

    struct Case
    {
        const char* scheme;
        const Pass* drawn;
    } cases[] = {{"Special", specialPass}, {"Default", defaultPass}, {"Unknown", defaultPass}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scheme);
        // Emptied for each case so that the size check below counts the passes of this render
        // alone.
        renderSystem->passes.clear();
        viewport->setMaterialScheme(c.scheme);
        scene->renderViewport(viewport.get());
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(renderSystem->passes.size(), 1u);
        EXPECT_EQ(renderSystem->passes[0], c.drawn);
        // For "Unknown" the active scheme is still the requested name; the fallback affects the
        // choice of technique, not the scheme itself.
        EXPECT_EQ(listener.activeSchemeDuringFind, c.scheme);
        EXPECT_EQ(MaterialManager::getSingleton().getActiveScheme(), "Default")
            << "the previous scheme comes back after the viewport";
    }
    // The listener is a local while the scene belongs to the fixture, so it must be taken out
    // before it goes out of scope.
    scene->removeListener(&listener);
}

// Checks the light order from two positions, then the part of that order a pass receives through
// its start light and maximum.
TEST_F(SceneManagerTest, ObjectLightsDirectionalFirstThenByDistanceWithinThePassWindow)
{
    auto pointAt = [&](const char* name, Real x)
    {
        Light* light = scene->createLight(name);
        light->setPosition(x, 0, 0);
        return light;
    };
    Light* far = pointAt("far", 10);
    Light* sun = scene->createLight("sun");
    sun->setType(Light::LT_DIRECTIONAL);
    Light* near = pointAt("near", 1);
    Light* mid = pointAt("mid", -3);
    // At distance 0.5 this would be the nearest point light to the origin, so its absence from the
    // lists can only come from being invisible.
    Light* hidden = pointAt("hidden", 0.5f);
    hidden->setVisible(false);
    scene->_findLightsAffectingFrustum(); // visibility changes count from the next refresh

    LightList list;
    // From the origin the distances are near 1, mid 3 and far 10; the directional light leads
    // regardless of distance.
    scene->_populateLightList(Vector3(0, 0, 0), list);
    EXPECT_EQ(list.getVector(), (std::vector<Light*>{sun, near, mid, far}));
    // From x = 9 they become far 1, near 8 and mid 12. The list is reused, so old content must be
    // replaced and not appended to.
    scene->_populateLightList(Vector3(9, 0, 0), list);
    EXPECT_EQ(list.getVector(), (std::vector<Light*>{sun, far, near, mid}));

    MaterialPtr material = makeMaterial("Windowed");
    Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setMaxSimultaneousLights(2);
    // Start 1 with a maximum of 2 cuts the order sun, near, mid, far down to near, mid: even the
    // directional light is skipped.
    pass->setStartLight(1);
    scene->createEntity("thing", "plane", 1)->setMaterialName("Windowed");
    scene->renderViewport(viewport.get());
    // No listener is attached here, so entry 0 is "begin" and entry 1 the first setPass.
    EXPECT_EQ(log[1], "setPass thing 0 0 near mid");
}

TEST_F(SceneManagerTest, ObjectLightsKeptToACountArePrefixesOfTheWholeOrder)
{
    // Many lights at few distinct distances, so ties are common: they keep the view's order,
    // whether the whole list is ordered or only its first few lights are kept.
    std::vector<Light*> created;
    // Positions depend only on i modulo 20, giving 20 points used three times each: lights 1 and
    // 21 both land on (2, 0, 3). Lights 5, 16, 27, 38 and 49 become directional.
    for (int i = 0; i < 60; ++i)
    {
        Light* light = scene->createLight("L" + std::to_string(i));
        if (i % 11 == 5)
            light->setType(Light::LT_DIRECTIONAL);
        light->setPosition(Real((i * 7) % 5), 0, Real((i * 3) % 4));
        created.push_back(light);
    }
    const Vector3 at(1, 0, 2);
    std::vector<Light*> expected = created;
    // Must be a stable sort: std::sort may swap lights at equal distance, and the expected list
    // would then no longer keep creation order within ties.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const Light* a, const Light* b)
                     {
                         const bool aDirectional = a->getType() == Light::LT_DIRECTIONAL;
                         const bool bDirectional = b->getType() == Light::LT_DIRECTIONAL;
                         if (aDirectional != bDirectional)
                             return aDirectional;
                         return a->squaredDistanceTo(at) < b->squaredDistanceTo(at);
                     });

    LightList list;
    scene->_populateLightList(at, list);
    EXPECT_EQ(list.getVector(), expected);
    // Covers nothing, a few, one fewer than all 60, exactly all, and more than exist.
    for (size_t count :
         {size_t(0), size_t(1), size_t(3), size_t(8), size_t(59), size_t(60), size_t(1000)})
    {
        scene->_populateLightList(at, list, count);
        // A count of 1000 is capped at 60; without the cap the end iterator would run past the
        // vector.
        const size_t kept = std::min(count, expected.size());
        EXPECT_EQ(list.getVector(), std::vector<Light*>(expected.begin(), expected.begin() + kept))
            << count << " lights kept";
    }
}

// Iterating per light repeats a pass for successive groups of lights, and the groups must restart
// cleanly as the settings change between renders.
TEST_F(SceneManagerTest, PerLightPassesRepeatForEachLightOfTheirType)
{
    // All three share one position, so they tie on distance and keep creation order in the
    // expected draws.
    for (const char* name : {"p1", "p2", "p3"})
        scene->createLight(name)->setPosition(0, 0, 1);
    scene->createLight("sun")->setType(Light::LT_DIRECTIONAL);
    MaterialPtr material = makeMaterial("PerLight");
    Pass* pass = material->getTechnique(0)->getPass(0);
    scene->createEntity("thing", "plane", 1)->setMaterialName("PerLight");

    struct Case
    {
        bool onlyOneType;
        int type;
        unsigned short perIteration;
        // Three point lights taken two at a time give p1 p2 and then the remainder p3. With no
        // spotlight in the scene the spotlight case expects no draw at all. Without a type filter
        // the sun joins in and comes first, although it was created last.
        StringVector draws;
    } cases[] = {
        {true,
         Light::LT_POINT,
         1,
         {"setPass thing 0 0 p1", "setPass thing 0 1 p2", "setPass thing 0 2 p3"}},
        {true, Light::LT_POINT, 2, {"setPass thing 0 0 p1 p2", "setPass thing 0 1 p3"}},
        {true, Light::LT_SPOTLIGHT, 1, {}},
        {false, 0, 3, {"setPass thing 0 0 sun p1 p2", "setPass thing 0 1 p3"}},
    };
    for (const Case& c : cases)
    {
        pass->setIteratePerLight(true, c.onlyOneType, c.type);
        pass->setLightCountPerIteration(c.perIteration);
        log.clear();
        scene->renderViewport(viewport.get());
        StringVector draws;
        for (const String& event : log)
            if (event.rfind("setPass", 0) == 0)
                draws.push_back(event);
        EXPECT_EQ(draws, c.draws) << "type " << c.type << ", " << c.perIteration << " per draw";
    }
}

// Five entities, one draw: each of the other four fails for a different reason, and none of them
// may raise or leave an entry.
TEST_F(SceneManagerTest, EntitiesWithoutAUsableMaterialAreSkipped)
{
    scene->createEntity("unnamed", "plane", 1);
    scene->createEntity("missing", "plane", 1)->setMaterialName("NoSuchMaterial");
    makeMaterial("Elsewhere", "OtherScheme")->getTechnique(0)->setSchemeName("OtherScheme");
    // Its only technique belongs to OtherScheme, so under the Default viewport scheme there is
    // nothing to fall back to.
    scene->createEntity("wrongScheme", "plane", 1)->setMaterialName("Elsewhere");
    makeMaterial("Fine");
    Entity* hidden = scene->createEntity("hidden", "plane", 1);
    hidden->setMaterialName("Fine");
    hidden->setVisible(false);
    scene->createEntity("drawn", "plane", 1)->setMaterialName("Fine");

    scene->renderViewport(viewport.get());
    // The scene has no lights, so the setPass entry ends after its two numbers.
    EXPECT_EQ(log, (StringVector{"begin", "setPass drawn 0 0", "render drawn", "end"}));
}

TEST_F(SceneManagerTest, NamesAreUniqueAndMissingOnesRaise)
{
    scene->createLight("l");
    EXPECT_THROW(scene->createLight("l"), ItemIdentityException);
    EXPECT_THROW(scene->getLight("nope"), ItemIdentityException);
    // The name is free but the shape is unknown; the failed call must leave no entity "e" behind,
    // which is checked below.
    EXPECT_THROW(scene->createEntity("e", "teapot"), ItemIdentityException);
    Camera* eye = scene->createCamera("eye");
    EXPECT_THROW(scene->createCamera("eye"), ItemIdentityException);
    EXPECT_TRUE(scene->hasCamera("eye"));
    EXPECT_EQ(scene->getCamera("eye"), eye);
    scene->destroyCamera("eye");
    EXPECT_FALSE(scene->hasCamera("eye"));
    EXPECT_THROW(scene->getCamera("eye"), ItemIdentityException);
    scene->destroyCamera("eye"); // destroying a missing camera is harmless
    EXPECT_FALSE(scene->hasEntity("e"));
    EXPECT_THROW(root->createSceneManager("scene"), ItemIdentityException);
    EXPECT_EQ(root->getSceneManager("scene"), scene);
    // A missing scene manager is answered with null, unlike missing lights and cameras, which
    // raise.
    EXPECT_EQ(root->getSceneManager("other"), nullptr);

    Viewport noCamera(nullptr, 0, 0, 4, 4);
    EXPECT_THROW(scene->renderViewport(&noCamera), InvalidStateException);

    // Meshes are shared per shape and tessellation.
    Entity* a = scene->createEntity("a", "torus", 3);
    Entity* b = scene->createEntity("b", "torus", 3);
    Entity* c = scene->createEntity("c", "torus", 4);
    // Pointer equality shows that one mesh object is shared; changing the tessellation from 3 to 4
    // gives another.
    EXPECT_EQ(a->getMesh(), b->getMesh());
    EXPECT_NE(a->getMesh(), c->getMesh());
}

TEST(Root, StartsAndStopsTheEngineInOrder)
{
    StringVector log;
    // Passed on to Root and never deleted by the test. The log is declared outside the inner scope
    // so that it is still there for the shutdown entry.
    auto* renderSystem = new RecordingRenderSystem;
    renderSystem->sharedLog = &log;
    // Set before Root is built, so the syntaxes are in place when the program manager is asked
    // about them.
    renderSystem->capabilities.syntaxes = {"glsl", "vs_4_0"};
    LoggingListener listener(log); // outlives the scene managers it listens to
    {
        Root root(renderSystem);
        EXPECT_EQ(Root::getSingletonPtr(), &root);
        EXPECT_EQ(root.getRenderSystem(), renderSystem);
        EXPECT_TRUE(GpuProgramManager::getSingleton().isSyntaxSupported("vs_4_0"));
        EXPECT_NE(MaterialManager::getSingletonPtr(), nullptr);
        root.setElapsedTime(1.5f);
        EXPECT_EQ(root.getElapsedTime(), 1.5f);

        root.createSceneManager("one")->addListener(&listener);
        root.createSceneManager("two")->addListener(&listener);
        // "one" is destroyed by hand, while "two" is left for the end of the scope, where Root
        // must tear it down before the render system shuts down.
        root.destroySceneManager(root.getSceneManager("one"));
        EXPECT_FALSE(root.hasSceneManager("one"));
    }
    EXPECT_EQ(log, (StringVector{"initialise", "destroyed one", "destroyed two", "shutdown"}));
    EXPECT_EQ(Root::getSingletonPtr(), nullptr);
    EXPECT_EQ(MaterialManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(GpuProgramManager::getSingletonPtr(), nullptr);
}

// Names with path characters are refused as bad parameters; a plain but unknown name is a
// different error, a failed lookup.
TEST(Root, RefusesRenderSystemNamesThatAreNotPlainNames)
{
    EXPECT_THROW(Root::createRenderSystem("../evil"), InvalidParametersException);
    EXPECT_THROW(Root::createRenderSystem("plugins/x"), InvalidParametersException);
    EXPECT_THROW(Root::createRenderSystem("NoSuchSystem"), ItemIdentityException);
    // Registration and creation are static, so they work without a Root. The caller owns the
    // created system, hence the unique_ptr.
    Root::registerRenderSystemFactory("Recording", [] { return new RecordingRenderSystem; });
    std::unique_ptr<RenderSystem> made(Root::createRenderSystem("Recording"));
    EXPECT_EQ(made->getName(), "Recording");
}

// Solid and midGlass share z = 0, so only blending can separate them. The glass planes are created
// out of depth order and must come out as z = -4, 0, 2.
TEST_F(SceneManagerTest, BlendingObjectsDrawAfterOpaqueOnesFarthestFirst)
{
    makeMaterial("Solid");
    makeMaterial("Glass")->getTechnique(0)->getPass(0)->setSceneBlending(SBT_TRANSPARENT_ALPHA);
    auto place = [&](const char* name, const char* material, Real z)
    {
        Entity* entity = scene->createEntity(name, "plane", 1);
        entity->setMaterialName(material);
        entity->setPosition(0, 0, z);
    };
    place("nearGlass", "Glass", 2);
    place("solid", "Solid", 0);
    place("farGlass", "Glass", -4);
    place("midGlass", "Glass", 0);
    scene->renderViewport(viewport.get());
    StringVector order;
    for (const String& event : log)
        if (event.rfind("render ", 0) == 0)
            order.push_back(event.substr(7));
    // Each name is what remains after the 7 characters of "render " are cut off.
    EXPECT_EQ(order, (StringVector{"solid", "farGlass", "midGlass", "nearGlass"}));
}

TEST(Root, ARenderSystemThatFailsToStartLeavesNoEngineBehind)
{
    // Runs the base initialisation first, so "initialise" is logged before the exception and the
    // failure comes from a system that had already started.
    struct FailingRenderSystem : RecordingRenderSystem
    {
        void _initialise() override
        {
            RecordingRenderSystem::_initialise();
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "no device", "Failing::_initialise");
        }
    };
    auto* failing = new FailingRenderSystem;
    StringVector log;
    failing->sharedLog = &log;
    // C++ does not run the destructor of an object whose constructor throws, so the cleanup has to
    // happen within the failing construction. The "shutdown" entry and the null singletons below
    // are the proof.
    EXPECT_THROW(Root root(failing), RenderingAPIException);
    EXPECT_EQ(log, (StringVector{"initialise", "shutdown"}));
    EXPECT_EQ(Root::getSingletonPtr(), nullptr);
    EXPECT_EQ(MaterialManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(GpuProgramManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(LogManager::getSingletonPtr(), nullptr);
}
