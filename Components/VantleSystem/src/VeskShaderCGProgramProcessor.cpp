/*
 * Compacts the vertex outputs against the fragment entry point before the GPU programs are
 * created, and binds both programs' auto parameters once they exist.
 */
#include "VeskShaderCGProgramProcessor.h"

#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

namespace Vesk::Vantle
{
const String CGProgramProcessor::TargetLanguage = "cg";

CGProgramProcessor::~CGProgramProcessor() = default;

bool CGProgramProcessor::preCreateGpuPrograms(ProgramSet* programSet)
{
    // Both CPU programs must already be in the set; the compaction's result is the caller's
    // answer.
    return compactVsOutputs(programSet->getCpuVertexProgram()->getEntryPointFunction(),
                            programSet->getCpuFragmentProgram()->getEntryPointFunction());
}

bool CGProgramProcessor::postCreateGpuPrograms(ProgramSet* programSet)
{
    bindAutoParameters(programSet->getCpuVertexProgram(), programSet->getGpuVertexProgram());
    bindAutoParameters(programSet->getCpuFragmentProgram(), programSet->getGpuFragmentProgram());
    return true;
}
} // namespace Vesk::Vantle
