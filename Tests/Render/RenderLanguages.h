#pragma once
// The languages every render test draws in, at the same thresholds: the generated programs of
// each reach the GL renderer through its own compiler (GLSL directly, Cg through the Cg
// toolkit, HLSL through glslang and SPIRV-Cross, SPIR-V through glslang and GL_ARB_gl_spirv),
// each in the kind of context it is written for (GLRenderSystem::getContextKindForLanguage:
// "glsl", "cg" and "hlsl" in the compatibility profile, "glsl330" and "spirv" in the 4.5 core
// profile, "glsles300" and "glsles100" in OpenGL ES 3.2), so a fault of one language's
// library, translation or context shows in that language's cases alone.
//
// A case of a language that no render system of the build runs skips, naming why; every other
// problem fails.

#include "VeskGLRenderSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskShaderProgramWriterManager.h"

#include <string>
#include <vector>

namespace VantleRenderTests
{
inline const std::vector<std::string>& renderLanguages()
{
    static const std::vector<std::string> languages = {"glsl",  "glsl330", "glsles300", "glsles100",
                                                       "spirv", "cg",      "hlsl"};
    return languages;
}

/// A GL render system in the kind of context that runs the language (for Root to own).
inline Vesk::GLRenderSystem* createRenderSystemFor(const std::string& language)
{
    return new Vesk::GLRenderSystem(Vesk::GLRenderSystem::getContextKindForLanguage(language));
}

/// Why a case of the language cannot run in this build, or empty: the render system runs no
/// programs of it, or the shader generator (once it started) writes none.
inline std::string missingPieces(const std::string& language)
{
    if (!Vesk::HighLevelGpuProgramManager::getSingleton().isLanguageSupported(language))
        return "the GL render system runs no \"" + language + "\" programs";
    if (Vesk::Vantle::ProgramWriterManager* writers =
            Vesk::Vantle::ProgramWriterManager::getSingletonPtr();
        writers && !writers->isLanguageSupported(language))
        return "the shader generator writes no \"" + language + "\" programs";
    return std::string();
}
} // namespace VantleRenderTests
