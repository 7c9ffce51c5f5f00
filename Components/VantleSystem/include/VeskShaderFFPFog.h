#pragma once
// The fog stage: blends the fog colour into the fragment output colour, with the fog factor
// computed per vertex or per pixel. The fog settings come from the pass when it overrides the
// scene's fog, otherwise from the active scene of the pass's scene context (the generation
// context of the target render state it joins); the engine's own fog is
// switched off on the destination pass. The fog mode is built into the programs when the stage
// joins a pass; colour and parameters are refreshed for every rendered object.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskVector.h"

namespace Vesk::Vantle
{
class SceneContext;

class FFPFog : public SubRenderState
{
public:
    /// Where the fog factor is computed.
    enum CalcMode
    {
        CM_PER_VERTEX = 1,
        CM_PER_PIXEL = 2
    };

    /// "FFP_Fog"
    static const String Type;

    /// Per vertex, no fog, white, parameters zero.
    FFPFog();

    const String& getType() const override;
    /// FSO_FOG (500).
    int getExecutionOrder() const override;
    /// Copies the calculation mode, the fog mode, colour and parameters and where they came
    /// from.
    void copyFrom(const SubRenderState& rhs) override;
    /// Takes the fog settings of the pass or the scene and turns the engine's fog off on the
    /// destination pass. Never declines; with no fog the stage adds nothing.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Writes the fog parameters and colour, read again from the pass or the scene.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    bool updatesPerObject() const override { return mFogMode != FOG_NONE; }

    /// Stores the mode and colour; the parameters become (density, start, end, 1 / (end -
    /// start)), the last 0 when start equals end.
    void setFogProperties(FogMode fogMode, const ColourValue& fogColour, float fogStart,
                          float fogEnd, float fogDensity);
    FogMode getFogMode() const { return mFogMode; }
    const ColourValue& getFogColour() const { return mFogColourValue; }
    const Vector4& getFogParams() const { return mFogParamsValue; }
    bool getPassOverrideParams() const { return mPassOverrideParams; }

    void setCalcMode(CalcMode calcMode) { mCalcMode = calcMode; }
    CalcMode getCalcMode() const { return mCalcMode; }

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    /// With fog: FFPLib_Fog in the vertex program, FFPLib_Common in the fragment program and,
    /// per pixel, FFPLib_Fog there too.
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    CalcMode mCalcMode;
    FogMode mFogMode;
    ColourValue mFogColourValue;
    Vector4 mFogParamsValue;
    bool mPassOverrideParams;
    // The fog the uniforms hold, and the binding they were written under: objects after the
    // first of a frame find it unchanged and write nothing.
    FogState mWrittenFog;
    uint64 mWrittenBinding = 0;
    /// The revision of the scene fog written last; 0 (no scene's) after pass fog.
    uint64 mWrittenSceneFogRevision = 0;
    /// The scene the stage joined a pass for (not owned); null outside a target render state.
    const SceneContext* mSceneContext = nullptr;
    UniformParameterPtr mWorldViewProjMatrix;
    UniformParameterPtr mFogColour;
    UniformParameterPtr mFogParams;
    ParameterPtr mVSInPos;
    ParameterPtr mVSOutFogFactor;
    ParameterPtr mPSInFogFactor;
    ParameterPtr mVSOutDepth;
    ParameterPtr mPSInDepth;
    ParameterPtr mPSOutDiffuse;
};

class FFPFogFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts "fog_stage ffp" ("fog_stage FFP_Fog" too) with an optional "per_vertex" or
    /// "per_pixel"; another word or a third value is reported and gives no stage.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "fog_stage ffp" and the calculation mode.
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
