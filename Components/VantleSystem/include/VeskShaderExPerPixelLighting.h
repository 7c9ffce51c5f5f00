#pragma once
// The per-pixel lighting stage: the lighting of the fixed-function stage evaluated in the
// fragment program. The vertex program only carries the view-space normal (and, where a light
// or the highlight needs it, the view-space position) to the fragment program, which sums the
// ambient, emissive and per-light terms for every pixel. It takes the fixed-function lighting
// stage's place when a pass's or scheme's custom render state holds it (same execution order,
// same light-count contract, same per-object light uniforms).

#include "VeskShaderLightingStage.h"
#include "VeskShaderPrerequisites.h"

#include "VeskLight.h"

namespace Vesk::Vantle
{
class PerPixelLighting : public LightingStage<LightSlot>
{
public:
    /// "SGX_PerPixelLighting"
    static const String Type;
    /// Feeds light slots that have no matching scene light: black colours and attenuation
    /// (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
    static Light msBlankLight;

    /// Resets msBlankLight to its black, unattenuated state.
    PerPixelLighting();

    const String& getType() const override;
    /// As the fixed-function lighting stage: declines a pass without lighting, takes the light
    /// counts, tracking and highlight, and throws for a pass iterating per light of no one type.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;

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
    bool addFunctionInvocations(ProgramSet* programSet) override;

    /// The view-space normal and position handed to the fragment program.
    bool addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter);
    /// The ambient and emissive start of the sums.
    bool addPSGlobalIlluminationInvocation(Function* psMain, const int groupOrder,
                                           int& internalCounter);
    /// One light's contribution, added onto the sums.
    bool addPSIlluminationInvocation(LightParams* curLightParams, Function* psMain,
                                     const int groupOrder, int& internalCounter);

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
