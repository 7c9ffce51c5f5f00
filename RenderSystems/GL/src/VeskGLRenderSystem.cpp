/*
 * Draws passes and meshes with OpenGL in an EGL context whose kind, fixed at construction, decides
 * the program languages, the capabilities and whether the fixed-function pipeline exists. A frame
 * runs from _beginViewport through pairs of _setPass and _render to _endViewport; shadow textures
 * are filled between _beginShadowTexture and _endShadowTexture. _setPass checks a pass, turns it
 * into GL state and keeps the pass and its programs, from which _render picks the fixed-function
 * or the programmable draw. The last common state and the bound pipeline are remembered to skip
 * repeated calls, so code that changes such state directly has to follow with forgetCommonState.
 */
#include "VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskGLCgProgram.h"
#include "VeskGLContext.h"
#include "VeskGLError.h"
#include "VeskGLFixedFunction.h"
#include "VeskGLHLSLProgram.h"
#include "VeskGLMeshBuffers.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLProgramWarmUp.h"
#include "VeskGLRenderTexture.h"
#include "VeskGLSLProgram.h"
#include "VeskGLSLProgramPipeline.h"
#include "VeskGLSPIRVProgram.h"
#include "VeskGLSamplerState.h"
#include "VeskGLShadowTexture.h"
#include "VeskGLTexture.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace Vesk
{
namespace
{
// drawFixedFunction passes stride 0, which tells GL that elements follow each other without gaps.
// Padding in one of these types would shift every vertex after the first.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "vertex arrays read Vector3 as 3 floats");
static_assert(sizeof(Vector2) == 2 * sizeof(float), "vertex arrays read Vector2 as 2 floats");
static_assert(sizeof(ColourValue) == 4 * sizeof(float), "vertex arrays read colours as 4 floats");

// Upper limits for what the constructor reports, whatever the driver offers. A driver with 8
// fixed-function units and 192 image units ends up with 8 and 32.
constexpr unsigned short kMaxTextureUnits = 16;
constexpr unsigned short kMaxProgramTextureUnits = 32;

// Indexed by SceneBlendFactor.
const GLenum kBlendFactors[] = {GL_ONE,
                                GL_ZERO,
                                GL_DST_COLOR,
                                GL_SRC_COLOR,
                                GL_ONE_MINUS_DST_COLOR,
                                GL_ONE_MINUS_SRC_COLOR,
                                GL_DST_ALPHA,
                                GL_SRC_ALPHA,
                                GL_ONE_MINUS_DST_ALPHA,
                                GL_ONE_MINUS_SRC_ALPHA};
// Compares lengths only: a reordered enum still compiles, so the order of the table has to be kept
// in step by hand.
static_assert(std::size(kBlendFactors) == SBF_ONE_MINUS_SOURCE_ALPHA + 1,
              "one GL factor per scene blend factor");

// Indexed by CompareFunction.
const GLenum kCompareFunctions[] = {GL_NEVER, GL_ALWAYS,   GL_LESS,   GL_LEQUAL,
                                    GL_EQUAL, GL_NOTEQUAL, GL_GEQUAL, GL_GREATER};
static_assert(std::size(kCompareFunctions) == CMPF_GREATER + 1,
              "one GL function per compare function");

// Indexed by PolygonMode (which starts at 1).
const GLenum kPolygonModes[] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
// Entry 0 is a filler for the value no polygon mode has; PM_SOLID is 3, so the table needs four
// entries.
static_assert(std::size(kPolygonModes) == PM_SOLID + 1, "one GL mode per polygon mode");

const String kName = "GL";

/// A legacy array's pointer argument: its offset in the bound vertex buffer.
const void* bufferOffset(size_t offset)
{
    // While a vertex buffer is bound, GL reads the pointer argument of the legacy array calls as a
    // byte offset into that buffer and never dereferences it.
    return reinterpret_cast<const void*>(offset);
}

// The languages the render system runs, and the kind of context each needs.
struct LanguageEntry
{
    const char* language;
    GLContextKind kind;
    // A plain function pointer, so that factories of different program classes fit in one constant
    // table. It is called once per registered language, by the constructor.
    std::unique_ptr<HighLevelGpuProgramFactory> (*makeFactory)(const char* language,
                                                               const char* syntax);
    /// Registered only where the driver takes SPIR-V modules (GL_ARB_gl_spirv).
    bool needsSpirv = false;
};

// One instantiation per program class, all with the signature LanguageEntry::makeFactory expects.
template <class Program>
std::unique_ptr<HighLevelGpuProgramFactory> makeFactory(const char* language, const char* syntax)
{
    return std::make_unique<GLProgramFactory<Program>>(language, syntax);
}

// Adding a language means adding a row here: the constructor registers the rows of its own context
// kind, and findLanguage answers from the same rows.
const LanguageEntry kLanguages[] = {
    {"glsl", GLContextKind::Compatibility, makeFactory<GLSLProgram>},
    {"hlsl", GLContextKind::Compatibility, makeFactory<HLSLProgram>},
    {"cg", GLContextKind::Compatibility, makeFactory<CgProgram>},
    {"glsl330", GLContextKind::Core, makeFactory<GLSLProgram>},
    {"spirv", GLContextKind::Core, makeFactory<SPIRVProgram>, true},
    {"glsles300", GLContextKind::ES, makeFactory<GLSLProgram>},
    {"glsles100", GLContextKind::ES, makeFactory<GLSLProgram>},
};

const LanguageEntry* findLanguage(const String& language)
{
    // Searches the whole table, not just what this context registered. A program in another kind's
    // language is therefore found, and requireProgram can say which kind of context it needs.
    for (const LanguageEntry& entry : kLanguages)
        if (language == entry.language)
            return &entry;
    return nullptr;
}

/// "pass 2 'name'": how errors name a pass.
String describePass(const Pass& pass)
{
    // A pass without a name gives just "pass 2", without empty quotes.
    return "pass " + std::to_string(pass.getIndex()) +
           (pass.getName().empty() ? String() : " '" + pass.getName() + "'");
}

} // namespace

GLContextKind GLRenderSystem::getContextKindForLanguage(const String& language)
{
    // Needs no context, so a caller can pick the kind first and then construct the render system
    // with it.
    const LanguageEntry* entry = findLanguage(language);
    if (!entry)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "the GL render system runs no language '" + language + "'",
                    "GLRenderSystem::getContextKindForLanguage");
    return entry->kind;
}

// The order matters: the context comes first because the later steps query or use it, then the
// capabilities, then the sampler bank and the fixed-function state that are sized by them.
GLRenderSystem::GLRenderSystem(GLContextKind kind)
    : mContext(std::make_shared<GLContext>(kind)),
      mPipelines(std::make_unique<GLSLProgramPipelineCache>())
{
    // Current already; made current again now that it is shared, so that what is made from
    // here on (programs) knows its context (GLContext::getCurrent).
    mContext->makeCurrent();
    const bool fixedFunction = kind == GLContextKind::Compatibility;
    // Zero stands for a query that wrote nothing; the clamps below turn it into one texture unit
    // and one light.
    GLint textureUnits = 0, imageUnits = 0, lights = 0, vertexConstants = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &imageUnits);
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vertexConstants);
    if (fixedFunction)
    {
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
        glGetIntegerv(GL_MAX_LIGHTS, &lights);
    }
    else
    {
        // No fixed-function units or lights: programs sample every image unit and take the
        // lights as uniforms, as many as the reference draws.
        textureUnits = imageUnits;
        lights = GLFixedFunctionState::kMaxLights;
    }
    // Without a usable answer the default in mCapabilities stays.
    if (vertexConstants > 0)
        mCapabilities.maxVertexProgramConstants = static_cast<unsigned int>(vertexConstants);
    mCapabilities.numTextureUnits =
        static_cast<unsigned short>(std::clamp<GLint>(textureUnits, 1, kMaxTextureUnits));
    // The lower bound is the unit count set just above, so programs never get fewer units than the
    // fixed-function pipeline. That count is at most 16, which keeps the clamp's bounds in order.
    mCapabilities.numProgramTextureUnits = static_cast<unsigned short>(
        std::clamp<GLint>(imageUnits, mCapabilities.numTextureUnits, kMaxProgramTextureUnits));
    mCapabilities.maxLights =
        static_cast<unsigned short>(std::clamp<GLint>(lights, 1, GLFixedFunctionState::kMaxLights));
    // Sized by the larger of the two unit counts, because fixed-function and programmable passes
    // bind through the same bank.
    mSamplers =
        std::make_unique<GLSamplerBank>(mCapabilities.numProgramTextureUnits, mContext->isES());
    if (fixedFunction)
    {
        // mFixedFunction exists in the compatibility kind only. The rest of the class tests this
        // pointer, rather than the kind, before it touches legacy GL state.
        mCapabilities.syntaxes = {"glsl"};
        mFixedFunction = std::make_unique<GLFixedFunctionState>(mCapabilities.maxLights,
                                                                mCapabilities.numTextureUnits);
    }
    for (const LanguageEntry& entry : kLanguages)
        if (entry.kind == kind && (!entry.needsSpirv || mContext->getInfo().spirv))
        {
            // In a compatibility context glsl, hlsl and cg all share the syntax "glsl". In the
            // other kinds a language is its own syntax: a core context whose driver takes SPIR-V
            // adds both "glsl330" and "spirv".
            mProgramFactories.push_back(
                entry.makeFactory(entry.language, fixedFunction ? "glsl" : entry.language));
            if (!fixedFunction)
                mCapabilities.syntaxes.insert(entry.language);
        }
    mTextureFactory = std::make_unique<GLTextureFactory>(mContext->isES());
    mPipelines->setValidating(mContext->isES());
    // commonStateOf chooses the face to cull on the strength of this winding.
    glFrontFace(GL_CCW);
    // OpenGL ES 3 always filters across the faces of a cube map; the desktop kinds do so too, so
    // that every kind samples a cube map alike (and the reference as the targets do).
    if (!mContext->isES())
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

GLRenderSystem::~GLRenderSystem()
{
    // The manager holds raw pointers to factories this object owns, so they have to be withdrawn
    // before the members are destroyed.
    if (!mRegisteredFactories.empty())
        _shutdown();
    // Another context may be current by now. The GL objects below have to be deleted in the
    // context that made them, which is why they are released by hand here and not left to the
    // member destructors.
    mContext->makeCurrent();
    bindPipeline(0);
    mPipelines->clear();
    mTarget.reset();
    mShadowTextures.clear();
    mEmptyShadowTexture.reset();
    mSamplers.reset();
}

const String& GLRenderSystem::getName() const
{
    return kName;
}

size_t GLRenderSystem::getPipelineCount() const
{
    return mPipelines->size();
}

void GLRenderSystem::_initialise()
{
    RenderSystem::_initialise();
    if (HighLevelGpuProgramManager* manager = HighLevelGpuProgramManager::getSingletonPtr())
    {
        // A language that already has a factory, for instance from a second render system, keeps
        // it. Only what is added here goes into mRegisteredFactories, so _shutdown never removes
        // somebody else's factory.
        for (const auto& factory : mProgramFactories)
            if (!manager->isLanguageSupported(factory->getLanguage()))
            {
                manager->addFactory(factory.get());
                mRegisteredFactories.push_back(factory.get());
            }
    }
}

void GLRenderSystem::_shutdown()
{
    // The manager may have been destroyed first; then there is nothing to withdraw and the list is
    // just cleared.
    if (HighLevelGpuProgramManager* manager = HighLevelGpuProgramManager::getSingletonPtr())
        for (HighLevelGpuProgramFactory* factory : mRegisteredFactories)
            manager->removeFactory(factory);
    mRegisteredFactories.clear();
    // Cleared only if it is still this object's factory: another render system may have installed
    // its own since.
    if (TextureManager* textures = TextureManager::getSingletonPtr())
        if (textures->getTextureFactory() == mTextureFactory.get())
            textures->setTextureFactory(nullptr);
    // The pipeline is unbound before the cache lets go of it, so mBoundPipeline does not keep the
    // name of a deleted pipeline. GL may hand out that name again, and bindPipeline would then
    // skip a binding that is needed.
    bindPipeline(0);
    mPipelines->clear();
    RenderSystem::_shutdown();
}

TextureFactory* GLRenderSystem::_getTextureFactory()
{
    return mTextureFactory.get();
}

void GLRenderSystem::setRenderTargetSize(uint32 width, uint32 height)
{
    mContext->ensureCurrent();
    // The old target goes first, so that two never take up memory together. If making the new one
    // raises, there is no target and the size reads as 0x0.
    mTarget.reset();
    mTarget = std::make_unique<GLRenderTexture>(width, height, mContext->isES());
    mTarget->bind();
}

uint32 GLRenderSystem::getRenderTargetWidth() const
{
    return mTarget ? mTarget->getWidth() : 0;
}

uint32 GLRenderSystem::getRenderTargetHeight() const
{
    return mTarget ? mTarget->getHeight() : 0;
}

Image GLRenderSystem::readPixels()
{
    if (!mTarget)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "no render target: nothing was rendered yet",
                    "GLRenderSystem::readPixels");
    // The caller may have made another context current since the frame was drawn.
    mContext->ensureCurrent();
    return mTarget->readPixels();
}

void GLRenderSystem::waitForFrame()
{
    // Blocks until the current context's commands have completed, whereas _endViewport merely
    // flushes them.
    glFinish();
}

String GLRenderSystem::getDriverDescription() const
{
    const GLContext::Info& info = mContext->getInfo();
    return info.glRenderer + ", OpenGL " + info.glVersion + ", EGL " + info.eglVersion;
}

void GLRenderSystem::_beginViewport(Viewport* viewport)
{
    const int left = viewport->getActualLeft();
    const int top = viewport->getActualTop();
    const int width = viewport->getActualWidth();
    const int height = viewport->getActualHeight();
    // Refused before any GL state or the target is touched.
    if (width <= 0 || height <= 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "viewport size " + std::to_string(width) + "x" + std::to_string(height) +
                        " is empty",
                    "GLRenderSystem::_beginViewport");
    mContext->ensureCurrent();
    // The clear below sets masks, and code outside the render system may have drawn since.
    forgetCommonState();
    // Without an explicit size, the first viewport sets it: left 10, top 20 and 300x200 make a
    // 310x220 target. A negative left or top counts as 0. Later viewports reuse this target and do
    // not enlarge it.
    if (!mTarget)
        setRenderTargetSize(uint32(std::max(left, 0) + width), uint32(std::max(top, 0) + height));
    mTarget->bind();
    // Viewports count rows from the top, GL from the bottom.
    const GLint bottom = GLint(mTarget->getHeight()) - top - height;
    // With a target 600 high, a viewport at top 50 and 200 high starts at row 600 - 50 - 200 = 350
    // from the bottom.
    glViewport(left, bottom, width, height);
    if (viewport->getClearEveryFrame())
    {
        // glClear ignores the viewport but obeys the scissor box; without it, clearing one
        // viewport would wipe the others on the same target.
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, bottom, width, height);
        const ColourValue& background = viewport->getBackgroundColour();
        glClearColor(background.r, background.g, background.b, background.a);
        glClearDepthf(1.0f);
        // glClear also obeys the write masks. A last pass that wrote no colour or no depth would
        // otherwise leave that buffer uncleared.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The scissor test is not part of CommonState, so no later pass would turn it off.
        glDisable(GL_SCISSOR_TEST);
    }
}

void GLRenderSystem::_endViewport(Viewport*)
{
    forgetCommonState();
    bindPipeline(0);
    // Code drawing between viewports may use client-side arrays.
    glBindVertexArray(0);
    // The element buffer binding belongs to the bound vertex array. Vertex array 0 has to be bound
    // before this, or clearing the binding would take the index buffer away from the last mesh's
    // array.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Hands the frame to the driver without waiting for it; waitForFrame does the waiting.
    glFlush();
}

// Returns null when the pass has no program for the stage, and otherwise a loaded program usable
// in this context, or raises. The checks run from the general to the particular, so the error
// names the first real cause: language, context kind, owning context, then compiling and linking.
GLSLProgram* GLRenderSystem::requireProgram(const GpuProgramPtr& program, const Pass& pass,
                                            const char* stage) const
{
    if (!program)
        return nullptr;
    auto* glsl = dynamic_cast<GLSLProgram*>(program.get());
    // Built only for an error: a draw allocates nothing.
    const auto where = [&]
    { return String(stage) + " program '" + program->getName() + "' of " + describePass(pass); };
    const LanguageEntry* language = findLanguage(program->getLanguage());
    if (!glsl || !language)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    where() + " is in language '" + program->getLanguage() +
                        "', which the GL render system does not run",
                    "GLRenderSystem::_setPass");
    if (language->kind != mContext->getKind())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    where() + " is in language '" + program->getLanguage() + "', which runs in " +
                        getGLContextKindName(language->kind) + " contexts, not in this one (" +
                        getGLContextKindName(mContext->getKind()) + ")",
                    "GLRenderSystem::_setPass");
    // A program that failed to compile is not tried again at each draw; its stored log is reported
    // below.
    if (!glsl->isLoaded() && !glsl->hasCompileError())
        glsl->load();
    // A GL program name means something only in the context that made it and those sharing objects
    // with it. Elsewhere the same number could be a different program.
    if (glsl->getSeparableProgram() && !glsl->getSeparableProgram()->isUsableIn(*mContext))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    where() + " was loaded while another render system's context was current "
                              "(call makeContextCurrent() on this one before loading its "
                              "programs)",
                    "GLRenderSystem::_setPass");
    // The message prefers the compile log, then a link log; a program with neither, yet without a
    // separable program, has no main function.
    if (glsl->hasCompileError() || !glsl->getSeparableProgram())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    where() + " cannot be used: " +
                        (glsl->hasCompileError()              ? glsl->getCompileLog()
                         : !glsl->getPendingLinkLog().empty() ? glsl->getPendingLinkLog()
                                                              : String("it has no main function")),
                    "GLRenderSystem::_setPass");
    return glsl;
}

// Values that a switched-off feature makes irrelevant keep their defaults. Two passes with the
// depth test off but different depth functions thus compare equal, and setCommonState can skip the
// second.
GLRenderSystem::CommonState GLRenderSystem::commonStateOf(const Pass& pass) const
{
    CommonState wanted;
    const SceneBlendFactor source = pass.getSourceBlendFactor();
    const SceneBlendFactor destination = pass.getDestBlendFactor();
    // Source times one plus destination times zero is the source itself, so blending can be off.
    wanted.blend = !(source == SBF_ONE && destination == SBF_ZERO);
    if (wanted.blend)
    {
        wanted.blendSource = kBlendFactors[source];
        wanted.blendDestination = kBlendFactors[destination];
    }
    wanted.depthTest = pass.getDepthCheckEnabled();
    if (wanted.depthTest)
        wanted.depthFunction = kCompareFunctions[pass.getDepthFunction()];
    wanted.depthWrite = pass.getDepthWriteEnabled();
    wanted.depthBias = pass.getDepthBiasConstant() != 0 || pass.getDepthBiasSlopeScale() != 0;
    if (wanted.depthBias)
    {
        // GL adds the offset to the depth, where larger means farther. The negation makes a
        // positive pass bias pull the surface towards the viewer: a constant of 2 becomes -2.
        wanted.biasSlope = -pass.getDepthBiasSlopeScale();
        wanted.biasConstant = -pass.getDepthBiasConstant();
    }
    // Without the fixed-function pipeline the programs reject alpha themselves.
    wanted.alphaTest = mFixedFunction && pass.getAlphaRejectFunction() != CMPF_ALWAYS_PASS;
    if (wanted.alphaTest)
    {
        // The pass keeps its threshold as a value out of 255, GL compares against 0 to 1: 128
        // becomes about 0.502.
        wanted.alphaFunction = kCompareFunctions[pass.getAlphaRejectFunction()];
        wanted.alphaReference = float(pass.getAlphaRejectValue()) / 255.0f;
    }
    wanted.colourWrite = pass.getColourWriteEnabled();
    // Triangles wind counter-clockwise seen from their front; clockwise culling removes
    // the faces turned away from the camera.
    wanted.cull = pass.getCullingMode() != CULL_NONE;
    if (wanted.cull)
        wanted.cullFace = pass.getCullingMode() == CULL_CLOCKWISE ? GL_BACK : GL_FRONT;
    // OpenGL ES fills polygons only (_setPass refuses the other modes there).
    if (!mContext->isES())
        wanted.polygonMode = kPolygonModes[pass.getPolygonMode()];
    // Programs shade flat through their "flat" varyings where there is no fixed function.
    if (mFixedFunction)
        wanted.shadeModel = pass.getShadingMode() == SO_FLAT ? GL_FLAT : GL_SMOOTH;

    return wanted;
}

// Used by the warm-up's worker threads in their own contexts. It neither reads nor changes the
// remembered state, which describes this render system's context alone and has no lock.
void GLRenderSystem::applyCommonState(const Pass& pass) const
{
    emitCommonState(commonStateOf(pass));
}

void GLRenderSystem::setCommonState(const Pass& pass)
{
    // The draws of a pass come one after another and each sets the pass again: even a call
    // that changes nothing costs the driver a dispatch and a comparison.
    const CommonState wanted = commonStateOf(pass);
    // The comparison counts only while the remembered state is known to match the context; after
    // forgetCommonState the next pass is sent in full.
    if (mCommonStateKnown && wanted == mCommonState)
        return;
    mCommonState = wanted;
    mCommonStateKnown = true;
    emitCommonState(wanted);
}

// Sends the disabled features as well as the enabled ones, since it cannot assume what the context
// holds.
void GLRenderSystem::emitCommonState(const CommonState& wanted) const
{
    if (wanted.blend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(wanted.blendSource, wanted.blendDestination);
    }
    else
        glDisable(GL_BLEND);
    if (wanted.depthTest)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(wanted.depthFunction);
    }
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(wanted.depthWrite ? GL_TRUE : GL_FALSE);
    if (wanted.depthBias)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(wanted.biasSlope, wanted.biasConstant);
    }
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    // GL_ALPHA_TEST is unknown to core and ES contexts, where even disabling it is an error; hence
    // the test of mFixedFunction in the other branch.
    if (wanted.alphaTest)
    {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(wanted.alphaFunction, wanted.alphaReference);
    }
    else if (mFixedFunction)
        glDisable(GL_ALPHA_TEST);
    const GLboolean colourWrite = wanted.colourWrite ? GL_TRUE : GL_FALSE;
    glColorMask(colourWrite, colourWrite, colourWrite, colourWrite);
    if (wanted.cull)
    {
        glEnable(GL_CULL_FACE);
        glCullFace(wanted.cullFace);
    }
    else
        glDisable(GL_CULL_FACE);
    // Zero, here and for the shade model, means that this kind of context has no such setting.
    if (wanted.polygonMode != 0)
        glPolygonMode(GL_FRONT_AND_BACK, wanted.polygonMode);
    if (wanted.shadeModel != 0)
        glShadeModel(wanted.shadeModel);
}

const GLShadowTexture& GLRenderSystem::shadowTextureForUnit(int shadowIndex)
{
    // A slot may be missing or null when its shadow was never rendered; both cases fall through to
    // the shared empty texture.
    if (size_t(shadowIndex) < mShadowTextures.size() && mShadowTextures[shadowIndex])
        return *mShadowTextures[shadowIndex];
    if (!mEmptyShadowTexture)
    {
        // Depth 1 everywhere: a receiver of a shadow that was never rendered stays lit.
        mEmptyShadowTexture =
            std::make_unique<GLShadowTexture>(ShadowTextureConfig{1}, mContext->isES());
        // Clearing makes the shadow texture the place GL draws to and changes write masks. The
        // state is therefore forgotten and the target bound again, since this can happen in the
        // middle of setting a pass.
        mEmptyShadowTexture->bindAndClear();
        forgetCommonState();
        if (mTarget)
            mTarget->bind();
    }
    return *mEmptyShadowTexture;
}

void GLRenderSystem::bindProgramTextures(const Pass& pass)
{
    // The budget was checked by _setPass: every unit has a GL unit.
    const Pass::TextureUnitStates& units = pass.getTextureUnitStates();
    const unsigned int count = static_cast<unsigned int>(units.size());
    // Shadow units take the shadow textures in unit order (as getShadowTextureIndices numbers
    // them), counted here so that a draw allocates nothing.
    int nextShadow = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (units[i]->getContentType() == TextureUnitState::CONTENT_SHADOW)
        {
            // Counts shadow units apart from GL units: with units colour, shadow, shadow, GL units
            // 1 and 2 get shadow textures 0 and 1.
            const GLShadowTexture& shadow = shadowTextureForUnit(nextShadow++);
            mSamplers->bind(i, *units[i], GL_TEXTURE_2D, shadow.getGLHandle(), false);
            continue;
        }
        mSamplers->bind(i, *units[i],
                        dynamic_cast<const GLTexture*>(units[i]->_getTexturePtr().get()));
    }
    // Units a previous pass with more textures left bound are released.
    mSamplers->unbindFrom(count);
}

void GLRenderSystem::_beginShadowTexture(size_t index, const ShadowTextureConfig& config)
{
    mContext->ensureCurrent();
    // Slots skipped by a first call with a higher index stay null, which shadowTextureForUnit and
    // readShadowTexture both allow for. The reference below is taken after this, because resizing
    // may move the slots.
    if (mShadowTextures.size() <= index)
        mShadowTextures.resize(index + 1);
    std::unique_ptr<GLShadowTexture>& texture = mShadowTextures[index];
    // An unchanged configuration reuses the texture from frame to frame; a changed one frees the
    // old texture before making the new.
    if (!texture || !(texture->getConfig() == config))
    {
        texture.reset();
        texture = std::make_unique<GLShadowTexture>(config, mContext->isES());
    }
    texture->bindAndClear();
    forgetCommonState();
    // Lets _setPass accept passes before any viewport has made a target.
    mInShadowTexture = true;
}

void GLRenderSystem::_endShadowTexture(size_t)
{
    mInShadowTexture = false;
    bindPipeline(0);
    // Drawing goes back to the target. Before the first viewport there is none, and _beginViewport
    // binds it then.
    if (mTarget)
        mTarget->bind();
}

RenderSystem::ShadowCasterPrograms GLRenderSystem::getShadowCasterPrograms() const
{
    // Shadow textures are sampled with v = 0 at the top like every texture, while GL writes
    // row 0 at the bottom of the picture: the caster draws the light's view upside down. The
    // depth offset moves the caster away from the light by the share of the depth range the
    // scene asks for (the light cameras are orthographic, so a clip-space z offset is the same
    // distance everywhere). One body for every kind of context; only the declarations differ.
    static const char* const vertexUniforms = "uniform mat4 worldViewProj;\n"
                                              "uniform float depthOffset;\n";
    // The offset is multiplied by w because GL divides by w afterwards: with w = 2, twice the
    // offset is added and the division brings it back to the offset asked for.
    static const char* const vertexMain = "void main()\n"
                                          "{\n"
                                          "    gl_Position = worldViewProj * vertex;\n"
                                          "    gl_Position.y = -gl_Position.y;\n"
                                          "    gl_Position.z += depthOffset * gl_Position.w;\n"
                                          "}\n";
    // Depth only: nothing to write but the depth the rasteriser produces.
    static const char* const fragmentBody = "void main()\n"
                                            "{\n"
                                            "}\n";
    struct CasterLanguage
    {
        const char* language;
        const char* versionLine;
        const char* vertexInput;
    };
    // Indexed by GLContextKind.
    static const CasterLanguage kCasterLanguages[] = {
        {"glsl", "#version 120\n", "attribute vec4 vertex;\n"},
        {"glsl330", "#version 330 core\n", "layout(location = 0) in vec4 vertex;\n"},
        {"glsles300", "#version 300 es\n", "layout(location = 0) in vec4 vertex;\n"},
    };
    // Catches a context kind added after ES without a row; the rows have to follow the enum's
    // order.
    static_assert(std::size(kCasterLanguages) == std::size_t(GLContextKind::ES) + 1,
                  "one caster language per context kind");
    static_assert(GLSL_ATTRIBUTE_VERTEX == 0, "the caster reads the position at location 0");
    const CasterLanguage& caster = kCasterLanguages[std::size_t(mContext->getKind())];
    // The #version line has to open the source, so it comes before the shared text. The fragment
    // program declares no floats and so needs no default precision in ES.
    return ShadowCasterPrograms{caster.language,
                                String(caster.versionLine) + vertexUniforms + caster.vertexInput +
                                    vertexMain,
                                String(caster.versionLine) + fragmentBody};
}

std::vector<float> GLRenderSystem::readShadowTexture(size_t index)
{
    // An empty result means that no shadow was rendered into this slot.
    if (index >= mShadowTextures.size() || !mShadowTextures[index])
        return {};
    mContext->ensureCurrent();
    return mShadowTextures[index]->readDepth();
}

// Everything that can be refused is checked before GL state is changed, and mCurrentPass is set
// last. After an error _render therefore raises instead of drawing with a mixture of two passes.
void GLRenderSystem::_setPass(const PassDrawState& state)
{
    if (!state.pass)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "a draw without a pass",
                    "GLRenderSystem::_setPass");
    if (!mTarget && !mInShadowTexture)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "a pass was set outside a viewport",
                    "GLRenderSystem::_setPass");
    const Pass& pass = *state.pass;
    // A pass that cannot be drawn leaves no half-set pass behind for _render.
    mCurrentPass = nullptr;
    checkTextureUnitBudget(pass, pass.hasVertexProgram() || pass.hasFragmentProgram());
    // Texture names have the same limit as program names: they hold only among contexts that share
    // objects. Units without a GL texture, or whose texture has no handle yet, pass this check.
    for (const TextureUnitState* unit : pass.getTextureUnitStates())
        if (const auto* texture = dynamic_cast<const GLTexture*>(unit->_getTexturePtr().get());
            texture && texture->getGLHandle() && !texture->isUsableIn(*mContext))
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                        describePass(pass) + " samples texture '" + texture->getName() +
                            "', which was loaded while another render system's context was "
                            "current",
                        "GLRenderSystem::_setPass");
    GLSLProgram* vertex = requireProgram(pass.getVertexProgram(), pass, "vertex");
    GLSLProgram* fragment = requireProgram(pass.getFragmentProgram(), pass, "fragment");
    if (!mFixedFunction && (!vertex || !fragment))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    describePass(pass) + " has no " + (vertex ? "fragment" : "vertex") +
                        " program: a " + getGLContextKindName(mContext->getKind()) +
                        " context has no fixed-function pipeline to draw it",
                    "GLRenderSystem::_setPass");
    if (mContext->isES() && pass.getPolygonMode() != PM_SOLID)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    describePass(pass) + " draws " +
                        (pass.getPolygonMode() == PM_POINTS ? "points" : "wireframe") +
                        ", which OpenGL ES cannot (it fills polygons only)",
                    "GLRenderSystem::_setPass");
    // Acquired before any state is set, because a pair the driver refuses raises here. Either side
    // may be null in a compatibility context, where fixed function fills that stage.
    const unsigned int pipeline =
        vertex || fragment
            ? mPipelines->acquire(vertex ? vertex->getSeparableProgram() : nullptr,
                                  fragment ? fragment->getSeparableProgram() : nullptr)
            : 0;
    mCurrentVertex = vertex;
    mCurrentFragment = fragment;
    mCurrentIsFixedFunction = !vertex && !fragment;
    if (mCurrentIsFixedFunction)
    {
        setCommonState(pass);
        // With pipeline 0 bound and no program in use, the fixed-function stages do the drawing.
        bindPipeline(0);
        mFixedFunction->apply(state, *mSamplers);
        mCurrentPass = &pass;
        return;
    }
    // With both programs the fixed-function state has nothing to do. With only one, it still
    // drives the other stage, so it is applied first and the programs' textures are bound over its
    // units.
    if (mFixedFunction && mCurrentVertex && mCurrentFragment)
        mFixedFunction->disable();
    else if (mFixedFunction)
        mFixedFunction->apply(state, *mSamplers);
    // After the textures: making the empty shadow texture clears it, which sets the depth mask.
    bindProgramTextures(pass);
    setCommonState(pass);
    bindPipeline(pipeline);
    mCurrentPass = &pass;
}

void GLRenderSystem::warmUpPrograms(const std::vector<const Pass*>& passes,
                                    const ProgramWarmUpProgress& progress)
{
    mContext->ensureCurrent();
    // One job per program pair; the programs are linked, their uniforms uploaded and the
    // textures loaded here, in the render system's context, where the workers cannot.
    std::vector<GLProgramWarmUpJob> jobs;
    // Keyed by the programs' serials. Passes using A+B, A+B and A+C give two jobs, and A+B is
    // drawn with the state of the first pass only.
    std::set<std::pair<uint64, uint64>> pairs;
    for (const Pass* pass : passes)
    {
        auto* vertex = dynamic_cast<GLSLProgram*>(pass->getVertexProgram().get());
        auto* fragment = dynamic_cast<GLSLProgram*>(pass->getFragmentProgram().get());
        // Passes that lack a program or use too many units are skipped silently; _setPass reports
        // them if they are ever drawn.
        if (!vertex || !fragment ||
            pass->getNumTextureUnitStates() > mCapabilities.numProgramTextureUnits)
            continue;
        if (!vertex->isLoaded() && !vertex->hasCompileError())
            vertex->load();
        if (!fragment->isLoaded() && !fragment->hasCompileError())
            fragment->load();
        GLSLSeparableProgram* vertexProgram = vertex->getSeparableProgram();
        GLSLSeparableProgram* fragmentProgram = fragment->getSeparableProgram();
        // The insertion is the last operand, so a pair is recorded only once both programs have
        // proved usable.
        if (vertex->hasCompileError() || fragment->hasCompileError() || !vertexProgram ||
            !fragmentProgram ||
            !pairs.emplace(vertexProgram->getSerial(), fragmentProgram->getSerial()).second)
            continue;
        // The pair's pipeline of this context, made now; a pair it refuses is left for the
        // pass's draw to report.
        try
        {
            mPipelines->acquire(vertexProgram, fragmentProgram);
        }
        catch (const RenderingAPIException&)
        {
            continue;
        }
        if (const GpuProgramParametersSharedPtr& params = pass->getVertexProgramParameters())
            vertex->uploadParameters(*params);
        if (const GpuProgramParametersSharedPtr& params = pass->getFragmentProgramParameters())
            fragment->uploadParameters(*params);
        // Called for its effect of loading the texture, not for its result.
        for (const TextureUnitState* unit : pass->getTextureUnitStates())
            unit->_getTexturePtr();
        // A job holds a bare pass pointer and GL names, so the passes have to live until run()
        // returns. By then the workers are joined.
        jobs.push_back({pass, vertexProgram->getHandle(), fragmentProgram->getHandle(),
                        vertexProgram->getAttributeMask()});
    }
    // The workers change state in their own contexts, so the state remembered for this one still
    // holds afterwards.
    GLProgramWarmUp::run(*this, *mContext, mCapabilities.numProgramTextureUnits, jobs, progress);
}

void GLRenderSystem::setFixedFunctionStateFiltering(bool enabled)
{
    // Does nothing in core and ES contexts, which have no fixed-function state.
    if (mFixedFunction)
        mFixedFunction->setStateFiltering(enabled);
}

void GLRenderSystem::bindPipeline(unsigned int pipeline)
{
    // The comparison relies on mBoundPipeline matching the context. A binding made past this
    // method would go unnoticed, and a later call could be skipped wrongly.
    if (pipeline == mBoundPipeline)
        return;
    // No program of our own is ever made current with glUseProgram, which would win over
    // the pipeline.
    glBindProgramPipeline(pipeline);
    mBoundPipeline = pipeline;
}

// Also draws passes that have a fragment program but no vertex program, because the fixed-function
// vertex stage reads the same legacy arrays. What is enabled here is disabled again at the end, so
// the next mesh does not read arrays it lacks.
void GLRenderSystem::drawFixedFunction(GLMeshBuffers& buffers)
{
    buffers.bindForLegacyArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, bufferOffset(buffers.getOffset(GLSL_ATTRIBUTE_VERTEX)));
    if (buffers.hasAttribute(GLSL_ATTRIBUTE_NORMAL))
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, bufferOffset(buffers.getOffset(GLSL_ATTRIBUTE_NORMAL)));
    }
    // A mesh's colours are used only if the pass tracks them; otherwise enabling the array would
    // tint unlit surfaces.
    const bool useColours =
        mFixedFunction->usesVertexColours() && buffers.hasAttribute(GLSL_ATTRIBUTE_COLOUR);
    if (useColours)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, bufferOffset(buffers.getOffset(GLSL_ATTRIBUTE_COLOUR)));
    }
    else if (mFixedFunction->usesVertexColours() || !mCurrentPass->getLightingEnabled())
        glColor4f(1, 1, 1, 1);
    const auto& units = mFixedFunction->getUnitArrays();
    for (size_t i = 0; i < units.size(); ++i)
    {
        // A unit without a usable coordinate set keeps its array off, as does one whose set the
        // mesh lacks.
        if (!units[i].enabled || units[i].coordSet >= Mesh::MAX_TEXTURE_COORD_SETS)
            continue;
        // Coordinate sets take consecutive locations, so set 1 is at GLSL_ATTRIBUTE_UV0 + 1. Two
        // units may read the same set.
        const unsigned int location = GLSL_ATTRIBUTE_UV0 + units[i].coordSet;
        if (!buffers.hasAttribute(location))
            continue;
        // Selects the unit that the next two calls apply to; the array switch and pointer exist
        // once per unit.
        glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, bufferOffset(buffers.getOffset(location)));
    }
    buffers.drawTriangles();
    for (size_t i = 0; i < units.size(); ++i)
    {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Left at GL's default, for code that sets texture coordinates without choosing a unit.
    glClientActiveTexture(GL_TEXTURE0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GLRenderSystem::drawProgrammable(GLMeshBuffers& buffers)
{
    // Uploaded at each draw rather than in _setPass, so values changed between two meshes of one
    // pass reach the second.
    if (mCurrentVertex)
        if (const GpuProgramParametersSharedPtr& params =
                mCurrentPass->getVertexProgramParameters())
            mCurrentVertex->uploadParameters(*params);
    if (mCurrentFragment)
        if (const GpuProgramParametersSharedPtr& params =
                mCurrentPass->getFragmentProgramParameters())
            mCurrentFragment->uploadParameters(*params);
    if (!mCurrentVertex)
    {
        drawFixedFunction(buffers);
        return;
    }
    // Only the attributes the vertex program reads are bound, as in the warm-up's draws.
    buffers.bindAttributes(mCurrentVertex->getSeparableProgram()->getAttributeMask());
    buffers.drawTriangles();
}

void GLRenderSystem::_render(const Mesh& mesh)
{
    if (!mCurrentPass)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "mesh '" + mesh.getName() + "' drawn before a pass was set",
                    "GLRenderSystem::_render");
    // An empty mesh is no error: it makes no buffers and is not counted as a draw.
    if (mesh.indices.empty() || mesh.positions.empty())
        return;
    GLMeshBuffers& buffers = GLMeshBuffers::acquire(mesh, mContext);
    if (mCurrentIsFixedFunction)
        drawFixedFunction(buffers);
    else
        drawProgrammable(buffers);
    checkGLErrorsOf([&] { return "drawing mesh '" + mesh.getName() + "'"; },
                    "GLRenderSystem::_render");
    // Comes after the error check, so a draw whose check raises is not counted.
    ++mDrawCount;
    // A threshold of 0 turns early submission off. With 1000, a mesh of 1000 triangles is flushed
    // at once and one of 999 is not, which lets the driver start on heavy draws while the next
    // ones are prepared.
    if (mSubmitThreshold != 0 && buffers.getTriangleCount() >= mSubmitThreshold)
    {
        glFlush();
        ++mEarlySubmitCount;
    }
}

} // namespace Vesk

/// The creation function Root looks up when it loads this library by name. Raises
/// RenderingAPIException (saying what is missing) when headless GL cannot start.
extern "C" Vesk::RenderSystem* veskCreateRenderSystem()
{
    // Nothing here keeps the pointer, so the caller owns the render system. The context is of the
    // constructor's default kind.
    return new Vesk::GLRenderSystem();
}
