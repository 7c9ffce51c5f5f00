#pragma once
// A small builder of library calls: one line per call in the stages instead of a chain of
// pushOperand statements. The call is added to its function when the builder is made, so the
// function owns it from the start; the operands follow in the order of the library function's
// parameter list.

#include "VeskShaderFunction.h"
#include "VeskShaderFunctionAtom.h"

namespace Vesk::Vantle
{
class InvocationBuilder
{
public:
    /// Adds the call "name" returning void to the function, in the group at the internal order.
    InvocationBuilder(Function* function, const String& name, int groupOrder, int internalOrder)
        : mInvocation(new FunctionInvocation(name, groupOrder, internalOrder))
    {
        function->addAtomInstace(mInvocation);
    }

    /// An operand the call reads.
    InvocationBuilder& in(const ParameterPtr& parameter, int mask = Operand::MASK_ALL)
    {
        mInvocation->pushOperand(parameter, Operand::OPSEM_IN, mask);
        return *this;
    }
    /// An operand the call writes.
    InvocationBuilder& out(const ParameterPtr& parameter, int mask = Operand::MASK_ALL)
    {
        mInvocation->pushOperand(parameter, Operand::OPSEM_OUT, mask);
        return *this;
    }

    FunctionInvocation* invocation() const { return mInvocation; }

private:
    FunctionInvocation* mInvocation;
};

/// Components x, y and z: the colour or vector part of a four-component value.
constexpr int kMaskXYZ = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;
} // namespace Vesk::Vantle
