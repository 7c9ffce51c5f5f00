#pragma once
// One rendering pass of a technique: the fixed-function settings (surface colours, lighting,
// light iteration, fog override, blending, depth, culling), its texture units and the GPU
// programs that replace the fixed-function pipeline when set.
//
// Defaults: ambient and diffuse white, specular and emissive black, shininess 0, no vertex
// colour tracking, lighting on, 8 lights from light 0, run once (not per light), fog taken
// from the scene (no override; mode none, white, density 0.001, start 0, end 1), blending
// one/zero, depth check and write on with less-or-equal, clockwise hardware culling, manual
// back-face culling, Gouraud shading, solid polygons.
//
// Light types are the engine's Light::LightTypes values (point 0, directional 1, spot 2).

#include "VeskBlendMode.h"
#include "VeskCommon.h"
#include "VeskGpuProgram.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskUserObjectBindings.h"

namespace Vesk
{
class Pass : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    using TextureUnitStates = std::vector<TextureUnitState*>;

    Pass(Technique* parent, unsigned short index);
    /// A copy of every setting, texture unit and program reference of `other` (not its user
    /// object bindings), belonging to the given technique at the given index.
    Pass(Technique* parent, unsigned short index, const Pass& other);
    Pass(const Pass&) = delete;
    /// Copies every setting, texture unit (as new units) and program reference with its
    /// parameters (as new parameter blocks); keeps this pass's parent, index and user object
    /// bindings.
    Pass& operator=(const Pass& other);
    ~Pass();

    Technique* getParent() const { return mParent; }
    unsigned short getIndex() const { return mIndex; }
    void _notifyIndex(unsigned short index) { mIndex = index; }
    void setName(const String& name) { mName = name; }
    const String& getName() const { return mName; }

    // ---- surface colours ----
    void setAmbient(Real red, Real green, Real blue);
    void setAmbient(const ColourValue& ambient) { mAmbient = ambient; }
    void setDiffuse(Real red, Real green, Real blue, Real alpha);
    void setDiffuse(const ColourValue& diffuse) { mDiffuse = diffuse; }
    void setSpecular(Real red, Real green, Real blue, Real alpha);
    void setSpecular(const ColourValue& specular) { mSpecular = specular; }
    void setShininess(Real value) { mShininess = value; }
    void setSelfIllumination(Real red, Real green, Real blue);
    void setSelfIllumination(const ColourValue& selfIllum) { mEmissive = selfIllum; }
    void setEmissive(const ColourValue& emissive) { mEmissive = emissive; }
    void setEmissive(Real red, Real green, Real blue) { setSelfIllumination(red, green, blue); }
    const ColourValue& getAmbient() const { return mAmbient; }
    const ColourValue& getDiffuse() const { return mDiffuse; }
    const ColourValue& getSpecular() const { return mSpecular; }
    const ColourValue& getSelfIllumination() const { return mEmissive; }
    const ColourValue& getEmissive() const { return mEmissive; }
    Real getShininess() const { return mShininess; }
    /// Bits of TrackVertexColourEnum: 1 ambient, 2 diffuse, 4 specular, 8 emissive.
    void setVertexColourTracking(TrackVertexColourType tracking) { mTracking = tracking; }
    TrackVertexColourType getVertexColourTracking() const { return mTracking; }

    // ---- lighting ----
    void setLightingEnabled(bool enabled) { mLightingEnabled = enabled; }
    bool getLightingEnabled() const { return mLightingEnabled; }
    void setMaxSimultaneousLights(unsigned short maxLights) { mMaxLights = maxLights; }
    unsigned short getMaxSimultaneousLights() const { return mMaxLights; }
    /// Index of the first of the object's sorted lights this pass uses.
    void setStartLight(unsigned short startLight) { mStartLight = startLight; }
    unsigned short getStartLight() const { return mStartLight; }
    /// Runs the pass once per light (or per group of lights, setLightCountPerIteration),
    /// optionally only for lights of one type.
    void setIteratePerLight(bool enabled, bool onlyForOneLightType = true, int lightType = 0);
    bool getIteratePerLight() const { return mIteratePerLight; }
    bool getRunOnlyForOneLightType() const { return mRunOnlyForOneLightType; }
    /// The light type of per-light iteration (point 0, directional 1, spot 2).
    int getOnlyLightType() const { return mOnlyLightType; }
    void setLightCountPerIteration(unsigned short count) { mLightsPerIteration = count; }
    unsigned short getLightCountPerIteration() const { return mLightsPerIteration; }

    // ---- fog ----
    /// With overrideScene the pass's own fog replaces the scene's (mode none = no fog for this
    /// pass); without it the scene's fog applies and the other values are still stored.
    void setFog(bool overrideScene, FogMode mode = FOG_NONE,
                const ColourValue& colour = ColourValue::White, Real expDensity = 0.001f,
                Real linearStart = 0.0f, Real linearEnd = 1.0f);
    bool getFogOverride() const { return mFogOverride; }
    FogMode getFogMode() const { return mFogMode; }
    const ColourValue& getFogColour() const { return mFogColour; }
    Real getFogStart() const { return mFogStart; }
    Real getFogEnd() const { return mFogEnd; }
    Real getFogDensity() const { return mFogDensity; }
    FogState getFogState() const { return {mFogMode, mFogColour, mFogDensity, mFogStart, mFogEnd}; }

    // ---- blending, depth, culling and raster state ----
    void setSceneBlending(SceneBlendType type);
    void setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor);
    SceneBlendFactor getSourceBlendFactor() const { return mSourceBlendFactor; }
    SceneBlendFactor getDestBlendFactor() const { return mDestBlendFactor; }
    /// True when blending keeps part of what is already in the frame buffer.
    bool isTransparent() const;
    void setDepthCheckEnabled(bool enabled) { mDepthCheck = enabled; }
    bool getDepthCheckEnabled() const { return mDepthCheck; }
    void setDepthWriteEnabled(bool enabled) { mDepthWrite = enabled; }
    bool getDepthWriteEnabled() const { return mDepthWrite; }
    void setDepthFunction(CompareFunction func) { mDepthFunc = func; }
    CompareFunction getDepthFunction() const { return mDepthFunc; }
    void setDepthBias(float constantBias, float slopeScaleBias = 0.0f);
    float getDepthBiasConstant() const { return mDepthBiasConstant; }
    float getDepthBiasSlopeScale() const { return mDepthBiasSlopeScale; }
    void setAlphaRejectSettings(CompareFunction func, unsigned char value);
    CompareFunction getAlphaRejectFunction() const { return mAlphaRejectFunc; }
    unsigned char getAlphaRejectValue() const { return mAlphaRejectValue; }
    void setColourWriteEnabled(bool enabled) { mColourWrite = enabled; }
    bool getColourWriteEnabled() const { return mColourWrite; }
    void setCullingMode(CullingMode mode) { mCullMode = mode; }
    CullingMode getCullingMode() const { return mCullMode; }
    void setManualCullingMode(ManualCullingMode mode) { mManualCullMode = mode; }
    ManualCullingMode getManualCullingMode() const { return mManualCullMode; }
    void setShadingMode(ShadeOptions mode) { mShadeOptions = mode; }
    ShadeOptions getShadingMode() const { return mShadeOptions; }
    void setPolygonMode(PolygonMode mode) { mPolygonMode = mode; }
    PolygonMode getPolygonMode() const { return mPolygonMode; }

    // ---- texture units ----
    TextureUnitState* createTextureUnitState();
    TextureUnitState* createTextureUnitState(const String& textureName,
                                             unsigned int texCoordSet = 0);
    /// Takes ownership of a unit created with this pass as parent (or none).
    void addTextureUnitState(TextureUnitState* state);
    /// The unit at an index; an index beyond the units raises InvalidParametersException.
    TextureUnitState* getTextureUnitState(unsigned short index) const;
    /// The first unit of that name, or null.
    TextureUnitState* getTextureUnitState(const String& name) const;
    /// Index of the unit in this pass; InvalidParametersException if it is not one of ours.
    unsigned short getTextureUnitStateIndex(const TextureUnitState* state) const;
    void removeTextureUnitState(unsigned short index);
    void removeAllTextureUnitStates();
    unsigned short getNumTextureUnitStates() const
    {
        return static_cast<unsigned short>(mTextureUnitStates.size());
    }
    const TextureUnitStates& getTextureUnitStates() const { return mTextureUnitStates; }

    // ---- GPU programs ----
    /// Uses the named program as the vertex program; an empty name returns to the
    /// fixed-function pipeline and drops the parameters. A name no program manager knows
    /// raises ItemIdentityException. With resetParams, when the pass has no parameters yet or
    /// when the program changes, the pass gets a new parameter block created from the
    /// program's default parameters; otherwise it keeps its block.
    void setVertexProgram(const String& name, bool resetParams = true);
    void setFragmentProgram(const String& name, bool resetParams = true);
    void setGeometryProgram(const String& name, bool resetParams = true);
    bool hasVertexProgram() const { return static_cast<bool>(mVertexProgram); }
    bool hasFragmentProgram() const { return static_cast<bool>(mFragmentProgram); }
    bool hasGeometryProgram() const { return static_cast<bool>(mGeometryProgram); }
    const String& getVertexProgramName() const;
    const String& getFragmentProgramName() const;
    const String& getGeometryProgramName() const;
    const GpuProgramPtr& getVertexProgram() const { return mVertexProgram; }
    const GpuProgramPtr& getFragmentProgram() const { return mFragmentProgram; }
    const GpuProgramPtr& getGeometryProgram() const { return mGeometryProgram; }
    /// The pass's parameter blocks (null while the pass has no such program).
    GpuProgramParametersSharedPtr getVertexProgramParameters() const { return mVertexParams; }
    GpuProgramParametersSharedPtr getFragmentProgramParameters() const { return mFragmentParams; }
    GpuProgramParametersSharedPtr getGeometryProgramParameters() const { return mGeometryParams; }
    /// Replaces a parameter block; InvalidStateException when the pass has no such program.
    void setVertexProgramParameters(const GpuProgramParametersSharedPtr& params);
    void setFragmentProgramParameters(const GpuProgramParametersSharedPtr& params);
    void setGeometryProgramParameters(const GpuProgramParametersSharedPtr& params);
    /// True when the pass has any GPU program.
    bool isProgrammable() const
    {
        return hasVertexProgram() || hasFragmentProgram() || hasGeometryProgram();
    }
    /// False when one of the pass's programs is not supported (did not compile).
    bool isSupported() const;

    /// Loads the pass's programs.
    void _load();
    /// Drops loaded texture references of the units; programs stay (they are shared).
    void _unload();

    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

private:
    void setProgram(GpuProgramType type, const String& name, bool resetParams);
    void copySettings(const Pass& other);

    Technique* mParent;
    unsigned short mIndex;
    String mName;

    ColourValue mAmbient = ColourValue::White;
    ColourValue mDiffuse = ColourValue::White;
    ColourValue mSpecular = ColourValue::Black;
    ColourValue mEmissive = ColourValue::Black;
    Real mShininess = 0;
    TrackVertexColourType mTracking = TVC_NONE;

    bool mLightingEnabled = true;
    unsigned short mMaxLights = 8;
    unsigned short mStartLight = 0;
    bool mIteratePerLight = false;
    bool mRunOnlyForOneLightType = true;
    int mOnlyLightType = 0;
    unsigned short mLightsPerIteration = 1;

    bool mFogOverride = false;
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogStart = 0.0f;
    Real mFogEnd = 1.0f;
    Real mFogDensity = 0.001f;

    SceneBlendFactor mSourceBlendFactor = SBF_ONE;
    SceneBlendFactor mDestBlendFactor = SBF_ZERO;
    bool mDepthCheck = true;
    bool mDepthWrite = true;
    CompareFunction mDepthFunc = CMPF_LESS_EQUAL;
    float mDepthBiasConstant = 0.0f;
    float mDepthBiasSlopeScale = 0.0f;
    CompareFunction mAlphaRejectFunc = CMPF_ALWAYS_PASS;
    unsigned char mAlphaRejectValue = 0;
    bool mColourWrite = true;
    CullingMode mCullMode = CULL_CLOCKWISE;
    ManualCullingMode mManualCullMode = MANUAL_CULL_BACK;
    ShadeOptions mShadeOptions = SO_GOURAUD;
    PolygonMode mPolygonMode = PM_SOLID;

    TextureUnitStates mTextureUnitStates;

    GpuProgramPtr mVertexProgram;
    GpuProgramPtr mFragmentProgram;
    GpuProgramPtr mGeometryProgram;
    GpuProgramParametersSharedPtr mVertexParams;
    GpuProgramParametersSharedPtr mFragmentParams;
    GpuProgramParametersSharedPtr mGeometryParams;

    UserObjectBindings mUserObjectBindings;
};
} // namespace Vesk
