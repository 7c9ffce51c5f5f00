/*
 * Runs the HLSL steps around GPU program creation: both CPU entry points go through
 * compactVsOutputs beforehand, and each stage's automatic parameters are bound to its GPU program
 * afterwards.
 */
#include "VeskShaderHLSLProgramProcessor.h"

#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

namespace Vesk::Vantle
{
const String HLSLProgramProcessor::TargetLanguage = "hlsl";

HLSLProgramProcessor::~HLSLProgramProcessor() = default;

bool HLSLProgramProcessor::preCreateGpuPrograms(ProgramSet* programSet)
{
    return compactVsOutputs(programSet->getCpuVertexProgram()->getEntryPointFunction(),
                            programSet->getCpuFragmentProgram()->getEntryPointFunction());
}

bool HLSLProgramProcessor::postCreateGpuPrograms(ProgramSet* programSet)
{
    bindAutoParameters(programSet->getCpuVertexProgram(), programSet->getGpuVertexProgram());
    bindAutoParameters(programSet->getCpuFragmentProgram(), programSet->getGpuFragmentProgram());
    // Success is unconditional here; only the step before creation can report failure.
    return true;
}
} // namespace Vesk::Vantle
