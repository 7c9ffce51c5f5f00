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

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace VantleBench
{
/// VANTLE_BENCH_PACKING=relaxed, moderate, tight or packed: the generated programs pack their
/// vertex outputs at that level instead of the generator's initial one. `source` names the caller
/// in the error raised for another value.
inline void usePackingFromEnvironment(const char* source)
{
    using namespace Vesk;
    const char* packing = std::getenv("VANTLE_BENCH_PACKING");
    if (packing == nullptr)
        return;
    static const std::map<String, Vantle::OutputPackingLevel> kLevels = {
        {"relaxed", Vantle::OPL_RELAXED},
        {"moderate", Vantle::OPL_MODERATE},
        {"tight", Vantle::OPL_TIGHT},
        {"packed", Vantle::OPL_PACKED}};
    const auto level = kLevels.find(packing);
    if (level == kLevels.end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    String("VANTLE_BENCH_PACKING is '") + packing + "', not a packing level",
                    source);
    Vantle::ShaderGenerator::getSingleton().setOutputPackingLevel(level->second);
}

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
    usePackingFromEnvironment(source);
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
/// Times frames of two setups in turns, the first of each pair alternating, and reports
/// "<base>_ms", "<other>_ms", "ratio" (other ÷ base, of the sums) and "pair_ratio_median": a frame
/// slowed by another process on the machine moves the median of the per-pair ratios less than
/// the ratio of the sums. Each render call takes the animation time and returns the frame's
/// seconds. Returns the last animation time, for frames drawn after the timing.
template <class RenderBase, class RenderOther>
Vesk::Real timeAlternatingPairs(benchmark::State& state, const std::string& base,
                                RenderBase renderBase, const std::string& other,
                                RenderOther renderOther)
{
    double baseSeconds = 0, otherSeconds = 0;
    std::vector<double> pairRatios;
    Vesk::Real time = 0;
    bool otherFirst = false;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        double baseFrame = 0, otherFrame = 0;
        if (otherFirst)
        {
            otherFrame = renderOther(time);
            baseFrame = renderBase(time);
        }
        else
        {
            baseFrame = renderBase(time);
            otherFrame = renderOther(time);
        }
        otherFirst = !otherFirst;
        pairRatios.push_back(otherFrame / baseFrame);
        baseSeconds += baseFrame;
        otherSeconds += otherFrame;
        state.SetIterationTime(baseFrame + otherFrame);
    }
    const double frames = double(state.iterations());
    state.counters[base + "_ms"] = baseSeconds / frames * 1e3;
    state.counters[other + "_ms"] = otherSeconds / frames * 1e3;
    state.counters["ratio"] = otherSeconds / baseSeconds;
    std::sort(pairRatios.begin(), pairRatios.end());
    state.counters["pair_ratio_median"] = pairRatios[pairRatios.size() / 2];
    return time;
}

} // namespace VantleBench
