// Generated programs against the fixed-function path, per target language: the frame of the
// benchmark scene (BenchmarkScene: 256 objects, three lights, two texture units, exp2 fog) at
// 256 x 256, generated in "glsl", "glsl330", "glsles300" and "spirv", each drawn in its own kind
// of context (compatibility, 4.5 core, OpenGL ES 3.2, core).
//
// The fixed-function frame exists only in the compatibility context, and a process holds one
// engine (the engine core and the generator are singletons). So the reference frames are drawn
// by a child process, forked before either process starts a context, that holds an engine in
// the compatibility profile; the benchmark process holds the target's engine. Every iteration
// times one frame of each, in alternating order (timeAlternatingPairs, as the other frame
// benchmarks): the child renders a frame when asked over a pipe, waits for the GPU and sends
// its wall-clock seconds back; the waiting process sleeps in read() meanwhile. Counters as
// GeneratedFrameBenchmarks: fixed_ms, generated_ms, ratio and pair_ratio_median (the figure
// to quote: the median of the per-pair ratios generated / fixed-function). Both engines draw
// the same scene from the same clock; "glsl" runs its generated frames in a compatibility
// context of its own too, so its row is the yardstick of the others.
//
// llvmpipe's thread count is fixed when a context starts; both processes' contexts get the
// same (LP_NUM_THREADS, when set, is inherited).
#include "BenchmarkGeneratedEngine.h"
#include "BenchmarkScene.h"

#include "VeskGLRenderSystem.h"
#include "VeskRoot.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace
{
using namespace Vesk;

constexpr uint32 kTargetSize = 256;
constexpr int kObjects = 256;

/// One engine drawing the benchmark scene: its generated technique through the scheme of the
/// generator when `language` is given, the fixed-function technique otherwise.
class SceneEngine
{
public:
    explicit SceneEngine(const String& language)
        : mRenderSystem(new GLRenderSystem(
              language.empty() ? GLContextKind::Compatibility
                               : GLRenderSystem::getContextKindForLanguage(language))),
          mRoot(std::make_unique<Root>(mRenderSystem))
    {
        VantleBench::startGeneratedRendering(*mRenderSystem, kTargetSize, "SceneEngine");
        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Frame", kObjects);
        mViewport = std::make_unique<Viewport>(mScene->getCamera(), 0, 0, int(kTargetSize),
                                               int(kTargetSize));
        mViewport->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
        if (language.empty())
            return;
        Vantle::ShaderGenerator& generator = Vantle::ShaderGenerator::getSingleton();
        generator.setTargetLanguage(language);
        generator.addSceneManager(mScene->getSceneManager());
        if (!generator.createShaderBasedTechnique(VantleBench::kSceneMaterialName,
                                                  MaterialManager::DEFAULT_SCHEME_NAME,
                                                  Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "the scene's material was not registered",
                        "SceneEngine::SceneEngine");
        mViewport->setMaterialScheme(Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME);
        frame(0); // generates, compiles and links outside the timing
        const Technique* technique =
            MaterialManager::getSingleton()
                .getByName(VantleBench::kSceneMaterialName)
                ->getBestTechniqueForScheme(Vantle::ShaderGenerator::DEFAULT_SCHEME_NAME);
        if (!technique || !technique->getPass(0)->hasVertexProgram())
            VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                        "the frame does not draw generated " + language + " programs",
                        "SceneEngine::SceneEngine");
    }

    ~SceneEngine()
    {
        Vantle::ShaderGenerator::finalize();
        mViewport.reset();
        mScene.reset();
        mRoot.reset();
    }

    SceneEngine(const SceneEngine&) = delete;
    SceneEngine& operator=(const SceneEngine&) = delete;

    double frame(Real seconds)
    {
        return VantleBench::timeFrame(*mScene->getSceneManager(), mViewport.get(), *mRenderSystem,
                                      seconds);
    }

private:
    GLRenderSystem* mRenderSystem;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    std::unique_ptr<Viewport> mViewport;
};

/// The child process drawing the fixed-function frames; asked over one pipe, answering over
/// the other. A failed start is answered with a negative time.
class ReferenceProcess
{
public:
    ReferenceProcess()
    {
        int requests[2], answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0)
            throw std::runtime_error("no pipe for the reference process");
        mPid = fork();
        if (mPid < 0)
            throw std::runtime_error("the reference process did not start");
        if (mPid == 0)
        {
            close(requests[1]);
            close(answers[0]);
            serve(requests[0], answers[1]);
        }
        close(requests[0]);
        close(answers[1]);
        mRequests = requests[1];
        mAnswers = answers[0];
        if (exchange(0) < 0)
            throw std::runtime_error("the reference process's engine did not start");
    }

    ~ReferenceProcess()
    {
        close(mRequests); // the child's read() ends, and so does the child
        close(mAnswers);
        waitpid(mPid, nullptr, 0);
    }

    ReferenceProcess(const ReferenceProcess&) = delete;
    ReferenceProcess& operator=(const ReferenceProcess&) = delete;

    /// One fixed-function frame at the clock `seconds`; its wall-clock time as the child timed it.
    double frame(Real seconds) { return exchange(double(seconds)); }

private:
    double exchange(double request)
    {
        if (write(mRequests, &request, sizeof request) != sizeof request)
            throw std::runtime_error("the reference process does not listen");
        double answer = -1;
        if (read(mAnswers, &answer, sizeof answer) != sizeof answer)
            throw std::runtime_error("the reference process did not answer");
        return answer;
    }

    [[noreturn]] static void serve(int requests, int answers)
    {
        std::unique_ptr<SceneEngine> engine;
        try
        {
            engine = std::make_unique<SceneEngine>(String());
        }
        catch (const Exception& e)
        {
            std::fprintf(stderr, "reference process: %s\n", e.what());
        }
        double seconds = 0;
        bool first = true;
        while (read(requests, &seconds, sizeof seconds) == sizeof seconds)
        {
            const double time = !engine ? -1 : first ? 0 : engine->frame(Real(seconds));
            first = false;
            if (write(answers, &time, sizeof time) != sizeof time)
                break;
        }
        engine.reset();
        _exit(0);
    }

    pid_t mPid = -1;
    int mRequests = -1;
    int mAnswers = -1;
};

void targetFrame(benchmark::State& state, const char* language)
{
    try
    {
        // The child first, before this process starts a context.
        ReferenceProcess reference;
        SceneEngine generated(language);
        reference.frame(0); // the fixed-function frame's first draw, outside the timing
        VantleBench::timeAlternatingPairs(
            state, "fixed", [&](Real seconds) { return reference.frame(seconds); }, "generated",
            [&](Real seconds) { return generated.frame(seconds); });
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
    }
}
} // namespace

BENCHMARK_CAPTURE(targetFrame, glsl, "glsl")->UseManualTime()->Iterations(60);
BENCHMARK_CAPTURE(targetFrame, glsl330, "glsl330")->UseManualTime()->Iterations(60);
BENCHMARK_CAPTURE(targetFrame, glsles300, "glsles300")->UseManualTime()->Iterations(60);
BENCHMARK_CAPTURE(targetFrame, spirv, "spirv")->UseManualTime()->Iterations(60);

BENCHMARK_MAIN();
