#include "VeskShaderFunctionAtom.h"

#include "VeskException.h"

#include <ostream>
#include <sstream>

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

void Operand::appendToString(String& out) const
{
    // Pushing accepts anything; writing is where a broken operand would turn into broken source.
    if (!mParameter)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Operand refers to no parameter.",
                    "Operand::toString");
    if (mMask == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Operand of parameter <" + mParameter->getName() + "> selects no component.",
                    "Operand::toString");

    mParameter->appendToString(out);
    if ((mMask & MASK_ALL) == 0 && (mMask & allComponents) != allComponents)
    {
        out += '.';
        appendMaskAsString(out, mMask);
    }
}

String Operand::toString() const
{
    String text;
    appendToString(text);
    return text;
}

String Operand::getMaskAsString(int mask)
{
    String letters;
    appendMaskAsString(letters, mask);
    return letters;
}

void Operand::appendMaskAsString(String& out, int mask)
{
    if (mask == 0 || mask == MASK_ALL)
        return;
    for (const ComponentLetter& component : componentLetters)
    {
        if ((mask & component.bit) != 0)
            out += component.letter;
    }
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

void FunctionAtom::appendSourceCode(String& out, const String& targetLanguage) const
{
    std::ostringstream text;
    writeSourceCode(text, targetLanguage);
    out += text.view();
}

// ---- FunctionInvocation ----

const String FunctionInvocation::Type = "FunctionInvocation";

FunctionInvocation::FunctionInvocation(const String& functionName, int groupOrder,
                                       int internalOrder, String returnType)
    : mFunctionName(functionName), mReturnType(std::move(returnType))
{
    mGroupExecutionOrder = groupOrder;
    mInternalExecutionOrder = internalOrder;
    // Room for the operands of nearly every library function (a light call takes eight or so),
    // so that pushing them does not grow the list again and again.
    constexpr size_t kOperandRoom = 10;
    mOperands.reserve(kOperandRoom);
}

void FunctionInvocation::writeSourceCode(std::ostream& os, const String& targetLanguage) const
{
    String text;
    appendSourceCode(text, targetLanguage);
    os << text;
}

void FunctionInvocation::appendSourceCode(String& out, const String& targetLanguage) const
{
    // One text serves every language; the writers add indentation and the line end.
    out += mFunctionName;
    out += '(';
    for (size_t i = 0; i < mOperands.size(); ++i)
    {
        if (i > 0)
            out += ", ";
        mOperands[i].appendToString(out);
    }
    out += ");";
}

void FunctionInvocation::pushOperand(ParameterPtr parameter, Operand::OpSemantic opSemantic,
                                     int opMask)
{
    mOperands.push_back(Operand(std::move(parameter), opSemantic, opMask));
}
} // namespace Vesk::Vantle
