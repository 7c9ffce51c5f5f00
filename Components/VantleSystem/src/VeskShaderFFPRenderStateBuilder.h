#pragma once
// The fixed-function render state builder registers the five fixed-function stage factories and
// fills every built pass's target render state with one stage per fixed-function position
// (transform, colour, lighting, texturing, fog). A template of the same execution order in the
// pass's custom render state, else in the scheme's render state, takes the place of the
// fixed-function stage; this is how per-pixel lighting replaces fixed-function lighting. Once the
// stages are in place the builder tells the colour stage which colours the vertex program must
// produce for lighting.

#include "VeskShaderGenerator.h"
#include "VeskShaderPrerequisites.h"

#include "VeskMemoryAllocatorConfig.h"
#include "VeskSingleton.h"

#include <memory>
#include <vector>

namespace Vesk::Vantle
{
class FFPRenderStateBuilder : public Singleton<FFPRenderStateBuilder>, public GeneralAllocatedObject
{
public:
    /// The generator registers the factories and makes the stages of the positions.
    explicit FFPRenderStateBuilder(ShaderGenerator& generator);
    /// Deletes any factory finalize() did not (without unregistering it).
    ~FFPRenderStateBuilder();

    FFPRenderStateBuilder(const FFPRenderStateBuilder&) = delete;
    FFPRenderStateBuilder& operator=(const FFPRenderStateBuilder&) = delete;

    /// Creates the transform, colour, lighting, texturing and fog factories, in that order,
    /// and registers each with the generator. Always true.
    bool initialize();
    /// Unregisters and deletes the factories.
    void finalize();

    /// Replaces whatever the target render state holds by the five positions' stages, then
    /// resolves the colour stage's flags. The caller sets the light counts first, so that the
    /// lighting stage sees them.
    void buildRenderState(ShaderGenerator::SGPass* sgPass, TargetRenderState* renderState);

    /// The custom stage of that order, else a new stage of the type; it joins the target render
    /// state only when its preAddToRenderState accepts, else it goes back to its factory.
    void buildFFPSubRenderState(int subRenderStateOrder, const String& subRenderStateType,
                                ShaderGenerator::SGPass* sgPass, TargetRenderState* renderState);
    /// With both a fixed-function colour and a fixed-function lighting stage, the vertex
    /// program outputs the diffuse colour, and the specular one when the pass has a highlight.
    void resolveColourStageFlags(ShaderGenerator::SGPass* sgPass, TargetRenderState* renderState);

private:
    ShaderGenerator& mGenerator;
    std::vector<std::unique_ptr<SubRenderStateFactory>> mFFPSubRenderStateFactoryList;
};

} // namespace Vesk::Vantle
