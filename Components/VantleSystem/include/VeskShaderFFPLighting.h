#pragma once
// The fixed-function lighting stage: per-vertex lighting in the generated vertex program. It
// starts the lit diffuse colour from the scene ambient and emissive terms and adds, light by
// light, each light's diffuse (and, with a specular highlight, specular) term into the vertex
// colour outputs the colour stage carries on. The stage serves a fixed number of lights of each
// type, decided when it joins a pass; while rendering it writes the per-light uniforms of every
// object from the lights the engine chose for that object.

#include "VeskShaderLightingStage.h"
#include "VeskShaderPrerequisites.h"

#include "VeskCommon.h"
#include "VeskLight.h"

namespace Vesk::Vantle
{
class FFPLighting : public LightingStage<LightSlot>
{
public:
    /// "FFP_Lighting"
    static const String Type;
    /// Feeds light slots that have no matching scene light: black colours and attenuation
    /// (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
    static Light msBlankLight;

    /// Resets msBlankLight to its black, unattenuated state.
    FFPLighting();

    const String& getType() const override;
    /// Declines a pass without lighting. Takes the light counts of the render state (or, for a
    /// pass iterating per light of one type, that type's count per iteration), the vertex
    /// colour tracking and whether the pass has a specular highlight. Throws for a pass that
    /// iterates per light without naming a light type.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    /// The ambient and emissive start of the lighting sum.
    bool addGlobalIlluminationInvocation(Function* vsMain, const int groupOrder,
                                         int& internalCounter);
    /// One light's contribution, added onto the output colours.
    bool addIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                   const int groupOrder, int& internalCounter);

    UniformParameterPtr mWorldViewMatrix;
    UniformParameterPtr mWorldViewITMatrix;
    ParameterPtr mVSInPosition;
    ParameterPtr mVSInNormal;
    ParameterPtr mVSDiffuse;
    ParameterPtr mVSOutDiffuse;
    ParameterPtr mVSOutSpecular;
};

class FFPLightingFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts the line "lighting_stage ffp" ("lighting_stage FFP_Lighting" too); a value after the
    /// word is reported.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "lighting_stage ffp".
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
