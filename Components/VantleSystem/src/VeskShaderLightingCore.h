#pragma once
// The core the three lighting stages share, and the tables it reads. A stage's table says, for
// each light type, which uniforms a slot of that type resolves (in order: the order is the
// order of the generated declarations) and which library functions its light calls; the core
// walks the slots through the table, and the stage adds what is its own around each slot
// (SlotHooks): the matrices and varyings its lighting space needs.

#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderLightCache.h"
#include "VeskShaderLightingStage.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderRenderState.h"

#include "VeskGpuProgram.h"
#include "VeskGpuProgramParams.h"

#include <array>
#include <functional>
#include <vector>

namespace Vesk::Vantle
{
/// The operands a light function takes, in the order of its parameter list. Light positions,
/// directions, to-light vectors, colours and the sums are passed as their x, y and z.
enum class LightOperand
{
    WorldView,
    Position,
    WorldViewIT,
    Normal,
    ViewPosition,
    ToCamera,
    ToLight,
    LightPosition,
    LightDirection,
    Attenuation,
    SpotParams,
    LightDiffuse,
    LightSpecular,
    Shininess,
    DiffuseIn,
    SpecularIn,
    DiffuseOut,
    SpecularOut
};

/// A library light function: its name and operands, and the name of its slot variant, which
/// takes the slot's index among the slots of its type and the active count of the type before
/// the same operands and lights only a slot below the count (null: the function has none, and
/// an empty fixed slot is lit by the blank light).
struct LightFunction
{
    const char* name;
    std::vector<LightOperand> operands;
    const char* slotName = nullptr;
};

/// What a stage passes for each operand of one light's call.
struct LightCallParameters
{
    ParameterPtr worldView;
    ParameterPtr position;
    ParameterPtr worldViewIT;
    ParameterPtr normal;
    ParameterPtr viewPosition;
    ParameterPtr toCamera;
    ParameterPtr toLight;
    ParameterPtr lightPosition;
    ParameterPtr lightDirection;
    ParameterPtr attenuation;
    ParameterPtr spotParams;
    ParameterPtr lightDiffuse;
    ParameterPtr lightSpecular;
    ParameterPtr shininess;
    ParameterPtr diffuse;
    ParameterPtr specular;
};

/// The slot operands of a slot variant's call: the slot's index among the slots of its type
/// and the uniform of the type's active count.
struct SlotTest
{
    ParameterPtr index;
    ParameterPtr activeCount;
};

/// The call of the light function with the parameters, added to the function; with a slot
/// test, the call of its slot variant.
void addLightCall(Function* function, int group, int& internalCounter,
                  const LightFunction& lightFunction, const LightCallParameters& parameters,
                  const SlotTest* slotTest = nullptr);

/// The per-light uniforms of a slot a table can resolve (its colours are the core's own).
enum class SlotUniform
{
    Position,
    Direction,
    Attenuation,
    SpotParams
};

/// The slot's uniform of that kind.
UniformParameterPtr& slotField(LightSlot& slot, SlotUniform field);

/// One uniform of a light type's row: the slot's field it fills, the program it is declared in,
/// its type, variability and name.
struct SlotUniformEntry
{
    SlotUniform field;
    GpuProgramType program;
    GpuConstantType type;
    uint16 variability;
    const char* name;
};

/// What a slot of one light type resolves and calls.
struct LightTypeEntry
{
    /// In the order they are resolved.
    std::vector<SlotUniformEntry> uniforms;
    /// Diffuse only, and diffuse with specular.
    std::array<LightFunction, 2> functions;

    /// A point or spot light: one with a position, whose stage resolves what positions need.
    bool positioned() const;
};

/// The light types of the engine, the rows of a table.
constexpr size_t kLightTypeCount = 3;
static_assert(Light::LT_POINT == 0 && Light::LT_DIRECTIONAL == 1 && Light::LT_SPOTLIGHT == 2 &&
                  Light::LT_SPOTLIGHT + 1 == kLightTypeCount,
              "lighting tables are indexed by the engine's light type");

/// The names of the active-count uniforms, by light type.
constexpr const char* kActiveCountNames[kLightTypeCount] = {
    "light_count_point", "light_count_directional", "light_count_spot"};

/// A lighting stage's table.
struct LightingTable
{
    /// The library of its light functions, after FFPLib_Common.
    const char* library;
    /// The program that sums the lighting and holds the slot colours; the library joins the
    /// vertex program and, for lighting summed per pixel, the fragment program.
    GpuProgramType sums;
    /// The variability of the slot colours that carry the pass's surface colour.
    uint16 derivedColourVariability;
    /// By light type.
    std::array<LightTypeEntry, kLightTypeCount> types;
};

/// What a stage adds around the table's uniforms of each slot; a hook left empty adds nothing.
/// Each gets the slot and its index in the list.
template <class Slot> struct SlotHooks
{
    using Hook = std::function<bool(Slot&, size_t)>;
    /// Before the uniforms of a point or spot slot: what its position needs.
    Hook beforePositioned;
    /// After each uniform the table resolved for the slot.
    std::function<bool(Slot&, size_t, SlotUniform)> afterUniform;
    /// After the uniforms of a point or spot slot.
    Hook afterPositioned;
    /// After the slot's colours.
    Hook afterColours;
};

template <class Slot>
LightingStage<Slot>::LightingStage(const LightingTable& table, Light& blankLight)
    : mTable(table), mBlankLight(blankLight), mSlotUpdate(std::make_unique<LightSlotUpdate>())
{
    LightSlots::resetBlankLight(mBlankLight);
}

template <class Slot> LightingStage<Slot>::~LightingStage() = default;

template <class Slot> int LightingStage<Slot>::getExecutionOrder() const
{
    return FSO_LIGHTING;
}

template <class Slot> void LightingStage<Slot>::copyFrom(const SubRenderState& rhs)
{
    mLightSlots.appendCounts(static_cast<const LightingStage&>(rhs).mLightSlots);
}

template <class Slot>
void LightingStage<Slot>::updateGpuProgramsParams(Renderable*, Pass* pass,
                                                  const AutoParamDataSource* source,
                                                  const HashedVector<Light*>* lightList)
{
    if (mLightSlots.empty())
        return;
    mSlotUpdate->updateInViewSpace(mLightSlots.list(), lightList, mBlankLight, *source, *pass,
                                   mSurface);
}

template <class Slot> bool LightingStage<Slot>::resolveDependencies(ProgramSet* programSet)
{
    for (Program* program :
         {programSet->getCpuVertexProgram(), programSet->getCpuFragmentProgram()})
    {
        if (program->getType() != GPT_VERTEX_PROGRAM && mTable.sums == GPT_VERTEX_PROGRAM)
            continue;
        program->addDependency("FFPLib_Common");
        program->addDependency(mTable.library);
    }
    return true;
}

template <class Slot>
bool LightingStage<Slot>::joinPass(RenderState& renderState, const Pass& srcPass,
                                   const char* source, const char* file, long line)
{
    if (!mLightSlots.join(renderState, srcPass, mSurface, source, file, line))
        return false;
    mSlotUpdate->useCache(renderState.getLightCache());
    mSkipEmptySlots = renderState.hasLightSlots() && renderState.getSkipEmptyLightSlots();
    return true;
}

template <class Slot>
bool LightingStage<Slot>::resolveSlots(ProgramSet* programSet, const SlotHooks<Slot>& hooks)
{
    Program* vsProgram = programSet->getCpuVertexProgram();
    Program* psProgram = programSet->getCpuFragmentProgram();
    Program* sums = mTable.sums == GPT_VERTEX_PROGRAM ? vsProgram : psProgram;
    const auto run = [](const typename SlotHooks<Slot>::Hook& hook, Slot& slot, size_t index)
    { return !hook || hook(slot, index); };

    std::vector<Slot>& slots = mLightSlots.list();
    for (size_t index = 0; index < slots.size(); ++index)
    {
        Slot& slot = slots[index];
        const LightTypeEntry& type = mTable.types[slot.mType];
        if (type.positioned() && !run(hooks.beforePositioned, slot, index))
            return false;
        for (const SlotUniformEntry& entry : type.uniforms)
        {
            Program* program = entry.program == GPT_VERTEX_PROGRAM ? vsProgram : psProgram;
            UniformParameterPtr& field = slotField(slot, entry.field);
            field = program->resolveParameter(entry.type, -1, entry.variability, entry.name);
            if (!field || (hooks.afterUniform && !hooks.afterUniform(slot, index, entry.field)))
                return false;
        }
        if (type.positioned() && !run(hooks.afterPositioned, slot, index))
            return false;
        if (!LightSlots::resolveColours(sums, slot, mSurface, mTable.derivedColourVariability) ||
            !run(hooks.afterColours, slot, index))
            return false;
    }
    return !mSkipEmptySlots || resolveActiveCounts(sums);
}

template <class Slot> bool LightingStage<Slot>::resolveActiveCounts(Program* sums)
{
    int lightCount[kLightTypeCount];
    mLightSlots.getLightCount(lightCount);
    ActiveCountUniforms& counts = mSlotUpdate->activeCounts();
    for (size_t type = 0; type < kLightTypeCount; ++type)
    {
        const LightTypeEntry& entry = mTable.types[type];
        if (lightCount[type] == 0 || entry.functions[mSurface.specular ? 1 : 0].slotName == nullptr)
            continue;
        counts[type] = sums->resolveParameter(GCT_FLOAT1, -1, GPV_LIGHTS, kActiveCountNames[type]);
        if (!counts[type])
            return false;
    }
    return true;
}

template <class Slot>
void LightingStage<Slot>::addSlotInvocations(Function* function, int group, int& internalCounter,
                                             const Slot& slot, const ParameterPtr& vertexDiffuse,
                                             const LightCallParameters& parameters) const
{
    // A tracked vertex colour scales the light's colour in the program; the per-object update
    // then writes the light's raw colour.
    if (mSurface.tracks(TVC_DIFFUSE))
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(vertexDiffuse, kMaskXYZ)
            .in(slot.mDiffuseColour, kMaskXYZ)
            .out(slot.mDiffuseColour, kMaskXYZ);
    if (mSurface.specular && mSurface.tracks(TVC_SPECULAR))
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(vertexDiffuse, kMaskXYZ)
            .in(slot.mSpecularColour, kMaskXYZ)
            .out(slot.mSpecularColour, kMaskXYZ);

    LightCallParameters call = parameters;
    call.lightPosition = slot.mPosition;
    call.attenuation = slot.mAttenuatParams;
    call.spotParams = slot.mSpotParams;
    call.lightDiffuse = slot.mDiffuseColour;
    call.lightSpecular = slot.mSpecularColour;
    call.shininess = mColours.mSurfaceShininess;
    const LightFunction& lightFunction =
        mTable.types[slot.mType].functions[mSurface.specular ? 1 : 0];
    const UniformParameterPtr& activeCount = mSlotUpdate->activeCounts()[slot.mType];
    if (!mSkipEmptySlots || !activeCount)
    {
        addLightCall(function, group, internalCounter, lightFunction, call);
        return;
    }
    const SlotTest test{ParameterFactory::createConstParamFloat(float(runIndex(slot))),
                        activeCount};
    addLightCall(function, group, internalCounter, lightFunction, call, &test);
}

template <class Slot> size_t LightingStage<Slot>::runIndex(const Slot& slot) const
{
    const Slot* first = mLightSlots.list().data();
    const Slot* at = &slot;
    while (at != first && (at - 1)->mType == slot.mType)
        --at;
    return size_t(&slot - at);
}
} // namespace Vesk::Vantle
