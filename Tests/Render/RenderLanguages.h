#pragma once
// The languages every render test draws in, at the same thresholds: the generated programs of
// each reach the GL renderer through its own compiler (GLSL directly, Cg through the Cg
// toolkit, HLSL through glslang and SPIRV-Cross), so a fault of one language's library or
// translation shows in that language's cases alone.

#include <string>
#include <vector>

namespace VantleRenderTests
{
inline const std::vector<std::string>& renderLanguages()
{
    static const std::vector<std::string> languages = {"glsl", "cg", "hlsl"};
    return languages;
}
} // namespace VantleRenderTests
