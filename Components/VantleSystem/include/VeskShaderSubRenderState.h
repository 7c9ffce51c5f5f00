#pragma once
// The stage contract of the generator. A sub-render state is one stage of a generated pass: it
// adds parameters, library dependencies and function invocations to the pass's vertex and
// fragment programs and may write per-object uniforms while the pass renders. Stages are made
// and destroyed only by their factory, which the shader generator registers under the stage's
// type name.
//
// A stage held by a RenderState is a template; the copy a pass uses is an instance, made by
// assigning the template to a fresh object of the same type (operator=). The template's accessor
// lists the instances currently copied from it.

#include "VeskShaderPrerequisites.h"

#include "VeskHashedVector.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskSharedPtr.h"

#include <set>
#include <utility>

namespace Vesk
{
class PropertyAbstractNode;
} // namespace Vesk

namespace Vesk::Vantle
{
class RenderState;
class SubRenderStateAccessor;

using SubRenderStateAccessorPtr = SharedPtr<SubRenderStateAccessor>;
using SubRenderStateSet = std::set<SubRenderState*>;

/// Execution orders of the five fixed-function positions. A template whose order is one of these
/// never joins a pass by linking; it can only replace the fixed-function stage of that order.
enum FFPStageOrder
{
    FSO_TRANSFORM = 100,
    FSO_COLOUR = 200,
    FSO_LIGHTING = 300,
    FSO_TEXTURING = 400,
    FSO_FOG = 500
};

/// True for the execution orders reserved for the fixed-function positions.
bool isFFPStageOrder(int executionOrder);

class SubRenderState : public GeneralAllocatedObject
{
public:
    SubRenderState();
    /// Leaves the instance set of the template this object was copied from.
    virtual ~SubRenderState();

    SubRenderState(const SubRenderState&) = delete;

    /// The stage's static type name; its factory answers the same string.
    virtual const String& getType() const = 0;
    /// Position among the stages of a pass; stages run in ascending order.
    virtual int getExecutionOrder() const = 0;
    /// Copies the stage's own settings from a stage of the same type.
    virtual void copyFrom(const SubRenderState& rhs) = 0;

    /// Resolves parameters, then dependencies, then adds the invocations; stops at the first
    /// step that fails, which may say why in getRefusal().
    virtual bool createCpuSubPrograms(ProgramSet* programSet);
    /// Why the stage last refused to build its part of the programs; empty when it gave no
    /// reason.
    const String& getRefusal() const { return mRefusal; }
    /// Per-object uniform update; the pass is the destination pass being rendered.
    virtual void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                         const AutoParamDataSource* source,
                                         const HashedVector<Light*>* lights);
    /// True when updateGpuProgramsParams can write anything for the stage as its programs were
    /// built. A target render state asks once its programs are built and calls per object only
    /// the stages that answer true. True by default, so an application's stage that overrides
    /// the update is never skipped; stages that write nothing per object answer false.
    virtual bool updatesPerObject() const { return true; }
    /// Asked before the stage joins a target render state; false keeps it out of the pass and
    /// the caller destroys it.
    virtual bool preAddToRenderState(RenderState* renderState, Pass* srcPass, Pass* dstPass);

    /// Copies rhs's settings and records this object as an instance of rhs. Throws when the two
    /// stages are of different types; this object is then unchanged.
    SubRenderState& operator=(const SubRenderState& rhs);

    /// The accessor listing the instances copied from this object, created on first request.
    SubRenderStateAccessorPtr getAccessor();
    SubRenderStateAccessorPtr getAccessor() const;

    /// The factory that made this stage, while it exists; null for a stage made otherwise. A
    /// render state gives its stages back to it.
    SubRenderStateFactory* getFactory() const { return mFactory; }

protected:
    virtual bool resolveParameters(ProgramSet* programSet);
    virtual bool resolveDependencies(ProgramSet* programSet);
    virtual bool addFunctionInvocations(ProgramSet* programSet);

    /// Keeps the reason for getRefusal() and answers false, for a step that refuses.
    bool refuse(String reason)
    {
        mRefusal = std::move(reason);
        return false;
    }

private:
    friend class SubRenderStateFactory;

    String mRefusal;
    SubRenderStateFactory* mFactory = nullptr;
    /// Mutable so that a const template can hand out (and lazily create) its accessor.
    mutable SubRenderStateAccessorPtr mThisAccessor;
    SubRenderStateAccessorPtr mOtherAccessor;
};

/// The instances currently copied from one template. It lives as long as the template's own
/// reference or any instance's reference to it.
class SubRenderStateAccessor : public GeneralAllocatedObject
{
public:
    explicit SubRenderStateAccessor(const SubRenderState* templateSubRenderState)
        : mTemplateSubRenderState(templateSubRenderState)
    {
    }

    void addSubRenderStateInstance(SubRenderState* instance) const { mInstances.insert(instance); }
    void removeSubRenderStateInstance(SubRenderState* instance) const
    {
        mInstances.erase(instance);
    }
    SubRenderStateSet& getSubRenderStateInstanceSet() { return mInstances; }
    const SubRenderStateSet& getSubRenderStateInstanceSet() const { return mInstances; }
    const SubRenderState* getTemplateSubRenderState() const { return mTemplateSubRenderState; }

private:
    const SubRenderState* mTemplateSubRenderState;
    mutable SubRenderStateSet mInstances;
};

/// Creates and destroys the stages of one type and keeps the ones it created and has not yet
/// destroyed. Deleting a factory does not delete the instances it still records; they forget it.
class SubRenderStateFactory : public GeneralAllocatedObject
{
public:
    SubRenderStateFactory() = default;
    virtual ~SubRenderStateFactory();

    SubRenderStateFactory(const SubRenderStateFactory&) = delete;
    SubRenderStateFactory& operator=(const SubRenderStateFactory&) = delete;

    /// The same string as the created stage's getType().
    virtual const String& getType() const = 0;
    virtual SubRenderState* createInstance();
    /// Offered a script property of a pass's vantle_system section; null declines it.
    virtual SubRenderState* createInstance(ScriptCompiler* compiler, PropertyAbstractNode* prop,
                                           Pass* pass);
    /// Deletes the object only when this factory created it and has not destroyed it yet.
    virtual void destroyInstance(SubRenderState* subRenderState);
    virtual void destroyAllInstances();
    /// Export of the stage's settings into a pass's vantle_system section; nothing by default.
    virtual void writeInstance(MaterialSerializer* ser, SubRenderState* subRenderState,
                               Pass* srcPass, Pass* dstPass);

    /// The instances created and not yet destroyed (read by tests and the export).
    const SubRenderStateSet& getInstances() const { return mSubRenderStateList; }

protected:
    virtual SubRenderState* createInstanceImpl() = 0;

    SubRenderStateSet mSubRenderStateList;
};

} // namespace Vesk::Vantle
