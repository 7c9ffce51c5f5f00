#pragma once
// Writing the tool's output files safely: names that come from scripts never change which
// folder a file lands in, and a failed write never leaves a half-written file behind.

#include "VeskPrerequisites.h"

namespace Vesk::Vantle::Tools
{
/// A file name made from a material or program name: letters, digits, '-', '_' and '.' are kept,
/// every other byte becomes '_', and a leading '.' becomes '_' (no hidden files, no "..").
/// An empty name becomes "_".
String sanitizeFileName(const String& name);

/// Creates the folder (and its parents) when missing and checks that a file can be written
/// into it. Raises InputError naming the folder otherwise.
void prepareOutputFolder(const String& folder);

/// Writes the text through FileSystem::writeFileAtomically. Raises InputError naming the path
/// and the system's reason when it cannot be written.
void writeTextFile(const String& path, const String& text);
} // namespace Vesk::Vantle::Tools
