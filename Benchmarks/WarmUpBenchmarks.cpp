// The cold first frame of 100 distinct materials with the warm-up (ShaderGenerator::prepareScheme
// before the frame) against the serial first frame (the frame validates the scheme itself and
// the driver builds every pipeline at its first draw), on the GL render system, in one run.
//
// Every side of every round starts cold: a new engine (so a new llvmpipe screen) whose Mesa shader
// cache is a new empty folder (MESA_SHADER_CACHE_DIR, removed afterwards), so neither side finds
// what an earlier round or process built. The warm-up relies on that cache being on: its worker
// contexts leave the machine code they built there for the render system's context. The sides
// alternate which goes first.
//
// Counters: serial_ms (validation, compiles, links and the frame), warmed_ms (prepareScheme and
// the frame after it), warm_up_ms and warmed_frame_ms (the two parts), pair_ratio_median (the
// median of the per-round ratios warmed / serial: the figure the target is stated in),
// frame_ratio_median (the same of the frame alone), program_pairs (distinct vertex/fragment
// pairs the materials draw with), workers (threads of a warm-up) and psnr_db (the two sides'
// images agree).
//
//   build/release/bin/WarmUpBenchmarks
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkScene.h"

#include "VeskGLProgramWarmUp.h"
#include "VeskImageDifference.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMaterials = 100;
constexpr uint32 kTargetSize = 256;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// What makes materials' programs differ: lighting with or without specular, 0 to 3 texture
/// units with the last one's colour operation, the pass's fog and vertex colour tracking.
struct MaterialRecipe
{
    bool lit;
    bool specular;
    int units;
    LayerBlendOperationEx lastOperation;
    FogMode fog;
    bool tracksVertexColour;
};

/// 100 recipes spread evenly over every combination that makes its own programs.
std::vector<MaterialRecipe> materialRecipes()
{
    const LayerBlendOperationEx operations[] = {LBX_MODULATE, LBX_MODULATE_X2, LBX_ADD,
                                                LBX_ADD_SIGNED, LBX_SUBTRACT};
    const FogMode fogs[] = {FOG_NONE, FOG_LINEAR, FOG_EXP2};
    std::vector<MaterialRecipe> all;
    for (bool lit : {true, false})
        for (bool specular : {false, true})
            for (int units = 0; units <= 3; ++units)
                for (LayerBlendOperationEx operation : operations)
                    for (FogMode fog : fogs)
                        for (bool tracks : {false, true})
                        {
                            if ((!lit && specular) || (units < 2 && operation != LBX_MODULATE))
                                continue;
                            all.push_back({lit, specular, units, operation, fog, tracks});
                        }
    std::vector<MaterialRecipe> chosen;
    for (int i = 0; i < kMaterials; ++i)
        chosen.push_back(all[size_t(i) * all.size() / kMaterials]);
    return chosen;
}

MaterialPtr createMaterial(const String& name, const MaterialRecipe& recipe)
{
    static const char* const textures[] = {"checker:64", "noise:64", "gradient:64"};
    MaterialPtr material = MaterialManager::getSingleton().create(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Pass* pass = material->createTechnique()->createPass();
    pass->setLightingEnabled(recipe.lit);
    pass->setDiffuse(0.8f, 0.7f, 0.6f, 1);
    pass->setSpecular(recipe.specular ? 0.6f : 0, recipe.specular ? 0.6f : 0,
                      recipe.specular ? 0.6f : 0, 1);
    pass->setShininess(32);
    if (recipe.tracksVertexColour)
        pass->setVertexColourTracking(TVC_DIFFUSE);
    if (recipe.fog != FOG_NONE)
        pass->setFog(true, recipe.fog, ColourValue(0.5f, 0.5f, 0.6f), 0.02f, 5, 60);
    for (int unit = 0; unit < recipe.units; ++unit)
    {
        TextureUnitState* state = pass->createTextureUnitState(textures[unit], 0);
        state->setTextureFiltering(TFO_TRILINEAR);
        if (unit > 0 && unit == recipe.units - 1)
            state->setColourOperationEx(recipe.lastOperation, LBS_TEXTURE, LBS_CURRENT);
    }
    return material;
}

/// One side of a round: an engine started cold over its own shader cache folder, 100 new
/// materials on 100 objects, and their first frame.
struct FirstFrame
{
    double prepareSeconds = 0;
    double frameSeconds = 0;
    size_t programPairs = 0;
    Image image;
};

FirstFrame renderFirstFrame(bool warmed, const fs::path& shaderCache)
{
    fs::create_directories(shaderCache);
    setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
    auto* renderSystem = new GLRenderSystem();
    auto root = std::make_unique<Root>(renderSystem);
    VantleBench::startGeneratedRendering(*renderSystem, kTargetSize, "WarmUpBenchmarks");
    ShaderGenerator& generator = ShaderGenerator::getSingleton();

    FirstFrame result;
    {
        VantleBench::BenchmarkScene scene(*root, "FirstFrame", kMaterials,
                                          VantleBench::createSceneMaterial()->getName());
        const std::vector<MaterialRecipe> recipes = materialRecipes();
        for (int i = 0; i < kMaterials; ++i)
        {
            const String name = "FirstFrame/" + std::to_string(i);
            createMaterial(name, recipes[size_t(i)]);
            generator.createShaderBasedTechnique(name, MaterialManager::DEFAULT_SCHEME_NAME,
                                                 ShaderGenerator::DEFAULT_SCHEME_NAME);
            scene.getEntities()[size_t(i)]->setMaterialName(name);
        }
        SceneManager* manager = scene.getSceneManager();
        generator.addSceneManager(manager);
        generator.setActiveSceneManager(manager);
        Viewport viewport(scene.getCamera(), 0, 0, int(kTargetSize), int(kTargetSize));
        viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);

        const Clock::time_point start = Clock::now();
        if (warmed)
            generator.prepareScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
        result.prepareSeconds = secondsSince(start);
        result.frameSeconds = VantleBench::timeFrame(*manager, &viewport, *renderSystem, 0);
        result.programPairs = renderSystem->getPipelineCount();
        result.image = renderSystem->readPixels();
    }
    ShaderGenerator::finalize();
    root.reset();
    fs::remove_all(shaderCache);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_FirstFrameWarmUp(benchmark::State& state)
{
    const fs::path folder =
        fs::temp_directory_path() / ("vantle-warm-up-bench-" + std::to_string(getpid()));
    std::vector<double> serial, warmed, warmUp, warmedFrame, ratios, frameRatios;
    size_t pairs = 0;
    double psnr = 0;
    int round = 0;
    for (auto _ : state)
    {
        const bool warmedFirst = round % 2 == 1;
        FirstFrame sides[2];
        for (int side = 0; side < 2; ++side)
        {
            const bool warm = (side == 0) == warmedFirst;
            sides[warm ? 1 : 0] = renderFirstFrame(
                warm, folder / (std::to_string(round) + (warm ? "-warmed" : "-serial")));
        }
        const double serialSeconds = sides[0].frameSeconds;
        const double warmedSeconds = sides[1].prepareSeconds + sides[1].frameSeconds;
        serial.push_back(serialSeconds);
        warmed.push_back(warmedSeconds);
        warmUp.push_back(sides[1].prepareSeconds);
        warmedFrame.push_back(sides[1].frameSeconds);
        ratios.push_back(warmedSeconds / serialSeconds);
        frameRatios.push_back(sides[1].frameSeconds / serialSeconds);
        state.SetIterationTime(serialSeconds + warmedSeconds);
        pairs = sides[1].programPairs;
        psnr = compareImages(sides[0].image, sides[1].image).psnr;
        ++round;
    }
    fs::remove_all(folder);
    state.counters["serial_ms"] = median(serial) * 1e3;
    state.counters["warmed_ms"] = median(warmed) * 1e3;
    state.counters["warm_up_ms"] = median(warmUp) * 1e3;
    state.counters["warmed_frame_ms"] = median(warmedFrame) * 1e3;
    state.counters["pair_ratio_median"] = median(ratios);
    state.counters["frame_ratio_median"] = median(frameRatios);
    state.counters["program_pairs"] = double(pairs);
    state.counters["workers"] = GLProgramWarmUp::getWorkerCount(pairs);
    state.counters["psnr_db"] = psnr;
}
BENCHMARK(BM_FirstFrameWarmUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
} // namespace

BENCHMARK_MAIN();
