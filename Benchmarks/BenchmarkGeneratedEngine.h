#pragma once
// What the GL benchmarks of generated programs do first, the same way each time: a square render
// target, a quiet log, the shader library as a resource location and the generator running with
// GLSL programs.

#include "VeskShaderGenerator.h"

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"

#include <chrono>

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
/// Renders one frame of the viewport at the engine clock `seconds` and waits for the GPU;
/// returns its wall-clock time in seconds.
inline double timeFrame(Vesk::SceneManager& scene, Vesk::Viewport* viewport,
                        Vesk::GLRenderSystem& renderSystem, Vesk::Real seconds)
{
    const auto start = std::chrono::steady_clock::now();
    Vesk::ControllerManager::getSingleton().setElapsedTime(seconds);
    scene.renderViewport(viewport);
    renderSystem.waitForFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace VantleBench
