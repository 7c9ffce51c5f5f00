#pragma once
// The compile step of program creation: an engine program that holds its generated source gets
// the parameters its language reads and is compiled by the render system.

#include "VeskShaderPrerequisites.h"

namespace Vesk::Vantle
{
/// Sets the entry point, the profile list and, for "hlsl", the target (the first profile of the
/// list the engine supports), then loads the program. False when it does not compile: the
/// program is then removed from the engine, so that no later request finds a broken program by
/// its name and takes it for a valid one.
bool compileProgram(HighLevelGpuProgram& program, const String& entryPoint, const String& profiles,
                    const StringVector& profilesList);
} // namespace Vesk::Vantle
