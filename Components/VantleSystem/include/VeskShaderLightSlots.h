#pragma once
// The light slots of a lighting stage. Every lighting stage (per vertex, per pixel, normal
// mapped) serves a fixed number of lights of each type, decided when it joins a pass, and
// writes each slot's uniforms for every rendered object from the lights the engine chose for
// that object. What is the same for all of them lives here: the slot list and its counts, the
// light counts a pass asks for, the resolution of the per-light colours, the colour tracking
// calls, and the per-object update of the slot uniforms (in the stage's lighting space).

#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"

#include "VeskAutoParamDataSource.h"
#include "VeskCommon.h"
#include "VeskException.h"
#include "VeskHashedVector.h"
#include "VeskLight.h"
#include "VeskMatrix3.h"
#include "VeskMatrix4.h"
#include "VeskPass.h"

#include <array>
#include <cstring>
#include <vector>

namespace Vesk::Vantle
{
/// The uniforms of one served light slot. A stage needing more per slot derives from it.
struct LightSlot
{
    Light::LightTypes mType;
    UniformParameterPtr mPosition;
    UniformParameterPtr mDirection;
    UniformParameterPtr mAttenuatParams;
    UniformParameterPtr mSpotParams;
    UniformParameterPtr mDiffuseColour;
    UniformParameterPtr mSpecularColour;
};

/// The space the light uniforms are written in.
enum class LightSpace
{
    /// Positions and directions by the view matrix (per-vertex and per-pixel lighting).
    View,
    /// World positions and object-space directions (normal-map lighting).
    Object
};

/// What a stage knows about the pass it lights: colour tracking and highlight.
struct LightingSurface
{
    TrackVertexColourType tracking = TVC_NONE;
    bool specular = false;

    bool tracks(TrackVertexColourEnum component) const { return (tracking & component) != 0; }
    /// Taken from a source pass: its tracking bits, and a highlight when it has shininess and a
    /// specular colour that is not black.
    static LightingSurface of(const Pass& pass);
};

/// The scene and surface colour auto-constants a lighting stage reads, in the program that sums
/// the lighting.
struct SurfaceColourUniforms
{
    UniformParameterPtr mDerivedSceneColour;
    UniformParameterPtr mLightAmbientColour;
    UniformParameterPtr mDerivedAmbientLightColour;
    UniformParameterPtr mSurfaceAmbientColour;
    UniformParameterPtr mSurfaceDiffuseColour;
    UniformParameterPtr mSurfaceSpecularColour;
    UniformParameterPtr mSurfaceEmissiveColour;
    UniformParameterPtr mSurfaceShininess;

    /// The ambient light and surface ambient colours when ambient is tracked, otherwise the
    /// derived ambient colour; the surface diffuse, specular and emissive colours that are not
    /// tracked; the derived scene colour and the shininess. False at the first one missing.
    bool resolve(Program* program, const LightingSurface& surface);

    /// The ambient and emissive start of the diffuse sum: the derived scene colour, or with
    /// ambient or emissive tracking the ambient term plus the emissive colour. The sum's alpha
    /// is the lit vertex's, as GL gives it: the diffuse alpha, the vertex colour's when diffuse
    /// is tracked.
    void addGlobalIllumination(Function* function, int group, int& internalCounter,
                               const LightingSurface& surface, const ParameterPtr& vertexDiffuse,
                               const ParameterPtr& diffuseSum) const;
};

/// The operands a light function takes, in the order of its parameter list. Light positions,
/// directions, to-light vectors, colours and the sums are passed as their x, y and z.
enum class LightOperand
{
    WorldView,
    Position,
    WorldViewIT,
    Normal,
    ViewPosition,
    ToCamera,
    ToLight,
    LightPosition,
    LightDirection,
    Attenuation,
    SpotParams,
    LightDiffuse,
    LightSpecular,
    Shininess,
    DiffuseIn,
    SpecularIn,
    DiffuseOut,
    SpecularOut
};

/// A light function of a stage's table: its name and operands.
struct LightFunction
{
    const char* name;
    std::vector<LightOperand> operands;
};

/// What a stage passes for each operand of one light's call.
struct LightCallParameters
{
    ParameterPtr worldView;
    ParameterPtr position;
    ParameterPtr worldViewIT;
    ParameterPtr normal;
    ParameterPtr viewPosition;
    ParameterPtr toCamera;
    ParameterPtr toLight;
    ParameterPtr lightPosition;
    ParameterPtr lightDirection;
    ParameterPtr attenuation;
    ParameterPtr spotParams;
    ParameterPtr lightDiffuse;
    ParameterPtr lightSpecular;
    ParameterPtr shininess;
    ParameterPtr diffuse;
    ParameterPtr specular;
};

/// A stage's light functions by light type (point, directional, spot), diffuse only and
/// diffuse with specular.
using LightFunctionTable = std::array<std::array<LightFunction, 2>, 3>;
static_assert(Light::LT_POINT == 0 && Light::LT_DIRECTIONAL == 1 && Light::LT_SPOTLIGHT == 2,
              "light function tables are indexed by the engine's light type");

/// The lighting sums of a stage that lights per pixel, between the colour stage's fragment
/// colours: they start from the ambient and emissive terms and the incoming specular colour,
/// take every light, and replace the colours at the end.
struct FragmentLightSums
{
    ParameterPtr diffuse;
    ParameterPtr specular;
    ParameterPtr outputDiffuse;
    ParameterPtr diffuseSum;
    ParameterPtr specularSum;

    /// The colour stage's fragment diffuse colour, the output colour and the diffuse sum local,
    /// then, with a highlight, the fragment specular colour and the specular sum local. False at
    /// the first one missing.
    bool resolve(Function* psMain, const LightingSurface& surface, const char* diffuseSumName,
                 const char* specularSumName);
    /// The global illumination into the diffuse sum; with a highlight, the specular colour into
    /// the specular sum.
    void addStart(Function* psMain, int group, int& internalCounter, const LightingSurface& surface,
                  const SurfaceColourUniforms& colours) const;
    /// The diffuse sum into the fragment diffuse colour and that into the output colour; with
    /// a highlight, the specular sum into the fragment specular colour.
    void addFinalAssignments(Function* psMain, int group, int& internalCounter,
                             const LightingSurface& surface) const;
};

namespace LightSlots
{
/// Message of the exception a lighting stage raises for a pass that iterates per light without
/// naming a light type.
extern const char* const ITERATION_NEEDS_ONE_TYPE;

/// Resets a stage's blank light, which feeds slots without a matching scene light: black colours
/// and attenuation (range 0, constant 1, linear 0, quadratic 0), so such a slot adds nothing.
void resetBlankLight(Light& blankLight);

/// The call of the light function with the parameters, added to the function.
void addLightCall(Function* function, int group, int& internalCounter,
                  const LightFunction& lightFunction, const LightCallParameters& parameters);

/// The light counts (point, directional, spot) the stage serves on the pass: the render
/// state's, or, for a pass iterated per light of one type, that type's count per iteration,
/// bounded as boundCounts says. False for a pass that iterates per light without naming a light
/// type; the stage throws.
bool countsForPass(const RenderState& renderState, const Pass& srcPass, int lightCount[3]);

/// Float4 uniform registers one light slot takes at most (a spot light: position, direction,
/// attenuation, spot parameters, diffuse and specular colour).
constexpr unsigned int FLOAT4_PER_LIGHT = 6;
/// Registers kept for everything else a vertex program holds (matrices, eight texture matrices,
/// colours, fog).
constexpr unsigned int FLOAT4_RESERVED = 64;
/// The most light slots a vertex program of the active render system can hold (32 with the
/// 256 registers every target offers).
int maxSlots();
/// Bounds counts by what a pass can ever be given: the engine hands a pass at most its
/// max_lights lights, so no type needs more slots. More slots than maxSlots() in total raise
/// InvalidParametersException naming the pass's material and both numbers.
void boundCounts(const Pass& pass, int lightCount[3]);

/// Resolves a slot's colour uniforms in the program: "light_diffuse" when diffuse is tracked
/// (the program multiplies by the vertex colour), otherwise "derived_light_diffuse" with the
/// derived variability; the specular colour likewise when the surface has a highlight.
bool resolveColours(Program* program, LightSlot& slot, const LightingSurface& surface,
                    uint16 derivedVariability);

/// One light's invocations: "FFP_Modulate" of the slot's diffuse (and, with a highlight,
/// specular) colour by the vertex diffuse colour for the components the surface tracks, then the
/// table's light function for the slot's type and the highlight. The slot's position,
/// attenuation, spot parameters and colours and the shininess join the stage's `parameters`.
void addLightInvocations(Function* function, int group, int& internalCounter,
                         const LightFunctionTable& lightFunctions, const LightSlot& slot,
                         const LightingSurface& surface, const ParameterPtr& vertexDiffuse,
                         const SurfaceColourUniforms& colours, LightCallParameters parameters);

/// The space a per-object update writes positions and directions in, and a serial that changes
/// whenever the matrices of that space do: values written under one serial hold while it lasts.
struct Frame
{
    LightSpace space;
    uint64 serial;
    /// View space: the source of the view matrices, read only when a light's view-space values
    /// are made (once per view and light).
    const AutoParamDataSource* source;
    /// Object space: the rotation from world into object space.
    const Matrix3* inverseWorldRotation;
};

/// The view-space frame under the source's current view.
Frame viewFrame(const AutoParamDataSource& source);

/// The rotation from world into object space of the objects a stage draws: the world matrix's
/// first three rows, each normalised, as columns (for a rotation and scale, its inverse
/// rotation). Made again only for an object whose world rotation differs from the previous
/// object's, so a frame's serial changes only then. The rotation is compared only when the
/// source's world revision has changed since the last object.
class ObjectRotation
{
public:
    // Both checks are inline: they run for every object, and most objects find nothing to do.
    Frame frameFor(const AutoParamDataSource& source)
    {
        if (!mValid || source.getWorldRevision() != mWorldRevision)
            refresh(source);
        return {LightSpace::Object, mSerial, nullptr, &mRotation};
    }
    /// Writes the rotation, with the identity's fourth row and column, to the uniform when it
    /// does not hold it yet.
    void write(UniformParameter& uniform)
    {
        if (mWrittenSerial != mSerial || mWrittenBinding != uniform.getBindingSerial())
            writeRotation(uniform);
    }

private:
    void refresh(const AutoParamDataSource& source);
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
    static bool holds(const WrittenSlot& written, const Light& light, const Frame& frame,
                      uint64 binding)
    {
        return written.light == &light && written.revision == light.getRevision() &&
               written.frame == frame.serial && written.binding == binding;
    }
};

/// The first slot of an update that needs writing, with its light.
struct SlotToWrite
{
    size_t index;
    const Light* light;
};

/// The writes of a per-object update (LightSlotList::update) from its first slot that needs
/// them on: `count` slots, the first at `first` and each `stride` bytes after the one before
/// (the LightSlot part of a stage's slot type, whatever it adds), the matcher where the update
/// left it. One call per object that writes anything: the writes inline into its loop.
void writeSlots(const LightSlot* first, size_t stride, size_t count, SlotToWrite from,
                LightMatcher& matcher, WrittenSlots& written, const Frame& frame, const Pass& pass,
                const LightingSurface& surface);
} // namespace LightSlots

/// The ordered slots of a stage, grouped by type: points, then directionals, then spots.
template <class Slot> class LightSlotList
{
public:
    using List = std::vector<Slot>;

    /// Takes a pass: false for one without lighting; otherwise the surface of the source pass
    /// and its light counts (LightSlots::countsForPass) appended as slots. For a pass that
    /// iterates per light without naming a light type, throws InvalidParametersException from
    /// the stage's operation `source` at its file and line.
    bool join(const RenderState& renderState, const Pass& srcPass, LightingSurface& surface,
              const char* source, const char* file, long line)
    {
        if (!srcPass.getLightingEnabled())
            return false;
        surface = LightingSurface::of(srcPass);
        int lightCount[3];
        if (!LightSlots::countsForPass(renderState, srcPass, lightCount))
            throwException(Exception::ERR_INVALIDPARAMS, LightSlots::ITERATION_NEEDS_ONE_TYPE,
                           source, file, line);
        setLightCount(lightCount);
        return true;
    }

    /// Appends the other list's counts.
    void appendCounts(const LightSlotList& other)
    {
        int lightCount[3];
        other.getLightCount(lightCount);
        setLightCount(lightCount);
    }

    /// Appends the counts (point, directional, spot) as slots; slots already held stay.
    void setLightCount(const int lightCount[3])
    {
        const Light::LightTypes types[3] = {Light::LT_POINT, Light::LT_DIRECTIONAL,
                                            Light::LT_SPOTLIGHT};
        for (int type = 0; type < 3; ++type)
        {
            for (int i = 0; i < lightCount[type]; ++i)
            {
                Slot slot{};
                slot.mType = types[type];
                mSlots.push_back(slot);
            }
        }
    }

    /// The number of slots of each type (point, directional, spot).
    void getLightCount(int lightCount[3]) const
    {
        lightCount[0] = 0;
        lightCount[1] = 0;
        lightCount[2] = 0;
        for (const Slot& slot : mSlots)
        {
            switch (slot.mType)
            {
            case Light::LT_POINT:
                ++lightCount[0];
                break;
            case Light::LT_DIRECTIONAL:
                ++lightCount[1];
                break;
            case Light::LT_SPOTLIGHT:
                ++lightCount[2];
                break;
            }
        }
    }

    /// The per-object update of every slot. This is the one place the slot uniforms are
    /// written while rendering. What a slot was last written from is kept: values of its light
    /// at the same revision, under the same binding and pass colours, are not written again,
    /// and its positions and directions only when the frame changed too. An object that shares
    /// its lights with the previous object costs a comparison per slot; one with other lights
    /// costs the writes of their values, computed once per view and light.
    void update(const HashedVector<Light*>* lights, const Light& blankLight,
                const LightSlots::Frame& frame, const Pass& pass, const LightingSurface& surface)
    {
        // Inline up to the first slot that needs writing: most objects share their lights
        // with the previous one and write nothing.
        const size_t count = mSlots.size();
        mWritten.begin(pass, count);
        LightSlots::LightMatcher matcher(lights, blankLight);
        for (size_t i = 0; i < count; ++i)
        {
            const Light& light = matcher.next(mSlots[i].mType);
            if (LightSlots::WrittenSlots::holds(mWritten.slots[i], light, frame,
                                                mSlots[i].mDiffuseColour->getBindingSerial()))
                continue;
            LightSlots::writeSlots(static_cast<const LightSlot*>(mSlots.data()), sizeof(Slot),
                                   count, {i, &light}, matcher, mWritten, frame, pass, surface);
            return;
        }
    }

    List& list() { return mSlots; }
    const List& list() const { return mSlots; }
    bool empty() const { return mSlots.empty(); }

private:
    List mSlots;
    LightSlots::WrittenSlots mWritten;
};
} // namespace Vesk::Vantle
