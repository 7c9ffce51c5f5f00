/*
 * Covers how shader parameters become text and how uniforms reach a GPU parameter block. Constants
 * print their value, compared with stream output over a wide range of floats, while other
 * parameters print their name. Auto-constant uniforms take name and type from a table, which is
 * checked for order, gaps and agreement with the engine's own definitions. Binding looks the
 * uniform's name up in a block and keeps the physical index, and setValue then writes floats
 * there. The block's version shows whether a write changed anything.
 */
#include "VantleTestSupport.h"
#include "VeskShaderParameter.h"
#include "VeskShaderParameterFactory.h"
#include "VeskShaderSourceText.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

using namespace Vesk;
using namespace Vesk::Vantle;
using ACT = GpuProgramParameters::AutoConstantType;

namespace
{
// Converting -1 to size_t gives the largest value, which a uniform reports as its physical index
// until a bind succeeds.
constexpr size_t unbound = static_cast<size_t>(-1);

// The unsigned parameter selects the constructor for an integer datum rather than the one for a
// float. Taking the type as an int lets tests pass numbers that have no table entry, such as 81.
UniformParameter autoInt(int type, unsigned int datum)
{
    return UniformParameter(static_cast<ACT>(type), datum);
}
} // namespace

// A single float gets ".0" when its text has no point, so 1 prints as "1.0". Vector components do
// not: (1, 0.5) prints as "1,0.5", with no type name or brackets around it. Six significant digits
// turn one third into "0.333333".
TEST(ConstParameter, LiteralTextIsGeneralNotationWithoutConstructor)
{
    struct Case
    {
        ParameterPtr constant;
        const char* text;
        GpuConstantType type;
    } cases[] = {
        {ParameterFactory::createConstParamFloat(1.0f), "1.0", GCT_FLOAT1},
        {ParameterFactory::createConstParamFloat(0.5f), "0.5", GCT_FLOAT1},
        {ParameterFactory::createConstParamFloat(-2.0f), "-2.0", GCT_FLOAT1},
        {ParameterFactory::createConstParamFloat(0.25f), "0.25", GCT_FLOAT1},
        {ParameterFactory::createConstParamFloat(1.0f / 3.0f), "0.333333", GCT_FLOAT1},
        {ParameterFactory::createConstParamVector2(Vector2(1, 0.5f)), "1,0.5", GCT_FLOAT2},
        {ParameterFactory::createConstParamVector3(Vector3(0, -1, 2.5f)), "0,-1,2.5", GCT_FLOAT3},
        {ParameterFactory::createConstParamVector4(Vector4(1, 2, 3, 4)), "1,2,3,4", GCT_FLOAT4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.constant->toString(), c.text);
        EXPECT_TRUE(c.constant->isConstParameter());
        EXPECT_EQ(c.constant->getType(), c.type);
        // Constants share this fixed name, so toString has to return the literal instead of the
        // name, as it does for other parameters.
        EXPECT_EQ(c.constant->getName(), "Constant");
        EXPECT_EQ(c.constant->getSemantic(), Parameter::SEMANTIC_NONE);
        EXPECT_EQ(c.constant->getIndex(), 0);
        EXPECT_EQ(c.constant->getContent(), Parameter::CONTENT_NONE);
    }
}

// Literals used to be formatted by a stream; the faster formatting must give the same bytes for
// every float, including the ones whose text has an exponent or no digits at all.
TEST(ConstParameter, LiteralTextIsTheStreamsSixDigitGeneralNotation)
{
    // This is the reference formatter. Each call makes a new stream, so no flags or precision
    // carry over from one value to the next.
    const auto streamText = [](float value)
    {
        std::ostringstream os;
        os.precision(6);
        os << value;
        return os.str();
    };
    // The picks sit where the notation changes. 1.5e-4 still prints as "0.00015" but 1e-5 becomes
    // "1e-05"; 123456.7 rounds to "123457", while 1234567 needs an exponent, "1.23457e+06". The
    // sweep below adds 79 exponents times 4 mantissas to these 17 values, 333 in all. Its low end
    // is subnormal, and at exponent 38 the two larger mantissas overflow to infinity.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.1f,
                                 1e-5f,
                                 1.5e-4f,
                                 123456.7f,
                                 999999.5f,
                                 1234567.0f,
                                 1e10f,
                                 -3.25e-12f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // A sweep over many magnitudes and mantissas.
    for (int exponent = -40; exponent <= 38; ++exponent)
        for (float mantissa : {1.0f, 1.23456789f, -4.999995f, 9.9999996f})
            values.push_back(mantissa * std::pow(10.0f, float(exponent)));

    for (float value : values)
    {
        const std::string expected = streamText(value);
        SCOPED_TRACE(expected);
        // realText gives the bare stream text; the ".0" belongs to single float constants and is
        // added on top of it.
        EXPECT_EQ(SourceText::realText(value), expected);
        // A literal without "." gets ".0", so that it never reads as an integer.
        const std::string literal =
            expected.find('.') == std::string::npos ? expected + ".0" : expected;
        EXPECT_EQ(ParameterFactory::createConstParamFloat(value)->toString(), literal);
        // A vector component keeps the bare text, so a value of 1 gives "1,2" here although the
        // single literal is "1.0".
        EXPECT_EQ(ParameterFactory::createConstParamVector2(Vector2(value, 2))->toString(),
                  expected + ",2");
    }
}

TEST(ConstParameter, KeepsItsValue)
{
    ParameterPtr constant = ParameterFactory::createConstParamVector3(Vector3(1, 2, 3));
    // The factory returns the base type, so reading the value needs a cast to the concrete class.
    // The pointer is borrowed from constant, which stays alive to the end of the test.
    auto* vec3 = dynamic_cast<ConstParameterVec3*>(constant.get());
    ASSERT_NE(vec3, nullptr);
    EXPECT_EQ(vec3->getValue().y, 2.0f);
    auto* real =
        dynamic_cast<ConstParameterFloat*>(ParameterFactory::createConstParamFloat(7).get());
    ASSERT_NE(real, nullptr);
}

// Constructs the base class directly, without the factory, so the name is stored exactly as given
// and no index is appended to it.
TEST(Parameter, StoresWhatItIsGivenAndPrintsItsName)
{
    Parameter parameter(GCT_FLOAT3, "lNormal", Parameter::SEMANTIC_NORMAL, 2,
                        Parameter::CONTENT_NORMAL_VIEW_SPACE);
    EXPECT_EQ(parameter.getType(), GCT_FLOAT3);
    EXPECT_EQ(parameter.getName(), "lNormal");
    EXPECT_EQ(parameter.getSemantic(), Parameter::SEMANTIC_NORMAL);
    EXPECT_EQ(parameter.getIndex(), 2);
    EXPECT_EQ(parameter.getContent(), Parameter::CONTENT_NORMAL_VIEW_SPACE);
    EXPECT_FALSE(parameter.isConstParameter());
    EXPECT_EQ(parameter.toString(), "lNormal");
}

// Pins the numbers, because an enumerator inserted in the middle would shift those after it and
// index arithmetic would land in the wrong block. They also limit the room: tangent-space to-light
// contents start at 45 and the next pinned block at 53, so at most 8 indices fit between them.
TEST(Parameter, ContentBlocksHaveTheirFixedValues)
{
    // Stages compute contents by adding an index to a block's first value.
    EXPECT_EQ(Parameter::CONTENT_POSITION_LIGHT_SPACE0 + 7,
              Parameter::CONTENT_POSITION_LIGHT_SPACE7);
    EXPECT_EQ(Parameter::CONTENT_TO_LIGHT_OBJECT_SPACE0, 21);
    EXPECT_EQ(Parameter::CONTENT_TO_LIGHT_TANGENT_SPACE0, 45);
    EXPECT_EQ(Parameter::CONTENT_LIGHT_DIRECTION_OBJECT_SPACE0, 53);
    EXPECT_EQ(Parameter::CONTENT_LIGHT_DIRECTION_TANGENT_SPACE0, 77);
    EXPECT_EQ(Parameter::CONTENT_TEXTURE_COORDINATE0, 118);
    EXPECT_EQ(Parameter::CONTENT_DEPTH_VIEW_SPACE, 116);
    EXPECT_EQ(Parameter::SEMANTIC_TEXTURE_COORDINATES, 7);
    EXPECT_EQ(Parameter::SEMANTIC_TANGENT, 9);
}

// Types run from 0 to 125, which is 126 values, and leaving out 81 gives the 125 entries. The walk
// compares each entry with a running counter, so a missing, doubled or misplaced entry shows up at
// its position.
TEST(AutoParameterTable, HoldsEveryTypeButEightyOneInAscendingOrder)
{
    ASSERT_EQ(AutoParameterCount, 125u);
    int expectedType = 0;
    for (const AutoShaderParameter& entry : g_AutoParameters)
    {
        // Steps over the gap: after the entry for type 80 the counter goes to 81 and then straight
        // to 82.
        if (expectedType == 81)
            ++expectedType;
        EXPECT_EQ(entry.autoType, expectedType) << entry.name;
        EXPECT_FALSE(entry.name.empty());
        // Comparing addresses shows that find returns the table's own entry, not a copy or another
        // entry with equal contents.
        EXPECT_EQ(AutoShaderParameter::find(entry.autoType), &entry);
        ++expectedType;
    }
    // The last entry is type 125, and the final increment leaves the counter one past it.
    EXPECT_EQ(expectedType, 126);
    // The gap, the first number past the end and a negative number must each give null instead of
    // a neighbouring entry.
    EXPECT_EQ(AutoShaderParameter::find(static_cast<ACT>(81)), nullptr);
    EXPECT_EQ(AutoShaderParameter::find(static_cast<ACT>(126)), nullptr);
    EXPECT_EQ(AutoShaderParameter::find(static_cast<ACT>(-1)), nullptr);
}

// The walk above proves the order of the numbers but not what they stand for. These samples tie a
// number to its name and GPU type across the table, including both ends and the entries around the
// gap at 81.
TEST(AutoParameterTable, NamesAndTypesOfEachGroup)
{
    struct Case
    {
        int type;
        const char* name;
        GpuConstantType gpuType;
    } cases[] = {
        {0, "world_matrix", GCT_MATRIX_4X4},
        {4, "world_matrix_array_3x4", GCT_MATRIX_3X4},
        {5, "world_matrix_array", GCT_MATRIX_4X4},
        {22, "worldviewproj_matrix", GCT_MATRIX_4X4},
        {26, "render_target_flipping", GCT_FLOAT1},
        {28, "fog_colour", GCT_FLOAT4},
        {36, "ambient_light_colour", GCT_FLOAT4},
        {48, "light_power", GCT_FLOAT1},
        {74, "camera_position", GCT_FLOAT3},
        {80, "spotlight_viewproj_matrix", GCT_MATRIX_4X4},
        {82, "spotlight_worldviewproj_matrix", GCT_MATRIX_4X4},
        {83, "custom", GCT_FLOAT4},
        {99, "time_0_2pi_packed", GCT_FLOAT4},
        {114, "pass_iteration_number", GCT_FLOAT1},
        {122, "packed_texture_size", GCT_FLOAT4},
        {123, "texture_matrix", GCT_MATRIX_4X4},
        {125, "lod_camera_position_object_space", GCT_FLOAT3},
    };
    for (const Case& c : cases)
    {
        const AutoShaderParameter* entry = AutoShaderParameter::find(static_cast<ACT>(c.type));
        // Stops the test at a missing entry, since the checks after it read through the pointer.
        ASSERT_NE(entry, nullptr) << c.type;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->type, c.gpuType) << c.name;
    }
}

// Goes through the whole table and asks the engine for its definition of the same type, so a
// renamed entry on either side fails here.
TEST(AutoParameterTable, NamesAreTheEngineAutoConstantNames)
{
    for (const AutoShaderParameter& entry : g_AutoParameters)
    {
        const GpuProgramParameters::AutoConstantDefinition* definition =
            GpuProgramParameters::getAutoConstantDefinition(entry.autoType);
        ASSERT_NE(definition, nullptr) << entry.name;
        EXPECT_EQ(entry.name, definition->name);
    }
}

TEST(UniformParameter, AutoConstantNameCarriesANonZeroDatum)
{
    struct Case
    {
        UniformParameter uniform;
        const char* name;
        GpuConstantType type;
    } cases[] = {
        {autoInt(36, 0), "ambient_light_colour", GCT_FLOAT4},
        {autoInt(123, 0), "texture_matrix", GCT_MATRIX_4X4},
        {autoInt(123, 2), "texture_matrix2", GCT_MATRIX_4X4},
        {autoInt(123, 3), "texture_matrix3", GCT_MATRIX_4X4},
        {autoInt(22, 0), "worldviewproj_matrix", GCT_MATRIX_4X4},
        {autoInt(125, 0), "lod_camera_position_object_space", GCT_FLOAT3},
        {autoInt(37, 12), "light_diffuse_colour12", GCT_FLOAT4},
        {UniformParameter(static_cast<ACT>(29), 0.0f), "fog_params", GCT_FLOAT4},
        {UniformParameter(static_cast<ACT>(29), 2.5f), "fog_params2.5", GCT_FLOAT4},
        {UniformParameter(static_cast<ACT>(84), 1.0f / 3.0f), "time0.333333", GCT_FLOAT1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.uniform.getName(), c.name);
        EXPECT_EQ(c.uniform.getType(), c.type) << c.name;
        EXPECT_EQ(c.uniform.getSemantic(), Parameter::SEMANTIC_NONE);
        // Auto constants carry index -1, because the datum rather than an index tells them apart;
        // a plain uniform keeps the index it was given.
        EXPECT_EQ(c.uniform.getIndex(), -1);
        EXPECT_EQ(c.uniform.getContent(), Parameter::CONTENT_NONE);
        EXPECT_EQ(c.uniform.variability(), 1);
        EXPECT_TRUE(c.uniform.isAutoConstant());
        EXPECT_EQ(c.uniform.getPhysicalIndex(), unbound);
        EXPECT_EQ(c.uniform.getBoundParameters(), nullptr);
    }
}

// The literal's type chooses the constructor: 2.5f makes a real auto constant and 3u an integer
// one. Exactly one of the two kind tests is true for each, and the datum is read with the getter
// of that kind.
TEST(UniformParameter, AutoConstantKeepsKindAndDatum)
{
    UniformParameter real(GpuProgramParameters::ACT_FOG_PARAMS, 2.5f);
    EXPECT_TRUE(real.isAutoConstantReal());
    EXPECT_FALSE(real.isAutoConstantInt());
    EXPECT_EQ(real.autoConstantType(), GpuProgramParameters::ACT_FOG_PARAMS);
    EXPECT_EQ(real.autoConstantRealData(), 2.5f);

    UniformParameter integer(GpuProgramParameters::ACT_TEXTURE_MATRIX, 3u);
    EXPECT_FALSE(integer.isAutoConstantReal());
    EXPECT_TRUE(integer.isAutoConstantInt());
    EXPECT_EQ(integer.autoConstantType(), GpuProgramParameters::ACT_TEXTURE_MATRIX);
    EXPECT_EQ(integer.autoConstantIntData(), 3u);
}

// NaN compares unequal to zero, so it counts as a non-zero datum and its text is appended. The
// spelling of NaN may vary between platforms, so the test asks only for a name that starts with
// "time" and is longer.
TEST(UniformParameter, RealDatumThatIsNotANumberIsNamed)
{
    UniformParameter uniform(GpuProgramParameters::ACT_TIME,
                             std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(uniform.getName(), "time");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(uniform.getName().rfind("time", 0), 0u);
    // NaN is not equal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(uniform.autoConstantRealData()));
}

// The name and GPU type come from the table, so a type without an entry cannot give a usable
// uniform and construction throws. 81 is the gap inside the table and 126 the first number past
// its end.
TEST(UniformParameter, AutoConstantWithoutTableEntryIsRefused)
{
    for (int type : {81, 126})
    {
        SCOPED_TRACE(type);
        // The message must contain the rejected number, so the expected text is built from type on
        // each pass.
        VantleTest::expectError([type] { autoInt(type, 0); },
                                {"InvalidParametersException", 2,
                                 "UniformParameter::UniformParameter",
                                 "Components/VantleSystem/src/VeskShaderParameter.cpp",
                                 "Auto-constant type " + std::to_string(type) +
                                     " has no entry in the auto-constant table."});
    }
}

// Both kind tests are false for a plain uniform, so isAutoConstantInt false does not imply a real
// datum. The integer datum still reads as 0.
TEST(UniformParameter, PlainUniformStartsUnboundAndNoAutoConstant)
{
    UniformParameter uniform(GCT_FLOAT4, "gFogColor0", Parameter::SEMANTIC_NONE, 0,
                             Parameter::CONTENT_NONE, 6);
    EXPECT_FALSE(uniform.isAutoConstant());
    EXPECT_FALSE(uniform.isAutoConstantReal());
    EXPECT_FALSE(uniform.isAutoConstantInt());
    EXPECT_EQ(uniform.autoConstantIntData(), 0u);
    EXPECT_EQ(uniform.variability(), 6);
    EXPECT_EQ(uniform.getPhysicalIndex(), unbound);
    EXPECT_EQ(uniform.toString(), "gFogColor0");
    EXPECT_FALSE(uniform.isConstParameter());
}

// Rows sit on both sides of each change: 4 and 5, 10 and 11, 19 and 20, 23 and 24. The two tests
// are not opposites, since 20 and 23 are neither sampler nor float, and a number as high as 99
// still counts as float.
TEST(UniformParameter, TypeTestsFollowTheConstantType)
{
    struct Case
    {
        int type;
        bool sampler;
        bool isFloat;
    } cases[] = {{1, false, true},   {4, false, true},   {5, true, false},  {8, true, false},
                 {9, true, false},   {10, true, false},  {11, false, true}, {19, false, true},
                 {20, false, false}, {23, false, false}, {24, false, true}, {99, false, true}};
    for (const Case& c : cases)
    {
        UniformParameter uniform(static_cast<GpuConstantType>(c.type), "u",
                                 Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE, 1);
        EXPECT_EQ(uniform.isSampler(), c.sampler) << c.type;
        EXPECT_EQ(uniform.isFloat(), c.isFloat) << c.type;
    }
}

namespace
{
// A parameter block that declares a float4 "gColor0" at float index 4 and a float4x4
// "worldviewproj_matrix" at float index 8, with a float3 "gDir0" at 24.
GpuProgramParametersSharedPtr makeBlock()
{
    auto constants = std::make_shared<GpuNamedConstants>();
    // Sets the type, position and size and leaves the definition's other fields at their defaults.
    // The name is the map key, so defining it twice would replace the first definition.
    auto define = [&](const char* name, GpuConstantType type, size_t physical, size_t size)
    {
        GpuConstantDefinition definition;
        definition.constType = type;
        definition.physicalIndex = physical;
        definition.elementSize = size;
        constants->map[name] = definition;
    };
    // The arguments after the type are the first float index and the number of floats: the colour
    // takes 4 to 7, the matrix 8 to 23 and the direction 24 to 26.
    define("gColor0", GCT_FLOAT4, 4, 4);
    define("worldviewproj_matrix", GCT_MATRIX_4X4, 8, 16);
    define("gDir0", GCT_FLOAT3, 24, 3);
    // The buffer has to reach past the last constant, which ends at 24 + 3 = 27. A constant added
    // behind it needs a larger size here.
    constants->floatBufferSize = 28;
    auto block = std::make_shared<GpuProgramParameters>();
    block->_setNamedConstants(constants);
    return block;
}

// Copies the floats from first up to, but not including, first + count; with 24 and 3 that is 24,
// 25 and 26. There is no range check, so callers must stay within the block's list.
std::vector<float> floatsAt(const GpuProgramParameters& block, size_t first, size_t count)
{
    const std::vector<float>& all = block.getFloatConstantList();
    return std::vector<float>(all.begin() + static_cast<long>(first),
                              all.begin() + static_cast<long>(first + count));
}
} // namespace

// Follows the whole path: the name selects a definition, its physical index is remembered, and
// each setValue overload writes its floats from that index on.
TEST(UniformParameter, BindFindsTheNameAndWritesGoToItsPhysicalIndex)
{
    GpuProgramParametersSharedPtr block = makeBlock();
    UniformParameter colour(GCT_FLOAT4, "gColor0", Parameter::SEMANTIC_NONE, 0,
                            Parameter::CONTENT_NONE, 1);
    colour.bind(block);
    EXPECT_EQ(colour.getBoundParameters(), block.get());
    EXPECT_EQ(colour.getPhysicalIndex(), 4u);
    // The uniform holds a plain pointer to the block and does not keep it alive, so the caller
    // must keep the block for as long as the uniform writes to it.
    EXPECT_EQ(block.use_count(), 1) << "the binding takes no reference";

    colour.setValue(Vector4(1, 2, 3, 4));
    EXPECT_EQ(floatsAt(*block, 4, 4), (std::vector<float>{1, 2, 3, 4}));
    // A colour goes to the same four floats as a Vector4, in the order red, green, blue, alpha.
    colour.setValue(ColourValue(0.5f, 0.25f, 0.125f, 1));
    EXPECT_EQ(floatsAt(*block, 4, 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));

    UniformParameter direction(GCT_FLOAT3, "gDir0", Parameter::SEMANTIC_NONE, 0,
                               Parameter::CONTENT_NONE, 1);
    direction.bind(block);
    direction.setValue(Vector3(7, 8, 9));
    EXPECT_EQ(floatsAt(*block, 24, 3), (std::vector<float>{7, 8, 9}));

    // An auto constant binds like any other uniform. Its zero datum leaves the name
    // "worldviewproj_matrix" bare, which is the name the block declares.
    UniformParameter matrix(GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX, 0u);
    matrix.bind(block);
    EXPECT_EQ(matrix.getPhysicalIndex(), 8u);
    Matrix4 m = Matrix4::IDENTITY;
    // A single off-diagonal value makes the matrix differ from its transpose, so a write in the
    // wrong element order would fail the comparison.
    m[0][3] = 5;
    matrix.setValue(m);
    std::vector<float> expected(m.ptr(), m.ptr() + 16);
    EXPECT_EQ(floatsAt(*block, 8, 16), expected);
    // Floats 0 to 3 lie before the first definition, so a write with a wrong or missing offset
    // would show up here.
    EXPECT_EQ(floatsAt(*block, 0, 4), (std::vector<float>{0, 0, 0, 0})) << "nothing else written";
}

// A null block and a block without the name both leave the uniform unbound, and neither bind
// throws. setValue is then a silent no-op, so callers need not check whether a shader kept the
// uniform.
TEST(UniformParameter, UnboundWritesAreDropped)
{
    GpuProgramParametersSharedPtr block = makeBlock();
    UniformParameter missing(GCT_FLOAT4, "gMissing0", Parameter::SEMANTIC_NONE, 0,
                             Parameter::CONTENT_NONE, 1);
    missing.bind(GpuProgramParametersSharedPtr());
    EXPECT_EQ(missing.getPhysicalIndex(), unbound);
    missing.bind(block);
    EXPECT_EQ(missing.getPhysicalIndex(), unbound);
    EXPECT_EQ(missing.getBoundParameters(), nullptr);

    // The version is read after the failed binds, so a difference at the end could only come from
    // the four writes, one for each overload.
    const uint64 version = block->getVersion();
    missing.setValue(Vector4(1, 1, 1, 1));
    missing.setValue(ColourValue::White);
    missing.setValue(Vector3(1, 1, 1));
    missing.setValue(Matrix4::IDENTITY);
    EXPECT_EQ(block->getVersion(), version);
}

// A write compares the new floats with those held and leaves the version alone when they match, so
// setting the same value repeatedly does not mark the block as changed.
TEST(UniformParameter, RewritingTheHeldValuesLeavesTheBlockUnchanged)
{
    GpuProgramParametersSharedPtr block = makeBlock();
    UniformParameter colour(GCT_FLOAT4, "gColor0", Parameter::SEMANTIC_NONE, 0,
                            Parameter::CONTENT_NONE, 1);
    colour.bind(block);
    colour.setValue(Vector4(1, 2, 3, 4));
    const uint64 written = block->getVersion();
    colour.setValue(Vector4(1, 2, 3, 4));
    // Changing the overload makes no difference: the colour gives the same four floats as the
    // vector before it.
    colour.setValue(ColourValue(1, 2, 3, 4));
    EXPECT_EQ(block->getVersion(), written) << "the same values again are no change";
    colour.setValue(Vector4(1, 2, 3, 5));
    // Asks only for a higher version, so the size of the step is left open.
    EXPECT_GT(block->getVersion(), written);
    EXPECT_EQ(floatsAt(*block, 4, 4), (std::vector<float>{1, 2, 3, 5}));
    // 0.0f and -0.0f compare equal with ==, so an ordinary float comparison would skip the second
    // write. The stored sign shows that the write took place.
    colour.setValue(Vector4(0.0f, 2, 3, 5));
    colour.setValue(Vector4(-0.0f, 2, 3, 5));
    EXPECT_TRUE(std::signbit(floatsAt(*block, 4, 1)[0])) << "a zero's sign is a change";
}

// A bind that finds the name replaces the old block, while one that does not find it changes
// nothing, so the uniform keeps writing to the last block that matched.
TEST(UniformParameter, RebindingMovesToTheNewBlockAndAMissBindingKeepsTheOld)
{
    GpuProgramParametersSharedPtr first = makeBlock();
    UniformParameter colour(GCT_FLOAT4, "gColor0", Parameter::SEMANTIC_NONE, 0,
                            Parameter::CONTENT_NONE, 1);
    colour.bind(first);

    // This block was never given named constants, so looking up "gColor0" in it fails.
    auto empty = std::make_shared<GpuProgramParameters>();
    colour.bind(empty);
    EXPECT_EQ(colour.getBoundParameters(), first.get());
    colour.bind(GpuProgramParametersSharedPtr());
    EXPECT_EQ(colour.getBoundParameters(), first.get());

    GpuProgramParametersSharedPtr second = makeBlock();
    colour.bind(second);
    EXPECT_EQ(colour.getBoundParameters(), second.get());
    colour.setValue(Vector4(9, 9, 9, 9));
    EXPECT_EQ(floatsAt(*second, 4, 4), (std::vector<float>{9, 9, 9, 9}));
    // The first block still holds its initial zeros, which shows that the write after rebinding
    // went to the second block alone.
    EXPECT_EQ(floatsAt(*first, 4, 4), (std::vector<float>{0, 0, 0, 0}));
}
