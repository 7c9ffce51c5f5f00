#pragma once
// The base of the source writers: one writer per shading language turns a program model into
// complete source text. The comment blocks every language shares (program title, global
// parameters title, function title) live here so that all generated sources look alike.
// Writers append to one string rather than inserting every token into a stream: a program is
// written into the writer's own buffer, reserved once and reused for every program.

#include "VeskMemoryAllocatorConfig.h"
#include "VeskPrerequisites.h"

#include <iosfwd>

namespace Vesk
{
namespace Vantle
{
class Function;
class Program;

class ProgramWriter : public GeneralAllocatedObject
{
public:
    ProgramWriter();
    virtual ~ProgramWriter();

    ProgramWriter(const ProgramWriter&) = delete;
    ProgramWriter& operator=(const ProgramWriter&) = delete;

    /// The complete source text of the program, in the writer's buffer: valid until the writer
    /// writes again. Nothing of a program whose writing throws is kept.
    const String& writeSourceCode(Program* program);
    /// Writes the complete source text of the program to the stream, which is flushed once; a
    /// program whose writing throws writes nothing.
    void writeSourceCode(std::ostream& os, Program* program);
    /// Appends the complete source text of the program.
    virtual void appendSourceCode(String& out, Program* program) = 0;

    /// The language this writer writes ("cg", "hlsl", "glsl").
    virtual const String& getTargetLanguage() const = 0;

    // The comment blocks; every line ends with "\n".

    /// Separator, program type, language, generator line, separator.
    void writeProgramTitle(String& out, Program* program);
    /// Separator, "GLOBAL PARAMETERS", separator.
    void writeUniformParametersTitle(String& out, Program* program);
    /// Separator, the function's name and description, separator.
    void writeFunctionTitle(String& out, Function* function);

    /// "//" and 77 "-": the line that frames every comment block.
    static void writeSeparator(String& out);

private:
    String mSource;
};

/// Makes the writers of one language; registered with the ProgramWriterManager.
class ProgramWriterFactory : public GeneralAllocatedObject
{
public:
    virtual ~ProgramWriterFactory();

    /// The language that the created writers write.
    virtual const String& getTargetLanguage() const = 0;

    /// A new writer; the caller owns it and deletes it.
    virtual ProgramWriter* create() = 0;
};

} // namespace Vantle
} // namespace Vesk
