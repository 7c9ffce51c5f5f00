#pragma once
// The error the tool reports for bad input: a script that does not compile, a file that cannot
// be read, a folder that cannot be written, an option value that makes no sense. It names the
// file and, when known, the line, so a user can go straight to the mistake. The tool exits with
// status 2 when one reaches it.
//
// Faults of the generator or of the renderer (a program that does not compile, a technique the
// generator did not build) are not input errors: they fail the material being compared.

#include "VeskPrerequisites.h"

#include <stdexcept>

namespace Vesk::Vantle::Tools
{
class InputError : public std::runtime_error
{
public:
    /// `line` 0 means the line is unknown or does not apply (a missing file, a folder).
    InputError(const String& file, int line, const String& message);

    const String& getFile() const { return mFile; }
    int getLine() const { return mLine; }
    /// The message without the location.
    const String& getMessage() const { return mMessage; }

    /// "file:line: message", "file: message" without a line, or the message alone without file.
    static String format(const String& file, int line, const String& message);

private:
    String mFile;
    int mLine;
    String mMessage;
};
} // namespace Vesk::Vantle::Tools
