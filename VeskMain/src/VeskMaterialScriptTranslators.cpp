#include "VeskMaterialScriptTranslators.h"

#include "VeskSceneScriptTranslator.h"

namespace Vesk
{
BuiltinScriptTranslatorManager::BuiltinScriptTranslatorManager()
    : mSceneTranslator(std::make_unique<SceneScriptTranslator>())
{
}

BuiltinScriptTranslatorManager::~BuiltinScriptTranslatorManager() = default;

size_t BuiltinScriptTranslatorManager::getNumTranslators() const
{
    return 1;
}

ScriptTranslator* BuiltinScriptTranslatorManager::getTranslator(const AbstractNodePtr& node)
{
    if (!node || node->type != ANT_OBJECT)
        return nullptr;
    const String& cls = node->getValue();
    const AbstractNode* parent = node->parent;
    if (!parent && cls == "scene")
        return mSceneTranslator.get();
    return nullptr;
}
} // namespace Vesk
