// vantle render: a material drawn in a scene through its generated programs alone. Stages with
// no fixed-function equivalent (shadows received inside the programs) have nothing to compare
// with; this shows what they draw.

#include "VantleCommandInputs.h"
#include "VantleCommands.h"
#include "VantleComparer.h"
#include "VantleFiles.h"
#include "VantleProgress.h"
#include "VantleSession.h"

#include "VeskException.h"

#include <filesystem>
#include <ostream>

namespace Vesk::Vantle::Tools
{
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        Comparer renderer(prepareSessionSettings(options));
        Session& session = renderer.getSession();

        // Every file is read before anything is drawn, so a bad file writes nothing.
        StringVector materials;
        for (const LoadedMaterial& material : loadMaterials(session, options.materialFiles))
            materials.push_back(material.name);
        const SceneDefinition scene = loadScene(session, options.sceneFile);
        prepareOutputFolder(options.outputFolder);

        UniqueFileNames names;
        bool failed = false;
        Progress progress(err, options.progress, materials.size());
        warmUpPrograms(renderer, materials, scene, progress);
        for (const String& material : materials)
        {
            progress.step("render " + material);
            const MaterialOrigin origin = session.getMaterialOrigin(material);
            Image image;
            try
            {
                image = renderer.renderGenerated(material, scene, options.width, options.height);
            }
            catch (const InputError&)
            {
                throw;
            }
            catch (const Exception& e)
            {
                err << "vantle: "
                    << InputError::format(origin.file, origin.line,
                                          "material '" + material + "': " + e.getDescription())
                    << "\n";
                failed = true;
                continue;
            }
            // An image that cannot be written is the output folder's fault, not the material's.
            const String path =
                (std::filesystem::path(options.outputFolder) / (names.claim(material) + ".png"))
                    .string();
            try
            {
                image.savePNG(path);
            }
            catch (const Exception& e)
            {
                throw InputError(path, 0, e.getDescription());
            }
            out << material << ": " << path << "\n";
        }
        for (const String& material : materials)
            requireCachedMaterial(session, material);
        printWarnings(session, options, err);
        return failed ? EXIT_FAILED : EXIT_ALL_PASSED;
    }
    catch (const InputError& e)
    {
        err << "vantle: " << e.what() << "\n";
        return EXIT_BAD_INPUT;
    }
    catch (const Exception& e)
    {
        err << "vantle: cannot render: " << e.getDescription() << "\n";
        return EXIT_BAD_INPUT;
    }
}
} // namespace Vesk::Vantle::Tools
