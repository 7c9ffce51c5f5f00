/*
 * Carries the commands' shared steps from options to a checked cache. The settings come first,
 * because the session is built from them; the scripts are then read into that session, from files
 * or standard input. The cache checks make sense only after generating, since they compare files
 * on disk with the sources held in memory. Mistakes found here are raised as InputError, which the
 * commands turn into their bad-input status.
 */
#include "VantleCommandInputs.h"

#include "VantleFiles.h"

#include "VeskException.h"
#include "VeskFileSystem.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskTechnique.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace Vesk::Vantle::Tools
{
namespace fs = std::filesystem;

namespace
{
OutputPackingLevel packingLevel(const String& word)
{
    if (word == "relaxed")
        return OPL_RELAXED;
    if (word == "moderate")
        return OPL_MODERATE;
    if (word == "tight")
        return OPL_TIGHT;
    if (word == "packed")
        return OPL_PACKED;
    throw InputError("", 0, "unknown packing level '" + word + "'");
}

bool readsStandardInput(const CommonOptions& options)
{
    return options.sceneFile == kStandardStream ||
           std::find(options.materialFiles.begin(), options.materialFiles.end(), kStandardStream) !=
               options.materialFiles.end();
}

/// The cache folder as the session hands it to the generator, which appends file names to it.
String cachePrefix(const Session& session)
{
    const String& folder = session.getSettings().cacheFolder;
    // Joining with an empty name adds the trailing separator: "cache" becomes "cache/", so an
    // appended file name lands inside the folder and not beside it. An empty result means there is
    // no cache.
    return folder.empty() ? String() : (fs::path(folder) / "").string();
}
} // namespace

SessionSettings prepareSessionSettings(const CommonOptions& options)
{
    SessionSettings settings;
    settings.resourceFolders = options.resourceFolders;
    // A script read from standard input finds its textures where a file in the working folder
    // would.
    if (readsStandardInput(options))
        settings.resourceFolders.push_back(".");
    settings.mediaFolder = options.mediaFolder;
    settings.logConsoleLevel = options.verbose ? 2 : 0;
    settings.language = options.language;
    settings.destinationScheme = options.scheme;
    // A bad packing word throws here, before the cache folder is created below.
    settings.packing = packingLevel(options.packing);
    settings.cacheFolder = options.cacheFolder;
    if (!settings.cacheFolder.empty())
        prepareOutputFolder(settings.cacheFolder, "cache folder");
    return settings;
}

std::vector<LoadedMaterial> loadMaterials(Session& session, const StringVector& files)
{
    std::vector<LoadedMaterial> loaded;
    for (const String& file : files)
    {
        // Standard input is read up to the script size limit, and a fixed name takes the place of
        // the file name as the script's origin.
        const StringVector names =
            file == kStandardStream
                ? session.loadMaterialScript(readStandardInput(Session::MAX_SCRIPT_BYTES),
                                             kStandardInputName)
                : session.loadMaterialFile(file);
        for (const String& name : names)
        {
            // One file can define many materials, so file and line are looked up for each name.
            // The list follows the order of the files given.
            const MaterialOrigin origin = session.getMaterialOrigin(name);
            loaded.push_back(LoadedMaterial{origin.file, origin.line, name});
        }
    }
    return loaded;
}

SceneDefinition loadScene(Session& session, const String& sceneFile)
{
    // An empty name selects the default scene and is not an error.
    if (sceneFile.empty())
        return session.loadDefaultScene();
    if (sceneFile == kStandardStream)
        return session.loadSceneScript(readStandardInput(Session::MAX_SCRIPT_BYTES),
                                       kStandardInputName);
    return session.loadSceneFile(sceneFile);
}

String cacheFileOf(const Session& session, const GeneratedProgram& program)
{
    const String prefix = cachePrefix(session);
    // With prefix "cache/", program "P" and language "glsl" this gives "cache/P.glsl". It has to
    // agree with the name the generator stores the program under, or requireCachedPrograms looks
    // in the wrong place.
    return prefix.empty() ? String() : prefix + program.name + "." + session.getSettings().language;
}

void requireCachedPrograms(const Session& session, const std::vector<GeneratedPass>& passes)
{
    for (const GeneratedPass& pass : passes)
        for (const auto* program : {&pass.vertexProgram, &pass.fragmentProgram})
        {
            // A pass may lack either program; there is then nothing to compare.
            if (!*program)
                continue;
            const String file = cacheFileOf(session, **program);
            // Without a cache folder no program has a file, so the whole check ends, not just this
            // turn.
            if (file.empty())
                return;
            String held;
            // The exception is swallowed on purpose: held stays empty, differs from any non-empty
            // source, and the comparison below raises the error that names the file.
            try
            {
                // One byte more than the source tells a longer file from the right one.
                held = FileSystem::readRegularFile(file, (*program)->source.size() + 1);
            }
            catch (const Exception&)
            {
            }
            if (held != (*program)->source)
                throw InputError(file, 0, "the program could not be written into the cache folder");
        }
}

void requireCachedMaterial(Session& session, const String& materialName)
{
    if (session.getSettings().cacheFolder.empty())
        return;
    // The lookup may yield null, which the loop condition tolerates. Only techniques in the
    // session's destination scheme are checked, since the others were not generated for it.
    const MaterialPtr material = MaterialManager::getSingleton().getByName(materialName);
    for (unsigned short i = 0; material && i < material->getNumTechniques(); ++i)
        if (material->getTechnique(i)->getSchemeName() == session.getDestinationScheme())
            requireCachedPrograms(session, describeGeneratedTechnique(*material->getTechnique(i)));
}

void warmUpPrograms(Comparer& comparer, const StringVector& materialNames,
                    const SceneDefinition& scene, Progress& progress)
{
    comparer.warmUp(materialNames, scene,
                    [&](size_t warmed, size_t total)
                    { progress.showFraction("warm-up", warmed, total); });
    // The bar is removed so that later output does not start behind it.
    progress.clear();
}

StringVector materialNames(const std::vector<LoadedMaterial>& materials)
{
    StringVector names;
    for (const LoadedMaterial& material : materials)
        names.push_back(material.name);
    return names;
}

void printWarnings(Session& session, const CommonOptions& options, std::ostream& err)
{
    // Warnings are taken from the session in verbose mode too, and are then dropped unprinted.
    for (const String& warning : session.takeWarnings())
        if (!options.verbose)
            err << "vantle: warning: " << warning << "\n";
}
} // namespace Vesk::Vantle::Tools
