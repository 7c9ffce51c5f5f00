#pragma once
// What the three lighting stages (per vertex, per pixel, normal mapped) share: their light slots,
// the surface of the pass they light, the surface colour uniforms, the plumbing of the light
// counts and the per-object update of the slots. Each stage is a table of its own (for each
// light type, the uniforms its slots resolve and the library functions they call) plus what is
// truly its own; one core, private to the library, reads the tables (VeskShaderLightingCore.h).

#include "VeskShaderLightSlots.h"
#include "VeskShaderPrerequisites.h"
#include "VeskShaderSubRenderState.h"

#include "VeskLight.h"

#include <memory>

namespace Vesk::Vantle
{
struct LightingTable;
class LightSlotUpdate;
template <class Slot> struct SlotHooks;
struct LightCallParameters;

template <class Slot> class LightingStage : public SubRenderState
{
public:
    /// The uniforms of one served light slot.
    using LightParams = Slot;
    using LightParamsList = typename LightSlotList<Slot>::List;

    ~LightingStage() override;
    /// The copy of a template into an instance (SubRenderState::operator=, then copyFrom); the
    /// render-time state stays the instance's own.
    LightingStage& operator=(const LightingStage& rhs)
    {
        SubRenderState::operator=(rhs);
        return *this;
    }

    /// FSO_LIGHTING (300).
    int getExecutionOrder() const override;
    /// Appends the other stage's light counts; tracking and specular are set when the stage
    /// joins a pass.
    void copyFrom(const SubRenderState& rhs) override;
    /// Writes each slot's view-space light uniforms from the object's lights, matched by type in
    /// order.
    void updateGpuProgramsParams(Renderable* renderable, Pass* pass,
                                 const AutoParamDataSource* source,
                                 const HashedVector<Light*>* lightList) override;
    bool updatesPerObject() const override { return !mLightSlots.empty(); }

    /// Appends the counts (point, directional, spot) as slots, point slots first; slots already
    /// held stay.
    void setLightCount(const int lightCount[3]) { mLightSlots.setLightCount(lightCount); }
    /// The number of slots of each type (point, directional, spot).
    void getLightCount(int lightCount[3]) const { mLightSlots.getLightCount(lightCount); }

    const LightParamsList& getLightParamsList() const { return mLightSlots.list(); }
    TrackVertexColourType getTrackVertexColourType() const { return mSurface.tracking; }
    bool getSpecularEnable() const { return mSurface.specular; }

protected:
    /// The stage's table, and its blank light, which the constructor resets to black colours
    /// and attenuation (0, 1, 0, 0).
    LightingStage(const LightingTable& table, Light& blankLight);

    /// FFPLib_Common and the table's library in the programs the table lights in.
    bool resolveDependencies(ProgramSet* programSet) override;

    /// Takes the pass (LightSlotList::join) and the render state's light cache.
    bool joinPass(RenderState& renderState, const Pass& srcPass, const char* source,
                  const char* file, long line);
    /// Each slot's uniforms as the table lists them for its type, then its colours, with the
    /// stage's own additions around them. False at the first one missing.
    bool resolveSlots(ProgramSet* programSet, const SlotHooks<Slot>& hooks);
    /// When empty fixed slots are skipped, the active-count uniform of each light type that has
    /// slots and whose light function has a slot variant, in the program that sums the lighting.
    bool resolveActiveCounts(Program* sums);
    /// The slot's index among the slots of its run of one type.
    size_t runIndex(const Slot& slot) const;
    /// One slot's lighting: the tracked colour products, then the table's library function for
    /// the slot's type and the highlight, called with the parameters.
    void addSlotInvocations(Function* function, int group, int& internalCounter, const Slot& slot,
                            const ParameterPtr& vertexDiffuse,
                            const LightCallParameters& parameters) const;

    const LightingTable& mTable;
    Light& mBlankLight;
    /// Vertex colour tracking and whether the pass has a specular highlight.
    LightingSurface mSurface;
    LightSlotList<Slot> mLightSlots;
    /// The render state has fixed light slots and skips the empty ones: each slot's light is
    /// called through its slot variant, which skips it when the object has fewer lights of its
    /// type (RenderState::setSkipEmptyLightSlots).
    bool mSkipEmptySlots = false;
    /// Derived scene colour, ambient, surface colours and shininess, in the program that sums
    /// the lighting.
    SurfaceColourUniforms mColours;
    /// The render-time state: the light cache, what the slots were last written from.
    std::unique_ptr<LightSlotUpdate> mSlotUpdate;
};

extern template class LightingStage<LightSlot>;
} // namespace Vesk::Vantle
