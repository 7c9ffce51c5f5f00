// What the fuzz targets share: the engine's quiet start with the generator's library and the
// media textures, the materials an input defines, and folders of the process's own.
#pragma once

#include "VeskShaderGenerator.h"

#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace VantleFuzz
{
/// Silences the log, adds the shader library and the textures of the media folder (normal
/// maps and textures named by file reach the image loader) and starts the generator; a root
/// must exist.
inline void startGenerator()
{
    Vesk::LogManager::getSingleton().getDefaultLog()->setConsoleThreshold(0);
    Vesk::ResourceGroupManager& resources = Vesk::ResourceGroupManager::getSingleton();
    resources.addResourceLocation(VANTLE_MEDIA_DIR "/VantleLib", "FileSystem");
    resources.addResourceLocation(VANTLE_MEDIA_DIR "/Textures", "FileSystem");
    if (!Vesk::Vantle::ShaderGenerator::initialize())
        __builtin_trap();
}

/// A new folder of this process under the system's temporary folder (workers running side by
/// side each have their own), removed when the fuzzer exits.
inline std::filesystem::path processFolder(const char* prefix)
{
    static std::vector<std::filesystem::path> folders;
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        __builtin_trap();
    if (folders.empty())
        std::atexit(
            []
            {
                for (const std::filesystem::path& folder : folders)
                    std::filesystem::remove_all(folder);
            });
    folders.push_back(pattern);
    return pattern;
}

/// The materials the script defined that the engine holds, each once, in the script's order.
inline Vesk::StringVector definedMaterials(const Vesk::String& text)
{
    Vesk::ScriptCompiler compiler;
    Vesk::StringVector names;
    const Vesk::ScriptTreePtr tree = compiler.parse(text, "names");
    for (const Vesk::AbstractNode& node : tree->roots())
        if (node.type() == Vesk::ANT_OBJECT && node.getValue() == "material")
        {
            const Vesk::String name(node.asObject().name());
            if (Vesk::MaterialManager::getSingleton().getByName(name) &&
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    return names;
}
} // namespace VantleFuzz
