#pragma once
// The tool's commands. Each returns the process exit status:
//   0  every material passed or differs as designed (compare), was generated (generate) or
//      exported (export);
//   1  a comparison failed, or the generator or renderer failed on a material;
//   2  bad input: a script with errors, a missing file, an unwritable folder, a renderer that
//      cannot start or cannot run the language.
// Reports go to `out` (text, or one JSON document with --json, which holds the error when the
// command is refused); errors and progress to `err`.

#include "VeskPrerequisites.h"

#include <iosfwd>

namespace Vesk::Vantle::Tools
{
enum ExitStatus : int
{
    EXIT_ALL_PASSED = 0,
    EXIT_FAILED = 1,
    EXIT_BAD_INPUT = 2
};

struct CommonOptions
{
    StringVector materialFiles;
    StringVector resourceFolders;
    /// Empty: the media folder of the source tree.
    String mediaFolder;
    bool json = false;
    /// Prints the engine's log (normal and critical messages) on standard error; otherwise the
    /// tool reports errors itself and the log stays quiet.
    bool verbose = false;
    /// Progress on a terminal; the entry point sets it from Progress::isInteractive().
    bool progress = false;
};

struct GenerateOptions : CommonOptions
{
    String language = "glsl";
    /// Empty: the generator's default scheme.
    String scheme;
    String packing = "relaxed";
    String cacheFolder;
    String outputFolder = "out";
    /// Its lights decide the lighting the programs are generated for; empty: the default scene.
    String sceneFile;
};

struct CompareOptions : CommonOptions
{
    String language = "glsl";
    String sceneFile;
    uint32 width = 256;
    uint32 height = 256;
    String outputFolder = "out";
};

/// render draws what compare draws, without the reference.
using RenderOptions = CompareOptions;

struct ExportOptions : CommonOptions
{
    String outputFile;
};

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err);
int runCompare(const CompareOptions& options, std::ostream& out, std::ostream& err);
/// Draws each material in the scene through its generated programs alone and writes
/// OUT/<material>.png (VantleRenderCommand.cpp).
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err);
} // namespace Vesk::Vantle::Tools
