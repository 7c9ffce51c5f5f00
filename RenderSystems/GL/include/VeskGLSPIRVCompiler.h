#pragma once
// GLSL 4.50 text to SPIR-V for OpenGL (GL_ARB_gl_spirv), without a GL context: glslang
// compiles the text (OpenGL client, target 450; locations and bindings the text leaves open are
// assigned), SPIRV-Tools validates the module, and its reflection says what a renderer needs to
// bind it: the uniforms by name with their locations (and the samplers' bindings) and the
// vertex inputs' locations. The "spirv" programs of the GL render system draw through it; the
// tool calls it to write .spv files.

#include "VeskGpuProgramParams.h"
#include "VeskPrerequisites.h"

#include <vector>

namespace Vesk
{
/// A uniform of a module, as its reflection names it (GL answers no glGetUniformLocation for
/// SPIR-V programs: the names come from the module's OpName).
struct SPIRVUniform
{
    String name;
    GpuConstantType type = GCT_UNKNOWN;
    /// The first location; an array takes one location per element.
    int location = -1;
    size_t arraySize = 1;
    /// The texture unit a sampler reads (-1 for other uniforms).
    int binding = -1;
};

struct SPIRVModule
{
    std::vector<uint32> words;
    /// Uniforms in the module's order.
    std::vector<SPIRVUniform> uniforms;
    /// Bit n set for each vertex input at location n (vertex programs).
    uint32 inputLocations = 0;
};

/// Compiles `source` (GLSL 4.50 text, entry point main) for the stage of `type`, validates and
/// reflects the module. False with `log` = "compiling vertex program 'NAME' to SPIR-V failed:"
/// followed by the compiler's or validator's message and the numbered source.
bool compileGLSLToSPIRV(GpuProgramType type, const String& name, const String& source,
                        SPIRVModule& module, String& log);

/// glslang keeps process-wide tables: set up once, for the life of the process, before any
/// glslang compile (the "hlsl" programs' too).
void initialiseGlslang();

/// spirv-val's rules for OpenGL 4.5 modules: empty when `words` is valid, the message otherwise.
String validateSPIRV(const std::vector<uint32>& words);

} // namespace Vesk
