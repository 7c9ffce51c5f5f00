/*
 * Exercises the engine's basic building blocks one by one: exceptions, type-erased values, string
 * splitting and conversion, matrices, GPU parameter blocks and the frame clock. Each test builds
 * its own objects and compares results with literals worked out by hand. The parameter tests share
 * one pattern: a table of named constants is attached to a block, names are resolved to physical
 * indices, and writes are then checked in the float or int list. The clock test depends on order,
 * because it first needs a moment when no clock exists.
 */
#include "VeskAny.h"
#include "VeskControllerManager.h"
#include "VeskGpuProgramParams.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"
#include "VeskUserObjectBindings.h"

#include <gtest/gtest.h>

using namespace Vesk;

// The number passed at the throw selects the class, yet it is also kept in the exception. Two
// numbers may therefore share a class, as 4 and 5 do, and still be told apart by getNumber.
TEST(Exception, NumberSelectsTypeAndKeepsWhereItCameFrom)
{
    struct Case
    {
        int number;
        const char* typeName;
    } cases[] = {{2, "InvalidParametersException"}, {4, "ItemIdentityException"},
                 {5, "ItemIdentityException"},      {7, "InternalErrorException"},
                 {9, "UnimplementedException"},     {6, "FileNotFoundException"}};
    for (const Case& c : cases)
    {
        // Catching the base class by reference keeps the thrown object's own type name available,
        // so one handler serves the whole table.
        try
        {
            VESK_EXCEPT(c.number, "it broke", "Thing::operation");
            FAIL();
        }
        catch (const Exception& e)
        {
            EXPECT_EQ(e.getNumber(), c.number);
            EXPECT_EQ(e.getTypeName(), c.typeName);
            EXPECT_EQ(e.getDescription(), "it broke");
            EXPECT_EQ(e.getSource(), "Thing::operation");
            // The path is compared as a literal, so moving or renaming this source means changing
            // the string. The line is only required to be positive, so edits above the throw do no
            // harm.
            EXPECT_EQ(e.getFile(), "Tests/VeskMain/FoundationTests.cpp");
            EXPECT_GT(e.getLine(), 0);
        }
    }
}

TEST(Any, CastMismatchRaisesInvalidParameters)
{
    UserObjectBindings bindings;
    int value = 3;
    // What is stored is the address, so the held type is int* and a successful cast must give back
    // this very pointer.
    bindings.setUserAny("key", Any(&value));
    EXPECT_EQ(any_cast<int*>(bindings.getUserAny("key")), &value);
    // A key that was never set yields an empty value, not an exception. Casting that empty value
    // does throw, just as a cast to the wrong type does.
    EXPECT_TRUE(bindings.getUserAny("missing").isEmpty());
    EXPECT_THROW(any_cast<float*>(bindings.getUserAny("key")), InvalidParametersException);
    EXPECT_THROW(any_cast<int*>(bindings.getUserAny("missing")), InvalidParametersException);

    Any held(&value);
    held.reset();
    EXPECT_TRUE(held.isEmpty());
    // A second key is added so that clear is seen to drop every binding and not just one.
    bindings.setUserAny("other", Any(&value));
    bindings.clear();
    EXPECT_TRUE(bindings.getUserAny("key").isEmpty());
    EXPECT_TRUE(bindings.getUserAny("other").isEmpty());
}

TEST(StringUtil, SplitDropsEmptyWords)
{
    // The default delimiters cover the space, tab and newline. The two leading spaces and the
    // trailing newline would give empty words, and these are dropped.
    EXPECT_EQ(StringUtil::split("  vs_3_0\tps_3_0\n"), (StringVector{"vs_3_0", "ps_3_0"}));
    EXPECT_EQ(StringUtil::split(""), StringVector{});
    // The limit counts splits, not words: after two cuts the rest, "c d", is returned whole with
    // its delimiter inside.
    EXPECT_EQ(StringUtil::split("a b c d", " ", 2), (StringVector{"a", "b", "c d"}));
}

TEST(StringConverter, GeneralNotationWithSixDigits)
{
    EXPECT_EQ(StringConverter::toString(1.0f), "1");
    EXPECT_EQ(StringConverter::toString(0.5f), "0.5");
    EXPECT_EQ(StringConverter::toString(-2.0f), "-2");
    // Six significant digits are kept and trailing zeros are not written. 1234567 needs seven, so
    // it is rounded and moves to exponent form as 1.23457e+06.
    EXPECT_EQ(StringConverter::toString(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(StringConverter::toString(1234567.0f), "1.23457e+06");
    EXPECT_EQ(StringConverter::toString(-1), "-1");
    EXPECT_EQ(StringConverter::toString(7u), "7");
    float parsed = 0;
    EXPECT_TRUE(StringConverter::parse("0.25", parsed));
    EXPECT_FLOAT_EQ(parsed, 0.25f);
    // The whole text must be a number, so one trailing character makes the parse fail.
    EXPECT_FALSE(StringConverter::parse("0.25x", parsed));
    unsigned u = 0;
    // A negative text is refused for an unsigned target instead of wrapping round to a huge value.
    EXPECT_FALSE(StringConverter::parse("-1", u));
}

// The matrix combines translation, scale and rotation, so a mistake in the handling of any of them
// shows in the products. Its last row is that of an affine transform, which is the condition for
// inverseAffine to agree with the general inverse.
TEST(Matrix4, InverseAndProducts)
{
    Matrix3 rotation;
    rotation.FromAngleAxis(Vector3(0, 1, 0), Radian(Degree(30)));
    Matrix4 m;
    m.makeTransform(Vector3(1, 2, 3), Vector3(2, 2, 2), rotation);
    Matrix4 product = m * m.inverse();
    Matrix4 affine = m * m.inverseAffine();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The tolerance absorbs rounding from the 30 degree rotation and the division by the
            // scale.
            EXPECT_NEAR(product[r][c], r == c ? 1 : 0, 1e-5);
            EXPECT_NEAR(affine[r][c], r == c ? 1 : 0, 1e-5);
        }
    // The origin is unaffected by scale and rotation, so only the translation is left and an exact
    // comparison is possible.
    Vector3 p = m * Vector3(0, 0, 0);
    EXPECT_EQ(p, Vector3(1, 2, 3));
}

namespace
{
// Builds a table entry by hand. The index counts elements of the float or the int buffer,
// depending on the type, and the size is in elements, not bytes.
GpuConstantDefinition constantAt(GpuConstantType type, size_t physicalIndex, size_t elementSize)
{
    GpuConstantDefinition definition;
    definition.constType = type;
    definition.physicalIndex = physicalIndex;
    definition.elementSize = elementSize;
    return definition;
}
} // namespace

TEST(GpuProgramParameters, NamedConstantsAndRawWrites)
{
    auto named = std::make_shared<GpuNamedConstants>();
    // Colour and sampler both sit at index 0 without clashing, since samplers live in the int
    // buffer. The float size is 4 for the colour plus 16 for the matrix, giving 20.
    named->map = {{"gColour", constantAt(GCT_FLOAT4, 0, 4)},
                  {"worldviewproj_matrix", constantAt(GCT_MATRIX_4X4, 4, 16)},
                  {"gSampler2D_0", constantAt(GCT_SAMPLER2D, 0, 1)}};
    named->floatBufferSize = 20;
    named->intBufferSize = 1;

    GpuProgramParameters params;
    params._setNamedConstants(named);
    // The second argument decides what an unknown name does: false returns null, true throws.
    EXPECT_EQ(params._findNamedConstantDefinition("missing", false), nullptr);
    EXPECT_THROW(params._findNamedConstantDefinition("missing", true), InvalidParametersException);

    const GpuConstantDefinition* def = params._findNamedConstantDefinition("gColour");
    ASSERT_NE(def, nullptr);
    params._writeRawConstant(def->physicalIndex, Vector4(1, 2, 3, 4), 4);
    EXPECT_EQ(params.getFloatConstantList()[3], 4);
    params._writeRawConstant(4, Matrix4::IDENTITY, 16);
    // The matrix starts at 4, and element 5 of its 16 is the second diagonal entry, so index 9
    // must be 1. The identity is symmetric, so this holds for row and column order alike.
    EXPECT_EQ(params.getFloatConstantList()[4 + 5], 1);
    params.setNamedConstant("gSampler2D_0", 3);
    EXPECT_EQ(params.getIntConstantList()[0], 3);

    params.setNamedAutoConstant("worldviewproj_matrix",
                                GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    ASSERT_EQ(params.getAutoConstantList().size(), 1u);
    // The entry stores the index resolved from the name, here 4, not the name itself.
    EXPECT_EQ(params.getAutoConstantList()[0].physicalIndex, 4u);
    EXPECT_THROW(params.setNamedAutoConstant("nope", GpuProgramParameters::ACT_TIME),
                 InvalidParametersException);
}

// The named writes of the other value shapes, missing names under both settings, and clearing
// auto-constants by name and all at once (a sampler sharing a float's physical index leaves the
// float's auto-constant alone: the two buffers are separate).
TEST(GpuProgramParameters, NamedWritesMissingNamesAndClearedAutoConstants)
{
    auto named = std::make_shared<GpuNamedConstants>();
    named->map = {{"lightPos", constantAt(GCT_FLOAT3, 0, 3)},
                  {"time", constantAt(GCT_FLOAT1, 4, 1)},
                  {"counts", constantAt(GCT_INT3, 0, 3)}};
    // The three light floats take indices 0 to 2 and the time is at 4, leaving index 3 unused.
    named->floatBufferSize = 8;
    named->intBufferSize = 3;
    GpuProgramParameters params;
    params._setNamedConstants(named);

    params.setNamedConstant("lightPos", Vector3(1, 2, 3));
    const int values[3] = {7, 8, 9};
    params.setNamedConstant("counts", values, 3);
    EXPECT_EQ(std::vector<float>(params.getFloatConstantList().begin(),
                                 params.getFloatConstantList().begin() + 3),
              (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(params.getIntConstantList(), (std::vector<int>{7, 8, 9}));

    EXPECT_FALSE(params.getIgnoreMissingParams());
    EXPECT_THROW(params.setNamedConstant("absent", Vector3::ZERO), InvalidParametersException);
    // From here on, writes to unknown names are dropped silently, both for vectors and for int
    // arrays. The setting stays on for the rest of the test.
    params.setIgnoreMissingParams(true);
    params.setNamedConstant("absent", Vector3::ZERO);
    params.setNamedConstant("absent", values, 3);

    params.setNamedAutoConstant("lightPos", GpuProgramParameters::ACT_LIGHT_POSITION);
    params.setNamedAutoConstant("time", GpuProgramParameters::ACT_TIME);
    ASSERT_NE(params.findFloatAutoConstantEntry(0), nullptr);
    EXPECT_EQ(params.findFloatAutoConstantEntry(0)->paramType,
              GpuProgramParameters::ACT_LIGHT_POSITION);
    EXPECT_EQ(params.findFloatAutoConstantEntry(1), nullptr) << "inside an entry, not at one";
    // The mask combines the variability of both entries and is kept to show that removing one of
    // them changes it.
    const uint16 both = params.getAutoConstantVariability();

    params.clearNamedAutoConstant("counts"); // an int at float index 0: not an auto-constant
    EXPECT_EQ(params.getAutoConstantList().size(), 2u);
    params.clearNamedAutoConstant("absent");
    params.clearNamedAutoConstant("lightPos");
    ASSERT_EQ(params.getAutoConstantList().size(), 1u);
    EXPECT_EQ(params.findFloatAutoConstantEntry(0), nullptr);
    EXPECT_EQ(params.getAutoConstantList()[0].paramType, GpuProgramParameters::ACT_TIME);
    EXPECT_NE(params.getAutoConstantVariability(), both) << "the light's variability goes with it";
    params.clearAutoConstants();
    EXPECT_TRUE(params.getAutoConstantList().empty());
    EXPECT_EQ(params.getAutoConstantVariability(), 0);
}

// The batch writer of per-object updates: one version step for any number of changed values,
// none when nothing changed, and a write past the end grows the block like a single write.
TEST(GpuProgramParameters, RawFloatWriterStepsTheVersionOncePerBatch)
{
    GpuProgramParameters params;
    // Fills the block first, so that the version read next already includes this growth.
    params._writeRawConstant(0, Vector4(1, 2, 3, 4), 4);
    const uint64 start = params.getVersion();
    {
        // The braces end the writer's life before the version is read, so anything it does on
        // destruction is counted.
        GpuProgramParameters::RawFloatWriter writer(params);
        const float same[4] = {1, 2, 3, 4};
        writer.write(0, same, 4);
    }
    EXPECT_EQ(params.getVersion(), start) << "nothing changed";
    {
        GpuProgramParameters::RawFloatWriter writer(params);
        const float first[2] = {5, 6};
        const float past[4] = {7, 8, 9, 10};
        writer.write(2, first, 2);
        writer.write(6, past, 4); // beyond the four floats held: grows
        writer.write(0, first, 2);
    }
    // Traced from 1 2 3 4: the first write gives 1 2 5 6, the second grows the list to ten with
    // zeros at 4 and 5, and the last one replaces the first two values.
    EXPECT_EQ(params.getFloatConstantList(), (std::vector<float>{5, 6, 5, 6, 0, 0, 7, 8, 9, 10}));
    EXPECT_GT(params.getVersion(), start);
    EXPECT_LE(params.getVersion(), start + 2) << "the growth and the batch, no more";
}

TEST(GpuProgramParameters, AutoConstantDictionaryIsInTypeOrder)
{
    // Must stop the test on a mismatch, because the loop below dereferences an entry for each of
    // the 126 types.
    ASSERT_EQ(GpuProgramParameters::getNumAutoConstantDefinitions(), 126u);
    for (size_t i = 0; i < 126; ++i)
        EXPECT_EQ(GpuProgramParameters::getAutoConstantDefinition(
                      static_cast<GpuProgramParameters::AutoConstantType>(i))
                      ->acType,
                  static_cast<GpuProgramParameters::AutoConstantType>(i));
    EXPECT_STREQ(
        GpuProgramParameters::getAutoConstantDefinition(GpuProgramParameters::ACT_TEXTURE_MATRIX)
            ->name,
        "texture_matrix");
    // By name, the way scripts refer to them.
    const auto* byName = GpuProgramParameters::getAutoConstantDefinition("texture_matrix");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->acType, GpuProgramParameters::ACT_TEXTURE_MATRIX);
    EXPECT_EQ(GpuProgramParameters::getAutoConstantDefinition("no_such_constant"), nullptr);
}

// The application's clock: frames add up, the last one is remembered, and the running engine's
// time is what was set last.
TEST(ControllerManager, AdvancingTheClockAddsFramesAndKeepsTheLast)
{
    // Has to run before the clock below is constructed, since the static query then starts to read
    // that instance.
    EXPECT_EQ(ControllerManager::currentTime(), 0) << "no engine clock";
    ControllerManager clock;
    EXPECT_EQ(clock.getFrameTime(), 0);
    clock.advanceTime(0.25f);
    clock.advanceTime(0.5f);
    EXPECT_FLOAT_EQ(clock.getElapsedTime(), 0.75f);
    EXPECT_FLOAT_EQ(clock.getFrameTime(), 0.5f);
    // Setting replaces the sum instead of adding to it: the result is 10, not 10.75.
    clock.setElapsedTime(10);
    EXPECT_FLOAT_EQ(ControllerManager::currentTime(), 10);
}
