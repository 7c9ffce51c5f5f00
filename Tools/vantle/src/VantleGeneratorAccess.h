#pragma once
// The generator's export listener, reached through a template on the generator type so that the
// tool builds while the generator does not offer it yet: the call answers null then, and starts
// answering the listener the moment the operation lands, with no change here. Once it has
// landed this can become a plain call.

#include "VeskShaderGenerator.h"

#include "VeskMaterialSerializer.h"

#include <concepts>

namespace Vesk::Vantle::Tools::GeneratorAccess
{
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
