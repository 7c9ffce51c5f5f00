/*
 * Lights each vertex in view space and leaves the result in the vertex program's diffuse and, when
 * the surface has a highlight, specular output. A table gives the uniforms and library functions
 * for point, directional and spot lights, and the shared lighting base works from it. joinPass
 * takes in the render state and the pass first; resolveParameters then declares the common inputs
 * and, through hooks, those that only some lights need. addFunctionInvocations finally puts the
 * global illumination call before the lights, in the order of the light slots.
 */
#include "VeskShaderFFPLighting.h"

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
// Variabilities of the per-light uniforms: colours not multiplied by a tracked vertex colour
// also carry the pass's surface colour, which is global.
constexpr uint16 kLightVariability = GPV_LIGHTS;
// Both bits are set because such a uniform is a product of a light colour and a pass colour, and a
// change to either one makes the stored value stale.
constexpr uint16 kDerivedLightVariability = GPV_GLOBAL | GPV_LIGHTS;

using LO = LightOperand;
using SU = SlotUniform;
constexpr GpuProgramType VS = GPT_VERTEX_PROGRAM;

/// Every light lights the vertex, in view space: its uniforms are in the vertex program. A
/// directional light's direction travels under the position's name, as the library expects.
/// Each light function reads the output colours and writes them back, so lights accumulate in
/// order.
const LightingTable kTable = {
    "FFPLib_Lighting",
    VS,
    kDerivedLightVariability,
    {{
        // Point.
        {{{SU::Position, VS, GCT_FLOAT4, kLightVariability, "light_position_view_space"},
          {SU::Attenuation, VS, GCT_FLOAT4, kLightVariability, "light_attenuation"}},
         {{{"FFP_Light_Point_Diffuse",
            {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
             LO::Attenuation, LO::LightDiffuse, LO::DiffuseIn, LO::DiffuseOut},
            "FFP_Light_Point_Diffuse_Slot"},
           {"FFP_Light_Point_DiffuseSpecular",
            {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
             LO::Attenuation, LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn,
             LO::SpecularIn, LO::DiffuseOut, LO::SpecularOut},
            "FFP_Light_Point_DiffuseSpecular_Slot"}}}},
        // Directional.
        {{{SU::Direction, VS, GCT_FLOAT4, kLightVariability, "light_position_view_space"}},
         {{{"FFP_Light_Directional_Diffuse",
            {LO::WorldViewIT, LO::Normal, LO::LightDirection, LO::LightDiffuse, LO::DiffuseIn,
             LO::DiffuseOut},
            "FFP_Light_Directional_Diffuse_Slot"},
           {"FFP_Light_Directional_DiffuseSpecular",
            {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightDirection,
             LO::LightDiffuse, LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn,
             LO::DiffuseOut, LO::SpecularOut},
            "FFP_Light_Directional_DiffuseSpecular_Slot"}}}},
        // Spot.
        {{{SU::Position, VS, GCT_FLOAT4, kLightVariability, "light_position_view_space"},
          {SU::Direction, VS, GCT_FLOAT4, kLightVariability, "light_position_view_space"},
          {SU::Attenuation, VS, GCT_FLOAT4, kLightVariability, "light_attenuation"},
          {SU::SpotParams, VS, GCT_FLOAT3, kLightVariability, "spotlight_params"}},
         {{{"FFP_Light_Spot_Diffuse",
            {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
             LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse, LO::DiffuseIn,
             LO::DiffuseOut},
            "FFP_Light_Spot_Diffuse_Slot"},
           {"FFP_Light_Spot_DiffuseSpecular",
            {LO::WorldView, LO::Position, LO::WorldViewIT, LO::Normal, LO::LightPosition,
             LO::LightDirection, LO::Attenuation, LO::SpotParams, LO::LightDiffuse,
             LO::LightSpecular, LO::Shininess, LO::DiffuseIn, LO::SpecularIn, LO::DiffuseOut,
             LO::SpecularOut},
            "FFP_Light_Spot_DiffuseSpecular_Slot"}}}},
    }}};
} // namespace

const String FFPLighting::Type = "FFP_Lighting";
// One blank light is shared by every instance of the stage and handed to the base by the
// constructor.
Light FFPLighting::msBlankLight;

// The table offers two functions per light type, one with and one without specular. Of the
// diffuse-only ones, just the directional function takes neither the world-view matrix nor the
// position, which is why those two are resolved on demand and not up front.
FFPLighting::FFPLighting() : LightingStage(kTable, msBlankLight) {}

const String& FFPLighting::getType() const
{
    return Type;
}

bool FFPLighting::preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass*)
{
    // The state and the pass are dereferenced here, so neither pointer may be null. The method
    // name, file and line are passed along to identify the caller.
    return joinPass(*renderState, *srcPass, "FFPLighting::preAddToRenderState", __FILE__, __LINE__);
}

bool FFPLighting::resolveParameters(ProgramSet* programSet)
{
    using namespace StageInputs;
    Program* vsProgram = programSet->getCpuVertexProgram();
    Function* vsMain = vsProgram->getEntryPointFunction();

    // Every function in the table takes this matrix and the normal, whatever the light type, so
    // both are resolved unconditionally.
    if (!into(mWorldViewITMatrix, inverseTransposeWorldViewMatrix(vsProgram)))
        return false;

    if (!mColours.resolve(vsProgram, mSurface) || !into(mVSInNormal, objectNormal(vsMain)))
        return false;

    // The vertex colour is an input only if some surface colour tracks it. Otherwise mVSDiffuse is
    // left unresolved, and no vertex colour has to be present for lighting.
    if (mSurface.tracking != 0 &&
        !into(mVSDiffuse,
              vsMain->resolveInputParameter(Parameter::SEMANTIC_COLOR, 0,
                                            Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)))
        return false;

    // This single output is both the running sum and the result: the light functions take it as
    // DiffuseIn and DiffuseOut.
    if (!into(mVSOutDiffuse,
              vsMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                             Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)))
        return false;

    // The hooks capture local variables by reference, so they are valid only until this function
    // returns. resolveSlots, called at its end, has to be done with them by then.
    SlotHooks<LightParams> hooks;
    // Point and spot lights are lit from the view-space position.
    hooks.beforePositioned = [&](LightParams&, size_t)
    {
        return into(mWorldViewMatrix, worldViewMatrix(vsProgram)) &&
               into(mVSInPosition, objectPosition(vsMain));
    };
    // The highlight needs the view-space position and the specular output.
    hooks.afterColours = [&](LightParams&, size_t)
    {
        // Without a highlight there is nothing to resolve, which counts as success; mVSOutSpecular
        // is then not requested.
        if (!mSurface.specular)
            return true;
        // Each part is resolved only if it is still missing. A lone directional light with a
        // highlight needs all three here, while after a point light the matrix and the position
        // already exist and only the specular output is added.
        return (mVSOutSpecular ||
                into(mVSOutSpecular, vsMain->resolveOutputParameter(
                                         Parameter::SEMANTIC_COLOR, 1,
                                         Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4))) &&
               (mVSInPosition || into(mVSInPosition, objectPosition(vsMain))) &&
               (mWorldViewMatrix || into(mWorldViewMatrix, worldViewMatrix(vsProgram)));
    };
    return resolveSlots(programSet, hooks);
}

bool FFPLighting::addFunctionInvocations(ProgramSet* programSet)
{
    Function* vsMain = programSet->getCpuVertexProgram()->getEntryPointFunction();
    // One counter runs through the global illumination and all lights, so their calls share a
    // group and keep the order in which they are added here.
    int internalCounter = 0;

    // This has to come first, because the lights add to the diffuse output that it is given. With
    // an empty slot list it is the only lighting that the vertex gets.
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
    // mVSDiffuse matters only with tracking, and mSurface is passed along with it so that the
    // callee can tell the two cases apart.
    mColours.addGlobalIllumination(vsMain, groupOrder, internalCounter, mSurface, mVSDiffuse,
                                   mVSOutDiffuse);
    return true;
}

bool FFPLighting::addIlluminationInvocation(LightParams* curLightParams, Function* vsMain,
                                            const int groupOrder, int& internalCounter)
{
    // Gathers what the call needs from the stage; the light's own slot is passed separately. The
    // direction comes from the slot but goes in here, and a point light's row has no direction
    // among its uniforms or operands.
    LightCallParameters parameters;
    parameters.worldView = mWorldViewMatrix;
    parameters.position = mVSInPosition;
    parameters.worldViewIT = mWorldViewITMatrix;
    parameters.normal = mVSInNormal;
    parameters.lightDirection = curLightParams->mDirection;
    parameters.diffuse = mVSOutDiffuse;
    // Resolved only for a surface with a highlight; the diffuse-only functions have no specular
    // operand.
    parameters.specular = mVSOutSpecular;
    addSlotInvocations(vsMain, groupOrder, internalCounter, *curLightParams, mVSDiffuse,
                       parameters);
    return true;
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
    // As the line carries no values, a successful read leads straight to a stage with its
    // constructed settings, and a failed one to null.
    if (ScriptGrammar::read(compiler, prop, ScriptGrammar::FFP_LIGHTING_LINE))
        return SubRenderStateFactory::createInstance();
    return nullptr;
}

void FFPLightingFactory::writeInstance(MaterialSerializer* ser, SubRenderState*, Pass*, Pass*)
{
    // Nothing about the lights or the surface is written: the stage gets them from the render
    // state and the pass when it joins them.
    ScriptGrammar::LineWriter(ser, ScriptGrammar::FFP_LIGHTING_LINE);
}

SubRenderState* FFPLightingFactory::createInstanceImpl()
{
    return new FFPLighting;
}
} // namespace Vesk::Vantle
