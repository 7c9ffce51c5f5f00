#pragma once
// What the GL benchmarks of generated programs do first, the same way each time: a square render
// target, a quiet log, the shader library as a resource location and the generator running with
// GLSL programs.

#include "VeskShaderGenerator.h"

#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

namespace VantleBench
{
/// Needs the engine (Root) started over the render system. `source` names the caller in the
/// error raised when the generator does not start.
inline void startGeneratedRendering(Vesk::GLRenderSystem& renderSystem, Vesk::uint32 targetSize,
                                    const char* source)
{
    using namespace Vesk;
    renderSystem.setRenderTargetSize(targetSize, targetSize);
    LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
    ResourceGroupManager::getSingleton().addResourceLocation(
        String(VANTLE_MEDIA_DIR) + "/VantleLib", "FileSystem");
    if (!Vantle::ShaderGenerator::initialize())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the shader generator did not start", source);
    Vantle::ShaderGenerator::getSingleton().setTargetLanguage("glsl");
}
} // namespace VantleBench
