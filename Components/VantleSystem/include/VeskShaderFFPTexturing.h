#pragma once
// The texturing stage: the fixed-function texture units of a pass. For every unit it declares a
// sampler, produces the texture coordinates in the vertex program (copied from a coordinate
// set, transformed by the unit's texture matrix, generated for an environment map, or projected
// from a projector frustum), passes them to the fragment program, and there samples the texture
// and blends it into the output colour by the unit's colour and alpha blend modes.
//
// The fragment invocations of all units share one running internal order, so the units blend in
// unit order: the first unit's current colour is the colour stage's diffuse colour, each later
// unit's current colour is the output written by the units before it.

#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskBlendMode.h"
#include "VeskCommon.h"
#include "VeskGpuProgramParams.h"

#include <vector>

namespace Vesk::Vantle
{
class FFPTexturing : public SubRenderState
{
public:
    /// What the stage keeps of one texture unit.
    struct TextureUnitParams
    {
        /// The pass's unit, not owned.
        TextureUnitState* mTextureUnitState = nullptr;
        /// Frustum of the unit's projective texture effect, not owned.
        const Frustum* mTextureProjector = nullptr;
        uint16 mTextureSamplerIndex = 0;
        GpuConstantType mTextureSamplerType = GCT_SAMPLER2D;
        GpuConstantType mVSInTextureCoordinateType = GCT_FLOAT2;
        GpuConstantType mVSOutTextureCoordinateType = GCT_FLOAT2;
        TexCoordCalcMethod mTexCoordCalcMethod = TEXCALC_NONE;
        /// The unit's texture matrix has a last row other than 0 0 0 1: its coordinates carry
        /// q, divided by at the lookup. Never for projected units, which replace the matrix by
        /// the projector's.
        bool mProjectiveMatrix = false;
        UniformParameterPtr mTextureMatrix;
        UniformParameterPtr mTextureViewProjImageMatrix;
        UniformParameterPtr mTextureSampler;
        ParameterPtr mVSInputTexCoord;
        ParameterPtr mVSOutputTexCoord;
        ParameterPtr mPSInputTexCoord;
    };
    using TextureUnitParamsList = std::vector<TextureUnitParams>;

    /// "FFP_Texturing"
    static const String Type;

    const String& getType() const override;
    /// FSO_TEXTURING (400).
    int getExecutionOrder() const override;
    /// Takes the other stage's texture units.
    void copyFrom(const SubRenderState& rhs) override;
    /// Takes the source pass's texture units; never declines (a pass without units keeps a
    /// stage that adds only its library dependencies).
    bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass) override;
    /// Writes the texture view-projection-image matrix of every projective unit from its
    /// projector.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    /// True when a unit projects a texture from a frustum: its matrix is written per object.
    bool updatesPerObject() const override;

    /// Resizes the list and resets every entry's unit, projector, sampler index, sampler type
    /// and coordinate types; calculation methods and resolved parameters are not touched.
    void setTextureUnitCount(unsigned int count);
    size_t getTextureUnitCount() const { return mTextureUnitParamsList.size(); }
    /// Classifies the unit into entry `index`: sampler and coordinate types by texture type,
    /// calculation method by its effects. Throws for an index beyond the list and for a unit
    /// bound to the vertex program.
    void setTextureUnit(unsigned short index, TextureUnitState* textureUnitState);
    const TextureUnitParamsList& getTextureUnitParamsList() const { return mTextureUnitParamsList; }

    /// The method of the last coordinate-generating effect in effect order, none without one.
    static TexCoordCalcMethod getTexCalcMethod(TextureUnitState* textureUnitState);
    /// True when the unit has a coordinate-generating or animating effect, or a transform other
    /// than the identity.
    static bool needsTextureMatrix(TextureUnitState* textureUnitState);

protected:
    bool resolveParameters(ProgramSet* programSet) override;
    /// FFPLib_Common and FFPLib_Texturing in both programs.
    bool resolveDependencies(ProgramSet* programSet) override;
    bool addFunctionInvocations(ProgramSet* programSet) override;

    /// The unit's sampler, texture matrix and the matrices its coordinate generation needs.
    bool resolveUniformParams(TextureUnitParams* textureUnitParams, ProgramSet* programSet);
    /// The unit's coordinate inputs and outputs and the colours it blends with.
    bool resolveFunctionsParams(TextureUnitParams* textureUnitParams, ProgramSet* programSet);

    /// The unit's coordinate copy, transform or generation in the vertex program.
    bool addVSFunctionInvocations(TextureUnitParams* textureUnitParams, Function* vsMain);
    /// The same under a projective texture matrix: the coordinate as read or generated, then
    /// "FFP_TransformTexCoordProj" into the output with its q.
    bool addVSProjectiveMatrixInvocations(TextureUnitParams* textureUnitParams, Function* vsMain);
    /// The unit's sampling and blending in the fragment program.
    bool addPSFunctionInvocations(TextureUnitParams* textureUnitParams, Function* psMain,
                                  int& internalCounter);
    /// Fills one blend argument from a blend source.
    void addPSArgumentInvocations(Function* psMain, ParameterPtr arg, ParameterPtr texel,
                                  int samplerIndex, LayerBlendSource blendSrc,
                                  const ColourValue& colourValue, float alphaValue,
                                  bool isAlphaArgument, const int groupOrder, int& internalCounter);
    /// One blend operation into the output colour, on the target channels.
    void addPSBlendInvocations(Function* psMain, ParameterPtr arg1, ParameterPtr arg2,
                               ParameterPtr texel, int samplerIndex,
                               const LayerBlendModeEx& blendMode, const int groupOrder,
                               int& internalCounter, int targetChannels);

    TextureUnitParamsList mTextureUnitParamsList;
    UniformParameterPtr mWorldMatrix;
    UniformParameterPtr mWorldITMatrix;
    UniformParameterPtr mViewMatrix;
    ParameterPtr mVSInputNormal;
    ParameterPtr mVSInputPos;
    ParameterPtr mPSOutDiffuse;
    ParameterPtr mPSDiffuse;
    ParameterPtr mPSSpecular;
};

class FFPTexturingFactory : public SubRenderStateFactory
{
public:
    const String& getType() const override;
    /// Accepts the line "texturing_stage ffp" ("texturing_stage FFP_Texturing" too); a value after
    /// the word is reported.
    SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                   Pass* pass) override;
    using SubRenderStateFactory::createInstance;
    /// Writes "texturing_stage ffp".
    void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState, Pass* srcPass,
                       Pass* dstPass) override;

protected:
    SubRenderState* createInstanceImpl() override;
};
} // namespace Vesk::Vantle
