#include "VeskShaderExNormalMapLighting.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskMaterialSerializer.h"
#include "VeskPass.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptParser.h"
#include "VeskScriptTranslator.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderLightingCore.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"
#include "VeskTextureUnitState.h"

#include <array>
#include <vector>

namespace Vesk::Vantle
{
namespace
{
/// The light uniforms of the vertex program change per object (they are in object space).
constexpr uint16 kObjectLightVariability = GPV_PER_OBJECT | GPV_LIGHTS;
// Attenuation, spotlight and colour uniforms don't depend on the object drawn, so they leave out
// the per-object flag that the vertex program's light vectors carry.
constexpr uint16 kLightVariability = GPV_LIGHTS;

/// Interpolated per-light vectors have eight contents per kind (CONTENT_..._SPACE0 to 7).
constexpr size_t kLightVectorContents = 8;

// Picks the content for one light's vector by counting up from the first of its kind: slot 2 in
// tangent space gives tangentSpace0 + 2. The slot must be below 8, or the sum would run into an
// unrelated content. resolvePerLightParameters checks this before it calls.
Parameter::Content lightContent(Parameter::Content tangentSpace0, Parameter::Content objectSpace0,
                                bool tangentSpace, size_t slot)
{
    return static_cast<Parameter::Content>((tangentSpace ? tangentSpace0 : objectSpace0) +
                                           static_cast<int>(slot));
}

using LO = LightOperand;
using SU = SlotUniform;
constexpr GpuProgramType VS = GPT_VERTEX_PROGRAM;
constexpr GpuProgramType FS = GPT_FRAGMENT_PROGRAM;

/// Positions and directions are in the vertex program, which turns them into the vectors the
/// fragment program interpolates; attenuation and spot parameters are read per pixel. Every
/// vector arrives in the normal map's space.
const LightingTable kTable = {
    "SGXLib_NormalMapLighting",
    FS,
    kLightVariability,
    {{
        // Point.
        {{{SU::Position, VS, GCT_FLOAT4, kObjectLightVariability, "light_position_world_space"},
          {SU::Attenuation, FS, GCT_FLOAT4, kLightVariability, "light_attenuation"}},
         {{{"SGX_Light_Point_Diffuse",
            {LO::Normal, LO::ToLight, LO::Attenuation, LO::LightDiffuse, LO::DiffuseIn,
             LO::DiffuseOut}},
           {"SGX_Light_Point_DiffuseSpecular",
            {LO::Normal, LO::ToCamera, LO::ToLight, LO::Attenuation, LO::LightDiffuse,
             LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut,
             LO::SpecularOut}}}}},
        // Directional.
        {{{SU::Direction, VS, GCT_FLOAT4, kObjectLightVariability, "light_direction_obj_space"}},
         {{{"SGX_Light_Directional_Diffuse",
            {LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut}},
           {"SGX_Light_Directional_DiffuseSpecular",
            {LO::Normal, LO::ToCamera, LO::LightDirection, LO::LightDiffuse, LO::LightSpecular,
             LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}}},
        // Spot.
        {{{SU::Position, VS, GCT_FLOAT4, kObjectLightVariability, "light_position_world_space"},
          {SU::Direction, VS, GCT_FLOAT4, kObjectLightVariability, "light_direction_obj_space"},
          {SU::Attenuation, FS, GCT_FLOAT4, kLightVariability, "light_attenuation"},
          {SU::SpotParams, FS, GCT_FLOAT3, kLightVariability, "spotlight_params"}},
         {{{"SGX_Light_Spot_Diffuse",
            {LO::Normal, LO::ToLight, LO::LightDirection, LO::Attenuation, LO::SpotParams,
             LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut}},
           {"SGX_Light_Spot_DiffuseSpecular",
            {LO::Normal, LO::ToCamera, LO::ToLight, LO::LightDirection, LO::Attenuation,
             LO::SpotParams, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn,
             LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}}},
    }}};
} // namespace

template class LightingStage<NormalMapLightSlot>;

const String NormalMapLighting::Type = "SGX_NormalMapLighting";
// One light shared by all instances. Each constructor resets it, and the per-draw update hands it
// to the light slots along with the real light list.
Light NormalMapLighting::msBlankLight;

NormalMapLighting::NormalMapLighting()
    : LightingStage(kTable, msBlankLight), mNormalMapSpace(NMS_TANGENT), mVSTexCoordSetIndex(0),
      mNormalMapMinFilter(FO_LINEAR), mNormalMapMagFilter(FO_LINEAR), mNormalMapMipFilter(FO_POINT),
      mNormalMapAnisotropy(1), mNormalMapMipBias(-1.0f), mNormalMapSamplerIndex(0)
{
}

const String& NormalMapLighting::getType() const
{
    return Type;
}

void NormalMapLighting::copyFrom(const SubRenderState& rhs)
{
    LightingStage::copyFrom(rhs);
    const auto& other = static_cast<const NormalMapLighting&>(rhs);

    mSurface = other.mSurface;
    mNormalMapSpace = other.mNormalMapSpace;
    mNormalMapTextureName = other.mNormalMapTextureName;
    mVSTexCoordSetIndex = other.mVSTexCoordSetIndex;
    mNormalMapMinFilter = other.mNormalMapMinFilter;
    mNormalMapMagFilter = other.mNormalMapMagFilter;
    mNormalMapMipFilter = other.mNormalMapMipFilter;
    mNormalMapAnisotropy = other.mNormalMapAnisotropy;
    mNormalMapMipBias = other.mNormalMapMipBias;
}

bool NormalMapLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass)
{
    if (!srcPass->getLightingEnabled())
        return false;

    TextureUnitState* normalMapUnit = dstPass->createTextureUnitState();
    normalMapUnit->setTextureName(mNormalMapTextureName, TEX_TYPE_2D);
    normalMapUnit->setTextureFiltering(mNormalMapMinFilter, mNormalMapMagFilter,
                                       mNormalMapMipFilter);
    normalMapUnit->setTextureAnisotropy(mNormalMapAnisotropy);
    normalMapUnit->setTextureMipmapBias(mNormalMapMipBias);
    mNormalMapSamplerIndex = static_cast<unsigned short>(dstPass->getNumTextureUnitStates() - 1);

    return joinPass(*renderState, *srcPass, "NormalMapLighting::preAddToRenderState", __FILE__,
                    __LINE__);
}

bool NormalMapLighting::resolveParameters(ProgramSet* programSet)
{
    return resolveGlobalParameters(programSet) && resolvePerLightParameters(programSet);
}

// Resolves what is needed whatever the lights are: the map sampler, colours, normal, texture
// coordinates and sums, plus the view vector for specular surfaces. It stops with false at the
// first failure.
bool NormalMapLighting::resolveGlobalParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();

    if (!into(mNormalMapSampler,
              psProgram->resolveParameter(GCT_SAMPLER2D, mNormalMapSamplerIndex, GPV_PER_OBJECT,
                                          "gNormalMapSampler")) ||
        !mColours.resolve(psProgram, mSurface) || !into(mVSInNormal, objectNormal(vsMain)))
        return false;

    // The tangent and the matrix built from it exist only for tangent-space maps. With an
    // object-space map both stay unset, and the methods that emit vertex calls test tangentSpace()
    // before using them.
    if (tangentSpace() &&
        (!into(mVSInTangent, objectTangent(vsMain)) ||
         !into(mVSTBNMatrix, vsMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lMatTBN",
                                                           GCT_MATRIX_3X3))))
        return false;

    // The content follows the chosen coordinate set, so set 3 reads vertex input 3 with
    // CONTENT_TEXTURE_COORDINATE0 + 3. The output keeps that content but may land at another
    // index, since -1 leaves the index open.
    const auto texCoordContent = static_cast<Parameter::Content>(
        Parameter::CONTENT_TEXTURE_COORDINATE0 + static_cast<int>(mVSTexCoordSetIndex));
    // The order of this chain matters. The fragment input reads index and content from
    // mVSOutTexcoord, which the condition before it has just stored, and short-circuiting prevents
    // that read after a failure.
    if (!into(mVSInTexcoord, vsMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                           static_cast<int>(mVSTexCoordSetIndex),
                                                           texCoordContent, GCT_FLOAT2)) ||
        !into(mVSOutTexcoord,
              vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                             texCoordContent, GCT_FLOAT2)) ||
        !into(mPSInTexcoord,
              psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                            mVSOutTexcoord->getIndex(),
                                            mVSOutTexcoord->getContent(), GCT_FLOAT2)))
        return false;

    // The local's content records which space the fetched normal is in. It has to agree with the
    // space the light vectors are turned into, or their dot products would mean nothing.
    if (!into(mPSNormal,
              psMain->resolveLocalParameter(Parameter::SEMANTIC_NORMAL, 0,
                                            tangentSpace() ? Parameter::CONTENT_NORMAL_TANGENT_SPACE
                                                           : Parameter::CONTENT_NORMAL_OBJECT_SPACE,
                                            GCT_FLOAT3)))
        return false;

    if (!mSums.resolve(psMain, mSurface, "lNormalMapDiffuse", "lNormalMapSpecular"))
        return false;
    // Without specular no view vector is needed. Returning here leaves mVSOutView unset, and
    // addVSInvocation takes that as the sign to skip the view calls.
    if (!mSurface.specular)
        return true;

    if (!into(mVSInPosition, objectPosition(vsMain)))
        return false;

    const Parameter::Content toCamera = tangentSpace() ? Parameter::CONTENT_TO_CAMERA_TANGENT_SPACE
                                                       : Parameter::CONTENT_TO_CAMERA_OBJECT_SPACE;
    if (!into(mVSOutView, vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                         -1, toCamera, GCT_FLOAT3)) ||
        !into(mPSInView, psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                       mVSOutView->getIndex(),
                                                       mVSOutView->getContent(), GCT_FLOAT3)) ||
        !into(mCamPosWorldSpace,
              autoConstant(vsProgram, GpuProgramParameters::ACT_CAMERA_POSITION)))
        return false;
    // The view vector is formed in world space and rotated back into object space, so it needs the
    // same world parameters as a point light or spotlight.
    return resolveWorldVectorParameters(vsProgram);
}

// Resolves the world position, the two world matrices and the scratch direction. Specular
// surfaces, point lights and spotlights all ask for them, so each is fetched only while unset and
// repeated calls reuse it. A diffuse-only surface with only directional lights doesn't come here.
// Callers must also resolve mVSInPosition, which the world position is computed from.
bool NormalMapLighting::resolveWorldVectorParameters(Program* vsProgram)
{
    using StageInputs::into;
    Function* vsMain = vsProgram->getEntryPointFunction();
    return (mVSLocalDir ||
            into(mVSLocalDir, vsMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                            "lNormalMapTempDir", GCT_FLOAT3))) &&
           (mVSWorldPosition ||
            into(mVSWorldPosition, vsMain->resolveLocalParameter(
                                       Parameter::SEMANTIC_POSITION, 0,
                                       Parameter::CONTENT_POSITION_WORLD_SPACE, GCT_FLOAT3))) &&
           (mWorldMatrix || into(mWorldMatrix, StageInputs::worldMatrix(vsProgram))) &&
           (mWorldInvRotMatrix ||
            into(mWorldInvRotMatrix, vsProgram->resolveParameter(GCT_MATRIX_4X4, -1, GPV_PER_OBJECT,
                                                                 "inv_world_rotation_matrix")));
}

bool NormalMapLighting::resolvePerLightParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();
    const bool tangent = tangentSpace();

    // Interpolated light vectors have one content per slot; more slots than contents cannot be
    // told apart and are refused rather than sharing one interpolator.
    if (mLightSlots.list().size() > kLightVectorContents)
        return refuse(std::to_string(mLightSlots.list().size()) + " lights, more than the " +
                      std::to_string(kLightVectorContents) + " whose vectors it interpolates");

    // The vectors a slot's uniform becomes in the vertex program, interpolated for the
    // fragment program: the to-light vector of a position, the direction in the map's space.
    const auto interpolate = [&](Parameter::Content content, ParameterPtr& out, ParameterPtr& in)
    {
        return into(out, vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                                        content, GCT_FLOAT3)) &&
               into(in, psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                      out->getIndex(), content, GCT_FLOAT3));
    };

    SlotHooks<LightParams> hooks;
    hooks.beforePositioned = [&](LightParams&, size_t)
    { return into(mVSInPosition, objectPosition(vsMain)); };
    hooks.afterUniform = [&](LightParams& light, size_t slot, SlotUniform field)
    {
        switch (field)
        {
        case SlotUniform::Position:
            return interpolate(lightContent(Parameter::CONTENT_TO_LIGHT_TANGENT_SPACE0,
                                            Parameter::CONTENT_TO_LIGHT_OBJECT_SPACE0, tangent,
                                            slot),
                               light.mVSOutToLightDir, light.mPSInToLightDir);
        case SlotUniform::Direction:
            return interpolate(lightContent(Parameter::CONTENT_LIGHT_DIRECTION_TANGENT_SPACE0,
                                            Parameter::CONTENT_LIGHT_DIRECTION_OBJECT_SPACE0,
                                            tangent, slot),
                               light.mVSOutDirection, light.mPSInDirection);
        case SlotUniform::Attenuation:
        case SlotUniform::SpotParams:
            return true;
        }
        return true;
    };
    hooks.afterPositioned = [&](LightParams&, size_t)
    { return resolveWorldVectorParameters(vsProgram); };
    return resolveSlots(programSet, hooks);
}

bool NormalMapLighting::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();

    int internalCounter = 0;
    if (!addVSInvocation(vsMain, VertexGroup::kLighting, internalCounter))
        return false;
    for (LightParams& light : mLightSlots.list())
    {
        if (!addVSIlluminationInvocation(&light, vsMain, VertexGroup::kLighting, internalCounter))
            return false;
    }

    internalCounter = 0;
    if (!addPSNormalFetchInvocation(psMain, FragmentGroup::kLighting, internalCounter) ||
        !addPSGlobalIlluminationInvocation(psMain, FragmentGroup::kLighting, internalCounter))
        return false;
    for (LightParams& light : mLightSlots.list())
    {
        if (!addPSIlluminationInvocation(&light, psMain, FragmentGroup::kLighting, internalCounter))
            return false;
    }
    return addPSFinalAssignmentInvocation(psMain, FragmentGroup::kLighting, internalCounter);
}

// Emits the vertex work shared by all lights: the tangent matrix, the texture coordinate, the
// world position and the view vector. The first and third are read by the per-light calls that
// follow.
bool NormalMapLighting::addVSInvocation(Function* vsMain, const int groupOrder,
                                        int& internalCounter)
{
    // Comes first because the view vector below and each light vector are multiplied by this
    // matrix.
    if (tangentSpace())
        InvocationBuilder(vsMain, "SGX_ConstructTBNMatrix", groupOrder, internalCounter++)
            .in(mVSInNormal)
            .in(mVSInTangent)
            .out(mVSTBNMatrix);

    InvocationBuilder(vsMain, "FFP_Assign", groupOrder, internalCounter++)
        .in(mVSInTexcoord)
        .out(mVSOutTexcoord);

    // The world position is set only when resolveWorldVectorParameters has run, that is, for
    // specular surfaces, point lights or spotlights. Otherwise nothing reads it and the transform
    // is left out.
    if (mVSWorldPosition)
        InvocationBuilder(vsMain, "SGX_TransformPosition", groupOrder, internalCounter++)
            .in(mWorldMatrix)
            .in(mVSInPosition)
            .out(mVSWorldPosition);

    // Builds the vector from the vertex to the camera. A camera at (0, 0, 10) and a vertex at
    // world (0, 0, 4) give (0, 0, 6), which is then turned into object space and, for tangent
    // maps, on into tangent space.
    if (mVSInPosition && mVSOutView)
    {
        InvocationBuilder(vsMain, "FFP_Subtract", groupOrder, internalCounter++)
            .in(mCamPosWorldSpace, kMaskXYZ)
            .in(mVSWorldPosition, kMaskXYZ)
            .out(mVSLocalDir);
        // The scratch direction is both input and output. The inverse world rotation takes it from
        // world to object space, the space the vertex normal and tangent are in.
        InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
            .in(mWorldInvRotMatrix)
            .in(mVSLocalDir)
            .out(mVSLocalDir);
        // With an object-space map the vector is already where it must be, so a plain copy to the
        // interpolator is enough.
        if (tangentSpace())
            InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
                .in(mVSTBNMatrix)
                .in(mVSLocalDir)
                .out(mVSOutView);
        else
            InvocationBuilder(vsMain, "FFP_Assign", groupOrder, internalCounter++)
                .in(mVSLocalDir)
                .out(mVSOutView);
    }
    return true;
}

// Emits one light's vertex calls. The two tests below stand in for the light type: a directional
// light passes the first, a point light the second and a spotlight both.
bool NormalMapLighting::addVSIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                                    const int groupOrder, int& internalCounter)
{
    // The vector, from object space into the normal map's space.
    const auto toMapSpace = [&](const ParameterPtr& vector, int mask, const ParameterPtr& output)
    {
        // The vectors handed in are in object space already, so only a tangent-space map needs the
        // matrix.
        if (tangentSpace())
            InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
                .in(mVSTBNMatrix)
                .in(vector, mask)
                .out(output);
        else
            InvocationBuilder(vsMain, "FFP_Assign", groupOrder, internalCounter++)
                .in(vector, mask)
                .out(output);
    };

    // The uniform has four components and the interpolator three, hence the xyz mask.
    if (curLightParams->mDirection && curLightParams->mVSOutDirection)
        toMapSpace(curLightParams->mDirection, kMaskXYZ, curLightParams->mVSOutDirection);

    // World space is used for the subtraction because the light position uniform is in world
    // space. A light at (5, 2, 0) and a vertex at (1, 2, 0) give (4, 0, 0), where a clamp to the
    // range 0 to 1 would leave (1, 0, 0) and lose any negative component.
    if (curLightParams->mPosition && curLightParams->mVSOutToLightDir)
    {
        // A position difference: this subtract must not clamp (the library's never does).
        InvocationBuilder(vsMain, "FFP_Subtract", groupOrder, internalCounter++)
            .in(curLightParams->mPosition, kMaskXYZ)
            .in(mVSWorldPosition)
            .out(mVSLocalDir);
        // Brings the world-space difference into object space, as toMapSpace expects. The shared
        // scratch local can be overwritten for each light because its result goes to that light's
        // own output before the next one starts.
        InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
            .in(mWorldInvRotMatrix)
            .in(mVSLocalDir)
            .out(mVSLocalDir);
        // The scratch local has just three components, so no mask is needed here, unlike the
        // four-component direction above.
        toMapSpace(mVSLocalDir, Operand::MASK_ALL, curLightParams->mVSOutToLightDir);
    }
    return true;
}

// Has to be the first fragment call of the stage, since each light function takes the fetched
// normal as its first operand.
bool NormalMapLighting::addPSNormalFetchInvocation(Function* psMain, const int groupOrder,
                                                   int& internalCounter)
{
    InvocationBuilder(psMain, "SGX_FetchNormal", groupOrder, internalCounter++)
        .in(mNormalMapSampler)
        .in(mPSInTexcoord)
        .out(mPSNormal);
    return true;
}

bool NormalMapLighting::addPSGlobalIlluminationInvocation(Function* psMain, const int groupOrder,
                                                          int& internalCounter)
{
    mSums.addStart(psMain, groupOrder, internalCounter, mSurface, mColours);
    return true;
}

bool NormalMapLighting::addPSIlluminationInvocation(LightParams* curLightParams, Function* psMain,
                                                    const int groupOrder, int& internalCounter)
{
    // The light vectors arrive interpolated, in the normal map's space.
    LightCallParameters parameters;
    parameters.normal = mPSNormal;
    parameters.toCamera = mPSInView;
    parameters.toLight = curLightParams->mPSInToLightDir;
    parameters.lightDirection = curLightParams->mPSInDirection;
    parameters.diffuse = mSums.diffuseSum;
    parameters.specular = mSums.specularSum;
    addSlotInvocations(psMain, groupOrder, internalCounter, *curLightParams, mSums.diffuse,
                       parameters);
    return true;
}

bool NormalMapLighting::addPSFinalAssignmentInvocation(Function* psMain, const int groupOrder,
                                                       int& internalCounter)
{
    mSums.addFinalAssignments(psMain, groupOrder, internalCounter, mSurface);
    return true;
}

void NormalMapLighting::updateGpuProgramsParams(Renderable*, Pass* pass,
                                                const AutoParamDataSource* source,
                                                const HashedVector<Light*>* lightList)
{
    if (mLightSlots.empty())
        return;

    mSlotUpdate->updateInObjectSpace(mLightSlots.list(), lightList, mBlankLight, *source, *pass,
                                     mSurface, mWorldInvRotMatrix.get());
}

const String& NormalMapLightingFactory::getType() const
{
    return NormalMapLighting::Type;
}

namespace
{
constexpr ScriptWord<int> SPACE_WORDS[] = {{"tangent_space", NormalMapLighting::NMS_TANGENT},
                                           {"object_space", NormalMapLighting::NMS_OBJECT}};
static_assert(std::size(SPACE_WORDS) == 2, "one word per normal map space");

/// The words of the engine's filtering shorthands; FILTERINGS gives the filters of each.
constexpr ScriptWord<int> FILTERING_WORDS[] = {{"none", TFO_NONE},
                                               {"bilinear", TFO_BILINEAR},
                                               {"trilinear", TFO_TRILINEAR},
                                               {"anisotropic", TFO_ANISOTROPIC}};
struct Filtering
{
    FilterOptions minFilter, magFilter, mipFilter;
};
/// By TextureFilterOptions.
constexpr Filtering FILTERINGS[] = {{FO_POINT, FO_POINT, FO_NONE},
                                    {FO_LINEAR, FO_LINEAR, FO_POINT},
                                    {FO_LINEAR, FO_LINEAR, FO_LINEAR},
                                    {FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR}};
static_assert(std::size(FILTERINGS) == TFO_ANISOTROPIC + 1, "one entry per filtering shorthand");
static_assert(std::size(FILTERING_WORDS) == std::size(FILTERINGS), "one word per shorthand");

/// The values of the line by position.
enum NormalMapValue
{
    NMV_TEXTURE,
    NMV_SPACE,
    NMV_TEX_COORD,
    NMV_FILTERING,
    NMV_ANISOTROPY,
    NMV_MIP_BIAS
};
constexpr ScriptGrammar::Value NORMAL_MAP_VALUES[] = {
    {"texture name", ScriptGrammar::VK_NAME},
    {"normal map space", ScriptGrammar::VK_WORD, SPACE_WORDS},
    {"texture coordinate set", ScriptGrammar::VK_UNSIGNED},
    {"filter", ScriptGrammar::VK_WORD, FILTERING_WORDS},
    {"maximum anisotropy", ScriptGrammar::VK_UNSIGNED},
    {"mipmap bias", ScriptGrammar::VK_REAL}};
static_assert(std::size(NORMAL_MAP_VALUES) == NMV_MIP_BIAS + 1, "one value per position");
} // namespace

// lighting_stage normal_map texture [space [texcoord [filtering [anisotropy [mip bias]]]]]
const ScriptGrammar::Line ScriptGrammar::NORMAL_MAP_LIGHTING_LINE{
    "lighting_stage", "normal_map", &NormalMapLighting::Type, NORMAL_MAP_VALUES, 1};

SubRenderState* NormalMapLightingFactory::createInstance(ScriptCompiler* compiler,
                                                         PropertyAbstractNode* prop, Pass*)
{
    const std::optional<ScriptGrammar::Reading> line =
        ScriptGrammar::read(compiler, prop, ScriptGrammar::NORMAL_MAP_LIGHTING_LINE);
    if (!line)
        return nullptr;
    auto* stage = static_cast<NormalMapLighting*>(SubRenderStateFactory::createInstance());
    stage->setNormalMapTextureName(line->name(NMV_TEXTURE));
    if (line->given(NMV_SPACE))
        stage->setNormalMapSpace(line->meaning(NMV_SPACE));
    if (line->given(NMV_TEX_COORD))
        stage->setTexCoordIndex(line->whole(NMV_TEX_COORD));
    if (line->given(NMV_FILTERING))
    {
        const Filtering& filtering = FILTERINGS[line->meaning(NMV_FILTERING)];
        stage->setNormalMapFiltering(filtering.minFilter, filtering.magFilter, filtering.mipFilter);
    }
    if (line->given(NMV_ANISOTROPY))
        stage->setNormalMapAnisotropy(line->whole(NMV_ANISOTROPY));
    if (line->given(NMV_MIP_BIAS))
        stage->setNormalMapMipBias(line->real(NMV_MIP_BIAS));
    return stage;
}

void NormalMapLightingFactory::writeInstance(MaterialSerializer* ser,
                                             SubRenderState* subRenderState, Pass*, Pass*)
{
    const auto* stage = static_cast<const NormalMapLighting*>(subRenderState);
    // Any space but tangent space is lit as object space, and is written so.
    const int space = stage->getNormalMapSpace() == NormalMapLighting::NMS_TANGENT
                          ? NormalMapLighting::NMS_TANGENT
                          : NormalMapLighting::NMS_OBJECT;
    ScriptGrammar::LineWriter line(ser, ScriptGrammar::NORMAL_MAP_LIGHTING_LINE);
    line.name(stage->getNormalMapTextureName()).word(space).whole(stage->getTexCoordIndex());
    // Filters set in code that no filtering word stands for end the line: a file cannot say
    // them, so it reads back with the default filtering, anisotropy and bias.
    for (size_t shorthand = 0; shorthand < std::size(FILTERINGS); ++shorthand)
    {
        const Filtering& filtering = FILTERINGS[shorthand];
        if (filtering.minFilter == stage->getNormalMapMinFilter() &&
            filtering.magFilter == stage->getNormalMapMagFilter() &&
            filtering.mipFilter == stage->getNormalMapMipFilter())
        {
            line.word(static_cast<int>(shorthand))
                .whole(stage->getNormalMapAnisotropy())
                .real(stage->getNormalMapMipBias());
            return;
        }
    }
}

SubRenderState* NormalMapLightingFactory::createInstanceImpl()
{
    return new NormalMapLighting;
}
} // namespace Vesk::Vantle
