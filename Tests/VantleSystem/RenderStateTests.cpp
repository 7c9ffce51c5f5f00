/*
 * Follows shader stages from templates in a RenderState, through linking into a TargetRenderState,
 * to the CPU programs and per-object updates built from them. Factories are registered with the
 * generator first, because stages are created by type name and given back to their factory when
 * removed, refused or destroyed. Linking copies templates into the target, building runs the
 * stages in execution order, and updates then reach the stages that want them. The test factories
 * keep a journal of stage calls and a count of destroyed stages, and most checks read those rather
 * than the stages themselves.
 */
#include "VantleTestEngine.h"
#include "VantleTestStages.h"

#include "VeskShaderFunction.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskException.h"
#include "VeskLogManager.h"

#include <gtest/gtest.h>

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::FailingStep;
using VantleTest::TestStage;
using VantleTest::TestStageFactory;

namespace
{
// Supplies the generator and factory registration through its base class, and short ways to put
// stages into a state. Stages come from the generator, so their factory must be registered before
// either helper is called.
class RenderStateTest : public VantleTest::GeneratorTest
{
protected:
    // Adds a stage to be copied by link. The setting is a marker value that lets a test recognise
    // a copy of this particular template.
    TestStage* templateOf(TestStageFactory* factory, RenderState& renderState, int setting = 0)
    {
        // The cast holds because the factory passed in is the one registered for this type, and it
        // makes TestStage objects.
        auto* stage = static_cast<TestStage*>(generator().createSubRenderState(factory->getType()));
        stage->setting = setting;
        renderState.addTemplateSubRenderState(stage);
        return stage;
    }
    // Puts a stage straight into the target without link, so no template stands behind it and it
    // is not asked whether it wants to join.
    TestStage* instanceOf(TestStageFactory* factory, TargetRenderState& target)
    {
        auto* stage = static_cast<TestStage*>(generator().createSubRenderState(factory->getType()));
        target.addSubRenderStateInstance(stage);
        return stage;
    }
    // Lists types in the order the state holds them. A TargetRenderState can be passed as well,
    // since its instances live in the same list as a plain state's templates.
    static std::vector<String> typesOf(const RenderState& renderState)
    {
        std::vector<String> types;
        for (const SubRenderState* stage : renderState.getTemplateSubRenderStateList())
            types.push_back(stage->getType());
        return types;
    }
};
} // namespace

// The template with order 300 is left out by link, while 401 joins. Fog (500) is added before
// texturing (400), so the expected order 400, 401, 500 cannot come from the order of insertion.
TEST_F(RenderStateTest, LinkSkipsFixedFunctionOrdersAndSortsTheRestIntoPlace)
{
    TestStageFactory* texturing = registerFactory("T_Texturing", 400);
    TestStageFactory* fog = registerFactory("T_Fog", 500);
    TestStageFactory* lightingReplacement = registerFactory("T_PerPixel", 300);
    TestStageFactory* shadow = registerFactory("T_Shadow", 401);

    TargetRenderState target(generator().getGenerationContext());
    instanceOf(fog, target);
    instanceOf(texturing, target);

    RenderState scheme;
    templateOf(lightingReplacement, scheme);
    // The value 5 differs from the helper's default of 0, so finding it in the linked stage proves
    // that the setting was copied.
    TestStage* shadowTemplate = templateOf(shadow, scheme, 5);

    target.link(scheme, nullptr, nullptr);
    target.sortSubRenderStates();

    EXPECT_EQ(typesOf(target), (std::vector<String>{"T_Texturing", "T_Shadow", "T_Fog"}));
    // The linked stage is a copy of the template, recorded as its instance.
    auto* linked = static_cast<TestStage*>(target.getTemplateSubRenderStateList()[1]);
    EXPECT_NE(linked, shadowTemplate);
    EXPECT_EQ(linked->setting, 5);
    // The template's accessor keeps track of the stages made from it, and the set must hold the
    // linked copy alone.
    EXPECT_EQ(shadowTemplate->getAccessor()->getSubRenderStateInstanceSet(),
              (SubRenderStateSet{linked}));
    // An empty journal shows that the skipped template was not even asked to join.
    EXPECT_EQ(lightingReplacement->journal.size(), 0u) << "fixed-function order was copied";
}

TEST_F(RenderStateTest, LinkAddsEachTypeOnceAcrossCallsButKeepsDuplicatesOfOneCall)
{
    TestStageFactory* shadow = registerFactory("T_Shadow", 401);
    TestStageFactory* decal = registerFactory("T_Decal", 600);

    RenderState templates;
    templateOf(shadow, templates);
    templateOf(decal, templates);
    templateOf(decal, templates);

    TargetRenderState target(generator().getGenerationContext());
    target.link(templates, nullptr, nullptr);
    target.link(templates, nullptr, nullptr);

    // Only instances present before a call count as duplicates: the two decal templates both
    // join on the first call, and the second call adds nothing.
    EXPECT_EQ(typesOf(target), (std::vector<String>{"T_Shadow", "T_Decal", "T_Decal"}));
}

// Link creates the copy before asking it to join, so a refusal leaves a stage that nobody holds.
// It has to go back to its factory: two stages were made, one is destroyed, and the template
// remains.
TEST_F(RenderStateTest, LinkDestroysAStageThatRefusesToJoin)
{
    TestStageFactory* picky = registerFactory("T_Picky", 600);
    RenderState templates;
    templateOf(picky, templates)->acceptAdd = false;

    TargetRenderState target(generator().getGenerationContext());
    target.link(templates, nullptr, nullptr);

    EXPECT_TRUE(target.getTemplateSubRenderStateList().empty());
    EXPECT_EQ(picky->journal, (std::vector<std::string>{"T_Picky:preAdd"}));
    EXPECT_EQ(picky->destroyedCount, 1);
    EXPECT_EQ(picky->getInstances().size(), 1u) << "only the template is left";
}

// A target without stages still builds successfully. Each of the two programs gets a single
// function named "main", which is also its entry point, with no atoms in it.
TEST_F(RenderStateTest, EmptyTargetYieldsTwoEmptyMainEntryFunctions)
{
    TargetRenderState target;
    ASSERT_TRUE(target.createCpuPrograms());

    ProgramSet* programSet = target.getProgramSet();
    ASSERT_NE(programSet, nullptr);
    struct Expected
    {
        Program* program;
        GpuProgramType type;
        const char* description;
        Function::FunctionType functionType;
    };
    const Expected expected[] = {
        {programSet->getCpuVertexProgram(), GPT_VERTEX_PROGRAM, "Vertex Program Entry point",
         Function::FUNCTION_VS_MAIN},
        {programSet->getCpuFragmentProgram(), GPT_FRAGMENT_PROGRAM, "Pixel Program Entry point",
         Function::FUNCTION_PS_MAIN},
    };
    for (const Expected& e : expected)
    {
        ASSERT_NE(e.program, nullptr);
        EXPECT_EQ(e.program->getType(), e.type);
        ASSERT_EQ(e.program->getFunctions().size(), 1u);
        Function* entry = e.program->getEntryPointFunction();
        // Compares addresses: the entry point must be the very function in the program's list, not
        // a second one of the same name.
        ASSERT_EQ(entry, e.program->getFunctions()[0].get());
        EXPECT_EQ(entry->getName(), "main");
        EXPECT_EQ(entry->getDescription(), e.description);
        EXPECT_EQ(entry->getFunctionType(), e.functionType);
        EXPECT_TRUE(entry->getAtomInstances().empty());
    }
}

// Stages are added with orders 900, 600, 100 but run as 100, 600, 900. The middle one fails, so
// the outcome shows both the sorting and the stop: T_Early runs completely, T_Broken ends at its
// dependencies, T_Late is never called.
TEST_F(RenderStateTest, CpuProgramsAreBuiltInExecutionOrderAndStopAtAFailingStage)
{
    TestStageFactory* late = registerFactory("T_Late", 900);
    TestStageFactory* broken = registerFactory("T_Broken", 600);
    TestStageFactory* early = registerFactory("T_Early", 100);

    TargetRenderState target;
    instanceOf(late, target);
    TestStage* brokenStage = instanceOf(broken, target);
    brokenStage->failingStep = FailingStep::Dependencies;
    instanceOf(early, target);

    // Must exist before the build, since it collects only messages logged during its lifetime.
    VantleTest::LogRecorder recorder;
    EXPECT_FALSE(target.createCpuPrograms());

    // Three entries mean that every build step of the stage ran; the failing stage below gets no
    // further than its second.
    EXPECT_EQ(early->journal.size(), 3u);
    EXPECT_EQ(broken->journal,
              (std::vector<std::string>{"T_Broken:parameters", "T_Broken:dependencies"}));
    EXPECT_TRUE(late->journal.empty()) << "a stage after the failing one ran";
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].first,
              "Vantle::TargetRenderState : Could not generate sub render program of type: "
              "T_Broken");
    EXPECT_EQ(recorder.messages[0].second, LML_NORMAL);
    EXPECT_EQ(target.getCreationFailure(), "") << "the stage gave no reason";
    // The program set stays as far as it was built.
    ASSERT_NE(target.getProgramSet(), nullptr);
    EXPECT_NE(target.getProgramSet()->getCpuVertexProgram(), nullptr);

    // A reason the stage gives reaches the log and the target, with the stage; building again
    // forgets it once every stage succeeds.
    brokenStage->refusal = "no room";
    EXPECT_FALSE(target.createCpuPrograms());
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[1].first,
              "Vantle::TargetRenderState : Could not generate sub render program of type: "
              "T_Broken: no room");
    // The target words the failure differently from the log: the stage in quotes and the reason,
    // without the class prefix.
    EXPECT_EQ(target.getCreationFailure(), "stage 'T_Broken': no room");
    // The same target is built again without being reset, so a failed build must not block a later
    // one.
    brokenStage->failingStep = FailingStep::None;
    EXPECT_TRUE(target.createCpuPrograms());
    EXPECT_EQ(target.getCreationFailure(), "");
}

// Updates work before any programs are built, and then every stage is called. Each factory has its
// own journal, so a single entry in each shows that both stages were reached exactly once. The
// null arguments are fine here because the test stages only record the call.
TEST_F(RenderStateTest, PerObjectUpdatesReachEveryStageInListOrder)
{
    TestStageFactory* first = registerFactory("T_First", 700);
    TestStageFactory* second = registerFactory("T_Second", 600);
    TargetRenderState target;
    instanceOf(first, target);
    instanceOf(second, target);

    target.updateGpuProgramsParams(nullptr, nullptr, nullptr, nullptr);

    EXPECT_EQ(first->journal, (std::vector<std::string>{"T_First:update"}));
    EXPECT_EQ(second->journal, (std::vector<std::string>{"T_Second:update"}));
}

// Once built, only the stages that update per object are called; a change of the stage list
// goes back to calling every stage until the programs are built again.
TEST_F(RenderStateTest, BuiltProgramsLeaveOutStagesWithoutPerObjectUpdates)
{
    TestStageFactory* updating = registerFactory("T_Updating", 600);
    TestStageFactory* idle = registerFactory("T_Idle", 700);
    TargetRenderState target;
    instanceOf(updating, target);
    TestStage* idleStage = instanceOf(idle, target);
    // Set before building, because the build decides which stages are called per object.
    idleStage->updatesEachObject = false;
    ASSERT_TRUE(target.createCpuPrograms());
    // Building has already written its steps to both journals; they are cleared so that only the
    // update shows up.
    updating->journal.clear();
    idle->journal.clear();

    target.updateGpuProgramsParams(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(updating->journal, (std::vector<std::string>{"T_Updating:update"}));
    EXPECT_TRUE(idle->journal.empty());

    TestStageFactory* late = registerFactory("T_Late", 800);
    // Adding a stage makes the selection from the last build out of date. Both T_Idle and T_Late
    // are then called although they answer that they need no updates: until the next build, one
    // call too many is preferred to a missed one.
    TestStage* lateStage = instanceOf(late, target);
    lateStage->updatesEachObject = false;
    idle->journal.clear();
    target.updateGpuProgramsParams(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(idle->journal, (std::vector<std::string>{"T_Idle:update"}));
    EXPECT_EQ(late->journal, (std::vector<std::string>{"T_Late:update"}));

    // A removed stage is never called from the list made before.
    ASSERT_TRUE(target.createCpuPrograms());
    // After the build the front stage is T_Updating, which has the lowest order, 600. Removing it
    // destroys it, so a selection that still pointed to it would lead to a call on a dead object.
    // T_Idle is called again because the list has changed.
    target.removeSubRenderStateInstance(target.getTemplateSubRenderStateList().front());
    updating->journal.clear();
    idle->journal.clear();
    target.updateGpuProgramsParams(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(updating->journal.empty());
    EXPECT_EQ(idle->journal, (std::vector<std::string>{"T_Idle:update"}));
}

// An application's stage that overrides only the update (it knows nothing of the skip) is still
// called per object once its programs are built.
TEST_F(RenderStateTest, AStageThatDoesNotAnswerIsCalledPerObject)
{
    struct ApplicationStage : Vesk::Vantle::SubRenderState
    {
        const Vesk::String& getType() const override { return type; }
        int getExecutionOrder() const override { return 600; }
        void copyFrom(const SubRenderState&) override {}
        // Kept as a member because getType returns a reference, which must stay valid after the
        // call.
        Vesk::String type = "App_Stage";
    };
    EXPECT_TRUE(ApplicationStage().updatesPerObject());
}

// Removal and reset both give stages back to the registered factory: one destroyed by the removal,
// the second by the reset. The light counts and the auto-update flag are settings of the state,
// not of its stages, and outlast the reset.
TEST_F(RenderStateTest, ResetAndRemovalDestroyThroughTheFactoryAndKeepLightCounts)
{
    TestStageFactory* stages = registerFactory("T_Stage", 600);
    RenderState renderState;
    const int counts[3] = {2, 1, 3};
    renderState.setLightCount(counts);
    renderState.setLightCountAutoUpdate(false);
    TestStage* kept = templateOf(stages, renderState);
    TestStage* removed = templateOf(stages, renderState);

    renderState.removeTemplateSubRenderState(removed);
    EXPECT_EQ(stages->destroyedCount, 1);
    // Has the same type name and order as the registered factory but is a different object. Its
    // stage was never added, so asking to remove it must leave the list alone; a match by type
    // name would have removed the kept stage.
    TestStageFactory foreignFactory("T_Stage", 600);
    SubRenderState* foreign = foreignFactory.createInstance();
    renderState.removeTemplateSubRenderState(foreign);
    EXPECT_EQ(renderState.getTemplateSubRenderStateList(), (SubRenderStateList{kept}));

    renderState.reset();
    EXPECT_EQ(stages->destroyedCount, 2);
    EXPECT_TRUE(renderState.getTemplateSubRenderStateList().empty());
    // Starts at zero so that the values 2, 1, 3 can only come from the state.
    int read[3] = {};
    renderState.getLightCount(read);
    EXPECT_EQ(std::vector<int>(read, read + 3), std::vector<int>({2, 1, 3}));
    EXPECT_FALSE(renderState.getLightCountAutoUpdate());
}

TEST_F(RenderStateTest, DestroyingATargetDestroysItsInstancesAndPrograms)
{
    TestStageFactory* stages = registerFactory("T_Stage", 600);
    {
        TargetRenderState target;
        instanceOf(stages, target);
        ASSERT_TRUE(target.createCpuPrograms());
    }
    EXPECT_EQ(stages->destroyedCount, 1);
    EXPECT_TRUE(stages->getInstances().empty());
}

TEST(TargetRenderStateCompare, OrdersByExecutionOrder)
{
    TestStageFactory lowFactory("Low", 100);
    TestStageFactory highFactory("High", 401);
    SubRenderState* low = lowFactory.createInstance();
    SubRenderState* high = highFactory.createInstance();
    EXPECT_LT(TargetRenderState::sSubRenderStateCompare(&low, &high), 0);
    EXPECT_GT(TargetRenderState::sSubRenderStateCompare(&high, &low), 0);
    EXPECT_EQ(TargetRenderState::sSubRenderStateCompare(&low, &low), 0);
}

TEST_F(RenderStateTest, LinkingATemplateWithoutFactoryThrowsAndAddsNothing)
{
    TestStageFactory* kept = registerFactory("T_Kept", 600);
    TestStageFactory orphanFactory("T_Orphan", 700);
    RenderState templates;
    templateOf(kept, templates);
    templates.addTemplateSubRenderState(orphanFactory.createInstance());

    TargetRenderState target(generator().getGenerationContext());
    EXPECT_THROW(target.link(templates, nullptr, nullptr), ItemIdentityException);
    EXPECT_TRUE(target.getTemplateSubRenderStateList().empty());
    EXPECT_EQ(kept->getInstances().size(), 1u) << "the copy of T_Kept was not given back";
}
