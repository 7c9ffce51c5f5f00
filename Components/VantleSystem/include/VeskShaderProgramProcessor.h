#pragma once
// The per-language work around GPU program creation, and the machinery every language shares:
// packing of the vertex program's texture-coordinate outputs into four-float interpolator slots,
// and binding of a program's uniforms to the parameter block of its GPU program.
//
// The program manager keeps one processor per target language. For every program set it calls
// preCreateGpuPrograms once both CPU programs are complete (false fails the creation), creates the
// vertex and then the fragment GPU program (calling preLoadGpuProgram on each new one before
// loading it), and then calls postCreateGpuPrograms, whose result is the result of the whole
// creation.

#include "VeskShaderPrerequisites.h"

#include "VeskGpuProgramParams.h"

#include <array>
#include <map>
#include <utility>

namespace Vesk::Vantle
{
/// How tightly the vertex program's texture-coordinate outputs are packed. The shader generator
/// holds the level (initially OPL_RELAXED); the program manager gives each processor the level
/// of the programs it creates.
enum OutputPackingLevel
{
    /// Pack only when the outputs need more than the 8 interpolator slots; parameters the
    /// predefined recipes leave keep slots of their own when they fit.
    OPL_RELAXED = 0,
    /// Pack as soon as there are two outputs; leftovers keep slots of their own when they fit.
    OPL_MODERATE = 1,
    /// Pack as soon as there are two outputs; leftovers are split across the slots.
    OPL_TIGHT = 2,
    /// Pack as OPL_TIGHT does, then move every one-float output that still has a slot of its own
    /// (the fog factor or depth, for one) into a component of a colour output that the fragment
    /// program never reads (the specular colour's alpha), as a hand-written program packs
    /// them. Colours are plain interpolated varyings only in the GLSL languages; Cg and HLSL
    /// programs, whose colour interpolators may be clamped, pack as at OPL_TIGHT. Any level
    /// above this one packs like it.
    OPL_PACKED = 3
};

/// The shader generator's setting, or OPL_RELAXED while no generator exists (defined with the
/// generator, which holds the level).
OutputPackingLevel getCurrentOutputPackingLevel();

class ProgramProcessor
{
public:
    /// A packing recipe: how many parameters of one to four floats (index 0 to 3) it takes, and
    /// the source mask given to the k-th parameter taken of a size.
    struct MergeCombination
    {
        MergeCombination(int oneFloatCount, int twoFloatCount, int threeFloatCount,
                         int fourFloatCount);

        int srcParameterTypeCount[4];
        int srcParameterMask[4];
    };
    using MergeCombinationList = std::vector<MergeCombination>;

    /// One packed four-float slot: the parameters (or parts of them) it carries and where in the
    /// slot each of them lives. A value type; copies share the parameters.
    class MergeParameter
    {
    public:
        MergeParameter();

        /// Adds a whole source (mask MASK_ALL) or the components of a source that the mask names.
        /// Throws once the slot holds four sources or more than four floats (the source that
        /// overflows the floats stays added).
        void addSourceParameter(ParameterPtr parameter, int mask);

        int getSourceParameterCount() const { return mSrcParameterCount; }
        const ParameterPtr& getSourceParameter(int index) const { return mSrcParameter[index]; }
        /// MASK_ALL for a whole source, else the source components this slot carries.
        int getSourceParameterMask(int index) const { return mSrcParameterMask[index]; }
        /// MASK_ALL for a whole source, else the slot components that hold the carried part.
        int getDestinationParameterMask(int index) const { return mDstParameterMask[index]; }
        int getUsedFloatCount() const { return mUsedFloatCount; }

        /// The packed texture coordinate, created on the first request as an input (OPSEM_IN) or
        /// an output (OPSEM_OUT) of the given texture-coordinate index; later requests return it
        /// whatever they ask.
        ParameterPtr& getDestinationParameter(int usage, int index);
        /// The destination as created so far; empty before the first request.
        const ParameterPtr& getDestinationParameter() const { return mDstParameter; }

        void clear();

    protected:
        /// The type follows the used float count (GCT_UNKNOWN outside 1 to 4); names come from
        /// the parameter factory. Other usages than OPSEM_IN and OPSEM_OUT create nothing.
        void createDestinationParameter(int usage, int index);

    private:
        ParameterPtr mDstParameter;
        ParameterPtr mSrcParameter[4];
        int mSrcParameterMask[4];
        int mDstParameterMask[4];
        int mSrcParameterCount;
        int mUsedFloatCount;
    };
    using MergeParameterList = std::vector<MergeParameter>;

    /// Texture-coordinate parameters by float count: list 0 holds one-float parameters, list 3
    /// four-float ones, each in the order found. Packing takes from the back.
    using TexcoordTable = std::array<ShaderParameterList, 4>;
    /// Split parameter → the local that replaces it in the function body.
    using LocalParameterMap = std::map<ParameterPtr, ParameterPtr>;
    /// Parameter (by identity) → the operands that reference it, in the order found.
    using ParameterOperandMap = std::map<const Parameter*, std::vector<Operand*>>;

    ProgramProcessor();
    virtual ~ProgramProcessor();

    ProgramProcessor(const ProgramProcessor&) = delete;
    ProgramProcessor& operator=(const ProgramProcessor&) = delete;

    /// The language the processor serves ("cg", "glsl", "hlsl"); the program manager's key.
    virtual const String& getTargetLanguage() const = 0;
    /// Runs once both CPU programs of the set are complete; false fails the creation, with the
    /// reason in takeRefusal().
    virtual bool preCreateGpuPrograms(ProgramSet* programSet) = 0;
    /// Runs once both GPU programs exist; its result is the result of the creation.
    virtual bool postCreateGpuPrograms(ProgramSet* programSet) = 0;
    /// Runs on each new GPU program of the set before it is loaded, so that its load has what it
    /// needs (GLSL: the library programs it links with, so that it links once). A program found
    /// by its name is loaded already and does not come here. The base version does nothing.
    virtual void preLoadGpuProgram(Program* program, const GpuProgramPtr& gpuProgram) {}

    /// The level compactVsOutputs packs with; OPL_RELAXED until set.
    void setOutputPackingLevel(OutputPackingLevel level) { mOutputPackingLevel = level; }
    OutputPackingLevel getOutputPackingLevel() const { return mOutputPackingLevel; }

    /// Packs the vertex texture-coordinate outputs and the matching fragment inputs into shared
    /// slots when the packing level asks for it (at OPL_PACKED one-float ones into free colour
    /// components too), rewriting both entry functions in place. False
    /// only when the outputs exceed the 32 interpolator floats, saying so in takeRefusal().
    virtual bool compactVsOutputs(Function* vsMain, Function* fsMain);
    /// The texture-coordinate part of compactVsOutputs: everything it does below OPL_PACKED.
    bool packTexcoordOutputs(Function* vsMain, Function* fsMain);
    /// Why the last refused creation was refused, emptied by the call; empty when no reason
    /// was given.
    String takeRefusal() { return std::exchange(mRefusal, String()); }

    // ---- float counts and masks of the float1 to float4 types; other types throw ----
    static int getParameterFloatCount(GpuConstantType type);
    static int getParameterMaskByType(GpuConstantType type);
    static int getParameterMaskByFloatCount(int floatCount);

    // ---- packing ----
    /// Sorts the float1 to float4 texture coordinates of the list into the table; everything
    /// else is skipped.
    static void buildTexcoordTable(const ShaderParameterList& paramsList,
                                   TexcoordTable& paramsTable);
    /// Fills the predefined recipe list.
    void buildMergeCombinations();
    /// The predefined recipes, then the reminders for whatever they leave.
    void mergeParameters(TexcoordTable& paramsTable, MergeParameterList& mergedParams,
                         ShaderParameterList& splitParams);
    /// Each predefined recipe as often as it fits, then (relaxed and moderate levels) the low-end
    /// recipes that give leftovers slots of their own, when those fit in the slot limit.
    void mergeParametersByPredefinedCombinations(TexcoordTable& paramsTable,
                                                 MergeParameterList& mergedParams);
    /// Applies one recipe once into the slot; false, changing nothing, when the table holds too
    /// few parameters of some size.
    static bool mergeParametersByCombination(const MergeCombination& combination,
                                             TexcoordTable& paramsTable,
                                             MergeParameter* mergedParameter);
    /// Packs what the recipes left into the fewest slots, splitting parameters across the free
    /// components of those slots; split parameters go to the split list.
    void mergeParametersReminders(TexcoordTable& paramsTable, MergeParameterList& mergedParams,
                                  ShaderParameterList& splitParams);
    /// Slot and float count of the function's texture-coordinate outputs.
    static void countVsTexcoordOutputs(Function* function, int& outTexCoordSlots,
                                       int& outTexCoordFloats);

    // ---- compaction, applied to one entry function ----
    /// Creates the locals of split parameters and the "FFP_Assign" invocations that move them
    /// out of (vertex) or into (fragment) the slots.
    static void generateLocalSplitParameters(Function* function, GpuProgramType progType,
                                             MergeParameterList& mergedParams,
                                             ShaderParameterList& splitParams,
                                             LocalParameterMap& localParamsMap);
    /// Replaces the packed parameters of the outputs (OPSEM_OUT) or inputs (OPSEM_IN) by the
    /// slots' destinations, indexed by slot position.
    static void rebuildParameterList(Function* function, int paramsUsage,
                                     MergeParameterList& mergedParams);
    /// Redirects the operands of packed parameters to the slots and of split ones to their locals.
    static void rebuildFunctionInvocations(FunctionAtomInstanceList& funcAtomList,
                                           MergeParameterList& mergedParams,
                                           LocalParameterMap& localParamsMap);
    static void buildParameterReferenceMap(FunctionAtomInstanceList& funcAtomList,
                                           ParameterOperandMap& paramsRefMap);
    static void replaceParametersReferences(MergeParameterList& mergedParams,
                                            ParameterOperandMap& paramsRefMap);
    static void replaceSplitParametersReferences(LocalParameterMap& localParamsMap,
                                                 ParameterOperandMap& paramsRefMap);
    /// OPL_PACKED: moves the one-float texture-coordinate outputs (and the matching fragment
    /// inputs) into the components of colour outputs that the fragment program leaves unread and
    /// the vertex program has finished writing before the one-float value is first written.
    static void foldScalarsIntoColours(Function* vsMain, Function* fsMain);

    // ---- binding ----
    /// Registers the program's auto-constants with the GPU program's default parameters and
    /// merges the variability of the other uniforms into their constant definitions. Uniforms
    /// the GPU program does not declare are skipped.
    static void bindAutoParameters(Program* program, GpuProgramPtr gpuProgram);

    const MergeCombinationList& getMergeCombinations() const { return mParamMergeCombinations; }
    int getMaxTexCoordSlots() const { return mMaxTexCoordSlots; }
    int getMaxTexCoordFloats() const { return mMaxTexCoordFloats; }

protected:
    /// Built on the first packing and kept.
    MergeCombinationList mParamMergeCombinations;
    /// Texture-coordinate interpolators the vertex program may output.
    int mMaxTexCoordSlots;
    /// Floats those interpolators hold together.
    int mMaxTexCoordFloats;
    /// The reason of the last refusal, until taken.
    String mRefusal;
    OutputPackingLevel mOutputPackingLevel = OPL_RELAXED;
};
} // namespace Vesk::Vantle
