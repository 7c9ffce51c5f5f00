/*
 * Holds lists of shader stages and turns a target's list into a vertex and a fragment program.
 * Link copies the templates' stages into the target, createCpuPrograms sorts them by execution
 * order and lets each add its part to a fresh program set, and updateGpuProgramsParams then feeds
 * parameters to the stages per object. The lists own their stages through raw pointers and give
 * them back to their factories. Every change of membership raises mStageListRevision, which tells
 * whether the per-object list built with the programs still matches.
 */
#include "VeskShaderRenderState.h"

#include "VeskShaderCpuProgramPool.h"
#include "VeskShaderFunction.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"
#include "VeskLogManager.h"

#include <algorithm>
#include <cstdlib>

namespace Vesk::Vantle
{
namespace
{
/// Stages go back to the factory that made them; once it is gone nothing is reachable.
void destroyThroughFactory(SubRenderState* subRenderState)
{
    if (SubRenderStateFactory* factory = subRenderState->getFactory())
        factory->destroyInstance(subRenderState);
}

/// A new stage of the type from the registry's factory; throws when it has none.
SubRenderState* createFromRegistry(SubRenderStateFactoryRegistry* stages, const String& type)
{
    // A null registry is treated like one without the type: both end in the exception.
    SubRenderStateFactory* factory = stages ? stages->getSubRenderStateFactory(type) : nullptr;
    if (!factory)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "A factory of type '" + type + "' doesn't exists.", "TargetRenderState::link");
    return factory->createInstance();
}
} // namespace

// Lets a smart pointer return a stage to its factory, so link can drop copies by leaving scope.
void SubRenderStateDeleter::operator()(SubRenderState* subRenderState) const
{
    destroyThroughFactory(subRenderState);
}

RenderState::RenderState() : mLightCount{0, 0, 0}, mLightCountAutoUpdate(true) {}

RenderState::~RenderState()
{
    reset();
}

void RenderState::reset()
{
    // Null entries are not allowed here, since each pointer is dereferenced to find its factory.
    for (SubRenderState* subRenderState : mSubRenderStateList)
        destroyThroughFactory(subRenderState);
    mSubRenderStateList.clear();
    ++mStageListRevision;
}

// Takes over the stage. The same pointer must not be added twice, or reset would destroy it twice.
void RenderState::addTemplateSubRenderState(SubRenderState* subRenderState)
{
    mSubRenderStateList.push_back(subRenderState);
    ++mStageListRevision;
}

// Destroys the stage as well as unlisting it; a pointer that is not in the list is left untouched.
void RenderState::removeTemplateSubRenderState(SubRenderState* subRenderState)
{
    auto it = std::find(mSubRenderStateList.begin(), mSubRenderStateList.end(), subRenderState);
    if (it == mSubRenderStateList.end())
        return;
    destroyThroughFactory(*it);
    mSubRenderStateList.erase(it);
    ++mStageListRevision;
}

void RenderState::setLightCount(const int lightCount[3])
{
    std::copy(lightCount, lightCount + 3, mLightCount);
}

void RenderState::getLightCount(int lightCount[3]) const
{
    std::copy(mLightCount, mLightCount + 3, lightCount);
}

// Fixes the three counts and turns automatic updating off, whereas setLightCount alone leaves that
// setting as it was.
void RenderState::setLightSlots(const int lightSlots[3])
{
    setLightCount(lightSlots);
    setLightCountAutoUpdate(false);
    mHasLightSlots = true;
}

TargetRenderState::TargetRenderState() : mSubRenderStateSortValid(false) {}

TargetRenderState::TargetRenderState(const GenerationContext& context)
    : mSubRenderStateSortValid(false), mContext(context)
{
}

// Gives null for a null pointer or a state that is not a target. The result points into the target
// and is valid no longer than it.
const GenerationContext* TargetRenderState::getGenerationContext(const RenderState* renderState)
{
    const auto* target = dynamic_cast<const TargetRenderState*>(renderState);
    return target ? &target->mContext : nullptr;
}

TargetRenderState::~TargetRenderState()
{
    destroyProgramSet();
}

// Works in two passes, copying first and joining second. With no stage of type A held, two A
// templates give two copies; linking them again once these have joined adds none, because A is now
// present.
void TargetRenderState::link(const RenderState& templates, Pass* srcPass, Pass* dstPass)
{
    sortSubRenderStates();

    // Only the instances present before this call decide what is skipped as a duplicate type:
    // two templates of one type in the same render state both produce instances.
    std::vector<SubRenderStateInstance> newInstances;
    for (SubRenderState* templateSubRenderState : templates.getTemplateSubRenderStateList())
    {
        // Fixed-function positions are filled by the builder, which takes its replacements
        // from the same render states.
        if (isFFPStageOrder(templateSubRenderState->getExecutionOrder()))
            continue;

        const String& type = templateSubRenderState->getType();
        const bool typePresent =
            std::any_of(mSubRenderStateList.begin(), mSubRenderStateList.end(),
                        [&type](const SubRenderState* held) { return held->getType() == type; });
        if (typePresent)
            continue;

        // A template whose factory is gone throws: the copies made so far go back, nothing
        // joins.
        SubRenderStateInstance instance(createFromRegistry(mContext.stages, type));
        *instance = *templateSubRenderState;
        // Until it joins, a copy is owned by this vector, so one whose preAddToRenderState returns
        // false is given back when the vector is destroyed.
        newInstances.push_back(std::move(instance));
    }

    // A stage that throws while joining goes back with every one not yet added.
    for (SubRenderStateInstance& instance : newInstances)
        if (instance->preAddToRenderState(this, srcPass, dstPass))
            addSubRenderStateInstance(instance.release());
}

void TargetRenderState::addSubRenderStateInstance(SubRenderState* subRenderState)
{
    mSubRenderStateList.push_back(subRenderState);
    // The stage was appended at the end whatever its execution order, so the next sort must run.
    mSubRenderStateSortValid = false;
    ++mStageListRevision;
}

void TargetRenderState::removeSubRenderStateInstance(SubRenderState* subRenderState)
{
    auto it = std::find(mSubRenderStateList.begin(), mSubRenderStateList.end(), subRenderState);
    if (it == mSubRenderStateList.end())
        return;
    destroyThroughFactory(*it);
    // Erasing keeps the remaining stages in order, so the sorted flag can stay as it is.
    mSubRenderStateList.erase(it);
    ++mStageListRevision;
}

bool TargetRenderState::createCpuPrograms(const std::shared_ptr<CpuProgramPool>& pool)
{
    sortSubRenderStates();
    // Cleared before any work, so a refusal or an exception leaves updates running over the full
    // stage list.
    mPerObjectStagesBuilt = false;

    ProgramSet* programSet = createProgramSet(pool);
    // Without a pool the program comes from new, and the set's release deletes it instead of
    // giving it back.
    Program* vsProgram = pool ? pool->create(GPT_VERTEX_PROGRAM) : new Program(GPT_VERTEX_PROGRAM);
    Program* psProgram =
        pool ? pool->create(GPT_FRAGMENT_PROGRAM) : new Program(GPT_FRAGMENT_PROGRAM);
    programSet->setCpuVertexProgram(vsProgram);
    programSet->setCpuFragmentProgram(psProgram);

    Function* vsMain =
        vsProgram->createFunction("main", "Vertex Program Entry point", Function::FUNCTION_VS_MAIN);
    vsProgram->setEntryPointFunction(vsMain);
    Function* psMain =
        psProgram->createFunction("main", "Pixel Program Entry point", Function::FUNCTION_PS_MAIN);
    psProgram->setEntryPointFunction(psMain);

    // Drops the reason of an earlier attempt; a stage that refuses without giving one leaves this
    // empty.
    mCreationFailure.clear();
    for (SubRenderState* subRenderState : mSubRenderStateList)
    {
        if (!subRenderState->createCpuSubPrograms(programSet))
        {
            const String& reason = subRenderState->getRefusal();
            LogManager::getSingleton().logMessage(
                "Vantle::TargetRenderState : Could not generate sub render program of type: " +
                    subRenderState->getType() + (reason.empty() ? "" : ": " + reason),
                LML_NORMAL);
            if (!reason.empty())
                mCreationFailure = "stage '" + subRenderState->getType() + "': " + reason;
            // The first refusal ends the build. The partly filled program set stays until it is
            // replaced or destroyed.
            return false;
        }
    }
    // Decided here, where every stage knows what its programs hold, and not per object.
    mPerObjectStages.clear();
    for (SubRenderState* subRenderState : mSubRenderStateList)
        if (subRenderState->updatesPerObject())
            mPerObjectStages.push_back(subRenderState);
    mPerObjectStagesBuilt = true;
    mPerObjectStageListRevision = mStageListRevision;
    return true;
}

ProgramSet* TargetRenderState::createProgramSet(const std::shared_ptr<CpuProgramPool>& pool)
{
    // The old set hands its programs back before the new one exists.
    destroyProgramSet();
    // The set keeps this pointer to mContext, so it must not outlive the render state.
    mProgramSet = std::make_unique<ProgramSet>(pool, &mContext);
    return mProgramSet.get();
}

void TargetRenderState::destroyProgramSet()
{
    mProgramSet.reset();
}

void TargetRenderState::updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                                const AutoParamDataSource* source,
                                                const HashedVector<Light*>* lights)
{
    // The short list is used while its revision matches. Built at revision 5, it is passed over
    // once a stage is added or removed and the revision becomes 6; this also keeps pointers to
    // removed stages from being followed.
    const SubRenderStateList& stages =
        mPerObjectStagesBuilt && mPerObjectStageListRevision == mStageListRevision
            ? mPerObjectStages
            : mSubRenderStateList;
    for (SubRenderState* subRenderState : stages)
        subRenderState->updateGpuProgramsParams(renderable, pass, source, lights);
}

void TargetRenderState::sortSubRenderStates()
{
    if (mSubRenderStateSortValid)
        return;
    // Elements are plain pointers, which qsort may move as bytes. It is not stable, so stages with
    // equal execution order may end up in either order.
    if (mSubRenderStateList.size() > 1)
        std::qsort(mSubRenderStateList.data(), mSubRenderStateList.size(), sizeof(SubRenderState*),
                   sSubRenderStateCompare);
    mSubRenderStateSortValid = true;
}

// The arguments point to list elements that are themselves pointers, hence the double indirection.
// Orders 100 and 300 give -200, which puts the first stage earlier.
int TargetRenderState::sSubRenderStateCompare(const void* p0, const void* p1)
{
    const SubRenderState* lhs = *static_cast<SubRenderState* const*>(p0);
    const SubRenderState* rhs = *static_cast<SubRenderState* const*>(p1);
    return lhs->getExecutionOrder() - rhs->getExecutionOrder();
}

} // namespace Vesk::Vantle
