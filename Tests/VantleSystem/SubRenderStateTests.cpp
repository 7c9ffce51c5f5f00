/*
 * Checks how a SubRenderState runs its build steps, how assignment links it to a template, and how
 * its factory tracks the instances it made. Stages come from a TestStageFactory, whose journal
 * records the steps and whose counter records destructions. Assigning a template to a stage copies
 * its settings and enters the stage in the template's accessor, and several tests follow that link
 * through reassignment, destruction and refused copies.
 */
#include "VantleTestStages.h"

#include "VeskException.h"
#include "VeskShaderSubRenderState.h"

#include <gtest/gtest.h>

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::FailingStep;
using VantleTest::TestStage;
using VantleTest::TestStageFactory;

namespace
{
// The cast is unchecked and relies on the factory producing TestStage objects. The factory keeps
// track of the stage, which is destroyed through it and not with delete.
TestStage* createStage(TestStageFactory& factory)
{
    return static_cast<TestStage*>(factory.createInstance());
}
} // namespace

// A failing step is journalled too, so it is the last entry and no later step may run. With
// Dependencies failing, the journal has two entries and the result is false.
TEST(SubRenderState, ResolutionStopsAtTheFirstFailingStep)
{
    struct Case
    {
        FailingStep failing;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {FailingStep::None, true, {"T:parameters", "T:dependencies", "T:invocations"}},
        {FailingStep::Parameters, false, {"T:parameters"}},
        {FailingStep::Dependencies, false, {"T:parameters", "T:dependencies"}},
        {FailingStep::Invocations, false, {"T:parameters", "T:dependencies", "T:invocations"}},
    };
    for (const Case& c : cases)
    {
        // A new factory for each case starts with an empty journal, so the calls can be compared
        // as a whole.
        TestStageFactory factory("T", 700);
        TestStage* stage = createStage(factory);
        stage->failingStep = c.failing;
        EXPECT_EQ(stage->createCpuSubPrograms(nullptr), c.result);
        EXPECT_EQ(factory.journal, c.calls);
    }
}

TEST(SubRenderState, DefaultStepsSucceedWithoutTouchingTheProgramSet)
{
    // Leaves the build steps and preAddToRenderState at their defaults, which are what is being
    // tested.
    struct PlainStage : SubRenderState
    {
        const String& getType() const override
        {
            static const String type = "Plain";
            return type;
        }
        int getExecutionOrder() const override { return 0; }
        void copyFrom(const SubRenderState&) override {}
    } stage;
    // A null program set would crash any step that touched it.
    EXPECT_TRUE(stage.createCpuSubPrograms(nullptr));
    EXPECT_TRUE(stage.preAddToRenderState(nullptr, nullptr, nullptr));
}

TEST(SubRenderState, AssignmentCopiesSettingsAndTracksInstances)
{
    TestStageFactory factory("T", 700);
    TestStage* templateStage = createStage(factory);
    templateStage->setting = 42;
    TestStage* first = createStage(factory);
    TestStage* second = createStage(factory);

    *first = *templateStage;
    *second = *templateStage;

    EXPECT_EQ(first->setting, 42);
    SubRenderStateAccessorPtr accessor = templateStage->getAccessor();
    EXPECT_EQ(accessor->getTemplateSubRenderState(), templateStage);
    // The set holds the stages assigned from the template, not the template itself.
    EXPECT_EQ(accessor->getSubRenderStateInstanceSet(), (SubRenderStateSet{first, second}));

    factory.destroyInstance(first);
    EXPECT_EQ(accessor->getSubRenderStateInstanceSet(), (SubRenderStateSet{second}));

    // The instance keeps the accessor alive after its template is gone.
    std::weak_ptr<SubRenderStateAccessor> watched = accessor;
    // The test's own reference has to go first, otherwise it would keep the accessor alive and the
    // checks below would say nothing about the instance.
    accessor.reset();
    factory.destroyInstance(templateStage);
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->getSubRenderStateInstanceSet(), (SubRenderStateSet{second}));
    factory.destroyInstance(second);
    EXPECT_TRUE(watched.expired());
}

TEST(SubRenderState, ReassignmentMovesTheInstanceToTheNewTemplate)
{
    TestStageFactory factory("T", 700);
    TestStage* oldTemplate = createStage(factory);
    TestStage* newTemplate = createStage(factory);
    TestStage* instance = createStage(factory);

    *instance = *oldTemplate;
    *instance = *newTemplate;
    *instance = *newTemplate;

    // An instance belongs to one template at a time: the second assignment takes it out of the old
    // set, and repeating the same assignment neither drops it nor adds it twice.
    EXPECT_TRUE(oldTemplate->getAccessor()->getSubRenderStateInstanceSet().empty());
    EXPECT_EQ(newTemplate->getAccessor()->getSubRenderStateInstanceSet(),
              (SubRenderStateSet{instance}));
}

TEST(SubRenderState, AssignmentBetweenTypesThrowsAndKeepsTheTarget)
{
    TestStageFactory fogFactory("FFP_Fog", 500);
    TestStageFactory colourFactory("FFP_Colour", 200);
    TestStage* fog = createStage(fogFactory);
    fog->setting = 7;
    TestStage* colour = createStage(colourFactory);
    colour->setting = 3;

    try
    {
        *colour = *fog;
        FAIL() << "no exception";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_EQ(e.getNumber(), 2);
        EXPECT_EQ(e.getSource(), "SubRenderState::operator=");
        EXPECT_EQ(e.getDescription(), "Can not copy sub render states of different types !!");
        EXPECT_EQ(e.getFile(), "Components/VantleSystem/src/VeskShaderSubRenderState.cpp");
    }
    // The type check has to come before any copying or registration, so the target keeps 3 instead
    // of 7 and does not appear in the accessor of fog.
    EXPECT_EQ(colour->setting, 3);
    EXPECT_TRUE(fog->getAccessor()->getSubRenderStateInstanceSet().empty());
}

TEST(SubRenderStateFactory, DestroysOnlyItsOwnLiveInstances)
{
    TestStageFactory factory("T", 700);
    TestStageFactory otherFactory("T", 700);
    TestStage* stage = createStage(factory);
    TestStage* foreign = createStage(otherFactory);

    factory.destroyInstance(stage);
    // The stage is already destroyed here, so the factory has to look for the pointer among its
    // live instances before using it. The foreign stage has the same type name but belongs to
    // another factory, and is passed over in the same way.
    factory.destroyInstance(stage);
    factory.destroyInstance(foreign);

    EXPECT_EQ(factory.destroyedCount, 1);
    EXPECT_EQ(otherFactory.destroyedCount, 0);
    EXPECT_EQ(otherFactory.getInstances(), (SubRenderStateSet{foreign}));

    TestStageFactory emptyFactory("T", 700);
    emptyFactory.destroyAllInstances();
    EXPECT_TRUE(emptyFactory.getInstances().empty());
    EXPECT_EQ(emptyFactory.destroyedCount, 0);
}

TEST(SubRenderStateFactory, DefaultScriptHookDeclines)
{
    TestStageFactory factory("T", 700);
    // The base factory answers a script request with null and registers no instance.
    EXPECT_EQ(factory.createInstance(nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(factory.getInstances().empty());
}

TEST(SubRenderState, FixedFunctionOrdersAreTheFiveStagePositions)
{
    for (int order : {100, 200, 300, 400, 500})
        EXPECT_TRUE(isFFPStageOrder(order)) << order;
    // 99 and 401 lie next to accepted orders and rule out a plain range check, while 0 and 600
    // rule out a mere test for multiples of 100.
    for (int order : {0, 99, 401, 600})
        EXPECT_FALSE(isFFPStageOrder(order)) << order;
}
