// The alpha test stage: each compare function of the pass becomes its library function on the
// final fragment alpha, with the pass's value as the reference; a pass whose test always passes
// gets no stage, and the destination pass's own test is switched off.

#include "FFPStageTestSupport.h"

#include "VeskShaderFFPAlphaTest.h"

namespace FFPTests
{
namespace
{
class AlphaTestBench : public StageBench
{
public:
    ~AlphaTestBench() override { mAlphaTestFactory.destroyAllInstances(); }

    /// The transform and colour stages, then the alpha test as the builder offers it.
    bool addStages()
    {
        add(create<FFPTransform>(mTransformFactory));
        add(create<FFPColour>(mColourFactory));
        return add(create<FFPAlphaTest>(mAlphaTestFactory));
    }

    FFPAlphaTestFactory mAlphaTestFactory;
};

TEST(FFPAlphaTest, EachCompareFunctionTestsTheFinalAlphaAgainstThePassValue)
{
    struct Case
    {
        CompareFunction function;
        const char* call;
    };
    const Case cases[] = {
        {CMPF_ALWAYS_FAIL, "[500,0] FFP_AlphaTest_Never(77.0, oColor_0.w)"},
        {CMPF_LESS, "[500,0] FFP_AlphaTest_Less(77.0, oColor_0.w)"},
        {CMPF_LESS_EQUAL, "[500,0] FFP_AlphaTest_LessEqual(77.0, oColor_0.w)"},
        {CMPF_EQUAL, "[500,0] FFP_AlphaTest_Equal(77.0, oColor_0.w)"},
        {CMPF_NOT_EQUAL, "[500,0] FFP_AlphaTest_NotEqual(77.0, oColor_0.w)"},
        {CMPF_GREATER_EQUAL, "[500,0] FFP_AlphaTest_GreaterEqual(77.0, oColor_0.w)"},
        {CMPF_GREATER, "[500,0] FFP_AlphaTest_Greater(77.0, oColor_0.w)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        AlphaTestBench bench;
        bench.mSrcPass.setAlphaRejectSettings(c.function, 77);
        bench.mDstPass.setAlphaRejectSettings(c.function, 77);
        ASSERT_TRUE(bench.addStages());
        ASSERT_TRUE(bench.generate());
        const Lines body = bench.psBody();
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body.back(), c.call) << joined(body);
        EXPECT_EQ(dependencies(bench.fs()).back(), "FFPLib_AlphaTest");
        EXPECT_EQ(bench.mDstPass.getAlphaRejectFunction(), CMPF_ALWAYS_PASS);
    }
}

TEST(FFPAlphaTest, APassThatAlwaysPassesGetsNoStage)
{
    AlphaTestBench bench;
    bench.mSrcPass.setAlphaRejectSettings(CMPF_ALWAYS_PASS, 200);
    EXPECT_FALSE(bench.addStages());
    ASSERT_TRUE(bench.generate());
    EXPECT_EQ(joined(bench.psBody()).find("AlphaTest"), std::string::npos);
}
} // namespace
} // namespace FFPTests
