/*
 * Works out how many light slots a generated lighting program may hold, and resolves and feeds the
 * surface colours, light colours and per-pixel sums it uses. LightingSurface is read from the pass
 * first; its tracking mask and specular flag decide which parameters are resolved and which
 * invocations are added, so resolving and adding must be given the same surface. In a fragment
 * function addStart gives the sums their first value, the light calls accumulate into them, and
 * addFinalAssignments copies them out. Light counts are clamped and checked against the vertex
 * constant registers before they are used.
 */
#include "VeskShaderLightSlots.h"

#include "VeskException.h"
#include "VeskGpuProgramParams.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderStageInputs.h"
#include "VeskTechnique.h"

#include <algorithm>

namespace Vesk::Vantle
{
namespace
{
// Used for light colours that carry no surface colour, and so depend on the light alone.
constexpr uint16 kLightVariability = GPV_LIGHTS;
} // namespace

LightingSurface LightingSurface::of(const Pass& pass)
{
    LightingSurface surface;
    surface.tracking = pass.getVertexColourTracking();
    // Both conditions must hold: a shininess of 32 with a black specular colour still gives false,
    // and no specular parameter is then resolved or summed.
    surface.specular = pass.getShininess() > 0 && pass.getSpecular() != ColourValue::Black;
    return surface;
}

// Stops at the first parameter that cannot be resolved and returns false, leaving the later
// members as they were. A colour that tracks the vertex colour is not resolved as a surface
// constant, so its member must not be used as an operand.
bool SurfaceColourUniforms::resolve(Program* program, const LightingSurface& surface)
{
    using namespace StageInputs;
    using GPP = GpuProgramParameters;
    // With ambient tracked, the product is formed in the program, so the light's ambient colour is
    // needed on its own. Otherwise one derived constant already carries it.
    if (surface.tracks(TVC_AMBIENT))
    {
        if (!into(mLightAmbientColour, autoConstant(program, GPP::ACT_AMBIENT_LIGHT_COLOUR)) ||
            !into(mSurfaceAmbientColour, autoConstant(program, GPP::ACT_SURFACE_AMBIENT_COLOUR)))
            return false;
    }
    else if (!into(mDerivedAmbientLightColour,
                   autoConstant(program, GPP::ACT_DERIVED_AMBIENT_LIGHT_COLOUR)))
        return false;

    if (!surface.tracks(TVC_DIFFUSE) &&
        !into(mSurfaceDiffuseColour, autoConstant(program, GPP::ACT_SURFACE_DIFFUSE_COLOUR)))
        return false;
    if (!surface.tracks(TVC_SPECULAR) &&
        !into(mSurfaceSpecularColour, autoConstant(program, GPP::ACT_SURFACE_SPECULAR_COLOUR)))
        return false;
    if (!surface.tracks(TVC_EMISSIVE) &&
        !into(mSurfaceEmissiveColour, autoConstant(program, GPP::ACT_SURFACE_EMISSIVE_COLOUR)))
        return false;

    // Needed whatever is tracked: the scene colour supplies the whole starting sum or just its
    // alpha, and the shininess is handed to the light calls.
    return into(mDerivedSceneColour, autoConstant(program, GPP::ACT_DERIVED_SCENE_COLOUR)) &&
           into(mSurfaceShininess, autoConstant(program, GPP::ACT_SURFACE_SHININESS));
}

// Gives diffuseSum its value before any light is added, and moves internalCounter past each
// invocation. With ambient tracked and a counter of 5, the modulate takes 5, the add 6 and the
// alpha assignment 7, and the caller continues at 8. With neither ambient nor emissive tracked,
// one or two invocations are enough.
void SurfaceColourUniforms::addGlobalIllumination(Function* function, int group,
                                                  int& internalCounter,
                                                  const LightingSurface& surface,
                                                  const ParameterPtr& vertexDiffuse,
                                                  const ParameterPtr& diffuseSum) const
{
    const bool ambientTracked = surface.tracks(TVC_AMBIENT);
    const bool emissiveTracked = surface.tracks(TVC_EMISSIVE);
    const bool diffuseTracked = surface.tracks(TVC_DIFFUSE);
    const auto assignAlpha = [&](const ParameterPtr& from)
    {
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(from, Operand::MASK_W)
            .out(diffuseSum, Operand::MASK_W);
    };

    // The derived scene colour already combines the ambient and emissive terms, so it can be
    // copied whole when neither comes from the vertex.
    if (!ambientTracked && !emissiveTracked)
    {
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(mDerivedSceneColour)
            .out(diffuseSum);
        // Has to come after the full assignment, which also writes w; the vertex alpha then
        // replaces that component alone.
        if (diffuseTracked)
            assignAlpha(vertexDiffuse);
        return;
    }

    // The colour channels alone: the lit alpha is no sum of colours.
    if (ambientTracked)
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(mLightAmbientColour, kMaskXYZ)
            .in(vertexDiffuse, kMaskXYZ)
            .out(diffuseSum, kMaskXYZ);
    else
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(mDerivedAmbientLightColour, kMaskXYZ)
            .out(diffuseSum, kMaskXYZ);

    // Reads diffuseSum as well as writing it, so it must follow the invocation that first sets the
    // colour channels.
    InvocationBuilder(function, "FFP_Add", group, internalCounter++)
        .in(emissiveTracked ? vertexDiffuse : ParameterPtr(mSurfaceEmissiveColour), kMaskXYZ)
        .in(diffuseSum, kMaskXYZ)
        .out(diffuseSum, kMaskXYZ);
    // The derived scene colour's alpha is the pass's diffuse alpha.
    assignAlpha(diffuseTracked ? vertexDiffuse : ParameterPtr(mDerivedSceneColour));
}

bool FragmentLightSums::resolve(Function* psMain, const LightingSurface& surface,
                                const char* diffuseSumName, const char* specularSumName)
{
    using namespace StageInputs;
    if (!into(diffuse, fragmentColour(psMain, Parameter::CONTENT_COLOR_DIFFUSE)) ||
        !into(outputDiffuse,
              psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                             Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)) ||
        !into(diffuseSum, psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, diffuseSumName,
                                                        GCT_FLOAT4)))
        return false;
    // Without specular the two specular members are left as they were, which is why addStart and
    // addFinalAssignments test the same flag before passing them on.
    if (!surface.specular)
        return true;
    return into(specular, fragmentColour(psMain, Parameter::CONTENT_COLOR_SPECULAR)) &&
           into(specularSum, psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                           specularSumName, GCT_FLOAT4));
}

// Must be added ahead of the light calls, which take the sums as input and write them back;
// without it they would read locals that have no value yet.
void FragmentLightSums::addStart(Function* psMain, int group, int& internalCounter,
                                 const LightingSurface& surface,
                                 const SurfaceColourUniforms& colours) const
{
    colours.addGlobalIllumination(psMain, group, internalCounter, surface, diffuse, diffuseSum);
    if (surface.specular)
        InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
            .in(specular)
            .out(specularSum);
}

void FragmentLightSums::addFinalAssignments(Function* psMain, int group, int& internalCounter,
                                            const LightingSurface& surface) const
{
    // The order matters: the output is copied from diffuse, so it receives the lit sum only
    // because diffuse was overwritten first.
    InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++).in(diffuseSum).out(diffuse);
    InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
        .in(diffuse)
        .out(outputDiffuse);
    if (surface.specular)
        InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
            .in(specularSum)
            .out(specular);
}

namespace LightSlots
{
const char* const ITERATION_NEEDS_ONE_TYPE =
    "Using iterative lighting method with Vantle System requires specifieng explicit light type.";

// Black colours make a slot with no light behind it add nothing to either sum. The LightingStage
// constructor calls this on the blank light that it later passes to the slot update.
void resetBlankLight(Light& blankLight)
{
    blankLight.setDiffuseColour(ColourValue::Black);
    blankLight.setSpecularColour(ColourValue::Black);
    blankLight.setAttenuation(0, 1, 0, 0);
}

// Fills lightCount in the order point, directional, spot. It returns false only for a pass
// iterated per light without a single light type; the array then holds the render state's counts,
// not yet bounded.
bool countsForPass(const RenderState& renderState, const Pass& srcPass, int lightCount[3])
{
    renderState.getLightCount(lightCount);

    // A pass iterated per light sees only the lights of one iteration, of one type.
    if (!srcPass.getIteratePerLight())
    {
        boundCounts(srcPass, lightCount);
        return true;
    }
    if (!srcPass.getRunOnlyForOneLightType())
        return false;

    // The iteration's count replaces the render state's: 2 lights per iteration of type
    // LT_SPOTLIGHT give {0, 0, 2}.
    const int perIteration = srcPass.getLightCountPerIteration();
    switch (srcPass.getOnlyLightType())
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
    // The per-iteration count is bounded too: 4 per iteration on a pass that allows 3 simultaneous
    // lights becomes 3.
    boundCounts(srcPass, lightCount);
    return true;
}

// Divides the registers left after the reserve by the cost of one light, rounding down. Were the
// reserve 16 and the cost 10, 256 registers would give 24 slots.
int maxSlots()
{
    // Default-constructed capabilities supply the figure while there is no root or no active
    // render system.
    unsigned int registers = RenderSystemCapabilities().maxVertexProgramConstants;
    if (Root* root = Root::getSingletonPtr())
        if (RenderSystem* renderSystem = root->getRenderSystem())
            registers = renderSystem->getCapabilities().maxVertexProgramConstants;
    // The comparison comes first because the subtraction is unsigned: with fewer registers than
    // the reserve it would wrap to a huge count instead of giving 0.
    return registers > FLOAT4_RESERVED ? int((registers - FLOAT4_RESERVED) / FLOAT4_PER_LIGHT) : 0;
}

// Changes the caller's array in place, then raises an exception if the total does not fit. The
// limit applies to each type separately: with a maximum of 8, {10, 1, 0} becomes {8, 1, 0}, a
// total of 9. A total equal to the capacity is accepted.
void boundCounts(const Pass& pass, int lightCount[3])
{
    int total = 0;
    for (int type = 0; type < 3; ++type)
    {
        lightCount[type] = std::clamp(lightCount[type], 0, int(pass.getMaxSimultaneousLights()));
        total += lightCount[type];
    }
    const int capacity = maxSlots();
    if (total <= capacity)
        return;
    // A pass without a technique, or a technique without a material, still gets the error, with an
    // empty material name.
    const Technique* technique = pass.getParent();
    const Material* material = technique ? technique->getParent() : nullptr;
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                "a pass of material '" + (material ? material->getName() : String()) + "' needs " +
                    std::to_string(total) +
                    " light slots; a generated vertex program holds at most " +
                    std::to_string(capacity) + " (lower max_lights or the lights per iteration)",
                "LightSlots::boundCounts");
}

// Picks the raw or derived uniform for each colour, matching addSlotInvocations, which multiplies
// by the vertex colour only where that colour is tracked. The caller chooses the derived
// variability because those values also depend on the pass. mSpecularColour is left untouched when
// the surface has no specular.
bool resolveColours(Program* program, LightSlot& slot, const LightingSurface& surface,
                    uint16 derivedVariability)
{
    // Colours not multiplied by a tracked vertex colour also carry the pass's surface colour.
    slot.mDiffuseColour =
        surface.tracks(TVC_DIFFUSE)
            ? program->resolveParameter(GCT_FLOAT4, -1, kLightVariability, "light_diffuse")
            : program->resolveParameter(GCT_FLOAT4, -1, derivedVariability,
                                        "derived_light_diffuse");
    if (!slot.mDiffuseColour)
        return false;
    if (!surface.specular)
        return true;
    slot.mSpecularColour =
        surface.tracks(TVC_SPECULAR)
            ? program->resolveParameter(GCT_FLOAT4, -1, kLightVariability, "light_specular")
            : program->resolveParameter(GCT_FLOAT4, -1, derivedVariability,
                                        "derived_light_specular");
    return static_cast<bool>(slot.mSpecularColour);
}

} // namespace LightSlots

} // namespace Vesk::Vantle
