#pragma once
// The engine's own translators: material, technique, pass and texture unit blocks, and scene
// blocks. The built-in manager answers by the object's class and where it stands: `material`
// and `scene` at the top level, `technique` in a material, `pass` in a technique,
// `texture_unit` in a pass.

#include "VeskScriptTranslator.h"

#include <memory>

namespace Vesk
{
class SceneScriptTranslator;

class BuiltinScriptTranslatorManager : public ScriptTranslatorManager
{
public:
    BuiltinScriptTranslatorManager();
    ~BuiltinScriptTranslatorManager() override;

    size_t getNumTranslators() const override;
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override;

private:
    std::unique_ptr<SceneScriptTranslator> mSceneTranslator;
};
} // namespace Vesk
