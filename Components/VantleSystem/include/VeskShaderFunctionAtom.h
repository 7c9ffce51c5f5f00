#pragma once
// Statements of a generated function body. The only statement is the invocation of a shader
// library function with an ordered list of operands; two ordering keys decide where it lands
// when the function sorts its atoms.

#include "VeskShaderParameter.h"

#include <iosfwd>
#include <utility>

namespace Vesk::Vantle
{
/// A reference to a parameter as a call reads or writes it, optionally narrowed to some of its
/// components.
class Operand
{
public:
    enum OpSemantic
    {
        /// The call reads the operand.
        OPSEM_IN = 0,
        /// The call writes the operand.
        OPSEM_OUT = 1,
        /// The call reads and writes the operand.
        OPSEM_INOUT = 2
    };

    /// Component bits; MASK_ALL stands alone for the whole parameter.
    enum OpMask
    {
        MASK_ALL = 1 << 0,
        MASK_X = 1 << 1,
        MASK_Y = 1 << 2,
        MASK_Z = 1 << 3,
        MASK_W = 1 << 4
    };

    Operand(ParameterPtr parameter, OpSemantic opSemantic, int opMask = MASK_ALL);

    const ParameterPtr& getParameter() const { return mParameter; }
    OpSemantic getSemantic() const { return mSemantic; }
    int getMask() const { return mMask; }
    /// Used by the parameter packing only, which moves operands into interpolator slots.
    void setParameter(ParameterPtr parameter) { mParameter = std::move(parameter); }
    void setMask(int opMask) { mMask = opMask; }

    /// Appends the parameter's text, with "." and the selected components unless the whole
    /// parameter (MASK_ALL or all four components) is meant.
    void appendToString(String& out) const;
    /// The text appendToString appends.
    String toString() const;

    /// "xyzw" letters of the component bits, always in that order; empty for 0 and MASK_ALL.
    static String getMaskAsString(int mask);
    /// Appends what getMaskAsString returns.
    static void appendMaskAsString(String& out, int mask);
    /// Number of component bits set (0 to 4); MASK_ALL alone counts 0.
    static int getFloatCount(int mask);
    /// The float type with getFloatCount(mask) components, GCT_UNKNOWN when that is 0.
    static GpuConstantType getGpuConstantType(int mask);

private:
    ParameterPtr mParameter;
    OpSemantic mSemantic;
    int mMask;
};

/// A statement of a function body. Owned by the function it is added to.
class FunctionAtom : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    FunctionAtom();
    virtual ~FunctionAtom();

    FunctionAtom(const FunctionAtom&) = delete;
    FunctionAtom& operator=(const FunctionAtom&) = delete;

    /// The stage group the atom belongs to; atoms are sorted by it first.
    int getGroupExecutionOrder() const { return mGroupExecutionOrder; }
    /// The order within the group.
    int getInternalExecutionOrder() const { return mInternalExecutionOrder; }

    /// Writes the statement without indentation or line end; the writers add those.
    virtual void writeSourceCode(std::ostream& os, const String& targetLanguage) const = 0;
    /// Appends what writeSourceCode writes. The writers build whole programs in one string;
    /// this default goes through a stream, atoms that can append directly do so.
    virtual void appendSourceCode(String& out, const String& targetLanguage) const;
    virtual const String& getFunctionAtomType() const = 0;

protected:
    int mGroupExecutionOrder;
    int mInternalExecutionOrder;
};

/// A call of a shader library function. Operands are written in the order they are pushed, which
/// must match the library function's parameter list.
class FunctionInvocation : public FunctionAtom
{
public:
    FunctionInvocation(const String& functionName, int groupOrder, int internalOrder,
                       String returnType = "void");

    /// "FunctionInvocation"
    static const String Type;

    void writeSourceCode(std::ostream& os, const String& targetLanguage) const override;
    void appendSourceCode(String& out, const String& targetLanguage) const override;
    const String& getFunctionAtomType() const override { return Type; }

    const String& getFunctionName() const { return mFunctionName; }
    const String& getReturnType() const { return mReturnType; }
    OperandVector& getOperands() { return mOperands; }
    const OperandVector& getOperands() const { return mOperands; }

    /// Appends an operand as given; nothing is checked.
    void pushOperand(ParameterPtr parameter, Operand::OpSemantic opSemantic,
                     int opMask = Operand::MASK_ALL);

private:
    String mFunctionName;
    String mReturnType;
    OperandVector mOperands;
};

/// The atom as an invocation, or null when it is another kind of atom. Recognised by the
/// identity of the type name an invocation returns, which costs less than a dynamic cast.
inline const FunctionInvocation* asFunctionInvocation(const FunctionAtom* atom)
{
    return &atom->getFunctionAtomType() == &FunctionInvocation::Type
               ? static_cast<const FunctionInvocation*>(atom)
               : nullptr;
}
} // namespace Vesk::Vantle
