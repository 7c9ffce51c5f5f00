// Feeds arbitrary bytes to the script compiler. Whatever the input, lexing, parsing and
// translating never crash, hang or leak, every error names the file and a line, and every
// material that was read survives export: exporting it, reading the export and exporting again
// gives the same text.

#include "VeskMaterialManager.h"
#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace
{
/// Visits every node the way translators do, so broken links in the tree show up.
size_t walk(const Vesk::AbstractNodeList& nodes, const Vesk::AbstractNode* parent)
{
    size_t count = 0;
    for (const Vesk::AbstractNodePtr& node : nodes)
    {
        if (node->parent != parent)
            __builtin_trap();
        ++count;
        if (node->type == Vesk::ANT_OBJECT)
        {
            const auto& object = static_cast<const Vesk::ObjectAbstractNode&>(*node);
            count += walk(object.values, node.get()) + walk(object.children, node.get());
        }
        else if (node->type == Vesk::ANT_PROPERTY)
            count += walk(static_cast<const Vesk::PropertyAbstractNode&>(*node).values, node.get());
    }
    return count;
}

struct Engine
{
    Vesk::ResourceGroupManager groups;
    Vesk::MaterialManager materials;
    Vesk::ScriptCompilerManager compilers;
};

Vesk::String exportAll(Vesk::MaterialManager& materials, const Vesk::StringVector& names)
{
    Vesk::MaterialSerializer serializer;
    for (const Vesk::String& name : names)
        serializer.queueForExport(materials.getByName(name));
    return serializer.getQueuedAsString();
}

Vesk::StringVector materialNames(const Vesk::AbstractNodeList& nodes,
                                 Vesk::MaterialManager& materials)
{
    Vesk::StringVector names;
    for (const Vesk::AbstractNodePtr& node : nodes)
        if (node->type == Vesk::ANT_OBJECT && node->getValue() == "material")
        {
            const auto& name = static_cast<const Vesk::ObjectAbstractNode&>(*node).name;
            if (materials.getByName(name) &&
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Engine* engine = new Engine;
    const Vesk::String text(reinterpret_cast<const char*>(data), size);

    // The tree on its own.
    {
        Vesk::ScriptCompiler compiler;
        Vesk::AbstractNodeListPtr nodes = compiler.parse(text, "fuzz.material");
        walk(*nodes, nullptr);
        for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
            if (error.line < 1 || error.file != "fuzz.material")
                __builtin_trap();
    }

    // Through the translators, then export, read back and export again.
    engine->materials.removeAll();
    engine->compilers.removeAllSceneDefinitions();
    Vesk::ScriptCompiler& compiler = engine->compilers.getCompiler();
    engine->compilers.parseScript(text, "fuzz.material", "General");
    for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
        if (error.line < 1 || error.file != "fuzz.material")
            __builtin_trap();

    Vesk::ScriptCompiler names;
    const Vesk::StringVector read = materialNames(*names.parse(text, "names"), engine->materials);
    if (read.empty())
        return 0;
    const Vesk::String exported = exportAll(engine->materials, read);
    engine->materials.removeAll();
    if (!engine->compilers.parseScript(exported, "exported.material", "General"))
    {
        std::fprintf(stderr, "the export does not read back:\n%s\n", exported.c_str());
        for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
            std::fprintf(stderr, "%s\n", Vesk::ScriptCompiler::formatError(error).c_str());
        __builtin_trap();
    }
    if (exportAll(engine->materials, read) != exported)
    {
        std::fprintf(stderr, "the export changes when read back:\n%s\n", exported.c_str());
        __builtin_trap();
    }
    return 0;
}
