#pragma once
// The headless OpenGL render system: Mesa's llvmpipe through EGL's surfaceless platform,
// drawing into an off-screen RGBA8 + depth 24 target that tests and the tool read back as an
// Image.
//
// Creating it opens a context of one kind (GLContextKind), which decides the languages it runs:
//   GLRenderSystem reference;                        // compatibility: fixed function, "glsl",
//                                                    // "hlsl", "cg" (the reference images)
//   GLRenderSystem core(GLContextKind::Core);        // 4.5 core: "glsl330", "spirv"
//   GLRenderSystem es(GLContextKind::ES);            // ES 3.2: "glsles300", "glsles100"
//   GLRenderSystem target(GLRenderSystem::getContextKindForLanguage(language));
// Root's library loader (veskCreateRenderSystem) makes the compatibility kind. When EGL, Mesa
// or the kind's version is missing the constructor raises RenderingAPIException with one
// message saying what is missing. Two render systems may live side by side (the reference and
// a target); each makes its context current when it draws. Programs compile in the context
// current when they load: call makeContextCurrent() before creating and loading the programs a
// render system will draw (the high-level program manager is shared between them, and each
// language registers with the first render system that runs it).
//
// Capabilities: compatibility: the syntax "glsl" (no "vs_4_0", no assembly syntaxes), the
// fixed-function texture unit count of the driver (at most 16) and its light count (at most
// 8). Core and ES: the syntaxes of their languages, the driver's image units (at most 16) and 8
// lights.
//
// Drawing: a pass without programs is drawn by GLFixedFunctionState (the reference path); a
// pass with programs through a program pipeline of its vertex and fragment separable
// programs (cached per pair), with the parameters that changed uploaded at every draw. Both
// paths read a mesh from its buffer objects (GLMeshBuffers), made at its first draw; a
// programmable draw enables only the attributes the vertex program reads and allocates
// nothing. A pass
// with only one program runs the fixed-function stage for the other. Programs of another
// language, or that did not compile, make _setPass raise RenderingAPIException naming the pass.
// Core and ES contexts have no fixed-function pipeline and make no legacy call: a pass there
// needs both programs (_setPass raises naming the pass otherwise), alpha rejection and flat
// shading are the programs' own, and ES draws filled polygons only (points and wireframe are
// refused). Vertex arrays are generic attributes at the GLSLAttributeLocation of their
// semantic in every kind.
// Large draws are submitted at once (setSubmitThreshold), the others at the end of each
// viewport, so that the rasteriser works on a frame while its later draws are still being sent.
//
// Shadow textures: GLShadowTexture per index (depth only), re-created when their configuration
// changes; shadow units of programmable passes bind them (a 1x1 texture of depth 1 stands in
// for one never rendered).
//
// The render target: setRenderTargetSize chooses its size; without a call the first viewport
// sizes it to its own extent. Viewport rectangles have their origin at the top left.

#include "VeskGLContext.h"
#include "VeskGpuProgram.h"
#include "VeskImage.h"
#include "VeskRenderSystem.h"

#include <memory>

namespace Vesk
{
class GLFixedFunctionState;
class GLMeshBuffers;
class GLRenderTexture;
class GLSamplerBank;
class GLShadowTexture;
class GLSLProgram;
class GLSLProgramPipelineCache;
class GLTextureFactory;

class GLRenderSystem : public RenderSystem
{
public:
    /// Triangles of a draw that is submitted at once (see setSubmitThreshold).
    static constexpr uint32 DEFAULT_SUBMIT_THRESHOLD = 32768;

    explicit GLRenderSystem(GLContextKind kind = GLContextKind::Compatibility);
    ~GLRenderSystem() override;

    /// The kind of context that runs `language` ("glsl" -> compatibility, "glsl330" -> core,
    /// "glsles300" -> ES, ...). Raises InvalidParametersException for a language it does not run.
    static GLContextKind getContextKindForLanguage(const String& language);
    GLContextKind getContextKind() const { return mContext->getKind(); }
    /// Makes this render system's context current (before its programs are created and loaded).
    void makeContextCurrent() { mContext->ensureCurrent(); }

    const String& getName() const override;
    const RenderSystemCapabilities& getCapabilities() const override { return mCapabilities; }

    void _initialise() override;
    void _shutdown() override;
    TextureFactory* _getTextureFactory() override;

    void _beginViewport(Viewport* viewport) override;
    void _endViewport(Viewport* viewport) override;
    void _setPass(const PassDrawState& state) override;
    void _render(const Mesh& mesh) override;
    void _beginShadowTexture(size_t index, const ShadowTextureConfig& config) override;
    void _endShadowTexture(size_t index) override;
    /// Programs in the language of the context kind ("glsl", "glsl330", "glsles300"); the
    /// vertex program draws the light's view upside down (see the source).
    ShadowCasterPrograms getShadowCasterPrograms() const override;

    /// The depth of shadow texture `index` (row 0 = v 0), or empty when it was never rendered.
    std::vector<float> readShadowTexture(size_t index);

    /// Re-creates the render target at this size (contents are lost).
    void setRenderTargetSize(uint32 width, uint32 height);
    uint32 getRenderTargetWidth() const;
    uint32 getRenderTargetHeight() const;
    /// Reads the render target back, top row first. Throws InvalidStateException before any
    /// target exists.
    Image readPixels();

    /// Blocks until the GPU finished every draw so far (frame timing).
    void waitForFrame();

    /// Driver strings (vendor, renderer, version) for logs and reports.
    String getDriverDescription() const;
    /// Program pipelines made so far (one per vertex/fragment pair drawn).
    size_t getPipelineCount() const;
    /// Draw calls since the render system started.
    uint64 getDrawCount() const { return mDrawCount; }
    /// Whether fixed-function draws set only the legacy state that differs from what GL holds
    /// (the default) or all of it every time (GLFixedFunctionState::setStateFiltering).
    void setFixedFunctionStateFiltering(bool enabled);
    /// A draw of at least this many triangles is submitted to the driver at once (glFlush), so
    /// that llvmpipe rasterises it while the vertex stage runs the next draws, as a GPU starts
    /// on a command buffer its driver sent when it filled up; 0 submits only at the end of a
    /// viewport. Smaller draws wait for the end of the viewport: submitting batches of them
    /// costs llvmpipe's rasteriser threads more than the overlap gains.
    void setSubmitThreshold(uint32 triangles) { mSubmitThreshold = triangles; }
    uint32 getSubmitThreshold() const { return mSubmitThreshold; }
    /// Draws submitted at once because they reached the threshold.
    uint64 getEarlySubmitCount() const { return mEarlySubmitCount; }

    /// Links what the passes' program pairs still need in this context, then draws each
    /// distinct pair once off screen with its pass's state on worker threads (GLProgramWarmUp),
    /// so that llvmpipe has built their machine code before the first frame draws them;
    /// `progress` counts the pairs. Raises RenderingAPIException when the worker contexts
    /// cannot be made (the first frame then builds the pipelines itself, as without a warm-up).
    void warmUpPrograms(const std::vector<const Pass*>& passes,
                        const ProgramWarmUpProgress& progress) override;

    /// Sets the blending, depth, alpha rejection, colour write, culling, polygon and shading
    /// state of the pass in the current context (the render system's, or a context of its kind
    /// that shares with it: the warm-up's workers set it in theirs).
    void applyCommonState(const Pass& pass) const;

private:
    GLSLProgram* requireProgram(const GpuProgramPtr& program, const Pass& pass,
                                const char* stage) const;
    /// applyCommonState for the draws of this render system, each GL call made only where the
    /// pass differs from what the previous pass set (the draws of one pass set it again).
    void setCommonState(const Pass& pass);
    /// After GL state of applyCommonState's was set elsewhere (clears): the next pass sets all.
    void forgetCommonState() { mCommonStateKnown = false; }
    void bindProgramTextures(const Pass& pass);
    const GLShadowTexture& shadowTextureForUnit(int shadowIndex);
    void drawFixedFunction(GLMeshBuffers& buffers);
    void drawProgrammable(GLMeshBuffers& buffers);
    void bindPipeline(unsigned int pipeline);

    // Shared with the meshes' GPU buffers, which outlive the render system and then must not
    // touch GL.
    std::shared_ptr<GLContext> mContext;
    std::unique_ptr<GLRenderTexture> mTarget;
    std::unique_ptr<GLSamplerBank> mSamplers;
    /// Null in core and ES contexts, which have no fixed-function pipeline.
    std::unique_ptr<GLFixedFunctionState> mFixedFunction;
    /// One factory per language the context runs: "glsl", and "hlsl" and "cg" translated to
    /// GLSL (compatibility); "glsl330" and "spirv" (core); "glsles300" and "glsles100" (ES).
    std::vector<std::unique_ptr<HighLevelGpuProgramFactory>> mProgramFactories;
    std::vector<HighLevelGpuProgramFactory*> mRegisteredFactories;
    std::unique_ptr<GLTextureFactory> mTextureFactory;
    std::vector<std::unique_ptr<GLShadowTexture>> mShadowTextures;
    std::unique_ptr<GLShadowTexture> mEmptyShadowTexture;
    bool mInShadowTexture = false;
    std::unique_ptr<GLSLProgramPipelineCache> mPipelines;
    /// The pipeline GL has bound (0: none, legacy state draws). Binding the one already bound
    /// again is not free: the driver revalidates every program stage and its textures.
    unsigned int mBoundPipeline = 0;
    RenderSystemCapabilities mCapabilities;
    /// What applyCommonState last set, valid while mCommonStateKnown.
    struct CommonState
    {
        bool blend = false;
        unsigned int blendSource = 0, blendDestination = 0;
        bool depthTest = false;
        unsigned int depthFunction = 0;
        bool depthWrite = false;
        bool depthBias = false;
        float biasSlope = 0, biasConstant = 0;
        bool alphaTest = false;
        unsigned int alphaFunction = 0;
        float alphaReference = 0;
        bool colourWrite = false;
        bool cull = false;
        unsigned int cullFace = 0;
        unsigned int polygonMode = 0;
        unsigned int shadeModel = 0;

        bool operator==(const CommonState&) const = default;
    };
    CommonState commonStateOf(const Pass& pass) const;
    void emitCommonState(const CommonState& state) const;
    CommonState mCommonState;
    bool mCommonStateKnown = false;

    // The pass being drawn, between _setPass and _render.
    const Pass* mCurrentPass = nullptr;
    GLSLProgram* mCurrentVertex = nullptr;
    GLSLProgram* mCurrentFragment = nullptr;
    bool mCurrentIsFixedFunction = true;
    uint64 mDrawCount = 0;

    uint32 mSubmitThreshold = DEFAULT_SUBMIT_THRESHOLD;
    uint64 mEarlySubmitCount = 0;
};

} // namespace Vesk
