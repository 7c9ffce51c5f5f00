/*
 * Passes the entry point and profile settings to an engine program before loading it, since the
 * load is what compiles it; a failure is undone in the engine's manager.
 */
#include "VeskShaderProgramCompile.h"

#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgram.h"
#include "VeskHighLevelGpuProgramManager.h"

namespace Vesk::Vantle
{
bool compileProgram(HighLevelGpuProgram& program, const String& entryPoint, const String& profiles,
                    const StringVector& profilesList)
{
    program.setParameter("entry_point", entryPoint);
    if (program.getLanguage() == "hlsl")
    {
        GpuProgramManager& gpuProgramManager = GpuProgramManager::getSingleton();
        for (const String& profile : profilesList)
        {
            // List order is preference order. If no profile is supported, the target stays unset
            // and the load still runs.
            if (gpuProgramManager.isSyntaxSupported(profile))
            {
                program.setParameter("target", profile);
                break;
            }
        }
    }
    program.setParameter("profiles", profiles);

    program.load();
    if (!program.hasCompileError())
        return true;
    HighLevelGpuProgramManager::getSingleton().remove(program.getName());
    return false;
}
} // namespace Vesk::Vantle
