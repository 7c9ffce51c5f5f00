#include "VeskShaderFFPRenderStateBuilder.h"

#include "VeskShaderFFPAlphaTest.h"
#include "VeskShaderFFPColour.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderFFPLighting.h"
#include "VeskShaderFFPTexturing.h"
#include "VeskShaderFFPTransform.h"
#include "VeskShaderGLSLProfile.h"
#include "VeskShaderInvocationOrder.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"

#include "VeskColourValue.h"
#include "VeskPass.h"

#include <algorithm>
#include <iterator>

namespace Vesk::Vantle
{
namespace
{
/// The fixed-function positions in the order they are filled, with the stage used when no
/// custom template replaces them.
struct FFPPosition
{
    int order;
    // A pointer rather than a copy: the strings are defined in other source files, whose
    // initialisation order is not fixed. Their addresses are valid at once, while their contents
    // might still be unset when this table is built.
    const String* type;
};
const FFPPosition kFFPPositions[] = {
    {FSO_TRANSFORM, &FFPTransform::Type},
    {FSO_COLOUR, &FFPColour::Type},
    {FSO_LIGHTING, &FFPLighting::Type},
    {FSO_TEXTURING, &FFPTexturing::Type},
    {FSO_FOG, &FFPFog::Type},
};
static_assert(std::size(kFFPPositions) == 5);

// The returned pointer does not own the stage, which stays in the render state's list. Null means
// that no stage of the type joined.
SubRenderState* findFirstOfType(const TargetRenderState* renderState, const String& type)
{
    const SubRenderStateList& stages = renderState->getTemplateSubRenderStateList();
    auto it =
        std::find_if(stages.begin(), stages.end(),
                     [&type](const SubRenderState* stage) { return stage->getType() == type; });
    return it == stages.end() ? nullptr : *it;
}
} // namespace

FFPRenderStateBuilder::FFPRenderStateBuilder(ShaderGenerator& generator) : mGenerator(generator) {}

FFPRenderStateBuilder::~FFPRenderStateBuilder() = default;

bool FFPRenderStateBuilder::initialize()
{
    // Each factory is recorded as soon as it exists, so that finalize() unregisters and deletes
    // it even if a later registration throws.
    auto add = [this](std::unique_ptr<SubRenderStateFactory> factory)
    {
        SubRenderStateFactory* registered = factory.get();
        mFFPSubRenderStateFactoryList.push_back(std::move(factory));
        mGenerator.addSubRenderStateFactory(registered);
    };
    add(std::make_unique<FFPTransformFactory>());
    add(std::make_unique<FFPColourFactory>());
    add(std::make_unique<FFPLightingFactory>());
    add(std::make_unique<FFPTexturingFactory>());
    add(std::make_unique<FFPFogFactory>());
    add(std::make_unique<FFPAlphaTestFactory>());
    return true;
}

void FFPRenderStateBuilder::finalize()
{
    for (std::unique_ptr<SubRenderStateFactory>& factory : mFFPSubRenderStateFactoryList)
    {
        mGenerator.removeSubRenderStateFactory(factory.get());
        factory.reset();
    }
    mFFPSubRenderStateFactoryList.clear();
}

void FFPRenderStateBuilder::buildRenderState(ShaderGenerator::SGPass* sgPass,
                                             TargetRenderState* renderState)
{
    renderState->reset();
    for (const FFPPosition& position : kFFPPositions)
        buildFFPSubRenderState(position.order, *position.type, sgPass, renderState);
    // Where the render system has no alpha test, the programs run the pass's.
    if (needsAlphaTestStage(renderState->getGenerationContext().settings.targetLanguage))
        buildFFPSubRenderState(kAlphaTestStageOrder, FFPAlphaTest::Type, sgPass, renderState);
    resolveColourStageFlags(sgPass, renderState);
}

void FFPRenderStateBuilder::buildFFPSubRenderState(int subRenderStateOrder,
                                                   const String& subRenderStateType,
                                                   ShaderGenerator::SGPass* sgPass,
                                                   TargetRenderState* renderState)
{
    SubRenderStateInstance subRenderState(sgPass->getCustomFFPSubState(subRenderStateOrder));
    if (!subRenderState)
        subRenderState.reset(mGenerator.createSubRenderState(subRenderStateType));

    // A stage that declines the pass, or throws while joining it, goes back to its factory.
    if (subRenderState->preAddToRenderState(renderState, sgPass->getSrcPass(),
                                            sgPass->getDstPass()))
        renderState->addSubRenderStateInstance(subRenderState.release());
}

void FFPRenderStateBuilder::resolveColourStageFlags(ShaderGenerator::SGPass* sgPass,
                                                    TargetRenderState* renderState)
{
    // A replacement of another type at either position does its own colour work.
    auto* colour = static_cast<FFPColour*>(findFirstOfType(renderState, FFPColour::Type));
    SubRenderState* lighting = findFirstOfType(renderState, FFPLighting::Type);
    if (!colour || !lighting)
        return;

    colour->addResolveStageMask(FFPColour::VsOutputDiffuse);
    const Pass* srcPass = sgPass->getSrcPass();
    // Both conditions are needed. A white specular colour with shininess 0 leaves the specular
    // output unrequested, and so does a black specular colour with shininess 20.
    if (srcPass->getShininess() > 0 && srcPass->getSpecular() != ColourValue::Black)
        colour->addResolveStageMask(FFPColour::VsOutputSpecular);
}

} // namespace Vesk::Vantle
