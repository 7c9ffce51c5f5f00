#include "VantleGeneratedPrograms.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskAny.h"

#include "VeskGpuProgram.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderSubRenderState.h"
#include "VeskTechnique.h"

namespace Vesk::Vantle::Tools
{
namespace
{
const char* semanticWord(Parameter::Semantic semantic)
{
    switch (semantic)
    {
    case Parameter::SEMANTIC_NONE:
        return "none";
    case Parameter::SEMANTIC_POSITION:
        return "position";
    case Parameter::SEMANTIC_BLEND_WEIGHTS:
        return "blend_weights";
    case Parameter::SEMANTIC_BLEND_INDICES:
        return "blend_indices";
    case Parameter::SEMANTIC_NORMAL:
        return "normal";
    case Parameter::SEMANTIC_COLOR:
        return "colour";
    case Parameter::SEMANTIC_TEXTURE_COORDINATES:
        return "texcoord";
    case Parameter::SEMANTIC_BINORMAL:
        return "binormal";
    case Parameter::SEMANTIC_TANGENT:
        return "tangent";
    }
    return "none";
}

/// Uniforms, samplers and vertex inputs of the CPU program the GPU program was written from.
void describeInterface(const Program& cpuProgram, GeneratedProgram& program)
{
    for (const UniformParameterPtr& uniform : cpuProgram.getParameters())
    {
        if (uniform->isSampler())
        {
            program.samplers.push_back(GeneratedSampler{uniform->getName(), uniform->getIndex()});
            continue;
        }
        GeneratedUniform described;
        described.name = uniform->getName();
        if (uniform->isAutoConstant())
        {
            if (const auto* definition =
                    GpuProgramParameters::getAutoConstantDefinition(uniform->autoConstantType()))
                described.autoConstant = definition->name;
            described.autoConstantData = uniform->isAutoConstantReal()
                                             ? double(uniform->autoConstantRealData())
                                             : double(uniform->autoConstantIntData());
        }
        program.uniforms.push_back(std::move(described));
    }
    if (cpuProgram.getType() != GPT_VERTEX_PROGRAM || !cpuProgram.getEntryPointFunction())
        return;
    for (const ParameterPtr& input : cpuProgram.getEntryPointFunction()->getInputParameters())
        program.vertexInputs.push_back(GeneratedVertexInput{
            input->getName(), semanticWord(input->getSemantic()), input->getIndex()});
}

std::optional<GeneratedProgram> describeProgram(const GpuProgramPtr& gpuProgram,
                                                const Program* cpuProgram)
{
    if (!gpuProgram)
        return std::nullopt;
    GeneratedProgram program;
    program.name = gpuProgram->getName();
    program.type = gpuProgram->getType() == GPT_VERTEX_PROGRAM ? "vertex" : "fragment";
    program.language = gpuProgram->getLanguage();
    program.source = gpuProgram->getSource();
    program.entryPoint = gpuProgram->getParameter("entry_point");
    program.target = gpuProgram->getParameter("target");
    program.profiles = gpuProgram->getParameter("profiles");
    if (cpuProgram)
    {
        for (size_t i = 0; i < cpuProgram->getDependencyCount(); ++i)
            program.dependencies.push_back(cpuProgram->getDependency(unsigned(i)));
        describeInterface(*cpuProgram, program);
    }
    return program;
}

unsigned short techniqueIndex(const Technique& technique)
{
    const Material* material = technique.getParent();
    if (material)
        for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
            if (material->getTechnique(i) == &technique)
                return i;
    return 0;
}
} // namespace

TargetRenderState* findTargetRenderState(const Pass& destinationPass)
{
    const Any& value =
        destinationPass.getUserObjectBindings().getUserAny(ShaderGenerator::SGPass::UserKey);
    if (value.isEmpty())
        return nullptr;
    const auto* entry = any_cast<ShaderGenerator::SGPass*>(value);
    return entry ? entry->getTargetRenderState() : nullptr;
}

std::vector<GeneratedPass> describeGeneratedTechnique(const Technique& technique)
{
    std::vector<GeneratedPass> passes;
    for (unsigned short i = 0; i < technique.getNumPasses(); ++i)
    {
        const Pass& pass = *technique.getPass(i);
        GeneratedPass described;
        described.material = technique.getParent() ? technique.getParent()->getName() : String();
        described.technique = techniqueIndex(technique);
        described.scheme = technique.getSchemeName();
        described.pass = i;

        const Program* cpuVertex = nullptr;
        const Program* cpuFragment = nullptr;
        if (TargetRenderState* state = findTargetRenderState(pass))
        {
            for (const SubRenderState* stage : state->getTemplateSubRenderStateList())
                described.stages.push_back(stage->getType());
            if (const ProgramSet* programs = state->getProgramSet())
            {
                cpuVertex = programs->getCpuVertexProgram();
                cpuFragment = programs->getCpuFragmentProgram();
            }
        }
        described.vertexProgram = describeProgram(pass.getVertexProgram(), cpuVertex);
        described.fragmentProgram = describeProgram(pass.getFragmentProgram(), cpuFragment);
        passes.push_back(std::move(described));
    }
    return passes;
}
} // namespace Vesk::Vantle::Tools
