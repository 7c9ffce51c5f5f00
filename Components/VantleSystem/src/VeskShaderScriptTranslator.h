#pragma once
// The translator of a pass's vantle_system section in material scripts:
//
//   pass
//   {
//       vantle_system [destination scheme]
//       {
//           lighting_stage per_pixel
//           fog_stage ffp per_pixel
//           light_count 2 1 0
//       }
//   }
//
// It registers the pass's material with the shader generator (source: the pass's technique's
// scheme; destination: the section's name, or ShaderGenerator::DEFAULT_SCHEME_NAME) and turns
// every property line into a template stage of the pass's custom render state by offering it to
// the registered factories in order of type name. `light_count` (three integers: point,
// directional, spot) is read here and fixes the custom render state's light counts. A line no
// factory takes is an error at its file and line, with the closest keyword or stage word when
// one is near (a stage's type name, such as "SGX_PerPixelLighting", is accepted in place of its
// word); objects inside the section go back to the engine. Sections anywhere else than directly
// inside a pass are ignored.

#include "VeskShaderPrerequisites.h"

#include "VeskScriptTranslator.h"

namespace Vesk::Vantle
{
class SGScriptTranslator : public ScriptTranslator
{
public:
    /// The generator the sections register their materials and stages with.
    explicit SGScriptTranslator(ShaderGenerator& generator) : mGenerator(generator) {}

    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override;

protected:
    /// The section of a pass: its parent object's context holds the Pass*.
    void translatePass(ScriptCompiler* compiler, const AbstractNodePtr& node);

private:
    ShaderGenerator& mGenerator;
};
} // namespace Vesk::Vantle
