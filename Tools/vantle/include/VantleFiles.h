#pragma once
// Writing the tool's output files safely: names that come from scripts never change which
// folder a file lands in, and a failed write never leaves a half-written file behind.

#include "VeskFileSystem.h"
#include "VeskPrerequisites.h"

#include <set>

namespace Vesk::Vantle::Tools
{
/// A file name made from a material or program name: letters, digits, '-', '_' and '.' are kept,
/// every other byte becomes '_', and a leading '.' becomes '_' (no hidden files, no "..").
/// An empty name becomes "_".
String sanitizeFileName(const String& name);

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
/// into it. Raises InputError naming the folder otherwise.
void prepareOutputFolder(const String& folder);

/// Writes the text through FileSystem::writeFileAtomically. Raises InputError naming the path
/// and the system's reason when it cannot be written.
void writeTextFile(const String& path, const String& text);

/// A file written in pieces (FileSystem::AtomicWriter): it appears whole at commit(), and not at
/// all when the writer goes away before. Raises InputError naming the path and the system's
/// reason when it cannot be written.
class OutputFile
{
public:
    explicit OutputFile(const String& path);

    void write(const String& text);
    void commit();
    const String& getPath() const { return mPath; }

private:
    String mPath;
    FileSystem::AtomicWriter mWriter;
};
} // namespace Vesk::Vantle::Tools
