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
} // namespace Vesk
