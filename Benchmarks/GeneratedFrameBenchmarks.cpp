// Frame time of the generated programs against the fixed-function path, on the GL render
// system, as a ratio measured in one run: one scene of 256 objects under three lights, drawn
// with one material of two texture units and scene fog, is rendered through two viewports of
// the same camera, one of the material's source scheme (fixed-function technique) and one of
// the generator's scheme (generated technique). Each iteration renders one frame of each, in
// alternating order, and waits for the GPU after each (target: ratio at most 1.10). The ratio is
// measured for each language the renderer runs (glsl, cg, hlsl): the generator switches its
// target language before the language's benchmark and the programs are rebuilt and compiled
// outside the timing.
//
// The counters: fixed_ms and generated_ms are the mean frame times, ratio is generated over
// fixed-function (sums), pair_ratio_median the median of the ratios of each iteration's two
// frames; psnr_db compares the two images of the last frames, so that a generated path
// that draws nothing cannot pass for a fast one.
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkMain.h"
#include "BenchmarkScene.h"

#include "VeskShaderGenerator.h"

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskImageDifference.h"
#include "VeskLogManager.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
constexpr int kTargetSize = 256;
constexpr int kObjectCount = 256;

class FrameEngine
{
public:
    FrameEngine()
        : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        VantleBench::startGeneratedRendering(*mRenderSystem, kTargetSize,
                                             "FrameEngine::FrameEngine");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();

        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Frame", kObjectCount);
        generator.addSceneManager(mScene->getSceneManager());
        if (!generator.createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                  MaterialManager::DEFAULT_SCHEME_NAME,
                                                  ShaderGenerator::DEFAULT_SCHEME_NAME))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the scene material was not registered",
                        "FrameEngine::FrameEngine");

        mFixedFunction = createViewport(MaterialManager::DEFAULT_SCHEME_NAME);
        mGenerated = createViewport(ShaderGenerator::DEFAULT_SCHEME_NAME);

        renderFrame(mFixedFunction.get(), 0);
        useLanguage("glsl");
    }

    /// Makes the generated technique's programs of the language; textures load, programs are
    /// generated, compiled and linked outside the timing.
    void useLanguage(const String& language)
    {
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        if (generator.getTargetLanguage() != language)
            generator.setTargetLanguage(language);
        renderFrame(mGenerated.get(), 0);
        const Technique* generated =
            MaterialManager::getSingleton()
                .getByName(VantleBench::kSceneMaterialName)
                ->getBestTechniqueForScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
        if (generated == nullptr || !generated->getPass(0)->hasVertexProgram() ||
            mRenderSystem->getPipelineCount() == 0)
            VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                        "the generated " + language + " technique was not drawn through programs",
                        "FrameEngine::useLanguage");
        const GpuProgramPtr& vertex = generated->getPass(0)->getVertexProgram();
        if (vertex->getLanguage() != language)
            VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                        "the generated technique runs " + vertex->getLanguage() +
                            " programs, not " + language,
                        "FrameEngine::useLanguage");
    }

    ~FrameEngine()
    {
        ShaderGenerator::finalize();
        mFixedFunction.reset();
        mGenerated.reset();
        mRoot.reset();
    }

    FrameEngine(const FrameEngine&) = delete;
    FrameEngine& operator=(const FrameEngine&) = delete;

    /// Renders one frame and waits for the GPU; returns its wall-clock time in seconds.
    double renderFrame(Viewport* viewport, Real seconds)
    {
        return VantleBench::timeFrame(*mScene->getSceneManager(), viewport, *mRenderSystem,
                                      seconds);
    }

    Viewport* fixedFunction() { return mFixedFunction.get(); }
    Viewport* generated() { return mGenerated.get(); }
    GLRenderSystem& renderSystem() { return *mRenderSystem; }
    const VantleBench::BenchmarkScene& scene() const { return *mScene; }

private:
    std::unique_ptr<Viewport> createViewport(const String& scheme)
    {
        auto viewport =
            std::make_unique<Viewport>(mScene->getCamera(), 0, 0, kTargetSize, kTargetSize);
        viewport->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
        viewport->setMaterialScheme(scheme);
        return viewport;
    }

    GLRenderSystem* mRenderSystem;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    std::unique_ptr<Viewport> mFixedFunction;
    std::unique_ptr<Viewport> mGenerated;
};

FrameEngine* gEngine = nullptr;

void BM_FrameRatio(benchmark::State& state, const char* language)
{
    gEngine->useLanguage(language);
    const Real time = VantleBench::timeAlternatingPairs(
        state, "fixed", [](Real t) { return gEngine->renderFrame(gEngine->fixedFunction(), t); },
        "generated", [](Real t) { return gEngine->renderFrame(gEngine->generated(), t); });
    state.counters["objects"] = double(kObjectCount);
    state.counters["triangles"] = double(gEngine->scene().getTriangleCount());

    gEngine->renderFrame(gEngine->fixedFunction(), time);
    const Image fixedImage = gEngine->renderSystem().readPixels();
    gEngine->renderFrame(gEngine->generated(), time);
    const Image generatedImage = gEngine->renderSystem().readPixels();
    state.counters["psnr_db"] = compareImages(fixedImage, generatedImage).psnr;
}

void BM_Frame(benchmark::State& state, bool generated)
{
    gEngine->useLanguage("glsl");
    Viewport* viewport = generated ? gEngine->generated() : gEngine->fixedFunction();
    Real time = 0;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        state.SetIterationTime(gEngine->renderFrame(viewport, time));
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void registerBenchmarks()
{
    for (const char* language : {"glsl", "cg", "hlsl"})
        benchmark::RegisterBenchmark(
            (std::string("BM_FrameRatio/generated_vs_fixed_function/") + language).c_str(),
            BM_FrameRatio, language)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(2.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_Frame/fixed_function", BM_Frame, false)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_Frame/generated", BM_Frame, true)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
}

} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "GeneratedFrameBenchmarks", gEngine,
                                      registerBenchmarks);
}
