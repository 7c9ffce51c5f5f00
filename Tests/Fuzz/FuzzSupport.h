// What the fuzz targets share: the engine's quiet start with the generator's library and the
// media textures, and the materials an input defines.
#pragma once

#include "VeskShaderGenerator.h"

#include "VeskLogManager.h"
#include "VeskMaterialManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskScriptCompiler.h"

#include <algorithm>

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
