#pragma once
// Writing the tool's output files safely: names that come from scripts never change which
// folder a file lands in, and a failed write never leaves a half-written file behind.

#include "VeskPrerequisites.h"

#include <set>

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
/// into it. Raises InputError naming the folder otherwise.
void prepareOutputFolder(const String& folder);

/// Writes the text through FileSystem::writeFileAtomically. Raises InputError naming the path
/// and the system's reason when it cannot be written.
void writeTextFile(const String& path, const String& text);
} // namespace Vesk::Vantle::Tools
