#include "VeskShaderFunctionAtom.h"

#include "VeskException.h"

#include <ostream>

namespace Vesk::Vantle
{
namespace
{
constexpr int allComponents = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z | Operand::MASK_W;

// Component letters in the order of their bits; a mask cannot swizzle or repeat components.
struct ComponentLetter
{
    int bit;
    char letter;
};
constexpr ComponentLetter componentLetters[] = {
    {Operand::MASK_X, 'x'}, {Operand::MASK_Y, 'y'}, {Operand::MASK_Z, 'z'}, {Operand::MASK_W, 'w'}};
static_assert(sizeof(componentLetters) / sizeof(componentLetters[0]) == 4);

// Float types by number of selected components; no component leaves the type undetermined.
constexpr GpuConstantType floatTypeByCount[] = {GCT_UNKNOWN, GCT_FLOAT1, GCT_FLOAT2, GCT_FLOAT3,
                                                GCT_FLOAT4};
static_assert(sizeof(floatTypeByCount) / sizeof(floatTypeByCount[0]) == 5);
} // namespace

// ---- Operand ----

Operand::Operand(ParameterPtr parameter, OpSemantic opSemantic, int opMask)
    : mParameter(std::move(parameter)), mSemantic(opSemantic), mMask(opMask)
{
}

String Operand::toString() const
{
    // Pushing accepts anything; writing is where a broken operand would turn into broken source.
    if (!mParameter)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Operand refers to no parameter.",
                    "Operand::toString");
    if (mMask == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Operand of parameter <" + mParameter->getName() + "> selects no component.",
                    "Operand::toString");

    String text = mParameter->toString();
    if ((mMask & MASK_ALL) == 0 && (mMask & allComponents) != allComponents)
        text += "." + getMaskAsString(mMask);
    return text;
}

String Operand::getMaskAsString(int mask)
{
    String letters;
    if (mask == 0 || mask == MASK_ALL)
        return letters;
    for (const ComponentLetter& component : componentLetters)
    {
        if ((mask & component.bit) != 0)
            letters += component.letter;
    }
    return letters;
}

int Operand::getFloatCount(int mask)
{
    int count = 0;
    for (const ComponentLetter& component : componentLetters)
    {
        if ((mask & component.bit) != 0)
            ++count;
    }
    return count;
}

GpuConstantType Operand::getGpuConstantType(int mask)
{
    return floatTypeByCount[getFloatCount(mask)];
}

// ---- FunctionAtom ----

FunctionAtom::FunctionAtom() : mGroupExecutionOrder(-1), mInternalExecutionOrder(-1) {}

FunctionAtom::~FunctionAtom() = default;

// ---- FunctionInvocation ----

const String FunctionInvocation::Type = "FunctionInvocation";

FunctionInvocation::FunctionInvocation(const String& functionName, int groupOrder,
                                       int internalOrder, String returnType)
    : mFunctionName(functionName), mReturnType(std::move(returnType))
{
    mGroupExecutionOrder = groupOrder;
    mInternalExecutionOrder = internalOrder;
}

void FunctionInvocation::writeSourceCode(std::ostream& os, const String& targetLanguage) const
{
    // One text serves every language; the writers add indentation and the line end.
    os << mFunctionName << "(";
    for (size_t i = 0; i < mOperands.size(); ++i)
    {
        if (i > 0)
            os << ", ";
        os << mOperands[i].toString();
    }
    os << ");";
}

void FunctionInvocation::pushOperand(ParameterPtr parameter, Operand::OpSemantic opSemantic,
                                     int opMask)
{
    mOperands.push_back(Operand(std::move(parameter), opSemantic, opMask));
}
} // namespace Vesk::Vantle
