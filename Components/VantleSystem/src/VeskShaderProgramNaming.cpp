#include "VeskShaderProgramNaming.h"

#include "VeskShaderProgramManager.h"

#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskResourceGroupManager.h"

namespace Vesk::Vantle
{
namespace
{
/// "_VS" or "_FS"; the generator makes vertex and fragment programs only, and no suffix is
/// defined for other types.
const char* programSuffix(GpuProgramType type)
{
    switch (type)
    {
    case GPT_VERTEX_PROGRAM:
        return "_VS";
    case GPT_FRAGMENT_PROGRAM:
        return "_FS";
    case GPT_GEOMETRY_PROGRAM:
        return "";
    }
    return "";
}
} // namespace

uint32 ProgramManager::hashSource(const String& source)
{
    uint32 hash = 2166136261u;
    for (unsigned char byte : source)
    {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

String ProgramManager::generateGpuProgramName(const String& source, GpuProgramType type)
{
    return std::to_string(hashSource(source)) + programSuffix(type);
}

String ProgramManager::generateCollisionProgramName(const String& source, GpuProgramType type,
                                                    unsigned int attempt)
{
    return std::to_string(hashSource(source)) + "_" + std::to_string(attempt) + programSuffix(type);
}

ProgramName claimProgramName(const String& source, GpuProgramType type)
{
    // A program found by its name is shared only when it was made from the same source: sharing
    // a colliding one would draw with the wrong program.
    HighLevelGpuProgramManager& highLevelManager = HighLevelGpuProgramManager::getSingleton();
    String programName = ProgramManager::generateGpuProgramName(source, type);
    for (unsigned int attempt = 2;; ++attempt)
    {
        HighLevelGpuProgramPtr existing = highLevelManager.getByName(
            programName, ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        if (!existing)
            return {programName, nullptr};
        if (existing->getSource() == source)
            return {programName, existing};
        const String next = ProgramManager::generateCollisionProgramName(source, type, attempt);
        LogManager::getSingleton().logMessage(
            "ProgramManager: program '" + programName +
            "' exists with a different source (the source hashes collide); this program is " +
            "created as '" + next + "'");
        programName = next;
    }
}
} // namespace Vesk::Vantle
