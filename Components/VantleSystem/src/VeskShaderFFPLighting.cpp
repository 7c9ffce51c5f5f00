#include "VeskShaderFFPLighting.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskMaterial.h"
#include "VeskMatrix3.h"
#include "VeskPass.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"
#include "VeskShaderFFPScriptProperty.h"
#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Vesk::Vantle
{
namespace
{
/// Group execution order of the vertex lighting invocations.
constexpr int kVertexLightingGroup = 300;

constexpr int kXYZ = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;

using ACT = GpuProgramParameters::AutoConstantType;

// Variabilities of the per-light uniforms: colours not multiplied by a tracked vertex colour
// also carry the pass's surface colour, which is global.
constexpr uint16 kLightVariability = GPV_LIGHTS;
constexpr uint16 kDerivedLightVariability = GPV_GLOBAL | GPV_LIGHTS;

bool isTracked(TrackVertexColourType tracking, TrackVertexColourEnum component)
{
    return (tracking & component) != 0;
}

/// The operands a light function takes, in the order of its parameter list.
enum class LightOperand
{
    WorldView,
    Position,
    WorldViewIT,
    Normal,
    LightPosition,
    LightDirection,
    Attenuation,
    SpotParams,
    LightDiffuse,
    LightSpecular,
    Shininess,
    OutDiffuseIn,
    OutSpecularIn,
    OutDiffuseOut,
    OutSpecularOut
};

struct LightFunction
{
    const char* name;
    std::vector<LightOperand> operands;
};

using LO = LightOperand;

/// The light functions by light type (point, directional, spot), diffuse only and diffuse with
/// specular. Each reads the output colours and writes them back, so lights accumulate in order.
const std::array<std::array<LightFunction, 2>, 3> kLightFunctions = {{
    {{{"FFP_Light_Point_Diffuse",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::Attenuation, LO::LightDiffuse, LO::OutDiffuseIn, LO::OutDiffuseOut}},
      {"FFP_Light_Point_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::Attenuation, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::OutDiffuseIn,
        LO::OutSpecularIn, LO::OutDiffuseOut, LO::OutSpecularOut}}}},
    {{{"FFP_Light_Directional_Diffuse",
       {LO::WorldViewIT, LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::OutDiffuseIn,
        LO::OutDiffuseOut}},
      {"FFP_Light_Directional_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightDirection,
        LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::OutDiffuseIn, LO::OutSpecularIn,
        LO::OutDiffuseOut, LO::OutSpecularOut}}}},
    {{{"FFP_Light_Spot_Diffuse",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse, LO::OutDiffuseIn,
        LO::OutDiffuseOut}},
      {"FFP_Light_Spot_DiffuseSpecular",
       {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
        LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse, LO::LightSpecular,
        LO::Shininess, LO::OutDiffuseIn, LO::OutSpecularIn, LO::OutDiffuseOut,
        LO::OutSpecularOut}}}},
}};
static_assert(Light::LT_POINT == 0 && Light::LT_DIRECTIONAL == 1 && Light::LT_SPOTLIGHT == 2,
              "the light function table is indexed by the engine's light type");

/// The view matrix applied to (x, y, z) of a position or direction; w passes through.
Vector4 transformAffine(const Matrix4& m, const Vector4& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w};
}
} // namespace

const String FFPLighting::Type = "FFP_Lighting";
Light FFPLighting::msBlankLight;

FFPLighting::FFPLighting() : mTrackVertexColourType(TVC_NONE), mSpecularEnable(false)
{
    msBlankLight.setDiffuseColour(ColourValue::Black);
    msBlankLight.setSpecularColour(ColourValue::Black);
    msBlankLight.setAttenuation(0, 1, 0, 0);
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
    int lightCount[3];
    other.getLightCount(lightCount);
    setLightCount(lightCount);
}

bool FFPLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass*)
{
    if (!srcPass->getLightingEnabled())
        return false;

    int lightCount[3];
    renderState->getLightCount(lightCount);

    mTrackVertexColourType = srcPass->getVertexColourTracking();
    mSpecularEnable = srcPass->getShininess() > 0 && srcPass->getSpecular() != ColourValue::Black;

    // A pass iterated per light sees only the lights of one iteration, of one type.
    if (srcPass->getIteratePerLight())
    {
        if (!srcPass->getRunOnlyForOneLightType())
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Using iterative lighting method with Vantle System requires specifieng "
                        "explicit light type.",
                        "FFPLighting::preAddToRenderState");

        const int perIteration = srcPass->getLightCountPerIteration();
        switch (srcPass->getOnlyLightType())
        {
        case Light::LT_POINT:
            lightCount[0] = perIteration;
            lightCount[1] = 0;
            lightCount[2] = 0;
            break;
        case Light::LT_DIRECTIONAL:
            lightCount[0] = 0;
            lightCount[1] = perIteration;
            lightCount[2] = 0;
            break;
        case Light::LT_SPOTLIGHT:
            lightCount[0] = 0;
            lightCount[1] = 0;
            lightCount[2] = perIteration;
            break;
        default:
            // Not a light type: the render state's counts stay.
            break;
        }
    }

    boundLightCount(lightCount, *srcPass);
    setLightCount(lightCount);
    return true;
}

int FFPLighting::getMaxLightSlots()
{
    unsigned int registers = RenderSystemCapabilities().maxVertexProgramConstants;
    if (Root* root = Root::getSingletonPtr())
        if (RenderSystem* renderSystem = root->getRenderSystem())
            registers = renderSystem->getCapabilities().maxVertexProgramConstants;
    return registers > FLOAT4_RESERVED ? int((registers - FLOAT4_RESERVED) / FLOAT4_PER_LIGHT) : 0;
}

void FFPLighting::boundLightCount(int lightCount[3], const Pass& pass)
{
    int total = 0;
    for (int type = 0; type < 3; ++type)
    {
        lightCount[type] = std::clamp(lightCount[type], 0, int(pass.getMaxSimultaneousLights()));
        total += lightCount[type];
    }
    const int capacity = getMaxLightSlots();
    if (total > capacity)
    {
        const Technique* technique = pass.getParent();
        const Material* material = technique ? technique->getParent() : nullptr;
        VESK_EXCEPT(
            Exception::ERR_INVALIDPARAMS,
            "a pass of material '" + (material ? material->getName() : String()) + "' needs " +
                std::to_string(total) + " light slots; a generated vertex program holds at most " +
                std::to_string(capacity) + " (lower max_lights or the lights per iteration)",
            "FFPLighting::preAddToRenderState");
    }
}

void FFPLighting::setLightCount(const int lightCount[3])
{
    const Light::LightTypes types[3] = {Light::LT_POINT, Light::LT_DIRECTIONAL,
                                        Light::LT_SPOTLIGHT};
    for (int type = 0; type < 3; ++type)
    {
        for (int i = 0; i < lightCount[type]; ++i)
        {
            LightParams params;
            params.mType = types[type];
            mLightParamsList.push_back(params);
        }
    }
}

void FFPLighting::getLightCount(int lightCount[3]) const
{
    lightCount[0] = 0;
    lightCount[1] = 0;
    lightCount[2] = 0;
    for (const LightParams& params : mLightParamsList)
    {
        switch (params.mType)
        {
        case Light::LT_POINT:
            ++lightCount[0];
            break;
        case Light::LT_DIRECTIONAL:
            ++lightCount[1];
            break;
        case Light::LT_SPOTLIGHT:
            ++lightCount[2];
            break;
        }
    }
}

bool FFPLighting::resolveParameters(ProgramSet* programSet)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();

    const auto resolveAuto = [vsProgram](UniformParameterPtr& uniform, ACT type)
    {
        uniform = vsProgram->resolveAutoParameterInt(type, 0);
        return static_cast<bool>(uniform);
    };
    const auto resolvePosition = [this, vsMain]()
    {
        mVSInPosition = vsMain->resolveInputParameter(
            Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
        return static_cast<bool>(mVSInPosition);
    };
    const auto resolveLightUniform = [vsProgram](UniformParameterPtr& uniform, GpuConstantType type,
                                                 uint16 variability, const char* name)
    {
        uniform = vsProgram->resolveParameter(type, -1, variability, name);
        return static_cast<bool>(uniform);
    };

    if (!resolveAuto(mWorldViewITMatrix,
                     GpuProgramParameters::ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX))
        return false;

    if (isTracked(mTrackVertexColourType, TVC_AMBIENT))
    {
        if (!resolveAuto(mLightAmbientColour, GpuProgramParameters::ACT_AMBIENT_LIGHT_COLOUR))
            return false;
        if (!resolveAuto(mSurfaceAmbientColour, GpuProgramParameters::ACT_SURFACE_AMBIENT_COLOUR))
            return false;
    }
    else if (!resolveAuto(mDerivedAmbientLightColour,
                          GpuProgramParameters::ACT_DERIVED_AMBIENT_LIGHT_COLOUR))
        return false;

    if (!isTracked(mTrackVertexColourType, TVC_DIFFUSE) &&
        !resolveAuto(mSurfaceDiffuseColour, GpuProgramParameters::ACT_SURFACE_DIFFUSE_COLOUR))
        return false;
    if (!isTracked(mTrackVertexColourType, TVC_SPECULAR) &&
        !resolveAuto(mSurfaceSpecularColour, GpuProgramParameters::ACT_SURFACE_SPECULAR_COLOUR))
        return false;
    if (!isTracked(mTrackVertexColourType, TVC_EMISSIVE) &&
        !resolveAuto(mSurfaceEmissiveColour, GpuProgramParameters::ACT_SURFACE_EMISSIVE_COLOUR))
        return false;

    if (!resolveAuto(mDerivedSceneColour, GpuProgramParameters::ACT_DERIVED_SCENE_COLOUR))
        return false;
    if (!resolveAuto(mSurfaceShininess, GpuProgramParameters::ACT_SURFACE_SHININESS))
        return false;

    mVSInNormal = vsMain->resolveInputParameter(Parameter::SEMANTIC_NORMAL, 0,
                                                Parameter::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    if (!mVSInNormal)
        return false;

    if (mTrackVertexColourType != 0)
    {
        mVSDiffuse = vsMain->resolveInputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
        if (!mVSDiffuse)
            return false;
    }

    mVSOutDiffuse = vsMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                                   Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    if (!mVSOutDiffuse)
        return false;

    for (LightParams& light : mLightParamsList)
    {
        switch (light.mType)
        {
        case Light::LT_DIRECTIONAL:
            // The direction travels under the position's name, as the library expects.
            if (!resolveLightUniform(light.mDirection, GCT_FLOAT4, kLightVariability,
                                     "light_position_view_space"))
                return false;
            break;
        case Light::LT_POINT:
            if (!resolveAuto(mWorldViewMatrix, GpuProgramParameters::ACT_WORLDVIEW_MATRIX) ||
                !resolvePosition())
                return false;
            if (!resolveLightUniform(light.mPosition, GCT_FLOAT4, kLightVariability,
                                     "light_position_view_space") ||
                !resolveLightUniform(light.mAttenuatParams, GCT_FLOAT4, kLightVariability,
                                     "light_attenuation"))
                return false;
            break;
        case Light::LT_SPOTLIGHT:
            if (!resolveAuto(mWorldViewMatrix, GpuProgramParameters::ACT_WORLDVIEW_MATRIX) ||
                !resolvePosition())
                return false;
            if (!resolveLightUniform(light.mPosition, GCT_FLOAT4, kLightVariability,
                                     "light_position_view_space") ||
                !resolveLightUniform(light.mDirection, GCT_FLOAT4, kLightVariability,
                                     "light_position_view_space") ||
                !resolveLightUniform(light.mAttenuatParams, GCT_FLOAT4, kLightVariability,
                                     "light_attenuation") ||
                !resolveLightUniform(light.mSpotParams, GCT_FLOAT3, kLightVariability,
                                     "spotlight_params"))
                return false;
            break;
        }

        const bool diffuseOk =
            isTracked(mTrackVertexColourType, TVC_DIFFUSE)
                ? resolveLightUniform(light.mDiffuseColour, GCT_FLOAT4, kLightVariability,
                                      "light_diffuse")
                : resolveLightUniform(light.mDiffuseColour, GCT_FLOAT4, kDerivedLightVariability,
                                      "derived_light_diffuse");
        if (!diffuseOk)
            return false;

        if (mSpecularEnable)
        {
            const bool specularOk =
                isTracked(mTrackVertexColourType, TVC_SPECULAR)
                    ? resolveLightUniform(light.mSpecularColour, GCT_FLOAT4, kLightVariability,
                                          "light_specular")
                    : resolveLightUniform(light.mSpecularColour, GCT_FLOAT4,
                                          kDerivedLightVariability, "derived_light_specular");
            if (!specularOk)
                return false;

            if (!mVSOutSpecular)
            {
                mVSOutSpecular = vsMain->resolveOutputParameter(
                    Parameter::SEMANTIC_COLOR, 1, Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
                if (!mVSOutSpecular)
                    return false;
            }
            if (!mVSInPosition && !resolvePosition())
                return false;
            if (!mWorldViewMatrix &&
                !resolveAuto(mWorldViewMatrix, GpuProgramParameters::ACT_WORLDVIEW_MATRIX))
                return false;
        }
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

    if (!addGlobalIlluminationInvocation(vsMain, kVertexLightingGroup, internalCounter))
        return false;
    for (LightParams& light : mLightParamsList)
    {
        if (!addIlluminationInvocation(&light, vsMain, kVertexLightingGroup, internalCounter))
            return false;
    }
    return true;
}

bool FFPLighting::addGlobalIlluminationInvocation(Function* vsMain, const int groupOrder,
                                                  int& internalCounter)
{
    const bool ambientTracked = isTracked(mTrackVertexColourType, TVC_AMBIENT);
    const bool emissiveTracked = isTracked(mTrackVertexColourType, TVC_EMISSIVE);

    if (!ambientTracked && !emissiveTracked)
    {
        auto* assign = new FunctionInvocation("FFP_Assign", groupOrder, internalCounter++);
        assign->pushOperand(mDerivedSceneColour, Operand::OPSEM_IN);
        assign->pushOperand(mVSOutDiffuse, Operand::OPSEM_OUT);
        vsMain->addAtomInstace(assign);
        return true;
    }

    if (ambientTracked)
    {
        auto* modulate = new FunctionInvocation("FFP_Modulate", groupOrder, internalCounter++);
        modulate->pushOperand(mLightAmbientColour, Operand::OPSEM_IN);
        modulate->pushOperand(mVSDiffuse, Operand::OPSEM_IN);
        modulate->pushOperand(mVSOutDiffuse, Operand::OPSEM_OUT);
        vsMain->addAtomInstace(modulate);
    }
    else
    {
        auto* assign = new FunctionInvocation("FFP_Assign", groupOrder, internalCounter++);
        assign->pushOperand(mDerivedAmbientLightColour, Operand::OPSEM_IN, kXYZ);
        assign->pushOperand(mVSOutDiffuse, Operand::OPSEM_OUT, kXYZ);
        vsMain->addAtomInstace(assign);
    }

    auto* addEmissive = new FunctionInvocation("FFP_Add", groupOrder, internalCounter++);
    addEmissive->pushOperand(emissiveTracked ? mVSDiffuse : ParameterPtr(mSurfaceEmissiveColour),
                             Operand::OPSEM_IN);
    addEmissive->pushOperand(mVSOutDiffuse, Operand::OPSEM_IN);
    addEmissive->pushOperand(mVSOutDiffuse, Operand::OPSEM_OUT);
    vsMain->addAtomInstace(addEmissive);
    return true;
}

bool FFPLighting::addIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                            const int groupOrder, int& internalCounter)
{
    // A tracked vertex colour scales the light's colour in the program; the per-object update
    // then writes the light's raw colour.
    if (isTracked(mTrackVertexColourType, TVC_DIFFUSE))
    {
        auto* modulate = new FunctionInvocation("FFP_Modulate", groupOrder, internalCounter++);
        modulate->pushOperand(mVSDiffuse, Operand::OPSEM_IN, kXYZ);
        modulate->pushOperand(curLightParams->mDiffuseColour, Operand::OPSEM_IN, kXYZ);
        modulate->pushOperand(curLightParams->mDiffuseColour, Operand::OPSEM_OUT, kXYZ);
        vsMain->addAtomInstace(modulate);
    }
    if (mSpecularEnable && isTracked(mTrackVertexColourType, TVC_SPECULAR))
    {
        auto* modulate = new FunctionInvocation("FFP_Modulate", groupOrder, internalCounter++);
        modulate->pushOperand(mVSDiffuse, Operand::OPSEM_IN, kXYZ);
        modulate->pushOperand(curLightParams->mSpecularColour, Operand::OPSEM_IN, kXYZ);
        modulate->pushOperand(curLightParams->mSpecularColour, Operand::OPSEM_OUT, kXYZ);
        vsMain->addAtomInstace(modulate);
    }

    const LightFunction& lightFunction =
        kLightFunctions[curLightParams->mType][mSpecularEnable ? 1 : 0];
    auto* invocation = new FunctionInvocation(lightFunction.name, groupOrder, internalCounter++);
    for (LightOperand operand : lightFunction.operands)
    {
        switch (operand)
        {
        case LightOperand::WorldView:
            invocation->pushOperand(mWorldViewMatrix, Operand::OPSEM_IN);
            break;
        case LightOperand::Position:
            invocation->pushOperand(mVSInPosition, Operand::OPSEM_IN);
            break;
        case LightOperand::WorldViewIT:
            invocation->pushOperand(mWorldViewITMatrix, Operand::OPSEM_IN);
            break;
        case LightOperand::Normal:
            invocation->pushOperand(mVSInNormal, Operand::OPSEM_IN);
            break;
        case LightOperand::LightPosition:
            invocation->pushOperand(curLightParams->mPosition, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::LightDirection:
            invocation->pushOperand(curLightParams->mDirection, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::Attenuation:
            invocation->pushOperand(curLightParams->mAttenuatParams, Operand::OPSEM_IN);
            break;
        case LightOperand::SpotParams:
            invocation->pushOperand(curLightParams->mSpotParams, Operand::OPSEM_IN);
            break;
        case LightOperand::LightDiffuse:
            invocation->pushOperand(curLightParams->mDiffuseColour, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::LightSpecular:
            invocation->pushOperand(curLightParams->mSpecularColour, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::Shininess:
            invocation->pushOperand(mSurfaceShininess, Operand::OPSEM_IN);
            break;
        case LightOperand::OutDiffuseIn:
            invocation->pushOperand(mVSOutDiffuse, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::OutSpecularIn:
            invocation->pushOperand(mVSOutSpecular, Operand::OPSEM_IN, kXYZ);
            break;
        case LightOperand::OutDiffuseOut:
            invocation->pushOperand(mVSOutDiffuse, Operand::OPSEM_OUT, kXYZ);
            break;
        case LightOperand::OutSpecularOut:
            invocation->pushOperand(mVSOutSpecular, Operand::OPSEM_OUT, kXYZ);
            break;
        }
    }
    vsMain->addAtomInstace(invocation);
    return true;
}

void FFPLighting::updateGpuProgramsParams(Renderable*, Pass* pass,
                                          const AutoParamDataSource* source,
                                          const HashedVector<Light*>* lightList)
{
    if (mLightParamsList.empty())
        return;

    const Matrix4& viewMatrix = source->getViewMatrix();
    const bool diffuseTracked = isTracked(mTrackVertexColourType, TVC_DIFFUSE);
    const bool specularTracked = isTracked(mTrackVertexColourType, TVC_SPECULAR);
    const size_t lightCount = lightList != nullptr ? lightList->size() : 0;

    // Slots of one type take the object's lights of that type in list order; a slot without a
    // light left takes the blank light.
    Light::LightTypes curLightType = Light::LT_DIRECTIONAL;
    size_t curSearchLightIndex = 0;
    for (LightParams& light : mLightParamsList)
    {
        if (light.mType != curLightType)
        {
            curLightType = light.mType;
            curSearchLightIndex = 0;
        }

        const Light* srcLight = nullptr;
        for (size_t j = curSearchLightIndex; j < lightCount; ++j)
        {
            if ((*lightList)[j]->getType() == curLightType)
            {
                srcLight = (*lightList)[j];
                curSearchLightIndex = j + 1;
                break;
            }
        }
        if (srcLight == nullptr)
            srcLight = &msBlankLight;

        switch (light.mType)
        {
        case Light::LT_DIRECTIONAL:
            light.mDirection->setValue(transformAffine(viewMatrix, srcLight->getAs4DVector(true)));
            break;
        case Light::LT_POINT:
            light.mPosition->setValue(transformAffine(viewMatrix, srcLight->getAs4DVector(true)));
            light.mAttenuatParams->setValue(
                Vector4(srcLight->getAttenuationRange(), srcLight->getAttenuationConstant(),
                        srcLight->getAttenuationLinear(), srcLight->getAttenuationQuadric()));
            break;
        case Light::LT_SPOTLIGHT:
        {
            light.mPosition->setValue(transformAffine(viewMatrix, srcLight->getAs4DVector(true)));

            const Matrix3 viewRotation = source->getInverseTransposeViewMatrix().linear();
            Vector3 direction = viewRotation * srcLight->getDerivedDirection();
            const Real length = direction.length();
            if (length > 1e-08f)
                direction = direction * (1.0f / length);
            light.mDirection->setValue(Vector4(-direction.x, -direction.y, -direction.z, 0.0f));

            light.mAttenuatParams->setValue(
                Vector4(srcLight->getAttenuationRange(), srcLight->getAttenuationConstant(),
                        srcLight->getAttenuationLinear(), srcLight->getAttenuationQuadric()));
            light.mSpotParams->setValue(
                Vector3(Math::Cos(srcLight->getSpotlightInnerAngle() * 0.5f),
                        Math::Cos(srcLight->getSpotlightOuterAngle() * 0.5f),
                        srcLight->getSpotlightFalloff()));
            break;
        }
        }

        light.mDiffuseColour->setValue(diffuseTracked
                                           ? srcLight->getDiffuseColour()
                                           : srcLight->getDiffuseColour() * pass->getDiffuse());
        if (mSpecularEnable)
            light.mSpecularColour->setValue(specularTracked ? srcLight->getSpecularColour()
                                                            : srcLight->getSpecularColour() *
                                                                  pass->getSpecular());
    }
}

const String& FFPLightingFactory::getType() const
{
    return FFPLighting::Type;
}

SubRenderState* FFPLightingFactory::createInstance(ScriptCompiler* compiler,
                                                   PropertyAbstractNode* prop, Pass*)
{
    if (FFPScriptProperty::isSingleFfpLine(compiler, prop, "lighting_stage"))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void FFPLightingFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    FFPScriptProperty::writeLine(ser, "lighting_stage", {"ffp"});
}

SubRenderState* FFPLightingFactory::createInstanceImpl()
{
    return new FFPLighting;
}
} // namespace Vesk::Vantle
