#pragma once
// The light slots of a lighting stage, as a pass builds them. Every lighting stage (per vertex,
// per pixel, normal mapped) serves a fixed number of lights of each type, decided when it joins
// a pass. What is the same for all of them lives here: the slot list and its counts, the light
// counts a pass asks for, the resolution of the per-light colours and the surface colours, and
// the sums a per-pixel stage lights into. The per-object update of the slot uniforms, and the
// per-frame light cache it reads, are the render-time half, private to the library
// (VeskShaderLightCache.h).

#include "VeskShaderParameter.h"
#include "VeskShaderPrerequisites.h"

#include "VeskCommon.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskPass.h"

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

    List& list() { return mSlots; }
    const List& list() const { return mSlots; }
    bool empty() const { return mSlots.empty(); }

private:
    List mSlots;
};
} // namespace Vesk::Vantle
