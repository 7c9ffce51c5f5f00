#pragma once
// What the generator made for a technique, pass by pass: the GPU programs bound to each
// generated pass with their source text, and the stages and library dependencies the programs
// were built from. The tool's "generate" writes this as source files and a manifest.

#include "VeskPrerequisites.h"

#include <optional>

namespace Vesk
{
class Pass;
class Technique;
namespace Vantle
{
class TargetRenderState;
}
} // namespace Vesk

namespace Vesk::Vantle::Tools
{
/// A uniform of a generated program and what fills it.
struct GeneratedUniform
{
    String name;
    /// The auto-constant the engine writes into it ("world_matrix", ...); empty for a uniform
    /// the generator's stages write per object, and for samplers.
    String autoConstant;
    /// The auto-constant's datum (a light or texture unit index), 0 when it takes none.
    double autoConstantData = 0;
    /// The location the program's text gives it (`layout(location = N)`, "spirv"), or -1.
    int location = -1;
};

/// A sampler of a generated program and the texture unit it reads.
struct GeneratedSampler
{
    String name;
    int unit = 0;
    /// The binding the program's text gives it (`layout(binding = N)`, "spirv"), or -1.
    int binding = -1;
};

/// An input of the vertex program's entry function.
struct GeneratedVertexInput
{
    String name;
    /// "position", "normal", "colour", "texcoord", "tangent", "binormal", "blend_weights",
    /// "blend_indices".
    String semantic;
    int index = 0;
    /// The generic attribute location the renderer binds the semantic to, which the programs of
    /// the targets without a fixed function declare (ES 1.00 by name); -1 for "glsl", "cg" and
    /// "hlsl", whose inputs are matched by their names or built-ins.
    int location = -1;
};

struct GeneratedProgram
{
    /// The GPU program's name (a hash of its source with "_VS" or "_FS").
    String name;
    /// "vertex" or "fragment".
    String type;
    String language;
    /// What follows "#version" in a GLSL program's text ("120", "300 es", ...); empty for Cg
    /// and HLSL.
    String version;
    String source;
    /// Shader library names the program calls into ("FFPLib_Common", ...).
    StringVector dependencies;
    String entryPoint;
    /// The "target" parameter (HLSL: the first supported profile), empty for other languages.
    String target;
    /// The "profiles" parameter as the generator set it.
    String profiles;
    std::vector<GeneratedUniform> uniforms;
    std::vector<GeneratedSampler> samplers;
    /// Vertex programs only.
    std::vector<GeneratedVertexInput> vertexInputs;
};

struct GeneratedPass
{
    String material;
    /// Index of the generated technique in its material, and its scheme.
    unsigned short technique = 0;
    String scheme;
    unsigned short pass = 0;
    /// Stage types in execution order ("FFP_Transform", ...).
    StringVector stages;
    std::optional<GeneratedProgram> vertexProgram;
    std::optional<GeneratedProgram> fragmentProgram;
};

/// The render state the generator built the pass's programs from; null for a pass that is not
/// a generated destination pass.
TargetRenderState* findTargetRenderState(const Pass& destinationPass);

/// Describes every pass of a generated technique. Stages and dependencies come from the pass's
/// target render state.
std::vector<GeneratedPass> describeGeneratedTechnique(const Technique& technique);
} // namespace Vesk::Vantle::Tools
