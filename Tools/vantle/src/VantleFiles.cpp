#include "VantleFiles.h"

#include "VantleInputError.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Vesk::Vantle::Tools
{
namespace fs = std::filesystem;

String sanitizeFileName(const String& name)
{
    String safe;
    safe.reserve(name.size());
    for (char c : name)
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        safe += keep ? c : '_';
    }
    if (safe.empty())
        return "_";
    if (safe.front() == '.')
        safe.front() = '_';
    return safe;
}

void prepareOutputFolder(const String& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        throw InputError(folder, 0,
                         "cannot create the output folder" +
                             (error ? ": " + error.message() : String(": not a folder")));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw InputError(folder, 0, "the output folder is not writable");
}

void writeTextFile(const String& path, const String& text)
{
    // The process id keeps two runs writing the same folder from sharing a temporary file.
    const String partial = path + ".partial" + std::to_string(::getpid());
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file)
            throw InputError(path, 0, "cannot write the file");
        file << text;
        file.close();
        if (!file)
        {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw InputError(path, 0, "cannot write the file");
        }
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error)
    {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw InputError(path, 0, "cannot write the file: " + error.message());
    }
}
} // namespace Vesk::Vantle::Tools
