#include "VeskShaderGLSLProgramProcessor.h"

#include "VeskException.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

namespace Vesk::Vantle
{
const String GLSLProgramProcessor::TargetLanguage = "glsl";

GLSLProgramProcessor::~GLSLProgramProcessor() = default;

bool GLSLProgramProcessor::preCreateGpuPrograms(ProgramSet* programSet)
{
    return compactVsOutputs(programSet->getCpuVertexProgram()->getEntryPointFunction(),
                            programSet->getCpuFragmentProgram()->getEntryPointFunction());
}

bool GLSLProgramProcessor::postCreateGpuPrograms(ProgramSet* programSet)
{
    bindSubShaders(programSet->getCpuVertexProgram(), programSet->getGpuVertexProgram());
    return true;
}

void GLSLProgramProcessor::bindSubShaders(Program* program, GpuProgramPtr gpuProgram)
{
    VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Binding needs the engine's GPU programs",
                "GLSLProgramProcessor::bindSubShaders");
}

void GLSLProgramProcessor::bindTextureSamplers(Program* program, GpuProgramPtr gpuProgram)
{
    VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Binding needs the engine's GPU programs",
                "GLSLProgramProcessor::bindTextureSamplers");
}
} // namespace Vesk::Vantle
