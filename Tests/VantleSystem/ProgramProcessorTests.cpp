// Texture-coordinate packing of the program processors: recipes, reminders and splitting, the
// packed slots and their masks, and the errors of the machinery.

#include "ProcessorTestSupport.h"

#include "VeskException.h"
#include "VeskShaderCGProgramProcessor.h"
#include "VeskShaderParameterFactory.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace ProcessorTest;

namespace
{
/// A texture coordinate named by a letter, with the float count as its type.
ParameterPtr texcoord(const std::string& name, int floatCount)
{
    // The cast relies on the float types having their float count as enumerator value, so 3
    // becomes GCT_FLOAT3. Counts outside 1 to 4 would name some other type.
    return std::make_shared<Parameter>(static_cast<GpuConstantType>(floatCount), name,
                                       Parameter::SEMANTIC_TEXTURE_COORDINATES, 0,
                                       Parameter::CONTENT_NONE);
}

// One row of the packing table: the input sizes, the level to pack with, and the complete result.
// All three expectations describe the same packing, so a changed row needs them changed together.
// For example, float2 A and float2 B under the predefined recipes give the slot "B A", no split
// names and 4 used floats.
struct PackingCase
{
    // Also becomes part of the test name, so a label may repeat only with a different level.
    const char* label;
    OutputPackingLevel level;
    /// Float counts of the parameters, named A, B, C ... in this order.
    std::vector<int> floatCounts;
    // One text per slot, sources in the order they were added. A bare name is a source taken
    // whole; "A.x>w" is the single component x of A placed in the slot's w. So "D A.x>w" holds
    // float3 D in xyz and one float of A in the last component.
    std::vector<std::string> expectedSlots;
    // Names of the parameters whose components were spread over several slots, in the order they
    // were split. With nine float3 these are B, then A.
    std::vector<std::string> expectedSplit;
    /// Used float count of each slot.
    std::vector<int> expectedUsedFloats;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it a row would be printed as raw bytes.
void PrintTo(const PackingCase& packingCase, std::ostream* os)
{
    *os << packingCase.label << " (" << packingLevelName(packingCase.level) << ")";
}

class MergeParametersTest : public PackingTest, public ::testing::WithParamInterface<PackingCase>
{
};

TEST_P(MergeParametersTest, PacksIntoExpectedSlots)
{
    const PackingCase& packingCase = GetParam();

    ShaderParameterList parameters;
    for (size_t i = 0; i < packingCase.floatCounts.size(); ++i)
    {
        // Letters follow the position in the input: index 0 is A, index 8 is I. The expected texts
        // depend on this naming.
        parameters.push_back(texcoord(std::string(1, char('A' + i)), packingCase.floatCounts[i]));
    }

    CGProgramProcessor processor;
    processor.setOutputPackingLevel(packingCase.level);
    ProgramProcessor::TexcoordTable table;
    // Sorts the parameters into one list per float count. Merging works on these lists, not on the
    // original parameter list.
    ProgramProcessor::buildTexcoordTable(parameters, table);
    ProgramProcessor::MergeParameterList slots;
    ShaderParameterList split;
    // Takes parameters out of the table until nothing is left. Four float3 show the effect of the
    // level: moderate gives each its own slot, 4 slots of 3 floats, while tight breaks A into x, y
    // and z to fill the free w of D, C and B, which makes 3 full slots. Nine float3 are 27 floats:
    // splitting B and A fills six slots, and C keeps the seventh with 3 floats.
    processor.mergeParameters(table, slots, split);

    EXPECT_EQ(describeSlots(slots), packingCase.expectedSlots);
    EXPECT_EQ(names(split), packingCase.expectedSplit);
    std::vector<int> usedFloats;
    for (const ProgramProcessor::MergeParameter& slot : slots)
    {
        usedFloats.push_back(slot.getUsedFloatCount());
    }
    EXPECT_EQ(usedFloats, packingCase.expectedUsedFloats);
    // A parameter still listed here would have been left out of the slots without any error.
    for (const ShaderParameterList& list : table)
    {
        EXPECT_TRUE(list.empty()) << "every parameter is packed";
    }
}

// The last parameter of a size is taken first, so slots list sources back to front.
const PackingCase kPackingCases[] = {
    {"float2 A, float2 B, float3 C, float1 D",
     OPL_RELAXED,
     {2, 2, 3, 1},
     {"D C", "B A"},
     {},
     {4, 4}},
    {"four float3 split one",
     OPL_TIGHT,
     {3, 3, 3, 3},
     {"D A.x>w", "C A.y>w", "B A.z>w"},
     {"A"},
     {4, 4, 4}},
    {"four float3 split one",
     static_cast<OutputPackingLevel>(3),
     {3, 3, 3, 3},
     {"D A.x>w", "C A.y>w", "B A.z>w"},
     {"A"},
     {4, 4, 4}},
    {"four float3 keep own slots",
     OPL_MODERATE,
     {3, 3, 3, 3},
     {"D", "C", "B", "A"},
     {},
     {3, 3, 3, 3}},
    {"float3 float3 float2 float1", OPL_RELAXED, {3, 3, 2, 1}, {"D B", "A", "C"}, {}, {4, 3, 2}},
    {"float3 float3 float2 float1", OPL_MODERATE, {3, 3, 2, 1}, {"D B", "A", "C"}, {}, {4, 3, 2}},
    {"float3 float3 float2 float1", OPL_TIGHT, {3, 3, 2, 1}, {"D B", "A", "C"}, {}, {4, 3, 2}},
    {"empty table", OPL_TIGHT, {}, {}, {}, {}},
    {"three float2", OPL_MODERATE, {2, 2, 2}, {"C B", "A"}, {}, {4, 2}},
    {"nine float2",
     OPL_RELAXED,
     {2, 2, 2, 2, 2, 2, 2, 2, 2},
     {"I H", "G F", "E D", "C B", "A"},
     {},
     {4, 4, 4, 4, 2}},
    {"five float1", OPL_MODERATE, {1, 1, 1, 1, 1}, {"E D C B", "A"}, {}, {4, 1}},
    {"two float1 beside a float2", OPL_MODERATE, {1, 1, 2}, {"B A C"}, {}, {4}},
    {"float4 stays whole", OPL_TIGHT, {4, 1}, {"A", "B"}, {}, {4, 1}},
    {"float2 split over float3 slots",
     OPL_TIGHT,
     {2, 3, 3, 3},
     {"D A.x>w", "C A.y>w", "B"},
     {"A"},
     {4, 4, 3}},
    {"float2 beside float3 slots",
     OPL_RELAXED,
     {2, 3, 3, 3},
     {"D", "C", "B", "A"},
     {},
     {3, 3, 3, 2}},
    {"float1 and float2 leftovers under tight",
     OPL_TIGHT,
     {1, 1, 1, 2},
     {"C B D", "A"},
     {},
     {4, 1}},
    // Nine float3 do not fit in slots of their own even when relaxed: two get split.
    {"nine float3",
     OPL_RELAXED,
     {3, 3, 3, 3, 3, 3, 3, 3, 3},
     {"I B.x>w", "H B.y>w", "G B.z>w", "F A.x>w", "E A.y>w", "D A.z>w", "C"},
     {"B", "A"},
     {4, 4, 4, 4, 4, 4, 3}},
};

// Builds the suffix of each test name. The level comes first because the same label appears under
// several levels and GoogleTest requires unique names.
std::string packingCaseName(const ::testing::TestParamInfo<PackingCase>& info)
{
    std::string name = std::string(packingLevelName(info.param.level)) + "_";
    for (const char* c = info.param.label; *c != 0; ++c)
    {
        // Test names may hold only letters, digits and underscores, so "float4 stays whole"
        // becomes "float4_stays_whole". The cast to unsigned char is needed because isalnum is
        // undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Packing, MergeParametersTest, ::testing::ValuesIn(kPackingCases),
                         packingCaseName);

// Destination components are handed out in the order of the calls, whatever source component is
// asked for. A takes x and y, then B's y lands in z and C's x in w, which makes 2 + 1 + 1 = 4
// floats.
TEST(MergeParameter, AddsWholeSourcesAndPartsAtTheNextFreeComponents)
{
    ProgramProcessor::MergeParameter slot;
    slot.addSourceParameter(texcoord("A", 2), Operand::MASK_ALL);
    // A single-component mask counts as one float, although B itself has three.
    slot.addSourceParameter(texcoord("B", 3), Operand::MASK_Y);
    slot.addSourceParameter(texcoord("C", 3), Operand::MASK_X);

    EXPECT_EQ(slot.getSourceParameterCount(), 3);
    EXPECT_EQ(slot.getUsedFloatCount(), 4);
    // A source added whole reports MASK_ALL as its destination mask, not the components it
    // occupies.
    EXPECT_EQ(slot.getDestinationParameterMask(0), Operand::MASK_ALL);
    EXPECT_EQ(slot.getDestinationParameterMask(1), Operand::MASK_Z);
    EXPECT_EQ(slot.getDestinationParameterMask(2), Operand::MASK_W);
    EXPECT_EQ(describeSlot(slot), "A B.y>z C.x>w");
}

// The destination parameter is made on the first request, from the floats used so far. Three
// floats requested as output 5 give the type GCT_FLOAT3 and the name "oTexcoord3_5": direction
// letter, float count, then index.
TEST(MergeParameter, DestinationFollowsUsedFloatsAndTheRequestedIndex)
{
    ProgramProcessor::MergeParameter slot;
    slot.addSourceParameter(texcoord("A", 3), Operand::MASK_ALL);

    const ParameterPtr output = slot.getDestinationParameter(Operand::OPSEM_OUT, 5);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->getName(), "oTexcoord3_5");
    EXPECT_EQ(output->getType(), GCT_FLOAT3);
    EXPECT_EQ(output->getIndex(), 5);
    EXPECT_EQ(output->getSemantic(), Parameter::SEMANTIC_TEXTURE_COORDINATES);
    // Later requests return the first destination, whatever they ask for.
    EXPECT_EQ(slot.getDestinationParameter(Operand::OPSEM_IN, 1), output);

    // A separate slot is needed for the input direction, because the first one already holds its
    // output parameter.
    ProgramProcessor::MergeParameter inputSlot;
    inputSlot.addSourceParameter(texcoord("A", 1), Operand::MASK_ALL);
    EXPECT_EQ(inputSlot.getDestinationParameter(Operand::OPSEM_IN, 0)->getName(), "iTexcoord1_0");

    ProgramProcessor::MergeParameter emptySlot;
    EXPECT_FALSE(emptySlot.getDestinationParameter(Operand::OPSEM_OUT, 0))
        << "no float count, no texture-coordinate type";
    // The call without arguments only returns the stored destination, here the one made by the
    // input request above.
    EXPECT_FALSE(inputSlot.getDestinationParameter() == nullptr);
}

// Clearing has to drop the cached destination along with the sources; otherwise a reused slot
// would hand out a parameter sized for its earlier content.
TEST(MergeParameter, ClearEmptiesTheSlot)
{
    ProgramProcessor::MergeParameter slot;
    slot.addSourceParameter(texcoord("A", 4), Operand::MASK_ALL);
    slot.getDestinationParameter(Operand::OPSEM_OUT, 0);
    // Copied after the destination exists, so the copy must keep both its source and its
    // destination when the original is cleared.
    ProgramProcessor::MergeParameter copy = slot;
    slot.clear();

    EXPECT_EQ(slot.getSourceParameterCount(), 0);
    EXPECT_EQ(slot.getUsedFloatCount(), 0);
    EXPECT_FALSE(slot.getDestinationParameter());
    EXPECT_EQ(copy.getSourceParameterCount(), 1) << "copies are independent values";
    EXPECT_TRUE(copy.getDestinationParameter());
}

// Runs the operation and compares number, description and source of the Exception it throws.
// Returning normally is recorded as a failure, and an exception of another type is not caught
// here. The operation is a template parameter so that lambdas with any captures can be passed.
template <class Operation>
void expectError(Operation operation, int number, const std::string& description,
                 const std::string& source)
{
    try
    {
        operation();
        ADD_FAILURE() << "expected " << description;
    }
    catch (const Exception& e)
    {
        EXPECT_EQ(e.getNumber(), number);
        EXPECT_EQ(e.getDescription(), description);
        EXPECT_EQ(e.getSource(), source);
    }
}

// The two limits leave the slot in different states. A fifth source is refused before it is
// stored, so the count stays 4. Too many floats, here 3 + 2 = 5, are noticed after the source is
// stored, so the count is already 2 when the error arrives.
TEST(MergeParameter, OverflowErrors)
{
    ProgramProcessor::MergeParameter fullSlot;
    for (const char* name : {"A", "B", "C", "D"})
    {
        fullSlot.addSourceParameter(texcoord(name, 1), Operand::MASK_ALL);
    }
    expectError([&] { fullSlot.addSourceParameter(texcoord("E", 1), Operand::MASK_ALL); },
                Exception::ERR_INTERNAL_ERROR, "Merged parameter source parameters overflow",
                "MergeParameter::addSourceParameter");
    EXPECT_EQ(fullSlot.getSourceParameterCount(), 4);

    ProgramProcessor::MergeParameter wideSlot;
    wideSlot.addSourceParameter(texcoord("A", 3), Operand::MASK_ALL);
    expectError([&] { wideSlot.addSourceParameter(texcoord("B", 2), Operand::MASK_ALL); },
                Exception::ERR_INTERNAL_ERROR, "Merged parameter floats overflow",
                "MergeParameter::addSourceParameter");
    EXPECT_EQ(wideSlot.getSourceParameterCount(), 2) << "the overflowing source stays added";
}

TEST(ProgramProcessorTypes, FloatCountsAndMasks)
{
    const GpuConstantType types[] = {GCT_FLOAT1, GCT_FLOAT2, GCT_FLOAT3, GCT_FLOAT4};
    // Each further component adds the next higher bit, starting from 2: 2 + 4 = 6, 6 + 8 = 14, 14
    // + 16 = 30.
    const int masks[] = {2, 6, 14, 30};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ProgramProcessor::getParameterFloatCount(types[i]), i + 1);
        EXPECT_EQ(ProgramProcessor::getParameterMaskByType(types[i]), masks[i]);
        EXPECT_EQ(ProgramProcessor::getParameterMaskByFloatCount(i + 1), masks[i]);
    }

    const std::string invalid = "Invalid parameter float type.";
    expectError([] { ProgramProcessor::getParameterFloatCount(GCT_MATRIX_4X4); },
                Exception::ERR_INVALIDPARAMS, invalid, "ProgramProcessor::getParameterFloatCount");
    expectError([] { ProgramProcessor::getParameterMaskByType(GCT_SAMPLER2D); },
                Exception::ERR_INVALIDPARAMS, invalid, "ProgramProcessor::getParameterMaskByType");
    // The nearest counts on either side of the valid range 1 to 4.
    for (int count : {0, 5})
    {
        expectError([count] { ProgramProcessor::getParameterMaskByFloatCount(count); },
                    Exception::ERR_INVALIDPARAMS, invalid,
                    "ProgramProcessor::getParameterMaskByFloatCount");
    }
}

// A parameter needs both the texture-coordinate semantic and a float type to enter the table. M
// has the semantic but is a matrix, and L is a float2 without the semantic, so both are left out.
// The list index is the float count minus one: float2 goes to table[1], float4 to table[3].
TEST(ProgramProcessorTable, KeepsOnlyFloatTextureCoordinatesInOrder)
{
    const ShaderParameterList parameters = {
        texcoord("A", 2),
        ParameterFactory::createOutPosition(0),
        texcoord("B", 4),
        std::make_shared<Parameter>(GCT_MATRIX_4X4, "M", Parameter::SEMANTIC_TEXTURE_COORDINATES, 0,
                                    Parameter::CONTENT_NONE),
        texcoord("C", 2),
        std::make_shared<Parameter>(GCT_FLOAT2, "L", Parameter::SEMANTIC_NONE, 0,
                                    Parameter::CONTENT_NONE),
    };
    ProgramProcessor::TexcoordTable table;
    ProgramProcessor::buildTexcoordTable(parameters, table);

    EXPECT_TRUE(table[0].empty());
    EXPECT_EQ(names(table[1]), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(table[2].empty());
    EXPECT_EQ(names(table[3]), (std::vector<std::string>{"B"}));
}

// A recipe is applied completely or not at all. Asking for two float2 when only A is there returns
// false and leaves table and slot untouched, so the caller can go on to another recipe with the
// same table. Asking for one then moves A into the slot.
TEST(ProgramProcessorCombination, RefusesWithoutChangeWhenTooFewParameters)
{
    ProgramProcessor::TexcoordTable table;
    table[1] = {texcoord("A", 2)};
    ProgramProcessor::MergeParameter slot;

    EXPECT_FALSE(ProgramProcessor::mergeParametersByCombination(
        ProgramProcessor::MergeCombination(0, 2, 0, 0), table, &slot));
    EXPECT_EQ(table[1].size(), 1u);
    EXPECT_EQ(slot.getSourceParameterCount(), 0);

    EXPECT_TRUE(ProgramProcessor::mergeParametersByCombination(
        ProgramProcessor::MergeCombination(0, 1, 0, 0), table, &slot));
    EXPECT_TRUE(table[1].empty());
    EXPECT_EQ(describeSlot(slot), "A");
}

// A plain TEST without the fixture, because the fallback to relaxed is only reached while no
// generator exists. The assertion stops the test if one is still alive from elsewhere.
TEST(ProgramProcessorPackingLevel, RelaxedWithoutAGenerator)
{
    ASSERT_EQ(ShaderGenerator::getSingletonPtr(), nullptr);
    EXPECT_EQ(getCurrentOutputPackingLevel(), OPL_RELAXED);
}

TEST_F(PackingTest, LevelIsTheGeneratorsSettingRelaxedInitially)
{
    EXPECT_EQ(ShaderGenerator::getSingleton().getOutputPackingLevel(), OPL_RELAXED);
    EXPECT_EQ(getCurrentOutputPackingLevel(), OPL_RELAXED);
    setPackingLevel(OPL_TIGHT);
    EXPECT_EQ(getCurrentOutputPackingLevel(), OPL_TIGHT);
}

// Each recipe fills a slot exactly: 1 + 3, 1 + 1 + 2, four times 1, 2 + 2, and 4 alone. The order
// is part of the result, since an earlier recipe takes its parameters before a later one sees
// them. The limit of 32 floats is 8 slots of 4.
TEST(ProgramProcessorCombination, PredefinedRecipesAreBuiltOnFirstUse)
{
    CGProgramProcessor processor;
    EXPECT_TRUE(processor.getMergeCombinations().empty());
    EXPECT_EQ(processor.getMaxTexCoordSlots(), 8);
    EXPECT_EQ(processor.getMaxTexCoordFloats(), 32);

    ProgramProcessor::TexcoordTable table;
    ProgramProcessor::MergeParameterList slots;
    // An empty table is enough to trigger building the recipes, and it must not produce any slot.
    processor.mergeParametersByPredefinedCombinations(table, slots);

    const std::vector<std::vector<int>> expected = {
        {1, 0, 1, 0}, {2, 1, 0, 0}, {4, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 1}};
    // Has to be an assertion that stops the test, since the loop indexes the recipes by the
    // expected size.
    ASSERT_EQ(processor.getMergeCombinations().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ProgramProcessor::MergeCombination& recipe = processor.getMergeCombinations()[i];
        EXPECT_EQ(std::vector<int>(recipe.srcParameterTypeCount, recipe.srcParameterTypeCount + 4),
                  expected[i]);
        // The predefined recipes take whole parameters only; none of them splits a source.
        EXPECT_EQ(std::vector<int>(recipe.srcParameterMask, recipe.srcParameterMask + 4),
                  std::vector<int>(4, Operand::MASK_ALL));
    }
    EXPECT_TRUE(slots.empty());
}
} // namespace
