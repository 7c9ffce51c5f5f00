#pragma once
// The base of the source writers: one writer per shading language turns a program model into
// complete source text. The comment blocks every language shares (program title, global
// parameters title, function title) live here so that all generated sources look alike.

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
    virtual ~ProgramWriter();

    /// Writes the complete source text of the program.
    virtual void writeSourceCode(std::ostream& os, Program* program) = 0;

    /// The language this writer writes ("cg", "hlsl", "glsl").
    virtual const String& getTargetLanguage() const = 0;

    // The comment blocks; every line ends with "\n" and a flush.

    /// Separator, program type, language, generator line, separator.
    void writeProgramTitle(std::ostream& os, Program* program);
    /// Separator, "GLOBAL PARAMETERS", separator.
    void writeUniformParametersTitle(std::ostream& os, Program* program);
    /// Separator, the function's name and description, separator.
    void writeFunctionTitle(std::ostream& os, Function* function);

    /// "//" and 77 "-": the line that frames every comment block.
    static void writeSeparator(std::ostream& os);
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
