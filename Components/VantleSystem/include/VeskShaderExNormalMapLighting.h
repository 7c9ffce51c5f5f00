#pragma once
// The normal-map lighting stage: per-pixel lighting with the normal read from a normal-map
// texture, in tangent space or in object space. The vertex program builds the vectors lighting
// needs (to-light vectors, light directions, the to-camera vector) in the normal map's space and
// hands them over through texture-coordinate interpolators; the fragment program fetches the
// normal and sums diffuse and, with a highlight, specular lighting for every light slot. The
// stage adds the texture unit holding the normal map to the destination pass.

#include "VeskShaderLightSlots.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskCommon.h"
#include "VeskLight.h"

namespace Vesk::Vantle
{
class NormalMapLighting : public SubRenderState
{
public:
    /// The space the normal map's texels are in.
    enum NormalMapSpace
    {
        NMS_TANGENT = 0,
        NMS_OBJECT = 1
    };

    /// The uniforms and interpolated vectors of one served light slot.
    struct LightParams : LightSlot
    {
        ParameterPtr mVSOutToLightDir;
        ParameterPtr mPSInToLightDir;
        ParameterPtr mVSOutDirection;
        ParameterPtr mPSInDirection;
    };
    using LightParamsList = LightSlotList<LightParams>::List;

    /// "SGX_NormalMapLighting"
    static const String Type;
    /// Feeds light slots that have no matching scene light: black colours and attenuation
    /// (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
    static Light msBlankLight;

    /// Resets msBlankLight to its black, unattenuated state.
    NormalMapLighting();

    const String& getType() const override;
    /// FSO_LIGHTING (300).
    int getExecutionOrder() const override;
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
    bool updatesPerObject() const override { return !mLightSlots.empty(); }

    void setLightCount(const int lightCount[3]);
    void getLightCount(int lightCount[3]) const;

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

    const LightParamsList& getLightParamsList() const { return mLightSlots.list(); }
    TrackVertexColourType getTrackVertexColourType() const { return mSurface.tracking; }
    bool getSpecularEnable() const { return mSurface.specular; }
    unsigned short getNormalMapSamplerIndex() const { return mNormalMapSamplerIndex; }

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    bool resolveGlobalParameters(ProgramSet* programSet);
    bool resolvePerLightParameters(ProgramSet* programSet);
    /// FFPLib_Common and SGXLib_NormalMapLighting in both programs.
    bool resolveDependencies(ProgramSet* programSet) override;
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
    /// Vertex colour tracking and whether the pass has a specular highlight.
    LightingSurface mSurface;
    LightSlotList<LightParams> mLightSlots;
    /// The inverse world rotation of the objects drawn, made again when it changes.
    LightSlots::ObjectRotation mObjectRotation;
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
    /// Derived scene colour, ambient, surface colours and shininess, in the fragment program.
    SurfaceColourUniforms mColours;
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
