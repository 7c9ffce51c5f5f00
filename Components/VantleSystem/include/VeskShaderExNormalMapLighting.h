#pragma once
// The normal-map lighting stage: per-pixel lighting with the normal read from a normal-map
// texture, in tangent space or in object space. The vertex program builds the vectors lighting
// needs (to-light vectors, light directions, the to-camera vector) in the normal map's space and
// hands them over through texture-coordinate interpolators; the fragment program fetches the
// normal and sums diffuse and, with a highlight, specular lighting for every light slot. The
// stage adds the texture unit holding the normal map to the destination pass.

#include "VeskShaderLightingStage.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskCommon.h"
#include "VeskLight.h"

namespace Vesk::Vantle
{
/// The uniforms and interpolated vectors of one light slot of the normal-map lighting stage
/// (NormalMapLighting::LightParams).
struct NormalMapLightSlot : LightSlot
{
    ParameterPtr mVSOutToLightDir;
    ParameterPtr mPSInToLightDir;
    ParameterPtr mVSOutDirection;
    ParameterPtr mPSInDirection;
};
extern template class LightingStage<NormalMapLightSlot>;

class NormalMapLighting : public LightingStage<NormalMapLightSlot>
{
public:
    /// The space the normal map's texels are in.
    enum NormalMapSpace
    {
        NMS_TANGENT = 0,
        NMS_OBJECT = 1
    };

    /// "SGX_NormalMapLighting"
    static const String Type;
    /// Feeds light slots that have no matching scene light: black colours and attenuation
    /// (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
    static Light msBlankLight;

    /// Resets msBlankLight to its black, unattenuated state.
    NormalMapLighting();

    const String& getType() const override;
    /// Appends the other stage's light counts and copies tracking, highlight and every setting.
    void copyFrom(const SubRenderState& rhs) override;
    /// Declines a pass without lighting. Adds the normal-map texture unit to the destination
    /// pass, then takes the light counts, tracking and highlight as the other lighting stages
    /// do; throws for a pass iterating per light of no one type.
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Writes the inverse world rotation and each slot's object-space light uniforms.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;

    void setNormalMapTextureName(const String& name) { mNormalMapTextureName = name; }
    const String& getNormalMapTextureName() const { return mNormalMapTextureName; }
    /// NMS_TANGENT (0) or NMS_OBJECT (1); the stage keeps any other value as it is given.
    void setNormalMapSpace(int space) { mNormalMapSpace = space; }
    int getNormalMapSpace() const { return mNormalMapSpace; }
    void setTexCoordIndex(unsigned int index) { mVSTexCoordSetIndex = index; }
    unsigned int getTexCoordIndex() const { return mVSTexCoordSetIndex; }
    void setNormalMapFiltering(FilterOptions minFilter, FilterOptions magFilter,
                               FilterOptions mipFilter)
    {
        mNormalMapMinFilter = minFilter;
        mNormalMapMagFilter = magFilter;
        mNormalMapMipFilter = mipFilter;
    }
    FilterOptions getNormalMapMinFilter() const { return mNormalMapMinFilter; }
    FilterOptions getNormalMapMagFilter() const { return mNormalMapMagFilter; }
    FilterOptions getNormalMapMipFilter() const { return mNormalMapMipFilter; }
    void setNormalMapAnisotropy(unsigned int maxAnisotropy)
    {
        mNormalMapAnisotropy = maxAnisotropy;
    }
    unsigned int getNormalMapAnisotropy() const { return mNormalMapAnisotropy; }
    void setNormalMapMipBias(Real bias) { mNormalMapMipBias = bias; }
    Real getNormalMapMipBias() const { return mNormalMapMipBias; }

    unsigned short getNormalMapSamplerIndex() const { return mNormalMapSamplerIndex; }

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    bool resolveGlobalParameters(ProgramSet* programSet);
    bool resolvePerLightParameters(ProgramSet* programSet);
    bool addFunctionInvocations(ProgramSet* programSet) override;

    /// The tangent-space matrix, the coordinates and the to-camera vector.
    bool addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter);
    /// One light's direction or to-light vector in the normal map's space.
    bool addVSIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                     const int groupOrder, int& internalCounter);
    bool addPSNormalFetchInvocation(Function* psMain, const int groupOrder, int& internalCounter);
    bool addPSGlobalIlluminationInvocation(Function* psMain, const int groupOrder,
                                           int& internalCounter);
    bool addPSIlluminationInvocation(LightParams* curLightParams, Function* psMain,
                                     const int groupOrder, int& internalCounter);
    bool addPSFinalAssignmentInvocation(Function* psMain, const int groupOrder,
                                        int& internalCounter);

    bool tangentSpace() const { return mNormalMapSpace == NMS_TANGENT; }

    /// The world position, the matrices and the temporary a to-light vector is built with.
    bool resolveWorldVectorParameters(Program* vsProgram);

    // Settings.
    String mNormalMapTextureName;
    int mNormalMapSpace;
    unsigned int mVSTexCoordSetIndex;
    FilterOptions mNormalMapMinFilter;
    FilterOptions mNormalMapMagFilter;
    FilterOptions mNormalMapMipFilter;
    unsigned int mNormalMapAnisotropy;
    Real mNormalMapMipBias;

    // State from the pass.
    unsigned short mNormalMapSamplerIndex;

    UniformParameterPtr mWorldMatrix;
    UniformParameterPtr mWorldInvRotMatrix;
    UniformParameterPtr mCamPosWorldSpace;
    ParameterPtr mVSInPosition;
    ParameterPtr mVSWorldPosition;
    ParameterPtr mVSOutView;
    ParameterPtr mPSInView;
    ParameterPtr mVSInNormal;
    ParameterPtr mVSInTangent;
    ParameterPtr mVSTBNMatrix;
    ParameterPtr mVSLocalDir;
    UniformParameterPtr mNormalMapSampler;
    ParameterPtr mPSNormal;
    ParameterPtr mVSInTexcoord;
    ParameterPtr mVSOutTexcoord;
    ParameterPtr mPSInTexcoord;
    /// The colour stage's fragment colours, the output colour and the local sums
    /// "lNormalMapDiffuse" and "lNormalMapSpecular".
    FragmentLightSums mSums;
};

class NormalMapLightingFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts "lighting_stage normal_map texture [space [texcoord [filtering [anisotropy
    /// [mip bias]]]]]" ("SGX_NormalMapLighting" in place of "normal_map" too); an unknown word,
    /// a number that does not read or an eighth value is reported and gives no stage.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "lighting_stage normal_map" with every value the line reads: the texture name (in
    /// quotes when it needs them), the space, the coordinate set, and the filtering, anisotropy
    /// and mipmap bias when the filters are those of a filtering word.
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
