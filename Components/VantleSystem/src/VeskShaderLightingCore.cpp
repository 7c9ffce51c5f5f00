/*
 * Turns the rows of a lighting table into slot uniforms and light function calls. While slots are
 * resolved, slotField finds the member a row's uniform is stored in, and positioned decides
 * whether the position hooks run. Later addSlotInvocations fills the call parameters and
 * addLightCall passes them on in the order the table lists.
 */
#include "VeskShaderLightingCore.h"

#include "VeskShaderInvocationBuilder.h"

namespace Vesk::Vantle
{
// Returns a reference because resolveSlots assigns the resolved parameter through it, straight
// into the slot.
UniformParameterPtr& slotField(LightSlot& slot, SlotUniform field)
{
    switch (field)
    {
    case SlotUniform::Position:
        return slot.mPosition;
    case SlotUniform::Direction:
        return slot.mDirection;
    case SlotUniform::Attenuation:
        return slot.mAttenuatParams;
    case SlotUniform::SpotParams:
        return slot.mSpotParams;
    }
    return slot.mSpotParams;
}

// Judged by the row's uniforms and not by the light type, so a row that lists no Position skips
// both position hooks.
bool LightTypeEntry::positioned() const
{
    for (const SlotUniformEntry& entry : uniforms)
        if (entry.field == SlotUniform::Position)
            return true;
    return false;
}

// Adds one invocation and uses up one counter value. A slot test requires a non-null slotName;
// addSlotInvocations ensures this by passing one only when an active count was resolved, which
// happens only for functions that have a slot variant.
void addLightCall(Function* function, int group, int& internalCounter,
                  const LightFunction& lightFunction, const LightCallParameters& parameters,
                  const SlotTest* slotTest)
{
    InvocationBuilder call(function, slotTest ? lightFunction.slotName : lightFunction.name, group,
                           internalCounter++);
    // These two lead the slot variant's parameter list. The third slot of a type has index 2, so
    // with an active count of 2 it is not lit.
    if (slotTest)
        call.in(slotTest->index).in(slotTest->activeCount);
    for (LightOperand operand : lightFunction.operands)
    {
        switch (operand)
        {
        case LightOperand::WorldView:
            call.in(parameters.worldView);
            break;
        case LightOperand::Position:
            call.in(parameters.position);
            break;
        case LightOperand::WorldViewIT:
            call.in(parameters.worldViewIT);
            break;
        case LightOperand::Normal:
            call.in(parameters.normal);
            break;
        case LightOperand::ViewPosition:
            call.in(parameters.viewPosition);
            break;
        case LightOperand::ToCamera:
            call.in(parameters.toCamera);
            break;
        case LightOperand::ToLight:
            call.in(parameters.toLight, kMaskXYZ);
            break;
        case LightOperand::LightPosition:
            call.in(parameters.lightPosition, kMaskXYZ);
            break;
        case LightOperand::LightDirection:
            call.in(parameters.lightDirection, kMaskXYZ);
            break;
        case LightOperand::Attenuation:
            call.in(parameters.attenuation);
            break;
        case LightOperand::SpotParams:
            call.in(parameters.spotParams);
            break;
        case LightOperand::LightDiffuse:
            call.in(parameters.lightDiffuse, kMaskXYZ);
            break;
        case LightOperand::LightSpecular:
            call.in(parameters.lightSpecular, kMaskXYZ);
            break;
        case LightOperand::Shininess:
            call.in(parameters.shininess);
            break;
        // DiffuseIn and DiffuseOut bind the same parameter, as do the specular pair, so each light
        // adds to what earlier calls left.
        case LightOperand::DiffuseIn:
            call.in(parameters.diffuse, kMaskXYZ);
            break;
        case LightOperand::SpecularIn:
            call.in(parameters.specular, kMaskXYZ);
            break;
        case LightOperand::DiffuseOut:
            call.out(parameters.diffuse, kMaskXYZ);
            break;
        case LightOperand::SpecularOut:
            call.out(parameters.specular, kMaskXYZ);
            break;
        }
    }
}

// The member definitions are templates in the header; this emits them for LightSlot.
template class LightingStage<LightSlot>;
} // namespace Vesk::Vantle
