// Feeds arbitrary bytes to the script compiler: lexing, parsing and the walk over the tree must
// never crash, hang or leak, whatever the input.

#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"

#include <cstddef>
#include <cstdint>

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
        {
            const auto& property = static_cast<const Vesk::PropertyAbstractNode&>(*node);
            Vesk::ColourValue colour;
            Vesk::ScriptTranslator::getColour(property.values.begin(), property.values.end(),
                                              &colour);
            count += walk(property.values, node.get());
        }
    }
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Vesk::String text(reinterpret_cast<const char*>(data), size);
    Vesk::ScriptCompiler compiler;
    Vesk::AbstractNodeListPtr nodes = compiler.parse(text, "fuzz.material");
    walk(*nodes, nullptr);
    for (const Vesk::ScriptCompiler::Error& error : compiler.getErrors())
        if (error.line < 1 || error.file != "fuzz.material")
            __builtin_trap();
    return 0;
}
