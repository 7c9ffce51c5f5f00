// How the tool and the script reader scale with the size of their input: `vantle generate` of
// 100,000 materials against 10,000 (also with one refused material, which makes the tool build
// the batch material by material), a scene of 100,000 objects read against 10,000, a scene of
// 100,000 lights read and built against 10,000, and the peak memory parsing holds per input byte.
// Each ratio is measured side by side in one iteration, so the noise of a shared machine hits both
// sides alike; run with --benchmark_repetitions and read the medians.
//
//   build/release/bin/LoadBenchmarks --benchmark_repetitions=3

#include "VeskMaterialManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskSceneManager.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptCompiler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- allocation accounting for the parse memory figure ----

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

// Every allocation carries its size in front, so the live total is exact.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    noteAllocation(size);
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    char* block = static_cast<char*>(pointer) - sizeof(std::max_align_t);
    gLiveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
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

/// Runs the 10,000 and the 100,000 case side by side and reports both times and their ratio.
void measureTenfold(benchmark::State& state, const std::function<void()>& tenThousand,
                    const std::function<void()>& hundredThousand)
{
    for (auto _ : state)
    {
        const double smallSeconds = secondsOf(tenThousand);
        const double largeSeconds = secondsOf(hundredThousand);
        state.counters["seconds_10k"] = smallSeconds;
        state.counters["seconds_100k"] = largeSeconds;
        state.counters["ratio"] = largeSeconds / smallSeconds;
    }
}

/// Runs the tool; a refused material makes it exit with 1 (not every material was generated).
void runGenerate(const fs::path& materials, const fs::path& out, int expectedExit = 0)
{
    const Vesk::String command = Vesk::String(VANTLE_TOOL_PATH) + " generate --out '" +
                                 out.string() + "' '" + materials.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedExit)
        throw std::runtime_error("vantle generate exited otherwise than " +
                                 std::to_string(expectedExit) + ": " + command);
}

/// `vantle generate` of 10,000 and of 100,000 materials (one file each), one after the other.
void BM_GenerateHundredThousandAgainstTenThousandMaterials(benchmark::State& state)
{
    const fs::path small = writeOnce("materials-10000.material", materialScript(10000));
    const fs::path large = writeOnce("materials-100000.material", materialScript(100000));
    measureTenfold(
        state, [&] { runGenerate(small, workFolder() / "out-s"); },
        [&] { runGenerate(large, workFolder() / "out-l"); });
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
    measureTenfold(
        state, [&] { runGenerate(small, workFolder() / "out-rs", 1); },
        [&] { runGenerate(large, workFolder() / "out-rl", 1); });
}
BENCHMARK(BM_GenerateHundredThousandAgainstTenThousandMaterialsWithARefusal)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

/// The engine parts a script compile needs.
struct ScriptEngine
{
    Vesk::ResourceGroupManager groups;
    Vesk::MaterialManager materials;
    Vesk::ScriptCompilerManager compilers;
};

/// Reading (lexing, parsing, translating) a scene of 10,000 and of 100,000 objects.
void BM_ReadSceneOfHundredThousandAgainstTenThousandObjects(benchmark::State& state)
{
    ScriptEngine engine;
    const Vesk::String small = sceneScript(10000);
    const Vesk::String large = sceneScript(100000);
    auto read = [&](const Vesk::String& text)
    {
        engine.compilers.removeAllSceneDefinitions();
        if (!engine.compilers.getCompiler().compile(text, "load.scene", "General"))
            throw std::runtime_error("the scene does not compile");
        benchmark::DoNotOptimize(engine.compilers.getSceneDefinition("Load"));
    };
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
        engine.compilers.removeAllSceneDefinitions();
        if (!engine.compilers.getCompiler().compile(text, "lights.scene", "General"))
            throw std::runtime_error("the scene does not compile");
        Vesk::SceneManager scene("Lights");
        engine.compilers.getSceneDefinition("Lights")->build(scene, "");
        if (scene._getLightsAffectingFrustum().size() != scene.getLights().size())
            throw std::runtime_error("the view does not hold every light");
    };
    measureTenfold(
        state, [&] { build(small); }, [&] { build(large); });
}
BENCHMARK(BM_BuildSceneOfHundredThousandAgainstTenThousandLights)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// Peak bytes held while parsing, per byte of input: 0 a material file as people write them,
/// 1 one line of two-byte words (the densest tree a text can ask for).
void BM_ParsePeakBytesPerInputByte(benchmark::State& state)
{
    Vesk::String text;
    if (state.range(0) == 0)
        text = materialScript(20000);
    else
    {
        text = "material Dense\n{\n technique\n {\n  pass\n  {\n   diffuse";
        while (text.size() < (std::size_t(8) << 20))
            text += " 1";
        text += "\n  }\n }\n}\n";
    }
    for (auto _ : state)
    {
        Vesk::ScriptCompiler compiler;
        const std::size_t before = gLiveBytes.load();
        gPeakBytes = before;
        {
            const Vesk::AbstractNodeListPtr nodes = compiler.parse(text, "load.material");
            benchmark::DoNotOptimize(nodes.get());
        }
        state.counters["peak_bytes_per_input_byte"] =
            double(gPeakBytes.load() - before) / double(text.size());
        state.counters["input_MiB"] = double(text.size()) / double(1 << 20);
    }
}
BENCHMARK(BM_ParsePeakBytesPerInputByte)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
