// Registration of materials with the generator and the life of their scheme, material,
// technique and pass entries: nothing is generated until the scheme is validated, marked entries
// are rebuilt, light and fog changes of the active scene mark them, and removal (also of a
// material the engine has already destroyed) gives back techniques and programs.

#include "EntryTestSupport.h"

#include "VeskShaderProgramSet.h"

#include "VeskException.h"
#include "VeskGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;
using VantleTest::kSrcScheme;

namespace
{
// Exercises the generator through one cycle: register a material with createShaderBasedTechnique,
// build with validateScheme, then change something and validate again. Results are read from two
// sides that have to agree: the generator's own entries (scheme(), passEntry()) and the engine's
// material (getNumTechniques(), generatedTechnique()). Technique counts include the source
// technique, so one registered and built destination normally reads 2. Shader counts serve as the
// ownership check, since passes with equal states share programs and the count drops when the last
// user goes. Technique and pass pointers have to be fetched again after a rebuild, while the
// SGTechnique entry outlives it.
class TechniqueEntryTest : public VantleTest::EntryTest
{
};
} // namespace

TEST_F(TechniqueEntryTest, RegistrationIsRefusedForUnknownForeignOrProgrammableSources)
{
    createMaterial("Plain");
    EXPECT_FALSE(generator().createShaderBasedTechnique("Missing", kSrcScheme, kDstScheme));

    // The same mapping twice is one entry; another source for the same destination is refused.
    EXPECT_TRUE(generator().createShaderBasedTechnique("Plain", kSrcScheme, kDstScheme));
    EXPECT_TRUE(generator().createShaderBasedTechnique("Plain", kSrcScheme, kDstScheme));
    // Gives the material a real technique of scheme "Other", so the refusal that follows comes
    // from the destination already being generated from another source and not from a missing
    // source.
    material("Plain")->createTechnique()->setSchemeName("Other");
    EXPECT_FALSE(generator().createShaderBasedTechnique("Plain", "Other", kDstScheme));
    EXPECT_EQ(generator().getNumTechniqueEntries(), 1u);
    EXPECT_EQ(generator().getMaterialEntry("Plain")->getTechniqueList().size(), 1u);

    // Only the first technique of the source scheme counts, even when a later one is
    // fixed-function.
    createMaterial("Programmable", 1,
                   [](Pass& pass)
                   {
                       // The program is created first so that the name handed to setVertexProgram
                       // has something behind it. One vertex program is enough to make the pass
                       // programmable.
                       HighLevelGpuProgramManager::getSingleton().createProgram(
                           "EntryTestVS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl",
                           GPT_VERTEX_PROGRAM);
                       pass.setVertexProgram("EntryTestVS");
                   });
    // This technique is given no scheme name and so falls into the default scheme, behind the
    // programmable one. Its pass has no programs and would qualify if the search went on past the
    // first match.
    material("Programmable")->createTechnique()->createPass();
    EXPECT_EQ(generator().findSourceTechnique("Programmable", kSrcScheme), nullptr);
    EXPECT_FALSE(generator().createShaderBasedTechnique("Programmable", kSrcScheme, kDstScheme));
    // A refused registration leaves no empty material entry behind, and the entry count stays at
    // the 1 that "Plain" accounts for.
    EXPECT_EQ(generator().getMaterialEntry("Programmable"), nullptr);
    EXPECT_EQ(generator().getNumTechniqueEntries(), 1u);
}

// Runs a table of calls that must fail, each under its own log recorder, and compares the whole
// message instead of a fragment, so a change of wording in the generator has to be made here too.
TEST_F(TechniqueEntryTest, EveryRefusalIsLoggedWithTheMaterialAndScheme)
{
    createMaterial("Plain");
    // This mapping has to exist before the table runs: the case that asks for the same destination
    // from "Other" depends on the destination being taken.
    ASSERT_TRUE(generator().createShaderBasedTechnique("Plain", kSrcScheme, kDstScheme));
    material("Plain")->createTechnique()->setSchemeName("Other");
    createMaterial("Programmable", 1,
                   [](Pass& pass)
                   {
                       HighLevelGpuProgramManager::getSingleton().createProgram(
                           "EntryTestVS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl",
                           GPT_VERTEX_PROGRAM);
                       pass.setVertexProgram("EntryTestVS");
                   });

    struct Refusal
    {
        // The call is stored instead of run while the table is built, so that its message arrives
        // while the recorder of its own iteration is listening.
        std::function<bool()> call;
        const char* logged;
    };
    // The cases about a source use the destination "Dst", which has no registration, so a conflict
    // over the destination cannot hide the reason under test. The conflict case uses kDstScheme,
    // which "Plain" already occupies from scheme 'Default'.
    const Refusal refusals[] = {
        {[&] { return generator().createShaderBasedTechnique("Missing", kSrcScheme, "Dst"); },
         "ShaderGenerator::createShaderBasedTechnique: no material 'Missing' (destination scheme "
         "'Dst')"},
        {[&] { return generator().createShaderBasedTechnique("Plain", "Absent", "Dst"); },
         "ShaderGenerator::createShaderBasedTechnique: material 'Plain' has no technique of "
         "scheme 'Absent' to generate from"},
        {[&] { return generator().createShaderBasedTechnique("Plain", "Other", kDstScheme); },
         "ShaderGenerator::createShaderBasedTechnique: material 'Plain' already has a technique "
         "of scheme 'ShaderGeneratorDefaultScheme', generated from scheme 'Default', not "
         "'Other'"},
        {[&] { return generator().createShaderBasedTechnique("Programmable", kSrcScheme, "Dst"); },
         "ShaderGenerator::createShaderBasedTechnique: the first technique of scheme 'Default' "
         "of material 'Programmable' has programmable passes; only fixed-function techniques "
         "are generated from"},
        {[&] { return generator().validateScheme("Nowhere"); },
         "ShaderGenerator::validateScheme: no scheme 'Nowhere'"},
        {[&] { return generator().validateMaterial("Nowhere", "Plain"); },
         "ShaderGenerator::validateMaterial: no scheme 'Nowhere' (material 'Plain')"},
    };
    for (const Refusal& refusal : refusals)
    {
        // A new recorder for each case keeps messages from adding up: it joins the default log
        // here and leaves it at the end of the iteration, so the expected count is 1 every time.
        VantleTest::LogRecorder log;
        EXPECT_FALSE(refusal.call());
        // This has to be an ASSERT, because the checks after it index messages[0], which does not
        // exist if nothing was logged.
        ASSERT_EQ(log.messages.size(), 1u) << refusal.logged;
        EXPECT_EQ(log.messages[0].first, refusal.logged);
        EXPECT_EQ(log.messages[0].second, LML_NORMAL);
    }

    // A registration that succeeds logs nothing.
    VantleTest::LogRecorder quiet;
    EXPECT_TRUE(generator().createShaderBasedTechnique("Plain", kSrcScheme, kDstScheme));
    EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(TechniqueEntryTest, ValidationBuildsADestinationTechniqueWithBoundPrograms)
{
    createMaterial("Lit", 2);
    ASSERT_TRUE(generator().createShaderBasedTechnique("Lit", kSrcScheme, kDstScheme));
    // The 1 is the source technique: registering records the mapping and marks the scheme, but
    // adds nothing to the material.
    EXPECT_EQ(material("Lit")->getNumTechniques(), 1) << "nothing before validation";
    EXPECT_TRUE(scheme()->isOutOfDate());

    EXPECT_FALSE(generator().validateScheme("Unregistered"));
    ASSERT_TRUE(generator().validateScheme(kDstScheme));
    EXPECT_FALSE(scheme()->isOutOfDate());

    ASSERT_EQ(material("Lit")->getNumTechniques(), 2);
    Technique* source = material("Lit")->getTechnique(0);
    Technique* generated = generatedTechnique("Lit");
    ASSERT_NE(generated, nullptr);
    ASSERT_EQ(generated->getNumPasses(), 2);
    // The generated technique carries a pointer back to its entry under the key "SGTechnique".
    // any_cast needs exactly the stored type, here SGTechnique*, or the cast fails.
    const auto* techEntry = any_cast<ShaderGenerator::SGTechnique*>(
        generated->getUserObjectBindings().getUserAny("SGTechnique"));
    EXPECT_EQ(techEntry->getDestinationTechnique(), generated);
    EXPECT_EQ(techEntry->getSourceTechnique(), source);
    EXPECT_FALSE(techEntry->getBuildDestinationTechnique());

    // Passes are matched by index: generated pass i comes from source pass i, and its entry points
    // at both.
    for (unsigned short i = 0; i < 2; ++i)
    {
        Pass* pass = generated->getPass(i);
        ShaderGenerator::SGPass* entry = passEntry(pass);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getSrcPass(), source->getPass(i));
        EXPECT_EQ(entry->getDstPass(), pass);
        EXPECT_TRUE(pass->hasVertexProgram());
        EXPECT_TRUE(pass->hasFragmentProgram());
        // Programs are bound to the generated pass alone. The source pass has to stay without
        // them, because a technique with programmable passes is refused as a source.
        EXPECT_FALSE(source->getPass(i)->hasVertexProgram());
    }
    // Identical passes share their programs.
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
    // Both passes hold the same program object, which is why two passes add up to a vertex shader
    // count of 1.
    EXPECT_EQ(generated->getPass(0)->getVertexProgram(), generated->getPass(1)->getVertexProgram());

    // Validation without a change rebuilds nothing.
    generator().validateScheme(kDstScheme);
    // Comparing the pointers shows that the technique was kept; the technique count would be 2
    // after a rebuild as well.
    EXPECT_EQ(generatedTechnique("Lit"), generated);
}

TEST_F(TechniqueEntryTest, PreparingASchemeValidatesItWhereThereIsNothingToWarm)
{
    // The no-GPU render system has no driver to warm: preparing is validating.
    createMaterial("Lit", 2);
    ASSERT_TRUE(generator().createShaderBasedTechnique("Lit", kSrcScheme, kDstScheme));
    bool reported = false;
    EXPECT_FALSE(generator().prepareScheme("Unregistered"));
    // The callback ignores its two numbers; what matters is whether it is called at all. With
    // nothing to warm there is no progress to report, so the flag has to stay false.
    ASSERT_TRUE(generator().prepareScheme(kDstScheme, [&](size_t, size_t) { reported = true; }));
    EXPECT_FALSE(scheme()->isOutOfDate());
    ASSERT_NE(generatedTechnique("Lit"), nullptr);
    EXPECT_TRUE(generatedTechnique("Lit")->getPass(0)->hasVertexProgram());
    EXPECT_FALSE(reported);
}

TEST_F(TechniqueEntryTest, ValidatingOneMaterialBuildsOnlyItsFirstMarkedEntry)
{
    createMaterial("A");
    createMaterial("B");
    ASSERT_TRUE(generator().createShaderBasedTechnique("A", kSrcScheme, kDstScheme));
    ASSERT_TRUE(generator().createShaderBasedTechnique("B", kSrcScheme, kDstScheme));

    EXPECT_FALSE(generator().validateMaterial("Unregistered", "A"));
    // validateMaterial returns true when it built something. It builds the entry of "A" and leaves
    // "B" marked, so the scheme still has work for a later validateScheme.
    EXPECT_TRUE(generator().validateMaterial(kDstScheme, "A"));
    EXPECT_NE(generatedTechnique("A"), nullptr);
    EXPECT_EQ(generatedTechnique("B"), nullptr);
    EXPECT_TRUE(scheme()->isOutOfDate()) << "the scheme flag is left alone";
    // The answer depends on the mark of the entry and not on the flag of the scheme: the scheme is
    // still out of date here, but the mark of "A" was cleared by the build before.
    EXPECT_FALSE(generator().validateMaterial(kDstScheme, "A")) << "nothing left to build";
    EXPECT_FALSE(generator().validateMaterial(kDstScheme, "NotRegistered"));
}

TEST_F(TechniqueEntryTest, InvalidationMarksEntriesAndTheScheme)
{
    createMaterial("A");
    ASSERT_TRUE(generator().createShaderBasedTechnique("A", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    // The entry can be held across all the rebuilds below, because a rebuild replaces the
    // generated technique and not the entry that describes it.
    const ShaderGenerator::SGTechnique* entry = scheme()->getTechniqueEntries().front();

    // A material not in the scheme still marks it out of date; the next validation rebuilds
    // nothing and clears the flag.
    generator().invalidateMaterial(kDstScheme, "Foreign");
    EXPECT_TRUE(scheme()->isOutOfDate());
    // The scheme flag and the entry mark are separate: the flag makes validateScheme look through
    // the entries, the mark decides whether an entry is rebuilt. An unknown material sets the
    // first without the second.
    EXPECT_FALSE(entry->getBuildDestinationTechnique());
    generator().validateScheme(kDstScheme);
    EXPECT_FALSE(scheme()->isOutOfDate());
    EXPECT_FALSE(entry->getBuildDestinationTechnique());

    generator().invalidateMaterial(kDstScheme, "A");
    EXPECT_TRUE(entry->getBuildDestinationTechnique());
    generator().validateScheme(kDstScheme);
    EXPECT_FALSE(entry->getBuildDestinationTechnique());

    // An unregistered scheme name is accepted without an exception, and the call for the real
    // scheme that follows works as usual.
    generator().invalidateScheme("Unregistered");
    generator().invalidateScheme(kDstScheme);
    EXPECT_TRUE(entry->getBuildDestinationTechnique());
    EXPECT_TRUE(scheme()->isOutOfDate());
    generator().validateScheme(kDstScheme);
    // There has been one build and two rebuilds by now. One source plus one generated technique
    // gives 2; if rebuilds left the old technique in place, the count would be 4.
    EXPECT_EQ(material("A")->getNumTechniques(), 2) << "a rebuild replaces the technique";
}

TEST_F(TechniqueEntryTest, CustomRenderStatesGrowOnRequestAndCountFromTheNextBuild)
{
    createMaterial("Custom", 4);
    ASSERT_TRUE(generator().createShaderBasedTechnique("Custom", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    const ShaderGenerator::SGTechnique* entry = scheme()->getTechniqueEntries().front();
    EXPECT_TRUE(entry->getCustomRenderStates().empty());

    // Asking for pass 3 grows the empty list to 4 slots, indices 0 to 3, and creates a state in
    // the last one. The slots before it stay null, so readers of the list have to expect null
    // entries.
    RenderState* third = generator().getRenderState(kDstScheme, "Custom", 3);
    ASSERT_NE(third, nullptr);
    const ShaderGenerator::RenderStateList& states = entry->getCustomRenderStates();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].get(), nullptr);
    EXPECT_EQ(states[2].get(), nullptr);
    EXPECT_EQ(states[3].get(), third);
    // A second request for the same pass returns the existing state, so settings made on it
    // earlier are kept.
    EXPECT_EQ(generator().getRenderState(kDstScheme, "Custom", 3), third);
    // A material that is not registered in the scheme gives null instead of creating an entry.
    EXPECT_EQ(generator().getRenderState(kDstScheme, "Other", 0), nullptr);

    // The pass entries of the current build were created before the request.
    EXPECT_EQ(passEntry(generatedTechnique("Custom")->getPass(3))->getCustomRenderState(), nullptr);
    generator().invalidateScheme(kDstScheme);
    generator().validateScheme(kDstScheme);
    // The rebuilt pass entry picks up the state by index. Changes to custom states therefore need
    // an invalidation and a validation before they show in the passes; pass 0, which has no state,
    // still reads null.
    EXPECT_EQ(passEntry(generatedTechnique("Custom")->getPass(3))->getCustomRenderState(), third);
    EXPECT_EQ(passEntry(generatedTechnique("Custom")->getPass(0))->getCustomRenderState(), nullptr);
}

TEST_F(TechniqueEntryTest, LightCountsComeFromTheSceneUnlessACustomStateFixesThem)
{
    SceneManager* scene = createScene();
    addLight(scene, "Point", Light::LT_POINT);
    addLight(scene, "Sun", Light::LT_DIRECTIONAL);
    addLight(scene, "Sun2", Light::LT_DIRECTIONAL);

    createMaterial("Counted", 2);
    ASSERT_TRUE(generator().createShaderBasedTechnique("Counted", kSrcScheme, kDstScheme));
    // The custom states are requested before the first validation so that the first build already
    // uses them.
    RenderState* fixed = generator().getRenderState(kDstScheme, "Counted", 1);
    // The counts are ordered point, directional, spot, so {0, 0, 1} means a single spot light.
    const int own[3] = {0, 0, 1};
    fixed->setLightCount(own);
    // Switching auto update off is what makes the count set above hold. The state for pass 0 gets
    // the same count but keeps auto update, so the scene's count replaces it.
    fixed->setLightCountAutoUpdate(false);
    RenderState* following = generator().getRenderState(kDstScheme, "Counted", 0);
    following->setLightCount(own); // ignored while the flag is set

    generator().validateScheme(kDstScheme);
    Technique* generated = generatedTechnique("Counted");
    // One point light and two directional lights in the scene give {1, 2, 0} for the pass that
    // follows the scene, while pass 1 keeps its own {0, 0, 1}.
    EXPECT_EQ(targetLightCount(generated->getPass(0)), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(targetLightCount(generated->getPass(1)), (std::vector<int>{0, 0, 1}));
    int schemeCount[3];
    // The scheme's own state shows the scene's count too: the fixed count of one pass does not
    // spread to the scheme.
    generator().getRenderState(kDstScheme)->getLightCount(schemeCount);
    EXPECT_EQ(std::vector<int>(schemeCount, schemeCount + 3), (std::vector<int>{1, 2, 0}));
}

TEST_F(TechniqueEntryTest, EveryPassReadsTheGeneratorsOneLightCache)
{
    createMaterial("First", 2);
    createMaterial("Second");
    ASSERT_TRUE(generator().createShaderBasedTechnique("First", kSrcScheme, kDstScheme));
    ASSERT_TRUE(generator().createShaderBasedTechnique("Second", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);

    // The lights of a frame are computed once for all passes: their lighting stages reach the
    // generator's cache through the target render states they join.
    std::vector<const LightCache*> caches;
    for (ShaderGenerator::SGTechnique* technique : scheme()->getTechniqueEntries())
        for (const auto& pass : technique->getPassList())
            caches.push_back(pass->getTargetRenderState()->getLightCache());
    // Two passes of "First" and one of "Second" make three entries, so the comparison covers
    // passes of one material as well as of different materials.
    ASSERT_EQ(caches.size(), 3u);
    EXPECT_NE(caches[0], nullptr);
    EXPECT_EQ(caches[1], caches[0]);
    EXPECT_EQ(caches[2], caches[0]);
    // A render state outside the generator has none; its stages keep their own.
    EXPECT_EQ(RenderState().getLightCache(), nullptr);
}

TEST_F(TechniqueEntryTest, OnlyAChangedLightCountOrFogModeMarksTheScheme)
{
    SceneManager* scene = createScene();
    addLight(scene, "Point", Light::LT_POINT);
    createMaterial("Synced");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Synced", kSrcScheme, kDstScheme));
    // The first validation records the scene's counts and clears the marks, so that what is marked
    // later can be put down to the synchronising calls.
    generator().validateScheme(kDstScheme);
    const ShaderGenerator::SGTechnique* entry = scheme()->getTechniqueEntries().front();

    // Another light of the same type: the counts are the same.
    scene->destroyLight("Point");
    addLight(scene, "OtherPoint", Light::LT_POINT);
    scheme()->synchronizeWithLightSettings();
    scheme()->synchronizeWithFogSettings();
    EXPECT_FALSE(scheme()->isOutOfDate());
    EXPECT_FALSE(entry->getBuildDestinationTechnique());

    // The count goes from {1, 0, 0} to {1, 0, 1}. Adding the light marks nothing by itself; the
    // comparison happens in synchronizeWithLightSettings.
    addLight(scene, "Spot", Light::LT_SPOTLIGHT);
    scheme()->synchronizeWithLightSettings();
    EXPECT_TRUE(scheme()->isOutOfDate());
    EXPECT_TRUE(entry->getBuildDestinationTechnique());
    generator().validateScheme(kDstScheme);
    EXPECT_EQ(targetLightCount(generatedTechnique("Synced")->getPass(0)),
              (std::vector<int>{1, 0, 1}));

    scene->setFog(FOG_LINEAR);
    scheme()->synchronizeWithFogSettings();
    EXPECT_TRUE(entry->getBuildDestinationTechnique());
    generator().validateScheme(kDstScheme);
    // The fog mode was taken over by the previous synchronisation, so comparing it again finds no
    // difference and the scheme stays valid.
    scheme()->synchronizeWithFogSettings();
    EXPECT_FALSE(scheme()->isOutOfDate());

    // Without an active scene manager nothing is compared.
    generator().removeSceneManager(scene);
    scheme()->synchronizeWithLightSettings();
    EXPECT_FALSE(scheme()->isOutOfDate());
}

TEST_F(TechniqueEntryTest, ASchemeWithFixedLightSlotsRebuildsNothingWhenLightsSwitch)
{
    SceneManager* scene = createScene();
    addLight(scene, "Point", Light::LT_POINT);
    createMaterial("Slotted");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Slotted", kSrcScheme, kDstScheme));
    const int slots[3] = {2, 1, 1};
    // The slots are set before the first build, so the programs are generated for {2, 1, 1}
    // although the scene holds a single point light at this time.
    generator().getRenderState(kDstScheme)->setLightSlots(slots);
    generator().validateScheme(kDstScheme);
    Technique* generated = generatedTechnique("Slotted");
    EXPECT_EQ(targetLightCount(generated->getPass(0)), (std::vector<int>{2, 1, 1}));
    // The sum is kept so that a program added during the switching below shows up even if the
    // technique pointer stays the same.
    const size_t programs =
        generator().getVertexShaderCount() + generator().getFragmentShaderCount();

    // Lights switched on and off, within the slots and beyond them: the scheme stays valid and
    // its technique, programs and counts are the ones built first.
    for (const char* name : {"Sun", "Spot", "Point2", "Point3"})
    {
        // The new lights fill the slots step by step: "Sun" the directional one, "Spot" the spot
        // one, "Point2" the second point one. "Point3" brings the scene to three point lights for
        // two slots.
        addLight(scene, name,
                 String(name) == "Sun"    ? Light::LT_DIRECTIONAL
                 : String(name) == "Spot" ? Light::LT_SPOTLIGHT
                                          : Light::LT_POINT);
        // The first light changes visibility in every round, so the number of visible lights goes
        // down as well as up. After four rounds it is back to how it started.
        scene->getLight("Point")->setVisible(!scene->getLight("Point")->isVisible());
        scheme()->synchronizeWithLightSettings();
        EXPECT_FALSE(scheme()->isOutOfDate()) << name;
        generator().validateScheme(kDstScheme);
        EXPECT_EQ(generatedTechnique("Slotted"), generated) << name;
    }
    EXPECT_EQ(generator().getVertexShaderCount() + generator().getFragmentShaderCount(), programs);
    EXPECT_EQ(targetLightCount(generated->getPass(0)), (std::vector<int>{2, 1, 1}));
    int schemeCount[3];
    generator().getRenderState(kDstScheme)->getLightCount(schemeCount);
    EXPECT_EQ(std::vector<int>(schemeCount, schemeCount + 3), (std::vector<int>{2, 1, 1}));
}

TEST_F(TechniqueEntryTest, AFailedAcquisitionKeepsTheEntriesMarkedForTheNextValidation)
{
    createMaterial("Retried");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Retried", kSrcScheme, kDstScheme));
    // The fixture owns the processor; the returned pointer is there for steering it. It stays
    // registered for the whole test, so the retry runs through the same object.
    VantleTest::PassThroughProcessor* processor = usePassThroughProcessor("glsl");
    // preCreateGpuPrograms now reports failure, which makes acquiring the programs of the pass
    // fail during the build.
    processor->preCreateResult = false;
    {
        VantleTest::LogRecorder log;
        EXPECT_THROW(generator().validateScheme(kDstScheme), InvalidParametersException);
        // Searches for the message by its start, since more text may follow it. Finding it once
        // shows that the failure is logged a single time, with the pass, material and scheme,
        // besides being thrown.
        EXPECT_EQ(log.containing("ShaderGenerator::validateScheme: pass 0 of material 'Retried' "
                                 "in scheme 'ShaderGeneratorDefaultScheme': Could not create gpu "
                                 "programs from render state ")
                      .size(),
                  1u);
    }
    // The flag and the mark are cleared by a build that succeeds. If the exception left them
    // cleared, the next validateScheme would skip this entry and the pass would stay without
    // programs.
    EXPECT_TRUE(scheme()->isOutOfDate());
    EXPECT_TRUE(scheme()->getTechniqueEntries().front()->getBuildDestinationTechnique());

    processor->preCreateResult = true;
    generator().validateScheme(kDstScheme);
    EXPECT_FALSE(scheme()->isOutOfDate());
    EXPECT_TRUE(generatedTechnique("Retried")->getPass(0)->hasVertexProgram());
    // The failed attempt leaves no extra technique behind: one source and one generated technique
    // after the retry.
    EXPECT_EQ(material("Retried")->getNumTechniques(), 2);
}

TEST_F(TechniqueEntryTest, RemovalGivesBackTheTechniqueAndItsPrograms)
{
    createMaterial("Removed");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Removed", kSrcScheme, kDstScheme));
    ASSERT_TRUE(generator().createShaderBasedTechnique("Removed", kSrcScheme, "Second"));
    generator().validateScheme(kDstScheme);
    generator().validateScheme("Second");
    ASSERT_EQ(material("Removed")->getNumTechniques(), 3);
    // Three techniques, one source and one for each destination scheme, but a single vertex
    // program, because sharing reaches across schemes.
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);

    // Each of these three calls gets one argument wrong: the destination, the material, then the
    // source. The destination alone does not identify a registration; the source scheme has to
    // match too.
    EXPECT_FALSE(generator().removeShaderBasedTechnique("Removed", kSrcScheme, "Unregistered"));
    EXPECT_FALSE(generator().removeShaderBasedTechnique("Unknown", kSrcScheme, kDstScheme));
    EXPECT_FALSE(generator().removeShaderBasedTechnique("Removed", "Other", kDstScheme));

    ASSERT_TRUE(generator().removeShaderBasedTechnique("Removed", kSrcScheme, kDstScheme));
    EXPECT_EQ(generatedTechnique("Removed"), nullptr);
    EXPECT_EQ(generator().getVertexShaderCount(), 1u) << "the other scheme still uses it";
    EXPECT_TRUE(scheme()->getTechniqueEntries().empty());
    // The scheme's per-material operations no longer find the removed entry.
    EXPECT_EQ(generator().getRenderState(kDstScheme, "Removed", 0), nullptr);
    EXPECT_FALSE(generator().validateMaterial(kDstScheme, "Removed"));

    ASSERT_TRUE(generator().removeShaderBasedTechnique("Removed", kSrcScheme, "Second"));
    EXPECT_EQ(material("Removed")->getNumTechniques(), 1);
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    EXPECT_EQ(generator().getFragmentShaderCount(), 0u);

    // The emptied material entry stays until all of the material's techniques are removed.
    ASSERT_NE(generator().getMaterialEntry("Removed"), nullptr);
    // The entry counts as found even though its list is empty, so the first call returns true and
    // removes it. The second call finds nothing and returns false.
    EXPECT_TRUE(generator().removeAllShaderBasedTechniques("Removed"));
    EXPECT_EQ(generator().getMaterialEntry("Removed"), nullptr);
    EXPECT_FALSE(generator().removeAllShaderBasedTechniques("Removed"));
}

TEST_F(TechniqueEntryTest, RemovingEverythingEmptiesEveryRegistry)
{
    createMaterial("A");
    createMaterial("B");
    ASSERT_TRUE(generator().createShaderBasedTechnique("A", kSrcScheme, kDstScheme));
    ASSERT_TRUE(generator().createShaderBasedTechnique("A", kSrcScheme, "Second"));
    ASSERT_TRUE(generator().createShaderBasedTechnique("B", kSrcScheme, kDstScheme));
    // Scheme "Second" is deliberately not validated, so the removal below also meets an entry that
    // has not built a technique yet.
    generator().validateScheme(kDstScheme);

    generator().removeAllShaderBasedTechniques();
    EXPECT_EQ(generator().getNumTechniqueEntries(), 0u);
    EXPECT_EQ(generator().getMaterialEntry("A"), nullptr);
    EXPECT_EQ(generator().getMaterialEntry("B"), nullptr);
    // The source technique belongs to the material and survives; only generated techniques are
    // taken away.
    EXPECT_EQ(material("A")->getNumTechniques(), 1);
    EXPECT_EQ(material("B")->getNumTechniques(), 1);
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
}

TEST_F(TechniqueEntryTest, FlushingOrChangingTheLanguageRegeneratesAtTheNextValidation)
{
    createMaterial("Flushed");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Flushed", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    ASSERT_EQ(generator().getVertexShaderCount(), 1u);

    // Flushing destroys the generated techniques and programs but keeps the registrations, so
    // validateScheme can rebuild without another createShaderBasedTechnique.
    generator().flushShaderCache();
    EXPECT_EQ(generatedTechnique("Flushed"), nullptr);
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    EXPECT_TRUE(scheme()->isOutOfDate());
    generator().validateScheme(kDstScheme);
    ASSERT_NE(generatedTechnique("Flushed"), nullptr);
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);

    // Changing the language drops the generated techniques as a flush does, since their programs
    // are in the old language. Until the next validation the material has just its source
    // technique.
    generator().setTargetLanguage("cg");
    EXPECT_EQ(generatedTechnique("Flushed"), nullptr);
    EXPECT_EQ(material("Flushed")->getNumTechniques(), 1);
    generator().validateScheme(kDstScheme);
    EXPECT_EQ(generatedTechnique("Flushed")->getPass(0)->getVertexProgram()->getLanguage(), "cg");
}

TEST_F(TechniqueEntryTest, EntriesOfADestroyedMaterialLetGoWithoutTouchingIt)
{
    createMaterial("Doomed", 2);
    createMaterial("Kept");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Doomed", kSrcScheme, kDstScheme));
    ASSERT_TRUE(generator().createShaderBasedTechnique("Doomed", kSrcScheme, "Second"));
    ASSERT_TRUE(generator().createShaderBasedTechnique("Kept", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    generator().validateScheme("Second");
    // One program serves "Doomed" in both schemes and "Kept", so letting go of the destroyed
    // material must not release it.
    ASSERT_EQ(generator().getVertexShaderCount(), 1u);

    // The engine frees the material with its techniques and passes; the generator's entries
    // still point at them.
    MaterialManager::getSingleton().remove("Doomed");
    ASSERT_EQ(material("Doomed"), nullptr);

    // Validation has nothing to copy; flushing and removal release only the generator's own
    // objects. The sanitizer build reports any access to the freed passes.
    generator().invalidateScheme(kDstScheme);
    generator().validateScheme(kDstScheme);
    // The flush meets entries whose generated techniques were already freed with the material,
    // next to the live one of "Kept". The validations after it rebuild "Kept" alone.
    generator().flushShaderCache();
    generator().validateScheme(kDstScheme);
    generator().validateScheme("Second");
    EXPECT_TRUE(generator().removeShaderBasedTechnique("Doomed", kSrcScheme, kDstScheme));
    EXPECT_TRUE(generator().removeAllShaderBasedTechniques("Doomed"));
    // Of three entries, one goes with the single removal and one with the removal of all the rest
    // for "Doomed", which leaves the one of "Kept".
    EXPECT_EQ(generator().getNumTechniqueEntries(), 1u);

    // The other material keeps its generated technique and the shared programs.
    ASSERT_NE(generatedTechnique("Kept"), nullptr);
    EXPECT_TRUE(generatedTechnique("Kept")->getPass(0)->hasVertexProgram());
    EXPECT_EQ(generator().getVertexShaderCount(), 1u);
}

TEST_F(TechniqueEntryTest, FinalizingAfterTheMaterialIsGoneReleasesTheCachedPrograms)
{
    createMaterial("Doomed");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Doomed", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    // The name is copied into a local string because it is needed after the removal, when the
    // entry and its program set are gone.
    const String vertexName = scheme()
                                  ->getTechniqueEntries()
                                  .front()
                                  ->getPassList()
                                  .front()
                                  ->getTargetRenderState()
                                  ->getProgramSet()
                                  ->getGpuVertexProgram()
                                  ->getName();

    // A material re-created under the same name is another material: the entry's technique is
    // not among its techniques and it is left as it is.
    MaterialManager::getSingleton().remove("Doomed");
    createMaterial("Doomed");
    ASSERT_TRUE(generator().removeAllShaderBasedTechniques("Doomed"));
    // The new material keeps its own technique. Matching by name alone would risk taking a
    // technique from a material the entry was not built from.
    EXPECT_EQ(material("Doomed")->getNumTechniques(), 1);
    EXPECT_EQ(generator().getVertexShaderCount(), 0u);
    // The count above is the generator's own bookkeeping; this checks that the program has left
    // the engine's manager as well.
    EXPECT_FALSE(HighLevelGpuProgramManager::getSingleton().resourceExists(vertexName));

    // Finalisation with an entry whose material is gone.
    createMaterial("Gone");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Gone", kSrcScheme, kDstScheme));
    generator().validateScheme(kDstScheme);
    MaterialManager::getSingleton().remove("Gone");
    // Finalising has to cope with an entry that still points at freed objects. No call to
    // generator() may follow, because the singleton no longer exists.
    ShaderGenerator::finalize();
    EXPECT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
}

TEST_F(TechniqueEntryTest, ARebuildAfterTheSourceTechniqueWasRemovedLeavesNoGeneratedTechnique)
{
    SceneManager* scene = createScene();
    createMaterial("Orphaned");
    scene->createEntity("Box", "box")->setMaterialName("Orphaned");
    ASSERT_TRUE(generator().createShaderBasedTechnique("Orphaned", kSrcScheme, kDstScheme));
    // There is no call to validateScheme in this test: rendering the viewport is what gets the
    // marked scheme built.
    scene->renderViewport(&viewport());
    ASSERT_NE(generatedTechnique("Orphaned"), nullptr);

    // The generated technique would otherwise stay drawable with pass entries that are gone.
    material("Orphaned")->removeTechnique(0);
    generator().invalidateScheme(kDstScheme);
    scene->renderViewport(&viewport());
    // Both are gone now: the source was removed by the test, and the rebuild dropped the old
    // generated technique without having anything to copy a new one from.
    EXPECT_EQ(material("Orphaned")->getNumTechniques(), 0);
    // The entry itself stays registered with an empty pass list, so code that walks the entries
    // cannot count on a first pass, and the removal below still finds it.
    EXPECT_TRUE(scheme()->getTechniqueEntries().front()->getPassList().empty());
    EXPECT_TRUE(generator().removeAllShaderBasedTechniques("Orphaned"));
}
