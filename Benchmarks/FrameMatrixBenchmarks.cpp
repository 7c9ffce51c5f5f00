// Generated programs against the fixed-function path over a matrix of workloads, on the GL
// render system, in one run:
//  - lights {1, 3, 8} x texture units {0, 2, 4} x fog {none, exp2}, each on three object sets:
//    "large" (4 finely tessellated objects at 512 x 512), "small" (2000 coarse objects at
//    128 x 128) and "medium" (256 objects at 256 x 256);
//  - the first frame of 100 distinct materials (generation, compile and link of their programs)
//    against the fixed-function first frame of the same materials, both from a cold start.
//
// Each matrix cell builds its scene and material, generates the programs and draws both paths
// once outside the timing; then every iteration renders one frame of each path, in alternating
// order, waiting for the GPU after each. Counters: pair_ratio_median is the median of the
// per-iteration ratios generated / fixed-function (the figure the targets are stated in: a
// frame slowed by another process moves it less than a ratio of sums), cpu_pair_ratio_median
// the same of the CPU time the process spent on each frame (steadier on a loaded machine, where
// waiting for a core inflates wall-clock frames at random), fixed_ms and
// generated_ms the medians of the frame times, psnr_db the agreement of the two images of the
// last frames (a generated path that draws nothing cannot pass for a fast one), and
// allocs_per_frame and fixed_allocs_per_frame the heap allocations (malloc, calloc, realloc,
// the aligned allocators, operator new) of one steady-state frame of each path, driver included.
//
// llvmpipe's thread count is fixed when the context starts: run the program once with
// LP_NUM_THREADS=1 and once without it (scripts/bench-matrix.sh does both).
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkMain.h"
#include "HandWrittenReference.h"

#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderExPerPixelLighting.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskCamera.h"
#include "VeskControllerManager.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskImageDifference.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

// ---- allocation counting: every heap allocation of the process goes through these ----
// With VANTLE_BENCH_ALLOC_TRACE set, the call stacks of the allocations of each counted frame are
// recorded too and printed grouped by stack, most frequent first, so that the code that allocates
// can be named (module and offset for functions without an exported symbol).
namespace
{
std::atomic<unsigned long long> gAllocations{0};

constexpr int kTraceDepth = 28;
constexpr unsigned kTraceSlots = 16384;
struct AllocationStack
{
    void* frames[kTraceDepth];
    int depth;
    size_t bytes;
};
AllocationStack gTraceStacks[kTraceSlots];
std::atomic<unsigned> gTraceCount{0};
std::atomic<bool> gTracing{false};
thread_local bool tInTrace = false;

void recordAllocation(size_t bytes)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!gTracing.load(std::memory_order_relaxed) || tInTrace)
        return;
    const unsigned slot = gTraceCount.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kTraceSlots)
        return;
    tInTrace = true;
    gTraceStacks[slot].bytes = bytes;
    gTraceStacks[slot].depth = backtrace(gTraceStacks[slot].frames, kTraceDepth);
    tInTrace = false;
}
} // namespace

extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);

    void* malloc(size_t size)
    {
        recordAllocation(size);
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        recordAllocation(count * size);
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, size_t size)
    {
        recordAllocation(size);
        return __libc_realloc(pointer, size);
    }

    // Aligned allocations (the driver's vertex and tile buffers among them) count too.
    void* memalign(size_t alignment, size_t size)
    {
        recordAllocation(size);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        recordAllocation(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** pointer, size_t alignment, size_t size)
    {
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        recordAllocation(size);
        void* memory = __libc_memalign(alignment, size);
        if (memory == nullptr)
            return ENOMEM;
        *pointer = memory;
        return 0;
    }
}

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
struct ObjectSet
{
    const char* name;
    int objects;
    unsigned tessellation;
    int targetSize;
};

const ObjectSet kObjectSets[] = {
    {"large", 4, 96, 512},
    {"small", 2000, 3, 128},
    {"medium", 256, 16, 256},
};
static_assert(std::size(kObjectSets) == 3, "few large, many small and medium objects");

const int kLightCounts[] = {1, 3, 8};
const int kUnitCounts[] = {0, 2, 4};
const FogMode kFogModes[] = {FOG_NONE, FOG_EXP2};

struct Cell
{
    const ObjectSet* objects;
    int lights;
    int units;
    FogMode fog;
};

String cellName(const Cell& cell)
{
    return String(cell.objects->name) + "/lights:" + std::to_string(cell.lights) +
           "/units:" + std::to_string(cell.units) +
           (cell.fog == FOG_NONE ? "/fog:none" : "/fog:exp2");
}

// One light of each type in turn: directional, point, spot, point, spot, ...
Light::LightTypes lightType(int index)
{
    constexpr Light::LightTypes kTypes[] = {Light::LT_DIRECTIONAL, Light::LT_POINT,
                                            Light::LT_SPOTLIGHT};
    return kTypes[index % 3];
}

const char* const kTextureNames[] = {"checker:128", "noise:64", "gradient:64", "checker:32"};
static_assert(std::size(kTextureNames) == 4, "one texture per unit of the widest cell");

MaterialPtr createMaterial(const String& name, int units, int variant)
{
    MaterialPtr material = MaterialManager::getSingleton().create(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Pass* pass = material->createTechnique()->createPass();
    pass->setAmbient(0.4f, 0.4f, 0.4f);
    pass->setDiffuse(0.8f, 0.7f, 0.6f, 1);
    pass->setSpecular(0.6f, 0.6f, 0.6f, 1);
    pass->setShininess(Real(16 + variant % 5 * 8));
    if (variant % 7 == 3)
        pass->setVertexColourTracking(TVC_DIFFUSE);
    const LayerBlendOperationEx operations[] = {LBX_MODULATE, LBX_MODULATE_X2, LBX_ADD,
                                                LBX_ADD_SIGNED, LBX_SUBTRACT};
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitState* state = pass->createTextureUnitState(kTextureNames[unit], 0);
        state->setTextureFiltering(TFO_TRILINEAR);
        if (unit > 0)
            state->setColourOperationEx(operations[(variant + unit) % std::size(operations)],
                                        LBS_TEXTURE, LBS_CURRENT);
        if (unit == 1)
            state->setScrollAnimation(0.1f, 0.05f);
    }
    return material;
}

class MatrixEngine
{
public:
    MatrixEngine()
        : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
        // VANTLE_BENCH_FIXED_UNFILTERED=1: the fixed-function path sets all of its legacy state
        // for every draw, as a renderer that filters nothing would.
        if (std::getenv("VANTLE_BENCH_FIXED_UNFILTERED") != nullptr)
            mRenderSystem->setFixedFunctionStateFiltering(false);
        // VANTLE_BENCH_SUBMIT_TRIANGLES=N: both paths submit a draw of N triangles or more at
        // once (0: every draw waits for the end of the frame) instead of the renderer's default.
        if (const char* threshold = std::getenv("VANTLE_BENCH_SUBMIT_TRIANGLES"))
        {
            // A mistyped value must not quietly time another renderer than the one asked for.
            char* end = nullptr;
            errno = 0;
            const unsigned long triangles = std::strtoul(threshold, &end, 10);
            if (end == threshold || *end != '\0' || errno != 0 || *threshold == '-' ||
                triangles > std::numeric_limits<uint32>::max())
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            String("VANTLE_BENCH_SUBMIT_TRIANGLES is '") + threshold +
                                "', not a triangle count",
                            "MatrixEngine::MatrixEngine");
            mRenderSystem->setSubmitThreshold(uint32(triangles));
        }
        // Yardsticks for the per-vertex lighting library (see their files): the folder of a
        // switch that is set is found first, so the generated programs link its library in place
        // of the shipped one; the locations are searched in the order they were added.
        static const struct
        {
            const char* variable;
            const char* folder;
        } yardsticks[] = {
            // the same light functions written the plain way
            {"VANTLE_BENCH_PLAIN_LIGHTING", "/Benchmarks/PlainLighting"},
            // light functions that light nothing: the frame of the same programs without lighting
            {"VANTLE_BENCH_UNLIT", "/Benchmarks/UnlitLighting"},
        };
        for (const auto& yardstick : yardsticks)
            if (std::getenv(yardstick.variable) != nullptr)
                ResourceGroupManager::getSingleton().addResourceLocation(
                    String(VANTLE_SOURCE_DIR) + yardstick.folder, "FileSystem");
        ResourceGroupManager::getSingleton().addResourceLocation(
            String(VANTLE_MEDIA_DIR) + "/VantleLib", "FileSystem");
        if (!ShaderGenerator::initialize())
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "the shader generator did not start",
                        "MatrixEngine::MatrixEngine");
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        generator.setTargetLanguage("glsl");
        VantleBench::usePackingFromEnvironment("MatrixEngine::MatrixEngine");
        // VANTLE_BENCH_LIGHTING=per_pixel (or normal_map, with a normal map of gentle bumps):
        // the generated path lights per pixel, so that a cell times that stage's library against
        // the fixed-function path's per-vertex lighting (the images then differ where the
        // lighting between the vertices does, and psnr_db drops).
        if (const char* lighting = std::getenv("VANTLE_BENCH_LIGHTING"))
        {
            Vantle::SubRenderState* stage = nullptr;
            if (std::strcmp(lighting, "per_pixel") == 0)
                stage = generator.createSubRenderState(Vantle::PerPixelLighting::Type);
            else if (std::strcmp(lighting, "normal_map") == 0)
            {
                auto* normalMap = static_cast<Vantle::NormalMapLighting*>(
                    generator.createSubRenderState(Vantle::NormalMapLighting::Type));
                normalMap->setNormalMapTextureName("normals_bumps:128");
                stage = normalMap;
            }
            else
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            String("VANTLE_BENCH_LIGHTING is '") + lighting +
                                "', not per_pixel or normal_map",
                            "MatrixEngine::MatrixEngine");
            generator.createScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
            generator.getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME)
                ->addTemplateSubRenderState(stage);
        }
    }

    ~MatrixEngine()
    {
        ShaderGenerator::finalize();
        mRoot.reset();
    }

    MatrixEngine(const MatrixEngine&) = delete;
    MatrixEngine& operator=(const MatrixEngine&) = delete;

    Root& root() { return *mRoot; }
    GLRenderSystem& renderSystem() { return *mRenderSystem; }

private:
    GLRenderSystem* mRenderSystem;
    std::unique_ptr<Root> mRoot;
};

MatrixEngine* gEngine = nullptr;

/// CPU time of every thread of the process so far: unlike wall-clock time it does not grow
/// while other processes of a loaded machine hold the cores.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A cell's scene, its material registered with the generator, and one viewport per path.
class CellScene
{
public:
    /// With `handWritten`, the cell's material gets the hand-written technique too (the
    /// reference pass only: three lights of the three types, two units, fog).
    CellScene(const Cell& cell, const String& name, bool handWritten = false) : mName(name)
    {
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        mScene = gEngine->root().createSceneManager(name);
        generator.addSceneManager(mScene);
        mScene->setAmbientLight(ColourValue(0.2f, 0.2f, 0.25f));
        if (cell.fog != FOG_NONE)
            mScene->setFog(cell.fog, ColourValue(0.5f, 0.5f, 0.6f), 0.02f);
        const int side = int(std::ceil(std::sqrt(double(cell.objects->objects))));
        const Real extent = Real(side) * 3.0f;
        for (int i = 0; i < cell.lights; ++i)
        {
            Light* light = mScene->createLight("light" + std::to_string(i));
            light->setType(lightType(i));
            const Real angle = Real(i) * 0.8f;
            light->setPosition(std::cos(angle) * extent * 0.4f, 4,
                               -extent * 0.5f + std::sin(angle) * extent * 0.4f);
            light->setDirection(-std::cos(angle), -1, -std::sin(angle));
            light->setDiffuseColour(0.5f + 0.1f * Real(i % 4), 0.5f, 0.6f);
            light->setSpecularColour(0.4f, 0.4f, 0.4f);
            light->setAttenuation(extent * 2, 1, 0.02f, 0);
            light->setSpotlightRange(Radian(Degree(40)), Radian(Degree(70)), 1);
        }
        mMaterial = createMaterial(name + "/Material", cell.units, 0);
        const MeshPtr shapes[] = {Mesh::createProcedural("torus", cell.objects->tessellation),
                                  Mesh::createProcedural("sphere", cell.objects->tessellation),
                                  Mesh::createProcedural("box", cell.objects->tessellation)};
        for (int i = 0; i < cell.objects->objects; ++i)
        {
            Entity* entity =
                mScene->createEntity(name + "/object" + std::to_string(i), shapes[i % 3]);
            entity->setMaterialName(mMaterial->getName());
            entity->setPosition(Real(i % side - side / 2) * 3.0f, 0, -Real(i / side) * 3.0f);
        }
        Camera* camera = mScene->createCamera("camera");
        const Vector3 eye(0, 2 + Real(side) * 0.8f, Real(side) * 1.5f + 6);
        camera->setPosition(eye);
        // VANTLE_BENCH_VERTEX_ONLY=1 turns the camera away from the objects: every triangle is
        // clipped right after the vertex program, so a frame times the vertex stage alone.
        static const bool vertexOnly = std::getenv("VANTLE_BENCH_VERTEX_ONLY") != nullptr;
        camera->lookAt(vertexOnly ? eye + Vector3(0, 0, 100) : Vector3(0, 0, -Real(side) * 1.5f));
        camera->setNearClipDistance(0.5f);
        camera->setFarClipDistance(500);
        if (!generator.createShaderBasedTechnique(mMaterial->getName(),
                                                  MaterialManager::DEFAULT_SCHEME_NAME,
                                                  ShaderGenerator::DEFAULT_SCHEME_NAME))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the cell's material was not registered",
                        "CellScene::CellScene");
        const int size = cell.objects->targetSize;
        mFixedFunction = std::make_unique<Viewport>(camera, 0, 0, size, size);
        mGenerated = std::make_unique<Viewport>(camera, 0, 0, size, size);
        for (Viewport* viewport : {mFixedFunction.get(), mGenerated.get()})
            viewport->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
        mGenerated->setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
        if (handWritten)
        {
            VantleBench::addHandWrittenTechnique(*mMaterial, *mScene, *camera);
            mHandWritten = std::make_unique<Viewport>(camera, 0, 0, size, size);
            mHandWritten->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
            mHandWritten->setMaterialScheme(VantleBench::kHandWrittenScheme);
        }
        gEngine->renderSystem().setRenderTargetSize(uint32(size), uint32(size));
    }

    ~CellScene()
    {
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        generator.removeAllShaderBasedTechniques(mMaterial->getName());
        generator.removeSceneManager(mScene);
        gEngine->root().destroySceneManager(mScene);
        MaterialManager::getSingleton().remove(mMaterial->getName());
    }

    CellScene(const CellScene&) = delete;
    CellScene& operator=(const CellScene&) = delete;

    /// Renders one frame of a path and waits for it; returns its wall-clock time, and keeps
    /// the CPU time all threads of the process spent on it for lastFrameCpuTime.
    double renderFrame(bool generated, Real seconds)
    {
        return renderFrame(generated ? mGenerated.get() : mFixedFunction.get(), seconds);
    }

    /// The same for the hand-written technique (a scene made with it only).
    double renderHandWrittenFrame(Real seconds) { return renderFrame(mHandWritten.get(), seconds); }

    double renderFrame(Viewport* viewport, Real seconds)
    {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        ControllerManager::getSingleton().setElapsedTime(seconds);
        mScene->renderViewport(viewport);
        gEngine->renderSystem().waitForFrame();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mLastFrameCpuTime = processCpuSeconds() - cpuStart;
        return wall;
    }

    double lastFrameCpuTime() const { return mLastFrameCpuTime; }

    bool drawsGeneratedPrograms() const
    {
        const Technique* technique =
            mMaterial->getBestTechniqueForScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
        return technique != nullptr && technique->getPass(0)->hasVertexProgram();
    }

private:
    String mName;
    SceneManager* mScene = nullptr;
    MaterialPtr mMaterial;
    std::unique_ptr<Viewport> mFixedFunction;
    std::unique_ptr<Viewport> mGenerated;
    std::unique_ptr<Viewport> mHandWritten;
    double mLastFrameCpuTime = 0;
};

/// The file name of the module holding `address` (null when unknown), with its symbol in `info`.
const char* moduleOf(void* address, Dl_info& info)
{
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

String demangled(const char* symbol)
{
    if (!symbol)
        return "?";
    int status = 0;
    char* name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    const String result = status == 0 && name ? name : symbol;
    std::free(name);
    return result;
}

bool isOurModule(const char* module)
{
    for (const char* prefix : {"libVeskMain", "libRenderSystem_", "libVantleSystem"})
        if (std::strncmp(module, prefix, std::strlen(prefix)) == 0)
            return true;
    return false;
}

/// Prints the stacks recorded while tracing: first how many allocations each of our functions
/// led to (the innermost frame of our libraries, "driver" when only the benchmark's own frame
/// calls), then the most frequent stacks whole.
void printAllocationStacks(const String& title)
{
    const unsigned count = std::min(gTraceCount.load(), kTraceSlots);
    std::vector<unsigned> order(count);
    for (unsigned i = 0; i < count; ++i)
        order[i] = i;
    const auto less = [](unsigned a, unsigned b)
    {
        const AllocationStack &first = gTraceStacks[a], &second = gTraceStacks[b];
        return std::lexicographical_compare(first.frames, first.frames + first.depth, second.frames,
                                            second.frames + second.depth);
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<std::pair<unsigned, unsigned>> groups; // (allocations, first stack)
    for (unsigned i = 0; i < count; ++i)
        if (i > 0 && !less(order[i - 1], order[i]))
            ++groups.back().first;
        else
            groups.emplace_back(1, order[i]);
    std::sort(groups.begin(), groups.end(), std::greater<>());
    std::fprintf(stderr, "%s: %u allocations recorded, %zu distinct stacks\n", title.c_str(),
                 gTraceCount.load(), groups.size());

    // Frame 0 is recordAllocation, frame 1 the interposed allocator.
    std::map<String, unsigned> byCaller;
    for (const auto& [allocations, first] : groups)
    {
        const AllocationStack& stack = gTraceStacks[first];
        String caller = "no function of ours";
        for (int f = 2; f < stack.depth; ++f)
        {
            Dl_info info{};
            const char* module = moduleOf(stack.frames[f], info);
            if (module && isOurModule(module))
            {
                caller = String(module) + " " + demangled(info.dli_sname);
                break;
            }
        }
        byCaller[caller] += allocations;
    }
    std::fprintf(stderr, "  by the innermost function of ours on the stack:\n");
    for (const auto& [caller, allocations] : byCaller)
        std::fprintf(stderr, "    %6u  %s\n", allocations, caller.c_str());

    for (size_t g = 0; g < std::min<size_t>(groups.size(), 12); ++g)
    {
        const AllocationStack& stack = gTraceStacks[groups[g].second];
        std::fprintf(stderr, "  %u allocations (the first of %zu bytes) from:\n", groups[g].first,
                     stack.bytes);
        for (int f = 2; f < stack.depth; ++f)
        {
            Dl_info info{};
            const char* module = moduleOf(stack.frames[f], info);
            if (!module)
            {
                std::fprintf(stderr, "    %p\n", stack.frames[f]);
                continue;
            }
            // The benchmark's own frames and what calls them are the same for every stack.
            if (std::strcmp(module, "FrameMatrixBenchmarks") == 0)
                break;
            const auto address = reinterpret_cast<uintptr_t>(stack.frames[f]);
            std::fprintf(stderr, "    %s+0x%zx  (%s+0x%zx)\n", module,
                         size_t(address - reinterpret_cast<uintptr_t>(info.dli_fbase)),
                         info.dli_sname ? info.dli_sname : "?",
                         info.dli_saddr
                             ? size_t(address - reinterpret_cast<uintptr_t>(info.dli_saddr))
                             : size_t(0));
        }
    }
}

/// The heap allocations made while `frame` runs; their stacks are printed under `title` when the
/// environment asks for tracing.
template <class Frame> unsigned long long countAllocations(const String& title, Frame&& frame)
{
    static const bool trace = std::getenv("VANTLE_BENCH_ALLOC_TRACE") != nullptr;
    if (trace)
    {
        void* prime[1];
        backtrace(prime, 1); // the unwinder loads on its first use, outside the count
        gTraceCount = 0;
        gTracing = true;
    }
    const unsigned long long before = gAllocations.load();
    frame();
    const unsigned long long allocations = gAllocations.load() - before;
    if (trace)
    {
        gTracing = false;
        printAllocationStacks(title);
    }
    return allocations;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// VANTLE_BENCH_PROFILE=generated or =fixed renders only that path in the timed loop, so that a
// profiler run over one cell sees one path's frames (the ratios are then meaningless).
const int gProfiledPath = []
{
    const char* path = std::getenv("VANTLE_BENCH_PROFILE");
    return path == nullptr ? -1 : std::strcmp(path, "generated") == 0 ? 1 : 0;
}();

void BM_FrameMatrix(benchmark::State& state, Cell cell)
{
    static int cellNumber = 0;
    CellScene scene(cell, "Cell" + std::to_string(cellNumber++));
    // Textures load and programs are generated, compiled and linked before the timing.
    scene.renderFrame(false, 0);
    try
    {
        scene.renderFrame(true, 0);
    }
    catch (const Exception& e)
    {
        // A stage may serve fewer lights than the cell has (normal-map lighting runs out of
        // interpolators for the eight lights' vectors): the cell is skipped, the matrix goes on.
        const String message = "the generated programs were not made: " + e.getFullDescription();
        state.SkipWithError(message.c_str());
        return;
    }
    if (!scene.drawsGeneratedPrograms())
    {
        state.SkipWithError("the generated technique was not drawn through programs");
        return;
    }
    std::vector<double> ratios, cpuRatios, fixedTimes, generatedTimes;
    Real time = 0;
    bool generatedFirst = false;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        double fixedFrame = 0, generatedFrame = 0, fixedCpu = 0, generatedCpu = 0;
        for (int path = 0; path < 2; ++path)
            if (gProfiledPath >= 0 && path != 0)
                continue;
            else if (gProfiledPath >= 0 ? gProfiledPath == 1 : (path == 0) == generatedFirst)
            {
                generatedFrame = scene.renderFrame(true, time);
                generatedCpu = scene.lastFrameCpuTime();
            }
            else
            {
                fixedFrame = scene.renderFrame(false, time);
                fixedCpu = scene.lastFrameCpuTime();
            }
        generatedFirst = !generatedFirst;
        ratios.push_back(generatedFrame / fixedFrame);
        cpuRatios.push_back(generatedCpu / fixedCpu);
        fixedTimes.push_back(fixedFrame);
        generatedTimes.push_back(generatedFrame);
        state.SetIterationTime(fixedFrame + generatedFrame);
    }
    state.counters["pair_ratio_median"] = median(ratios);
    state.counters["cpu_pair_ratio_median"] = median(cpuRatios);
    state.counters["fixed_ms"] = median(fixedTimes) * 1e3;
    state.counters["generated_ms"] = median(generatedTimes) * 1e3;

    state.counters["allocs_per_frame"] = double(
        countAllocations(cellName(cell) + " generated", [&] { scene.renderFrame(true, time); }));
    const Image generatedImage = gEngine->renderSystem().readPixels();
    state.counters["fixed_allocs_per_frame"] = double(countAllocations(
        cellName(cell) + " fixed-function", [&] { scene.renderFrame(false, time); }));
    state.counters["psnr_db"] =
        compareImages(gEngine->renderSystem().readPixels(), generatedImage).psnr;
}

// The reference cells: three lights (one of each type), two texture units and exp2 fog on
// the medium and small object sets of the matrix and on 16 large objects.
const ObjectSet kReferenceSets[] = {
    {"medium", 256, 16, 256},
    {"large", 16, 96, 512},
    {"small", 2000, 3, 128},
};

/// A reference cell drawn by the fixed-function path, the generated programs and the
/// hand-written pair, the three frames of an iteration in rotating order. Counters as in
/// BM_FrameMatrix, and hand_pair_ratio_median (generated / hand-written), hand_vs_fixed_median
/// (hand-written / fixed-function), hand_ms; hand_max_error is the largest channel difference of
/// the hand-written image from the fixed-function one (the setup fails the cell above 1).
void BM_ReferenceCell(benchmark::State& state, const ObjectSet* objects)
{
    static int cellNumber = 0;
    const Cell cell{objects, 3, 2, FOG_EXP2};
    CellScene scene(cell, "Reference" + std::to_string(cellNumber++), true);
    scene.renderFrame(false, 0.5f);
    const Image fixedImage = gEngine->renderSystem().readPixels();
    scene.renderHandWrittenFrame(0.5f);
    const ImageDifference handDifference =
        compareImages(fixedImage, gEngine->renderSystem().readPixels());
    state.counters["hand_max_error"] = handDifference.getMaxError();
    if (handDifference.getMaxError() > 1)
    {
        const String message = "the hand-written image differs from the fixed-function one by " +
                               std::to_string(int(handDifference.getMaxError())) + "/255";
        state.SkipWithError(message.c_str());
        return;
    }
    scene.renderFrame(true, 0.5f);
    if (!scene.drawsGeneratedPrograms())
    {
        state.SkipWithError("the generated technique was not drawn through programs");
        return;
    }
    std::vector<double> ratios, handRatios, handFixedRatios, cpuRatios, fixedTimes, generatedTimes,
        handTimes;
    Real time = 0;
    int rotation = 0;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        double frames[3] = {0, 0, 0}, cpu[3] = {0, 0, 0};
        for (int turn = 0; turn < 3; ++turn)
        {
            const int path = (turn + rotation) % 3;
            frames[path] =
                path == 2 ? scene.renderHandWrittenFrame(time) : scene.renderFrame(path == 1, time);
            cpu[path] = scene.lastFrameCpuTime();
        }
        rotation = (rotation + 1) % 3;
        ratios.push_back(frames[1] / frames[0]);
        handRatios.push_back(frames[1] / frames[2]);
        handFixedRatios.push_back(frames[2] / frames[0]);
        cpuRatios.push_back(cpu[1] / cpu[0]);
        fixedTimes.push_back(frames[0]);
        generatedTimes.push_back(frames[1]);
        handTimes.push_back(frames[2]);
        state.SetIterationTime(frames[0] + frames[1] + frames[2]);
    }
    state.counters["pair_ratio_median"] = median(ratios);
    state.counters["hand_pair_ratio_median"] = median(handRatios);
    state.counters["hand_vs_fixed_median"] = median(handFixedRatios);
    state.counters["cpu_pair_ratio_median"] = median(cpuRatios);
    state.counters["fixed_ms"] = median(fixedTimes) * 1e3;
    state.counters["generated_ms"] = median(generatedTimes) * 1e3;
    state.counters["hand_ms"] = median(handTimes) * 1e3;
    scene.renderFrame(true, time);
    const Image generatedImage = gEngine->renderSystem().readPixels();
    scene.renderFrame(false, time);
    state.counters["psnr_db"] =
        compareImages(gEngine->renderSystem().readPixels(), generatedImage).psnr;
}

/// glibc's heap settings for a frame: its defaults for large blocks (mapped and unmapped per
/// allocation, the freed top of the heap trimmed above 128 KiB), or those the tool sets at its
/// start (docs/Embedding.md), under which llvmpipe's per-frame buffers are reused.
void useHeapSettings(bool keepFreedMemory)
{
    mallopt(M_MMAP_THRESHOLD, keepFreedMemory ? 32 * 1024 * 1024 : 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, keepFreedMemory ? 512 * 1024 * 1024 : 128 * 1024);
}

/// The generated frame of a reference cell with glibc's default heap settings and with the
/// tool's, alternating: kept_pair_ratio_median is kept / default (the medians of the frames in
/// default_ms and kept_ms). The process keeps the tool's settings afterwards.
void BM_HeapReuse(benchmark::State& state, const ObjectSet* objects)
{
    static int cellNumber = 0;
    const Cell cell{objects, 3, 2, FOG_EXP2};
    CellScene scene(cell, "Heap" + std::to_string(cellNumber++));
    scene.renderFrame(true, 0);
    std::vector<double> ratios, defaultTimes, keptTimes;
    Real time = 0;
    bool keptFirst = false;
    for (auto _ : state)
    {
        time += 1.0f / 60.0f;
        double frames[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool kept = (turn == 0) == keptFirst;
            useHeapSettings(kept);
            scene.renderFrame(true, time); // the first frame after a switch settles the heap
            frames[kept] = scene.renderFrame(true, time);
        }
        keptFirst = !keptFirst;
        ratios.push_back(frames[1] / frames[0]);
        defaultTimes.push_back(frames[0]);
        keptTimes.push_back(frames[1]);
        state.SetIterationTime(frames[0] + frames[1]);
    }
    useHeapSettings(true);
    state.counters["kept_pair_ratio_median"] = median(ratios);
    state.counters["default_ms"] = median(defaultTimes) * 1e3;
    state.counters["kept_ms"] = median(keptTimes) * 1e3;
}

/// The first frame of 100 materials: each iteration makes the materials anew, so that the
/// generated path generates, compiles and links their programs (the 100 materials share 15 pairs),
/// and the fixed-function path loads 100 materials. The driver compiles the fixed-function
/// path's programs too, on the first draw of each state combination, and keeps them for the
/// life of the context: only the first round of a process is a cold start for that path, so
/// it runs once, before any other benchmark has drawn (registered first); the generated path's
/// programs are destroyed after every round and compile anew in each.
void BM_FirstFrame(benchmark::State& state, bool generated)
{
    constexpr int kMaterials = 100;
    static int round = 0;
    const Cell cell{&kObjectSets[2], 3, 0, FOG_EXP2};
    std::vector<double> times;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<CellScene>(cell, "FirstFrame" + std::to_string(round));
        // The flush destroys the previous round's programs: this round generates, compiles and
        // links its own.
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        generator.flushShaderCache();
        std::vector<MaterialPtr> materials;
        SceneManager* manager =
            gEngine->root().getSceneManager("FirstFrame" + std::to_string(round));
        for (int i = 0; i < kMaterials; ++i)
        {
            const String name = "FirstFrame" + std::to_string(round) + "/" + std::to_string(i);
            materials.push_back(createMaterial(name, i % 5, i));
            generator.createShaderBasedTechnique(name, MaterialManager::DEFAULT_SCHEME_NAME,
                                                 ShaderGenerator::DEFAULT_SCHEME_NAME);
            Entity* entity = manager->createEntity(name + "/object", "sphere", 8);
            entity->setMaterialName(name);
            entity->setPosition(Real(i % 10 - 5) * 3.0f, 0, -Real(i / 10) * 3.0f);
        }
        state.ResumeTiming();
        times.push_back(scene->renderFrame(generated, 0));
        state.PauseTiming();
        for (const MaterialPtr& material : materials)
        {
            generator.removeAllShaderBasedTechniques(material->getName());
            MaterialManager::getSingleton().remove(material->getName());
        }
        scene.reset();
        ++round;
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = median(times) * 1e3;
    state.counters["materials"] = kMaterials;
}

void registerBenchmarks()
{
    benchmark::RegisterBenchmark("BM_FirstFrame/fixed_function", BM_FirstFrame, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_FirstFrame/generated", BM_FirstFrame, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    const struct
    {
        const char* name;
        void (*function)(benchmark::State&, const ObjectSet*);
        int iterations;
    } referenceBenchmarks[] = {{"BM_ReferenceCell/", BM_ReferenceCell, 31},
                               {"BM_HeapReuse/", BM_HeapReuse, 21}};
    for (const auto& reference : referenceBenchmarks)
        for (const ObjectSet& objects : kReferenceSets)
            benchmark::RegisterBenchmark(
                (reference.name + String(objects.name) + ":" + std::to_string(objects.objects))
                    .c_str(),
                reference.function, &objects)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(objects.objects >= 2000 ? 15 : reference.iterations);
    for (const ObjectSet& objects : kObjectSets)
        for (int lights : kLightCounts)
            for (int units : kUnitCounts)
                for (FogMode fog : kFogModes)
                {
                    const Cell cell{&objects, lights, units, fog};
                    benchmark::RegisterBenchmark(("BM_FrameMatrix/" + cellName(cell)).c_str(),
                                                 BM_FrameMatrix, cell)
                        ->Unit(benchmark::kMillisecond)
                        ->UseManualTime()
                        // Pairs enough for a median that a few disturbed frames of a shared
                        // machine do not move by more than a percent or two.
                        ->Iterations(objects.objects >= 2000 ? 15 : 31);
                }
}
} // namespace

int main(int argc, char** argv)
{
    return VantleBench::runBenchmarks(argc, argv, "FrameMatrixBenchmarks", gEngine,
                                      registerBenchmarks);
}
