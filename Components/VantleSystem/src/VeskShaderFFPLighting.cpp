#include "VeskShaderFFPLighting.h"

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
// Variabilities of the per-light uniforms: colours not multiplied by a tracked vertex colour
// also carry the pass's surface colour, which is global.
constexpr uint16 kLightVariability = GPV_LIGHTS;
constexpr uint16 kDerivedLightVariability = GPV_GLOBAL | GPV_LIGHTS;

using LO = LightOperand;

/// The light functions by light type (point, directional, spot), diffuse only and diffuse with
/// specular. Each reads the output colours and writes them back, so lights accumulate in order.
const LightFunctionTable kLightFunctions = {{
    {{{"FFP_Light_Point_Diffuse",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::Attenuation, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut}},
      {"FFP_Light_Point_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::Attenuation, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn,
        LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}},
    {{{"FFP_Light_Directional_Diffuse",
       {LO::WorldViewIT, LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::DiffuseIn,
        LO::DiffuseOut}},
      {"FFP_Light_Directional_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightDirection,
        LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn,
        LO::DiffuseOut, LO::SpecularOut}}}},
    {{{"FFP_Light_Spot_Diffuse",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse, LO::DiffuseIn,
        LO::DiffuseOut}},
      {"FFP_Light_Spot_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse, LO::LightSpecular,
        LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut}}}},
}};

} // namespace

const String FFPLighting::Type = "FFP_Lighting";
Light FFPLighting::msBlankLight;

FFPLighting::FFPLighting()
{
    LightSlots::resetBlankLight(msBlankLight);
}

const String& FFPLighting::getType() const
{
    return Type;
}

int FFPLighting::getExecutionOrder() const
{
    return FSO_LIGHTING;
}

void FFPLighting::copyFrom(const SubRenderState& rhs)
{
    const auto& other = static_cast<const FFPLighting&>(rhs);
    mLightSlots.appendCounts(other.mLightSlots);
}

bool FFPLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass*)
{
    return mLightSlots.join(*renderState, *srcPass, mSurface, "FFPLighting::preAddToRenderState",
                            __FILE__, __LINE__);
}

void FFPLighting::setLightCount(const int lightCount[3])
{
    mLightSlots.setLightCount(lightCount);
}

void FFPLighting::getLightCount(int lightCount[3]) const
{
    mLightSlots.getLightCount(lightCount);
}

bool FFPLighting::resolveParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();

    const auto lightUniform = [vsProgram](GpuConstantType type, const char* name)
    { return vsProgram->resolveParameter(type, -1, kLightVariability, name); };

    if (!into(mWorldViewITMatrix, inverseTransposeWorldViewMatrix(vsProgram)))
        return false;

    if (!mColours.resolve(vsProgram, mSurface) || !into(mVSInNormal, objectNormal(vsMain)))
        return false;

    if (mSurface.tracking != 0 &&
        !into(mVSDiffuse,
              vsMain->resolveInputParameter(Parameter::SEMANTIC_COLOR, 0,
                                            Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)))
        return false;

    if (!into(mVSOutDiffuse,
              vsMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                             Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)))
        return false;

    for (LightParams& light : mLightSlots.list())
    {
        switch (light.mType)
        {
        case Light::LT_DIRECTIONAL:
            // The direction travels under the position's name, as the library expects.
            if (!into(light.mDirection, lightUniform(GCT_FLOAT4, "light_position_view_space")))
                return false;
            break;
        case Light::LT_POINT:
            if (!into(mWorldViewMatrix, worldViewMatrix(vsProgram)) ||
                !into(mVSInPosition, objectPosition(vsMain)) ||
                !into(light.mPosition, lightUniform(GCT_FLOAT4, "light_position_view_space")) ||
                !into(light.mAttenuatParams, lightUniform(GCT_FLOAT4, "light_attenuation")))
                return false;
            break;
        case Light::LT_SPOTLIGHT:
            if (!into(mWorldViewMatrix, worldViewMatrix(vsProgram)) ||
                !into(mVSInPosition, objectPosition(vsMain)) ||
                !into(light.mPosition, lightUniform(GCT_FLOAT4, "light_position_view_space")) ||
                !into(light.mDirection, lightUniform(GCT_FLOAT4, "light_position_view_space")) ||
                !into(light.mAttenuatParams, lightUniform(GCT_FLOAT4, "light_attenuation")) ||
                !into(light.mSpotParams, lightUniform(GCT_FLOAT3, "spotlight_params")))
                return false;
            break;
        }

        if (!LightSlots::resolveColours(vsProgram, light, mSurface, kDerivedLightVariability))
            return false;
        if (!mSurface.specular)
            continue;
        if (!mVSOutSpecular &&
            !into(mVSOutSpecular,
                  vsMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 1,
                                                 Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4)))
            return false;
        if (!mVSInPosition && !into(mVSInPosition, objectPosition(vsMain)))
            return false;
        if (!mWorldViewMatrix && !into(mWorldViewMatrix, worldViewMatrix(vsProgram)))
            return false;
    }
    return true;
}

bool FFPLighting::resolveDependencies(ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    vsProgram->addDependency("FFPLib_Common");
    vsProgram->addDependency("FFPLib_Lighting");
    return true;
}

bool FFPLighting::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    int internalCounter = 0;

    if (!addGlobalIlluminationInvocation(vsMain, VertexGroup::kLighting, internalCounter))
        return false;
    for (LightParams& light : mLightSlots.list())
    {
        if (!addIlluminationInvocation(&light, vsMain, VertexGroup::kLighting, internalCounter))
            return false;
    }
    return true;
}

bool FFPLighting::addGlobalIlluminationInvocation(Function* vsMain, const int groupOrder,
                                                  int& internalCounter)
{
    mColours.addGlobalIllumination(vsMain, groupOrder, internalCounter, mSurface, mVSDiffuse,
                                   mVSOutDiffuse);
    return true;
}

bool FFPLighting::addIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                            const int groupOrder, int& internalCounter)
{
    LightCallParameters parameters;
    parameters.worldView = mWorldViewMatrix;
    parameters.position = mVSInPosition;
    parameters.worldViewIT = mWorldViewITMatrix;
    parameters.normal = mVSInNormal;
    parameters.lightDirection = curLightParams->mDirection;
    parameters.diffuse = mVSOutDiffuse;
    parameters.specular = mVSOutSpecular;
    LightSlots::addLightInvocations(vsMain, groupOrder, internalCounter, kLightFunctions,
                                    *curLightParams, mSurface, mVSDiffuse, mColours, parameters);
    return true;
}

void FFPLighting::updateGpuProgramsParams(Renderable*, Pass* pass,
                                          const AutoParamDataSource* source,
                                          const HashedVector<Light*>* lightList)
{
    if (mLightSlots.empty())
        return;

    mLightSlots.update(lightList, msBlankLight, LightSlots::viewFrame(*source), *pass, mSurface);
}

const String& FFPLightingFactory::getType() const
{
    return FFPLighting::Type;
}

// lighting_stage ffp
const ScriptGrammar::Line ScriptGrammar::FFP_LIGHTING_LINE{
    "lighting_stage", "ffp", &FFPLighting::Type, {}, 0};

SubRenderState* FFPLightingFactory::createInstance(ScriptCompiler* compiler,
                                                   PropertyAbstractNode* prop, Pass*)
{
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::FFP_LIGHTING_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void FFPLightingFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    ScriptGrammar::LineWriter(ser, ScriptGrammar::FFP_LIGHTING_LINE);
}

SubRenderState* FFPLightingFactory::createInstanceImpl()
{
    return new FFPLighting;
}
} // namespace Vesk::Vantle
