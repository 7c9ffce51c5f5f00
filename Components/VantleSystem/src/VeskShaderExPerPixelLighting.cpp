#include "VeskShaderExPerPixelLighting.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskPass.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderScriptGrammar.h"
#include "VeskShaderStageInputs.h"

#include <array>
#include <vector>

namespace Vesk::Vantle
{
namespace
{
constexpr uint16 kLightVariability = GPV_LIGHTS;
constexpr uint16 kDerivedLightVariability = GPV_GLOBAL | GPV_LIGHTS;

using LO = LightOperand;

/// The light functions by light type (point, directional, spot), diffuse only and diffuse with
/// specular. Positions and normals arrive in view space, so no matrix is passed.
const LightFunctionTable kLightFunctions = {{
    {{{"SGX_Light_Point_Diffuse",
       {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::Attenuation, LO::LightDiffuse,
        LO::DiffuseIn, LO::DiffuseOut}},
      {"SGX_Light_Point_DiffuseSpecular",
       {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::Attenuation, LO::LightDiffuse,
        LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut,
        LO::SpecularOut}}}},
    {{{"SGX_Light_Directional_Diffuse",
       {LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut}},
      {"SGX_Light_Directional_DiffuseSpecular",
       {LO::Normal, LO::ViewPosition, LO::LightDirection, LO::LightDiffuse, LO::LightSpecular,
        LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}},
    {{{"SGX_Light_Spot_Diffuse",
       {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::LightDirection, LO::Attenuation,
        LO::SpotParams, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut}},
      {"SGX_Light_Spot_DiffuseSpecular",
       {LO::Normal, LO::ViewPosition, LO::LightPosition, LO::LightDirection, LO::Attenuation,
        LO::SpotParams, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn,
        LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}},
}};
} // namespace

const String PerPixelLighting::Type = "SGX_PerPixelLighting";
Light PerPixelLighting::msBlankLight;

PerPixelLighting::PerPixelLighting()
{
    LightSlots::resetBlankLight(msBlankLight);
}

const String& PerPixelLighting::getType() const
{
    return Type;
}

int PerPixelLighting::getExecutionOrder() const
{
    return FSO_LIGHTING;
}

void PerPixelLighting::copyFrom(const SubRenderState& rhs)
{
    const auto& other = static_cast<const PerPixelLighting&>(rhs);
    mLightSlots.appendCounts(other.mLightSlots);
}

bool PerPixelLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass*)
{
    return mLightSlots.join(*renderState, *srcPass, mSurface,
                            "PerPixelLighting::preAddToRenderState", __FILE__, __LINE__);
}

void PerPixelLighting::setLightCount(const int lightCount[3])
{
    mLightSlots.setLightCount(lightCount);
}

void PerPixelLighting::getLightCount(int lightCount[3]) const
{
    mLightSlots.getLightCount(lightCount);
}

bool PerPixelLighting::resolveParameters(ProgramSet* programSet)
{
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

    if (!into(mVSOutNormal,
              vsMain->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                             Parameter::CONTENT_NORMAL_VIEW_SPACE, GCT_FLOAT3)) ||
        !into(mPSInNormal, psMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                         mVSOutNormal->getIndex(),
                                                         mVSOutNormal->getContent(), GCT_FLOAT3)))
        return false;

    if (!mSums.resolve(psMain, mSurface, "lPerPixelDiffuse", "lPerPixelSpecular"))
        return false;
    if (!mSurface.specular)
        return true;

    return resolveViewPosition(vsMain, psMain) &&
           into(mWorldViewMatrix, worldViewMatrix(vsProgram));
}

bool PerPixelLighting::resolveViewPosition(Function* vsMain, Function* psMain)
{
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
    Program* psProgram = programSet->getCpuFragmentProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();
    Function* psMain = psProgram->getEntryPointFunction();

    const auto lightUniform = [psProgram](GpuConstantType type, const char* name)
    { return psProgram->resolveParameter(type, -1, kLightVariability, name); };
    // Point and spot lights need the view position; it may already be there for the highlight.
    const auto viewPosition = [&]
    {
        return into(mWorldViewMatrix, worldViewMatrix(vsProgram)) &&
               into(mVSInPosition, objectPosition(vsMain));
    };
    const auto viewPositionVaryings = [&]
    { return mVSOutViewPos || resolveViewPosition(vsMain, psMain); };

    for (LightParams& light : mLightSlots.list())
    {
        switch (light.mType)
        {
        case Light::LT_DIRECTIONAL:
            if (!into(light.mDirection, lightUniform(GCT_FLOAT4, "light_direction_view_space")))
                return false;
            break;
        case Light::LT_POINT:
            if (!viewPosition() ||
                !into(light.mPosition, lightUniform(GCT_FLOAT4, "light_position_view_space")) ||
                !into(light.mAttenuatParams, lightUniform(GCT_FLOAT4, "light_attenuation")) ||
                !viewPositionVaryings())
                return false;
            break;
        case Light::LT_SPOTLIGHT:
            if (!viewPosition() ||
                !into(light.mPosition, lightUniform(GCT_FLOAT4, "light_position_view_space")) ||
                !into(light.mDirection, lightUniform(GCT_FLOAT4, "light_direction_view_space")) ||
                !into(light.mAttenuatParams, lightUniform(GCT_FLOAT4, "light_attenuation")) ||
                !into(light.mSpotParams, lightUniform(GCT_FLOAT3, "spotlight_params")) ||
                !viewPositionVaryings())
                return false;
            break;
        }
        if (!LightSlots::resolveColours(psProgram, light, mSurface, kDerivedLightVariability))
            return false;
    }
    return true;
}

bool PerPixelLighting::resolveDependencies(ProgramSet* programSet)
{
    for (Program* program :
         {programSet->getCpuVertexProgram(), programSet->getCpuFragmentProgram()})
    {
        program->addDependency("FFPLib_Common");
        program->addDependency("SGXLib_PerPixelLighting");
    }
    return true;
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
    InvocationBuilder(vsMain, "SGX_TransformNormal", groupOrder, internalCounter++)
        .in(mWorldViewITMatrix)
        .in(mVSInNormal)
        .out(mVSOutNormal);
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
    LightSlots::addLightInvocations(psMain, groupOrder, internalCounter, kLightFunctions,
                                    *curLightParams, mSurface, mSums.diffuse, mColours, parameters);
    return true;
}

void PerPixelLighting::addPSFinalAssignmentInvocation(Function* psMain, const int,
                                                      int& internalCounter)
{
    // Always the lighting group: the sums must be in place before texturing reads them.
    mSums.addFinalAssignments(psMain, FragmentGroup::kLighting, internalCounter, mSurface);
}

void PerPixelLighting::updateGpuProgramsParams(Renderable*, Pass* pass,
                                               const AutoParamDataSource* source,
                                               const HashedVector<Light*>* lightList)
{
    if (mLightSlots.empty())
        return;

    mLightSlots.update(lightList, msBlankLight, LightSlots::viewFrame(*source), *pass, mSurface);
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
