// vantle render: a material drawn in a scene through its generated programs alone. Stages with
// no fixed-function equivalent (shadows received inside the programs) have nothing to compare
// with; this shows what they draw.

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
// Draws each material to a PNG of its own and turns the outcome into an exit status. The options
// become the settings of one Comparer, whose Session loads the scripts and the scene and then
// serves every material in turn. An engine fault while one material is drawn costs only that
// material; an InputError, or an engine fault outside the loop's inner handler, ends the run with
// EXIT_BAD_INPUT.
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    try
    {
        SessionSettings settings;
        settings.resourceFolders = options.resourceFolders;
        settings.mediaFolder = options.mediaFolder;
        settings.logConsoleLevel = options.verbose ? 2 : 0;
        settings.language = options.language;
        Comparer renderer(settings);
        Session& session = renderer.getSession();

        // Every file is read before anything is drawn, so a bad file writes nothing.
        StringVector materials;
        for (const String& file : options.materialFiles)
            for (const String& name : session.loadMaterialFile(file))
                materials.push_back(name);
        const SceneDefinition scene = options.sceneFile.empty()
                                          ? session.loadDefaultScene()
                                          : session.loadSceneFile(options.sceneFile);
        prepareOutputFolder(options.outputFolder);

        // Lives across the whole loop because it remembers the names taken: "a/b" and "a:b" both
        // sanitize to "a_b" and become a_b.png and a_b_2.png.
        UniqueFileNames names;
        bool failed = false;
        // Local to the try block, so unwinding destroys it and clears its line before an outer
        // handler writes to err.
        Progress progress(err, options.progress, materials.size());
        for (const String& material : materials)
        {
            progress.step("render " + material);
            // Looked up ahead of the drawing so that the failure message can name the file and
            // line of the definition.
            const MaterialOrigin origin = session.getMaterialOrigin(material);
            try
            {
                const Image image =
                    renderer.renderGenerated(material, scene, options.width, options.height);
                const String path =
                    (std::filesystem::path(options.outputFolder) / (names.claim(material) + ".png"))
                        .string();
                image.savePNG(path);
                out << material << ": " << path << "\n";
            }
            catch (const InputError&)
            {
                // Bad input is not one material's failure: it goes on to the outer handler and
                // stops the remaining materials.
                throw;
            }
            catch (const Exception& e)
            {
                err << "vantle: "
                    << InputError::format(origin.file, origin.line,
                                          "material '" + material + "': " + e.getDescription())
                    << "\n";
                failed = true;
            }
        }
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
