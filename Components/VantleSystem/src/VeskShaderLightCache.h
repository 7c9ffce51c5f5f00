#pragma once
// The render-time half of the light slots: the per-frame light cache the generator owns, and the
// per-object update that writes a lighting stage's slot uniforms from it. The build-time half
// (the slots, their counts, what a program resolves for them) is VeskShaderLightSlots.h.
//
// A stage reaches the generator's cache through the render state it joins
// (RenderState::getLightCache); a stage built outside a generator keeps a cache of its own.

#include "VeskShaderLightSlots.h"

#include "VeskAutoParamDataSource.h"
#include "VeskHashedVector.h"
#include "VeskLight.h"
#include "VeskMatrix3.h"
#include "VeskMatrix4.h"
#include "VeskPass.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Vesk::Vantle
{
/// The same bits: colours and matrices written to the programs are compared as they are stored.
template <class Value> bool sameBits(const Value& a, const Value& b)
{
    static_assert(sizeof(Value) % sizeof(uint32) == 0, "compared in 32-bit words");
    uint32 wordsA[sizeof(Value) / sizeof(uint32)];
    uint32 wordsB[sizeof(Value) / sizeof(uint32)];
    std::memcpy(wordsA, &a, sizeof(Value));
    std::memcpy(wordsB, &b, sizeof(Value));
    uint32 difference = 0;
    for (size_t i = 0; i < sizeof(Value) / sizeof(uint32); ++i)
        difference |= wordsA[i] ^ wordsB[i];
    return difference == 0;
}

class LightCache;

/// The space the light uniforms are written in.
enum class LightSpace
{
    /// Positions and directions by the view matrix (per-vertex and per-pixel lighting).
    View,
    /// World positions and object-space directions (normal-map lighting).
    Object
};

/// The space a per-object update writes positions and directions in, and a serial that changes
/// whenever the matrices of that space do: values written under one serial hold while it lasts.
struct LightFrame
{
    LightSpace space;
    uint64 serial;
    /// The cache the frame's serial comes from, which holds the lights' values in its space.
    LightCache* cache;
    /// View space: the source of the view matrices, read only when a light's view-space values
    /// are made (once per view and light).
    const AutoParamDataSource* source;
    /// Object space: the rotation from world into object space.
    const Matrix3* inverseWorldRotation;
};

/// The positions and directions of the lights in a frame's space, made once per frame and light:
/// every object and stage drawn under one view (or, in object space, one object rotation) reads
/// them from here. Entries are found by the light's address and hold for one revision of the
/// light and one frame serial. The generator owns one for all its passes; the library runs on
/// the rendering thread only.
class LightCache
{
public:
    struct Entry
    {
        const Light* light = nullptr;
        uint64 revision = 0;
        uint64 frame = 0;
        /// The light's position (w = 1).
        Vector4 position;
        /// The to-light direction (w = 0) of a directional or spot light.
        Vector4 direction;
    };

    /// A serial no frame of this cache had before: one counter for views and object rotations.
    uint64 nextFrameSerial() { return ++mFrameSerial; }

    /// The view-space frame under the source's current view: a new serial when its view differs
    /// from the last view observed. Under one camera revision the view is the same, so it is
    /// compared only once.
    // Inline: it runs for every object and stage, and the view changes once a frame at most.
    LightFrame viewFrame(const AutoParamDataSource& source)
    {
        if (mViewSerial == 0 || source.getCameraRevision() != mCameraRevision)
            observeView(source);
        return {LightSpace::View, mViewSerial, this, &source, nullptr};
    }

    /// The light's values in the frame's space, made when the cache does not hold them.
    const Entry& of(const Light& light, const LightFrame& frame);

private:
    void observeView(const AutoParamDataSource& source);
    static bool holds(const Entry& entry, const Light& light, const LightFrame& frame)
    {
        return entry.light == &light && entry.revision == light.getRevision() &&
               entry.frame == frame.serial;
    }

    static constexpr unsigned kSetBits = 6;
    static constexpr size_t kSets = size_t(1) << kSetBits;
    uint64 mFrameSerial = 0;
    Matrix4 mView;
    uint64 mCameraRevision = 0;
    uint64 mViewSerial = 0;
    std::array<std::array<Entry, 2>, kSets> mSets;
};

/// The rotation from world into object space of the objects a stage draws: the world matrix's
/// first three rows, each normalised, as columns (for a rotation and scale, its inverse
/// rotation). Made again only for an object whose world rotation differs from the previous
/// object's, so a frame's serial changes only then. The rotation is compared only when the
/// source's world revision has changed since the last object.
class ObjectRotation
{
public:
    // Both checks are inline: they run for every object, and most objects find nothing to do.
    LightFrame frameFor(const AutoParamDataSource& source, LightCache& cache)
    {
        if (!mValid || source.getWorldRevision() != mWorldRevision)
            refresh(source, cache);
        return {LightSpace::Object, mSerial, &cache, nullptr, &mRotation};
    }
    /// Writes the rotation, with the identity's fourth row and column, to the uniform when it
    /// does not hold it yet.
    void write(UniformParameter& uniform)
    {
        if (mWrittenSerial != mSerial || mWrittenBinding != uniform.getBindingSerial())
            writeRotation(uniform);
    }

private:
    void refresh(const AutoParamDataSource& source, LightCache& cache);
    void writeRotation(UniformParameter& uniform);

    bool mValid = false;
    /// The upper-left 3x3 block of the world matrix the rotation was made from, by rows.
    std::array<Real, 9> mWorldLinear{};
    Matrix3 mRotation;
    /// The world revision of the source the rotation was last checked against.
    uint64 mWorldRevision = 0;
    uint64 mSerial = 0;
    uint64 mWrittenSerial = 0;
    uint64 mWrittenBinding = 0;
};

/// Hands out the object's lights to slots: the k-th slot of a run of one type gets the k-th
/// light of that type in the list; a slot without a light left gets the blank light.
class LightMatcher
{
public:
    LightMatcher(const HashedVector<Light*>* lights, const Light& blankLight)
        : mLights(lights), mBlankLight(blankLight),
          mLightCount(lights != nullptr ? lights->size() : 0)
    {
    }

    const Light& next(Light::LightTypes type)
    {
        if (type != mCurrentType)
        {
            mCurrentType = type;
            mSearchIndex = 0;
        }
        for (size_t j = mSearchIndex; j < mLightCount; ++j)
        {
            const Light* light = (*mLights)[j];
            if (light->getType() == type)
            {
                mSearchIndex = j + 1;
                return *light;
            }
        }
        return mBlankLight;
    }

    const Light& blankLight() const { return mBlankLight; }

private:
    const HashedVector<Light*>* mLights;
    const Light& mBlankLight;
    size_t mLightCount;
    Light::LightTypes mCurrentType = Light::LT_DIRECTIONAL;
    size_t mSearchIndex = 0;
};

/// What a slot's uniforms were last written from: its light at a revision, under a binding
/// of its uniforms, and the frame its positions and directions were written in.
struct WrittenSlot
{
    const Light* light = nullptr;
    uint64 revision = 0;
    /// The binding serial of the slot's diffuse uniform (all its uniforms are bound together).
    uint64 binding = 0;
    /// The serial of the frame; 0, which no frame has, while unwritten.
    uint64 frame = 0;
};

/// What a stage's slots were last written from, with the pass colours the colours carry.
struct WrittenSlots
{
    ColourValue diffuse;
    ColourValue specular;
    std::vector<WrittenSlot> slots;

    /// Starts an update: every slot is marked unwritten when the pass colours (or the number of
    /// slots) differ from the last update's.
    void begin(const Pass& pass, size_t slotCount)
    {
        if (slots.size() == slotCount && sameBits(diffuse, pass.getDiffuse()) &&
            sameBits(specular, pass.getSpecular()))
            return;
        diffuse = pass.getDiffuse();
        specular = pass.getSpecular();
        slots.assign(slotCount, WrittenSlot());
    }

    /// True when the slot holds the light's values under this frame and binding.
    static bool holds(const WrittenSlot& written, const Light& light, const LightFrame& frame,
                      uint64 binding)
    {
        return written.light == &light && written.revision == light.getRevision() &&
               written.frame == frame.serial && written.binding == binding;
    }
};

/// The active-count uniforms of a stage with fixed light slots, by light type (point,
/// directional, spot); a type without one has an empty handle.
using ActiveCountUniforms = std::array<UniformParameterPtr, 3>;

/// The first slot of an update that needs writing, with its light.
struct SlotToWrite
{
    size_t index;
    const Light* light;
};

/// The writes of a per-object update (LightSlotUpdate::update) from its first slot that needs
/// them on: `count` slots, the first at `first` and each `stride` bytes after the one before
/// (the LightSlot part of a stage's slot type, whatever it adds), the matcher where the update
/// left it. One call per object that writes anything: the writes inline into its loop. Then
/// each active count held gets the most slots of one run of its type that hold a light: the
/// count depends on the slots' lights alone, so an object whose slots hold what they held
/// keeps the count too.
void writeSlots(const LightSlot* first, size_t stride, size_t count, SlotToWrite from,
                LightMatcher& matcher, WrittenSlots& written, const LightFrame& frame,
                const Pass& pass, const LightingSurface& surface,
                const ActiveCountUniforms& activeCounts);

/// The render-time state of a lighting stage: the cache its slots read (the generator's, or its
/// own when it was built outside one), what its slots were last written from and, for a stage
/// lighting in object space, the objects' rotation.
class LightSlotUpdate
{
public:
    /// Takes the render state's cache; without one the stage keeps its own.
    void useCache(LightCache* cache) { mCache = cache; }
    /// The active-count uniforms the stage resolved (none without fixed slots).
    ActiveCountUniforms& activeCounts() { return mActiveCounts; }

    /// The per-object update of every slot in view space.
    template <class Slot>
    void updateInViewSpace(const std::vector<Slot>& slots, const HashedVector<Light*>* lights,
                           const Light& blankLight, const AutoParamDataSource& source,
                           const Pass& pass, const LightingSurface& surface)
    {
        update(slots, lights, blankLight, cache().viewFrame(source), pass, surface);
    }

    /// The per-object update of every slot in object space, after the inverse world rotation
    /// (when the programs have it).
    template <class Slot>
    void updateInObjectSpace(const std::vector<Slot>& slots, const HashedVector<Light*>* lights,
                             const Light& blankLight, const AutoParamDataSource& source,
                             const Pass& pass, const LightingSurface& surface,
                             UniformParameter* inverseWorldRotation)
    {
        const LightFrame frame = mObjectRotation.frameFor(source, cache());
        if (inverseWorldRotation != nullptr)
            mObjectRotation.write(*inverseWorldRotation);
        update(slots, lights, blankLight, frame, pass, surface);
    }

private:
    LightCache& cache()
    {
        if (mCache == nullptr)
        {
            mOwnCache = std::make_unique<LightCache>();
            mCache = mOwnCache.get();
        }
        return *mCache;
    }

    /// The one place the slot uniforms are written while rendering. What a slot was last
    /// written from is kept: values of its light at the same revision, under the same binding
    /// and pass colours, are not written again, and its positions and directions only when the
    /// frame changed too. An object that shares its lights with the previous object costs a
    /// comparison per slot; one with other lights costs the writes of their values, computed
    /// once per view and light.
    template <class Slot>
    void update(const std::vector<Slot>& slots, const HashedVector<Light*>* lights,
                const Light& blankLight, const LightFrame& frame, const Pass& pass,
                const LightingSurface& surface)
    {
        // Inline up to the first slot that needs writing: most objects share their lights
        // with the previous one and write nothing.
        const size_t count = slots.size();
        mWritten.begin(pass, count);
        LightMatcher matcher(lights, blankLight);
        for (size_t i = 0; i < count; ++i)
        {
            const Light& light = matcher.next(slots[i].mType);
            if (WrittenSlots::holds(mWritten.slots[i], light, frame,
                                    slots[i].mDiffuseColour->getBindingSerial()))
                continue;
            writeSlots(static_cast<const LightSlot*>(slots.data()), sizeof(Slot), count,
                       {i, &light}, matcher, mWritten, frame, pass, surface, mActiveCounts);
            return;
        }
    }

    LightCache* mCache = nullptr;
    std::unique_ptr<LightCache> mOwnCache;
    WrittenSlots mWritten;
    ObjectRotation mObjectRotation;
    ActiveCountUniforms mActiveCounts;
};
} // namespace Vesk::Vantle
