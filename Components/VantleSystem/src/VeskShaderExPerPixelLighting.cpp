#include "VeskShaderExPerPixelLighting.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderLightingCore.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"

namespace Vesk::Vantle
{
namespace
{
constexpr uint16 kLightVariability = GPV_LIGHTS;
// Used for the light colours, which are marked with both flags; positions, directions, attenuation
// and spot parameters carry the light flag alone.
constexpr uint16 kDerivedLightVariability = GPV_GLOBAL | GPV_LIGHTS;

using LO = LightOperand;
using SU = SlotUniform;
constexpr GpuProgramType FS = GPT_FRAGMENT_PROGRAM;

/// Every light lights the pixel, in view space: its uniforms are in the fragment program.
/// Positions and normals arrive in view space, so no light function takes a matrix.
const LightingTable kTable = {
    "SGXLib_PerPixelLighting",
    FS,
    kDerivedLightVariability,
    {{
        // Point.
        {{{SU::Position, FS, GCT_FLOAT4, kLightVariability, "light_position_view_space"},
          {SU::Attenuation, FS, GCT_FLOAT4, kLightVariability, "light_attenuation"}},
         {{{"SGX_Light_Point_Diffuse",
            {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::Attenuation, LO::LightDiffuse,
             LO::DiffuseIn, LO::DiffuseOut},
            "SGX_Light_Point_Diffuse_Slot"},
           {"SGX_Light_Point_DiffuseSpecular",
            {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::Attenuation, LO::LightDiffuse,
             LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut,
             LO::SpecularOut},
            "SGX_Light_Point_DiffuseSpecular_Slot"}}}},
        // Directional.
        {{{SU::Direction, FS, GCT_FLOAT4, kLightVariability, "light_direction_view_space"}},
         {{{"SGX_Light_Directional_Diffuse",
            {LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut},
            "SGX_Light_Directional_Diffuse_Slot"},
           {"SGX_Light_Directional_DiffuseSpecular",
            {LO::Normal, LO::ViewPosition, LO::LightDirection, LO::LightDiffuse, LO::LightSpecular,
             LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut},
            "SGX_Light_Directional_DiffuseSpecular_Slot"}}}},
        // Spot.
        {{{SU::Position, FS, GCT_FLOAT4, kLightVariability, "light_position_view_space"},
          {SU::Direction, FS, GCT_FLOAT4, kLightVariability, "light_direction_view_space"},
          {SU::Attenuation, FS, GCT_FLOAT4, kLightVariability, "light_attenuation"},
          {SU::SpotParams, FS, GCT_FLOAT3, kLightVariability, "spotlight_params"}},
         {{{"SGX_Light_Spot_Diffuse",
            {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::LightDirection, LO::Attenuation,
             LO::SpotParams, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut},
            "SGX_Light_Spot_Diffuse_Slot"},
           {"SGX_Light_Spot_DiffuseSpecular",
            {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::LightDirection, LO::Attenuation,
             LO::SpotParams, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn,
             LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut},
            "SGX_Light_Spot_DiffuseSpecular_Slot"}}}},
    }}};
} // namespace

const String PerPixelLighting::Type = "SGX_PerPixelLighting";
// One light shared by all instances. It is handed to the slots together with the light list on
// each parameter update, so nothing may leave per-instance data in it.
Light PerPixelLighting::msBlankLight;

PerPixelLighting::PerPixelLighting() : LightingStage(kTable, msBlankLight) {}

const String& PerPixelLighting::getType() const
{
    return Type;
}

bool PerPixelLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass*)
{
    return joinPass(*renderState, *srcPass, "PerPixelLighting::preAddToRenderState", __FILE__,
                    __LINE__);
}

bool PerPixelLighting::resolveParameters(ProgramSet* programSet)
{
    // The global step has to come first. With specular on it already resolves the view position
    // varying, and the per-light step tests for that before asking for one itself.
    return resolveGlobalParameters(programSet) && resolvePerLightParameters(programSet);
}

bool PerPixelLighting::resolveGlobalParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();

    if (!into(mWorldViewITMatrix, inverseTransposeWorldViewMatrix(vsProgram)) ||
        !mColours.resolve(psProgram, mSurface) || !into(mVSInNormal, objectNormal(vsMain)))
        return false;

    // The output is resolved with index -1, so its slot is only known afterwards, and the fragment
    // input must copy index and content from it: if the normal lands in slot 3, the fragment
    // program has to read slot 3. The short-circuit also guarantees that mVSOutNormal is set
    // before getIndex is called on it.
    if (!into(mVSOutNormal,
              vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                             Parameter::CONTENT_NORMAL_VIEW_SPACE, GCT_FLOAT3)) ||
        !into(mPSInNormal, psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                         mVSOutNormal->getIndex(),
                                                         mVSOutNormal->getContent(), GCT_FLOAT3)))
        return false;

    if (!mSums.resolve(psMain, mSurface, "lPerPixelDiffuse", "lPerPixelSpecular"))
        return false;
    // Without a highlight the view position is left to the lights that need it. The diffuse-only
    // directional function takes none, so a pass with nothing but such lights saves the second
    // varying.
    if (!mSurface.specular)
        return true;

    // With specular, all three light types list the view position among their operands, so it is
    // resolved here whatever lights are present.
    return resolveViewPosition(vsMain, psMain) &&
           into(mWorldViewMatrix, worldViewMatrix(vsProgram));
}

bool PerPixelLighting::resolveViewPosition(Function* vsMain, Function* psMain)
{
    // Same order as for the normal: the output first, then the input that takes over its index.
    // Once set, mVSOutViewPos also tells addVSInvocation that the position transform is wanted.
    return StageInputs::into(mVSInPosition, StageInputs::objectPosition(vsMain)) &&
           StageInputs::into(mVSOutViewPos,
                             vsMain->resolveOutputParameter(
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                 Parameter::CONTENT_POSITION_VIEW_SPACE, GCT_FLOAT3)) &&
           StageInputs::into(mPSInViewPos,
                             psMain->resolveInputParameter(
                                 Parameter::SEMANTIC_TEXTURE_COORDINATES, mVSOutViewPos->getIndex(),
                                 mVSOutViewPos->getContent(), GCT_FLOAT3));
}

bool PerPixelLighting::resolvePerLightParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();

    SlotHooks<LightParams> hooks;
    // Point and spot lights need the view position; it may already be there for the highlight.
    hooks.beforePositioned = [&](LightParams&, size_t)
    {
        return into(mWorldViewMatrix, worldViewMatrix(vsProgram)) &&
               into(mVSInPosition, objectPosition(vsMain));
    };
    hooks.afterPositioned = [&](LightParams&, size_t)
    { return mVSOutViewPos || resolveViewPosition(vsMain, psMain); };
    return resolveSlots(programSet, hooks);
}

bool PerPixelLighting::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    Function* psMain = programSet->getCpuFragmentProgram()->getEntryPointFunction();

    int internalCounter = 0;
    if (!addVSInvocation(vsMain, VertexGroup::kLighting, internalCounter))
        return false;

    internalCounter = 0;
    if (!addPSGlobalIlluminationInvocation(psMain, FragmentGroup::kLighting, internalCounter))
        return false;
    for (LightParams& light : mLightSlots.list())
    {
        if (!addPSIlluminationInvocation(&light, psMain, FragmentGroup::kLighting, internalCounter))
            return false;
    }
    addPSFinalAssignmentInvocation(psMain, FragmentGroup::kLighting, internalCounter);
    return true;
}

bool PerPixelLighting::addVSInvocation(Function* vsMain, const int groupOrder, int& internalCounter)
{
    // Normals need the inverse transpose, or uneven scaling would tilt them off the surface. Scale
    // x by 2: a surface running along (1,-1) with normal (1,1) then runs along (2,-1). The plain
    // matrix would give (2,1), whose dot product with it is 3, while the inverse transpose gives
    // (0.5,1) and 0, still perpendicular.
    InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
        .in(mWorldViewITMatrix)
        .in(mVSInNormal)
        .out(mVSOutNormal);
    // Unset when there is neither a highlight nor a point or spot light; mVSInPosition and the
    // matrix may then be unset too, so the call must be left out.
    if (mVSOutViewPos)
        InvocationBuilder(vsMain, "SGX_TransformPosition", groupOrder, internalCounter++)
            .in(mWorldViewMatrix)
            .in(mVSInPosition)
            .out(mVSOutViewPos);
    return true;
}

bool PerPixelLighting::addPSGlobalIlluminationInvocation(Function* psMain, const int groupOrder,
                                                         int& internalCounter)
{
    // Has to precede the light calls, which take the running sums as input as well as output.
    mSums.addStart(psMain, groupOrder, internalCounter, mSurface, mColours);
    return true;
}

bool PerPixelLighting::addPSIlluminationInvocation(LightParams* curLightParams, Function* psMain,
                                                   const int groupOrder, int& internalCounter)
{
    LightCallParameters parameters;
    parameters.normal = mPSInNormal;
    parameters.viewPosition = mPSInViewPos;
    parameters.lightDirection = curLightParams->mDirection;
    parameters.diffuse = mSums.diffuseSum;
    parameters.specular = mSums.specularSum;
    addSlotInvocations(psMain, groupOrder, internalCounter, *curLightParams, mSums.diffuse,
                       parameters);
    return true;
}

void PerPixelLighting::addPSFinalAssignmentInvocation(Function* psMain, const int,
                                                      int& internalCounter)
{
    // Always the lighting group: the sums must be in place before texturing reads them.
    mSums.addFinalAssignments(psMain, FragmentGroup::kLighting, internalCounter, mSurface);
}

const String& PerPixelLightingFactory::getType() const
{
    return PerPixelLighting::Type;
}

// lighting_stage per_pixel
const ScriptGrammar::Line ScriptGrammar::PER_PIXEL_LIGHTING_LINE{
    "lighting_stage", "per_pixel", &PerPixelLighting::Type, {}, 0};

SubRenderState* PerPixelLightingFactory::createInstance(ScriptCompiler* compiler,
                                                        PropertyAbstractNode* prop, Pass*)
{
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::PER_PIXEL_LIGHTING_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void PerPixelLightingFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    ScriptGrammar::LineWriter(ser, ScriptGrammar::PER_PIXEL_LIGHTING_LINE);
}

SubRenderState* PerPixelLightingFactory::createInstanceImpl()
{
    return new PerPixelLighting;
}
} // namespace Vesk::Vantle
