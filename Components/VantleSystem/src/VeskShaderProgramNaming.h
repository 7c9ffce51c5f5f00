#pragma once
// The naming step of program creation: a generated program is named by the hash of its source
// (ProgramManager::generateGpuProgramName), so identical programs generated for different passes
// are created, compiled and cached once. A name taken by a different source (a 32-bit hash
// collides now and then) is never shared: that source takes the first free "<hash>_<n>" name.

#include "VeskShaderPrerequisites.h"

#include "VeskHighLevelGpuProgram.h"

namespace Vesk::Vantle
{
/// What the engine holds for a source: the program made from it, or the free name to make it
/// under.
struct ProgramName
{
    String name;
    /// The engine's program of exactly this source, when there is one; null otherwise.
    HighLevelGpuProgramPtr existing;
};

/// Looks the source's names up in the engine's high-level program manager, in order, logging each
/// collision passed over.
ProgramName claimProgramName(const String& source, GpuProgramType type);
} // namespace Vesk::Vantle
