#pragma once
// What the generator made for a technique, pass by pass: the GPU programs bound to each
// generated pass with their source text, and the stages and library dependencies the programs
// were built from. The tool's "generate" writes this as source files and a manifest.

#include "VeskPrerequisites.h"

#include <optional>

namespace Vesk
{
class Technique;
}

namespace Vesk::Vantle::Tools
{
struct GeneratedProgram
{
    /// The GPU program's name (a hash of its source with "_VS" or "_FS").
    String name;
    /// "vertex" or "fragment".
    String type;
    String language;
    String source;
    /// Shader library names the program calls into ("FFPLib_Common", ...).
    StringVector dependencies;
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

/// Describes every pass of a generated technique. Stages and dependencies come from the pass's
/// target render state.
std::vector<GeneratedPass> describeGeneratedTechnique(const Technique& technique);
} // namespace Vesk::Vantle::Tools
