// What the fuzz targets share about the materials an input defines.
#pragma once

#include "VeskMaterialManager.h"
#include "VeskScriptCompiler.h"

#include <algorithm>

namespace VantleFuzz
{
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
