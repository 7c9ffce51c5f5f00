#pragma once
// The tool's commands. Each returns the process exit status:
//   0  every material passed or differs as designed (compare), was generated (generate) or
//      exported (export);
//   1  a comparison failed, or the generator or renderer failed on a material;
//   2  bad input: a script with errors, a missing file, an unwritable folder or file, a
//      renderer that cannot start or cannot run the language. A file the user asked for that
//      cannot be written (an output, an export, a file of the cache folder) is bad input too,
//      and nothing of the run is left behind half-written.
// Reports go to `out` (text, or one JSON document with --json, which holds the error when the
// command is refused); errors and progress to `err`.

#include "VantleComparer.h"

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
    /// "-" stands for standard input.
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

    // What the generator makes; every command generates.
    String language = "glsl";
    /// Empty: the generator's default scheme.
    String scheme;
    String packing = "packed";
    /// Created when missing; empty: no cache.
    String cacheFolder;
    /// Its lights decide the lighting the programs are generated for; empty: the default scene,
    /// "-": standard input.
    String sceneFile;
};

struct GenerateOptions : CommonOptions
{
    String outputFolder = "out";
    /// The dependency file to write (make syntax: the manifest, then every file read); empty:
    /// none.
    String depfile;
    /// The target the dependency file names; empty: OUT/manifest.json.
    String depfileTarget;
};

struct CompareOptions : CommonOptions
{
    uint32 width = 256;
    uint32 height = 256;
    String outputFolder = "out";
    ComparisonThresholds thresholds;
};

/// render draws what compare draws, without the reference.
using RenderOptions = CompareOptions;

struct ExportOptions : CommonOptions
{
    /// "-" stands for standard output.
    String outputFile;
    /// Replaces a read-only file (which stays read-only).
    bool force = false;
};

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err);
int runCompare(const CompareOptions& options, std::ostream& out, std::ostream& err);
/// Draws each material in the scene through its generated programs alone and writes
/// OUT/<material>.png (VantleRenderCommand.cpp).
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err);
} // namespace Vesk::Vantle::Tools
