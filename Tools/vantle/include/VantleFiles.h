#pragma once
// Writing the tool's output files safely: names that come from scripts never change which
// folder a file lands in, and a failed write never leaves a half-written file behind.

#include "VeskFileSystem.h"
#include "VeskPrerequisites.h"

#include <memory>
#include <set>
#include <vector>

namespace Vesk::Vantle::Tools
{
/// A file name made from a material or program name: letters, digits, '-', '_' and '.' are kept,
/// every other byte becomes '_', and a leading '.' becomes '_' (no hidden files, no "..").
/// An empty name becomes "_". A name longer than MAX_SAFE_NAME_BYTES keeps its first bytes and
/// ends with a hash of the whole name, so the file name plus the suffixes the tool appends
/// ("_reference.png", "_2") stays within the file systems' 255 bytes and names that share a long
/// beginning still differ.
String sanitizeFileName(const String& name);
inline constexpr size_t MAX_SAFE_NAME_BYTES = 128;

/// Gives each material its own file names even when two names sanitize to the same text: the
/// first claim of a name gets sanitizeFileName(name), later ones "_2", "_3", ... after it.
class UniqueFileNames
{
public:
    String claim(const String& name);

private:
    std::set<String> mTaken;
};

/// Creates the folder (and its parents) when missing and checks that a file can be written
/// into it. Raises InputError naming the folder otherwise ("cannot create the <role>: ...",
/// "the <role> is not writable"); `role` says what the folder is for.
void prepareOutputFolder(const String& folder, const String& role = "output folder");

/// Writes the text through FileSystem::writeFileAtomically. Raises InputError naming the path
/// and the system's reason when it cannot be written.
void writeTextFile(const String& path, const String& text);

/// Raises InputError naming the path unless an existing file there may be replaced: a folder
/// never may, and a file nobody may write (no write bit for anyone, or one the user's access
/// rights do not let them write) only with `force`. The mode bits are read on purpose: the
/// superuser's access rights let it write every file, yet a read-only file stays protected.
void checkReplaceable(const String& path, bool force);

/// Files written as one batch: each is written in full beside its target under a temporary
/// name, and only when every one of them is complete does commit() rename them into place, so
/// a failure leaves every target as it was and no file half-written. A target that exists keeps
/// its mode bits (a read-only file stays read-only). Temporaries not committed are removed; one
/// left by a killed run is removed by the next write into its folder.
class StagedFiles
{
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    /// A file of the batch written in pieces, for one too large to hold whole (the manifest of
    /// a large batch): begin() starts it, write() appends, stage() adds it to the batch.
    class Piecewise
    {
    public:
        /// Appends the text. Raises InputError naming the target when it cannot be written.
        void write(const String& text);

    private:
        friend class StagedFiles;
        Piecewise(const String& target, const String& temporary);

        String mTarget;
        String mTemporary;
        FileSystem::AtomicWriter mWriter;
    };

    /// Starts the file for `path`. Raises InputError naming `path` when it cannot be written.
    std::unique_ptr<Piecewise> begin(const String& path);
    /// Completes the file and adds it to the batch.
    void stage(std::unique_ptr<Piecewise> file);
    /// Writes the text for `path`. Raises InputError naming `path` when it cannot be written.
    void stage(const String& path, const String& text);
    /// Renames every staged file onto its target, in the order staged. Raises InputError naming
    /// the target that could not be replaced; the temporaries of the rest are removed then.
    void commit();

private:
    void discard();

    struct Staged
    {
        String temporary;
        String target;
    };
    std::vector<Staged> mStaged;
};

/// The name standard input carries in messages, and the argument that stands for it.
inline constexpr const char* kStandardInputName = "<stdin>";
inline constexpr const char* kStandardStream = "-";

/// All of standard input, at most `maxBytes`. Raises InputError naming kStandardInputName when
/// it is longer or cannot be read. The stream is read once: later calls return the same text.
String readStandardInput(std::size_t maxBytes);

/// A dependency file as make and ninja read it: "TARGET: FILE FILE ...", one file a line, with
/// spaces, '#' and '$' escaped.
String formatDepfile(const String& target, const StringVector& files);
} // namespace Vesk::Vantle::Tools
