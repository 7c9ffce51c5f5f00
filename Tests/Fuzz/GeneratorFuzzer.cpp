// Feeds arbitrary bytes to the generator as a script: every material it defines (with its
// `vantle_system` sections) is compiled, registered with the shader generator and generated in
// "glsl", "cg" and "hlsl" on the no-GPU render system, both in a scheme of its own and in the
// generator's default scheme (where unnamed sections go), in the light setting of the scene the
// script defines (or of no lights). The programs go through a shader cache folder, whose files
// the input's own bytes may overwrite first, so that the cache's checks read what the fuzzer
// wrote. Whatever the input, nothing crashes, hangs or leaks; failures are the engine's
// exceptions, which the tool reports as bad input.

#include "VeskShaderGenerator.h"

#include "FuzzSupport.h"

#include "VeskException.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskNullRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskSceneScriptTranslator.h"
#include "VeskScriptCompiler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace
{
using namespace Vesk;
using Vantle::ShaderGenerator;

const String kSourceScheme = "Default";
/// A scheme of the fuzzer's own, which only named sections reach, and the default scheme, which
/// every unnamed section (a per-pixel, normal-map or shadow stage among them) reaches.
const String kDestinationSchemes[] = {"FuzzScheme", ShaderGenerator::DEFAULT_SCHEME_NAME};
const char* const kLanguages[] = {"glsl", "cg", "hlsl"};

struct Engine
{
    Engine()
    {
        renderSystem = new NullRenderSystem;
        root = new Root(renderSystem);
        VantleFuzz::startGenerator();
        sceneManager = root->createSceneManager("FuzzScene");
        ShaderGenerator::getSingleton().addSceneManager(sceneManager);
        ShaderGenerator::getSingleton().setActiveSceneManager(sceneManager);
        cacheFolder = VantleFuzz::processFolder("vantle-fuzz-cache");
        ShaderGenerator::getSingleton().setShaderCachePath(cacheFolder.string());
    }

    /// Gives every cached program the input's bytes instead of its source: the next
    /// generation must find each one altered and write it again.
    void overwriteCache(const String& bytes) const
    {
        std::error_code error;
        for (const std::filesystem::directory_entry& file :
             std::filesystem::directory_iterator(cacheFolder, error))
            std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << bytes;
    }

    NullRenderSystem* renderSystem;
    Root* root;
    SceneManager* sceneManager;
    std::filesystem::path cacheFolder;
};

void buildFirstScene(Engine& engine, const StringVector& materials)
{
    ScriptCompilerManager& compilers = ScriptCompilerManager::getSingleton();
    const StringVector scenes = compilers.getSceneDefinitionNames();
    if (scenes.empty())
        return;
    try
    {
        compilers.getSceneDefinition(scenes.front())
            ->build(*engine.sceneManager, materials.empty() ? String() : materials.front());
    }
    catch (const Exception&)
    {
        // Names clashing with what the scene already holds: refused before anything is added.
    }
}

void generateAll(Engine& engine, const StringVector& materials, bool shaderModel4)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    if (shaderModel4)
        engine.renderSystem->addSupportedSyntax("vs_4_0");
    for (const char* language : kLanguages)
        for (const String& scheme : kDestinationSchemes)
        {
            try
            {
                generator.setTargetLanguage(language);
                for (const String& name : materials)
                    generator.createShaderBasedTechnique(name, kSourceScheme, scheme);
                generator.validateScheme(scheme);
            }
            catch (const Exception&)
            {
                // A configuration the generator refuses, with its message.
            }
        }
    generator.removeAllShaderBasedTechniques();
    engine.renderSystem->removeSupportedSyntax("vs_4_0");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine* engine = new Engine;
    const String text(reinterpret_cast<const char*>(data), size);

    ScriptCompilerManager& compilers = ScriptCompilerManager::getSingleton();
    compilers.removeAllSceneDefinitions();
    compilers.parseScript(text, "fuzz.material", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    const StringVector materials = VantleFuzz::definedMaterials(text);
    buildFirstScene(*engine, materials);

    // The input's own bytes decide the shader model and whether the cache is overwritten, so
    // the corpus reaches each.
    if (size > 0 && (data[size - 1] & 2))
        engine->overwriteCache(text);
    generateAll(*engine, materials, size > 0 && (data[size - 1] & 1));

    engine->sceneManager->destroyAllEntities();
    engine->sceneManager->destroyAllLights();
    MaterialManager::getSingleton().removeAll();
    compilers.removeAllSceneDefinitions();
    return 0;
}
