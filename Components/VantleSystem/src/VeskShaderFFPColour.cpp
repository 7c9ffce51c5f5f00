/*
 * Carries the diffuse and specular colours from the vertex inputs through both programs to the
 * fragment outputs. A set of stage flags says which of these parameters are wanted;
 * resolveParameters declares them, letting a colour that enters the vertex program pull in the
 * links up to the fragment input. addFunctionInvocations then copies input to output in each
 * program, with a constant colour in place of an input that was not declared. Parameters therefore
 * have to be resolved before invocations are added, and the null or non-null members are how the
 * first step tells the second what exists.
 */
#include "VeskShaderFFPColour.h"

#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderScriptGrammar.h"

namespace Vesk::Vantle
{
namespace
{
/// "FFP_Construct"(value four times -> colour): a colour that no program input provides.
void addConstructInvocation(Function* function, int group, int& internalCounter, float value,
                            const ParameterPtr& colour)
{
    // The counter is held by reference and goes up by one for each invocation, so calls within a
    // group are numbered in the order they are added. A construct gets a lower number than the
    // assign that reads its local.
    InvocationBuilder construct(function, "FFP_Construct", group, internalCounter++);
    for (int component = 0; component < 4; ++component)
        construct.in(ParameterFactory::createConstParamFloat(value));
    construct.out(colour);
}

void addAssignInvocation(Function* function, int group, int& internalCounter,
                         const ParameterPtr& from, const ParameterPtr& to)
{
    InvocationBuilder(function, "FFP_Assign", group, internalCounter++).in(from).out(to);
}

/// The colour of that index and content as the function reads it: its input when declared,
/// else a local built with the given value.
ParameterPtr colourOrConstructedLocal(Function* function, const ParameterPtr& input, int index,
                                      Parameter::Content content, float value, int group,
                                      int& internalCounter)
{
    if (input)
        return input;
    // The local belongs to the function passed in, so the vertex and the fragment program each
    // construct their own when both lack the input.
    ParameterPtr local =
        function->resolveLocalParameter(Parameter::SEMANTIC_COLOR, index, content, GCT_FLOAT4);
    addConstructInvocation(function, group, internalCounter, value, local);
    return local;
}
} // namespace

const String FFPColour::Type = "FFP_Colour";

// With this default and no other flag, no vertex colour is declared, the fragment diffuse input
// stays null, and the fragment program writes a constructed colour of 1, 1, 1, 1.
FFPColour::FFPColour() : mResolveStageFlags(PsOutputDiffuse) {}

const String& FFPColour::getType() const
{
    return Type;
}

int FFPColour::getExecutionOrder() const
{
    return FSO_COLOUR;
}

void FFPColour::copyFrom(const SubRenderState& rhs)
{
    // Only the settings are copied. The parameters belong to the programs they were resolved in,
    // so the copy needs its own resolveParameters call. The cast is unchecked and needs rhs to be
    // an FFPColour.
    const auto& other = static_cast<const FFPColour&>(rhs);
    setResolveStageFlags(other.getResolveStageFlags());
    mFlatShading = other.mFlatShading;
}

bool FFPColour::preAddToRenderState(RenderState*, Pass* srcPass, Pass*)
{
    // Tracking means the vertex colour feeds the material, so it has to be declared as an input.
    // The flag is only added here: a pass without tracking does not clear one that was set before.
    if (srcPass->getVertexColourTracking() != 0)
        addResolveStageMask(VsInputDiffuse);
    // Kept until resolveParameters, because the programs that need it are not at hand here.
    mFlatShading = srcPass->getShadingMode() == SO_FLAT;
    return true;
}

bool FFPColour::resolveParameters(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
    // Flat shading as the reference draws it: the colours of a triangle are its provoking
    // vertex's.
    programSet->getCpuVertexProgram()->setFlatColours(mFlatShading);
    programSet->getCpuFragmentProgram()->setFlatColours(mFlatShading);
    const Parameter::Semantic colour = Parameter::SEMANTIC_COLOR;
    const Parameter::Content diffuse = Parameter::CONTENT_COLOR_DIFFUSE;
    const Parameter::Content specular = Parameter::CONTENT_COLOR_SPECULAR;

    // The flags start a chain. With VsInputDiffuse and PsOutputDiffuse set, the vertex input is
    // resolved, which asks for the vertex output, which asks for the fragment input, and all four
    // diffuse parameters exist without the two middle flags.
    if (mResolveStageFlags & VsInputDiffuse)
        mVSInputDiffuse = vsMain->resolveInputParameter(colour, 0, diffuse, GCT_FLOAT4);
    if (mResolveStageFlags & VsInputSpecular)
        mVSInputSpecular = vsMain->resolveInputParameter(colour, 1, specular, GCT_FLOAT4);

    // A colour the vertex program reads is always passed on, and a colour it writes is always
    // read by the fragment program.
    if (mVSInputDiffuse || (mResolveStageFlags & VsOutputDiffuse))
        mVSOutputDiffuse = vsMain->resolveOutputParameter(colour, 0, diffuse, GCT_FLOAT4);
    if (mVSInputSpecular || (mResolveStageFlags & VsOutputSpecular))
        mVSOutputSpecular = vsMain->resolveOutputParameter(colour, 1, specular, GCT_FLOAT4);

    if (mVSOutputDiffuse || (mResolveStageFlags & PsInputDiffuse))
        mPSInputDiffuse = psMain->resolveInputParameter(colour, 0, diffuse, GCT_FLOAT4);
    if (mVSOutputSpecular || (mResolveStageFlags & PsInputSpecular))
        mPSInputSpecular = psMain->resolveInputParameter(colour, 1, specular, GCT_FLOAT4);

    // Only the fragment outputs can fail the stage. A null input is a valid state, since
    // addFunctionInvocations replaces it with a constructed local.
    if (mResolveStageFlags & PsOutputDiffuse)
    {
        mPSOutputDiffuse = psMain->resolveOutputParameter(colour, 0, diffuse, GCT_FLOAT4);
        if (!mPSOutputDiffuse)
            return false;
    }
    if (mResolveStageFlags & PsOutputSpecular)
    {
        mPSOutputSpecular = psMain->resolveOutputParameter(colour, 1, specular, GCT_FLOAT4);
        return static_cast<bool>(mPSOutputSpecular);
    }
    return true;
}

bool FFPColour::resolveDependencies(ProgramSet* programSet)
{
    programSet->getCpuVertexProgram()->addDependency("FFPLib_Common");
    programSet->getCpuFragmentProgram()->addDependency("FFPLib_Common");
    return true;
}

bool FFPColour::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();
    const Parameter::Content diffuse = Parameter::CONTENT_COLOR_DIFFUSE;
    const Parameter::Content specular = Parameter::CONTENT_COLOR_SPECULAR;

    int internalCounter = 0;
    const ParameterPtr vsDiffuse = colourOrConstructedLocal(
        vsMain, mVSInputDiffuse, 0, diffuse, 1.0f, VertexGroup::kColour, internalCounter);
    if (mVSOutputDiffuse)
        addAssignInvocation(vsMain, VertexGroup::kColour, internalCounter, vsDiffuse,
                            mVSOutputDiffuse);
    const ParameterPtr vsSpecular = colourOrConstructedLocal(
        vsMain, mVSInputSpecular, 1, specular, 0.0f, VertexGroup::kColour, internalCounter);
    if (mVSOutputSpecular)
        addAssignInvocation(vsMain, VertexGroup::kColour, internalCounter, vsSpecular,
                            mVSOutputSpecular);

    // The fragment calls go into another function and another group, so their numbering starts
    // again at 0.
    internalCounter = 0;
    const ParameterPtr psDiffuse = colourOrConstructedLocal(
        psMain, mPSInputDiffuse, 0, diffuse, 1.0f, FragmentGroup::kColourBegin, internalCounter);
    // Fetched even when the fragment program has no specular output, because the addition at the
    // end reads it.
    const ParameterPtr psSpecular = colourOrConstructedLocal(
        psMain, mPSInputSpecular, 1, specular, 0.0f, FragmentGroup::kColourBegin, internalCounter);
    if (mPSOutputDiffuse)
        addAssignInvocation(psMain, FragmentGroup::kColourBegin, internalCounter, psDiffuse,
                            mPSOutputDiffuse);
    if (mPSOutputSpecular)
        addAssignInvocation(psMain, FragmentGroup::kColourBegin, internalCounter, psSpecular,
                            mPSOutputSpecular);

    // The separate specular colour is added after texturing, as the fixed-function pipeline
    // does; its own group keeps it behind every texturing invocation.
    if (mPSOutputDiffuse && psSpecular)
    {
        // The mask keeps alpha out of the sum: diffuse 0.5, 0.5, 0.5, 0.8 plus specular 0.2, 0.2,
        // 0.2 gives 0.7, 0.7, 0.7 and alpha still 0.8. With a constructed specular of 0 the call
        // changes nothing.
        InvocationBuilder(psMain, "FFP_Add", FragmentGroup::kColourEnd, 0)
            .in(mPSOutputDiffuse, kMaskXYZ)
            .in(psSpecular, kMaskXYZ)
            .out(mPSOutputDiffuse, kMaskXYZ);
    }
    return true;
}

const String& FFPColourFactory::getType() const
{
    return FFPColour::Type;
}

// colour_stage ffp
const ScriptGrammar::Line ScriptGrammar::COLOUR_LINE{
    "colour_stage", "ffp", &FFPColour::Type, {}, 0};

SubRenderState* FFPColourFactory::createInstance(ScriptCompiler* compiler,
                                                 PropertyAbstractNode* prop, Pass*)
{
    // The line has no values, so whether it could be read is all there is to check. A failed read
    // gives null, not a stage with defaults.
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::COLOUR_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void FFPColourFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    // Neither the stage flags nor the shading mode are written, as the line has no place for them.
    // The shading mode is taken from the pass again in preAddToRenderState; flags set by other
    // callers are not restored by the script.
    ScriptGrammar::LineWriter(ser, ScriptGrammar::COLOUR_LINE);
}

SubRenderState* FFPColourFactory::createInstanceImpl()
{
    return new FFPColour;
}
} // namespace Vesk::Vantle
