// The cost of received shadows, on the GL render system, measured side by side in one run.
//
// BM_ShadowFrameRatio: the benchmark scene (256 objects, three lights, two texture units, fog),
// every object drawn with generated programs, once with texture shadows (three 1024 x 1024
// shadow maps rendered by the casters first, the receivers' programs extended by the
// integrated PSSM stage) and once without (no shadow textures, the plain generated programs).
// Each iteration renders one frame of each, in alternating order, waiting for the GPU after
// each. Counters: shadowed_ms and unshadowed_ms (means), ratio (of the sums) and
// pair_ratio_median (median of the per-iteration ratios, the figure to quote on a busy
// machine).
//
// BM_ReceiverFrameRatio: the shadowed frame of the generated receivers against the same frame
// drawn by a hand-written receiver with the same maps (HandWrittenReference.h: lit per vertex
// like the generated programs, its varyings packed into four slots): pair_ratio_median is
// generated / hand-written.
//
// VANTLE_BENCH_PACKING picks the generator's packing level (see BenchmarkGeneratedEngine.h).
//
// BM_ReceiverUpdate/{shadowed,unshadowed}: the generator's per-object update of one object's
// pass (ShaderGenerator::notifyRenderSingleObject), for the receiving pass and for the same
// pass without the shadow stage.
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkMain.h"
#include "BenchmarkScene.h"
#include "HandWrittenReference.h"

#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskImageDifference.h"
#include "VeskLogManager.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace Vesk;
using Vesk::Vantle::IntegratedPSSM3;
using Vesk::Vantle::ShaderGenerator;

namespace
{
constexpr int kTargetSize = 256;
constexpr int kObjectCount = 256;
const String kUnshadowedScheme = "Bench/Unshadowed";
const String kHandWrittenReceiverScheme = "Bench/HandWrittenReceiver";

/// Gives the hand-written receiver the frame's split transforms once the shadow cameras are
/// fitted, before any receiver draws.
class HandWrittenReceiverUpdate : public SceneManager::Listener
{
public:
    HandWrittenReceiverUpdate(Pass& pass, const SceneManager& scene) : mPass(pass), mScene(scene) {}
    void shadowTexturesUpdated(size_t count) override
    {
        if (count >= 3)
            VantleBench::setHandWrittenSplitTransforms(mPass, mScene);
    }

private:
    Pass& mPass;
    const SceneManager& mScene;
};

class ShadowEngine
{
public:
    ShadowEngine()
        : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        VantleBench::startGeneratedRendering(*mRenderSystem, kTargetSize,
                                             "ShadowEngine::ShadowEngine");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();

        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Shadows", kObjectCount);
        SceneManager* scene = mScene->getSceneManager();
        generator.addSceneManager(scene);
        scene->setShadowTextureSize(1024);
        scene->setShadowTextureCount(3);
        scene->setShadowFarDistance(100);
        for (const String& scheme : {ShaderGenerator::DEFAULT_SCHEME_NAME, kUnshadowedScheme})
            if (!generator.createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                      MaterialManager::DEFAULT_SCHEME_NAME, scheme))
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the scene material was not registered",
                            "ShadowEngine::ShadowEngine");
        auto* shadows =
            static_cast<IntegratedPSSM3*>(generator.createSubRenderState(IntegratedPSSM3::Type));
        shadows->setSplitPoints(scene->getShadowSplitPoints(*mScene->getCamera()));
        generator.getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME)
            ->addTemplateSubRenderState(shadows);
        Pass* handWritten = VantleBench::addHandWrittenTechnique(
            *MaterialManager::getSingleton().getByName(VantleBench::kSceneMaterialName), *scene,
            *mScene->getCamera(), kHandWrittenReceiverScheme, true);
        mHandWrittenUpdate = std::make_unique<HandWrittenReceiverUpdate>(*handWritten, *scene);
        scene->addListener(mHandWrittenUpdate.get());

        mShadowed = createViewport(ShaderGenerator::DEFAULT_SCHEME_NAME);
        mUnshadowed = createViewport(kUnshadowedScheme);
        mHandWritten = createViewport(kHandWrittenReceiverScheme);
        // Programs are generated, compiled and linked, shadow textures made, outside the timing.
        renderFrame(true, 0);
        renderFrame(false, 0);
        renderHandWrittenFrame(0);
        const Technique* receiving =
            MaterialManager::getSingleton()
                .getByName(VantleBench::kSceneMaterialName)
                ->getBestTechniqueForScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
        if (!receiving || receiving->getPass(0)->getNumTextureUnitStates() != 5)
            VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                        "the receiving pass did not get its three shadow units",
                        "ShadowEngine::ShadowEngine");
    }

    ~ShadowEngine()
    {
        ShaderGenerator::finalize();
        mShadowed.reset();
        mUnshadowed.reset();
        mHandWritten.reset();
        mRoot.reset();
    }

    ShadowEngine(const ShadowEngine&) = delete;
    ShadowEngine& operator=(const ShadowEngine&) = delete;

    /// Renders one frame with or without shadows and waits for the GPU; returns its
    /// wall-clock time in seconds.
    double renderFrame(bool shadowed, Real seconds)
    {
        SceneManager* scene = mScene->getSceneManager();
        scene->setShadowTechnique(shadowed ? SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED
                                           : SceneManager::SHADOWTYPE_NONE);
        return VantleBench::timeFrame(*scene, shadowed ? mShadowed.get() : mUnshadowed.get(),
                                      *mRenderSystem, seconds);
    }

    /// A shadowed frame drawn by the hand-written receiver.
    double renderHandWrittenFrame(Real seconds)
    {
        SceneManager* scene = mScene->getSceneManager();
        scene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
        return VantleBench::timeFrame(*scene, mHandWritten.get(), *mRenderSystem, seconds);
    }

    GLRenderSystem& renderSystem() { return *mRenderSystem; }

    /// The destination pass of the scene material in the scheme.
    Pass* generatedPass(const String& scheme) const
    {
        return MaterialManager::getSingleton()
            .getByName(VantleBench::kSceneMaterialName)
            ->getBestTechniqueForScheme(scheme)
            ->getPass(0);
    }

    const VantleBench::BenchmarkScene& scene() const { return *mScene; }

private:
    std::unique_ptr<Viewport> createViewport(const String& scheme)
    {
        auto viewport =
            std::make_unique<Viewport>(mScene->getCamera(), 0, 0, kTargetSize, kTargetSize);
        viewport->setMaterialScheme(scheme);
        return viewport;
    }

    GLRenderSystem* mRenderSystem;
    // Outlives the Root, whose scene manager tells it of its end.
    std::unique_ptr<HandWrittenReceiverUpdate> mHandWrittenUpdate;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    std::unique_ptr<Viewport> mShadowed;
    std::unique_ptr<Viewport> mUnshadowed;
    std::unique_ptr<Viewport> mHandWritten;
};

ShadowEngine* gEngine = nullptr;

void BM_ShadowFrameRatio(benchmark::State& state)
{
    VantleBench::timeAlternatingPairs(
        state, "unshadowed", [](Real t) { return gEngine->renderFrame(false, t); }, "shadowed",
        [](Real t) { return gEngine->renderFrame(true, t); });
    state.counters["objects"] = double(kObjectCount);
}

void BM_ReceiverFrameRatio(benchmark::State& state)
{
    const Real time = VantleBench::timeAlternatingPairs(
        state, "hand_written", [](Real t) { return gEngine->renderHandWrittenFrame(t); },
        "generated", [](Real t) { return gEngine->renderFrame(true, t); });
    gEngine->renderHandWrittenFrame(time);
    const Image handWritten = gEngine->renderSystem().readPixels();
    gEngine->renderFrame(true, time);
    state.counters["psnr_db"] =
        compareImages(handWritten, gEngine->renderSystem().readPixels()).psnr;
}

void BM_ReceiverUpdate(benchmark::State& state, bool shadowed)
{
    // The frame leaves the generator's scheme check and the data source as a draw of the
    // scheme would see them.
    gEngine->renderFrame(shadowed, 0);
    Pass* pass =
        gEngine->generatedPass(shadowed ? ShaderGenerator::DEFAULT_SCHEME_NAME : kUnshadowedScheme);
    SceneManager* scene = gEngine->scene().getSceneManager();
    Entity* entity = gEngine->scene().getEntities().front();
    LightList lights;
    scene->_populateLightList(entity->getWorldTransform().getTrans(), lights);
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    const AutoParamDataSource* source = &scene->getAutoParamDataSource();
    for (auto _ : state)
        generator.notifyRenderSingleObject(entity, pass, source, &lights, false);
}

void registerBenchmarks()
{
    benchmark::RegisterBenchmark("BM_ShadowFrameRatio/three_1024_maps_vs_none", BM_ShadowFrameRatio)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ReceiverFrameRatio/generated_vs_hand_written",
                                 BM_ReceiverFrameRatio)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ReceiverUpdate/shadowed", BM_ReceiverUpdate, true)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("BM_ReceiverUpdate/unshadowed", BM_ReceiverUpdate, false)
        ->Unit(benchmark::kNanosecond);
}
} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "ShadowFrameBenchmarks", gEngine,
                                      registerBenchmarks);
}
