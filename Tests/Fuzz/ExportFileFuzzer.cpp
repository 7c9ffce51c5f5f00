// Feeds arbitrary bytes to the script compiler, generates every material it defines in the
// generator's default scheme (where unnamed sections go), exports the materials with their
// sections to a file and reads that file back through a resource location, the way an
// application loads an exported script. Whatever the input, the exported file reads back without
// an error, defines the materials that were exported and, exported again, gives the same file.

#include "VeskShaderGenerator.h"
#include "VeskShaderMaterialSerializerListener.h"

#include "FuzzSupport.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"
#include "VeskNullRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskScriptCompiler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
using namespace Vesk;
using Vantle::ShaderGenerator;

const String kExportGroup = "FuzzExport";
const String kExportName = "exported.material";

/// The folder of this process for the exported file.
std::filesystem::path sExportFolder;

/// The engine on the no-GPU render system, and the export folder as a resource location.
struct Engine
{
    Engine() : root(std::make_unique<Root>(new NullRenderSystem))
    {
        VantleFuzz::startGenerator();
        ShaderGenerator::getSingleton().setTargetLanguage("glsl");

        sExportFolder = VantleFuzz::processFolder("vantle-export");
        ResourceGroupManager::getSingleton().addResourceLocation(sExportFolder.string(),
                                                                 "FileSystem", kExportGroup);
    }

    void removeAllMaterials()
    {
        ShaderGenerator::getSingleton().removeAllShaderBasedTechniques();
        MaterialManager::getSingleton().removeAll();
    }

    std::unique_ptr<Root> root;
};

/// Builds each material's technique in the default scheme on its own, so one the generator
/// refuses leaves the others built (only built techniques are exported with their sections).
/// A material whose sections already registered it there from another technique keeps that
/// registration, which is built all the same.
void generateInDefaultScheme(const StringVector& names)
{
    ShaderGenerator& generator = ShaderGenerator::getSingleton();
    for (const String& name : names)
        try
        {
            generator.createShaderBasedTechnique(name, MaterialManager::DEFAULT_SCHEME_NAME,
                                                 ShaderGenerator::DEFAULT_SCHEME_NAME);
            generator.validateMaterial(ShaderGenerator::DEFAULT_SCHEME_NAME, name);
        }
        catch (const Exception&)
        {
            // A configuration the generator refuses, with its message.
        }
}

/// The exported file's text as read through its resource location. The folder is the fuzzer's
/// own, so an export that fails raises out of the fuzzer.
String exportToFile(const StringVector& names, bool exportDefaults)
{
    MaterialSerializer serializer;
    serializer.addListener(ShaderGenerator::getSingleton().getMaterialSerializerListener());
    for (const String& name : names)
        serializer.queueForExport(MaterialManager::getSingleton().getByName(name), false,
                                  exportDefaults);
    serializer.exportQueued((sExportFolder / kExportName).string());
    return ResourceGroupManager::getSingleton().openResourceAsString(kExportName, kExportGroup,
                                                                     false);
}

[[noreturn]] void fail(const char* what, const String& text)
{
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    for (const ScriptCompiler::Error& error :
         ScriptCompilerManager::getSingleton().getCompiler().getErrors())
        std::fprintf(stderr, "%s\n", ScriptCompiler::formatError(error).c_str());
    __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine* engine = new Engine;
    const String text(reinterpret_cast<const char*>(data), size);
    // The input's own bytes decide whether defaults are written, so the corpus reaches both.
    const bool exportDefaults = size > 0 && (data[0] & 1);

    engine->removeAllMaterials();
    ScriptCompilerManager& compilers = ScriptCompilerManager::getSingleton();
    compilers.removeAllSceneDefinitions();
    compilers.parseScript(text, "fuzz.material", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    const StringVector names = VantleFuzz::definedMaterials(text);
    if (names.empty())
        return 0;
    generateInDefaultScheme(names);

    // Sections are written without their scheme names, so the first read-back may hold less
    // than the input did; from the second export on the file must stay as it is.
    std::vector<String> exports{exportToFile(names, exportDefaults)};
    for (int round = 0; round < 2; ++round)
    {
        engine->removeAllMaterials();
        if (!compilers.parseScript(exports.back(), kExportName, kExportGroup))
            fail("the exported file does not read back", exports.back());
        for (const String& name : names)
            if (!MaterialManager::getSingleton().getByName(name))
                fail(("the exported file lost material '" + name + "'").c_str(), exports.back());
        generateInDefaultScheme(names);
        exports.push_back(exportToFile(names, exportDefaults));
    }
    if (exports[2] != exports[1])
    {
        String all;
        for (const String& text : exports)
            all += (all.empty() ? "" : "\n--- read back and exported again:\n") + text;
        fail("the exported file changes when read back", all);
    }
    return 0;
}
