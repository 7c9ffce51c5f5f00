#include "VantleFiles.h"

#include "VantleInputError.h"

#include "VeskException.h"
#include "VeskFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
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

// Names "a/b" and "a b" both clean to a_b: the first claim gets a_b, the second a_b_2.
String UniqueFileNames::claim(const String& name)
{
    const String base = sanitizeFileName(name);
    String candidate = base;
    for (int n = 2; !mTaken.insert(candidate).second; ++n)
        candidate = base + "_" + std::to_string(n);
    return candidate;
}

void prepareOutputFolder(const String& folder, const String& role)
{
    std::error_code error;
    fs::create_directories(folder, error);
    std::error_code isFolderError;
    if (!fs::is_directory(folder, isFolderError))
        throw InputError(folder, 0,
                         "cannot create the " + role +
                             (error ? ": " + error.message() : String(": not a folder")));
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw InputError(folder, 0, "the " + role + " is not writable");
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

void checkReplaceable(const String& path, bool force)
{
    struct stat status;
    // Nothing there, or a link to nothing (the write replaces the link, never follows it).
    if (::stat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        throw InputError(path, 0, "is a folder, not a file");
    if (force)
        return;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        throw InputError(path, 0,
                         "the file is read-only; --force replaces it (and keeps it read-only)");
}

namespace
{
/// The name FileSystem gives its temporaries (".<target>.tmp-<pid>-<16 hex digits>"), so a
/// staged file a killed run left behind is removed like theirs.
String temporaryNameFor(const fs::path& target)
{
    std::random_device device;
    const uint64_t value = (uint64_t(device()) << 32) ^ device();
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(value));
    const String name =
        "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + suffix;
    return (target.parent_path() / name).string();
}

/// Gives the staged file the mode of the file it replaces, through a descriptor of the file
/// itself: a link put in its place meanwhile is not followed.
bool copyMode(const String& temporary, mode_t mode)
{
    const int descriptor = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool changed = ::fchmod(descriptor, mode) == 0;
    ::close(descriptor);
    return changed;
}

[[noreturn]] void refuseWrite(const String& path, int error)
{
    throw InputError(path, 0, String("cannot write: ") + std::strerror(error));
}
} // namespace

StagedFiles::~StagedFiles()
{
    discard();
}

namespace
{
/// The error of a write into a staged file: its message names the temporary, but the user asked
/// for the target.
InputError stagedWriteError(const String& target, const String& temporary, const IOException& e)
{
    String message = e.getDescription();
    if (const String::size_type at = message.find(" '" + temporary + "'"); at != String::npos)
        message.erase(at, temporary.size() + 3);
    return InputError(target, 0, message);
}
} // namespace

StagedFiles::Piecewise::Piecewise(const String& target, const String& temporary)
try : mTarget(target), mTemporary(temporary), mWriter(temporary)
{
}
catch (const IOException& e)
{
    throw stagedWriteError(target, temporary, e);
}

void StagedFiles::Piecewise::write(const String& text)
{
    try
    {
        mWriter.write(text);
    }
    catch (const IOException& e)
    {
        throw stagedWriteError(mTarget, mTemporary, e);
    }
}

std::unique_ptr<StagedFiles::Piecewise> StagedFiles::begin(const String& path)
{
    // A folder in the way is found now, before any file of the batch replaced its target.
    std::error_code error;
    if (fs::is_directory(path, error))
        refuseWrite(path, EISDIR);
    return std::unique_ptr<Piecewise>(new Piecewise(path, temporaryNameFor(fs::path(path))));
}

void StagedFiles::stage(std::unique_ptr<Piecewise> file)
{
    try
    {
        file->mWriter.commit();
    }
    catch (const IOException& e)
    {
        throw stagedWriteError(file->mTarget, file->mTemporary, e);
    }
    mStaged.push_back(Staged{file->mTemporary, file->mTarget});
    struct stat status;
    if (::stat(file->mTarget.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        !copyMode(file->mTemporary, status.st_mode & 07777))
        refuseWrite(file->mTarget, errno);
}

void StagedFiles::stage(const String& path, const String& text)
{
    std::unique_ptr<Piecewise> file = begin(path);
    file->write(text);
    stage(std::move(file));
}

void StagedFiles::commit()
{
    for (size_t i = 0; i < mStaged.size(); ++i)
        if (::rename(mStaged[i].temporary.c_str(), mStaged[i].target.c_str()) != 0)
        {
            const int error = errno;
            const String target = mStaged[i].target;
            mStaged.erase(mStaged.begin(), mStaged.begin() + std::ptrdiff_t(i));
            discard();
            refuseWrite(target, error);
        }
    mStaged.clear();
}

void StagedFiles::discard()
{
    for (const Staged& staged : mStaged)
        ::unlink(staged.temporary.c_str());
    mStaged.clear();
}

String readStandardInput(std::size_t maxBytes)
{
    // The stream can be read once; a command that reads its inputs into a second session (the
    // references of a target with a context of its own) gets the same text again.
    static std::optional<String> readBefore;
    if (readBefore)
        return *readBefore;
    String text;
    char buffer[1 << 16];
    while (true)
    {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, stdin);
        text.append(buffer, read);
        if (text.size() > maxBytes)
            throw InputError(kStandardInputName, 0,
                             "longer than " + std::to_string(maxBytes) + " bytes");
        if (read < sizeof buffer)
            break;
    }
    if (std::ferror(stdin))
        throw InputError(kStandardInputName, 0, String("cannot read: ") + std::strerror(errno));
    readBefore = text;
    return text;
}

namespace
{
/// A path as make reads it; ninja reads the same escapes.
String depfileWord(const String& path)
{
    String word;
    for (char c : path)
    {
        if (c == ' ' || c == '#')
            word += '\\';
        else if (c == '$')
            word += '$';
        word += c;
    }
    return word;
}
} // namespace

String formatDepfile(const String& target, const StringVector& files)
{
    String text = depfileWord(target) + ":";
    for (const String& file : files)
        text += " \\\n  " + depfileWord(file);
    return text + "\n";
}
} // namespace Vesk::Vantle::Tools
