/*
 * Answers program lookups by passing them to the high-level program manager, and gives null when
 * that manager does not exist.
 */
#include "VeskGpuProgramManager.h"

#include "VeskHighLevelGpuProgramManager.h"

namespace Vesk
{
SharedPtr<GpuProgram> GpuProgramManager::getByName(const String& name, const String& group) const
{
    const HighLevelGpuProgramManager* programs = HighLevelGpuProgramManager::getSingletonPtr();
    return programs ? SharedPtr<GpuProgram>(programs->getByName(name, group)) : nullptr;
}
} // namespace Vesk
