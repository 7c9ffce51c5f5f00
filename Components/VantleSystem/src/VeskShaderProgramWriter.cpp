#include "VeskShaderProgramWriter.h"

#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"
#include "VeskShaderSourceText.h"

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

// A generated program of a pass with many lights and units is a few kilobytes long: one buffer
// of this size holds nearly every program without growing.
constexpr size_t kSourceReserve = 16 * 1024;
} // namespace

using SourceText::append;

ProgramWriter::ProgramWriter()
{
    mSource.reserve(kSourceReserve);
}

ProgramWriter::~ProgramWriter() = default;

const String& ProgramWriter::writeSourceCode(Program* program)
{
    mSource.clear();
    try
    {
        appendSourceCode(mSource, program);
    }
    catch (...)
    {
        mSource.clear();
        throw;
    }
    return mSource;
}

void ProgramWriter::writeSourceCode(std::ostream& os, Program* program)
{
    const String& source = writeSourceCode(program);
    os.write(source.data(), static_cast<std::streamsize>(source.size()));
    os.flush();
}

void ProgramWriter::writeSeparator(String& out)
{
    append(out, kSeparator, "\n");
}

void ProgramWriter::writeProgramTitle(String& out, Program* program)
{
    writeSeparator(out);
    append(out, "// Program Type: ", programTypeLabel(program->getType()), "\n");
    append(out, "// Language: ", getTargetLanguage(), "\n");
    append(out, "// Created by Vantle System, the run-time shader generator of VeskMain\n");
    writeSeparator(out);
}

void ProgramWriter::writeUniformParametersTitle(String& out, Program* program)
{
    writeSeparator(out);
    append(out, "//                         GLOBAL PARAMETERS\n");
    writeSeparator(out);
}

void ProgramWriter::writeFunctionTitle(String& out, Function* function)
{
    writeSeparator(out);
    append(out, "// Function Name: ", function->getName(), "\n");
    append(out, "// Function Desc: ", function->getDescription(), "\n");
    writeSeparator(out);
}

ProgramWriterFactory::~ProgramWriterFactory() = default;

} // namespace Vantle
} // namespace Vesk
