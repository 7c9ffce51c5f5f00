// Lights that switch without new programs, on the GL render system, with the shared benchmark
// scene (256 objects, a directional, a point and a spot light, two texture units, exp2 fog) and
// a fourth light, a point light that is switched on and off. The scene material is generated
// in three schemes: one whose programs follow the scene's lights (exact counts) and two with
// fixed light slots (RenderState::setLightSlots): two point slots, one directional, one spot
// (room for the switched light), and two of each type, each with its empty slots fed the black
// light and, in the "_skipped" schemes, skipped by count (RenderState::setSkipEmptyLightSlots).
//  - BM_LightSlotFrameRatio/<slots>_vs_exact: a frame of the slot programs against the same
//    frame of exact-count programs, the switched light off (so one slot or three slots light
//    nothing), alternating in one run; counters exact_ms, <slots>_ms, ratio (sums) and
//    pair_ratio_median;
//  - BM_LightSlotSwitches/<slots>: 100 switches of the fourth light per iteration, each followed
//    by a frame of the slot scheme; counters programs_created (GPU programs the whole run
//    created, the generator's programs and the engine's alike) and switch_frame_ms.
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkMain.h"
#include "BenchmarkScene.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
constexpr int kTargetSize = 256;
constexpr int kObjectCount = 256;
constexpr int kSwitches = 100;

struct SlotScheme
{
    const char* name;
    String scheme;
    /// Point, directional, spot; the exact scheme has none.
    int slots[3];
    /// Empty slots skipped by count (RenderState::setSkipEmptyLightSlots) rather than fed the
    /// black light.
    bool skipsEmptySlots = false;
};

const std::vector<SlotScheme>& slotSchemes()
{
    static const std::vector<SlotScheme> schemes = {
        {"exact", ShaderGenerator::DEFAULT_SCHEME_NAME, {0, 0, 0}},
        {"slots_2_1_1", "Bench/Slots211", {2, 1, 1}},
        {"slots_2_2_2", "Bench/Slots222", {2, 2, 2}},
        {"slots_2_1_1_skipped", "Bench/Slots211Skipped", {2, 1, 1}, true},
        {"slots_2_2_2_skipped", "Bench/Slots222Skipped", {2, 2, 2}, true},
    };
    return schemes;
}

class SlotEngine
{
public:
    SlotEngine() : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        VantleBench::startGeneratedRendering(*mRenderSystem, kTargetSize, "SlotEngine");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "LightSlots", kObjectCount);
        generator.addSceneManager(mScene->getSceneManager());
        mSwitched = mScene->getSceneManager()->createLight("switched");
        mSwitched->setType(Light::LT_POINT);
        mSwitched->setPosition(-4, 3, -6);
        mSwitched->setDiffuseColour(0.7f, 0.5f, 0.3f);
        mSwitched->setAttenuation(40, 1, 0.05f, 0);
        mSwitched->setVisible(false);

        for (const SlotScheme& scheme : slotSchemes())
        {
            generator.createScheme(scheme.scheme);
            if (scheme.slots[0] + scheme.slots[1] + scheme.slots[2] > 0)
            {
                generator.getRenderState(scheme.scheme)->setLightSlots(scheme.slots);
                generator.getRenderState(scheme.scheme)
                    ->setSkipEmptyLightSlots(scheme.skipsEmptySlots);
            }
            if (!generator.createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                      MaterialManager::DEFAULT_SCHEME_NAME,
                                                      scheme.scheme))
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "the scene material was not registered for " + scheme.scheme,
                            "SlotEngine::SlotEngine");
            auto viewport =
                std::make_unique<Viewport>(mScene->getCamera(), 0, 0, kTargetSize, kTargetSize);
            viewport->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
            viewport->setMaterialScheme(scheme.scheme);
            mViewports.push_back(std::move(viewport));
            // Validates the scheme and compiles its programs.
            renderFrame(mViewports.back().get(), 0);
        }
    }

    ~SlotEngine()
    {
        ShaderGenerator::finalize();
        mViewports.clear();
        mRoot.reset();
    }

    SlotEngine(const SlotEngine&) = delete;
    SlotEngine& operator=(const SlotEngine&) = delete;

    double renderFrame(Viewport* viewport, Real seconds)
    {
        return VantleBench::timeFrame(*mScene->getSceneManager(), viewport, *mRenderSystem,
                                      seconds);
    }

    Viewport* viewport(size_t scheme) { return mViewports[scheme].get(); }
    Light& switched() { return *mSwitched; }

private:
    GLRenderSystem* mRenderSystem;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    Light* mSwitched = nullptr;
    std::vector<std::unique_ptr<Viewport>> mViewports;
};

SlotEngine* gEngine = nullptr;

void BM_LightSlotFrameRatio(benchmark::State& state, size_t scheme)
{
    gEngine->switched().setVisible(false);
    Viewport* exact = gEngine->viewport(0);
    Viewport* slots = gEngine->viewport(scheme);
    VantleBench::timeAlternatingPairs(
        state, "exact", [exact](Real t) { return gEngine->renderFrame(exact, t); },
        slotSchemes()[scheme].name, [slots](Real t) { return gEngine->renderFrame(slots, t); });
}

/// The programs the engine and the generator hold.
size_t programCount()
{
    const ShaderGenerator& generator = ShaderGenerator::getSingleton();
    return HighLevelGpuProgramManager::getSingleton().getNumResources() +
           generator.getVertexShaderCount() + generator.getFragmentShaderCount();
}

void BM_LightSlotSwitches(benchmark::State& state, size_t scheme)
{
    Viewport* viewport = gEngine->viewport(scheme);
    gEngine->switched().setVisible(false);
    gEngine->renderFrame(viewport, 0);
    const size_t programsBefore = programCount();
    double seconds = 0;
    size_t switches = 0;
    Real time = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kSwitches; ++i)
        {
            gEngine->switched().setVisible(!gEngine->switched().isVisible());
            time += 1.0f / 60.0f;
            seconds += gEngine->renderFrame(viewport, time);
            ++switches;
        }
    }
    gEngine->switched().setVisible(false);
    state.counters["programs_created"] = double(programCount() - programsBefore);
    state.counters["switches"] = double(switches);
    state.counters["switch_frame_ms"] = switches ? seconds * 1000.0 / double(switches) : 0;
}

void registerBenchmarks()
{
    for (size_t scheme = 1; scheme < slotSchemes().size(); ++scheme)
    {
        const String name = slotSchemes()[scheme].name;
        benchmark::RegisterBenchmark(("BM_LightSlotFrameRatio/" + name + "_vs_exact").c_str(),
                                     BM_LightSlotFrameRatio, scheme)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->MinTime(2.0)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_LightSlotSwitches/" + name).c_str(), BM_LightSlotSwitches,
                                     scheme)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
}
} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "LightSlotBenchmarks", gEngine,
                                      registerBenchmarks);
}
