#pragma once
// A render system without a GPU, for tests: it answers capabilities, provides programs of
// every language the generator writes ("glsl", "glsl330", "glsles300", "glsles100", "spirv",
// "cg", "hlsl"; VeskNullGpuProgram.h) and records every draw instead of drawing.
//
// Engine values: supported syntaxes "glsl", "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0" (not
// "vs_4_0" unless a test adds it), 8 texture units (16 with programs), 8 lights, no textures
// (record only). Shadow textures are recorded too: each begun one keeps its configuration, and
// draws name the shadow texture they went into.

#include "VeskColourValue.h"
#include "VeskNullGpuProgram.h"
#include "VeskRenderSystem.h"

#include <memory>

namespace Vesk
{
/// One recorded draw.
struct NullDrawRecord
{
    String objectName;
    String materialName;
    const Pass* pass = nullptr;
    unsigned short passIndex = 0;
    unsigned short passIteration = 0;
    /// Program names; empty for a fixed-function stage.
    String vertexProgram;
    String fragmentProgram;
    /// Every named constant of the program's parameters at draw time (ints as floats).
    std::map<String, std::vector<float>> vertexParameters;
    std::map<String, std::vector<float>> fragmentParameters;
    std::vector<const Light*> lights;
    ColourValue ambientLight;
    FogState fog;
    size_t triangleCount = 0;
    /// The shadow texture the draw went into, or -1 for the viewport.
    int shadowTextureTarget = -1;
    /// Per texture unit of the pass: the shadow texture it was bound to, or -1 (see
    /// RenderSystem::getShadowTextureIndices).
    std::vector<int> shadowTextureUnits;

    bool isFixedFunction() const { return vertexProgram.empty() && fragmentProgram.empty(); }
};

class NullRenderSystem : public RenderSystem
{
public:
    NullRenderSystem();
    ~NullRenderSystem() override;

    const String& getName() const override;
    const RenderSystemCapabilities& getCapabilities() const override { return mCapabilities; }
    void _initialise() override;
    void _shutdown() override;
    TextureFactory* _getTextureFactory() override { return nullptr; }

    void _beginViewport(Viewport* viewport) override;
    void _endViewport(Viewport* viewport) override;
    void _setPass(const PassDrawState& state) override;
    void _render(const Mesh& mesh) override;
    void _beginShadowTexture(size_t index, const ShadowTextureConfig& config) override;
    void _endShadowTexture(size_t index) override;
    /// "glsl" programs that declare the casters' interface and compute nothing: nothing is
    /// drawn here, the uniforms they declare are what the scene sets.
    ShadowCasterPrograms getShadowCasterPrograms() const override;

    // ---- configuration for tests ----
    /// Adds or withdraws a syntax; the GPU program manager follows while the system runs.
    void addSupportedSyntax(const String& syntax);
    void removeSupportedSyntax(const String& syntax);
    void setNumTextureUnits(unsigned short count) { mCapabilities.numTextureUnits = count; }
    void setNumProgramTextureUnits(unsigned short count)
    {
        mCapabilities.numProgramTextureUnits = count;
    }
    /// The next compiles of the named program fail with this log.
    void injectCompileError(const String& programName, const String& log);
    void clearInjectedCompileErrors() { mInjectedErrors.clear(); }
    /// The injected log for a program, or null.
    const String* _getInjectedCompileError(const String& programName) const;

    // ---- what was rendered ----
    const std::vector<NullDrawRecord>& getDrawRecords() const { return mDraws; }
    void clearDrawRecords() { mDraws.clear(); }
    size_t getViewportCount() const { return mViewportCount; }
    const ColourValue& getLastClearColour() const { return mLastClearColour; }
    /// The configuration each shadow texture was last begun with (index = shadow texture).
    const std::vector<ShadowTextureConfig>& getShadowTextures() const { return mShadowTextures; }
    /// Appends "beginViewport", "beginShadowTexture N", "setPass OBJECT PASS", "render OBJECT",
    /// "endShadowTexture N" and "endViewport" to the
    /// log while set, so a test can interleave the render system's calls with its listeners'.
    void setEventLog(StringVector* log) { mEventLog = log; }

private:
    void logEvent(const String& event);

    RenderSystemCapabilities mCapabilities;
    bool mInitialised = false;
    std::vector<std::unique_ptr<NullGpuProgramFactory>> mFactories;
    std::map<String, String> mInjectedErrors;
    std::vector<NullDrawRecord> mDraws;
    PassDrawState mCurrentState;
    bool mInViewport = false;
    int mShadowTarget = -1;
    std::vector<ShadowTextureConfig> mShadowTextures;
    size_t mViewportCount = 0;
    ColourValue mLastClearColour = ColourValue::Black;
    StringVector* mEventLog = nullptr;
};
} // namespace Vesk
