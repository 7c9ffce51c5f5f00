#pragma once
// A small configurable stage and its factory for the generator's tests. The stage records what
// the render state and the program manager ask of it, so tests can check order and forwarding.

#include "VeskShaderSubRenderState.h"

#include "VeskException.h"

#include <functional>
#include <string>
#include <vector>

namespace VantleTest
{
/// Which resolution step reports failure (none by default).
enum class FailingStep
{
    None,
    Parameters,
    Dependencies,
    Invocations
};

class TestStage : public Vesk::Vantle::SubRenderState
{
public:
    TestStage(const Vesk::String& type, int order, std::vector<std::string>* journal,
              int* destroyedCount)
        : mType(type), mOrder(order), mJournal(journal), mDestroyedCount(destroyedCount)
    {
    }
    ~TestStage() override
    {
        if (mDestroyedCount)
            ++*mDestroyedCount;
    }

    const Vesk::String& getType() const override { return mType; }
    int getExecutionOrder() const override { return mOrder; }
    void copyFrom(const SubRenderState& rhs) override
    {
        const auto& other = static_cast<const TestStage&>(rhs);
        setting = other.setting;
        failingStep = other.failingStep;
        acceptAdd = other.acceptAdd;
        throwOnAdd = other.throwOnAdd;
        contribution = other.contribution;
        updatesEachObject = other.updatesEachObject;
    }

    void updateGpuProgramsParams(Vesk::Renderable*, Vesk::Pass*, const Vesk::AutoParamDataSource*,
                                 const Vesk::HashedVector<Vesk::Light*>*) override
    {
        note("update");
    }
    bool updatesPerObject() const override { return updatesEachObject; }
    bool preAddToRenderState(Vesk::Vantle::RenderState*, Vesk::Pass*, Vesk::Pass*) override
    {
        note("preAdd");
        if (throwOnAdd)
            VESK_EXCEPT(Vesk::Exception::ERR_INVALIDPARAMS, "the test stage refuses the pass",
                        "TestStage::preAddToRenderState");
        return acceptAdd;
    }

    int setting = 0;
    FailingStep failingStep = FailingStep::None;
    /// The reason the failing step gives, if any.
    Vesk::String refusal;
    bool acceptAdd = true;
    /// Joining a pass throws, as a stage refusing a pass's settings does.
    bool throwOnAdd = false;
    /// What the stage adds to the programs while resolving its parameters.
    std::function<void(Vesk::Vantle::ProgramSet*)> contribution;
    /// What updatesPerObject() answers.
    bool updatesEachObject = true;

protected:
    bool resolveParameters(Vesk::Vantle::ProgramSet* programSet) override
    {
        note("parameters");
        if (contribution)
            contribution(programSet);
        return failingStep != FailingStep::Parameters || refuse(refusal);
    }
    bool resolveDependencies(Vesk::Vantle::ProgramSet*) override
    {
        note("dependencies");
        return failingStep != FailingStep::Dependencies || refuse(refusal);
    }
    bool addFunctionInvocations(Vesk::Vantle::ProgramSet*) override
    {
        note("invocations");
        return failingStep != FailingStep::Invocations || refuse(refusal);
    }

private:
    void note(const char* what)
    {
        if (mJournal)
            mJournal->push_back(mType + ":" + what);
    }

    Vesk::String mType;
    int mOrder;
    std::vector<std::string>* mJournal;
    int* mDestroyedCount;
};

class TestStageFactory : public Vesk::Vantle::SubRenderStateFactory
{
public:
    TestStageFactory(const Vesk::String& type, int order) : mType(type), mOrder(order) {}
    ~TestStageFactory() override { destroyAllInstances(); }

    const Vesk::String& getType() const override { return mType; }

    /// Every stage of this factory writes into the journal and counts its destruction.
    std::vector<std::string> journal;
    int destroyedCount = 0;

protected:
    Vesk::Vantle::SubRenderState* createInstanceImpl() override
    {
        return new TestStage(mType, mOrder, &journal, &destroyedCount);
    }

private:
    Vesk::String mType;
    int mOrder;
};
} // namespace VantleTest
