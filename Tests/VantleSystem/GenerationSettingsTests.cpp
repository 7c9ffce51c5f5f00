// The program manager creates programs with the settings it is handed, not with a generator's:
// it works with no generator running, and one manager serves passes of two languages side by
// side, each program exactly what a manager of that language alone makes.

#include "VantleTestStages.h"

#include "VeskShaderFFPColour.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderFFPTransform.h"
#include "VeskShaderFunction.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderProgramWriterManager.h"
#include "VeskShaderRenderState.h"

#include "VeskFileSystem.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
/// The engine on the no-GPU render system, the writer registry and the stage factories; no
/// shader generator.
class GenerationSettingsTest : public ::testing::Test
{
protected:
    // Root comes first because the singletons used below are reached only once it stands. The
    // material comes last and is shared by the passes of a test, each of which gets its own
    // technique in createPass.
    void SetUp() override
    {
        mRoot = std::make_unique<Root>(new NullRenderSystem);
        LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
        // The GLSL processor makes engine programs of the library files the programs use.
        ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
        // The premise of the fixture. When it fails, gtest skips the test body but still runs
        // TearDown, which copes with the members left null.
        ASSERT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
        mWriters = std::make_unique<ProgramWriterManager>();
        mMaterial = MaterialManager::getSingleton().create(
            "GenerationSettingsMaterial", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    }

    void TearDown() override
    {
        // Everything made on top of the engine goes before Root. The two factories are members and
        // outlive this method, so their stages have to be destroyed here by hand, while the engine
        // still exists.
        mMaterial.reset();
        mTransforms.destroyAllInstances();
        mColours.destroyAllInstances();
        mWriters.reset();
        mRoot.reset();
        // The path is empty unless the test called scratchFolder, so other tests delete nothing.
        if (!mScratch.empty())
            std::filesystem::remove_all(mScratch);
    }

    // The profile lists are the same for every language, so two settings made here differ in
    // nothing but the target language. The vertex list starts with vs_3_0, which the first test
    // expects to be chosen as target.
    static GenerationSettings settingsFor(const String& language)
    {
        GenerationSettings settings;
        settings.targetLanguage = language;
        settings.setVertexShaderProfiles("vs_3_0 vs_2_0");
        settings.setFragmentShaderProfiles("ps_3_0 ps_2_0");
        return settings;
    }

    /// A lit-by-colour pass: the transform and colour stages, as the builder adds them.
    std::unique_ptr<TargetRenderState> coloredTarget(Pass* srcPass)
    {
        auto target = std::make_unique<TargetRenderState>();
        // The factories keep hold of the stages and destroy them in TearDown; the target is handed
        // plain pointers. The same pass serves as source and destination.
        for (SubRenderState* stage : {mTransforms.createInstance(), mColours.createInstance()})
        {
            // EXPECT rather than ASSERT, because gtest's fatal assertions need a function
            // returning void.
            EXPECT_TRUE(stage->preAddToRenderState(target.get(), srcPass, srcPass));
            target->addSubRenderStateInstance(stage);
        }
        return target;
    }

    // Each call adds a technique to the shared material, so passes of one test never sit in the
    // same technique. Tracking makes diffuse follow the vertex colour, and the packing test counts
    // that colour among the vertex outputs.
    Pass* createPass()
    {
        Pass* pass = mMaterial->createTechnique()->createPass();
        pass->setVertexColourTracking(TVC_DIFFUSE);
        return pass;
    }

    /// Vertex and fragment source of the pass's programs, and their engine language.
    static std::pair<String, String> programsOf(TargetRenderState& target)
    {
        // Call this between acquirePrograms and releasePrograms: the program set and both programs
        // are dereferenced unchecked. Joining the two sources lets one string comparison cover
        // both stages.
        const ProgramSet* programs = target.getProgramSet();
        const auto& vs = static_cast<const HighLevelGpuProgram&>(*programs->getGpuVertexProgram());
        const auto& fs =
            static_cast<const HighLevelGpuProgram&>(*programs->getGpuFragmentProgram());
        EXPECT_EQ(vs.getLanguage(), fs.getLanguage());
        return {vs.getLanguage(), vs.getSource() + fs.getSource()};
    }

    // Clears what an earlier run left, so a file found there later was written by this test. The
    // returned folder does not exist yet. Remembering the path is what makes TearDown remove it.
    std::filesystem::path scratchFolder()
    {
        mScratch = std::filesystem::temp_directory_path() / "vantle_GenerationSettingsTest";
        std::filesystem::remove_all(mScratch);
        return mScratch;
    }

    std::unique_ptr<Root> mRoot;
    std::unique_ptr<ProgramWriterManager> mWriters;
    MaterialPtr mMaterial;
    FFPTransformFactory mTransforms;
    FFPColourFactory mColours;
    std::filesystem::path mScratch;
};
} // namespace

TEST_F(GenerationSettingsTest, AProgramManagerCreatesWithItsSettingsWithoutAGenerator)
{
    GenerationSettings settings = settingsFor("hlsl");
    settings.shaderCachePath = scratchFolder().string();
    ProgramManager manager(settings);

    Pass* pass = createPass();
    auto target = coloredTarget(pass);
    // Without a third argument the manager falls back on the settings it was constructed with. The
    // later tests pass settings for each pass instead.
    manager.acquirePrograms(pass, target.get());

    const GpuProgramPtr& vs = target->getProgramSet()->getGpuVertexProgram();
    ASSERT_TRUE(vs && target->getProgramSet()->getGpuFragmentProgram());
    // Acquiring also attaches the programs to the pass, which refers to them by name.
    EXPECT_EQ(pass->getVertexProgramName(), vs->getName());
    EXPECT_EQ(programsOf(*target).first, "hlsl");
    auto& program = static_cast<HighLevelGpuProgram&>(*vs);
    // The whole list is kept as given under "profiles", while "target" holds the single profile
    // picked from it.
    EXPECT_EQ(program.getParameter("profiles"), "vs_3_0 vs_2_0");
    EXPECT_EQ(program.getParameter("target"), "vs_3_0") << "the first supported profile";
    // The source went through the settings' cache folder, under the settings' language.
    EXPECT_EQ(FileSystem::readRegularFile(
                  FileSystem::joinPath(settings.shaderCachePath, vs->getName() + ".hlsl"),
                  vs->getSource().size() + 1),
              vs->getSource());
    manager.releasePrograms(pass, target.get());
    // The pass was the sole user, so releasing it must leave no vertex program counted.
    EXPECT_EQ(manager.getVertexShaderCount(), 0u);
}

TEST_F(GenerationSettingsTest, OneManagerGeneratesTwoLanguagesSideBySide)
{
    const String languages[] = {"glsl", "hlsl"};
    std::map<String, String> alone;
    for (const String& language : languages)
    {
        // A new manager for each language, gone at the end of the iteration, so neither reference
        // source can be influenced by the other language.
        ProgramManager manager(settingsFor(language));
        Pass* pass = createPass();
        auto target = coloredTarget(pass);
        manager.acquirePrograms(pass, target.get());
        // The text is copied out before the release, as it has to outlast the programs.
        alone[language] = programsOf(*target).second;
        manager.releasePrograms(pass, target.get());
    }
    // If both languages gave the same text, the comparisons below could not tell a mixed-up
    // language from a right one.
    ASSERT_NE(alone["glsl"], alone["hlsl"]);

    // The manager's own settings are of a third language: the passes say which they are for.
    ProgramManager manager(settingsFor("cg"));
    // Keeps the targets alive until the release loop. The three passes must hold their programs at
    // the same time for the sharing count to mean anything.
    std::vector<std::pair<Pass*, std::unique_ptr<TargetRenderState>>> passes;
    // The order is glsl, hlsl, glsl: the last round shows that the hlsl pass in between left
    // nothing behind, and it gives glsl a second user.
    for (const String& language : {languages[0], languages[1], languages[0]})
    {
        Pass* pass = createPass();
        passes.emplace_back(pass, coloredTarget(pass));
        // The settings given here win over the manager's own; were they ignored, the language in
        // the pair below would come out as "cg".
        manager.acquirePrograms(pass, passes.back().second.get(), settingsFor(language));
        EXPECT_EQ(programsOf(*passes.back().second), std::make_pair(language, alone[language]))
            << language;
    }
    EXPECT_EQ(manager.getVertexShaderCount(), 2u) << "the two glsl passes share their programs";
    for (auto& [pass, target] : passes)
        manager.releasePrograms(pass, target.get());
}

TEST_F(GenerationSettingsTest, EachPassIsPackedAtThePackingLevelOfItsSettings)
{
    // Two float2 varyings: left alone when relaxed, one float4 slot from the moderate level.
    VantleTest::TestStageFactory varyings("T_Varyings", 600);
    const auto twoVaryings = [](ProgramSet* programSet)
    {
        Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
        Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
        for (int i = 0; i < 2; ++i)
        {
            // Index -1 leaves the choice of slot to the function. The fragment input then takes
            // the index and content the output really got, so both ends of the varying match.
            const ParameterPtr output = vsMain->resolveOutputParameter(
                Parameter::SEMANTIC_TEXTURE_COORDINATES, -1, Parameter::CONTENT_NONE, GCT_FLOAT2);
            psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                          output->getIndex(), output->getContent(), GCT_FLOAT2);
        }
    };
    ProgramManager manager(settingsFor("glsl"));
    std::map<OutputPackingLevel, size_t> vertexOutputs;
    // Relaxed runs again after moderate and overwrites its first count, so a packing level
    // sticking to the manager would show up as 3 instead of 4.
    for (const OutputPackingLevel level : {OPL_RELAXED, OPL_MODERATE, OPL_RELAXED})
    {
        Pass* pass = createPass();
        auto target = coloredTarget(pass);
        auto* stage = static_cast<VantleTest::TestStage*>(varyings.createInstance());
        // Must be set before acquirePrograms, which is when the stage adds its varyings.
        stage->contribution = twoVaryings;
        target->addSubRenderStateInstance(stage);
        GenerationSettings settings = settingsFor("glsl");
        settings.outputPackingLevel = level;
        manager.acquirePrograms(pass, target.get(), settings);
        vertexOutputs[level] = target->getProgramSet()
                                   ->getCpuVertexProgram()
                                   ->getEntryPointFunction()
                                   ->getOutputParameters()
                                   .size();
        manager.releasePrograms(pass, target.get());
    }
    // Position and diffuse colour besides the varyings.
    EXPECT_EQ(vertexOutputs[OPL_RELAXED], 4u);
    // Position and colour make 2. The two float2 varyings add 2 more when relaxed, giving 4, but
    // share one float4 here, giving 3.
    EXPECT_EQ(vertexOutputs[OPL_MODERATE], 3u);
}

TEST_F(GenerationSettingsTest, TheFogStageFollowsTheSceneOfItsContext)
{
    SceneManager scene("fogged");
    scene.setFog(FOG_LINEAR, ColourValue(0.5f, 0.25f, 0.125f, 1), 0, 10, 90);
    SceneContext sceneContext;
    GenerationContext context;
    context.scene = &sceneContext;
    TargetRenderState target(context);
    Pass* srcPass = createPass();
    Pass* dstPass = createPass();
    // Declared before the instance holders, so it is destroyed after them.
    FFPFogFactory fogs;

    SubRenderStateInstance unfogged(fogs.createInstance());
    ASSERT_TRUE(unfogged->preAddToRenderState(&target, srcPass, dstPass));
    EXPECT_EQ(static_cast<FFPFog&>(*unfogged).getFogMode(), FOG_NONE) << "no active scene";

    // The target's context points at sceneContext, so a scene made active after the target was
    // built is still seen.
    sceneContext.setActiveSceneManager(&scene);
    // A second stage is needed because the first has already settled on FOG_NONE.
    SubRenderStateInstance fogged(fogs.createInstance());
    ASSERT_TRUE(fogged->preAddToRenderState(&target, srcPass, dstPass));
    EXPECT_EQ(static_cast<FFPFog&>(*fogged).getFogMode(), FOG_LINEAR);
    EXPECT_EQ(static_cast<FFPFog&>(*fogged).getFogColour(), ColourValue(0.5f, 0.25f, 0.125f, 1));
}
