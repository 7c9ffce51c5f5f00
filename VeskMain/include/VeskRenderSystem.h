#pragma once
// The render system interface: what the scene manager asks of a renderer.
//
// A render system library that Root loads by name (libRenderSystem_NAME.so, beside the engine
// library) exports `extern "C" Vesk::RenderSystem* veskCreateRenderSystem()`.
//
// Life cycle (driven by Root):
//   1. Root creates the log, resource group, material, GPU program and high-level GPU program
//      managers, then the render system object.
//   2. `_initialise()`: the render system publishes its capabilities. The base implementation
//      hands `getCapabilities().syntaxes` to GpuProgramManager; implementations then register
//      their HighLevelGpuProgram language factories with HighLevelGpuProgramManager (a language
//      is available exactly while its factory is registered) and may start their device.
//   3. `_getTextureFactory()`: Root creates the TextureManager and gives it the render
//      system's TextureFactory (null: textures are only recorded, never loaded).
//   4. Frames: SceneManager::renderViewport drives the calls below.
//   5. Root destroys scene managers, materials, textures and programs first (the device is still
//      alive to release them), then calls `_shutdown()` (unregister factories from whatever
//      managers still exist), then deletes the render system.
//
// The calls of one viewport, in order (one thread, never re-entered):
//
//   _beginViewport(vp)              set the viewport rectangle; when vp->getClearEveryFrame(),
//                                   clear colour to vp->getBackgroundColour() and depth to 1
//   for every object, for every pass of its technique, for every light iteration of the pass:
//       _setPass(state)             bind everything about the pass (see PassDrawState)
//       -- the scene manager now writes the auto-constants of the pass's programs
//       -- (GpuProgramParameters::_updateAutoParams) and calls the render-object listeners,
//       -- which write further per-object uniforms into the same parameter blocks --
//       _render(mesh)               draw the indexed triangles; upload the pass's program
//                                   parameters here, not in _setPass, because they change
//                                   between the two calls
//   _endViewport(vp)                finish the viewport (a GL implementation may resolve or
//                                   read back here)
//
// Fixed function or programmable: a pass with neither a vertex nor a fragment program is drawn
// with fixed-function state built from PassDrawState alone: lights (state.lights, world space;
// transform them with state.viewMatrix as GL's glLight expects view-space values), material
// colours and shininess, vertex colour tracking, scene ambient, fog (state.fog is the fog in
// effect: the pass's override already resolved), texture units (their transforms through
// TextureUnitState::getTextureTransform(), coordinate generation and combine modes), blending,
// depth and culling from the pass. A pass with programs binds them; everything the programs need
// arrives through their GpuProgramParameters (pass->getVertexProgramParameters(),
// pass->getFragmentProgramParameters()); matrices in PassDrawState are then informative only.
// A pass with only one of the two programs is drawn with that program and the fixed-function
// stage for the other, where the device allows; otherwise the implementation raises
// RenderingAPIException from _setPass naming the pass.
//
// Shadow textures (scene managers with texture shadows, VeskSceneManager.h): before the main
// viewport the scene manager renders each shadow texture between
//   _beginShadowTexture(index, config)   make shadow texture `index` (created or re-created at
//                                        config's size and format) the target, all of it, and
//                                        clear its depth to 1
//   _setPass / _render ...               the casters, drawn with the engine's caster pass
//   _endShadowTexture(index)
// A shadow texture holds the light camera's window depth (0 near .. 1 far) as a float, sampled
// like any 2D texture whose v = 0 row is the top of the picture (the caster program writes
// the light's view flipped accordingly). Texture units whose content type is
// TextureUnitState::CONTENT_SHADOW are bound to the shadow textures in their order among the
// pass's shadow units (the first such unit gets shadow texture 0, ...); a shadow unit without
// a rendered shadow texture samples depth 1 everywhere (nothing is shadowed).
//
// Warm-up (warmUpPrograms): an application may hand the render system the passes of its first
// frame before drawing it. A render system whose driver builds programs lazily (llvmpipe
// compiles a pipeline's machine code at its first draw) does that work then, on threads of its
// own that it joins before the call returns; it starts no thread at any other time.
//
// Texture unit budget: a pass with more texture units than the render system offers to its
// kind of drawing (numTextureUnits for fixed function, numProgramTextureUnits for programs)
// is refused by _setPass with InvalidParametersException naming the pass and both counts
// (checkTextureUnitBudget); no unit is silently left unbound.
//
// Matrices are engine matrices (row-major storage, column vectors): a GL implementation uploads
// them with transpose, or transposes them, before glLoadMatrixf / glUniformMatrix4fv.
//
// Vertex data: Mesh (VeskMesh.h) holds positions, normals, tangents, binormals, diffuse and
// specular colours and eight two-float coordinate sets; a programmable draw binds them to the
// attribute names "vertex", "normal", "tangent", "binormal", "colour", "secondary_colour" and
// "uv0" to "uv7". The fixed-function path binds the vertex colour array only when the pass
// tracks a vertex colour component.

#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskHashedVector.h"
#include "VeskMatrix4.h"

#include <functional>
#include <set>
#include <vector>

namespace Vesk
{
class Mesh;
class TextureFactory;

/// What a render system can run. Engine values for a render system that does not say otherwise:
/// 8 texture units for fixed-function passes, 16 for passes with programs, 8 lights per pass.
struct RenderSystemCapabilities
{
    /// Shader syntaxes ("glsl", "vs_4_0", ...) the render system can run.
    std::set<String> syntaxes;
    unsigned short numTextureUnits = 8;
    unsigned short numProgramTextureUnits = 16;
    unsigned short maxLights = 8;
    /// Four-component uniform registers a vertex program may use (256: what shader model 2
    /// and 3 and every GL 3+ implementation hold).
    unsigned int maxVertexProgramConstants = 256;
};

/// Formats a shadow texture may take; both keep the depth as a float in 0..1.
enum ShadowTextureFormat
{
    /// 32-bit float depth (engine value).
    STF_DEPTH32F = 0,
    /// 24-bit fixed-point depth.
    STF_DEPTH24 = 1
};

/// Size (square, in texels) and format of one shadow texture.
struct ShadowTextureConfig
{
    unsigned size = 1024;
    ShadowTextureFormat format = STF_DEPTH32F;

    bool operator==(const ShadowTextureConfig& other) const
    {
        return size == other.size && format == other.format;
    }
};

/// Everything the scene manager knows about one draw of one renderable with one pass.
struct PassDrawState
{
    const Pass* pass = nullptr;
    const Renderable* renderable = nullptr;
    /// The lights of this draw, in world space: the object's lights (directional first, then
    /// by distance) capped at the pass's maximum, or one iteration's lights for passes that
    /// iterate per light. Never null during a frame.
    const LightList* lights = nullptr;
    ColourValue ambientLight = ColourValue::Black;
    /// Fog in effect: the pass's settings when it overrides the scene fog, else the scene's.
    FogState fog;
    Matrix4 worldMatrix = Matrix4::IDENTITY;
    Matrix4 viewMatrix = Matrix4::IDENTITY;
    Matrix4 projectionMatrix = Matrix4::IDENTITY;
    /// The auto-constant source, already set up for this draw.
    const AutoParamDataSource* autoParams = nullptr;
    /// Index of the pass in its technique and of the light iteration within the pass.
    unsigned short passIndex = 0;
    unsigned short passIteration = 0;
};

class RenderSystem
{
public:
    virtual ~RenderSystem();

    /// "Null", "GL", ...
    virtual const String& getName() const = 0;
    virtual const RenderSystemCapabilities& getCapabilities() const = 0;

    /// See the life cycle above. The base version publishes the syntaxes to GpuProgramManager.
    virtual void _initialise();
    /// Unregisters the language factories; the base version withdraws the published syntaxes.
    virtual void _shutdown();
    /// The factory of the render system's texture objects (owned by the render system), or
    /// null when textures are only recorded.
    virtual TextureFactory* _getTextureFactory() = 0;

    virtual void _beginViewport(Viewport* viewport) = 0;
    virtual void _endViewport(Viewport* viewport) = 0;
    virtual void _setPass(const PassDrawState& state) = 0;
    virtual void _render(const Mesh& mesh) = 0;

    /// See "Shadow textures" above. The base versions raise UnimplementedException: a render
    /// system without shadow textures cannot render a scene with texture shadows.
    virtual void _beginShadowTexture(size_t index, const ShadowTextureConfig& config);
    virtual void _endShadowTexture(size_t index);

    /// The programs shadow casters are drawn with, in a language of this render system: the
    /// vertex program takes the attribute "vertex" and the uniforms "worldViewProj" (the
    /// caster's world-view-projection matrix) and "depthOffset" (added to the clip-space depth,
    /// times w), and draws the light's view the way this render system's shadow textures are
    /// sampled; the fragment program writes nothing but depth. The scene knows no shading
    /// language: what the programs are written in is the render system's.
    struct ShadowCasterPrograms
    {
        /// Empty: no caster programs (shadow textures stay empty).
        String language;
        String vertexSource;
        String fragmentSource;
    };
    /// The base version has none.
    virtual ShadowCasterPrograms getShadowCasterPrograms() const { return {}; }

    /// Called on the thread of a warm-up as it goes on: the pieces warmed so far, of how many (the
    /// render system says what it counts; GL counts distinct program pairs).
    using ProgramWarmUpProgress = std::function<void(size_t warmed, size_t total)>;
    /// Prepares the programs of these passes ahead of their first draw, so that the first frame
    /// does not wait for the driver to build them (see "Warm-up" above). The call returns once
    /// the work is done; `progress` may be empty. A pass that cannot be drawn is left for its
    /// draw to report. The base version does nothing: a render system without a driver to warm
    /// has nothing to prepare.
    virtual void warmUpPrograms(const std::vector<const Pass*>& passes,
                                const ProgramWarmUpProgress& progress);

    /// For every texture unit of the pass, the index of the shadow texture it binds, or -1 for
    /// a unit whose content is not a shadow.
    static std::vector<int> getShadowTextureIndices(const Pass& pass);
    /// Raises InvalidParametersException when the pass has more texture units than the
    /// capabilities offer to fixed-function (`programmable` false) or program drawing.
    void checkTextureUnitBudget(const Pass& pass, bool programmable) const;

protected:
    RenderSystem() = default;
};
} // namespace Vesk
