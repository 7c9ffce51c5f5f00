#pragma once
// Whole files in and out, safely, for every reader and writer of the engine and its tools.
//
// Writing: the bytes go to a new temporary file beside the target, created exclusively under an
// unpredictable name without following symbolic links, and the temporary is renamed over the
// target once complete. So a reader sees the old file or the new one, never part of one; a
// symbolic link planted where the temporary or the target will be is never written through
// (a link at the target is replaced, not followed); writers racing on one target all succeed
// and the last rename wins. Temporaries are named ".<target name>.tmp-<pid>-<random>"; the
// first write into a folder in a process removes those left there by processes that no longer
// run (a killed run). The file is not synced to the disk: a power loss may lose the newest
// contents, but not the target's integrity against other processes.
//
// Reading: only regular files (not folders, devices, pipes), at most a given size, so an
// endless or huge input ends with a message instead of exhausting memory. The file is opened
// without blocking (a named pipe without a writer never hangs the reader) and checked on the
// opened descriptor, so what is read is what was checked. A file read from a folder of files
// (a resource location, the shader cache) must stay inside it: symbolic links are followed
// only as far as they lead to a file in the folder.

#include "VeskPrerequisites.h"

namespace Vesk
{
class FileSystem
{
public:
    /// Writes `size` bytes to `path` as described above. Raises IOException
    /// "cannot write '<path>': <the operating system's reason>" on failure; nothing is left
    /// behind then and an existing target is unchanged.
    static void writeFileAtomically(const String& path, const void* data, std::size_t size);
    static void writeFileAtomically(const String& path, const String& text)
    {
        writeFileAtomically(path, text.data(), text.size());
    }

    /// A file written in pieces with the same guarantees: the pieces go to the temporary, and
    /// commit() renames it over the target; a writer destroyed before its commit (or after a
    /// failed write) removes the temporary and leaves the target as it was.
    class AtomicWriter
    {
    public:
        /// Creates the temporary beside `path`; raises IOException as writeFileAtomically.
        explicit AtomicWriter(const String& path);
        ~AtomicWriter();
        AtomicWriter(const AtomicWriter&) = delete;
        AtomicWriter& operator=(const AtomicWriter&) = delete;

        /// Appends bytes; raises IOException naming the target when they cannot be written.
        void write(const void* data, std::size_t size);
        void write(const String& text) { write(text.data(), text.size()); }
        /// Renames the complete temporary over the target; raises IOException on failure.
        void commit();

    private:
        void abandon();

        String mPath;
        String mTemporary;
        int mDescriptor = -1;
    };

    /// True when `name` has the form of this writer's temporary files.
    static bool isTemporaryName(const String& name);

    /// Reads a whole regular file of at most `maxBytes` bytes. Raises FileNotFoundException
    /// when it does not exist, and IOException when it cannot be opened, is not a regular
    /// file ("is a folder", "is not a regular file"), is larger than `maxBytes` or cannot be
    /// read; each message names the path and, where there is one, the system's reason.
    static String readRegularFile(const String& path, std::size_t maxBytes);

    /// readRegularFile for a file that must lie inside `folder` once every symbolic link on its
    /// way is followed (`path` is the file's path, usually `folder` joined with a name). A path
    /// that leads outside raises IOException
    /// "'<path>' leads outside '<folder>' through a symbolic link (to '<real path>')".
    static String readRegularFileInside(const String& folder, const String& path,
                                        std::size_t maxBytes);

    /// The real path of `path` (every symbolic link followed) when it lies inside `folder`;
    /// raises FileNotFoundException when it does not exist and IOException as
    /// readRegularFileInside when it leads outside.
    static String resolveInside(const String& folder, const String& path);

    /// `folder` joined with `name`: a separator is put between them unless the folder is empty
    /// or already ends in one, so "cache" and "cache/" name the same folder.
    static String joinPath(const String& folder, const String& name);
};
} // namespace Vesk
