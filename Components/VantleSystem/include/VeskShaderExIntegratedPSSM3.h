#pragma once
// The integrated PSSM stage: a lit pass of a material that receives shadows is darkened by
// three parallel-split shadow maps inside its own programs.
//
// The vertex program outputs the projected depth of the vertex and its position in the space
// of each shadow texture; the fragment program hands them, the split distances and the three
// shadow maps to SGX_ComputeShadowFactor_PSSM3 and scales the light's share of the diffuse
// colour (above the scene colour) and the specular colour by the factor.
//
// Setting up: setSplitPoints with the four distances the scene manager's shadow camera setup
// uses (SceneManager::getShadowSplitPoints). A stage whose split points were never set has no
// shadow maps to read; it declines every pass in preAddToRenderState (one log line), so the
// pass is generated without it.

#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include <vector>

namespace Vesk::Vantle
{
class IntegratedPSSM3 : public SubRenderState
{
public:
    /// One shadow map of the stage.
    struct ShadowTextureParams
    {
        /// Far split distance of the slice.
        float mMaxRange = 0;
        /// Index of the shadow texture unit in the destination pass.
        uint16 mTextureSamplerIndex = 0;
        UniformParameterPtr mTextureSampler;
        UniformParameterPtr mInvTextureSize;
        UniformParameterPtr mWorldViewProjMatrix;
        ParameterPtr mVSOutLightPosition;
        ParameterPtr mPSInLightPosition;
    };
    using ShadowTextureParamsList = std::vector<ShadowTextureParams>;

    /// "SGX_IntegratedPSSM3"
    static const String Type;

    IntegratedPSSM3();

    const String& getType() const override;
    /// 401: right after texturing.
    int getExecutionOrder() const override;
    /// Takes over the other stage's split distances (not its sampler indices or parameters).
    void copyFrom(const SubRenderState& rhs) override;
    /// Writes each shadow texture's world-view-projection and inverse size, and the split
    /// distances.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    bool updatesPerObject() const override { return !mShadowTextureParamsList.empty(); }
    /// Accepts lit passes of materials that receive shadows, once split points are set; adds
    /// one shadow texture unit per shadow map to the destination pass.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;

    /// Exactly four distances (near, then the far distance of each slice), else
    /// ItemIdentityException with the list unchanged.
    void setSplitPoints(const std::vector<Real>& newSplitPoints);
    const ShadowTextureParamsList& getShadowTextureParams() const
    {
        return mShadowTextureParamsList;
    }

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    bool addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter);
    bool addPSInvocation(Program* psProgram, const int groupOrder, int& internalCounter);

    ShadowTextureParamsList mShadowTextureParamsList;
    UniformParameterPtr mPSSplitPoints;
    ParameterPtr mVSInPos;
    ParameterPtr mVSOutPos;
    ParameterPtr mVSOutDepth;
    ParameterPtr mPSInDepth;
    ParameterPtr mPSLocalShadowFactor;
    ParameterPtr mPSDiffuse;
    ParameterPtr mPSOutDiffuse;
    ParameterPtr mPSSpecular;
    UniformParameterPtr mPSDerivedSceneColour;
};

class IntegratedPSSM3Factory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts "integrated_pssm4" with exactly four reals (the split points); other counts or
    /// values that are not reals are reported as invalid parameters (code 7) and give nothing.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "integrated_pssm4" with the split points of a stage that has them.
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
