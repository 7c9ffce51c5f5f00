/*
 * Supplies the default behaviour of a shader stage and the bookkeeping of the factory that makes
 * it. A stage joins a program set in three steps that succeed by default. Assigning from a
 * template records the copy in the template's accessor, and the copy's destructor takes it out
 * again. The factory keeps its instances in a set, which decides what it may delete.
 */
#include "VeskShaderSubRenderState.h"

#include "VeskException.h"

namespace Vesk::Vantle
{
bool isFFPStageOrder(int executionOrder)
{
    switch (executionOrder)
    {
    case FSO_TRANSFORM:
    case FSO_COLOUR:
    case FSO_LIGHTING:
    case FSO_TEXTURING:
    case FSO_FOG:
        return true;
    default:
        return false;
    }
}

SubRenderState::SubRenderState() = default;

SubRenderState::~SubRenderState()
{
    // The template may already be gone; the accessor outlives it as long as an instance holds it.
    if (mOtherAccessor)
        mOtherAccessor->removeSubRenderStateInstance(this);
}

// The first step to return false ends the sequence, so a failure in resolveParameters leaves
// dependencies unresolved and adds no invocations.
bool SubRenderState::createCpuSubPrograms(ProgramSet* programSet)
{
    if (!resolveParameters(programSet))
        return false;
    if (!resolveDependencies(programSet))
        return false;
    return addFunctionInvocations(programSet);
}

void SubRenderState::updateGpuProgramsParams(Renderable*, Pass*, const AutoParamDataSource*,
                                             const HashedVector<Light*>*)
{
}

bool SubRenderState::preAddToRenderState(RenderState*, Pass*, Pass*)
{
    return true;
}

bool SubRenderState::resolveParameters(ProgramSet*)
{
    return true;
}

bool SubRenderState::resolveDependencies(ProgramSet*)
{
    return true;
}

bool SubRenderState::addFunctionInvocations(ProgramSet*)
{
    return true;
}

SubRenderState& SubRenderState::operator=(const SubRenderState& rhs)
{
    // Checked before anything is copied, so a mismatch throws with this object and its template
    // link unchanged.
    if (getType() != rhs.getType())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Can not copy sub render states of different types !!",
                    "SubRenderState::operator=");

    copyFrom(rhs);

    SubRenderStateAccessorPtr accessor = rhs.getAccessor();
    accessor->addSubRenderStateInstance(this);
    // Leave the instance set of a previous template before adopting the new one; assigning the
    // same template again keeps this object recorded once.
    if (mOtherAccessor && mOtherAccessor != accessor)
        mOtherAccessor->removeSubRenderStateInstance(this);
    mOtherAccessor = accessor;
    return *this;
}

SubRenderStateAccessorPtr SubRenderState::getAccessor()
{
    return static_cast<const SubRenderState*>(this)->getAccessor();
}

SubRenderStateAccessorPtr SubRenderState::getAccessor() const
{
    // Made on first request and then reused, so the copies of one template all register with the
    // same accessor.
    if (!mThisAccessor)
        mThisAccessor = SubRenderStateAccessorPtr(new SubRenderStateAccessor(this));
    return mThisAccessor;
}

SubRenderStateFactory::~SubRenderStateFactory()
{
    // Instances are not deleted here; those still recorded lose their back pointer so that it does
    // not dangle.
    for (SubRenderState* subRenderState : mSubRenderStateList)
        subRenderState->mFactory = nullptr;
}

SubRenderState* SubRenderStateFactory::createInstance()
{
    SubRenderState* subRenderState = createInstanceImpl();
    mSubRenderStateList.insert(subRenderState);
    subRenderState->mFactory = this;
    return subRenderState;
}

SubRenderState* SubRenderStateFactory::createInstance(ScriptCompiler*, PropertyAbstractNode*, Pass*)
{
    return nullptr;
}

void SubRenderStateFactory::destroyInstance(SubRenderState* subRenderState)
{
    auto it = mSubRenderStateList.find(subRenderState);
    // A pointer this factory does not hold, such as another factory's instance, is left alone.
    if (it == mSubRenderStateList.end())
        return;
    mSubRenderStateList.erase(it);
    delete subRenderState;
}

void SubRenderStateFactory::destroyAllInstances()
{
    // The set holds dangling pointers until it is cleared, and a destructor that erased from it
    // would break this loop.
    for (SubRenderState* subRenderState : mSubRenderStateList)
        delete subRenderState;
    mSubRenderStateList.clear();
}

void SubRenderStateFactory::writeInstance(MaterialSerializer*, SubRenderState*, Pass*, Pass*) {}

} // namespace Vesk::Vantle
