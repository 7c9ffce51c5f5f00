// The pass entry: one pass of a built destination technique, whose target render state generates
// the pass's programs and updates their per-object uniforms.

#include "VeskShaderFFPRenderStateBuilder.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderProgramManager.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"
#include "VeskPass.h"

namespace Vesk::Vantle
{
const String ShaderGenerator::SGPass::UserKey = "SGPass";

ShaderGenerator::SGPass::SGPass(SGTechnique* parent, Pass* srcPass, Pass* dstPass,
                                RenderState* customRenderState)
    : mParent(parent), mSrcPass(srcPass), mDstPass(dstPass), mCustomRenderState(customRenderState)
{
    mDstPass->getUserObjectBindings().setUserAny(UserKey, Any(this));
}

ShaderGenerator::SGPass::~SGPass() = default;

void ShaderGenerator::SGPass::buildTargetRenderState()
{
    buildTargetRenderState(ShaderGenerator::getSingleton().getGenerationContext());
}

void ShaderGenerator::SGPass::buildTargetRenderState(const GenerationContext& context)
{
    RenderState* schemeRenderState = ShaderGenerator::getSingleton().getRenderState(
        mParent->getDestinationTechniqueSchemeName());

    // The previous one goes first: its stages leave their templates' instance sets before the
    // new ones join.
    mTargetRenderState.reset();
    mTargetRenderState = std::make_unique<TargetRenderState>(context);
    mTargetRenderState->setLightCache(ShaderGenerator::getSingleton().mLightCache.get());

    // A custom render state that does not follow the scene imposes its own light counts.
    // Fixed light slots stay fixed in the programs, skipped by count when asked.
    int lightCount[3] = {0, 0, 0};
    const RenderState* counts = mCustomRenderState && !mCustomRenderState->getLightCountAutoUpdate()
                                    ? mCustomRenderState
                                    : schemeRenderState;
    if (counts)
        counts->getLightCount(lightCount);
    if (counts && counts->hasLightSlots())
    {
        mTargetRenderState->setLightSlots(lightCount);
        mTargetRenderState->setSkipEmptyLightSlots(counts->getSkipEmptyLightSlots());
    }
    else
        mTargetRenderState->setLightCount(lightCount);

    FFPRenderStateBuilder::getSingleton().buildRenderState(this, mTargetRenderState.get());

    // The custom render state is linked first, so its stages win over the scheme's of a type.
    if (mCustomRenderState)
        mTargetRenderState->link(*mCustomRenderState, mSrcPass, mDstPass);
    if (schemeRenderState)
        mTargetRenderState->link(*schemeRenderState, mSrcPass, mDstPass);
}

void ShaderGenerator::SGPass::acquirePrograms()
{
    try
    {
        ProgramManager::getSingleton().acquirePrograms(
            mDstPass, mTargetRenderState.get(),
            mTargetRenderState->getGenerationContext().settings);
    }
    catch (const Exception& e)
    {
        // The exception names the render state only; the log says whose pass it was.
        logRefusal("validateScheme",
                   "pass " + std::to_string(mSrcPass->getIndex()) + " of material '" +
                       mParent->getParent()->getMaterialName() + "' in scheme '" +
                       mParent->getDestinationTechniqueSchemeName() + "': " + e.getDescription());
        throw;
    }
}

void ShaderGenerator::SGPass::releasePrograms()
{
    ProgramManager::getSingleton().releasePrograms(mDstPass, mTargetRenderState.get());
}

void ShaderGenerator::SGPass::notifyRenderSingleObject(Renderable* rend,
                                                       const AutoParamDataSource* source,
                                                       const LightList* pLightList,
                                                       bool suppressRenderStateChanges)
{
    if (mTargetRenderState && !suppressRenderStateChanges)
        mTargetRenderState->updateGpuProgramsParams(rend, mDstPass, source, pLightList);
}

SubRenderState* ShaderGenerator::SGPass::getCustomFFPSubState(int subStateOrder)
{
    if (SubRenderState* custom = getCustomFFPSubState(subStateOrder, mCustomRenderState))
        return custom;
    return getCustomFFPSubState(subStateOrder, ShaderGenerator::getSingleton().getRenderState(
                                                   mParent->getDestinationTechniqueSchemeName()));
}

SubRenderState* ShaderGenerator::SGPass::getCustomFFPSubState(int subStateOrder,
                                                              const RenderState* renderState)
{
    if (!renderState)
        return nullptr;
    for (SubRenderState* templateSubRenderState : renderState->getTemplateSubRenderStateList())
    {
        if (templateSubRenderState->getExecutionOrder() != subStateOrder)
            continue;
        // A copy that throws (a factory making another type than its own) goes back to it.
        SubRenderStateInstance instance(ShaderGenerator::getSingleton().createSubRenderState(
            templateSubRenderState->getType()));
        *instance = *templateSubRenderState;
        return instance.release();
    }
    return nullptr;
}

} // namespace Vesk::Vantle
