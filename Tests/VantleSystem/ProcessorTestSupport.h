#pragma once
// Small helpers shared by the program processor tests: the packing level for one test, readable
// descriptions of packed slots, and the text of a function's parameters and body.

#include "VantleTestEngine.h"

#include "VeskShaderFunction.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgramProcessor.h"

#include <sstream>
#include <string>
#include <vector>

namespace ProcessorTest
{
using namespace Vesk;
using namespace Vesk::Vantle;

/// Packing runs inside the test engine, whose generator holds the packing level.
class PackingTest : public VantleTest::GeneratorTest
{
protected:
    static void setPackingLevel(OutputPackingLevel level)
    {
        ShaderGenerator::getSingleton().setOutputPackingLevel(level);
    }
};

inline const char* packingLevelName(OutputPackingLevel level)
{
    switch (level)
    {
    case OPL_RELAXED:
        return "relaxed";
    case OPL_MODERATE:
        return "moderate";
    case OPL_TIGHT:
        return "tight";
    case OPL_PACKED:
        return "packed";
    }
    return "above_packed";
}

/// "xyzw" letters of a component mask, "all" for MASK_ALL.
inline std::string maskText(int mask)
{
    return mask == Operand::MASK_ALL ? std::string("all") : Operand::getMaskAsString(mask);
}

/// One slot as its sources in order: a whole source by name, a piece as
/// name.sourceComponents>slotComponents (A.x>w: component x of A lives in the slot's w).
inline std::string describeSlot(const ProgramProcessor::MergeParameter& slot)
{
    std::string text;
    for (int i = 0; i < slot.getSourceParameterCount(); ++i)
    {
        if (!text.empty())
        {
            text += " ";
        }
        text += slot.getSourceParameter(i)->getName();
        if (slot.getSourceParameterMask(i) != Operand::MASK_ALL)
        {
            text += "." + maskText(slot.getSourceParameterMask(i)) + ">" +
                    maskText(slot.getDestinationParameterMask(i));
        }
    }
    return text;
}

inline std::vector<std::string> describeSlots(const ProgramProcessor::MergeParameterList& slots)
{
    std::vector<std::string> texts;
    for (const ProgramProcessor::MergeParameter& slot : slots)
    {
        texts.push_back(describeSlot(slot));
    }
    return texts;
}

inline std::vector<std::string> names(const ShaderParameterList& parameters)
{
    std::vector<std::string> texts;
    for (const ParameterPtr& parameter : parameters)
    {
        texts.push_back(parameter->getName());
    }
    return texts;
}

/// The body in list order, one call per line, each preceded by its group and internal order.
inline std::string bodyText(const Function& function)
{
    std::ostringstream os;
    for (const std::unique_ptr<FunctionAtom>& atom : function.getAtomInstances())
    {
        os << atom->getGroupExecutionOrder() << "/" << atom->getInternalExecutionOrder() << " ";
        atom->writeSourceCode(os, "glsl");
        os << "\n";
    }
    return os.str();
}

/// Parameters and body of a function, for failure messages.
inline std::string functionText(const Function& function)
{
    std::ostringstream os;
    os << function.getName() << "\n  in:";
    for (const ParameterPtr& p : function.getInputParameters())
    {
        os << " " << p->getName();
    }
    os << "\n  out:";
    for (const ParameterPtr& p : function.getOutputParameters())
    {
        os << " " << p->getName();
    }
    os << "\n  local:";
    for (const ParameterPtr& p : function.getLocalParameters())
    {
        os << " " << p->getName();
    }
    os << "\n" << bodyText(function);
    return os.str();
}
} // namespace ProcessorTest
