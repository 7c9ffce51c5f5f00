#pragma once
// The cache step of program creation: a program's source goes through the cache folder, as the
// file "<program name>.<language>". A cache file that holds exactly the source is used as it is;
// anything else standing under its name is written again. The cache is an optimisation: when it
// cannot be written, the program keeps its source in memory.

#include "VeskShaderPrerequisites.h"

namespace Vesk::Vantle
{
/// Gives the program its source through the cache file in the folder. Only a regular file inside
/// the folder is read, never past the size a file holding this source can have; what the cache
/// passes over is said in the log. The reason (naming the file or folder) when the file cannot be
/// written and the program keeps its source in memory; empty otherwise.
String giveSourceThroughCache(GpuProgram& program, const String& cachePath, const String& fileName,
                              const String& source);
} // namespace Vesk::Vantle
