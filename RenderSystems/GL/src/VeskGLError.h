#pragma once
// GL records errors silently; a draw or upload that failed would otherwise show up later as a
// wrong image. The render system checks after every upload and draw and names what it was doing.

#include "VeskPrerequisites.h"

namespace Vesk
{
/// The name of a GL error code ("GL_INVALID_VALUE", ...; the number for unknown codes).
String glErrorName(unsigned int error);

/// Reads every error GL has recorded since the last check. When there are any, raises
/// RenderingAPIException "<operation> failed: GL_... [GL_...]" from `source`.
void checkGLErrors(const String& operation, const char* source);

/// Every error GL has recorded since the last check, as words separated by blanks ("" for none).
String readGLErrors();
[[noreturn]] void raiseGLErrors(const String& operation, const String& errors, const char* source);

/// checkGLErrors for the draws: the operation's text (from `describe()`) is made only when there
/// are errors, so that a draw allocates nothing.
template <class Describe> void checkGLErrorsOf(const Describe& describe, const char* source)
{
    const String errors = readGLErrors();
    if (!errors.empty())
        raiseGLErrors(describe(), errors, source);
}
} // namespace Vesk
