/*
 * Checks how one function call in a generated shader is built and turned into text. An operand
 * ties a shared parameter to a semantic and a component mask, and an invocation collects operands
 * in push order and writes them between the parentheses after its name. Pushing checks nothing; an
 * operand without a parameter or a selected component fails when its text is produced. The mask
 * helpers and Operand::toString are tested apart, because they treat a mask that contains MASK_ALL
 * differently.
 */
#include "VantleTestSupport.h"
#include "VeskShaderFunctionAtom.h"
#include "VeskShaderParameterFactory.h"

#include <sstream>

using namespace Vesk;
using namespace Vesk::Vantle;

namespace
{
String written(const FunctionInvocation& invocation, const String& language = "glsl")
{
    std::ostringstream os;
    invocation.writeSourceCode(os, language);
    return os.str();
}
} // namespace

// The helpers go by the component bits: 30 gives "xyzw", and 14, which lacks the W bit of 16,
// gives "xyz", a count of 3 and GCT_FLOAT3. Letters come out in x, y, z, w order however the bits
// were combined. With no component bit set, the result is an empty string, 0 and GCT_UNKNOWN.
TEST(Operand, MaskHelpers)
{
    struct Case
    {
        int mask;
        const char* letters;
        int floatCount;
        GpuConstantType type;
    } cases[] = {
        {0, "", 0, GCT_UNKNOWN},
        {Operand::MASK_ALL, "", 0, GCT_UNKNOWN},
        {Operand::MASK_X, "x", 1, GCT_FLOAT1},
        {Operand::MASK_Y, "y", 1, GCT_FLOAT1},
        {Operand::MASK_W, "w", 1, GCT_FLOAT1},
        {Operand::MASK_X | Operand::MASK_Y, "xy", 2, GCT_FLOAT2},
        {Operand::MASK_Y | Operand::MASK_W, "yw", 2, GCT_FLOAT2},
        {14, "xyz", 3, GCT_FLOAT3},
        {Operand::MASK_W | Operand::MASK_X | Operand::MASK_Z, "xzw", 3, GCT_FLOAT3},
        {30, "xyzw", 4, GCT_FLOAT4},
        // MASK_ALL together with component bits: the letters still follow the bits.
        {31, "xyzw", 4, GCT_FLOAT4},
        {Operand::MASK_ALL | Operand::MASK_X, "x", 1, GCT_FLOAT1},
    };
    for (const Case& c : cases)
    {
        // Adds the mask to failure messages, since each row runs through the same three checks.
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(Operand::getMaskAsString(c.mask), c.letters);
        EXPECT_EQ(Operand::getFloatCount(c.mask), c.floatCount);
        EXPECT_EQ(Operand::getGpuConstantType(c.mask), c.type);
    }
}

// The suffix is dropped when the mask contains MASK_ALL or has all four component bits, so 30, 31
// and MASK_ALL | MASK_Y each give plain iPos_0. A float constant is written as its value, with 2
// becoming 2.0.
TEST(Operand, TextIsTheParameterWithItsSelectedComponents)
{
    ParameterPtr position = ParameterFactory::createInPosition(0);
    struct Case
    {
        ParameterPtr parameter;
        int mask;
        const char* text;
    } cases[] = {
        {position, Operand::MASK_ALL, "iPos_0"},
        {position, 14, "iPos_0.xyz"},
        {position, Operand::MASK_W, "iPos_0.w"},
        {position, Operand::MASK_X | Operand::MASK_Z, "iPos_0.xz"},
        {position, 30, "iPos_0"},
        {position, 31, "iPos_0"},
        {position, Operand::MASK_ALL | Operand::MASK_Y, "iPos_0"},
        {ParameterFactory::createConstParamFloat(0.25f), Operand::MASK_ALL, "0.25"},
        {ParameterFactory::createConstParamFloat(2), Operand::MASK_ALL, "2.0"},
        {ParameterFactory::createUniform(GCT_FLOAT4, 0, 1, "gFogColor"), Operand::MASK_X,
         "gFogColor0.x"},
    };
    for (const Case& c : cases)
    {
        Operand operand(c.parameter, Operand::OPSEM_IN, c.mask);
        EXPECT_EQ(operand.toString(), c.text);
    }
}

TEST(Operand, CopiesShareTheParameterAndPackingCanRetarget)
{
    ParameterPtr colour = ParameterFactory::createOutColor(0);
    Operand operand(colour, Operand::OPSEM_OUT, Operand::MASK_X);
    Operand copy = operand;
    EXPECT_EQ(copy.getParameter(), colour);
    EXPECT_EQ(copy.getSemantic(), Operand::OPSEM_OUT);
    EXPECT_EQ(copy.getMask(), Operand::MASK_X);
    // The three owners are the local colour, operand and copy: copying takes another reference and
    // does not clone the parameter.
    EXPECT_EQ(colour.use_count(), 3);

    // Parameter and mask are replaced in the copy alone, so the operand it was made from still
    // writes oColor_0.x.
    ParameterPtr slot = ParameterFactory::createOutTexcoord4(0, Parameter::CONTENT_NONE);
    copy.setParameter(slot);
    copy.setMask(Operand::MASK_Z);
    EXPECT_EQ(copy.toString(), "oTexcoord4_0.z");
    EXPECT_EQ(operand.toString(), "oColor_0.x");
    EXPECT_EQ(Operand(colour, Operand::OPSEM_INOUT).getMask(), Operand::MASK_ALL);
}

TEST(Operand, WritingABrokenOperandIsAnError)
{
    // Pushing accepts these; writing them would give source that does not compile.
    VantleTest::expectError(
        [] { Operand(ParameterPtr(), Operand::OPSEM_IN, Operand::MASK_ALL).toString(); },
        {"InvalidParametersException", 2, "Operand::toString",
         "Components/VantleSystem/src/VeskShaderFunctionAtom.cpp",
         "Operand refers to no parameter."});
    // A zero mask is an error although MASK_ALL yields no letters either: MASK_ALL means the whole
    // parameter, zero means nothing of it.
    VantleTest::expectError(
        [] { Operand(ParameterFactory::createInPosition(0), Operand::OPSEM_IN, 0).toString(); },
        {"InvalidParametersException", 2, "Operand::toString",
         "Components/VantleSystem/src/VeskShaderFunctionAtom.cpp",
         "Operand of parameter <iPos_0> selects no component."});
}

TEST(FunctionInvocation, WritesTheCallWithOperandsInPushOrder)
{
    // The two order numbers are kept for sorting and do not appear in the written call.
    FunctionInvocation assign("FFP_Assign", 200, 1);
    assign.pushOperand(ParameterFactory::createInColor(0), Operand::OPSEM_IN);
    assign.pushOperand(ParameterFactory::createOutColor(0), Operand::OPSEM_OUT);
    EXPECT_EQ(written(assign), "FFP_Assign(iColor_0, oColor_0);");

    FunctionInvocation modulate("FFP_Modulate", 300, 0, "void");
    modulate.pushOperand(ParameterFactory::createConstParamFloat(2), Operand::OPSEM_IN);
    ParameterPtr colour(
        new Parameter(GCT_FLOAT4, "lColor", Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE));
    modulate.pushOperand(colour, Operand::OPSEM_INOUT, 14);
    // The language is not consulted: one text serves all three.
    for (const char* language : {"glsl", "cg", "hlsl"})
        EXPECT_EQ(written(modulate, language), "FFP_Modulate(2.0, lColor.xyz);");
}

TEST(FunctionInvocation, WithoutOperandsWritesEmptyParentheses)
{
    FunctionInvocation call("f", 0, 0);
    EXPECT_EQ(written(call), "f();");
}

TEST(FunctionInvocation, KeepsNameOrdersReturnTypeAndOperands)
{
    FunctionInvocation call("FFP_Transform", 100, 7);
    EXPECT_EQ(call.getFunctionName(), "FFP_Transform");
    EXPECT_EQ(call.getGroupExecutionOrder(), 100);
    EXPECT_EQ(call.getInternalExecutionOrder(), 7);
    // The constructor got no return type here, so this is its default.
    EXPECT_EQ(call.getReturnType(), "void");
    EXPECT_EQ(call.getFunctionAtomType(), "FunctionInvocation");
    EXPECT_EQ(FunctionInvocation::Type, "FunctionInvocation");

    // Nothing is checked when pushing: a repeated parameter and an over-wide mask are kept.
    ParameterPtr position = ParameterFactory::createInPosition(0);
    call.pushOperand(position, Operand::OPSEM_IN, 30);
    call.pushOperand(position, Operand::OPSEM_IN);
    // A null parameter is stored as well. It would throw on writing, so this call is inspected but
    // not written.
    call.pushOperand(ParameterPtr(), Operand::OPSEM_OUT);
    ASSERT_EQ(call.getOperands().size(), 3u);
    EXPECT_EQ(call.getOperands()[0].getMask(), 30);
    EXPECT_EQ(call.getOperands()[1].getMask(), Operand::MASK_ALL);
    EXPECT_EQ(call.getOperands()[2].getSemantic(), Operand::OPSEM_OUT);
}

namespace
{
// Leaves the order fields alone, so the -1 values read below come from the base class.
class BareAtom : public FunctionAtom
{
public:
    void writeSourceCode(std::ostream&, const String&) const override {}
    const String& getFunctionAtomType() const override { return type; }
    String type = "BareAtom";
};
} // namespace

TEST(FunctionAtom, OrdersStartUnset)
{
    BareAtom atom;
    EXPECT_EQ(atom.getGroupExecutionOrder(), -1);
    EXPECT_EQ(atom.getInternalExecutionOrder(), -1);
}
