/*
 * Turns a technique's passes into plain records of the programs they draw with.
 * describeGeneratedTechnique walks the passes, asks findTargetRenderState for the generator's
 * state stored on each one, and hands the GPU program and, where there is one, the CPU program to
 * describeProgram. Name, text and compile settings come from the GPU program; uniforms, samplers,
 * vertex inputs and dependencies come from the CPU program, with explicit locations and bindings
 * read back out of the generated text.
 */
#include "VantleGeneratedPrograms.h"
#include "VantleTargets.h"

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

#include <cctype>
#include <map>
#include <sstream>

namespace Vesk::Vantle::Tools
{
namespace
{
// The words are string literals, so the pointer stays valid for the whole run. A value outside the
// listed semantics falls through the switch to the last return and is also "none".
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

/// The generic attribute location of a vertex input in the targets without a fixed function,
/// as the GL render system binds each semantic: vertex 0, normal 1, colour 2, secondary colour
/// 3, tangent 4, binormal 5, texture coordinates 0..7 at 6..13; -1 for what has none.
int attributeLocation(Parameter::Semantic semantic, int index)
{
    switch (semantic)
    {
    case Parameter::SEMANTIC_POSITION:
        return 0;
    case Parameter::SEMANTIC_NORMAL:
        return 1;
    case Parameter::SEMANTIC_COLOR:
        return index <= 1 ? 2 + index : -1;
    case Parameter::SEMANTIC_TANGENT:
        return 4;
    case Parameter::SEMANTIC_BINORMAL:
        return 5;
    case Parameter::SEMANTIC_TEXTURE_COORDINATES:
        return index <= 7 ? 6 + index : -1;
    case Parameter::SEMANTIC_NONE:
    case Parameter::SEMANTIC_BLEND_WEIGHTS:
    case Parameter::SEMANTIC_BLEND_INDICES:
        break;
    }
    return -1;
}

/// What follows "#version" on the first line of a GLSL text, or empty.
String versionOf(const String& source)
{
    // An rfind that may match only at position 0 is a starts-with test, so a directive further
    // down is not seen. "#version 330 core" gives "330 core".
    const String directive = "#version ";
    if (source.rfind(directive, 0) != 0)
        return String();
    // Without a line break find returns npos; the count is then far too large and substr stops at
    // the end of the text.
    String version = source.substr(directive.size(), source.find('\n') - directive.size());
    // Trims trailing blanks and the carriage return of a CRLF text. The cast is needed because
    // isspace is undefined for a negative char.
    while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back())))
        version.pop_back();
    return version;
}

/// The explicit `layout(location = N)` or `layout(binding = N)` of each uniform the text
/// declares, by name: "layout(location = 3) uniform vec4 name;".
std::map<String, int> explicitUniformLayout(const String& source, const String& qualifier)
{
    std::map<String, int> layout;
    const String opening = "layout(" + qualifier + " = ";
    std::istringstream lines(source);
    for (String line; std::getline(lines, line);)
    {
        // A line counts when it starts with the exact opening; an indented or differently spaced
        // declaration is passed over.
        if (line.rfind(opening, 0) != 0)
            continue;
        // For "layout(location = 3) uniform vec4 name[4];" the words are 3, ")", "uniform", "vec4"
        // and "name[4];". Reading the number stops at the bracket, so close gets ")" as a word of
        // its own, and the name is cut to "name" below.
        std::istringstream words(line.substr(opening.size()));
        int value = -1;
        String close, storage, type, name;
        if (!(words >> value >> close >> storage >> type >> name) || close != ")" ||
            storage != "uniform")
            continue;
        name = name.substr(0, name.find_first_of(";["));
        // emplace keeps the first value when a name is declared twice.
        layout.emplace(name, value);
    }
    return layout;
}

/// Uniforms, samplers and vertex inputs of the CPU program the GPU program was written from.
void describeInterface(const Program& cpuProgram, GeneratedProgram& program)
{
    // The record's source and language must be filled in before this call, since the layouts and
    // the attribute rule are read from them.
    const std::map<String, int> locations = explicitUniformLayout(program.source, "location");
    const std::map<String, int> bindings = explicitUniformLayout(program.source, "binding");
    auto layoutOf = [](const std::map<String, int>& layout, const String& name)
    {
        auto found = layout.find(name);
        return found == layout.end() ? -1 : found->second;
    };
    for (const UniformParameterPtr& uniform : cpuProgram.getParameters())
    {
        if (uniform->isSampler())
        {
            program.samplers.push_back(GeneratedSampler{uniform->getName(), uniform->getIndex(),
                                                        layoutOf(bindings, uniform->getName())});
            continue;
        }
        GeneratedUniform described;
        described.name = uniform->getName();
        described.location = layoutOf(locations, described.name);
        // An auto constant whose type has no definition keeps the default name but still gets its
        // data, stored as a double whether the engine holds it as a real or an integer.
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
    // A fragment program, or one without an entry function, ends here with its uniforms and
    // samplers and no vertex inputs.
    if (cpuProgram.getType() != GPT_VERTEX_PROGRAM || !cpuProgram.getEntryPointFunction())
        return;
    // A language that findTargetLanguage does not know counts as one without attribute locations,
    // so its inputs get -1.
    const TargetLanguage* target = findTargetLanguage(program.language);
    const bool byLocation = target && target->attributeLocations;
    for (const ParameterPtr& input : cpuProgram.getEntryPointFunction()->getInputParameters())
        program.vertexInputs.push_back(GeneratedVertexInput{
            input->getName(), semanticWord(input->getSemantic()), input->getIndex(),
            byLocation ? attributeLocation(input->getSemantic(), input->getIndex()) : -1});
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
    program.version = versionOf(program.source);
    program.entryPoint = gpuProgram->getParameter("entry_point");
    program.target = gpuProgram->getParameter("target");
    program.profiles = gpuProgram->getParameter("profiles");
    // Without a CPU program the record still holds the GPU side; the dependencies and the
    // interface lists stay empty.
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
    // The technique is found by address, not by name. One without a parent gives 0, the same as
    // the first technique.
    if (material)
        for (unsigned short i = 0; i < material->getNumTechniques(); ++i)
            if (material->getTechnique(i) == &technique)
                return i;
    return 0;
}
} // namespace

TargetRenderState* findTargetRenderState(const Pass& destinationPass)
{
    // The generator's entry hangs on the pass as a user object. A pass without one gives null,
    // which callers must expect.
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

        // Both stay null when the pass has no render state or the state has no program set;
        // describeProgram accepts that.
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
