/*
 * Keeps one fixed table of shader target languages, which both the lookup by name and the readable
 * name list go through, so an entry added to the table reaches both.
 */
#include "VantleTargets.h"

#include <algorithm>

namespace Vesk::Vantle::Tools
{
const std::vector<TargetLanguage>& targetLanguages()
{
    // Built once, on the first call, and constant afterwards, so references and pointers to its
    // entries stay valid until static destruction.
    static const std::vector<TargetLanguage> targets = {
        {"glsl", "GLSL 1.20 for an OpenGL compatibility context (the fixed-function reference's)",
         "glsl", nullptr, false},
        {"glsl330", "GLSL 3.30 for an OpenGL 3.3+ core profile", "glsl", nullptr, true},
        {"glsles300", "GLSL ES 3.00 for OpenGL ES 3 and WebGL 2", "glsl", nullptr, true},
        {"glsles100", "GLSL ES 1.00 for OpenGL ES 2 and WebGL 1", "glsl", nullptr, true},
        {"spirv", "SPIR-V for OpenGL 4.6 (ARB_gl_spirv), from GLSL 4.50 text", "glsl", "spv", true},
        {"cg", "Cg, compiled by the Cg toolkit", "cg", nullptr, false},
        {"hlsl", "HLSL (Shader Model 4), compiled through glslang", "hlsl", nullptr, false},
    };
    return targets;
}

const TargetLanguage* findTargetLanguage(const String& name)
{
    const std::vector<TargetLanguage>& targets = targetLanguages();
    auto found = std::find_if(targets.begin(), targets.end(),
                              [&](const TargetLanguage& target) { return name == target.name; });
    // Null means no entry has that name; otherwise the pointer is into the shared table, so the
    // caller must not delete it.
    return found == targets.end() ? nullptr : &*found;
}

String listTargetLanguageNames()
{
    const std::vector<TargetLanguage>& targets = targetLanguages();
    String names;
    // The first-entry test comes before the last-entry test, so a single name would get no
    // separator; the present seven end in "spirv, cg or hlsl".
    for (size_t i = 0; i < targets.size(); ++i)
        names += String(i == 0 ? "" : i + 1 == targets.size() ? " or " : ", ") + targets[i].name;
    return names;
}
} // namespace Vesk::Vantle::Tools
