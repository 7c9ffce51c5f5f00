#include "VeskShaderLightCache.h"

#include "VeskGpuProgramParams.h"
#include "VeskShaderParameter.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The per-object writes below, and the cache look-up they make, inline into the slot update:
// calls made per slot would cost a sizeable share of an object whose lights all changed.
#define VANTLE_SLOT_WRITE inline __attribute__((always_inline))

namespace Vesk::Vantle
{
namespace
{
/// The matrix applied to (x, y, z) of a position or direction; w passes through.
Vector4 transformAffine(const Matrix4& m, const Vector4& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w};
}

/// The direction the light shines along, rotated and normalised (a zero direction stays zero),
/// negated into the to-light form the library functions take.
Vector4 toLightDirection(const Matrix3& rotation, const Vector3& derivedDirection)
{
    Vector3 direction = rotation * derivedDirection;
    const Real length = direction.length();
    if (length > 1e-08f)
        direction = direction * (1.0f / length);
    return {-direction.x, -direction.y, -direction.z, 0.0f};
}

Vector4 attenuationOf(const Light& light)
{
    return {light.getAttenuationRange(), light.getAttenuationConstant(),
            light.getAttenuationLinear(), light.getAttenuationQuadric()};
}

} // namespace

void LightCache::observeView(const AutoParamDataSource& source)
{
    mCameraRevision = source.getCameraRevision();
    const Matrix4& view = source.getViewMatrix();
    if (mViewSerial == 0 || !sameBits(mView, view))
    {
        mView = view;
        mViewSerial = nextFrameSerial();
    }
}

VANTLE_SLOT_WRITE const LightCache::Entry& LightCache::of(const Light& light,
                                                          const LightFrame& frame)
{
    // Lights lie a light's size or more apart: a multiplicative hash spreads them. Two
    // entries per set: two lights that meet in one set, and that objects take in turn, do
    // not push each other out for every object.
    const auto set =
        size_t((uint64(reinterpret_cast<std::uintptr_t>(&light)) * 0x9E3779B97F4A7C15ull) >>
               (64 - kSetBits));
    std::array<Entry, 2>& ways = mSets[set];
    if (holds(ways[0], light, frame))
        return ways[0];
    if (holds(ways[1], light, frame))
        return ways[1];
    // The newest entry goes first, the one it displaces second; the older second goes.
    ways[1] = ways[0];
    Entry& entry = ways[0];
    entry.light = &light;
    entry.revision = light.getRevision();
    entry.frame = frame.serial;
    switch (frame.space)
    {
    case LightSpace::View:
        // A directional light's getAs4DVector is its to-light direction, transformed as it
        // is (not renormalised: the library normalises).
        entry.position = transformAffine(frame.source->getViewMatrix(), light.getAs4DVector(true));
        entry.direction =
            light.getType() == Light::LT_DIRECTIONAL
                ? entry.position
                : toLightDirection(frame.source->getInverseTransposeViewMatrix().linear(),
                                   light.getDerivedDirection());
        break;
    case LightSpace::Object:
        entry.position = light.getAs4DVector(true);
        entry.direction =
            toLightDirection(*frame.inverseWorldRotation, light.getDerivedDirection());
        break;
    }
    return entry;
}

void ObjectRotation::refresh(const AutoParamDataSource& source, LightCache& cache)
{
    mWorldRevision = source.getWorldRevision();

    const Matrix4& world = source.getWorldMatrix();
    const std::array<Real, 9> worldLinear = {world[0][0], world[0][1], world[0][2],
                                             world[1][0], world[1][1], world[1][2],
                                             world[2][0], world[2][1], world[2][2]};
    if (!mValid || !sameBits(worldLinear, mWorldLinear))
    {
        for (int row = 0; row < 3; ++row)
        {
            Vector3 axis(worldLinear[row * 3], worldLinear[row * 3 + 1], worldLinear[row * 3 + 2]);
            const Real length = axis.length();
            if (length > 1e-08f)
                axis = axis * (1.0f / length);
            mRotation[0][row] = axis.x;
            mRotation[1][row] = axis.y;
            mRotation[2][row] = axis.z;
        }
        mWorldLinear = worldLinear;
        mSerial = cache.nextFrameSerial();
        mValid = true;
    }
}

void ObjectRotation::writeRotation(UniformParameter& uniform)
{
    Matrix4 matrix = Matrix4::IDENTITY;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[row][column] = mRotation[row][column];
    uniform.setValue(matrix);
    mWrittenSerial = mSerial;
    mWrittenBinding = uniform.getBindingSerial();
}

namespace
{
/// The writes of one object's slot values: into the block the slots' uniforms are bound to
/// (the vertex or fragment program's, one for every slot of a stage) through one writer, so
/// the block's storage is found once and its version steps once; a uniform bound elsewhere, or
/// not at all, takes its value through setValue.
class SlotWrites
{
public:
    explicit SlotWrites(GpuProgramParameters* params) : mWriter(params ? *params : msNoBlock) {}

    template <class Value>
    VANTLE_SLOT_WRITE void put(const UniformParameterPtr& uniform, const Value& value)
    {
        static_assert(sizeof(Value) % sizeof(float) == 0, "written as floats");
        UniformParameter& target = *uniform;
        if (target.getBoundParameters() == &mWriter.params())
            mWriter.write(target.getPhysicalIndex(), value.ptr(), sizeof(Value) / sizeof(float));
        else
            target.setValue(value);
    }
    VANTLE_SLOT_WRITE void put(const UniformParameterPtr& uniform, float value)
    {
        UniformParameter& target = *uniform;
        if (target.getBoundParameters() == &mWriter.params())
            mWriter.write(target.getPhysicalIndex(), &value, 1);
        else if (target.getBoundParameters() != nullptr)
            target.getBoundParameters()->_writeRawConstant(target.getPhysicalIndex(), value);
    }

private:
    // Stands in for a missing block: no uniform is bound to it.
    static GpuProgramParameters msNoBlock;
    GpuProgramParameters::RawFloatWriter mWriter;
};

GpuProgramParameters SlotWrites::msNoBlock;

/// Colours, attenuation and spot parameters.
VANTLE_SLOT_WRITE void writeLightValues(SlotWrites& writes, const LightSlot& slot,
                                        const Light& light, const Pass& pass,
                                        const LightingSurface& surface)
{
    switch (slot.mType)
    {
    case Light::LT_DIRECTIONAL:
        break;
    case Light::LT_POINT:
        writes.put(slot.mAttenuatParams, attenuationOf(light));
        break;
    case Light::LT_SPOTLIGHT:
        writes.put(slot.mAttenuatParams, attenuationOf(light));
        writes.put(slot.mSpotParams, light.getSpotlightParams());
        break;
    }

    writes.put(slot.mDiffuseColour, surface.tracks(TVC_DIFFUSE)
                                        ? light.getDiffuseColour()
                                        : light.getDiffuseColour() * pass.getDiffuse());
    if (surface.specular)
        writes.put(slot.mSpecularColour, surface.tracks(TVC_SPECULAR)
                                             ? light.getSpecularColour()
                                             : light.getSpecularColour() * pass.getSpecular());
}

/// Positions and directions in the frame's space.
VANTLE_SLOT_WRITE void writeFrameValues(SlotWrites& writes, const LightSlot& slot,
                                        const Light& light, const LightFrame& frame)
{
    const LightCache::Entry& values = frame.cache->of(light, frame);
    switch (slot.mType)
    {
    case Light::LT_DIRECTIONAL:
        writes.put(slot.mDirection, values.direction);
        return;
    case Light::LT_POINT:
        writes.put(slot.mPosition, values.position);
        return;
    case Light::LT_SPOTLIGHT:
        writes.put(slot.mPosition, values.position);
        writes.put(slot.mDirection, values.direction);
        return;
    }
}

/// Writes what the slot does not hold yet: the values that depend on the light and the pass
/// alone (colours, attenuation, spot parameters) when its light, revision or binding changed,
/// and its positions and directions, made once per frame and light, when those or the frame
/// changed. Uniforms that are not bound take no value.
VANTLE_SLOT_WRITE void writeSlot(SlotWrites& writes, const LightSlot& slot, const Light& light,
                                 uint64 binding, const LightFrame& frame, const Pass& pass,
                                 const LightingSurface& surface, WrittenSlot& written)
{
    if (written.light != &light || written.revision != light.getRevision() ||
        written.binding != binding)
    {
        writeLightValues(writes, slot, light, pass, surface);
        written = {&light, light.getRevision(), binding, 0};
    }
    if (written.frame != frame.serial)
    {
        writeFrameValues(writes, slot, light, frame);
        written.frame = frame.serial;
    }
}
} // namespace

void writeSlots(const LightSlot* first, size_t stride, size_t count, SlotToWrite from,
                LightMatcher& matcher, WrittenSlots& written, const LightFrame& objectFrame,
                const Pass& pass, const LightingSurface& surface,
                const ActiveCountUniforms& activeCounts)
{
    // A copy the uniform writes cannot alias: the cache and the serial stay in registers.
    const LightFrame frame = objectFrame;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(first);
    const auto slotAt = [bytes, stride](size_t i) -> const LightSlot&
    { return *reinterpret_cast<const LightSlot*>(bytes + i * stride); };
    // Held in a local: the uniform writes copy bytes, after which the compiler would load the
    // vector's start again for every slot.
    WrittenSlot* const writtenSlots = written.slots.data();
    SlotWrites writes(first->mDiffuseColour->getBoundParameters());
    const LightSlot& firstToWrite = slotAt(from.index);
    writeSlot(writes, firstToWrite, *from.light, firstToWrite.mDiffuseColour->getBindingSerial(),
              frame, pass, surface, writtenSlots[from.index]);
    for (size_t i = from.index + 1; i < count; ++i)
    {
        const LightSlot& slot = slotAt(i);
        const Light& light = matcher.next(slot.mType);
        const uint64 binding = slot.mDiffuseColour->getBindingSerial();
        if (!WrittenSlots::holds(writtenSlots[i], light, frame, binding))
            writeSlot(writes, slot, light, binding, frame, pass, surface, writtenSlots[i]);
    }
    if (!activeCounts[0] && !activeCounts[1] && !activeCounts[2])
        return;
    // A run's lit slots come first (the matcher hands a run its type's lights in order), so a
    // slot is lit exactly when its index in its run is below the count.
    std::array<size_t, 3> active{};
    size_t run = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const Light::LightTypes type = slotAt(i).mType;
        run = i > 0 && slotAt(i - 1).mType == type ? run : 0;
        if (writtenSlots[i].light != &matcher.blankLight())
            active[type] = std::max(active[type], ++run);
    }
    for (size_t type = 0; type < active.size(); ++type)
        if (activeCounts[type])
            writes.put(activeCounts[type], float(active[type]));
}
} // namespace Vesk::Vantle
#undef VANTLE_SLOT_WRITE
