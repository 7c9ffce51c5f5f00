// The lighting stages side by side on the GL render system, with the shared benchmark scene and
// its material (three lights, two texture units, scene fog) generated three times: with the
// fixed-function lighting stage, with per-pixel lighting and with normal-map lighting (each
// extension stage a template of its own scheme's render state).
//  - BM_LightingGeneratePass/<stage>: building the pass's target render state and writing both
//    programs, no shader compiler timed;
//  - BM_LightingPerObject/{shared,alternating}_lights: the render-object hook over the scene's
//    objects with each stage's pass, the stages taking turns in every iteration; counters
//    <stage>_ns per object and <stage>_vs_fixed_function, the median of the per-turn ratios (the
//    per-object cost of the new stages must not exceed the fixed-function stage's);
//  - BM_LightingFrameRatio/per_pixel_vs_per_vertex: a frame of the scene lit per pixel against
//    the same frame lit per vertex, alternating in one run; counters per_vertex_ms, per_pixel_ms,
//    ratio (sums) and pair_ratio_median.
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkMain.h"
#include "BenchmarkScene.h"

#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderExPerPixelLighting.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskAutoParamDataSource.h"
#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <vector>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
constexpr int kTargetSize = 256;
constexpr int kObjectCount = 256;

struct LightingScheme
{
    const char* stage;
    /// The destination scheme; the extension stages get one each.
    String scheme;
};

const std::vector<LightingScheme>& lightingSchemes()
{
    static const std::vector<LightingScheme> schemes = {
        {"fixed_function", ShaderGenerator::DEFAULT_SCHEME_NAME},
        {"per_pixel", "Bench/PerPixel"},
        {"normal_map", "Bench/NormalMap"},
    };
    return schemes;
}

class LightingEngine
{
public:
    LightingEngine()
        : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        mRenderSystem->setRenderTargetSize(kTargetSize, kTargetSize);
        LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
        ResourceGroupManager::getSingleton().addResourceLocation(
            String(VANTLE_MEDIA_DIR) + "/VantleLib", "FileSystem");
        if (!ShaderGenerator::initialize())
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the shader generator did not start",
                        "LightingEngine::LightingEngine");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        generator.setTargetLanguage("glsl");
        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Lighting", kObjectCount);
        generator.addSceneManager(mScene->getSceneManager());

        for (const LightingScheme& scheme : lightingSchemes())
        {
            generator.createScheme(scheme.scheme);
            Vantle::RenderState* renderState = generator.getRenderState(scheme.scheme);
            const String stage = scheme.stage;
            if (stage == "per_pixel")
                renderState->addTemplateSubRenderState(
                    generator.createSubRenderState(Vantle::PerPixelLighting::Type));
            if (stage == "normal_map")
            {
                auto* normalMap = static_cast<Vantle::NormalMapLighting*>(
                    generator.createSubRenderState(Vantle::NormalMapLighting::Type));
                normalMap->setNormalMapTextureName("normals_bumps:128");
                renderState->addTemplateSubRenderState(normalMap);
            }
            if (!generator.createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                      MaterialManager::DEFAULT_SCHEME_NAME,
                                                      scheme.scheme))
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "the scene material was not registered for " + scheme.scheme,
                            "LightingEngine::LightingEngine");
            mViewports.push_back(createViewport(scheme.scheme));
            // Validates the scheme, compiles its programs and arms the per-object hook.
            renderFrame(mViewports.back().get(), 0);
        }
    }

    ~LightingEngine()
    {
        ShaderGenerator::finalize();
        mViewports.clear();
        mRoot.reset();
    }

    LightingEngine(const LightingEngine&) = delete;
    LightingEngine& operator=(const LightingEngine&) = delete;

    double renderFrame(Viewport* viewport, Real seconds)
    {
        return VantleBench::timeFrame(*mScene->getSceneManager(), viewport, *mRenderSystem,
                                      seconds);
    }

    Viewport* viewport(size_t scheme) { return mViewports[scheme].get(); }
    VantleBench::BenchmarkScene& scene() { return *mScene; }

    /// The generated pass entry of the scene material in the scheme.
    static ShaderGenerator::SGPass* passEntry(const String& scheme)
    {
        ShaderGenerator::SGMaterial* material =
            ShaderGenerator::getSingleton().getMaterialEntry(VantleBench::kSceneMaterialName);
        if (material != nullptr)
            for (ShaderGenerator::SGTechnique* technique : material->getTechniqueList())
                if (technique->getDestinationTechniqueSchemeName() == scheme &&
                    !technique->getPassList().empty())
                    return technique->getPassList().front().get();
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "no generated pass in " + scheme,
                    "LightingEngine::passEntry");
    }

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
    std::vector<std::unique_ptr<Viewport>> mViewports;
};

LightingEngine* gEngine = nullptr;

void BM_LightingGeneratePass(benchmark::State& state, size_t scheme)
{
    Vantle::GLSLProgramProcessor processor;
    Vantle::GLSLProgramWriter writer;
    size_t sourceBytes = 0;
    try
    {
        ShaderGenerator::SGPass* pass = LightingEngine::passEntry(lightingSchemes()[scheme].scheme);
        for (auto _ : state)
        {
            pass->buildTargetRenderState();
            Vantle::TargetRenderState* target = pass->getTargetRenderState();
            if (!target->createCpuPrograms() ||
                !processor.preCreateGpuPrograms(target->getProgramSet()))
            {
                state.SkipWithError("the pass's programs could not be built");
                return;
            }
            std::ostringstream vertex, fragment;
            writer.writeSourceCode(vertex, target->getProgramSet()->getCpuVertexProgram());
            writer.writeSourceCode(fragment, target->getProgramSet()->getCpuFragmentProgram());
            sourceBytes = vertex.str().size() + fragment.str().size();
            // The normal-map stage adds its texture unit to the destination pass each time it
            // joins; a build from a fresh copy of the source pass would not see the last one.
            state.PauseTiming();
            Pass* destination = pass->getDstPass();
            while (destination->getNumTextureUnitStates() >
                   pass->getSrcPass()->getNumTextureUnitStates())
                destination->removeTextureUnitState(destination->getNumTextureUnitStates() - 1);
            state.ResumeTiming();
        }
    }
    catch (const Exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["source_bytes"] = double(sourceBytes);
}

/// The generated pass of the scene material in each stage's scheme, in lightingSchemes() order;
/// empty when one is missing.
std::vector<const Pass*> generatedPasses()
{
    std::vector<const Pass*> passes;
    for (const LightingScheme& scheme : lightingSchemes())
    {
        const Technique* technique = MaterialManager::getSingleton()
                                         .getByName(VantleBench::kSceneMaterialName)
                                         ->getBestTechniqueForScheme(scheme.scheme);
        if (technique == nullptr || !technique->getPass(0)->hasVertexProgram())
            return {};
        passes.push_back(technique->getPass(0));
    }
    return passes;
}

/// The render-object hook for the scene's objects with the pass of each stage, the stages taking
/// turns over the whole object list within every iteration (the order rotating), so that each
/// stage's time per object and their ratios come from the same moments of a noisy machine.
void BM_LightingPerObject(benchmark::State& state, VantleBench::ObjectLights objectLights)
{
    const std::vector<const Pass*> passes = generatedPasses();
    if (passes.empty())
    {
        state.SkipWithError("no generated technique");
        return;
    }
    const VantleBench::ObjectDraws draws(gEngine->scene(), objectLights);
    // A registered scheme's viewport arms the hook for every generated pass.
    gEngine->renderFrame(gEngine->viewport(0), 0);
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    const AutoParamDataSource& source =
        gEngine->scene().getSceneManager()->getAutoParamDataSource();

    const size_t stages = passes.size();
    std::vector<std::vector<double>> perObject(stages);
    size_t first = 0;
    for (auto _ : state)
    {
        for (size_t turn = 0; turn < stages; ++turn)
        {
            const size_t stage = (first + turn) % stages;
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < draws.objects.size(); ++i)
                generator.notifyRenderSingleObject(draws.objects[i], passes[stage], &source,
                                                   &draws.lights[i], false);
            const std::chrono::duration<double, std::nano> elapsed =
                std::chrono::steady_clock::now() - start;
            perObject[stage].push_back(elapsed.count() / double(draws.objects.size()));
        }
        first = (first + 1) % stages;
    }
    const auto median = [](std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (size_t stage = 0; stage < stages; ++stage)
    {
        const String name = lightingSchemes()[stage].stage;
        state.counters[name + "_ns"] = median(perObject[stage]);
        if (stage == 0)
            continue;
        std::vector<double> ratios;
        for (size_t i = 0; i < perObject[stage].size(); ++i)
            ratios.push_back(perObject[stage][i] / perObject[0][i]);
        state.counters[name + "_vs_fixed_function"] = median(ratios);
    }
}

void BM_LightingFrameRatio(benchmark::State& state)
{
    Viewport* perVertex = gEngine->viewport(0);
    Viewport* perPixel = gEngine->viewport(1);
    VantleBench::timeAlternatingPairs(
        state, "per_vertex", [perVertex](Real t) { return gEngine->renderFrame(perVertex, t); },
        "per_pixel", [perPixel](Real t) { return gEngine->renderFrame(perPixel, t); });
}

void registerBenchmarks()
{
    // The per-object and frame benchmarks first: generation replaces the passes' target render
    // states, whose uniforms are then no longer bound.
    const std::pair<const char*, VantleBench::ObjectLights> objectLights[] = {
        {"BM_LightingPerObject/shared_lights", VantleBench::ObjectLights::Shared},
        {"BM_LightingPerObject/alternating_lights", VantleBench::ObjectLights::Alternating},
    };
    for (const auto& [name, lights] : objectLights)
        benchmark::RegisterBenchmark(name, BM_LightingPerObject, lights)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(1.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_LightingFrameRatio/per_pixel_vs_per_vertex",
                                 BM_LightingFrameRatio)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    for (size_t i = 0; i < lightingSchemes().size(); ++i)
        benchmark::RegisterBenchmark(
            (String("BM_LightingGeneratePass/") + lightingSchemes()[i].stage).c_str(),
            BM_LightingGeneratePass, i)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
}
} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "LightingStageBenchmarks", gEngine,
                                      registerBenchmarks);
}
