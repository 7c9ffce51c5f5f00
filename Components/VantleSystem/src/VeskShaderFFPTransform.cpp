/*
 * Adds the vertex position transform to a generated program as one library call, which takes the
 * world-view-projection matrix and the object-space position and fills the projective-space
 * output. Parameters are resolved on the vertex entry point first and the call is added last. The
 * factory creates this sub-state from a material script line and writes it back through the same
 * grammar entry, so both directions stay in step.
 */
#include "VeskShaderFFPTransform.h"

#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"

namespace Vesk::Vantle
{
const String FFPTransform::Type = "FFP_Transform";

const String& FFPTransform::getType() const
{
    return Type;
}

int FFPTransform::getExecutionOrder() const
{
    return FSO_TRANSFORM;
}

// Stays empty because createCpuSubPrograms works from the program set alone and reads no member.
void FFPTransform::copyFrom(const SubRenderState&) {}

bool FFPTransform::createCpuSubPrograms(ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Function* vsEntry = vsProgram->getEntryPointFunction();

    // Each parameter is checked before the dependency and the call are added, so a false return
    // leaves no call with a null operand behind.
    UniformParameterPtr wvpMatrix = StageInputs::worldViewProjMatrix(vsProgram);
    if (!wvpMatrix)
        return false;

    ParameterPtr positionIn = StageInputs::objectPosition(vsEntry);
    if (!positionIn)
        return false;

    ParameterPtr positionOut = vsEntry->resolveOutputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_PROJECTIVE_SPACE, GCT_FLOAT4);
    if (!positionOut)
        return false;

    vsProgram->addDependency("FFPLib_Transform");

    // Operands appear in the generated call in this order, so matrix, position and output must
    // match the parameter order of the library function.
    InvocationBuilder(vsEntry, "FFP_Transform", VertexGroup::kTransform, 0)
        .in(wvpMatrix)
        .in(positionIn)
        .out(positionOut);
    return true;
}

const String& FFPTransformFactory::getType() const
{
    return FFPTransform::Type;
}

// transform_stage ffp
const ScriptGrammar::Line ScriptGrammar::TRANSFORM_LINE{
    "transform_stage", "ffp", &FFPTransform::Type, {}, 0};

SubRenderState* FFPTransformFactory::createInstance(ScriptCompiler* compiler,
                                                    PropertyAbstractNode* prop, Pass*)
{
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::TRANSFORM_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void FFPTransformFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    ScriptGrammar::LineWriter(ser, ScriptGrammar::TRANSFORM_LINE);
}

SubRenderState* FFPTransformFactory::createInstanceImpl()
{
    return new FFPTransform;
}
} // namespace Vesk::Vantle
