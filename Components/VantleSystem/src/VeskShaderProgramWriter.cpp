#include "VeskShaderProgramWriter.h"

#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"

#include <ostream>

namespace Vesk
{
namespace Vantle
{
namespace
{
// "//" and 77 dashes: 79 characters, so a block fits an 80-column editor.
constexpr char kSeparator[] =
    "//-----------------------------------------------------------------------------";
static_assert(sizeof(kSeparator) - 1 == 79);

const char* programTypeLabel(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM:
        return "Vertex shader";
    case GPT_FRAGMENT_PROGRAM:
        return "Fragment shader";
    case GPT_GEOMETRY_PROGRAM:
        return "Geometry shader";
    }
    // A value outside the enumeration gets no label, only the prefix.
    return "";
}
} // namespace

ProgramWriter::~ProgramWriter() = default;

void ProgramWriter::writeSeparator(std::ostream& os)
{
    os << kSeparator << '\n';
}

void ProgramWriter::writeProgramTitle(std::ostream& os, Program* program)
{
    writeSeparator(os);
    os << "// Program Type: " << programTypeLabel(program->getType()) << '\n';
    os << "// Language: " << getTargetLanguage() << '\n';
    os << "// Created by Vantle System, the run-time shader generator of VeskMain" << '\n';
    writeSeparator(os);
}

void ProgramWriter::writeUniformParametersTitle(std::ostream& os, Program* program)
{
    writeSeparator(os);
    os << "//                         GLOBAL PARAMETERS" << '\n';
    writeSeparator(os);
}

void ProgramWriter::writeFunctionTitle(std::ostream& os, Function* function)
{
    writeSeparator(os);
    os << "// Function Name: " << function->getName() << '\n';
    os << "// Function Desc: " << function->getDescription() << '\n';
    writeSeparator(os);
}

ProgramWriterFactory::~ProgramWriterFactory() = default;

} // namespace Vantle
} // namespace Vesk
