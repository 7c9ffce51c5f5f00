#pragma once
// The integrated PSSM stage: a lit pass of a material that receives shadows is darkened by
// three parallel-split shadow maps inside its own programs.
//
// The vertex program outputs the projected depth of the vertex and its position in the space
// of each shadow texture; the fragment program hands them, the split distances and the three
// shadow maps to SGX_ComputeShadowFactor_PSSM3 and scales the light's share of the diffuse
// colour (above the scene colour) and the specular colour by the factor.
//
// Split distances come from the scene by default: a stage whose split points were never set
// takes, for every object it draws, the distances the scene's light cameras were fitted to
// that frame (AutoParamDataSource::getShadowSplitPoints), so the shadows are configured once,
// on the scene. setSplitPoints (the script's integrated_pssm4) fixes four distances of the
// stage's own instead; they are kept, and where the scene splits elsewhere a warning in the
// log names the pass and material, the scene and both sets of distances (once per set of
// scene distances). A scene-following stage warns likewise when the scene renders a number of
// shadow textures other than three.

#include "VeskMatrix4.h"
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
        /// The map's texture space from the first map's, per axis (none for the first map).
        UniformParameterPtr mSplitScale;
        UniformParameterPtr mSplitOffset;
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
    /// distances (the scene's of this frame unless the stage fixes its own).
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    bool updatesPerObject() const override { return !mShadowTextureParamsList.empty(); }
    /// Accepts lit passes of materials that receive shadows; adds one shadow texture unit per
    /// shadow map (three) to the destination pass.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;

    /// Exactly four distances (near, then the far distance of each slice), else
    /// ItemIdentityException with the list unchanged. The stage then keeps them whatever the
    /// scene's split.
    void setSplitPoints(const std::vector<Real>& newSplitPoints);
    /// The four distances setSplitPoints fixed; empty while the stage follows the scene.
    const std::vector<Real>& getFixedSplitPoints() const { return mFixedSplitPoints; }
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
    /// Takes the scene's distances when they change (a scene-following stage) and warns about
    /// a scene that does not split as the stage does.
    void followSceneSplitPoints(const AutoParamDataSource& source);
    /// Reads the projectors of the frame: the first map's matrix, the other maps' scales and
    /// offsets from it, the texture sizes.
    void updateSplitTransforms(const AutoParamDataSource& source);

    ShadowTextureParamsList mShadowTextureParamsList;
    /// The first map's texture-view-projection times the world matrix, per object.
    UniformParameterPtr mWorldTextureViewProj;
    ParameterPtr mVSLightPosition;
    /// The position in the first map's texture space, the one varying of the light positions.
    ParameterPtr mVSOutLightPosition;
    ParameterPtr mPSInLightPosition;
    /// The first map's texture-view-projection and the projectors it was read under: recomputed
    /// when the projectors change (once a frame), not for every object.
    Matrix4 mTextureViewProj = Matrix4::IDENTITY;
    /// None yet: the first object reads them whatever the source's revision.
    uint64 mProjectorRevision = ~uint64(0);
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
    std::vector<Real> mFixedSplitPoints;
    /// The scene's distances last looked at, so an object whose frame splits as the previous
    /// one did costs one comparison.
    std::vector<Real> mCheckedSceneSplitPoints;
    std::vector<std::vector<Real>> mWarnedSceneSplitPoints;
    /// "pass N of material 'M'", for the warnings.
    String mReceiverName;
};

class IntegratedPSSM3Factory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts "integrated_pssm4" alone (a stage that follows the scene's splits) or with
    /// exactly four reals (the split points it fixes); other counts or values that are not
    /// reals are reported as invalid parameters (code 7) and give nothing.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "integrated_pssm4", followed by the split points of a stage that fixes them.
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
