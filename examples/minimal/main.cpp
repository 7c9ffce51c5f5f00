// The smallest game that draws a fixed-function material through programs the shader generator
// made for it: a headless GL engine, one material file, registration with the generator, one
// frame rendered into a PNG.
//
//   vantle_minimal MEDIA_FOLDER MATERIAL_FILE OUTPUT_PNG [MATERIAL_NAME]
//
// MEDIA_FOLDER holds VantleLib, the shader function library the generated programs call into
// (installed as share/vantle/Media). The exit status is 0 when the frame was drawn with generated
// programs and written, 1 otherwise; the reason is printed.

#include "VeskShaderGenerator.h"

#include "VantleVersion.h"
#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskImage.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <filesystem>
#include <iostream>

using namespace Vesk;
using Vesk::Vantle::ShaderGenerator;

namespace
{
int run(const String& mediaFolder, const String& materialFile, const String& outputFile,
        String materialName)
{
    // 1. The engine, with the headless OpenGL render system (Mesa, no window), drawing into a
    //    320 x 240 target.
    Root root("GL");
    auto* gl = dynamic_cast<GLRenderSystem*>(root.getRenderSystem());
    gl->setRenderTargetSize(320, 240);
    // Normal messages too: the generator says there why it refused a material, and the
    // renderer prints a program that does not compile with its log and numbered source.
    if (Log* log = LogManager::getSingleton().getDefaultLog())
        log->setConsoleThreshold(LML_NORMAL);

    // 2. The generator, for as long as this scope runs: declared after the Root, it is
    //    finalised before the Root goes. It is told the language before the first validation.
    ShaderGenerator::Scope generatorScope;
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    generator.setTargetLanguage("glsl");
    // The fastest packing that draws the same images: varyings packed as a hand-written
    // program packs them (the fog factor in the specular colour's alpha, say).
    generator.setOutputPackingLevel(Vantle::OPL_PACKED);

    // 3. Resources: the shader function library and the folder of the material file. Material
    //    scripts of a group are read when the group is initialised (before or after the
    //    generator started: its vantle_system sections reach it either way).
    ResourceGroupManager& resources = ResourceGroupManager::getSingleton();
    resources.addResourceLocation((std::filesystem::path(mediaFolder) / "VantleLib").string(),
                                  "FileSystem");
    const std::filesystem::path materialFolder = std::filesystem::path(materialFile).parent_path();
    resources.addResourceLocation(materialFolder.empty() ? "." : materialFolder.string(),
                                  "FileSystem");
    resources.initialiseResourceGroup(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);

    // 4. The scene, hooked into the generator so that it validates its scheme before a viewport
    //    of that scheme is drawn and updates the per-object uniforms while objects render: a
    //    torus, a key light, ambient light and a camera. The Root owns the scene manager, the
    //    scene manager its lights, entities and cameras.
    SceneManager* scene = root.createSceneManager("Scene");
    generator.addSceneManager(scene);
    if (materialName.empty())
        materialName = "Example/Crate";
    scene->setAmbientLight(ColourValue(0.2f, 0.2f, 0.2f));
    Light* key = scene->createLight("Key");
    key->setType(Light::LT_DIRECTIONAL);
    key->setDirection(-1, -1, -1);
    key->setDiffuseColour(1, 1, 1);
    key->setSpecularColour(1, 1, 1);
    scene->createEntity("Torus", "torus")->setMaterialName(materialName);
    Camera* camera = scene->createCamera("Camera");
    camera->setPosition(0, 1.5f, 4);
    camera->lookAt(0, 0, 0);
    // The viewport is the application's; it draws the generator's scheme.
    Viewport viewport(camera, 0, 0, 320, 240);
    viewport.setBackgroundColour(ColourValue(0.1f, 0.1f, 0.15f));
    viewport.setMaterialScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);

    // 5. The material: its fixed-function technique of scheme "Default" is the source; the
    //    generated technique lands in the generator's default scheme.
    if (!MaterialManager::getSingleton().resourceExists(materialName))
    {
        std::cerr << materialFile << ": no material '" << materialName << "'\n";
        return 1;
    }
    if (!generator.createShaderBasedTechnique(materialName, MaterialManager::DEFAULT_SCHEME_NAME,
                                              ShaderGenerator::DEFAULT_SCHEME_NAME))
    {
        std::cerr << "the generator refused '" << materialName << "' (see the log above)\n";
        return 1;
    }

    // 6. One frame: the scene manager asks the generator to validate the scheme (programs are
    //    generated and compiled now), then every object draws with its generated technique.
    //    The frame is read back from the render target, top row first.
    scene->renderViewport(&viewport);

    const Technique* generated =
        MaterialManager::getSingleton()
            .getByName(materialName)
            ->getBestTechniqueForScheme(ShaderGenerator::DEFAULT_SCHEME_NAME);
    const Pass* pass = generated ? generated->getPass(0) : nullptr;
    if (!pass || !pass->hasVertexProgram() || !pass->hasFragmentProgram())
    {
        std::cerr << "'" << materialName << "' was drawn without generated programs\n";
        return 1;
    }
    std::cout << "drawn with " << pass->getVertexProgramName() << " and "
              << pass->getFragmentProgramName() << " (Vantle " VANTLE_VERSION_STRING ")\n";

    const Image frame = gl->readPixels();
    frame.savePNG(outputFile);
    std::cout << "wrote " << outputFile << "\n";

    // 7. The scope finalises the generator (removing the generated techniques from their
    //    materials), then the Root shuts the engine down.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
    {
        std::cerr
            << "usage: vantle_minimal MEDIA_FOLDER MATERIAL_FILE OUTPUT_PNG [MATERIAL_NAME]\n";
        return 2;
    }
    try
    {
        return run(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "");
    }
    catch (const Exception& e)
    {
        // Every engine error names the operation and what it was about.
        std::cerr << e.getFullDescription() << "\n";
        return 1;
    }
}
