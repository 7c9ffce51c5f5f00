// The generator's own costs, on the no-GPU render system so that no shader compiler is timed:
//  - generation of one pass, from building its target render state to the written vertex and
//    fragment source text, over a table of varied fixed-function passes (target: median at
//    most 100 us per pass);
//  - the per-object update the render-object hook runs for every object drawn with a generated
//    pass of three lights and two texture units (target: at most 200 ns per object).
//
// BM_GeneratePass/<recipe> times each recipe alone; BM_GeneratePass/all cycles through the
// table and reports the median (wall clock and CPU time), the 90th percentile and the slowest of
// the single-pass samples as counters.
// BM_AcquirePrograms/<recipe> adds what a scheme validation does on top for an unchanged pass
// (program reuse by source hash, binding to the pass, uniform binding), for comparison.
#include "BenchmarkMain.h"
#include "BenchmarkScene.h"

#include "VeskShaderFFPFog.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
const String& destinationScheme()
{
    return ShaderGenerator::DEFAULT_SCHEME_NAME;
}

/// One texture unit of a recipe.
struct UnitRecipe
{
    const char* texture;
    TextureType type;
    LayerBlendOperationEx colourOperation;
    LayerBlendSource source1;
    LayerBlendSource source2;
    /// Applied only when environmentMap is true.
    TextureUnitState::EnvMapType environmentMapType;
    bool environmentMap;
    bool scroll;
};

constexpr UnitRecipe kModulate{"checker:64", TEX_TYPE_2D, LBX_MODULATE,
                               LBS_TEXTURE,  LBS_CURRENT, TextureUnitState::ENV_PLANAR,
                               false,        false};

UnitRecipe unit(LayerBlendOperationEx operation, LayerBlendSource source2 = LBS_CURRENT)
{
    UnitRecipe recipe = kModulate;
    recipe.colourOperation = operation;
    recipe.source2 = source2;
    return recipe;
}

UnitRecipe scrolling(LayerBlendOperationEx operation)
{
    UnitRecipe recipe = unit(operation);
    recipe.scroll = true;
    return recipe;
}

UnitRecipe environment(TextureUnitState::EnvMapType type, LayerBlendOperationEx operation)
{
    UnitRecipe recipe = unit(operation);
    const bool cube =
        type == TextureUnitState::ENV_REFLECTION || type == TextureUnitState::ENV_NORMAL;
    recipe.type = cube ? TEX_TYPE_CUBE_MAP : TEX_TYPE_2D;
    recipe.environmentMapType = type;
    recipe.environmentMap = true;
    return recipe;
}

/// One fixed-function pass of the generation table.
struct PassRecipe
{
    const char* name;
    bool lighting;
    TrackVertexColourType tracking;
    /// Indexed by light type: point, directional, spot.
    int lightCount[3];
    bool specular;
    std::vector<UnitRecipe> units;
    FogMode fog;
    bool perPixelFog;
};

const std::vector<PassRecipe>& passRecipes()
{
    using TUS = TextureUnitState;
    static const std::vector<PassRecipe> recipes = {
        {"unlit_vertex_colour", false, TVC_DIFFUSE, {0, 0, 0}, false, {}, FOG_NONE, false},
        {"unlit_1tex", false, TVC_NONE, {0, 0, 0}, false, {kModulate}, FOG_NONE, false},
        {"unlit_2tex_linear_fog",
         false,
         TVC_NONE,
         {0, 0, 0},
         false,
         {kModulate, unit(LBX_ADD)},
         FOG_LINEAR,
         false},
        {"lit_1dir", true, TVC_NONE, {0, 1, 0}, false, {}, FOG_NONE, false},
        {"lit_1dir_1tex_exp_fog", true, TVC_NONE, {0, 1, 0}, true, {kModulate}, FOG_EXP, false},
        {"lit_3mixed_2tex_exp2_fog",
         true,
         TVC_NONE,
         {1, 1, 1},
         true,
         {kModulate, scrolling(LBX_MODULATE_X2)},
         FOG_EXP2,
         false},
        {"lit_2point_tracked_3tex_pixel_fog",
         true,
         TVC_AMBIENT | TVC_DIFFUSE,
         {2, 0, 0},
         true,
         {kModulate, unit(LBX_ADD_SIGNED), unit(LBX_BLEND_DIFFUSE_ALPHA)},
         FOG_EXP,
         true},
        {"lit_4spot_2tex_sphere_map",
         true,
         TVC_NONE,
         {0, 0, 4},
         true,
         {kModulate, environment(TUS::ENV_CURVED, LBX_ADD)},
         FOG_NONE,
         false},
        {"lit_1point_4tex_blends",
         true,
         TVC_SPECULAR,
         {1, 0, 0},
         true,
         {unit(LBX_SOURCE1), unit(LBX_BLEND_MANUAL), unit(LBX_DOTPRODUCT),
          unit(LBX_BLEND_DIFFUSE_COLOUR)},
         FOG_LINEAR,
         false},
        {"lit_8mixed_4tex_env_maps_pixel_fog",
         true,
         TVC_DIFFUSE,
         {3, 3, 2},
         true,
         {kModulate, environment(TUS::ENV_REFLECTION, LBX_BLEND_CURRENT_ALPHA),
          environment(TUS::ENV_PLANAR, LBX_ADD), environment(TUS::ENV_NORMAL, LBX_SUBTRACT)},
         FOG_EXP2,
         true},
    };
    return recipes;
}

void describePass(Pass* pass, const PassRecipe& recipe)
{
    pass->setLightingEnabled(recipe.lighting);
    pass->setVertexColourTracking(recipe.tracking);
    pass->setAmbient(0.3f, 0.3f, 0.3f);
    pass->setDiffuse(0.8f, 0.7f, 0.6f, 1);
    pass->setSelfIllumination(0.05f, 0.05f, 0.05f);
    if (recipe.specular)
    {
        pass->setSpecular(0.5f, 0.5f, 0.5f, 1);
        pass->setShininess(24);
    }
    for (const UnitRecipe& unitRecipe : recipe.units)
    {
        TextureUnitState* textureUnit = pass->createTextureUnitState();
        textureUnit->setTextureName(unitRecipe.texture, unitRecipe.type);
        textureUnit->setColourOperationEx(unitRecipe.colourOperation, unitRecipe.source1,
                                          unitRecipe.source2);
        if (unitRecipe.environmentMap)
            textureUnit->setEnvironmentMap(true, unitRecipe.environmentMapType);
        if (unitRecipe.scroll)
            textureUnit->setScrollAnimation(0.1f, 0.05f);
    }
    // Every recipe overrides the scene's fog, so the shared scene's fog leaves the table as it is.
    pass->setFog(true, recipe.fog, ColourValue(0.5f, 0.5f, 0.6f), 0.02f, 5, 80);
}

/// The engine on the no-GPU render system with the generator started, the generation table
/// registered and validated, and the shared scene rendered once so that the hooks are armed.
class GeneratorEngine
{
public:
    GeneratorEngine()
    {
        mRenderSystem = new NullRenderSystem;
        mRoot = std::make_unique<Root>(mRenderSystem);
        LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
        ResourceGroupManager::getSingleton().addResourceLocation(
            String(VANTLE_MEDIA_DIR) + "/VantleLib", "FileSystem");
        if (!ShaderGenerator::initialize())
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the shader generator did not start",
                        "GeneratorEngine::GeneratorEngine");
        generator().setTargetLanguage("glsl");
        registerRecipes();
        generator().validateScheme(destinationScheme());
        createScene();
    }

    ~GeneratorEngine()
    {
        ShaderGenerator::finalize();
        mViewport.reset();
        mRoot.reset();
    }

    GeneratorEngine(const GeneratorEngine&) = delete;
    GeneratorEngine& operator=(const GeneratorEngine&) = delete;

    static ShaderGenerator& generator() { return ShaderGenerator::getSingleton(); }

    /// The pass entry of the first pass of a registered material.
    static ShaderGenerator::SGPass* passEntry(const String& materialName)
    {
        ShaderGenerator::SGMaterial* material = generator().getMaterialEntry(materialName);
        if (material == nullptr || material->getTechniqueList().empty() ||
            material->getTechniqueList().front()->getPassList().empty())
            VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                        "material '" + materialName + "' has no generated pass",
                        "GeneratorEngine::passEntry");
        return material->getTechniqueList().front()->getPassList().front().get();
    }

    static String recipeMaterialName(const PassRecipe& recipe)
    {
        return String("Bench/Generate/") + recipe.name;
    }

    VantleBench::BenchmarkScene& scene() { return *mScene; }
    Viewport* viewport() { return mViewport.get(); }

private:
    void registerRecipes()
    {
        for (const PassRecipe& recipe : passRecipes())
        {
            const String name = recipeMaterialName(recipe);
            MaterialPtr material = MaterialManager::getSingleton().create(
                name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
            describePass(material->createTechnique()->createPass(), recipe);
            if (!generator().createShaderBasedTechnique(name, MaterialManager::DEFAULT_SCHEME_NAME,
                                                        destinationScheme()))
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "material '" + name + "' was not registered",
                            "GeneratorEngine::registerRecipes");
            // The recipe's light counts stand, whatever the active scene holds.
            Vantle::RenderState* custom = generator().getRenderState(destinationScheme(), name, 0);
            custom->setLightCountAutoUpdate(false);
            custom->setLightCount(recipe.lightCount);
            if (recipe.perPixelFog)
            {
                auto* fog = static_cast<Vantle::FFPFog*>(
                    generator().createSubRenderState(Vantle::FFPFog::Type));
                fog->setCalcMode(Vantle::FFPFog::CM_PER_PIXEL);
                custom->addTemplateSubRenderState(fog);
            }
        }
    }

    void createScene()
    {
        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Bench", 200);
        SceneManager* sceneManager = mScene->getSceneManager();
        generator().addSceneManager(sceneManager);
        if (!generator().createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                    MaterialManager::DEFAULT_SCHEME_NAME,
                                                    destinationScheme()))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the scene material was not registered",
                        "GeneratorEngine::createScene");
        mViewport = std::make_unique<Viewport>(mScene->getCamera(), 0, 0, 256, 256);
        mViewport->setMaterialScheme(destinationScheme());
        // Validates the scheme against the scene's three lights and fog, and arms the
        // per-object hook for the scheme.
        sceneManager->renderViewport(mViewport.get());
    }

    NullRenderSystem* mRenderSystem = nullptr;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    std::unique_ptr<Viewport> mViewport;
};

GeneratorEngine* gEngine = nullptr;

/// Builds the pass's target render state and writes both programs: the generator's whole work
/// for one pass short of creating GPU programs.
size_t generatePass(ShaderGenerator::SGPass* pass, Vantle::GLSLProgramProcessor& processor,
                    Vantle::GLSLProgramWriter& writer)
{
    pass->buildTargetRenderState();
    Vantle::TargetRenderState* targetRenderState = pass->getTargetRenderState();
    if (!targetRenderState->createCpuPrograms())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the pass's programs could not be built",
                    "generatePass");
    Vantle::ProgramSet* programSet = targetRenderState->getProgramSet();
    if (!processor.preCreateGpuPrograms(programSet))
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the pass's vertex outputs could not be packed",
                    "generatePass");
    std::ostringstream vertexSource;
    std::ostringstream fragmentSource;
    writer.writeSourceCode(vertexSource, programSet->getCpuVertexProgram());
    writer.writeSourceCode(fragmentSource, programSet->getCpuFragmentProgram());
    return vertexSource.str().size() + fragmentSource.str().size();
}

void BM_GeneratePass(benchmark::State& state, const PassRecipe* recipe)
{
    Vantle::GLSLProgramProcessor processor;
    Vantle::GLSLProgramWriter writer;
    size_t sourceBytes = 0;
    try
    {
        ShaderGenerator::SGPass* pass =
            GeneratorEngine::passEntry(GeneratorEngine::recipeMaterialName(*recipe));
        for (auto _ : state)
            sourceBytes = generatePass(pass, processor, writer);
    }
    catch (const Exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["source_bytes"] = double(sourceBytes);
}

/// CPU time of the calling thread; unlike wall-clock time it does not grow while other
/// processes of a busy machine hold the core.
double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

/// Every recipe in turn, one pass per iteration; each pass is timed on its own (wall clock and
/// thread CPU time) so that the median over all of them can be reported.
void BM_GeneratePassAll(benchmark::State& state)
{
    Vantle::GLSLProgramProcessor processor;
    Vantle::GLSLProgramWriter writer;
    std::vector<ShaderGenerator::SGPass*> passes;
    std::vector<double> samples;
    std::vector<double> cpuSamples;
    try
    {
        for (const PassRecipe& recipe : passRecipes())
            passes.push_back(
                GeneratorEngine::passEntry(GeneratorEngine::recipeMaterialName(recipe)));
        size_t next = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadCpuMicroseconds();
            benchmark::DoNotOptimize(generatePass(passes[next], processor, writer));
            cpuSamples.push_back(threadCpuMicroseconds() - startCpu);
            const auto stop = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
            next = (next + 1) % passes.size();
        }
    }
    catch (const Exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p90_us"] = samples[samples.size() * 9 / 10];
    state.counters["max_us"] = samples.back();
    std::sort(cpuSamples.begin(), cpuSamples.end());
    state.counters["median_cpu_us"] = cpuSamples[cpuSamples.size() / 2];
    state.counters["recipes"] = double(passes.size());
}

void BM_AcquirePrograms(benchmark::State& state, const PassRecipe* recipe)
{
    try
    {
        ShaderGenerator::SGPass* pass =
            GeneratorEngine::passEntry(GeneratorEngine::recipeMaterialName(*recipe));
        Vantle::ProgramManager& programs = Vantle::ProgramManager::getSingleton();
        for (auto _ : state)
        {
            pass->buildTargetRenderState();
            programs.acquirePrograms(pass->getDstPass(), pass->getTargetRenderState());
        }
    }
    catch (const Exception& e)
    {
        state.SkipWithError(e.what());
    }
}

/// One object per iteration, cycling over the scene's objects: the hook's cost per object for
/// a pass with three lights and two texture units. The fixed-function pass shows the cost of
/// an object the generator does not update.
void BM_NotifyRenderSingleObject(benchmark::State& state, bool generatedPass,
                                 VantleBench::ObjectLights lights)
{
    VantleBench::BenchmarkScene& scene = gEngine->scene();
    MaterialPtr material =
        MaterialManager::getSingleton().getByName(VantleBench::kSceneMaterialName);
    const String& scheme =
        generatedPass ? destinationScheme() : MaterialManager::DEFAULT_SCHEME_NAME;
    Technique* technique = material->getBestTechniqueForScheme(scheme);
    if (technique == nullptr || (generatedPass && !technique->getPass(0)->hasVertexProgram()))
    {
        state.SkipWithError("the scene material has no generated technique");
        return;
    }
    const Pass* pass = technique->getPass(0);
    const VantleBench::ObjectDraws draws(scene, lights);
    const AutoParamDataSource& source = scene.getSceneManager()->getAutoParamDataSource();
    ShaderGenerator& generator = GeneratorEngine::generator();
    if (!generator.isActiveViewportValid())
    {
        state.SkipWithError("the per-object hook is not armed");
        return;
    }
    size_t next = 0;
    for (auto _ : state)
    {
        generator.notifyRenderSingleObject(draws.objects[next], pass, &source, &draws.lights[next],
                                           false);
        next = next + 1 == draws.objects.size() ? 0 : next + 1;
    }
    state.counters["objects"] = double(draws.objects.size());
}

void registerBenchmarks()
{
    constexpr int kRepetitions = 5;
    benchmark::RegisterBenchmark("BM_GeneratePass/all", BM_GeneratePassAll)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1.0);
    for (const PassRecipe& recipe : passRecipes())
        benchmark::RegisterBenchmark((String("BM_GeneratePass/") + recipe.name).c_str(),
                                     BM_GeneratePass, &recipe)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    for (const PassRecipe& recipe : passRecipes())
        benchmark::RegisterBenchmark((String("BM_AcquirePrograms/") + recipe.name).c_str(),
                                     BM_AcquirePrograms, &recipe)
            ->Unit(benchmark::kMicrosecond);
    const struct
    {
        const char* name;
        bool generatedPass;
        VantleBench::ObjectLights lights;
    } notifyCases[] = {
        {"BM_NotifyRenderSingleObject/generated_3lights_2tex", true,
         VantleBench::ObjectLights::Shared},
        {"BM_NotifyRenderSingleObject/generated_3lights_2tex_alternating_lights", true,
         VantleBench::ObjectLights::Alternating},
        {"BM_NotifyRenderSingleObject/fixed_function_pass", false,
         VantleBench::ObjectLights::Shared},
    };
    for (const auto& notifyCase : notifyCases)
        benchmark::RegisterBenchmark(notifyCase.name, BM_NotifyRenderSingleObject,
                                     notifyCase.generatedPass, notifyCase.lights)
            ->Unit(benchmark::kNanosecond)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "GeneratorBenchmarks", gEngine,
                                      registerBenchmarks);
}
