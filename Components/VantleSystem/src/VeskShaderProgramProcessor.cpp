/*
 * Packs the texture coordinates that a vertex program passes to its fragment program into fewer
 * four-float slots, and connects a program's uniforms to engine constants. Packing sorts the
 * coordinates by size, combines them through fixed recipes, splits what is left over, and then
 * rewrites the parameter lists and operands of both main functions to match. The two sides are
 * packed separately and pair up by slot index, so both must present the same parameters in the
 * same order. At the tighter packing levels, lone scalars may also move into unused colour
 * components.
 */
#include "VeskShaderProgramProcessor.h"

#include "VeskException.h"
#include "VeskGpuProgram.h"
#include "VeskShaderFunction.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderProgram.h"

#include <algorithm>
#include <limits>

namespace Vesk::Vantle
{
namespace
{
/// Counts of one-, two-, three- and four-float parameters a recipe takes.
using RecipeCounts = std::array<int, 4>;

/// The recipes tried first, each as often as it fits before the next. Together they leave at
/// most one two-float parameter, and a one-float parameter beside it only alone.
constexpr RecipeCounts kPredefinedRecipes[] = {
    {1, 0, 1, 0}, // a float and a float3
    {2, 1, 0, 0}, // two floats and a float2
    {4, 0, 0, 0}, // four floats
    {0, 2, 0, 0}, // two float2
    {0, 0, 0, 1}, // a float4
};
static_assert(std::size(kPredefinedRecipes) == 5, "five predefined packing recipes");

/// The recipes that give the leftovers of the predefined ones slots of their own.
constexpr RecipeCounts kLowEndRecipes[] = {
    {0, 0, 1, 0}, // a float3 alone
    {1, 1, 0, 0}, // a float and a float2
    {0, 1, 0, 0}, // a float2 alone
    {3, 0, 0, 0}, // three floats
    {2, 0, 0, 0}, // two floats
    {1, 0, 0, 0}, // a float alone
};
static_assert(std::size(kLowEndRecipes) == 6, "six low-end packing recipes");

// Size of one packed slot; the masks and the remainder split rely on no slot going past four
// floats.
constexpr int kFloatsPerSlot = 4;

bool isTableEmpty(const ProgramProcessor::TexcoordTable& paramsTable)
{
    return std::all_of(paramsTable.begin(), paramsTable.end(),
                       [](const ShaderParameterList& list) { return list.empty(); });
}

/// Applies the recipe as often as it fits, appending one slot per application.
void applyRecipeRepeatedly(const ProgramProcessor::MergeCombination& combination,
                           ProgramProcessor::TexcoordTable& paramsTable,
                           ProgramProcessor::MergeParameterList& mergedParams)
{
    ProgramProcessor::MergeParameter curMergeParam;
    // Every recipe takes at least one parameter, so the table shrinks with each success and the
    // loop ends. A recipe that does not fit changes nothing, which leaves curMergeParam empty at
    // the exit.
    while (ProgramProcessor::mergeParametersByCombination(combination, paramsTable, &curMergeParam))
    {
        mergedParams.push_back(curMergeParam);
        curMergeParam.clear();
    }
}

const String kAssignFunction = "FFP_Assign";
} // namespace

// ---------------------------------------------------------------------------------------------
// MergeCombination and MergeParameter

ProgramProcessor::MergeCombination::MergeCombination(int oneFloatCount, int twoFloatCount,
                                                     int threeFloatCount, int fourFloatCount)
    : srcParameterTypeCount{oneFloatCount, twoFloatCount, threeFloatCount, fourFloatCount},
      srcParameterMask{Operand::MASK_ALL, Operand::MASK_ALL, Operand::MASK_ALL, Operand::MASK_ALL}
{
}

ProgramProcessor::MergeParameter::MergeParameter()
{
    clear();
}

void ProgramProcessor::MergeParameter::clear()
{
    mDstParameter.reset();
    for (int i = 0; i < 4; ++i)
    {
        mSrcParameter[i].reset();
        mSrcParameterMask[i] = 0;
        mDstParameterMask[i] = 0;
    }
    mSrcParameterCount = 0;
    mUsedFloatCount = 0;
}

// Adds a whole parameter (MASK_ALL) or some of its components as the next source. At most four
// sources and four floats fit; going past either throws. Example: after a whole float3 the used
// count is 3, so a piece with mask X lands at X << 3, which is W.
void ProgramProcessor::MergeParameter::addSourceParameter(ParameterPtr parameter, int mask)
{
    if (mSrcParameterCount >= 4)
    {
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Merged parameter source parameters overflow",
                    "MergeParameter::addSourceParameter");
    }

    // MASK_ALL does not tell how many floats a parameter has, so the count comes from its type; a
    // partial mask is counted by its components.
    const int floatCount = mask == Operand::MASK_ALL
                               ? ProgramProcessor::getParameterFloatCount(parameter->getType())
                               : Operand::getFloatCount(mask);
    mSrcParameter[mSrcParameterCount] = std::move(parameter);
    mSrcParameterMask[mSrcParameterCount] = mask;
    // A part lands in the next free components of the slot; a whole source keeps its own layout.
    mDstParameterMask[mSrcParameterCount] =
        mask == Operand::MASK_ALL
            ? Operand::MASK_ALL
            : ProgramProcessor::getParameterMaskByFloatCount(floatCount) << mUsedFloatCount;
    mUsedFloatCount += floatCount;
    ++mSrcParameterCount;

    if (mUsedFloatCount > kFloatsPerSlot)
    {
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Merged parameter floats overflow",
                    "MergeParameter::addSourceParameter");
    }
}

// The first call creates the parameter and fixes its usage and index; later calls return the same
// one whatever arguments they pass. It must come after all sources were added, because the type
// follows the floats used at that moment.
ParameterPtr& ProgramProcessor::MergeParameter::getDestinationParameter(int usage, int index)
{
    if (!mDstParameter)
    {
        createDestinationParameter(usage, index);
    }
    return mDstParameter;
}

void ProgramProcessor::MergeParameter::createDestinationParameter(int usage, int index)
{
    GpuConstantType dstType = GCT_UNKNOWN;
    // A float and a float3 use four floats and give GCT_FLOAT4. With no source the type stays
    // GCT_UNKNOWN, and a usage other than in or out leaves the destination null.
    switch (mUsedFloatCount)
    {
    case 1:
        dstType = GCT_FLOAT1;
        break;
    case 2:
        dstType = GCT_FLOAT2;
        break;
    case 3:
        dstType = GCT_FLOAT3;
        break;
    case 4:
        dstType = GCT_FLOAT4;
        break;
    }

    if (usage == Operand::OPSEM_IN)
    {
        mDstParameter = ParameterFactory::createInTexcoord(dstType, index, Parameter::CONTENT_NONE);
    }
    else if (usage == Operand::OPSEM_OUT)
    {
        mDstParameter =
            ParameterFactory::createOutTexcoord(dstType, index, Parameter::CONTENT_NONE);
    }
}

// ---------------------------------------------------------------------------------------------
// ProgramProcessor

ProgramProcessor::ProgramProcessor() : mMaxTexCoordSlots(8), mMaxTexCoordFloats(32) {}

ProgramProcessor::~ProgramProcessor()
{
    mParamMergeCombinations.clear();
}

// Samplers, matrices, integers and the unknown type have no place in a packed slot and end in the
// exception below the switch.
int ProgramProcessor::getParameterFloatCount(GpuConstantType type)
{
    switch (type)
    {
    case GCT_FLOAT1:
        return 1;
    case GCT_FLOAT2:
        return 2;
    case GCT_FLOAT3:
        return 3;
    case GCT_FLOAT4:
        return 4;
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
    case GCT_MATRIX_2X2:
    case GCT_MATRIX_2X3:
    case GCT_MATRIX_2X4:
    case GCT_MATRIX_3X2:
    case GCT_MATRIX_3X3:
    case GCT_MATRIX_3X4:
    case GCT_MATRIX_4X2:
    case GCT_MATRIX_4X3:
    case GCT_MATRIX_4X4:
    case GCT_INT1:
    case GCT_INT2:
    case GCT_INT3:
    case GCT_INT4:
    case GCT_UNKNOWN:
        break;
    }
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid parameter float type.",
                "ProgramProcessor::getParameterFloatCount");
}

// Spells out the components a type has, float3 giving X, Y and Z. Callers need this where MASK_ALL
// must be shifted or cut, which takes explicit component bits.
int ProgramProcessor::getParameterMaskByType(GpuConstantType type)
{
    switch (type)
    {
    case GCT_FLOAT1:
        return Operand::MASK_X;
    case GCT_FLOAT2:
        return Operand::MASK_X | Operand::MASK_Y;
    case GCT_FLOAT3:
        return Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;
    case GCT_FLOAT4:
        return Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z | Operand::MASK_W;
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW:
    case GCT_MATRIX_2X2:
    case GCT_MATRIX_2X3:
    case GCT_MATRIX_2X4:
    case GCT_MATRIX_3X2:
    case GCT_MATRIX_3X3:
    case GCT_MATRIX_3X4:
    case GCT_MATRIX_4X2:
    case GCT_MATRIX_4X3:
    case GCT_MATRIX_4X4:
    case GCT_INT1:
    case GCT_INT2:
    case GCT_INT3:
    case GCT_INT4:
    case GCT_UNKNOWN:
        break;
    }
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid parameter float type.",
                "ProgramProcessor::getParameterMaskByType");
}

int ProgramProcessor::getParameterMaskByFloatCount(int floatCount)
{
    // Masks of the 1 to 4 leading components.
    static constexpr int kLeadingMasks[] = {
        Operand::MASK_X,
        Operand::MASK_X | Operand::MASK_Y,
        Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z,
        Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z | Operand::MASK_W,
    };
    static_assert(std::size(kLeadingMasks) == kFloatsPerSlot, "one mask per float count");

    // Checked before the table is read: a count of 0 would index -1 and a count of 5 would run
    // past the last mask.
    if (floatCount < 1 || floatCount > kFloatsPerSlot)
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid parameter float type.",
                    "ProgramProcessor::getParameterMaskByFloatCount");
    }
    return kLeadingMasks[floatCount - 1];
}

// Sorts texture coordinates into four lists, where list n holds the parameters of n + 1 floats;
// other semantics are ignored. Parameters are appended, so the caller passes an empty table, and
// the merge steps later take them from the back, last declared first.
void ProgramProcessor::buildTexcoordTable(const ShaderParameterList& paramsList,
                                          TexcoordTable& paramsTable)
{
    for (const ParameterPtr& param : paramsList)
    {
        if (param->getSemantic() != Parameter::SEMANTIC_TEXTURE_COORDINATES)
        {
            continue;
        }
        switch (param->getType())
        {
        case GCT_FLOAT1:
            paramsTable[0].push_back(param);
            break;
        case GCT_FLOAT2:
            paramsTable[1].push_back(param);
            break;
        case GCT_FLOAT3:
            paramsTable[2].push_back(param);
            break;
        case GCT_FLOAT4:
            paramsTable[3].push_back(param);
            break;
        default:
            // Texture coordinates of other types never travel in packed slots.
            break;
        }
    }
}

void ProgramProcessor::buildMergeCombinations()
{
    for (const RecipeCounts& counts : kPredefinedRecipes)
    {
        mParamMergeCombinations.emplace_back(counts[0], counts[1], counts[2], counts[3]);
    }
}

// On return the table is empty: what the recipes cannot take is spread over shared slots, and the
// parameters that were cut go to splitParams.
void ProgramProcessor::mergeParameters(TexcoordTable& paramsTable, MergeParameterList& mergedParams,
                                       ShaderParameterList& splitParams)
{
    mergeParametersByPredefinedCombinations(paramsTable, mergedParams);

    if (!isTableEmpty(paramsTable))
    {
        mergeParametersReminders(paramsTable, mergedParams, splitParams);
    }
}

void ProgramProcessor::mergeParametersByPredefinedCombinations(TexcoordTable& paramsTable,
                                                               MergeParameterList& mergedParams)
{
    // The recipe list is filled on first use and then kept, since buildMergeCombinations appends
    // and would double it if run again.
    if (mParamMergeCombinations.empty())
    {
        buildMergeCombinations();
    }

    for (const MergeCombination& combination : mParamMergeCombinations)
    {
        if (isTableEmpty(paramsTable))
        {
            return;
        }
        applyRecipeRepeatedly(combination, paramsTable, mergedParams);
    }

    // Only these two levels let leftovers have slots of their own; at other levels they stay in
    // the table for mergeParametersReminders to pack tightly.
    const OutputPackingLevel packingLevel = mOutputPackingLevel;
    if (packingLevel != OPL_RELAXED && packingLevel != OPL_MODERATE)
    {
        return;
    }

    const size_t float1Count = paramsTable[0].size();
    const size_t float2Count = paramsTable[1].size();
    const size_t float3Count = paramsTable[2].size();

    // The recipe for two float2 has run until it no longer fits, so two or more here would break
    // the assumption that the slot count below rests on.
    if (float2Count > 1)
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid float2 reminder count.",
                    "ProgramProcessor::mergeParametersByPredefinedCombinations");
    }

    // Each float3 and the float2 need a slot. Floats share one: up to three together, or a single
    // one beside the float2. Two float3 and a float2 need 3 slots; a float and a float2 need 1.
    size_t reqSlots = float3Count + float2Count;
    if (float1Count > 0 && float2Count == 0)
    {
        ++reqSlots;
    }
    if (float1Count > 1 && float2Count > 0)
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid float1 reminder count.",
                    "ProgramProcessor::mergeParametersByPredefinedCombinations");
    }

    // Leftovers that do not fit in slots of their own are split by the reminders instead.
    if (mergedParams.size() + reqSlots > static_cast<size_t>(mMaxTexCoordSlots))
    {
        // For example, 7 slots already filled and 2 more needed make 9, which is over a limit of
        // 8.
        return;
    }

    for (const RecipeCounts& counts : kLowEndRecipes)
    {
        if (isTableEmpty(paramsTable))
        {
            return;
        }
        applyRecipeRepeatedly(MergeCombination(counts[0], counts[1], counts[2], counts[3]),
                              paramsTable, mergedParams);
    }
}

// Takes one recipe's worth of parameters out of the table into the slot. All four counts are
// checked before anything is removed, so a false return leaves both table and slot as they were.
bool ProgramProcessor::mergeParametersByCombination(const MergeCombination& combination,
                                                    TexcoordTable& paramsTable,
                                                    MergeParameter* mergedParameter)
{
    for (size_t sizeClass = 0; sizeClass < paramsTable.size(); ++sizeClass)
    {
        if (paramsTable[sizeClass].size() <
            static_cast<size_t>(combination.srcParameterTypeCount[sizeClass]))
        {
            return false;
        }
    }

    // Smaller sizes go in first: for the recipe of a float and a float3, the float gets offset 0
    // and the float3 offset 1. replaceParametersReferences later derives the offsets from this
    // source order.
    for (size_t sizeClass = 0; sizeClass < paramsTable.size(); ++sizeClass)
    {
        ShaderParameterList& curParamList = paramsTable[sizeClass];
        for (int taken = 0; taken < combination.srcParameterTypeCount[sizeClass]; ++taken)
        {
            mergedParameter->addSourceParameter(curParamList.back(),
                                                combination.srcParameterMask[taken]);
            curParamList.pop_back();
        }
    }
    return true;
}

// Packs leftovers into the fewest slots that hold their floats. Three float3 and a float2 are 11
// floats and need (11 + 3) / 4 = 3 slots: each float3 starts one, and the float2 is cut so that
// its x goes to w of the first slot and its y to w of the second.
void ProgramProcessor::mergeParametersReminders(TexcoordTable& paramsTable,
                                                MergeParameterList& mergedParams,
                                                ShaderParameterList& splitParams)
{
    int floatsCount = 0;
    for (size_t sizeClass = 0; sizeClass < paramsTable.size(); ++sizeClass)
    {
        floatsCount += static_cast<int>((sizeClass + 1) * paramsTable[sizeClass].size());
    }
    const int reqSlots = (floatsCount + kFloatsPerSlot - 1) / kFloatsPerSlot;
    const size_t firstSlot = mergedParams.size();

    // First pass: every new slot starts with a whole parameter, the largest ones first.
    for (int slot = 0; slot < reqSlots; ++slot)
    {
        // The index is unsigned, so it is tested before the decrement; the loop can visit 3, 2, 1
        // and 0 and stops without wrapping.
        for (size_t sizeClass = paramsTable.size(); sizeClass-- > 0;)
        {
            ShaderParameterList& curParamList = paramsTable[sizeClass];
            if (!curParamList.empty())
            {
                MergeParameter curMergeParam;
                curMergeParam.addSourceParameter(curParamList.back(), Operand::MASK_ALL);
                curParamList.pop_back();
                mergedParams.push_back(curMergeParam);
                break;
            }
        }
    }
    // Fixed here because the second pass adds no slots; it fills only those from firstSlot up to
    // endSlot and leaves the recipe slots alone.
    const size_t endSlot = mergedParams.size();

    // Second pass: the rest fills the free components of those slots, in pieces where needed.
    for (size_t sizeClass = paramsTable.size(); sizeClass-- > 0;)
    {
        ShaderParameterList& curParamList = paramsTable[sizeClass];
        while (!curParamList.empty())
        {
            const ParameterPtr srcParameter = curParamList.back();
            const int srcFloatCount = getParameterFloatCount(srcParameter->getType());
            const int srcFullMask = getParameterMaskByType(srcParameter->getType());
            int remainingFloats = srcFloatCount;
            int pieces = 0;

            while (remainingFloats > 0)
            {
                const int remainingBefore = remainingFloats;
                for (size_t slot = firstSlot; slot < endSlot && remainingFloats > 0; ++slot)
                {
                    MergeParameter& curMergeParam = mergedParams[slot];
                    const int freeFloats = kFloatsPerSlot - curMergeParam.getUsedFloatCount();
                    if (freeFloats <= 0)
                    {
                        continue;
                    }

                    // A parameter smaller than the gap goes in whole, so its operands can be
                    // redirected straight to the slot. This applies only while no piece of it has
                    // been placed.
                    if (srcFloatCount < freeFloats && pieces == 0)
                    {
                        curMergeParam.addSourceParameter(srcParameter, Operand::MASK_ALL);
                        pieces = 1;
                        remainingFloats -= srcFloatCount;
                    }
                    else
                    {
                        // Takes as many leading components as the slot has free, moved past the
                        // pieces already placed. A float2 meeting one free float gives X << 0 = X,
                        // then in the next slot X << 1 = Y; the full mask drops components the
                        // type lacks.
                        const int pieceMask =
                            (getParameterMaskByFloatCount(freeFloats) << pieces) & srcFullMask;
                        curMergeParam.addSourceParameter(srcParameter, pieceMask);
                        ++pieces;
                        remainingFloats -= std::min(srcFloatCount, freeFloats);
                    }
                }
                // The slots were sized for every float of the table, so a pass always places
                // something; stop rather than spin should that ever not hold.
                if (remainingFloats == remainingBefore)
                {
                    VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Merged parameter floats overflow",
                                "ProgramProcessor::mergeParametersReminders");
                }
            }

            // Only parameters that ended up in several pieces need a local variable to put them
            // together again.
            if (pieces > 1)
            {
                splitParams.push_back(srcParameter);
            }
            curParamList.pop_back();
        }
    }
}

// Each texture coordinate counts as one slot whatever its size: two float2 and a float3 give 3
// slots and 7 floats.
void ProgramProcessor::countVsTexcoordOutputs(Function* function, int& outTexCoordSlots,
                                              int& outTexCoordFloats)
{
    outTexCoordSlots = 0;
    outTexCoordFloats = 0;
    for (const ParameterPtr& param : function->getOutputParameters())
    {
        if (param->getSemantic() == Parameter::SEMANTIC_TEXTURE_COORDINATES)
        {
            ++outTexCoordSlots;
            outTexCoordFloats += getParameterFloatCount(param->getType());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Compaction

bool ProgramProcessor::compactVsOutputs(Function* vsMain, Function* fsMain)
{
    // A refusal ends here with its reason in mRefusal. Folding runs after packing, so that it sees
    // only the scalars that packing left as single-float coordinates.
    if (!packTexcoordOutputs(vsMain, fsMain))
    {
        return false;
    }
    const String& language = getTargetLanguage();
    if (mOutputPackingLevel >= OPL_PACKED && language != "cg" && language != "hlsl")
    {
        foldScalarsIntoColours(vsMain, fsMain);
    }
    return true;
}

// Returns false only when the floats exceed the limit, and true both after packing and when there
// was nothing worth packing. The functions are changed only once a shared slot is certain.
bool ProgramProcessor::packTexcoordOutputs(Function* vsMain, Function* fsMain)
{
    int outTexCoordSlots = 0;
    int outTexCoordFloats = 0;
    countVsTexcoordOutputs(vsMain, outTexCoordSlots, outTexCoordFloats);

    // Packing can save slots but not floats, so this limit is checked first: 36 floats cannot fit
    // in 32 however they are arranged.
    if (outTexCoordFloats > mMaxTexCoordFloats)
    {
        mRefusal = "the vertex program passes " + std::to_string(outTexCoordFloats) +
                   " floats in " + std::to_string(outTexCoordSlots) +
                   " texture coordinates to the fragment program; at most " +
                   std::to_string(mMaxTexCoordFloats) + " are interpolated";
        return false;
    }
    if (outTexCoordSlots <= 1)
    {
        return true;
    }
    if (mOutputPackingLevel == OPL_RELAXED && outTexCoordSlots <= mMaxTexCoordSlots)
    {
        return true;
    }

    TexcoordTable vsOutParamsTable;
    TexcoordTable fsInParamsTable;
    buildTexcoordTable(vsMain->getOutputParameters(), vsOutParamsTable);
    buildTexcoordTable(fsMain->getInputParameters(), fsInParamsTable);

    MergeParameterList vsMergedParamsList;
    ShaderParameterList vsSplitParams;
    mergeParameters(vsOutParamsTable, vsMergedParamsList, vsSplitParams);

    // If each slot holds a single source, packing saves nothing, and returning here leaves both
    // functions untouched.
    const bool anySharedSlot =
        std::any_of(vsMergedParamsList.begin(), vsMergedParamsList.end(),
                    [](const MergeParameter& slot) { return slot.getSourceParameterCount() > 1; });
    if (!anySharedSlot)
    {
        return true;
    }

    MergeParameterList fsMergedParamsList;
    ShaderParameterList fsSplitParams;
    mergeParameters(fsInParamsTable, fsMergedParamsList, fsSplitParams);

    LocalParameterMap vsLocalParamsMap;
    LocalParameterMap fsLocalParamsMap;
    // The order matters. The local copies need the original sources, rebuilding the lists creates
    // the destinations that are still missing, and only then can operands be pointed at them.
    generateLocalSplitParameters(vsMain, GPT_VERTEX_PROGRAM, vsMergedParamsList, vsSplitParams,
                                 vsLocalParamsMap);
    generateLocalSplitParameters(fsMain, GPT_FRAGMENT_PROGRAM, fsMergedParamsList, fsSplitParams,
                                 fsLocalParamsMap);

    rebuildParameterList(vsMain, Operand::OPSEM_OUT, vsMergedParamsList);
    rebuildParameterList(fsMain, Operand::OPSEM_IN, fsMergedParamsList);

    rebuildFunctionInvocations(vsMain->getAtomInstances(), vsMergedParamsList, vsLocalParamsMap);
    rebuildFunctionInvocations(fsMain->getAtomInstances(), fsMergedParamsList, fsLocalParamsMap);

    return true;
}

namespace
{
/// Where a parameter is referenced in a function body: the first and last atom (by position in
/// the sorted body) and, per component bit, the last atom that touches that component.
struct ParameterUses
{
    // Pointers to the operands inside the invocations, so a write through them changes the
    // program; they hold only while no operand list is altered in size.
    std::vector<Operand*> operands;
    size_t firstAtom = std::numeric_limits<size_t>::max();
    /// Last atom touching x, y, z, w (+1; 0 for none).
    std::array<size_t, 4> lastComponentAtom{0, 0, 0, 0};
    /// Components any operand reads or writes, MASK_ALL counting as all four.
    int components = 0;
};

constexpr int kComponentBits[4] = {Operand::MASK_X, Operand::MASK_Y, Operand::MASK_Z,
                                   Operand::MASK_W};

// Walks the atoms in their current order, so the function must be sorted first. A parameter whose
// x is touched by atoms 2 and 5 gets firstAtom 2 and lastComponentAtom[0] 6.
std::map<const Parameter*, ParameterUses> collectUses(Function* function)
{
    std::map<const Parameter*, ParameterUses> uses;
    FunctionAtomInstanceList& atoms = function->getAtomInstances();
    for (size_t position = 0; position < atoms.size(); ++position)
    {
        if (atoms[position]->getFunctionAtomType() != FunctionInvocation::Type)
        {
            continue;
        }
        for (Operand& operand :
             static_cast<FunctionInvocation*>(atoms[position].get())->getOperands())
        {
            ParameterUses& use = uses[operand.getParameter().get()];
            use.operands.push_back(&operand);
            use.firstAtom = std::min(use.firstAtom, position);
            const int mask =
                operand.getMask() == Operand::MASK_ALL
                    ? Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z | Operand::MASK_W
                    : operand.getMask();
            use.components |= mask;
            for (int component = 0; component < 4; ++component)
            {
                if ((mask & kComponentBits[component]) != 0)
                {
                    use.lastComponentAtom[component] = position + 1;
                }
            }
        }
    }
    return uses;
}

ParameterPtr findParameter(const ShaderParameterList& parameters, Parameter::Semantic semantic,
                           int index)
{
    for (const ParameterPtr& parameter : parameters)
    {
        if (parameter->getSemantic() == semantic && parameter->getIndex() == index)
        {
            return parameter;
        }
    }
    return ParameterPtr();
}
} // namespace

// Moves single-float texture coordinates into float4 colour components that the fragment program
// does not use, which frees their slots. A move is made on both sides at once: operands are
// redirected to the colour, and the scalar leaves both parameter lists. Scalars without a fitting
// colour stay as they are.
void ProgramProcessor::foldScalarsIntoColours(Function* vsMain, Function* fsMain)
{
    // The writers sort the bodies the same way; the order of the writes is what matters here.
    vsMain->sortAtomInstances();
    fsMain->sortAtomInstances();
    std::map<const Parameter*, ParameterUses> vsUses = collectUses(vsMain);
    std::map<const Parameter*, ParameterUses> fsUses = collectUses(fsMain);

    struct Host
    {
        ParameterPtr vsParameter;
        ParameterPtr fsParameter;
        // Component bits that the fragment program does not use and no scalar has taken yet.
        int freeComponents;
    };
    std::vector<Host> hosts;
    for (const ParameterPtr& output : vsMain->getOutputParameters())
    {
        if (output->getSemantic() != Parameter::SEMANTIC_COLOR || output->getType() != GCT_FLOAT4)
        {
            continue;
        }
        const ParameterPtr input = findParameter(fsMain->getInputParameters(),
                                                 Parameter::SEMANTIC_COLOR, output->getIndex());
        if (!input)
        {
            continue;
        }
        // A colour input that no invocation mentions counts as fully unused. When x, y and z are
        // used, the free part is W alone.
        const int read = fsUses.count(input.get()) ? fsUses[input.get()].components : 0;
        const int freeComponents =
            (Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z | Operand::MASK_W) & ~read;
        if (freeComponents != 0)
        {
            hosts.push_back({output, input, freeComponents});
        }
    }

    // A copy, since deleteOutputParameter below shrinks the function's own list during the loop.
    const ShaderParameterList outputs = vsMain->getOutputParameters();
    for (const ParameterPtr& scalar : outputs)
    {
        if (scalar->getSemantic() != Parameter::SEMANTIC_TEXTURE_COORDINATES ||
            scalar->getType() != GCT_FLOAT1)
        {
            continue;
        }
        const ParameterPtr fsScalar =
            findParameter(fsMain->getInputParameters(), Parameter::SEMANTIC_TEXTURE_COORDINATES,
                          scalar->getIndex());
        // Stays valid although vsUses[...] in the loop below may insert an entry for a colour,
        // because std::map insertions do not disturb existing elements.
        auto scalarUse = vsUses.find(scalar.get());
        if (!fsScalar || fsScalar->getType() != GCT_FLOAT1 || scalarUse == vsUses.end())
        {
            continue;
        }
        const size_t firstWrite = scalarUse->second.firstAtom;
        for (Host& host : hosts)
        {
            // The highest free component whose last use in the vertex program comes before the
            // scalar's first: what the vertex program writes there earlier stays unread.
            const ParameterUses& hostUse = vsUses[host.vsParameter.get()];
            // Tries w, z, y and x in turn. The stored positions are one higher than the real ones,
            // so <= means strictly earlier: a component last touched by atom 3 is stored as 4 and
            // accepts a scalar first used at atom 4, but not at atom 3. If none fits, component
            // ends at -1.
            int component = 4;
            while (component-- > 0)
            {
                if ((host.freeComponents & kComponentBits[component]) != 0 &&
                    hostUse.lastComponentAtom[component] <= firstWrite)
                {
                    break;
                }
            }
            if (component < 0)
            {
                continue;
            }
            const int mask = kComponentBits[component];
            // Every reference to the scalar, reads included, moves to the colour component, so
            // that no operand is left on a parameter about to be deleted.
            for (Operand* operand : scalarUse->second.operands)
            {
                *operand = Operand(host.vsParameter, operand->getSemantic(), mask);
            }
            // The fragment program may declare the scalar without using it; then only its input is
            // removed.
            if (auto fsUse = fsUses.find(fsScalar.get()); fsUse != fsUses.end())
            {
                for (Operand* operand : fsUse->second.operands)
                {
                    *operand = Operand(host.fsParameter, operand->getSemantic(), mask);
                }
            }
            // Reserves the component, so a second scalar placed in the same colour gets a
            // different one.
            host.freeComponents &= ~mask;
            vsMain->deleteOutputParameter(scalar);
            fsMain->deleteInputParameter(fsScalar);
            break;
        }
    }
}

// Gives each split parameter a local of the same type that replaces it in the body. The vertex
// program copies the local's pieces into the slots in its output packing group; the fragment
// program collects them from the slots in its input packing group. Without split parameters the
// map stays empty.
void ProgramProcessor::generateLocalSplitParameters(Function* function, GpuProgramType progType,
                                                    MergeParameterList& mergedParams,
                                                    ShaderParameterList& splitParams,
                                                    LocalParameterMap& localParamsMap)
{
    if (splitParams.empty())
    {
        return;
    }

    for (const ParameterPtr& splitParameter : splitParams)
    {
        localParamsMap[splitParameter] = function->resolveLocalParameter(
            splitParameter->getSemantic(), splitParameter->getIndex(),
            "lsplit_" + splitParameter->getName(), splitParameter->getType());
    }

    // Runs on across all slots, so that each copy gets its own order number within the group.
    int invocationCounter = 0;
    for (size_t slot = 0; slot < mergedParams.size(); ++slot)
    {
        MergeParameter& curMergeParam = mergedParams[slot];
        for (int src = 0; src < curMergeParam.getSourceParameterCount(); ++src)
        {
            // Only split parameters have a local; sources that went in whole are skipped here and
            // handled by replaceParametersReferences.
            auto localIt = localParamsMap.find(curMergeParam.getSourceParameter(src));
            if (localIt == localParamsMap.end())
            {
                continue;
            }
            const ParameterPtr& localParameter = localIt->second;
            const int slotIndex = static_cast<int>(slot);

            switch (progType)
            {
            case GPT_VERTEX_PROGRAM:
            {
                // For a float2 cut across slots 0 and 1 behind two float3, this yields slot 0 w =
                // local x and slot 1 w = local y. The fragment case uses the same masks in the
                // opposite direction.
                InvocationBuilder(function, kAssignFunction, VertexGroup::kOutputPacking,
                                  invocationCounter++)
                    .in(localParameter, curMergeParam.getSourceParameterMask(src))
                    .out(curMergeParam.getDestinationParameter(Operand::OPSEM_OUT, slotIndex),
                         curMergeParam.getDestinationParameterMask(src));
                break;
            }
            case GPT_FRAGMENT_PROGRAM:
            {
                InvocationBuilder(function, kAssignFunction, FragmentGroup::kInputPacking,
                                  invocationCounter++)
                    .in(curMergeParam.getDestinationParameter(Operand::OPSEM_IN, slotIndex),
                        curMergeParam.getDestinationParameterMask(src))
                    .out(localParameter, curMergeParam.getSourceParameterMask(src));
                break;
            }
            case GPT_GEOMETRY_PROGRAM:
                break;
            }
        }
    }
}

// Swaps the old parameters for the slots. All old ones leave before any slot is added, because
// slots are numbered from 0 and can repeat the index of an old texture coordinate. Parameters that
// are in no slot, such as colours, are not touched.
void ProgramProcessor::rebuildParameterList(Function* function, int paramsUsage,
                                            MergeParameterList& mergedParams)
{
    // A split parameter leaves with its first piece; later pieces find nothing to remove.
    for (MergeParameter& curMergeParam : mergedParams)
    {
        for (int src = 0; src < curMergeParam.getSourceParameterCount(); ++src)
        {
            if (paramsUsage == Operand::OPSEM_OUT)
            {
                function->deleteOutputParameter(curMergeParam.getSourceParameter(src));
            }
            else if (paramsUsage == Operand::OPSEM_IN)
            {
                function->deleteInputParameter(curMergeParam.getSourceParameter(src));
            }
        }
    }

    for (size_t slot = 0; slot < mergedParams.size(); ++slot)
    {
        const int slotIndex = static_cast<int>(slot);
        if (paramsUsage == Operand::OPSEM_OUT)
        {
            // Returns the destination already made for a slot with split pieces, or creates it now
            // for the others.
            function->addOutputParameter(
                mergedParams[slot].getDestinationParameter(Operand::OPSEM_OUT, slotIndex));
        }
        else if (paramsUsage == Operand::OPSEM_IN)
        {
            function->addInputParameter(
                mergedParams[slot].getDestinationParameter(Operand::OPSEM_IN, slotIndex));
        }
    }
}

void ProgramProcessor::rebuildFunctionInvocations(FunctionAtomInstanceList& funcAtomList,
                                                  MergeParameterList& mergedParams,
                                                  LocalParameterMap& localParamsMap)
{
    // One map of the original references serves both rewrites. It is keyed by the old parameters
    // and stays usable because operands are overwritten in place, not moved.
    ParameterOperandMap paramsRefMap;
    buildParameterReferenceMap(funcAtomList, paramsRefMap);
    replaceParametersReferences(mergedParams, paramsRefMap);
    replaceSplitParametersReferences(localParamsMap, paramsRefMap);
}

void ProgramProcessor::buildParameterReferenceMap(FunctionAtomInstanceList& funcAtomList,
                                                  ParameterOperandMap& paramsRefMap)
{
    for (const std::unique_ptr<FunctionAtom>& atom : funcAtomList)
    {
        if (atom->getFunctionAtomType() != FunctionInvocation::Type)
        {
            continue;
        }
        auto* invocation = static_cast<FunctionInvocation*>(atom.get());
        for (Operand& operand : invocation->getOperands())
        {
            paramsRefMap[operand.getParameter().get()].push_back(&operand);
        }
    }
}

// Redirects operands of whole sources to their part of the slot, offset by the floats of the
// sources before them. With a float and a float3 in one slot, a use of the float3's x becomes X <<
// 1 = Y, and a use of all of it becomes YZW.
void ProgramProcessor::replaceParametersReferences(MergeParameterList& mergedParams,
                                                   ParameterOperandMap& paramsRefMap)
{
    for (MergeParameter& curMergeParam : mergedParams)
    {
        int dstComponentOffset = 0;
        for (int src = 0; src < curMergeParam.getSourceParameterCount(); ++src)
        {
            const ParameterPtr& srcParameter = curMergeParam.getSourceParameter(src);
            auto refIt = paramsRefMap.find(srcParameter.get());

            // Pieces of a split parameter are reached through its local, never directly.
            if (refIt != paramsRefMap.end() &&
                curMergeParam.getSourceParameterMask(src) == Operand::MASK_ALL)
            {
                for (Operand* operand : refIt->second)
                {
                    int dstMask;
                    if (operand->getMask() != Operand::MASK_ALL)
                    {
                        dstMask = operand->getMask() << dstComponentOffset;
                    }
                    else if (curMergeParam.getSourceParameterCount() == 1)
                    {
                        // A lone source gives the slot its own type, so the whole slot can be
                        // named without an explicit mask.
                        dstMask = Operand::MASK_ALL;
                    }
                    else
                    {
                        dstMask = getParameterMaskByType(srcParameter->getType())
                                  << dstComponentOffset;
                    }
                    *operand = Operand(curMergeParam.getDestinationParameter(),
                                       operand->getSemantic(), dstMask);
                }
            }
            dstComponentOffset += getParameterFloatCount(srcParameter->getType());
        }
    }
}

// The local has the split parameter's type and layout, so a given mask is kept without a shift;
// MASK_ALL becomes the explicit components of that type.
void ProgramProcessor::replaceSplitParametersReferences(LocalParameterMap& localParamsMap,
                                                        ParameterOperandMap& paramsRefMap)
{
    for (const auto& [splitParameter, localParameter] : localParamsMap)
    {
        auto refIt = paramsRefMap.find(splitParameter.get());
        if (refIt == paramsRefMap.end())
        {
            continue;
        }
        for (Operand* operand : refIt->second)
        {
            const int dstMask = operand->getMask() != Operand::MASK_ALL
                                    ? operand->getMask()
                                    : getParameterMaskByType(splitParameter->getType());
            *operand = Operand(localParameter, operand->getSemantic(), dstMask);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Binding

void ProgramProcessor::bindAutoParameters(Program* program, GpuProgramPtr gpuProgram)
{
    // Without default parameters there is nothing to bind to, and the method returns without an
    // error.
    GpuProgramParametersSharedPtr gpuParams = gpuProgram->getDefaultParameters();
    if (!gpuParams)
    {
        return;
    }

    for (const UniformParameterPtr& uniform : program->getParameters())
    {
        const String& name = uniform->getName();
        const GpuConstantDefinition* definition =
            gpuParams->_findNamedConstantDefinition(name, false);
        if (definition == nullptr)
        {
            // The compiler removed it, or the program never declared it.
            continue;
        }

        // Automatic constants are registered so that the engine supplies their values, with a real
        // or an integer as extra data. The remaining uniforms only have their variability marked.
        if (uniform->isAutoConstantReal())
        {
            gpuParams->setNamedAutoConstantReal(name, uniform->autoConstantType(),
                                                uniform->autoConstantRealData());
        }
        else if (uniform->isAutoConstantInt())
        {
            gpuParams->setNamedAutoConstant(name, uniform->autoConstantType(),
                                            uniform->autoConstantIntData());
        }
        else
        {
            // The stages write this one themselves; the engine must know when it
            // changes.
            definition->variability |= uniform->variability();
            // Constants in the float buffer also carry variability per logical index, so the entry
            // with the same physical index gets the same bits. The search stops at the first
            // match, and samplers are left out because they hold no floats.
            if (!GpuConstantDefinition::isSampler(definition->constType))
            {
                const GpuLogicalBufferStructPtr& floatLogical =
                    gpuParams->getFloatLogicalBufferStruct();
                if (floatLogical)
                {
                    for (const auto& [logicalIndex, indexUse] : floatLogical->map)
                    {
                        if (indexUse.physicalIndex == definition->physicalIndex)
                        {
                            indexUse.variability |= uniform->variability();
                            break;
                        }
                    }
                }
            }
        }
    }
}
} // namespace Vesk::Vantle
