// The generator started, stopped and used in the orders applications get wrong: material scripts
// read before it starts, the Root gone before it stops, no Root at all, a scene manager destroyed
// while hooked, stages asked for uniforms before their programs exist.

#include "VantleTestEngine.h"

#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"

#include "VeskAutoParamDataSource.h"
#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::LogRecorder;

namespace
{
/// The engine on the no-GPU render system; each test starts and stops the generator itself.
class LifecycleTest : public ::testing::Test
{
protected:
    // Only the engine comes up here. A test can therefore read scripts first, or take the Root
    // away, before it decides to start the generator.
    void SetUp() override { startRoot(); }
    void TearDown() override
    {
        // The ordinary order of ending: the generator goes while the engine it uses still stands.
        // This call also runs after tests that have finalized already, so finalize() has to accept
        // being called with no instance.
        ShaderGenerator::finalize();
        mRoot.reset();
    }

    // Kept apart from SetUp so that a test can bring the engine back in its middle after
    // stopRoot(). A new Root needs the library location added again, which is why that is done
    // here.
    void startRoot()
    {
        // The managers used on the next lines exist only while a Root does, so the Root has to be
        // made first.
        mRoot = std::make_unique<Root>(new NullRenderSystem);
        LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
        ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
    }
    // Takes the engine away and leaves the generator as it is. The reset in TearDown then finds an
    // empty pointer and does nothing.
    void stopRoot() { mRoot.reset(); }

    // Reads a script text through the shared compiler under a fixed file name. The tests look for
    // that name in log lines and in the file field of errors, so it can't be changed here alone.
    static void compile(const String& text)
    {
        ScriptCompilerManager::getSingleton().parseScript(
            text, "early.material", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }
    // The list belongs to the manager's one compiler. It holds the mistakes found while a script
    // is read, and also those found later, when the generator starts and translates the sections
    // that were kept.
    static const ScriptCompiler::ErrorList& errors()
    {
        return ScriptCompilerManager::getSingleton().getCompiler().getErrors();
    }
    // Counts the sections kept back because no translator was registered for their name when they
    // were read.
    static size_t pendingSections()
    {
        return ScriptCompilerManager::getSingleton().getPendingObjectCount();
    }

    /// Template types of a pass's custom render state in a scheme; empty without one.
    static std::vector<String> templateTypes(const String& scheme, const String& material,
                                             unsigned short passIndex)
    {
        // A pass without a render state and a state without templates both give an empty list. An
        // expected list with one type in it therefore also proves that the render state exists.
        std::vector<String> types;
        // Asks the running generator, so this helper may be used only between initialize() and
        // finalize().
        const RenderState* renderState =
            ShaderGenerator::getSingleton().getRenderState(scheme, material, passIndex);
        if (renderState)
            for (const SubRenderState* stage : renderState->getTemplateSubRenderStateList())
                types.push_back(stage->getType());
        return types;
    }

    std::unique_ptr<Root> mRoot;
};

const char* const kTwoSections = "material Early\n"
                                 "{\n"
                                 "  technique\n"
                                 "  {\n"
                                 "    pass\n"
                                 "    {\n"
                                 "      vantle_system { lighting_stage per_pixel }\n"
                                 "    }\n"
                                 "    pass\n"
                                 "    {\n"
                                 "      vantle_system GameScheme\n"
                                 "      {\n"
                                 "        light_count 1 x 0\n"
                                 "      }\n"
                                 "    }\n"
                                 "  }\n"
                                 "}\n";
} // namespace

TEST_F(LifecycleTest, SectionsReadBeforeTheGeneratorStartsAreTranslatedWhenItStarts)
{
    // Created before the script is read, so that the line logged during reading is recorded.
    LogRecorder log;
    compile(kTwoSections);
    // The wrong count in the second section is not reported yet. What a section holds is looked at
    // only once a translator for its name exists.
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(pendingSections(), 2u);
    EXPECT_EQ(
        log.containing("early.material(7): no translator for 'vantle_system' in 'pass' yet").size(),
        1u);

    // The kept sections are translated inside initialize() itself, so the count is down to zero as
    // soon as it returns.
    ASSERT_TRUE(ShaderGenerator::initialize());
    EXPECT_EQ(pendingSections(), 0u);
    // A section without a scheme name goes to the default scheme, and its per_pixel word becomes
    // the SGX_PerPixelLighting template.
    EXPECT_EQ(templateTypes(ShaderGenerator::DEFAULT_SCHEME_NAME, "Early", 0),
              std::vector<String>{"SGX_PerPixelLighting"});
    // The named section went to its own scheme, and its mistake is reported where it stands.
    EXPECT_NE(ShaderGenerator::getSingleton().getSchemeEntry("GameScheme"), nullptr);
    // Of the two translated sections only the second has a mistake. A count other than one would
    // mean that it was missed or that it was reported twice.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].code, ScriptCompiler::CE_INVALIDPARAMETERS);
    EXPECT_EQ(errors()[0].file, "early.material");
    EXPECT_EQ(errors()[0].line, 13);

    // Handed over once: a second start reads nothing again.
    ShaderGenerator::finalize();
    // The first start used up the sections and finalize() dropped what was made of them, so the
    // new instance knows nothing of the material.
    ASSERT_TRUE(ShaderGenerator::initialize());
    EXPECT_EQ(ShaderGenerator::getSingleton().getMaterialEntry("Early"), nullptr);
}

TEST_F(LifecycleTest, KeptSectionsOfARemovedMaterialAreDroppedWithALine)
{
    compile(kTwoSections);
    // Removing the material leaves its sections in the list. Whether their pass still exists is
    // looked at when the generator starts.
    MaterialManager::getSingleton().remove("Early");
    // A material of the same name read again is another one: only its own sections count.
    compile("material Early\n{\n technique\n {\n  pass\n  {\n"
            "   vantle_system { lighting_stage per_pixel }\n  }\n }\n}\n");
    // Two sections of the removed material and one of its namesake: 2 + 1 = 3.
    EXPECT_EQ(pendingSections(), 3u);

    LogRecorder log;
    ASSERT_TRUE(ShaderGenerator::initialize());
    EXPECT_EQ(pendingSections(), 0u);
    // One line for each section of the removed material. The section of the new one must not be
    // counted here, although the material's name is the same.
    EXPECT_EQ(log.containing("is dropped: the pass it was read for is gone").size(), 2u);
    // GameScheme was named only by a section that was dropped, so no entry for it may appear.
    EXPECT_EQ(ShaderGenerator::getSingleton().getSchemeEntry("GameScheme"), nullptr);
    EXPECT_EQ(templateTypes(ShaderGenerator::DEFAULT_SCHEME_NAME, "Early", 0),
              std::vector<String>{"SGX_PerPixelLighting"});
}

TEST_F(LifecycleTest, SectionsWaitForTheTranslatorOfTheirOwnName)
{
    // Records the name of each section it is given, in order, and builds nothing. That is enough
    // to see which sections reach it and how often.
    struct CountingTranslator : ScriptTranslator
    {
        void translate(ScriptCompiler*, const AbstractNodePtr& node) override
        {
            seen.push_back(String(node->getValue()));
        }
        std::vector<String> seen;
    } translator;

    // Both sections are read before any translator exists, so both are kept.
    compile("material Own\n{\n technique\n {\n  pass\n  {\n   my_section { }\n"
            "   vantle_system { }\n  }\n }\n}\n");
    ASSERT_TRUE(ShaderGenerator::initialize());
    // Starting the generator registers a translator for vantle_system and takes that section: of
    // two kept sections, my_section is left.
    EXPECT_EQ(pendingSections(), 1u);
    // Registering the translator hands over the waiting section within the call. No script has to
    // be read again.
    ASSERT_TRUE(
        ShaderGenerator::getSingleton().addCustomScriptTranslator("my_section", &translator));
    // A single entry shows that the section came once and that the vantle_system section did not
    // come here as well.
    EXPECT_EQ(translator.seen, std::vector<String>{"my_section"});
    EXPECT_EQ(pendingSections(), 0u);
}

TEST_F(LifecycleTest, FinalizeAfterTheRootIsGoneReleasesWhatIsLeft)
{
    ASSERT_TRUE(ShaderGenerator::initialize());
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    generator.setTargetLanguage("glsl");
    SceneManager* scene = mRoot->createSceneManager("Scene");
    generator.addSceneManager(scene);
    MaterialPtr material = MaterialManager::getSingleton().create(
        "Lit", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    material->createTechnique()->createPass()->setLightingEnabled(true);
    // The test gives up its own reference, so that it does not keep the material alive beyond the
    // Root.
    material.reset();
    ASSERT_TRUE(generator.createShaderBasedTechnique("Lit", MaterialManager::DEFAULT_SCHEME_NAME,
                                                     ShaderGenerator::DEFAULT_SCHEME_NAME));
    // Validation makes the generator hold real programs. Without them the late finalize() would
    // have little to release, and the test would prove less.
    ASSERT_TRUE(generator.validateScheme(ShaderGenerator::DEFAULT_SCHEME_NAME));
    ASSERT_EQ(generator.getVertexShaderCount(), 1u);

    // The reverse of the order in TearDown: the engine goes first, with a scene manager still
    // hooked and a generated technique still registered. The finalize() that follows must not
    // reach into either.
    stopRoot();
    ShaderGenerator::finalize();
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
}

TEST_F(LifecycleTest, ASceneManagerDestroyedWhileHookedIsForgotten)
{
    ASSERT_TRUE(ShaderGenerator::initialize());
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    SceneManager* scene = mRoot->createSceneManager("Doomed");
    generator.addSceneManager(scene);
    // The generator is not told beforehand. It has to learn of the destruction by itself and let
    // go of its pointer, which would dangle otherwise.
    mRoot->destroySceneManager(scene);
    EXPECT_EQ(generator.getActiveSceneManager(), nullptr);

    // A new one of the same name is hooked, not mistaken for the one that went.
    SceneManager* again = mRoot->createSceneManager("Doomed");
    generator.addSceneManager(again);
    EXPECT_EQ(generator.getActiveSceneManager(), again);
}

TEST_F(LifecycleTest, InitializeWithoutAnEngineSaysWhatToDo)
{
    stopRoot();
    // Written out as try and catch, not as EXPECT_THROW, because the source and the text of the
    // exception are checked as well.
    try
    {
        ShaderGenerator::initialize();
        // Reached only when nothing was thrown. FAIL() ends the test there, so the checks below do
        // not run on a generator that was started by mistake.
        FAIL() << "initialize() without an engine did not throw";
    }
    catch (const InvalidStateException& e)
    {
        EXPECT_EQ(e.getSource(), "ShaderGenerator::initialize");
        EXPECT_NE(e.getDescription().find("no LogManager, ResourceGroupManager"), String::npos)
            << e.getDescription();
        EXPECT_NE(e.getDescription().find("create the Root before"), String::npos);
    }
    // A start that failed leaves no instance behind, finalize() has nothing to do, and a later
    // start with an engine succeeds.
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
    ShaderGenerator::finalize();

    startRoot();
    EXPECT_TRUE(ShaderGenerator::initialize());
}

TEST_F(LifecycleTest, AScopeFinalizesOnlyTheGeneratorItStarted)
{
    {
        ShaderGenerator::Scope outer;
        EXPECT_TRUE(outer.ownsGenerator());
        // Remembered so that the check after the inner scope can tell the same instance from one
        // that was finalized and made anew.
        ShaderGenerator* instance = ShaderGenerator::getSingletonPtr();
        ASSERT_NE(instance, nullptr);
        {
            // An instance exists already, so this scope takes no ownership and leaves it running
            // when it ends.
            ShaderGenerator::Scope inner;
            EXPECT_FALSE(inner.ownsGenerator());
        }
        EXPECT_EQ(ShaderGenerator::getSingletonPtr(), instance);
    }
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);

    // An explicit start keeps its instance past a scope.
    ASSERT_TRUE(ShaderGenerator::initialize());
    {
        ShaderGenerator::Scope scope;
        EXPECT_FALSE(scope.ownsGenerator());
    }
    EXPECT_NE(ShaderGenerator::getSingletonPtr(), nullptr);
    ShaderGenerator::finalize();

    stopRoot();
    // The scope starts the generator in its constructor and lets the exception of a failed start
    // through to the caller.
    EXPECT_THROW(ShaderGenerator::Scope{}, InvalidStateException);
}

TEST_F(LifecycleTest, StagesThatWereNeverBuiltWriteNoUniforms)
{
    ASSERT_TRUE(ShaderGenerator::initialize());
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    SceneManager* scene = mRoot->createSceneManager("Scene");
    generator.addSceneManager(scene);
    Light* light = scene->createLight("Light");
    LightList lights;
    lights.push_back(light);
    MaterialPtr material = MaterialManager::getSingleton().create(
        "Unbuilt", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Pass* pass = material->createTechnique()->createPass();
    AutoParamDataSource source;

    // Every type named here goes through the same loop, and SCOPED_TRACE names the one that fails.
    const std::vector<String> types = {
        "FFP_Transform", "FFP_Colour",           "FFP_Lighting",          "FFP_Texturing",
        "FFP_Fog",       "SGX_PerPixelLighting", "SGX_NormalMapLighting", "SGX_IntegratedPSSM3"};
    for (const String& type : types)
    {
        SCOPED_TRACE(type);
        SubRenderStateInstance stage(generator.createSubRenderState(type));
        // Settings that make a built stage write uniforms.
        if (auto* fog = dynamic_cast<FFPFog*>(stage.get()))
            fog->setFogProperties(FOG_LINEAR, ColourValue::White, 1, 10, 0);
        if (auto* shadows = dynamic_cast<IntegratedPSSM3*>(stage.get()))
            shadows->setSplitPoints({1, 10, 20, 40});
        // There is no expectation after this call: the test passes when it returns without a crash
        // or an exception. No program was generated for the stage, so it has no uniforms to write
        // to, and the renderable is null too.
        stage->updateGpuProgramsParams(nullptr, pass, &source, &lights);
    }
}

namespace
{
/// A scene drawing one box of a lit material through a viewport of a chosen scheme.
class SchemeMistakeTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        // The base brings up the Root, which the generator and the scene below need.
        LifecycleTest::SetUp();
        ASSERT_TRUE(ShaderGenerator::initialize());
        MaterialPtr material = MaterialManager::getSingleton().create(
            "Crate", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        material->createTechnique()->createPass()->setLightingEnabled(true);
        // Deliberately not hooked to the generator. Each test decides on that itself, since a
        // missing hook is one of the mistakes tried here.
        mScene = mRoot->createSceneManager("Scene");
        mScene->createEntity("Box", "box")->setMaterialName("Crate");
        Camera* camera = mScene->createCamera("Camera");
        camera->setPosition(0, 0, 5);
        mViewport = std::make_unique<Viewport>(camera, 0, 0, 16, 16);
    }
    void TearDown() override
    {
        // The viewport was made from a camera of the scene, so it goes before the base class ends
        // the Root and the scene with it.
        mViewport.reset();
        LifecycleTest::TearDown();
    }

    /// Draws twice in the scheme and returns the generator's warnings about the material.
    std::vector<String> drawTwice(const String& scheme)
    {
        // A new recorder for each call, so that warnings from earlier draws are not counted again.
        LogRecorder log;
        mViewport->setMaterialScheme(scheme);
        mScene->renderViewport(mViewport.get());
        // The second draw is what tests "once": a warning given at each draw would come back twice
        // in the result.
        mScene->renderViewport(mViewport.get());
        return log.containing("ShaderGenerator: material 'Crate' is drawn in scheme");
    }

    // Made by the Root and gone with it, so the fixture does not delete it.
    SceneManager* mScene = nullptr;
    std::unique_ptr<Viewport> mViewport;
};
} // namespace

TEST_F(SchemeMistakeTest, ASchemeDrawnWithoutAHookedSceneManagerIsNamedOnce)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    // The material is registered for the very scheme that is drawn, which leaves the unhooked
    // scene manager as the only mistake.
    ASSERT_TRUE(generator.createShaderBasedTechnique("Crate", MaterialManager::DEFAULT_SCHEME_NAME,
                                                     ShaderGenerator::DEFAULT_SCHEME_NAME));
    const std::vector<String> warnings = drawTwice(ShaderGenerator::DEFAULT_SCHEME_NAME);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("No scene manager is hooked: call "
                               "ShaderGenerator::addSceneManager"),
              String::npos)
        << warnings[0];

    // Hooked, the scheme is validated before the draw and nothing is said.
    generator.addSceneManager(mScene);
    EXPECT_TRUE(drawTwice(ShaderGenerator::DEFAULT_SCHEME_NAME).empty());
    // Silence alone could also mean that the warning had been used up by the first draws. The
    // vertex program shows that the technique was really generated.
    EXPECT_TRUE(MaterialManager::getSingleton()
                    .getByName("Crate")
                    ->getBestTechniqueForScheme(ShaderGenerator::DEFAULT_SCHEME_NAME)
                    ->getPass(0)
                    ->hasVertexProgram());
}

TEST_F(SchemeMistakeTest, AMaterialDrawnInASchemeItWasNotGeneratedForIsNamedOnce)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    // Hooked and registered correctly, so the only mistake left is the viewport's scheme,
    // GameScheme, for which nothing was generated.
    generator.addSceneManager(mScene);
    ASSERT_TRUE(generator.createShaderBasedTechnique("Crate", MaterialManager::DEFAULT_SCHEME_NAME,
                                                     ShaderGenerator::DEFAULT_SCHEME_NAME));
    const std::vector<String> warnings = drawTwice("GameScheme");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("its techniques are generated for scheme "
                               "'ShaderGeneratorDefaultScheme' only. Name the scheme in its "
                               "vantle_system section ('vantle_system GameScheme')"),
              String::npos)
        << warnings[0];

    // The reference scheme and unregistered materials are none of the generator's business.
    EXPECT_TRUE(drawTwice(MaterialManager::DEFAULT_SCHEME_NAME).empty());
    // Once the material is unregistered, a scheme that was not drawn before is tried. The silence
    // then can't come from a warning that was already given for that scheme.
    generator.removeAllShaderBasedTechniques("Crate");
    EXPECT_TRUE(drawTwice("OtherScheme").empty());
}
