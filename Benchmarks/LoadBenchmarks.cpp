// How the tool and the script reader scale with the size of their input: `vantle generate` of
// 100,000 materials against 10,000, in time and peak memory (also with one refused material,
// which makes the tool build the batch material by material), a frame of 300 objects under
// 10,000 lights against 1,000 (render and compare), a scene of 100,000 objects read against 10,000,
// a scene of 100,000 lights read and built against 10,000, and, for ordinary and hostile shapes of
// script, the peak memory parsing holds per input byte and the parse time of 100 MiB against 10
// MiB. Each ratio is measured side by side in one iteration, so the noise of a shared machine hits
// both sides alike; run with --benchmark_repetitions and read the medians.
//
//   build/release/bin/LoadBenchmarks --benchmark_repetitions=3

#include "VeskMaterialManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptParser.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <new>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- allocation accounting for the parse memory figure ----

// The heap's own view of a block: what malloc really set aside for it (its usable size and the
// chunk header in front), so the figure includes the allocator's rounding and bookkeeping.
std::size_t heapBytesOf(void* block)
{
    return malloc_usable_size(block) + sizeof(std::size_t);
}

std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gPeakBytes{0};

void noteAllocation(std::size_t size)
{
    const std::size_t live = gLiveBytes += size;
    std::size_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live))
    {
    }
}
} // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw std::bad_alloc();
    noteAllocation(heapBytesOf(block));
    return block;
}
// Kept out of line: inlined into a container's node release, GCC takes the pair of the standard
// operator new and this free() for a mismatch (-Wmismatched-new-delete), though both are ours.
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    if (!block)
        return;
    gLiveBytes -= heapBytesOf(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace
{
fs::path workFolder()
{
    static const fs::path folder = []
    {
        const fs::path path =
            fs::temp_directory_path() / ("vantle-load-benchmarks-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

/// A vertex-bound texture unit: the texturing stage refuses the pass.
const char* const kRefusedMaterial = "material Load/Refused\n{\n    technique\n    {\n"
                                     "        pass\n        {\n            texture_unit\n"
                                     "            {\n                texture checker 2d\n"
                                     "                binding_type vertex\n            }\n"
                                     "        }\n    }\n}\n";

Vesk::String materialScript(int count, bool withRefused = false)
{
    std::ostringstream text;
    if (withRefused)
        text << kRefusedMaterial;
    for (int i = 0; i < count; ++i)
        text << "material Load/M" << i << "\n{\n    technique\n    {\n        pass\n        {\n"
             << "            diffuse " << (i % 7) / 7.0 << " 0.5 0.25 1\n"
             << "            specular 1 1 1 1 " << 8 + i % 5 << "\n"
             << "            lighting on\n        }\n    }\n}\n";
    return text.str();
}

Vesk::String sceneScript(int objects)
{
    std::ostringstream text;
    text << "scene Load\n{\n    ambient 0.2 0.2 0.2\n"
         << "    light key { type directional   direction -1 -1 -1 }\n";
    for (int i = 0; i < objects; ++i)
        text << "    object O" << i << " { mesh box   position " << i % 100 << " 0 " << i / 100
             << " }\n";
    text << "}\n";
    return text.str();
}

Vesk::String lightScript(int lights)
{
    std::ostringstream text;
    text << "scene Lights\n{\n    ambient 0.2 0.2 0.2\n";
    for (int i = 0; i < lights; ++i)
        text << "    light L" << i << " { type point   position " << i % 100 << " 2 " << i / 100
             << " }\n";
    text << "}\n";
    return text.str();
}

fs::path writeOnce(const Vesk::String& name, const Vesk::String& text)
{
    const fs::path path = workFolder() / name;
    if (!fs::exists(path))
        std::ofstream(path, std::ios::binary) << text;
    return path;
}

double secondsOf(const std::function<void()>& action)
{
    const Clock::time_point start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Runs the small and the ten times larger case side by side and reports both times (under the
/// counter names given) and their ratio.
void measureTenfold(benchmark::State& state, const std::function<void()>& small,
                    const std::function<void()>& large, const char* smallName = "seconds_10k",
                    const char* largeName = "seconds_100k")
{
    for (auto _ : state)
    {
        const double smallSeconds = secondsOf(small);
        const double largeSeconds = secondsOf(large);
        state.counters[smallName] = smallSeconds;
        state.counters[largeName] = largeSeconds;
        state.counters["ratio"] = largeSeconds / smallSeconds;
    }
}

/// What one run of the tool cost: its wall time and the peak resident memory of its process.
struct ToolCost
{
    double seconds = 0;
    double peakMiB = 0;
};

/// Runs the tool with `arguments` (shell words) in a process of its own, so that its peak
/// memory is its own and not the largest of every run so far; throws unless it exits with
/// `expectedExit` (a refused material makes it exit with 1: not every material was generated).
ToolCost runTool(const Vesk::String& arguments, int expectedExit = 0)
{
    const Vesk::String command =
        Vesk::String(VANTLE_TOOL_PATH) + " " + arguments + " >/dev/null 2>&1";
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("could not run: " + command);
    ToolCost cost;
    cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cost.peakMiB = double(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedExit)
        throw std::runtime_error("vantle exited otherwise than " + std::to_string(expectedExit) +
                                 ": " + command);
    return cost;
}

/// Runs the small and the ten times larger tool invocation side by side and reports both times,
/// both peak memories and their ratios.
void measureTenfoldTool(benchmark::State& state, const Vesk::String& small,
                        const Vesk::String& large, int expectedExit = 0,
                        const char* smallName = "10k", const char* largeName = "100k")
{
    for (auto _ : state)
    {
        const ToolCost smallCost = runTool(small, expectedExit);
        const ToolCost largeCost = runTool(large, expectedExit);
        state.counters[Vesk::String("seconds_") + smallName] = smallCost.seconds;
        state.counters[Vesk::String("seconds_") + largeName] = largeCost.seconds;
        state.counters["ratio"] = largeCost.seconds / smallCost.seconds;
        state.counters[Vesk::String("peak_MiB_") + smallName] = smallCost.peakMiB;
        state.counters[Vesk::String("peak_MiB_") + largeName] = largeCost.peakMiB;
        state.counters["memory_ratio"] = largeCost.peakMiB / smallCost.peakMiB;
    }
}

Vesk::String generateArguments(const fs::path& materials, const fs::path& out)
{
    return "generate --out '" + out.string() + "' '" + materials.string() + "'";
}

/// `vantle generate` of 10,000 and of 100,000 materials (one file each), one after the other.
void BM_GenerateHundredThousandAgainstTenThousandMaterials(benchmark::State& state)
{
    const fs::path small = writeOnce("materials-10000.material", materialScript(10000));
    const fs::path large = writeOnce("materials-100000.material", materialScript(100000));
    measureTenfoldTool(state, generateArguments(small, workFolder() / "out-s"),
                       generateArguments(large, workFolder() / "out-l"));
}
BENCHMARK(BM_GenerateHundredThousandAgainstTenThousandMaterials)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// The same with one refused material first: the batch validation fails, and every other
/// material is then validated on its own.
void BM_GenerateHundredThousandAgainstTenThousandMaterialsWithARefusal(benchmark::State& state)
{
    const fs::path small = writeOnce("refusal-10000.material", materialScript(10000, true));
    const fs::path large = writeOnce("refusal-100000.material", materialScript(100000, true));
    measureTenfoldTool(state, generateArguments(small, workFolder() / "out-rs"),
                       generateArguments(large, workFolder() / "out-rl"), 1);
}
BENCHMARK(BM_GenerateHundredThousandAgainstTenThousandMaterialsWithARefusal)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// A scene of 300 boxes under `lights` point lights spread over the same ground.
Vesk::String crowdedScene(int lights)
{
    std::ostringstream text;
    text << "scene Crowded\n{\n    ambient 0.2 0.2 0.2\n"
         << "    camera { position 10 12 30   look_at 10 0 7   fov 60   near 0.5   far 200 }\n";
    for (int i = 0; i < lights; ++i)
        text << "    light L" << i << " { type point   position " << (i % 100) * 0.2 << " 2 "
             << (i / 100) * 0.15 << "   diffuse 0.01 0.01 0.01   attenuation 5 1 0 0.5 }\n";
    for (int i = 0; i < 300; ++i)
        text << "    object { mesh box   position " << (i % 20) << " 0 " << (i / 20) << " }\n";
    text << "}\n";
    return text.str();
}

const char* const kLitMaterial = "material Load/Lit\n{\n    technique\n    {\n"
                                 "        pass\n        {\n            lighting on\n"
                                 "            max_lights 8\n        }\n    }\n}\n";

/// One 64x64 frame of 300 objects under 10,000 lights against 1,000, through `vantle render`
/// (generated programs) and `vantle compare` (both paths): the lights of each object are found
/// for every object drawn, so the cost must grow with the lights, not with their square.
void BM_FrameOfTenThousandAgainstThousandLights(benchmark::State& state)
{
    const bool compare = state.range(0) == 1;
    state.SetLabel(compare ? "compare" : "render");
    const fs::path material = writeOnce("lit.material", kLitMaterial);
    const fs::path small = writeOnce("crowded-1000.scene", crowdedScene(1000));
    const fs::path large = writeOnce("crowded-10000.scene", crowdedScene(10000));
    auto arguments = [&](const fs::path& scene, const char* out)
    {
        return Vesk::String(compare ? "compare" : "render") + " --size 64x64 --scene '" +
               scene.string() + "' --out '" + (workFolder() / out).string() + "' '" +
               material.string() + "'";
    };
    measureTenfoldTool(state, arguments(small, "frame-s"), arguments(large, "frame-l"), 0, "1k",
                       "10k");
}
BENCHMARK(BM_FrameOfTenThousandAgainstThousandLights)
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// The engine parts a script compile needs.
struct ScriptEngine
{
    Vesk::ResourceGroupManager groups;
    Vesk::MaterialManager materials;
    Vesk::ScriptCompilerManager compilers;
};

/// Reads a scene script anew: the definition of the scene named `name` in it.
const Vesk::SceneDefinition& readScene(ScriptEngine& engine, const Vesk::String& text,
                                       const Vesk::String& name)
{
    engine.compilers.removeAllSceneDefinitions();
    if (!engine.compilers.getCompiler().compile(text, name + ".scene", "General"))
        throw std::runtime_error("the scene does not compile");
    return *engine.compilers.getSceneDefinition(name);
}

/// Reading (lexing, parsing, translating) a scene of 10,000 and of 100,000 objects.
void BM_ReadSceneOfHundredThousandAgainstTenThousandObjects(benchmark::State& state)
{
    ScriptEngine engine;
    const Vesk::String small = sceneScript(10000);
    const Vesk::String large = sceneScript(100000);
    auto read = [&](const Vesk::String& text)
    { benchmark::DoNotOptimize(&readScene(engine, text, "Load")); };
    measureTenfold(
        state, [&] { read(small); }, [&] { read(large); });
}
BENCHMARK(BM_ReadSceneOfHundredThousandAgainstTenThousandObjects)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// Reading a scene of 10,000 and of 100,000 point lights and building it into a scene manager
/// whose view then holds every light.
void BM_BuildSceneOfHundredThousandAgainstTenThousandLights(benchmark::State& state)
{
    ScriptEngine engine;
    const Vesk::String small = lightScript(10000);
    const Vesk::String large = lightScript(100000);
    auto build = [&](const Vesk::String& text)
    {
        Vesk::SceneManager scene("Lights");
        readScene(engine, text, "Lights").build(scene, "");
        if (scene._getLightsAffectingFrustum().size() != scene.getLights().size())
            throw std::runtime_error("the view does not hold every light");
    };
    measureTenfold(
        state, [&] { build(small); }, [&] { build(large); });
}
BENCHMARK(BM_BuildSceneOfHundredThousandAgainstTenThousandLights)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// The shapes a script can take, ordinary and hostile, each as text of about `bytes` bytes.
enum ScriptShape
{
    SHAPE_MATERIALS,     ///< material files as people write them
    SHAPE_DENSE_LINE,    ///< one line of two-byte words: the most nodes a text can ask for
    SHAPE_SHORT_LINES,   ///< a property of one letter on every line
    SHAPE_EMPTY_OBJECTS, ///< "a{}" over and over: the most objects
    SHAPE_DEEP_NESTING,  ///< objects nested to the parser's cap, again and again
    SHAPE_LONG_QUOTES,   ///< properties holding long quoted strings
    SHAPE_TINY_WORDS,    ///< lines of one-letter words "a b c ..."
    SHAPE_COUNT
};

constexpr const char* SHAPE_NAMES[] = {"materials",     "dense_line",   "short_lines",
                                       "empty_objects", "deep_nesting", "long_quotes",
                                       "tiny_words"};
static_assert(std::size(SHAPE_NAMES) == SHAPE_COUNT, "one name per script shape");

Vesk::String shapedScript(ScriptShape shape, std::size_t bytes)
{
    Vesk::String text;
    text.reserve(bytes + 4096);
    auto repeat = [&](const Vesk::String& piece)
    {
        while (text.size() < bytes)
            text += piece;
    };
    const Vesk::String passOpen = "material Shape\n{\n technique\n {\n  pass\n  {\n";
    const Vesk::String passClose = "  }\n }\n}\n";
    switch (shape)
    {
    case SHAPE_MATERIALS:
    {
        const Vesk::String one = materialScript(1);
        for (int i = 0; text.size() < bytes; ++i)
            text += materialScript(1).replace(one.find("M0"), 2, "M" + std::to_string(i));
        break;
    }
    case SHAPE_DENSE_LINE:
        text = passOpen + "   diffuse";
        repeat(" 1");
        text += "\n" + passClose;
        break;
    case SHAPE_SHORT_LINES:
        text = passOpen;
        repeat("a\n");
        text += passClose;
        break;
    case SHAPE_EMPTY_OBJECTS:
        repeat("a{}");
        break;
    case SHAPE_DEEP_NESTING:
    {
        Vesk::String nest;
        for (int level = 0; level < Vesk::ScriptParser::MAX_NESTING; ++level)
            nest += "a{";
        nest += Vesk::String(Vesk::ScriptParser::MAX_NESTING, '}');
        repeat(nest);
        break;
    }
    case SHAPE_LONG_QUOTES:
        text = passOpen;
        repeat("   q \"" + Vesk::String(1000, 'x') + "\"\n");
        text += passClose;
        break;
    case SHAPE_TINY_WORDS:
        text = passOpen;
        repeat("   a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k\n");
        text += passClose;
        break;
    case SHAPE_COUNT:
        break;
    }
    return text;
}

/// Peak heap bytes held while parsing, per byte of input, for each shape: the heap's high mark
/// during the parse less what was live before it (the input text itself among that).
void BM_ParsePeakBytesPerInputByte(benchmark::State& state)
{
    const auto shape = static_cast<ScriptShape>(state.range(0));
    state.SetLabel(SHAPE_NAMES[shape]);
    const Vesk::String text = shapedScript(shape, std::size_t(8) << 20);
    for (auto _ : state)
    {
        Vesk::ScriptCompiler compiler;
        const std::size_t before = gLiveBytes.load();
        gPeakBytes = before;
        {
            const auto tree = compiler.parse(text, "load.material");
            benchmark::DoNotOptimize(tree.get());
        }
        state.counters["peak_bytes_per_input_byte"] =
            double(gPeakBytes.load() - before) / double(text.size());
        state.counters["input_MiB"] = double(text.size()) / double(1 << 20);
    }
}
BENCHMARK(BM_ParsePeakBytesPerInputByte)
    ->DenseRange(0, SHAPE_COUNT - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// Parse time of 100 MiB against 10 MiB of each shape, side by side.
void BM_ParseHundredAgainstTenMegabytes(benchmark::State& state)
{
    const auto shape = static_cast<ScriptShape>(state.range(0));
    state.SetLabel(SHAPE_NAMES[shape]);
    const Vesk::String small = shapedScript(shape, std::size_t(10) << 20);
    const Vesk::String large = shapedScript(shape, std::size_t(100) << 20);
    auto parse = [](const Vesk::String& text)
    {
        Vesk::ScriptCompiler compiler;
        benchmark::DoNotOptimize(compiler.parse(text, "load.material").get());
    };
    measureTenfold(
        state, [&] { parse(small); }, [&] { parse(large); }, "seconds_10MiB", "seconds_100MiB");
}
BENCHMARK(BM_ParseHundredAgainstTenMegabytes)
    ->DenseRange(0, SHAPE_COUNT - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
