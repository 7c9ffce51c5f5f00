#pragma once
// The calls the tool makes into the shader generator's material bookkeeping and rendering hooks
// (registering a material, validating a scheme, hooking the scene manager, reading a generated
// pass's render state, the export listener), gathered in one place.
//
// The generator grows these operations in steps. Each call below is a template on the generator
// type so that it compiles against the generator as it stands: while an operation is missing
// the call reports "not available" (an empty optional, false or null) instead of failing the
// build, and it starts working the moment the operation lands, with no change here. Once every
// operation has landed the templates can become plain calls.

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskAny.h"
#include "VeskMaterialSerializer.h"
#include "VeskPass.h"

#include <concepts>
#include <optional>

namespace Vesk::Vantle::Tools::GeneratorAccess
{
/// The user-binding key of a generated pass's entry.
inline const String kPassEntryKey = "SGPass";

/// The generator's answer, or nullopt while it cannot register materials.
template <class Generator>
std::optional<bool> createShaderBasedTechnique(Generator& generator, const String& materialName,
                                               const String& sourceScheme,
                                               const String& destinationScheme)
{
    if constexpr (requires {
                      {
                          generator.createShaderBasedTechnique(materialName, sourceScheme,
                                                               destinationScheme)
                          } -> std::convertible_to<bool>;
                  })
        return generator.createShaderBasedTechnique(materialName, sourceScheme, destinationScheme);
    else
        return std::nullopt;
}

/// The generator's answer, or nullopt while it cannot validate schemes.
template <class Generator>
std::optional<bool> validateScheme(Generator& generator, const String& schemeName)
{
    if constexpr (requires {
                      {
                          generator.validateScheme(schemeName)
                          } -> std::convertible_to<bool>;
                  })
        return generator.validateScheme(schemeName);
    else
        return std::nullopt;
}

/// Forgets every generated technique of the material; does nothing while the generator cannot.
template <class Generator>
void removeAllShaderBasedTechniques(Generator& generator, const String& materialName)
{
    if constexpr (requires { generator.removeAllShaderBasedTechniques(materialName); })
        generator.removeAllShaderBasedTechniques(materialName);
}

/// True when the generator now follows the scene manager's rendering.
template <class Generator> bool addSceneManager(Generator& generator, SceneManager* sceneManager)
{
    if constexpr (requires { generator.addSceneManager(sceneManager); })
    {
        generator.addSceneManager(sceneManager);
        return true;
    }
    else
        return false;
}

template <class Generator> void removeSceneManager(Generator& generator, SceneManager* sceneManager)
{
    if constexpr (requires { generator.removeSceneManager(sceneManager); })
        generator.removeSceneManager(sceneManager);
}

/// The target render state of a generated destination pass: its stages in execution order and
/// its program set. Null for a pass without a pass entry, or while pass entries do not offer it.
template <class Generator = ShaderGenerator>
TargetRenderState* findTargetRenderState(const Pass& destinationPass)
{
    using PassEntry = typename Generator::SGPass;
    if constexpr (requires(PassEntry * entry) {
                      {
                          entry->getTargetRenderState()
                          } -> std::convertible_to<TargetRenderState*>;
                  })
    {
        const Any& value = destinationPass.getUserObjectBindings().getUserAny(kPassEntryKey);
        if (value.isEmpty())
            return nullptr;
        PassEntry* entry = any_cast<PassEntry*>(value);
        return entry ? entry->getTargetRenderState() : nullptr;
    }
    else
        return nullptr;
}

/// The listener that writes the generator's script section into exported materials, or null
/// while the generator has none.
template <class Generator>
MaterialSerializer::Listener* getMaterialSerializerListener(Generator& generator)
{
    if constexpr (requires {
                      {
                          generator.getMaterialSerializerListener()
                          } -> std::convertible_to<MaterialSerializer::Listener*>;
                  })
        return generator.getMaterialSerializerListener();
    else
        return nullptr;
}
} // namespace Vesk::Vantle::Tools::GeneratorAccess
