#include "VeskShaderProgramCache.h"

#include "VeskException.h"
#include "VeskFileSystem.h"
#include "VeskGpuProgram.h"
#include "VeskLogManager.h"

#include <filesystem>

namespace Vesk::Vantle
{
namespace
{
/// A cache file that is this much larger than its source cannot hold it: reading stops there,
/// so a huge file planted under a program's name is never read whole.
constexpr std::size_t kCacheFileSlack = 64 * 1024;

/// Creates the cache folder when it is missing and writes the source through
/// FileSystem::writeFileAtomically, so that no run ever finds a truncated cache file. The reason
/// (naming the file or folder) when that fails, empty otherwise.
String writeCacheFile(const String& cachePath, const String& fullFileName, const String& source)
{
    std::error_code error;
    std::filesystem::create_directories(cachePath, error);
    if (error)
        return "cannot create the cache folder '" + cachePath + "': " + error.message();
    try
    {
        FileSystem::writeFileAtomically(fullFileName, source);
        return String();
    }
    catch (const IOException& e)
    {
        return e.getDescription();
    }
}
} // namespace

String giveSourceThroughCache(GpuProgram& program, const String& cachePath, const String& fileName,
                              const String& source)
{
    const String fullFileName = FileSystem::joinPath(cachePath, fileName);
    LogManager& log = LogManager::getSingleton();
    // Whatever else stands under the name (a pipe, a link to a device or out of the folder, a
    // huge file) is replaced, never followed, and read without blocking.
    try
    {
        if (FileSystem::readRegularFileInside(cachePath, fullFileName,
                                              source.size() + kCacheFileSlack) == source)
        {
            program._setSourceFromFile(fullFileName, source);
            return String();
        }
        log.logMessage("ProgramManager: cache file '" + fullFileName +
                       "' does not hold the source of program '" + program.getName() +
                       "'; it is written again");
    }
    catch (const FileNotFoundException&)
    {
    }
    catch (const IOException& e)
    {
        log.logMessage("ProgramManager: the shader cache: " + e.getDescription() +
                       "; it is written again");
    }

    const String failure = writeCacheFile(cachePath, fullFileName, source);
    if (failure.empty())
        program._setSourceFromFile(fullFileName, source);
    else
        program.setSource(source);
    return failure;
}
} // namespace Vesk::Vantle
