// Frame times of one scene drawn by the headless GL render system: many textured, lit and
// fogged objects, drawn through the fixed-function path and through a hand-written "glsl"
// program pair, in the same run so the two can be compared as a ratio. Later work registers
// further materials (generated programs) in materialFor() and gets the same scene.

#include "BenchmarkScene.h"

#include "VeskControllerManager.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Vesk;

namespace
{
// Side length in pixels of the square render target. The constructor gives the same value to the
// render system and to the viewport, so the viewport covers the whole target.
constexpr int kTargetSize = 256;

// Selects the material in FrameScene's constructor; object count, viewport and background do not
// depend on it.
enum class FramePath
{
    FixedFunction,
    Programmable
};

// Diffuse lighting per vertex from a single light. The light's w component covers both kinds of
// light: with w = 0 the vertex position drops out and xyz is a direction, with w = 1 the result is
// the vector from vertex to light. Using mat3(worldview_matrix) for normals holds for rotation and
// uniform scale, whose length change normalize() removes. The uniform names must match the strings
// bound in programmableMaterial().
const char* const kVertexSource =
    "#version 120\n"
    "uniform mat4 worldviewproj_matrix;\n"
    "uniform mat4 worldview_matrix;\n"
    "uniform vec4 light_position_view_space;\n"
    "uniform vec4 light_diffuse_colour;\n"
    "uniform vec4 derived_scene_colour;\n"
    "attribute vec4 vertex;\n"
    "attribute vec3 normal;\n"
    "attribute vec4 uv0;\n"
    "varying vec4 oColor_0;\n"
    "varying vec4 oTexcoord2_0;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = worldviewproj_matrix * vertex;\n"
    "    vec3 viewNormal = normalize(mat3(worldview_matrix) * normal);\n"
    "    vec3 toLight = light_position_view_space.xyz -\n"
    "                   (worldview_matrix * vertex).xyz * light_position_view_space.w;\n"
    "    float lambert = max(dot(viewNormal, normalize(toLight)), 0.0);\n"
    "    oColor_0 = derived_scene_colour + light_diffuse_colour * lambert;\n"
    "    oTexcoord2_0 = uv0;\n"
    "}\n";

// The varyings must keep the names and types that the vertex source declares, or the two programs
// will not link.
const char* const kFragmentSource =
    "#version 120\n"
    "uniform sampler2D gTextureSampler0;\n"
    "varying vec4 oColor_0;\n"
    "varying vec4 oTexcoord2_0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = oColor_0 * texture2D(gTextureSampler0, oTexcoord2_0.xy);\n"
    "}\n";

// Both materials call this first on a new pass, so the checker texture is unit 0 and a unit added
// afterwards is unit 1.
void describeSurface(Pass* pass)
{
    pass->setAmbient(0.4f, 0.4f, 0.4f);
    pass->setDiffuse(0.8f, 0.7f, 0.6f, 1);
    pass->setSpecular(0.6f, 0.6f, 0.6f, 1);
    pass->setShininess(32);
    TextureUnitState* base = pass->createTextureUnitState("checker:128");
    base->setTextureFiltering(TFO_TRILINEAR);
}

MaterialPtr fixedFunctionMaterial()
{
    MaterialPtr material = MaterialManager::getSingleton().create(
        "Bench/FixedFunction", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    Pass* pass = material->createTechnique()->createPass();
    describeSurface(pass);
    TextureUnitState* detail = pass->createTextureUnitState("noise:64", 1);
    // Texture times current colour, doubled: a texel of 0.5 over a colour of 0.8 gives 0.8 again,
    // while brighter texels lighten and darker ones darken.
    detail->setColourOperationEx(LBX_MODULATE_X2, LBS_TEXTURE, LBS_CURRENT);
    detail->setScrollAnimation(0.1f, 0.05f);
    return material;
}

MaterialPtr programmableMaterial()
{
    HighLevelGpuProgramManager& programs = HighLevelGpuProgramManager::getSingleton();
    const String& group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    // Both programs are created under these names before the pass refers to them by name below.
    programs.createProgram("Bench_VS", group, "glsl", GPT_VERTEX_PROGRAM)->setSource(kVertexSource);
    programs.createProgram("Bench_FS", group, "glsl", GPT_FRAGMENT_PROGRAM)
        ->setSource(kFragmentSource);
    MaterialPtr material = MaterialManager::getSingleton().create("Bench/Programmable", group);
    Pass* pass = material->createTechnique()->createPass();
    describeSurface(pass);
    pass->setVertexProgram("Bench_VS");
    pass->setFragmentProgram("Bench_FS");
    GpuProgramParametersSharedPtr vertex = pass->getVertexProgramParameters();
    vertex->setNamedAutoConstant("worldviewproj_matrix",
                                 GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    vertex->setNamedAutoConstant("worldview_matrix", GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
    // The trailing 0 is the light index; the diffuse colour below uses the same index, so position
    // and colour describe one light.
    vertex->setNamedAutoConstant("light_position_view_space",
                                 GpuProgramParameters::ACT_LIGHT_POSITION_VIEW_SPACE, 0);
    vertex->setNamedAutoConstant("light_diffuse_colour",
                                 GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR, 0);
    vertex->setNamedAutoConstant("derived_scene_colour",
                                 GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR);
    // The sampler's value is a texture unit index, here the unit made by describeSurface().
    pass->getFragmentProgramParameters()->setNamedConstant("gTextureSampler0", 0);
    return material;
}

// The scene: a grid of tori, spheres and boxes under a key directional light, a point and a
// spot light, scene ambient and exp2 fog.
class FrameScene
{
public:
    FrameScene(int objectCount, FramePath path)
        : mRenderSystem(new GLRenderSystem()), mRoot(std::make_unique<Root>(mRenderSystem))
    {
        // The material must exist before the scene is built, because BenchmarkScene receives only
        // its name.
        mRenderSystem->setRenderTargetSize(kTargetSize, kTargetSize);
        const MaterialPtr material =
            path == FramePath::FixedFunction ? fixedFunctionMaterial() : programmableMaterial();
        mScene = std::make_unique<VantleBench::BenchmarkScene>(*mRoot, "Bench", objectCount,
                                                               material->getName());
        mViewport = std::make_unique<Viewport>(mScene->getCamera(), 0, 0, kTargetSize, kTargetSize);
        mViewport->setBackgroundColour(ColourValue(0.5f, 0.5f, 0.6f));
    }

    void renderFrame(Real seconds)
    {
        ControllerManager::getSingleton().setElapsedTime(seconds);
        mScene->getSceneManager()->renderViewport(mViewport.get());
        // Without this wait a frame's time could cover just the submission of commands, not the
        // drawing.
        mRenderSystem->waitForFrame();
    }

    size_t getTriangleCount() const { return mScene->getTriangleCount(); }

private:
    // Handed to Root and not deleted by this class. Members initialise in declaration order, so
    // this pointer must stay ahead of mRoot, which is built from it. Destruction runs in reverse:
    // the viewport goes before the scene whose camera it uses, and the scene before Root.
    GLRenderSystem* mRenderSystem;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<VantleBench::BenchmarkScene> mScene;
    std::unique_ptr<Viewport> mViewport;
};

void frameBenchmark(benchmark::State& state, FramePath path)
{
    // Declared outside the try block so that the scene outlives set-up and is still there for the
    // timed loop.
    std::unique_ptr<FrameScene> scene;
    try
    {
        scene = std::make_unique<FrameScene>(int(state.range(0)), path);
        scene->renderFrame(0); // textures load and programs link outside the timing
    }
    catch (const Exception& e)
    {
        // A Vesk exception during set-up marks this one benchmark as failed and lets the others
        // run.
        state.SkipWithError(e.getDescription().c_str());
        return;
    }
    Real time = 0;
    for (auto _ : state)
    {
        // Scene time advances by a fixed step, not by the clock, so frame 60 is drawn at about 1
        // second on fast and slow machines alike.
        time += 1.0f / 60.0f;
        scene->renderFrame(time);
    }
    state.counters["objects"] = double(state.range(0));
    state.counters["triangles"] = double(scene->getTriangleCount());
    // kIsRate divides by the elapsed time: 300 iterations in 1.5 seconds report 200.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameFixedFunction(benchmark::State& state)
{
    frameBenchmark(state, FramePath::FixedFunction);
}

void BM_FrameProgrammable(benchmark::State& state)
{
    frameBenchmark(state, FramePath::Programmable);
}

} // namespace

// Each Arg is an object count, read through state.range(0). Real time is used because CPU time
// would miss periods when the thread sleeps waiting for the GPU.
BENCHMARK(BM_FrameFixedFunction)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Keep these counts equal to the fixed-function ones, so that each result has a partner for the
// ratio.
BENCHMARK(BM_FrameProgrammable)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
