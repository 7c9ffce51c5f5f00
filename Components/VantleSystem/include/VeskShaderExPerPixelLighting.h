#pragma once
// The per-pixel lighting stage: the lighting of the fixed-function stage evaluated in the
// fragment program. The vertex program only carries the view-space normal (and, where a light
// or the highlight needs it, the view-space position) to the fragment program, which sums the
// ambient, emissive and per-light terms for every pixel. It takes the fixed-function lighting
// stage's place when a pass's or scheme's custom render state holds it (same execution order,
// same light-count contract, same per-object light uniforms).

#include "VeskShaderLightSlots.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskLight.h"

namespace Vesk::Vantle
{
class PerPixelLighting : public SubRenderState
{
public:
    /// The uniforms of one served light slot.
    using LightParams = LightSlot;
    using LightParamsList = LightSlotList<LightParams>::List;

    /// "SGX_PerPixelLighting"
    static const String Type;
    /// Feeds light slots that have no matching scene light: black colours and attenuation
    /// (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
    static Light msBlankLight;

    /// Resets msBlankLight to its black, unattenuated state.
    PerPixelLighting();

    const String& getType() const override;
    /// FSO_LIGHTING (300).
    int getExecutionOrder() const override;
    /// Appends the other stage's light counts.
    void copyFrom(const SubRenderState& rhs) override;
    /// As the fixed-function lighting stage: declines a pass without lighting, takes the light
    /// counts, tracking and highlight, and throws for a pass iterating per light of no one type.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Writes each slot's view-space light uniforms from the object's lights.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    bool updatesPerObject() const override { return !mLightSlots.empty(); }

    void setLightCount(const int lightCount[3]);
    void getLightCount(int lightCount[3]) const;

    const LightParamsList& getLightParamsList() const { return mLightSlots.list(); }
    TrackVertexColourType getTrackVertexColourType() const { return mSurface.tracking; }
    bool getSpecularEnable() const { return mSurface.specular; }

    /// Copies the lit sums to the colour stage's fragment colours (always in group 101).
    void addPSFinalAssignmentInvocation(Function* psMain, const int groupOrder,
                                        int& internalCounter);

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    bool resolveGlobalParameters(ProgramSet* programSet);
    bool resolvePerLightParameters(ProgramSet* programSet);
    /// The object position and the view-space position varyings, for the highlight and for
    /// point and spot lights.
    bool resolveViewPosition(Function* vsMain, Function* psMain);
    /// FFPLib_Common and SGXLib_PerPixelLighting in both programs.
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    /// The view-space normal and position handed to the fragment program.
    bool addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter);
    /// The ambient and emissive start of the sums.
    bool addPSGlobalIlluminationInvocation(Function* psMain, const int groupOrder,
                                           int& internalCounter);
    /// One light's contribution, added onto the sums.
    bool addPSIlluminationInvocation(LightParams* curLightParams, Function* psMain,
                                     const int groupOrder, int& internalCounter);

    /// Vertex colour tracking and whether the pass has a specular highlight.
    LightingSurface mSurface;
    LightSlotList<LightParams> mLightSlots;
    UniformParameterPtr mWorldViewMatrix;
    UniformParameterPtr mWorldViewITMatrix;
    ParameterPtr mVSInPosition;
    ParameterPtr mVSOutViewPos;
    ParameterPtr mPSInViewPos;
    ParameterPtr mVSInNormal;
    ParameterPtr mVSOutNormal;
    ParameterPtr mPSInNormal;
    /// The colour stage's fragment colours, the output colour and the local sums
    /// "lPerPixelDiffuse" and "lPerPixelSpecular".
    FragmentLightSums mSums;
    /// Derived scene colour, ambient, surface colours and shininess, in the fragment program.
    SurfaceColourUniforms mColours;
};

class PerPixelLightingFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts the line "lighting_stage per_pixel" ("lighting_stage SGX_PerPixelLighting" too); a
    /// value after the word is reported.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "lighting_stage per_pixel".
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
