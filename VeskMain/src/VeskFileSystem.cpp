/*
 * Replaces files as a whole and reads them under a size limit, reporting each refusal by throwing.
 * A write goes to a hidden temporary beside the target, and commit renames it over the target, so
 * a reader sees the old contents or the new and never a half. The temporary's name carries the
 * writer's process id, which lets a later process recognise and delete leftovers. Reads open first
 * and then check the open descriptor, so the checks and the bytes concern the same file. The
 * variants taking a folder first resolve links and refuse results outside it.
 */
#include "VeskFileSystem.h"

#include "VeskException.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vesk
{
namespace
{
const char kTemporaryMarker[] = ".tmp-";
// A name taken by someone else (or a planted link) makes the next attempt pick another; this
// many collisions of 64 random bits mean something is deliberately in the way.
constexpr int kCreateAttempts = 8;

String systemReason(int error)
{
    return std::strerror(error);
}

[[noreturn]] void refuseWrite(const String& path, const String& reason)
{
    VESK_EXCEPT(Exception::ERR_CANNOT_WRITE_TO_FILE, "cannot write '" + path + "': " + reason,
                "FileSystem::writeFileAtomically");
}

struct SplitPath
{
    String folder; // "" for the working folder, else ending in '/'
    String name;
};

// The slash stays with the folder, so folder + name gives the path back and "/x" keeps "/" as its
// folder. "a/b.txt" splits into "a/" and "b.txt", while "a/" yields an empty name, which
// AtomicWriter refuses.
SplitPath splitPath(const String& path)
{
    const String::size_type slash = path.find_last_of('/');
    if (slash == String::npos)
        return {String(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

/// The process id written into a temporary's name, or 0 when the name is not one.
pid_t ownerOfTemporary(const String& name)
{
    // ".<target>.tmp-<pid>-<16 hex digits>"
    if (name.size() < 2 || name[0] != '.')
        return 0;
    // Searching from the end copes with a target whose own name contains the marker. A marker at 0
    // would mean an empty target name.
    const String::size_type marker = name.rfind(kTemporaryMarker);
    if (marker == String::npos || marker == 0)
        return 0;
    const String rest = name.substr(marker + std::strlen(kTemporaryMarker));
    const String::size_type dash = rest.find('-');
    // For ".save.dat.tmp-4321-0123456789abcdef" the rest has 21 characters and the dash is at 4,
    // leaving 21 - 4 - 1 = 16 digits. At most 10 digits are taken for the process id, and the
    // range check at the end drops values above 0x7fffffff.
    if (dash == String::npos || dash == 0 || dash > 10 || rest.size() - dash - 1 != 16)
        return 0;
    long pid = 0;
    for (String::size_type i = 0; i < dash; ++i)
    {
        if (rest[i] < '0' || rest[i] > '9')
            return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    for (String::size_type i = dash + 1; i < rest.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[i])))
            return 0;
    return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

bool processIsGone(pid_t pid)
{
    // Signal 0 delivers nothing and only tests for existence. Failing with EPERM means the process
    // lives under another user, so only ESRCH counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

/// Removes the temporaries of dead processes from a folder, once per folder and process: a
/// folder of thousands of files is not listed again for every file written into it.
void removeStaleTemporaries(const String& folder)
{
    static std::mutex mutex;
    static std::set<String> cleaned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The folder is marked before it is listed, so other threads go on without waiting for the
        // cleanup, and a folder that cannot be opened is not tried again. The key is the text as
        // given: "a/" and "./a/" count as two folders.
        if (!cleaned.insert(folder).second)
            return;
    }
    const String listed = folder.empty() ? String(".") : folder;
    DIR* directory = ::opendir(listed.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory))
    {
        const pid_t owner = ownerOfTemporary(entry->d_name);
        // Temporaries of this process are skipped because another thread may still be writing
        // them.
        if (owner != 0 && owner != ::getpid() && processIsGone(owner))
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

String randomSuffix()
{
    // One generator per thread needs no lock.
    static thread_local std::mt19937_64 generator((uint64_t(std::random_device()()) << 32) ^
                                                  std::random_device()() ^ uint64_t(::getpid()));
    static const char digits[] = "0123456789abcdef";
    uint64_t value = generator();
    String suffix(16, '0');
    for (char& digit : suffix)
    {
        // Each digit uses the lowest 4 bits, so 16 digits use up all 64. The order is low digit
        // first: 0x2a gives "a2" followed by fourteen zeros.
        digit = digits[value & 15];
        value >>= 4;
    }
    return suffix;
}

bool writeAll(int descriptor, const char* data, std::size_t size, int& error)
{
    while (size > 0)
    {
        // A write may take fewer bytes than asked: if 6 of 10 are accepted, the next round sends
        // the other 4. An interrupted call is repeated with nothing advanced.
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}
} // namespace

bool FileSystem::isTemporaryName(const String& name)
{
    return ownerOfTemporary(name) != 0;
}

void FileSystem::writeFileAtomically(const String& path, const void* data, std::size_t size)
{
    AtomicWriter writer(path);
    writer.write(data, size);
    writer.commit();
}

// The temporary is created in the target's own folder because rename cannot cross file systems. If
// the constructor throws, no descriptor is open and no temporary of its own remains.
FileSystem::AtomicWriter::AtomicWriter(const String& path) : mPath(path)
{
    const SplitPath parts = splitPath(path);
    if (parts.name.empty() || parts.name == "." || parts.name == "..")
        refuseWrite(path, "not a file name");
    removeStaleTemporaries(parts.folder);

    int error = 0;
    for (int attempt = 0; attempt < kCreateAttempts && mDescriptor < 0; ++attempt)
    {
        mTemporary = parts.folder + "." + parts.name + kTemporaryMarker +
                     std::to_string(::getpid()) + "-" + randomSuffix();
        mDescriptor =
            ::open(mTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        // Only a name that already exists is worth another random suffix; a missing folder or
        // denied permission would fail the same way each time.
        if (mDescriptor < 0 && error != EEXIST)
            break;
    }
    if (mDescriptor < 0)
        refuseWrite(path, systemReason(error));
}

FileSystem::AtomicWriter::~AtomicWriter()
{
    abandon();
}

// A negative mDescriptor means committed or abandoned, so calling this again, or destroying the
// writer after a commit, does nothing.
void FileSystem::AtomicWriter::abandon()
{
    if (mDescriptor < 0)
        return;
    ::close(mDescriptor);
    mDescriptor = -1;
    ::unlink(mTemporary.c_str());
}

void FileSystem::AtomicWriter::write(const void* data, std::size_t size)
{
    if (mDescriptor < 0)
        refuseWrite(mPath, "the file was already committed or abandoned");
    int error = 0;
    // The error is handed back in a variable because the close and unlink in abandon may overwrite
    // errno before the message is built. After a failure the writer is finished, and further calls
    // are refused.
    if (!writeAll(mDescriptor, static_cast<const char*>(data), size, error))
    {
        abandon();
        refuseWrite(mPath, systemReason(error));
    }
}

void FileSystem::AtomicWriter::commit()
{
    if (mDescriptor < 0)
        refuseWrite(mPath, "the file was already committed or abandoned");
    const int descriptor = mDescriptor;
    // Cleared before anything can fail, so the destructor neither closes the descriptor twice nor
    // unlinks the temporary's name after the rename.
    mDescriptor = -1;
    // Some file systems report a failed write only at close, so the target is replaced only once
    // close has succeeded.
    int error = ::close(descriptor) != 0 ? errno : 0;
    if (error == 0 && ::rename(mTemporary.c_str(), mPath.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(mTemporary.c_str());
        refuseWrite(mPath, systemReason(error));
    }
}

namespace
{
[[noreturn]] void refuseRead(int number, const String& description)
{
    VESK_EXCEPT(number, description, "FileSystem::readRegularFile");
}

/// Opens for reading without blocking, so a named pipe without a writer is refused by the
/// checks that follow instead of waiting forever; `openedPath` is what is opened, `path` what
/// messages name.
int openForReading(const String& path, const String& openedPath, int extraFlags)
{
    const int descriptor =
        ::open(openedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags);
    if (descriptor < 0)
    {
        const int error = errno;
        // ENOTDIR, as for "file.txt/x", also counts as not found; other errors share the general
        // code.
        refuseRead(error == ENOENT || error == ENOTDIR ? Exception::ERR_FILE_NOT_FOUND
                                                       : Exception::ERR_CANNOT_WRITE_TO_FILE,
                   "cannot open '" + path + "': " + systemReason(error));
    }
    return descriptor;
}

/// Checks the opened file (a regular file of at most maxBytes) and reads it whole.
String readOpened(int descriptor, const String& path, std::size_t maxBytes)
{
    // Closes the descriptor on every way out, including the exceptions thrown by refuseRead.
    struct Closer
    {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE,
                   "cannot read '" + path + "': " + systemReason(errno));
    if (S_ISDIR(status.st_mode))
        refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE, "'" + path + "' is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE,
                   "'" + path + "' is not a regular file (a device, pipe or socket)");
    const String tooLarge = "'" + path + "' is larger than the " + std::to_string(maxBytes) +
                            " bytes a file may have here";
    if (std::size_t(status.st_size) > maxBytes)
        refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE, tooLarge);

    // The file may grow while it is read (and files of /proc say 0): never more than the limit.
    String contents;
    contents.reserve(std::size_t(status.st_size));
    char buffer[1 << 16];
    while (true)
    {
        const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE,
                       "cannot read '" + path + "': " + systemReason(errno));
        }
        if (got == 0)
            break;
        // Checked before appending: with a limit of 100000, a first read of 65536 passes, and a
        // second of 34465 makes 100001 and is refused.
        if (contents.size() + std::size_t(got) > maxBytes)
            refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE, tooLarge);
        contents.append(buffer, std::size_t(got));
    }
    return contents;
}

/// realpath(3) as a String, or the error number.
bool realPath(const String& path, String& real, int& error)
{
    // Given a null buffer, realpath allocates the result, which must be released with free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
    {
        error = errno;
        return false;
    }
    real = resolved;
    std::free(resolved);
    return true;
}
} // namespace

String FileSystem::readRegularFile(const String& path, std::size_t maxBytes)
{
    return readOpened(openForReading(path, path, 0), path, maxBytes);
}

String FileSystem::resolveInside(const String& folder, const String& path)
{
    String realFolder;
    String realFile;
    int error = 0;
    if (!realPath(folder.empty() ? String(".") : folder, realFolder, error) ||
        !realPath(path, realFile, error))
        refuseRead(error == ENOENT || error == ENOTDIR ? Exception::ERR_FILE_NOT_FOUND
                                                       : Exception::ERR_CANNOT_WRITE_TO_FILE,
                   "cannot open '" + path + "': " + systemReason(error));
    // The closing slash keeps "/a/bc/x" from passing as inside "/a/b". The root already ends in
    // one, and "//" would match no resolved path.
    const String prefix = realFolder == "/" ? realFolder : realFolder + "/";
    // The folder itself passes here; readRegularFileInside then refuses it as a folder in
    // readOpened.
    if (realFile != realFolder && realFile.compare(0, prefix.size(), prefix) != 0)
        refuseRead(Exception::ERR_CANNOT_WRITE_TO_FILE, "'" + path + "' leads outside '" + folder +
                                                            "' through a symbolic link (to '" +
                                                            realFile + "')");
    return realFile;
}

String FileSystem::readRegularFileInside(const String& folder, const String& path,
                                         std::size_t maxBytes)
{
    // The real path has no link left in it: one planted there since it was resolved is
    // refused instead of followed.
    const String realFile = resolveInside(folder, path);
    // Messages keep the path the caller gave, though the resolved one is opened.
    return readOpened(openForReading(path, realFile, O_NOFOLLOW), path, maxBytes);
}

String FileSystem::joinPath(const String& folder, const String& name)
{
    // An empty folder stays empty, so the name remains relative to the working folder instead of
    // becoming "/name".
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
} // namespace Vesk
