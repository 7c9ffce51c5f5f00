#pragma once
// What every command reads and checks the same way before it does its work: the session's
// settings, the material and scene files (standard input for "-"), the cache folder; and the
// check, after generating, that the cache folder holds what was generated.

#include "VantleCommands.h"
#include "VantleGeneratedPrograms.h"
#include "VantleProgress.h"
#include "VantleSession.h"

namespace Vesk::Vantle::Tools
{
struct LoadedMaterial
{
    String file;
    int line = 0;
    String name;
};

/// The session settings of the options. A cache folder is created here and must be writable,
/// so a run that could not keep its programs stops before any work (InputError naming it).
SessionSettings prepareSessionSettings(const CommonOptions& options);

/// Every material of every file, read before anything is generated or drawn, so a bad file
/// stops the run before any output is written.
std::vector<LoadedMaterial> loadMaterials(Session& session, const StringVector& files);

SceneDefinition loadScene(Session& session, const String& sceneFile);

/// The file the session's cache keeps a program in ("" without a cache folder).
String cacheFileOf(const Session& session, const GeneratedProgram& program);

/// Raises InputError naming the first cache file that does not hold its program's source: the
/// cache folder was asked for, and a run that could not fill it failed to write it.
void requireCachedPrograms(const Session& session, const std::vector<GeneratedPass>& passes);

/// requireCachedPrograms for the material's generated technique, when it has one.
void requireCachedMaterial(Session& session, const String& materialName);

/// The materials' programs made and warmed before the first of them is drawn (Comparer::warmUp),
/// with a bar on `progress` while the render system warms them.
void warmUpPrograms(Comparer& comparer, const StringVector& materialNames,
                    const SceneDefinition& scene, Progress& progress);
/// The names of the materials, in their order.
StringVector materialNames(const std::vector<LoadedMaterial>& materials);

/// Prints the warnings the engine logged so far ("vantle: warning: ..."), unless --verbose
/// already showed the whole log.
void printWarnings(Session& session, const CommonOptions& options, std::ostream& err);

} // namespace Vesk::Vantle::Tools
