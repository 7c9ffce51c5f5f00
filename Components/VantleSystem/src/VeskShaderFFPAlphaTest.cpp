/*
 * Moves a pass's alpha rejection into the generated fragment program. preAddToRenderState takes
 * the compare and the reference from the source pass, declines the stage when the compare always
 * passes, and otherwise switches the destination pass to CMPF_ALWAYS_PASS. resolveParameters then
 * fetches the diffuse colour output, and addFunctionInvocations adds one library call that reads
 * its alpha, so resolving has to come first.
 */
#include "VeskShaderFFPAlphaTest.h"

#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

namespace Vesk::Vantle
{
static_assert(FSO_FOG < kAlphaTestStageOrder,
              "the alpha test stage runs after the last fixed-function stage");

namespace
{
/// The library function of a compare; null for the one that always passes (no stage).
const char* alphaTestFunction(CompareFunction function)
{
    switch (function)
    {
    case CMPF_ALWAYS_FAIL:
        return "FFP_AlphaTest_Never";
    case CMPF_LESS:
        return "FFP_AlphaTest_Less";
    case CMPF_LESS_EQUAL:
        return "FFP_AlphaTest_LessEqual";
    case CMPF_EQUAL:
        return "FFP_AlphaTest_Equal";
    case CMPF_NOT_EQUAL:
        return "FFP_AlphaTest_NotEqual";
    case CMPF_GREATER_EQUAL:
        return "FFP_AlphaTest_GreaterEqual";
    case CMPF_GREATER:
        return "FFP_AlphaTest_Greater";
    case CMPF_ALWAYS_PASS:
        break;
    }
    // Reached for CMPF_ALWAYS_PASS and for a value outside the enumerators; both callers take the
    // null as "no stage".
    return nullptr;
}
} // namespace

const String FFPAlphaTest::Type = "FFP_AlphaTest";

const String& FFPAlphaTest::getType() const
{
    return Type;
}

int FFPAlphaTest::getExecutionOrder() const
{
    return kAlphaTestStageOrder;
}

void FFPAlphaTest::copyFrom(const SubRenderState& rhs)
{
    // The cast is unchecked, so rhs has to be an FFPAlphaTest. The resolved output is not copied:
    // a copy has to resolve its own.
    const auto& other = static_cast<const FFPAlphaTest&>(rhs);
    mFunction = other.mFunction;
    mReference = other.mReference;
}

void FFPAlphaTest::setAlphaRejection(CompareFunction function, unsigned char value)
{
    mFunction = function;
    mReference = value;
}

bool FFPAlphaTest::preAddToRenderState(RenderState*, Pass* srcPass, Pass* dstPass)
{
    setAlphaRejection(srcPass->getAlphaRejectFunction(), srcPass->getAlphaRejectValue());
    // This test runs before the destination pass is touched, so a declined stage leaves that
    // pass's settings as they were.
    if (alphaTestFunction(mFunction) == nullptr)
        return false;
    // The programs test the pass; a render system's own alpha test must not test it again.
    dstPass->setAlphaRejectSettings(CMPF_ALWAYS_PASS, 0);
    return true;
}

bool FFPAlphaTest::resolveParameters(ProgramSet* programSet)
{
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
    mPSOutDiffuse = psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    return static_cast<bool>(mPSOutDiffuse);
}

bool FFPAlphaTest::resolveDependencies(ProgramSet* programSet)
{
    programSet->getCpuFragmentProgram()->addDependency("FFPLib_AlphaTest");
    return true;
}

bool FFPAlphaTest::addFunctionInvocations(ProgramSet* programSet)
{
    // The compare picks the function and the reference becomes a constant argument: CMPF_GREATER
    // with 128 gives FFP_AlphaTest_Greater called with 128.0 and the w component of the diffuse
    // output.
    const char* function = alphaTestFunction(mFunction);
    if (function == nullptr)
        return refuse("the alpha test always passes and adds nothing");
    // The reference as the pass gives it, 0..255: a whole number is written exactly, and the
    // library divides it into the float GL compares with.
    InvocationBuilder(programSet->getCpuFragmentProgram()->getEntryPointFunction(), function,
                      FragmentGroup::kAlphaTest, 0)
        .in(ParameterFactory::createConstParamFloat(static_cast<float>(mReference)))
        .in(mPSOutDiffuse, Operand::MASK_W);
    return true;
}

const String& FFPAlphaTestFactory::getType() const
{
    return FFPAlphaTest::Type;
}

SubRenderState* FFPAlphaTestFactory::createInstanceImpl()
{
    return new FFPAlphaTest;
}
} // namespace Vesk::Vantle
