#pragma once
// Render states. A RenderState is an ordered list of template stages plus per-light-type light
// counts: one per scheme and any number per pass, filled by applications and material scripts.
// A TargetRenderState is the per-pass list of stage instances that actually generate the pass's
// programs; it owns the resulting ProgramSet and forwards per-object updates to its stages. It
// carries the generation context of its pass: its stages read it as they join and build.

#include "VeskShaderGenerationContext.h"
#include "VeskShaderPrerequisites.h"

#include "VeskMemoryAllocatorConfig.h"

#include <memory>
#include <vector>

namespace Vesk
{
template <class T> class HashedVector;
} // namespace Vesk

namespace Vesk::Vantle
{
class CpuProgramPool;

using SubRenderStateList = std::vector<SubRenderState*>;
class LightCache;

/// Gives a stage back to the factory that made it; nothing happens once that factory is gone.
struct SubRenderStateDeleter
{
    void operator()(SubRenderState* subRenderState) const;
};
/// A stage instance not yet handed to a render state: it goes back to its factory on every way
/// out, an exception included.
using SubRenderStateInstance = std::unique_ptr<SubRenderState, SubRenderStateDeleter>;

class RenderState : public GeneralAllocatedObject
{
public:
    RenderState();
    /// Gives every held stage back to its factory.
    virtual ~RenderState();

    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    /// Destroys every held stage; the light counts and the auto-update flag stay.
    void reset();

    /// Appends a template and takes ownership; duplicates and order are not checked.
    void addTemplateSubRenderState(SubRenderState* subRenderState);
    /// Destroys and removes the first occurrence; a stage not held is ignored.
    void removeTemplateSubRenderState(SubRenderState* subRenderState);
    const SubRenderStateList& getTemplateSubRenderStateList() const { return mSubRenderStateList; }

    /// Counts indexed by the engine's light type: 0 point, 1 directional, 2 spot.
    void setLightCount(const int lightCount[3]);
    void getLightCount(int lightCount[3]) const;

    /// Set by default: the scheme's light synchronisation keeps the counts in step with the
    /// scene. A pass's custom render state with the flag cleared imposes its own counts.
    void setLightCountAutoUpdate(bool autoUpdate) { mLightCountAutoUpdate = autoUpdate; }
    bool getLightCountAutoUpdate() const { return mLightCountAutoUpdate; }

    /// Fixed light slots: programs that light at most this many lights of each type (point,
    /// directional, spot) whatever the scene holds, so that a light switched on or off makes no
    /// new program. The counts become the slots and stop following the scene (the auto-update
    /// flag is cleared); a slot without a light of its type is fed a black light and adds
    /// nothing, and lights beyond the slots of their type are not lit, as lights beyond a pass's
    /// max_lights. On a scheme's render state the scheme's light synchronisation then rebuilds
    /// nothing when the scene's lights change; on a pass's custom render state it is what a
    /// "light_count" line gives. Setting the auto-update flag again ends the fixed slots.
    void setLightSlots(const int lightSlots[3]);
    /// True from setLightSlots until the auto-update flag is set again.
    bool hasLightSlots() const { return mHasLightSlots && !mLightCountAutoUpdate; }
    /// Off by default: fixed slots without a light of their type are fed the black light and
    /// cost their light's evaluation. On, the programs of fixed slots get an active-count uniform
    /// per light type, written per object, and each slot's light is evaluated under a test of
    /// its index against the count. Worth it where the driver skips a branch that no vertex or
    /// pixel takes; llvmpipe evaluates both sides and the test costs more than the light it
    /// would skip (docs/Embedding.md). Read when the passes' programs are built.
    void setSkipEmptyLightSlots(bool skip) { mSkipEmptyLightSlots = skip; }
    bool getSkipEmptyLightSlots() const { return mSkipEmptyLightSlots; }

    /// The per-frame light cache the lighting stages that join this render state read while
    /// rendering: the generator's, set on the render states of its passes. Null elsewhere (a
    /// stage then keeps a cache of its own).
    void setLightCache(LightCache* lightCache) { mLightCache = lightCache; }
    LightCache* getLightCache() const { return mLightCache; }

protected:
    SubRenderStateList mSubRenderStateList;
    /// Changes whenever a stage joins or leaves the list.
    uint64 mStageListRevision = 0;
    int mLightCount[3];
    bool mLightCountAutoUpdate;
    bool mHasLightSlots = false;
    bool mSkipEmptyLightSlots = false;
    LightCache* mLightCache = nullptr;
};

class TargetRenderState : public RenderState
{
public:
    /// With a default context: no scene, no stage registry (link throws for any template).
    TargetRenderState();
    explicit TargetRenderState(const GenerationContext& context);
    /// Destroys the program set first, then (as a RenderState) the stage instances.
    ~TargetRenderState() override;

    /// What the pass is generated with; set before stages join.
    void setGenerationContext(const GenerationContext& context) { mContext = context; }
    const GenerationContext& getGenerationContext() const { return mContext; }
    /// The context of a target render state, or null for any other render state (a stage is
    /// offered plain render states in tests of one stage).
    static const GenerationContext* getGenerationContext(const RenderState* renderState);

    /// Adds copies of the templates' stages that are neither fixed-function positions nor of a
    /// type this render state already holds, each accepted by its preAddToRenderState. The copies
    /// come from the context's stage registry; a template of a type it has no factory for throws.
    void link(const RenderState& templates, Pass* srcPass, Pass* dstPass);

    void addSubRenderStateInstance(SubRenderState* subRenderState);
    void removeSubRenderStateInstance(SubRenderState* subRenderState);

    /// Builds the vertex and fragment CPU programs with their "main" entry functions and lets
    /// every stage, in execution order, add its part. False when a stage fails (logged, and
    /// named with its reason in getCreationFailure()). The programs come from the pool and go
    /// back to it with the program set; without a pool they are the program set's own.
    bool createCpuPrograms(const std::shared_ptr<CpuProgramPool>& pool);
    /// The same with the context's pool.
    bool createCpuPrograms() { return createCpuPrograms(mContext.cpuPrograms); }
    /// The stage that failed the last createCpuPrograms and its reason, when it gave one.
    const String& getCreationFailure() const { return mCreationFailure; }

    /// Replaces any existing program set with a new empty one, which gives its CPU programs
    /// back to the pool (when there is one).
    ProgramSet* createProgramSet(const std::shared_ptr<CpuProgramPool>& pool);
    ProgramSet* createProgramSet() { return createProgramSet(nullptr); }
    void destroyProgramSet();
    ProgramSet* getProgramSet() { return mProgramSet.get(); }

    /// Per-object update, in list order, of the stages that update per object once the programs
    /// are built; of every stage before that.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lights);

    /// Sorts by ascending execution order unless already sorted; equal orders keep no defined
    /// relative order.
    void sortSubRenderStates();
    static int sSubRenderStateCompare(const void* p0, const void* p1);

protected:
    bool mSubRenderStateSortValid;
    std::unique_ptr<ProgramSet> mProgramSet;

private:
    /// The stages whose updatesPerObject() answered true when the programs were last built,
    /// valid while the stage list is at the revision it had then.
    SubRenderStateList mPerObjectStages;
    bool mPerObjectStagesBuilt = false;
    uint64 mPerObjectStageListRevision = 0;
    /// What getCreationFailure() answers.
    String mCreationFailure;
    GenerationContext mContext;
};

} // namespace Vesk::Vantle
