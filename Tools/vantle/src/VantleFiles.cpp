#include "VantleFiles.h"

#include "VantleInputError.h"

#include "VeskException.h"
#include "VeskFileSystem.h"

#include <cstdio>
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
    if (safe.size() <= MAX_SAFE_NAME_BYTES)
        return safe;
    // FNV-1a over the original bytes: stable across runs and machines, unlike std::hash.
    uint32 hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char suffix[10];
    std::snprintf(suffix, sizeof(suffix), "-%08x", unsigned(hash));
    return safe.substr(0, MAX_SAFE_NAME_BYTES - 9) + suffix;
}

String UniqueFileNames::claim(const String& name)
{
    const String base = sanitizeFileName(name);
    String candidate = base;
    for (int n = 2; !mTaken.insert(candidate).second; ++n)
        candidate = base + "_" + std::to_string(n);
    return candidate;
}

void prepareOutputFolder(const String& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    std::error_code isFolderError;
    if (!fs::is_directory(folder, isFolderError))
        throw InputError(folder, 0,
                         "cannot create the output folder" +
                             (error ? ": " + error.message() : String(": not a folder")));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw InputError(folder, 0, "the output folder is not writable");
}

void writeTextFile(const String& path, const String& text)
{
    try
    {
        FileSystem::writeFileAtomically(path, text);
    }
    catch (const IOException& e)
    {
        throw InputError(path, 0, e.getDescription());
    }
}
} // namespace Vesk::Vantle::Tools
