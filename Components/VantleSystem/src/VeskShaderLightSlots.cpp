#include "VeskShaderLightSlots.h"

#include "VeskAutoParamDataSource.h"
#include "VeskException.h"
#include "VeskGpuProgramParams.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"
#include "VeskShaderInvocationBuilder.h"
#include "VeskShaderParameter.h"
#include "VeskShaderProgram.h"
#include "VeskShaderRenderState.h"
#include "VeskShaderStageInputs.h"
#include "VeskTechnique.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <cstring>

namespace Vesk::Vantle
{
namespace
{
constexpr uint16 kLightVariability = GPV_LIGHTS;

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

/// Serials of frames: one counter for views and object rotations, so a serial never repeats.
uint64 nextFrameSerial()
{
    // The library runs on the rendering thread only.
    static uint64 serial = 0;
    return ++serial;
}

/// The positions and directions of the lights in a frame's space, made once per frame and light:
/// every object and stage drawn under one view (or, in object space, one object rotation) reads
/// them from here. Entries are found by the light's address and hold for one revision of the
/// light and one frame serial.
class FrameLights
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

    /// The serial of the source's view: a new one when its view differs from the last view
    /// observed. Under one camera revision the view is the same, so it is compared only once.
    uint64 observe(const AutoParamDataSource& source)
    {
        if (mViewSerial != 0 && source.getCameraRevision() == mCameraRevision)
            return mViewSerial;
        mCameraRevision = source.getCameraRevision();
        const Matrix4& view = source.getViewMatrix();
        if (mViewSerial == 0 || !LightSlots::sameBits(mView, view))
        {
            mView = view;
            mViewSerial = nextFrameSerial();
        }
        return mViewSerial;
    }

    const Entry& of(const Light& light, const LightSlots::Frame& frame)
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
            entry.position =
                transformAffine(frame.source->getViewMatrix(), light.getAs4DVector(true));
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

private:
    static bool holds(const Entry& entry, const Light& light, const LightSlots::Frame& frame)
    {
        return entry.light == &light && entry.revision == light.getRevision() &&
               entry.frame == frame.serial;
    }

    static constexpr unsigned kSetBits = 6;
    static constexpr size_t kSets = size_t(1) << kSetBits;
    Matrix4 mView;
    uint64 mCameraRevision = 0;
    uint64 mViewSerial = 0;
    std::array<std::array<Entry, 2>, kSets> mSets;
};

// The library runs on the rendering thread only.
FrameLights gFrameLights;
} // namespace

LightingSurface LightingSurface::of(const Pass& pass)
{
    LightingSurface surface;
    surface.tracking = pass.getVertexColourTracking();
    surface.specular = pass.getShininess() > 0 && pass.getSpecular() != ColourValue::Black;
    return surface;
}

bool SurfaceColourUniforms::resolve(Program* program, const LightingSurface& surface)
{
    using namespace StageInputs;
    using GPP = GpuProgramParameters;
    if (surface.tracks(TVC_AMBIENT))
    {
        if (!into(mLightAmbientColour, autoConstant(program, GPP::ACT_AMBIENT_LIGHT_COLOUR)) ||
            !into(mSurfaceAmbientColour, autoConstant(program, GPP::ACT_SURFACE_AMBIENT_COLOUR)))
            return false;
    }
    else if (!into(mDerivedAmbientLightColour,
                   autoConstant(program, GPP::ACT_DERIVED_AMBIENT_LIGHT_COLOUR)))
        return false;

    if (!surface.tracks(TVC_DIFFUSE) &&
        !into(mSurfaceDiffuseColour, autoConstant(program, GPP::ACT_SURFACE_DIFFUSE_COLOUR)))
        return false;
    if (!surface.tracks(TVC_SPECULAR) &&
        !into(mSurfaceSpecularColour, autoConstant(program, GPP::ACT_SURFACE_SPECULAR_COLOUR)))
        return false;
    if (!surface.tracks(TVC_EMISSIVE) &&
        !into(mSurfaceEmissiveColour, autoConstant(program, GPP::ACT_SURFACE_EMISSIVE_COLOUR)))
        return false;

    return into(mDerivedSceneColour, autoConstant(program, GPP::ACT_DERIVED_SCENE_COLOUR)) &&
           into(mSurfaceShininess, autoConstant(program, GPP::ACT_SURFACE_SHININESS));
}

void SurfaceColourUniforms::addGlobalIllumination(Function* function, int group,
                                                  int& internalCounter,
                                                  const LightingSurface& surface,
                                                  const ParameterPtr& vertexDiffuse,
                                                  const ParameterPtr& diffuseSum) const
{
    const bool ambientTracked = surface.tracks(TVC_AMBIENT);
    const bool emissiveTracked = surface.tracks(TVC_EMISSIVE);
    const bool diffuseTracked = surface.tracks(TVC_DIFFUSE);
    const auto assignAlpha = [&](const ParameterPtr& from)
    {
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(from, Operand::MASK_W)
            .out(diffuseSum, Operand::MASK_W);
    };

    if (!ambientTracked && !emissiveTracked)
    {
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(mDerivedSceneColour)
            .out(diffuseSum);
        if (diffuseTracked)
            assignAlpha(vertexDiffuse);
        return;
    }

    // The colour channels alone: the lit alpha is no sum of colours.
    if (ambientTracked)
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(mLightAmbientColour, kMaskXYZ)
            .in(vertexDiffuse, kMaskXYZ)
            .out(diffuseSum, kMaskXYZ);
    else
        InvocationBuilder(function, "FFP_Assign", group, internalCounter++)
            .in(mDerivedAmbientLightColour, kMaskXYZ)
            .out(diffuseSum, kMaskXYZ);

    InvocationBuilder(function, "FFP_Add", group, internalCounter++)
        .in(emissiveTracked ? vertexDiffuse : ParameterPtr(mSurfaceEmissiveColour), kMaskXYZ)
        .in(diffuseSum, kMaskXYZ)
        .out(diffuseSum, kMaskXYZ);
    // The derived scene colour's alpha is the pass's diffuse alpha.
    assignAlpha(diffuseTracked ? vertexDiffuse : ParameterPtr(mDerivedSceneColour));
}

bool FragmentLightSums::resolve(Function* psMain, const LightingSurface& surface,
                                const char* diffuseSumName, const char* specularSumName)
{
    using namespace StageInputs;
    if (!into(diffuse, fragmentColour(psMain, Parameter::CONTENT_COLOR_DIFFUSE)) ||
        !into(outputDiffuse,
              psMain->resolveOutputParameter(Parameter::SEMANTIC_COLOR, 0,
                                             Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4)) ||
        !into(diffuseSum, psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, diffuseSumName,
                                                        GCT_FLOAT4)))
        return false;
    if (!surface.specular)
        return true;
    return into(specular, fragmentColour(psMain, Parameter::CONTENT_COLOR_SPECULAR)) &&
           into(specularSum, psMain->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                           specularSumName, GCT_FLOAT4));
}

void FragmentLightSums::addStart(Function* psMain, int group, int& internalCounter,
                                 const LightingSurface& surface,
                                 const SurfaceColourUniforms& colours) const
{
    colours.addGlobalIllumination(psMain, group, internalCounter, surface, diffuse, diffuseSum);
    if (surface.specular)
        InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
            .in(specular)
            .out(specularSum);
}

void FragmentLightSums::addFinalAssignments(Function* psMain, int group, int& internalCounter,
                                            const LightingSurface& surface) const
{
    InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++).in(diffuseSum).out(diffuse);
    InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
        .in(diffuse)
        .out(outputDiffuse);
    if (surface.specular)
        InvocationBuilder(psMain, "FFP_Assign", group, internalCounter++)
            .in(specularSum)
            .out(specular);
}

namespace LightSlots
{
const char* const ITERATION_NEEDS_ONE_TYPE =
    "Using iterative lighting method with Vantle System requires specifieng explicit light type.";

void resetBlankLight(Light& blankLight)
{
    blankLight.setDiffuseColour(ColourValue::Black);
    blankLight.setSpecularColour(ColourValue::Black);
    blankLight.setAttenuation(0, 1, 0, 0);
}

bool countsForPass(const RenderState& renderState, const Pass& srcPass, int lightCount[3])
{
    renderState.getLightCount(lightCount);

    // A pass iterated per light sees only the lights of one iteration, of one type.
    if (!srcPass.getIteratePerLight())
    {
        boundCounts(srcPass, lightCount);
        return true;
    }
    if (!srcPass.getRunOnlyForOneLightType())
        return false;

    const int perIteration = srcPass.getLightCountPerIteration();
    switch (srcPass.getOnlyLightType())
    {
    case Light::LT_POINT:
        lightCount[0] = perIteration;
        lightCount[1] = 0;
        lightCount[2] = 0;
        break;
    case Light::LT_DIRECTIONAL:
        lightCount[0] = 0;
        lightCount[1] = perIteration;
        lightCount[2] = 0;
        break;
    case Light::LT_SPOTLIGHT:
        lightCount[0] = 0;
        lightCount[1] = 0;
        lightCount[2] = perIteration;
        break;
    default:
        // Not a light type: the render state's counts stay.
        break;
    }
    boundCounts(srcPass, lightCount);
    return true;
}

int maxSlots()
{
    unsigned int registers = RenderSystemCapabilities().maxVertexProgramConstants;
    if (Root* root = Root::getSingletonPtr())
        if (RenderSystem* renderSystem = root->getRenderSystem())
            registers = renderSystem->getCapabilities().maxVertexProgramConstants;
    return registers > FLOAT4_RESERVED ? int((registers - FLOAT4_RESERVED) / FLOAT4_PER_LIGHT) : 0;
}

void boundCounts(const Pass& pass, int lightCount[3])
{
    int total = 0;
    for (int type = 0; type < 3; ++type)
    {
        lightCount[type] = std::clamp(lightCount[type], 0, int(pass.getMaxSimultaneousLights()));
        total += lightCount[type];
    }
    const int capacity = maxSlots();
    if (total <= capacity)
        return;
    const Technique* technique = pass.getParent();
    const Material* material = technique ? technique->getParent() : nullptr;
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                "a pass of material '" + (material ? material->getName() : String()) + "' needs " +
                    std::to_string(total) +
                    " light slots; a generated vertex program holds at most " +
                    std::to_string(capacity) + " (lower max_lights or the lights per iteration)",
                "LightSlots::boundCounts");
}

bool resolveColours(Program* program, LightSlot& slot, const LightingSurface& surface,
                    uint16 derivedVariability)
{
    // Colours not multiplied by a tracked vertex colour also carry the pass's surface colour.
    slot.mDiffuseColour =
        surface.tracks(TVC_DIFFUSE)
            ? program->resolveParameter(GCT_FLOAT4, -1, kLightVariability, "light_diffuse")
            : program->resolveParameter(GCT_FLOAT4, -1, derivedVariability,
                                        "derived_light_diffuse");
    if (!slot.mDiffuseColour)
        return false;
    if (!surface.specular)
        return true;
    slot.mSpecularColour =
        surface.tracks(TVC_SPECULAR)
            ? program->resolveParameter(GCT_FLOAT4, -1, kLightVariability, "light_specular")
            : program->resolveParameter(GCT_FLOAT4, -1, derivedVariability,
                                        "derived_light_specular");
    return static_cast<bool>(slot.mSpecularColour);
}

void addLightInvocations(Function* function, int group, int& internalCounter,
                         const LightFunctionTable& lightFunctions, const LightSlot& slot,
                         const LightingSurface& surface, const ParameterPtr& vertexDiffuse,
                         const SurfaceColourUniforms& colours, LightCallParameters parameters)
{
    // A tracked vertex colour scales the light's colour in the program; the per-object update
    // then writes the light's raw colour.
    if (surface.tracks(TVC_DIFFUSE))
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(vertexDiffuse, kMaskXYZ)
            .in(slot.mDiffuseColour, kMaskXYZ)
            .out(slot.mDiffuseColour, kMaskXYZ);
    if (surface.specular && surface.tracks(TVC_SPECULAR))
        InvocationBuilder(function, "FFP_Modulate", group, internalCounter++)
            .in(vertexDiffuse, kMaskXYZ)
            .in(slot.mSpecularColour, kMaskXYZ)
            .out(slot.mSpecularColour, kMaskXYZ);

    parameters.lightPosition = slot.mPosition;
    parameters.attenuation = slot.mAttenuatParams;
    parameters.spotParams = slot.mSpotParams;
    parameters.lightDiffuse = slot.mDiffuseColour;
    parameters.lightSpecular = slot.mSpecularColour;
    parameters.shininess = colours.mSurfaceShininess;
    addLightCall(function, group, internalCounter,
                 lightFunctions[slot.mType][surface.specular ? 1 : 0], parameters);
}

void addLightCall(Function* function, int group, int& internalCounter,
                  const LightFunction& lightFunction, const LightCallParameters& parameters)
{
    InvocationBuilder call(function, lightFunction.name, group, internalCounter++);
    for (LightOperand operand : lightFunction.operands)
    {
        switch (operand)
        {
        case LightOperand::WorldView:
            call.in(parameters.worldView);
            break;
        case LightOperand::Position:
            call.in(parameters.position);
            break;
        case LightOperand::WorldViewIT:
            call.in(parameters.worldViewIT);
            break;
        case LightOperand::Normal:
            call.in(parameters.normal);
            break;
        case LightOperand::ViewPosition:
            call.in(parameters.viewPosition);
            break;
        case LightOperand::ToCamera:
            call.in(parameters.toCamera);
            break;
        case LightOperand::ToLight:
            call.in(parameters.toLight, kMaskXYZ);
            break;
        case LightOperand::LightPosition:
            call.in(parameters.lightPosition, kMaskXYZ);
            break;
        case LightOperand::LightDirection:
            call.in(parameters.lightDirection, kMaskXYZ);
            break;
        case LightOperand::Attenuation:
            call.in(parameters.attenuation);
            break;
        case LightOperand::SpotParams:
            call.in(parameters.spotParams);
            break;
        case LightOperand::LightDiffuse:
            call.in(parameters.lightDiffuse, kMaskXYZ);
            break;
        case LightOperand::LightSpecular:
            call.in(parameters.lightSpecular, kMaskXYZ);
            break;
        case LightOperand::Shininess:
            call.in(parameters.shininess);
            break;
        case LightOperand::DiffuseIn:
            call.in(parameters.diffuse, kMaskXYZ);
            break;
        case LightOperand::SpecularIn:
            call.in(parameters.specular, kMaskXYZ);
            break;
        case LightOperand::DiffuseOut:
            call.out(parameters.diffuse, kMaskXYZ);
            break;
        case LightOperand::SpecularOut:
            call.out(parameters.specular, kMaskXYZ);
            break;
        }
    }
}

Frame viewFrame(const AutoParamDataSource& source)
{
    return {LightSpace::View, gFrameLights.observe(source), &source, nullptr};
}

void ObjectRotation::refresh(const AutoParamDataSource& source)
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
        mSerial = nextFrameSerial();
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
// The per-object writes below inline into the slot update: calls made per slot would cost a
// sizeable share of an object whose lights all changed.
#define VANTLE_SLOT_WRITE inline __attribute__((always_inline))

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
                                        const Light& light, const Frame& frame)
{
    const FrameLights::Entry& values = gFrameLights.of(light, frame);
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
                                 uint64 binding, const Frame& frame, const Pass& pass,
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
#undef VANTLE_SLOT_WRITE
} // namespace

void writeSlots(const LightSlot* first, size_t stride, size_t count, SlotToWrite from,
                LightMatcher& matcher, WrittenSlots& written, const Frame& frame, const Pass& pass,
                const LightingSurface& surface)
{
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
}
} // namespace LightSlots

} // namespace Vesk::Vantle
