/*
 * Takes the shader generator singleton through its life: starting and finalizing, picking a target
 * language, keeping a cache folder, and registering factories, schemes, script translators and
 * scene managers. The fixtures set up what surrounds it, and tests reach it through generator().
 * Errors are checked down to their class, number, source, text and file. The viewport tests depend
 * on order: a viewport gets its scheme, the scene is prepared or rendered with it, and then the
 * generator's idea of a valid viewport is read.
 */
#include "VantleTestEngine.h"
#include "VantleTestStages.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderRenderState.h"

#include "VeskCamera.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::TestStage;
using VantleTest::TestStageFactory;

namespace
{
const char* const kGeneratorFile = "Components/VantleSystem/src/VeskShaderGenerator.cpp";

// The exception class has to be named by the caller. An unrelated class passes the handler and
// fails the test as an uncaught exception. FAIL returns from this helper alone, so the calling
// test carries on after it.
template <class ExceptionType, class Operation>
void expectGeneratorError(Operation operation, int number, const String& source,
                          const String& description)
{
    try
    {
        operation();
        FAIL() << "no exception for " << description;
    }
    catch (const ExceptionType& e)
    {
        EXPECT_EQ(e.getNumber(), number);
        EXPECT_EQ(e.getSource(), source);
        EXPECT_EQ(e.getDescription(), description);
        EXPECT_EQ(e.getFile(), kGeneratorFile);
    }
}

/// A factory that takes script properties of one name.
class ScriptedFactory : public TestStageFactory
{
public:
    ScriptedFactory(const String& type, const String& property)
        : TestStageFactory(type, 600), mProperty(property)
    {
    }
    // Decides by the property name alone and answers null for others, which lets the generator ask
    // the next factory. Compiler and pass go unused, so tests can pass null for them. The using
    // declaration below brings back the base overload without arguments, which this one would
    // hide.
    SubRenderState* createInstance(ScriptCompiler*, PropertyAbstractNode* prop, Pass*) override
    {
        return prop->name() == mProperty ? TestStageFactory::createInstance() : nullptr;
    }
    using TestStageFactory::createInstance;

private:
    String mProperty;
};

// Does nothing when called; the tests compare its address to see which translator was returned.
struct NullTranslator : ScriptTranslator
{
    void translate(ScriptCompiler*, const AbstractNodePtr&) override {}
};

using ShaderGeneratorTest = VantleTest::GeneratorTest;
using ShaderGeneratorLanguageTest = VantleTest::GeneratorWithoutRenderSystemTest;
} // namespace

TEST_F(ShaderGeneratorTest, InitializeTwiceKeepsTheInstanceAndFinalizeTwiceIsHarmless)
{
    ShaderGenerator* first = ShaderGenerator::getSingletonPtr();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ShaderGenerator::initialize());
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), first);

    // The program manager goes away together with the generator, so pointers to either must not be
    // kept across this call.
    ShaderGenerator::finalize();
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
    EXPECT_EQ(ProgramManager::getSingletonPtr(), nullptr);
    // There is no instance left, so this must do nothing and leave a later initialize able to
    // succeed.
    ShaderGenerator::finalize();
    EXPECT_TRUE(ShaderGenerator::initialize());
}

// The counts and the first and last entries are tied to the default profile strings, so a change
// to those strings has to be made here as well.
TEST_F(ShaderGeneratorTest, StartsWithDefaultsAndTheDefaultScheme)
{
    EXPECT_EQ(generator().getVertexShaderProfilesList().front(), "gpu_vp");
    EXPECT_EQ(generator().getVertexShaderProfilesList().size(), 11u);
    EXPECT_EQ(generator().getFragmentShaderProfilesList().size(), 15u);
    EXPECT_EQ(generator().getFragmentShaderProfilesList().back(), "ps_1_1");
    EXPECT_EQ(generator().getShaderCachePath(), "");
    EXPECT_EQ(generator().getOutputPackingLevel(), OPL_RELAXED);
    EXPECT_NE(generator().getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME), nullptr);
    EXPECT_EQ(ShaderGenerator::DEFAULT_SCHEME_NAME, "ShaderGeneratorDefaultScheme");
}

// With glsl and hlsl supported the result is glsl, with hlsl alone it is hlsl. An empty list still
// gives cg, so the target language may be one the engine does not support.
TEST_F(ShaderGeneratorLanguageTest, TargetLanguageIsTheFirstSupportedOneOrCg)
{
    struct Case
    {
        std::vector<String> supported;
        String expected;
    };
    const Case cases[] = {
        {{"cg", "glsl", "hlsl"}, "cg"},
        {{"glsl", "hlsl"}, "glsl"},
        {{"hlsl"}, "hlsl"},
        {{}, "cg"},
    };
    for (const Case& c : cases)
    {
        // The language is picked during initialize, so each row needs a new generator, started
        // after the engine's languages are set.
        ShaderGenerator::finalize();
        setEngineLanguages(c.supported);
        ASSERT_TRUE(ShaderGenerator::initialize());
        EXPECT_EQ(generator().getTargetLanguage(), c.expected);
    }
}

// Language names are compared with their case, so "GLSL" is refused though "glsl" is accepted. The
// check comes before the assignment, which leaves the earlier choice in force.
TEST_F(ShaderGeneratorTest, UnsupportedLanguageThrowsAndChangesNothing)
{
    generator().setTargetLanguage("glsl");
    expectGeneratorError<InternalErrorException>([] { generator().setTargetLanguage("GLSL"); }, 7,
                                                 "ShaderGenerator::setShaderLanguage",
                                                 "The language GLSL is not supported !!");
    EXPECT_EQ(generator().getTargetLanguage(), "glsl");
}

// Generated programs are written in one language, so a real change has to discard them. Setting
// the current language again is recognised and keeps the count at 1.
TEST_F(ShaderGeneratorTest, ChangingTheLanguageDropsGeneratedProgramsButKeepingItDoesNot)
{
    usePassThroughProcessor("glsl");
    generator().setTargetLanguage("glsl");
    Pass* pass = createPass();
    // Left without stages; it still yields one vertex program, which is all the counts need.
    TargetRenderState target;
    ProgramManager::getSingleton().acquirePrograms(pass, &target);
    ASSERT_EQ(generator().getVertexShaderCount(), 1u);

    generator().setTargetLanguage("glsl");
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);

    generator().setTargetLanguage("cg");
    EXPECT_EQ(generator().getTargetLanguage(), "cg");
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 0u);
}

// Spaces, tabs and newlines all separate words, so the three leading spaces and the final newline
// add no empty entries. The string itself is handed back exactly as it was set.
TEST_F(ShaderGeneratorTest, ProfileListsDropEmptyWords)
{
    generator().setVertexShaderProfiles("   vs_3_0\tarbvp1\n");
    EXPECT_EQ(generator().getVertexShaderProfiles(), "   vs_3_0\tarbvp1\n");
    EXPECT_EQ(generator().getVertexShaderProfilesList(), (StringVector{"vs_3_0", "arbvp1"}));
    generator().setFragmentShaderProfiles("");
    EXPECT_TRUE(generator().getFragmentShaderProfilesList().empty());
}

TEST_F(ShaderGeneratorTest, CachePathIsRegisteredOnceAndUnregisteredWhenCleared)
{
    ResourceGroupManager& groups = ResourceGroupManager::getSingleton();
    const String group = "ShaderGeneratorResourceGroup";
    const String first = scratchFolder("first").string() + "/";
    const String second = scratchFolder("second").string() + "/";

    generator().setShaderCachePath(first);
    // Setting the same path again must not register a second location, so the count stays at 1.
    generator().setShaderCachePath(first);
    EXPECT_EQ(groups.getResourceLocations(group).size(), 1u);
    EXPECT_TRUE(groups.resourceLocationExists(first, group));

    // The old folder has to be unregistered when the path changes, or shaders from both folders
    // could be found.
    generator().setShaderCachePath(second);
    EXPECT_FALSE(groups.resourceLocationExists(first, group));
    EXPECT_TRUE(groups.resourceLocationExists(second, group));

    // An empty path takes the old location away and registers none in its place.
    generator().setShaderCachePath("");
    EXPECT_TRUE(groups.getResourceLocations(group).empty());
    EXPECT_EQ(generator().getShaderCachePath(), "");
}

TEST_F(ShaderGeneratorTest, FactoryRegistryErrorsAndMisses)
{
    TestStageFactory* first = registerFactory("T_Stage", 600);
    // Has the same type name as the first factory but is refused, so it stays a plain local object
    // that the registry does not know.
    TestStageFactory duplicate("T_Stage", 700);
    expectGeneratorError<ItemIdentityException>(
        [&] { generator().addSubRenderStateFactory(&duplicate); }, 4,
        "ShaderGenerator::addSubRenderStateFactory", "A factory of type 'T_Stage' already exists.");
    EXPECT_EQ(generator().getSubRenderStateFactory("T_Stage"), first);

    expectGeneratorError<ItemIdentityException>(
        [] { generator().createSubRenderState("T_Missing"); }, 5,
        "ShaderGenerator::createSubRenderState", "A factory of type 'T_Missing' doesn't exists.");

    // A stage of an unregistered type is not destroyed; its own factory still records it.
    SubRenderState* stray = duplicate.createInstance();
    // With this factory gone no registered one answers for T_Stage, so the destroy call below has
    // nowhere to send the stray stage. The last removal repeats this one to show that removing an
    // unregistered factory does nothing.
    generator().removeSubRenderStateFactory(first);
    generator().destroySubRenderState(stray);
    EXPECT_EQ(duplicate.getInstances().size(), 1u);
    generator().removeSubRenderStateFactory(first);
    EXPECT_EQ(generator().getSubRenderStateFactory("T_Stage"), nullptr);
}

// The stage itself is not deleted by the test: it goes back to the factory that made it, which
// drops it from its instances.
TEST_F(ShaderGeneratorTest, StagesComeFromAndGoBackToTheirFactory)
{
    TestStageFactory* stages = registerFactory("T_Stage", 600);
    SubRenderState* stage = generator().createSubRenderState("T_Stage");
    EXPECT_EQ(stage->getType(), "T_Stage");
    EXPECT_EQ(stages->getInstances(), (SubRenderStateSet{stage}));
    generator().destroySubRenderState(stage);
    EXPECT_TRUE(stages->getInstances().empty());
    EXPECT_EQ(stages->destroyedCount, 1);
}

// Both factories accept "shadow" and T_B is registered first, yet the stage comes from T_A.
// Factories are asked in the order of their type names, so registration order does not decide
// which one wins.
TEST_F(ShaderGeneratorTest, ScriptPropertiesGoToTheFirstAcceptingFactoryByTypeName)
{
    auto* late = new ScriptedFactory("T_B", "shadow");
    auto* early = new ScriptedFactory("T_A", "shadow");
    adoptFactory(late);
    adoptFactory(early);

    const ScriptTreePtr tree = ScriptCompiler().parse("shadow\nunknown\n", "s.material");
    PropertyAbstractNode shadow = tree->roots().at(0).asProperty();
    SubRenderState* stage = generator().createSubRenderState(nullptr, &shadow, nullptr);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->getType(), "T_A");

    // Each factory refuses this property and the result is null, whereas creating a stage from an
    // unknown type name throws.
    PropertyAbstractNode unknown = tree->roots().at(1).asProperty();
    EXPECT_EQ(generator().createSubRenderState(nullptr, &unknown, nullptr), nullptr);
}

TEST_F(ShaderGeneratorTest, RenderStatesOfSchemes)
{
    RenderState* defaultState = generator().getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(generator().getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME), defaultState);

    expectGeneratorError<ItemIdentityException>([] { generator().getRenderState("Unknown"); }, 5,
                                                "ShaderGenerator::getRenderState",
                                                "A scheme named'Unknown' doesn't exists.");
    expectGeneratorError<ItemIdentityException>(
        [] { generator().getRenderState("Unknown", "Material", 0); }, 5,
        "ShaderGenerator::getRenderState", "A scheme named'Unknown' doesn't exists.");

    generator().createScheme("Extra");
    RenderState* extra = generator().getRenderState("Extra");
    // Creating a scheme that exists must keep its render state, since pointers to it may already
    // be in use.
    generator().createScheme("Extra");
    EXPECT_EQ(generator().getRenderState("Extra"), extra);
    // The scheme exists but the material was never registered with it, which gives null instead of
    // the exception for an unknown scheme.
    EXPECT_EQ(generator().getRenderState("Extra", "NotRegistered", 3), nullptr);
}

// The translator is looked up by the class name of an object node. The second "my_section" has no
// braces and is not an object, so it gets none in spite of its name; the third is an object of
// another name.
TEST_F(ShaderGeneratorTest, ScriptTranslatorsAnswerForObjectClassesOnly)
{
    NullTranslator translator;
    const size_t before = generator().getNumTranslators();
    EXPECT_TRUE(generator().addCustomScriptTranslator("my_section", &translator));
    EXPECT_FALSE(generator().addCustomScriptTranslator("my_section", &translator));
    EXPECT_EQ(generator().getNumTranslators(), before + 1);

    const ScriptTreePtr tree =
        ScriptCompiler().parse("my_section {\n}\nmy_section\nother {\n}\n", "s.material");
    EXPECT_EQ(generator().getTranslator(tree->roots().at(0).share()), &translator);
    EXPECT_EQ(generator().getTranslator(tree->roots().at(1).share()), nullptr);
    EXPECT_EQ(generator().getTranslator(tree->roots().at(2).share()), nullptr);

    EXPECT_TRUE(generator().removeCustomScriptTranslator("my_section"));
    EXPECT_FALSE(generator().removeCustomScriptTranslator("my_section"));
}

// The generator hooks itself into the script compiler manager while it runs, and finalize has to
// undo that. The translator is still registered at that point and stays in scope until after the
// generator is gone.
TEST_F(ShaderGeneratorTest, TheScriptCompilerAsksTheGeneratorWhileItIsInitialised)
{
    NullTranslator translator;
    ASSERT_TRUE(generator().addCustomScriptTranslator("my_section", &translator));
    const ScriptTreePtr tree = ScriptCompiler().parse("my_section {\n}\n", "s.material");
    const AbstractNodePtr object = tree->roots().front().share();
    EXPECT_EQ(ScriptCompilerManager::getSingleton().getTranslator(object), &translator);

    ShaderGenerator::finalize();
    EXPECT_EQ(ScriptCompilerManager::getSingleton().getTranslator(object), nullptr);
}

// The second manager named "Scene" does not replace the first, and adding "Other" does not change
// which one is active.
TEST_F(ShaderGeneratorTest, SceneManagersAreKeptByNameAndTheFirstBecomesActive)
{
    SceneManager first("Scene");
    SceneManager sameName("Scene");
    SceneManager other("Other");
    generator().addSceneManager(&first);
    generator().addSceneManager(&sameName);
    generator().addSceneManager(&other);
    EXPECT_EQ(generator().getActiveSceneManager(), &first);

    // Removing the active manager clears the active pointer; the remaining "Other" is not moved up
    // in its place.
    generator().removeSceneManager(&first);
    EXPECT_EQ(generator().getActiveSceneManager(), nullptr);
    generator().removeSceneManager(&first); // no longer registered: nothing happens

    // The next viewport makes its scene manager active, registered or not.
    Viewport viewport(nullptr, 0, 0, 8, 8);
    generator().preFindVisibleObjects(&sameName, SceneManager::IRS_NONE, &viewport);
    EXPECT_EQ(generator().getActiveSceneManager(), &sameName);
    generator().removeSceneManager(&other);
}

// The generator reads the viewport's scheme in preFindVisibleObjects, so each change of scheme is
// followed by another call before the result is checked.
TEST_F(ShaderGeneratorTest, PerObjectUpdatesFollowTheSchemeOfThePreparedViewport)
{
    SceneManager scene("Scene");
    generator().addSceneManager(&scene);
    Viewport viewport(nullptr, 0, 0, 8, 8);

    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    generator().preFindVisibleObjects(&scene, SceneManager::IRS_NONE, &viewport);
    EXPECT_TRUE(generator().isActiveViewportValid());

    viewport.setMaterialScheme("NotRegistered");
    generator().preFindVisibleObjects(&scene, SceneManager::IRS_NONE, &viewport);
    EXPECT_FALSE(generator().isActiveViewportValid());

    // A pass that was not generated is ignored.
    Pass* plain = createPass();
    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    generator().preFindVisibleObjects(&scene, SceneManager::IRS_NONE, &viewport);
    // The pass carries nothing from the generator, so the null arguments beside it must not be
    // touched; getting past this line is the check.
    generator().notifyRenderSingleObject(nullptr, plain, nullptr, nullptr, false);
    // The scene is a local object that goes away at the end of the test, so it has to be
    // unregistered first.
    generator().removeSceneManager(&scene);
}

TEST_F(ShaderGeneratorTest, RenderingAViewportReachesTheGeneratorThroughItsListener)
{
    SceneManager* scene = Root::getSingleton().createSceneManager("Rendered");
    SceneManager* other = Root::getSingleton().createSceneManager("Other");
    Viewport viewport(scene->createCamera("Camera"), 0, 0, 8, 8);
    generator().addSceneManager(scene);
    generator().addSceneManager(other);
    // Makes the other manager active first, so that finding scene active afterwards can be put
    // down to the rendering.
    generator().setActiveSceneManager(other);

    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    scene->renderViewport(&viewport);
    EXPECT_TRUE(generator().isActiveViewportValid());
    EXPECT_EQ(generator().getActiveSceneManager(), scene);

    // The generator has no scheme of this name, so rendering with it must turn per-object updates
    // off.
    viewport.setMaterialScheme("Default");
    scene->renderViewport(&viewport);
    EXPECT_FALSE(generator().isActiveViewportValid());

    // Unhooked, the scene no longer reaches the generator.
    generator().removeSceneManager(scene);
    // A scheme the generator knows would make the viewport valid if the scene still reported to
    // it. The flag keeps the false of the previous render, which shows that the listener is gone.
    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    scene->renderViewport(&viewport);
    EXPECT_FALSE(generator().isActiveViewportValid());
    generator().removeSceneManager(other);
}

// The test registers no factory: this one is available as soon as the generator runs. It serves
// both ways of creating a stage, by type name and from a script property, and the property is
// called integrated_pssm4 although the stage type is SGX_IntegratedPSSM3.
TEST_F(ShaderGeneratorTest, TheIntegratedShadowFactoryServesWhileTheGeneratorRuns)
{
    SubRenderState* stage = generator().createSubRenderState("SGX_IntegratedPSSM3");
    EXPECT_EQ(stage->getType(), "SGX_IntegratedPSSM3");
    generator().destroySubRenderState(stage);

    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse("integrated_pssm4 1 20 100 500", "s.material");
    PropertyAbstractNode property = tree->roots().front().asProperty();
    SubRenderState* scripted = generator().createSubRenderState(&compiler, &property, nullptr);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->getType(), "SGX_IntegratedPSSM3");
    generator().destroySubRenderState(scripted);
}

namespace
{
/// Records whether the generator kept per-object updates on while shadow textures rendered.
class ShadowPhaseProbe : public SceneManager::Listener
{
public:
    // Adds one entry per call, so the length of the list also tells how many times shadow casting
    // was announced.
    void shadowTextureCasterPreViewProj(Light*, Camera*, size_t) override
    {
        validWhileCasting.push_back(ShaderGenerator::getSingleton().isActiveViewportValid());
    }
    std::vector<bool> validWhileCasting;
};
} // namespace

// Rendering shadow textures happens inside the main viewport's frame and must not make that
// frame's scheme look invalid.
TEST_F(ShaderGeneratorTest, ShadowViewportsValidateTheSchemeOfTheFrameTheyBelongTo)
{
    SceneManager* scene = Root::getSingleton().createSceneManager("Shadowed");
    scene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
    Light* sun = scene->createLight("sun");
    sun->setType(Light::LT_DIRECTIONAL);
    sun->setDirection(0, -1, 0);
    generator().addSceneManager(scene);
    ShadowPhaseProbe probe;
    scene->addListener(&probe);
    Viewport viewport(scene->createCamera("Camera"), 0, 0, 8, 8);
    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    scene->renderViewport(&viewport);
    // The length of three matters as much as the values: an empty list would mean that no shadow
    // texture was rendered and nothing was tested.
    EXPECT_EQ(probe.validWhileCasting, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(generator().isActiveViewportValid());
    // The probe is a local object while the scene belongs to Root and lives on, so it must be
    // detached before the test ends.
    scene->removeListener(&probe);
    generator().removeSceneManager(scene);
}
