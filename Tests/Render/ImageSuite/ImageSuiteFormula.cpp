/*
 * Computes, in double precision, the colour expected at a single pixel of a plane facing +Z, as
 * the value to hold a rendered image against. PlaneFormula::at drives the work: it casts a ray to
 * find the surface point, lights it, feeds the lit colour through the pass's texture units in
 * order, and adds the specular part last. The constructor rejects scenes and textures the formula
 * does not cover and loads one image per texture unit, which at later finds by unit index. An
 * empty result means the pixel has no dependable expected value, not that it should be black.
 */
#include "ImageSuiteFormula.h"

#include "VeskBlendMode.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskPass.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <cmath>

namespace VantleImageSuite
{
using namespace Vesk;

namespace
{
struct Vec
{
    double x = 0, y = 0, z = 0;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(Vec a)
{
    return std::sqrt(dot(a, a));
}
// A zero vector comes back unchanged, so a light placed exactly at the shaded point gives a zero
// direction rather than a division by zero.
Vec normalised(Vec a)
{
    const double l = length(a);
    return l > 0 ? a * (1 / l) : a;
}
Vec vec(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

/// A colour as four doubles, so sums are not rounded before the final clamp.
struct Rgba
{
    double c[4] = {0, 0, 0, 0};
};

Rgba rgba(const ColourValue& colour)
{
    return {{colour.r, colour.g, colour.b, colour.a}};
}
// Narrowing to float happens only here, after the callers have finished their sums and clamps.
ColourValue colourOf(const Rgba& value)
{
    return ColourValue(float(value.c[0]), float(value.c[1]), float(value.c[2]), float(value.c[3]));
}
double saturate(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

/// The mesh's vertex diffuse colour on a plane facing +Z: 0.5 + 0.5 x normal.
const ColourValue kPlaneVertexColour(0.5f, 0.5f, 1.0f, 1.0f);

/// One blend operation of a texture unit on one channel; `lerp` is the interpolating weight of
/// the blend operations that take one.
double blendChannel(LayerBlendOperationEx operation, double a1, double a2, double lerp)
{
    // Results are not clamped here and may leave 0..1: subtracting 0.5 from 0.2 gives -0.3, which
    // the caller clamps to 0 before the next unit reads it.
    switch (operation)
    {
    case LBX_SOURCE1:
        return a1;
    case LBX_SOURCE2:
        return a2;
    case LBX_MODULATE:
        return a1 * a2;
    case LBX_MODULATE_X2:
        return 2 * a1 * a2;
    case LBX_MODULATE_X4:
        return 4 * a1 * a2;
    case LBX_ADD:
        return a1 + a2;
    case LBX_ADD_SIGNED:
        return a1 + a2 - 0.5;
    case LBX_ADD_SMOOTH:
        return a1 + a2 - a1 * a2;
    case LBX_SUBTRACT:
        return a1 - a2;
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_TEXTURE_ALPHA:
    case LBX_BLEND_CURRENT_ALPHA:
    case LBX_BLEND_MANUAL:
    case LBX_BLEND_DIFFUSE_COLOUR:
        // The weight belongs to the first argument: with a1 = 0.8, a2 = 0.4 and a weight of 0.25
        // the result is 0.2 + 0.3 = 0.5. Swapping the arguments would invert the blend.
        return lerp * a1 + (1 - lerp) * a2;
    case LBX_DOTPRODUCT:
        return a1; // handled over the three channels by the caller
    }
    return a1;
}
/// The weight of the interpolating operations for channel `channel`; 0 for the others.
double blendWeight(const LayerBlendModeEx& mode, int channel, const ColourValue& diffuse,
                   double texelAlpha, double currentAlpha)
{
    switch (mode.operation)
    {
    case LBX_BLEND_DIFFUSE_ALPHA:
        // This is the lit diffuse colour handed down from at, not the running result of earlier
        // units; that one supplies the current-alpha weight.
        return diffuse.a;
    case LBX_BLEND_TEXTURE_ALPHA:
        return texelAlpha;
    case LBX_BLEND_CURRENT_ALPHA:
        return currentAlpha;
    case LBX_BLEND_MANUAL:
        return std::clamp(double(mode.factor), 0.0, 1.0);
    case LBX_BLEND_DIFFUSE_COLOUR:
        // The one weight that differs between channels, which is why the channel index is passed
        // in.
        return diffuse[channel];
    case LBX_SOURCE1:
    case LBX_SOURCE2:
    case LBX_MODULATE:
    case LBX_MODULATE_X2:
    case LBX_MODULATE_X4:
    case LBX_ADD:
    case LBX_ADD_SIGNED:
    case LBX_ADD_SMOOTH:
    case LBX_SUBTRACT:
    case LBX_DOTPRODUCT:
        return 0;
    }
    return 0;
}
} // namespace

// Throws unless the first scene object is a plane and each texture unit uses a procedural image.
// The perPixel flag decides whether litAt evaluates the lighting at the sampled point itself or
// interpolates it from the grid vertices.
PlaneFormula::PlaneFormula(const SceneDefinition& scene, const Pass& pass, unsigned width,
                           unsigned height, bool perPixel)
    : mScene(scene), mPass(pass), mWidth(width), mHeight(height), mPerPixel(perPixel)
{
    if (scene.objects.empty() || scene.objects.front().mesh != "plane")
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "a formula case draws one plane first; scene '" + scene.name + "' does not",
                    "PlaneFormula::PlaneFormula");
    // Images are stored in texture unit order, and at reads them by the same index, so the pass
    // must keep its units unchanged while this object is in use.
    for (unsigned short i = 0; i < pass.getNumTextureUnitStates(); ++i)
    {
        const String& name = pass.getTextureUnitState(i)->getTextureName();
        if (!Image::isProceduralName(name))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "a formula case samples procedural textures only, not '" + name + "'",
                        "PlaneFormula::PlaneFormula");
        mTextures.push_back(Image::createProcedural(name));
    }
}

// Intersects the pixel's view ray with the plane, using only the plane's position and scale.
// Returns nothing when the ray misses, runs parallel, or lands near the rim.
std::optional<PlaneFormula::Surface> PlaneFormula::surfaceAt(unsigned x, unsigned y) const
{
    const SceneDefinition::CameraSettings& camera = mScene.camera;
    const Vec eye = vec(camera.position);
    const Vec forward = normalised(vec(camera.lookAt) - eye);
    // The camera must not look straight along the Y axis: the cross product would be zero and
    // leave no right or up vector.
    const Vec right = normalised(cross(forward, Vec{0, 1, 0}));
    const Vec up = cross(right, forward);
    const double tanHalf = std::tan(camera.fieldOfView.valueRadians() * 0.5);
    const double aspect = double(mWidth) / double(mHeight);
    // Adding 0.5 aims at the pixel's centre. For x = 0 in a 64 pixel image this gives 0.5 / 64 * 2
    // - 1 = -0.984375; y is flipped because row 0 is the top of the image.
    const double ndcX = (x + 0.5) / mWidth * 2 - 1;
    const double ndcY = 1 - (y + 0.5) / mHeight * 2;
    const Vec ray = forward + right * (ndcX * tanHalf * aspect) + up * (ndcY * tanHalf);

    const SceneDefinition::ObjectSettings& plane = mScene.objects.front();
    const Vec centre = vec(plane.position);
    if (std::abs(ray.z) < 1e-9)
        return std::nullopt;
    // A value of zero or less puts the plane at or behind the eye.
    const double t = (centre.z - eye.z) / ray.z;
    if (t <= 0)
        return std::nullopt;
    const Vec hit = eye + ray * t;
    const double localX = (hit.x - centre.x) / plane.scale.x;
    const double localY = (hit.y - centre.y) / plane.scale.y;
    // Keep clear of the rim, where a pixel may be partly background.
    if (std::abs(localX) > 0.95 || std::abs(localY) > 0.95)
        return std::nullopt;
    // The plane spans -1..1 in local units, so u runs from 0 at the left to 1 at the right, while
    // v runs from 0 at the top to 1 at the bottom. litAt inverts this mapping and must change with
    // it.
    return Surface{{hit.x, hit.y, hit.z}, (localX + 1) * 0.5, (1 - localY) * 0.5};
}

// Evaluates the lighting sum at one point, reading only the surface's position. Diffuse and
// specular stay separate because the texture units work on the diffuse part and the highlight is
// added after them.
void PlaneFormula::light(const Surface& surface, ColourValue& diffuseOut,
                         ColourValue& specularOut) const
{
    const int tracking = mPass.getVertexColourTracking();
    const ColourValue vertex = kPlaneVertexColour;
    const ColourValue ambient = (tracking & TVC_AMBIENT) ? vertex : mPass.getAmbient();
    const ColourValue diffuse = (tracking & TVC_DIFFUSE) ? vertex : mPass.getDiffuse();
    const ColourValue specular = (tracking & TVC_SPECULAR) ? vertex : mPass.getSpecular();
    const ColourValue emissive = (tracking & TVC_EMISSIVE) ? vertex : mPass.getEmissive();
    // The test uses the pass's own specular colour, not the tracked one, so a black pass specular
    // turns highlights off even when specular tracks the vertex colour.
    const bool specularEnabled =
        mPass.getShininess() > 0 && !(mPass.getSpecular() == ColourValue::Black);

    const Vec point{surface.position[0], surface.position[1], surface.position[2]};
    const Vec normal{0, 0, 1};
    const Vec toEye = normalised(vec(mScene.camera.position) - point);

    Rgba lit;
    Rgba highlight;
    // Ambient and emissive count once, however many lights there are; a scene without lights ends
    // with just this sum.
    for (int c = 0; c < 3; ++c)
        lit.c[c] = mScene.ambient[c] * ambient[c] + emissive[c];
    for (const Light& light : mScene.lights)
    {
        Vec toLight;
        double attenuation = 1;
        // A directional light has no position, so it keeps an attenuation of 1; its direction
        // points away from the light and is negated.
        if (light.getType() == Light::LT_DIRECTIONAL)
            toLight = normalised(vec(light.getDirection()) * -1);
        else
        {
            const Vec offset = vec(light.getPosition()) - point;
            const double distance = length(offset);
            toLight = normalised(offset);
            // Past the range the light drops straight to zero, with no fade towards it.
            attenuation = distance > light.getAttenuationRange()
                              ? 0
                              : 1 / (light.getAttenuationConstant() +
                                     light.getAttenuationLinear() * distance +
                                     light.getAttenuationQuadric() * distance * distance);
            if (light.getType() == Light::LT_SPOTLIGHT)
            {
                const double cosAngle = dot(toLight * -1, normalised(vec(light.getDirection())));
                const double cosInner =
                    std::cos(light.getSpotlightInnerAngle().valueRadians() * 0.5);
                const double cosOuter =
                    std::cos(light.getSpotlightOuterAngle().valueRadians() * 0.5);
                // The ratio is 1 inside the inner cone and 0 outside the outer one. With full
                // angles of 30 and 60 degrees, a point 20 degrees off the axis gives (0.940 -
                // 0.866) / (0.966 - 0.866), about 0.74. The 1e-9 floor prevents a division by zero
                // when both angles are equal.
                const double ratio =
                    saturate((cosAngle - cosOuter) / std::max(cosInner - cosOuter, 1e-9));
                attenuation *= std::pow(ratio, double(light.getSpotlightFalloff()));
            }
        }
        const double lambert = dot(normal, toLight);
        // A light behind the plane adds no highlight either, even if the half vector would still
        // give one.
        if (lambert <= 0)
            continue;
        for (int c = 0; c < 3; ++c)
            lit.c[c] += light.getDiffuseColour()[c] * diffuse[c] * lambert * attenuation;
        if (specularEnabled)
        {
            const Vec half = normalised(toLight + toEye);
            const double power =
                std::pow(std::max(dot(normal, half), 0.0), double(mPass.getShininess()));
            for (int c = 0; c < 3; ++c)
                highlight.c[c] += light.getSpecularColour()[c] * specular[c] * power * attenuation;
        }
    }
    // Clamping waits until all lights are summed, so negative or excess contributions can still
    // offset each other. It has to happen before litAt interpolates, since the vertex colours
    // being interpolated are the clamped ones.
    for (int c = 0; c < 3; ++c)
    {
        lit.c[c] = saturate(lit.c[c]);
        highlight.c[c] = saturate(highlight.c[c]);
    }
    lit.c[3] = diffuse.a;
    diffuseOut = colourOf(lit);
    specularOut = colourOf(highlight);
}

// Returns false when the sample must be dropped; the output colours may then be partly written and
// must not be used.
bool PlaneFormula::litAt(const Surface& surface, ColourValue& diffuse, ColourValue& specular) const
{
    if (mPerPixel)
    {
        light(surface, diffuse, specular);
        return true;
    }
    // Lighting is per vertex: the colours of the plane's grid vertices around the point,
    // interpolated across the cell. Where the two triangles of the cell would interpolate
    // differently by more than a fraction of a level (a kink of the formula inside the cell,
    // such as a cone's rim), the sample is left out: the rasteriser's choice decides there.
    const SceneDefinition::ObjectSettings& plane = mScene.objects.front();
    const double cells = plane.tessellation;
    const double localX = surface.u * 2 - 1;
    const double localY = 1 - surface.v * 2;
    // With 10 cells, localX = 0.3 gives 6.5: cell 6, with fx = 0.5. The upper limit keeps a point
    // on the far edge in the last cell instead of one past it.
    const double cellX = std::min(std::floor((localX + 1) * 0.5 * cells), cells - 1);
    const double cellY = std::min(std::floor((localY + 1) * 0.5 * cells), cells - 1);
    const double fx = (localX + 1) * 0.5 * cells - cellX;
    const double fy = (localY + 1) * 0.5 * cells - cellY;
    ColourValue cornerDiffuse[4], cornerSpecular[4];
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of the corner number steps in x and bit 1 in y, so corners 0 and 3 are diagonal
        // opposites. The interpolation below relies on this order.
        const double vx = -1 + 2 * (cellX + (corner & 1)) / cells;
        const double vy = -1 + 2 * (cellY + (corner >> 1)) / cells;
        Surface vertex = surface;
        vertex.position[0] = plane.position.x + plane.scale.x * vx;
        vertex.position[1] = plane.position.y + plane.scale.y * vy;
        vertex.position[2] = plane.position.z;
        light(vertex, cornerDiffuse[corner], cornerSpecular[corner]);
    }
    const auto interpolate = [&](const ColourValue* values, ColourValue& result)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Zero when the four corner values lie on one flat slope, where both ways of splitting
            // the cell agree. At the cell's centre the two diagonals differ by half the twist, so
            // the limit of 1/255 allows at most half a colour level.
            const double twist = values[0][c] + values[3][c] - values[1][c] - values[2][c];
            if (std::abs(twist) > 1.0 / 255)
                return false;
            result[c] = float((values[0][c] * (1 - fx) + values[1][c] * fx) * (1 - fy) +
                              (values[2][c] * (1 - fx) + values[3][c] * fx) * fy);
        }
        return true;
    };
    return interpolate(cornerDiffuse, diffuse) && interpolate(cornerSpecular, specular);
}

// Yields nothing if the point is off the usable plane area, the lighting is ambiguous inside its
// cell, or a texture sample falls close to a texel edge.
std::optional<FormulaPixel> PlaneFormula::at(unsigned x, unsigned y) const
{
    const std::optional<Surface> surface = surfaceAt(x, y);
    if (!surface)
        return std::nullopt;

    FormulaPixel result;
    // With lighting off and no vertex colour tracking, the units start from opaque white and the
    // specular stays zero.
    ColourValue diffuse(1, 1, 1, 1);
    ColourValue specular(0, 0, 0, 0);
    if (mPass.getLightingEnabled())
    {
        if (!litAt(*surface, diffuse, specular))
            return std::nullopt;
        // The lit alpha is the engine's derived alpha, which tracking of several components
        // makes engine-specific; the colour channels are what these cases are about.
        result.alphaKnown = mPass.getVertexColourTracking() == 0;
    }
    else if (mPass.getVertexColourTracking() != 0)
        diffuse = kPlaneVertexColour;

    Rgba current = rgba(diffuse);
    for (unsigned short i = 0; i < mPass.getNumTextureUnitStates(); ++i)
    {
        const TextureUnitState& unit = *mPass.getTextureUnitState(i);
        const Image& image = mTextures[i];
        // Coordinate set n repeats the texture n + 1 times. With u = 0.8, set 1 and a width of 8,
        // s is 12.8, which wraps to texel 4.
        const double scale = unit.getTextureCoordSet() + 1.0;
        const double s = surface->u * scale * image.getWidth();
        const double t = surface->v * scale * image.getHeight();
        const auto nearEdge = [](double coordinate)
        {
            const double fraction = coordinate - std::floor(coordinate);
            // Within a tenth of a texel of an edge, a tiny coordinate difference could select the
            // neighbouring texel, so the pixel is skipped.
            return fraction < 0.1 || fraction > 0.9;
        };
        if (nearEdge(s) || nearEdge(t))
            return std::nullopt;
        const auto wrap = [](double coordinate, uint32 size)
        {
            const long index = long(std::floor(coordinate)) % long(size);
            // The remainder keeps the sign of a negative index, so -1 in a width of 8 is moved to
            // 7.
            return uint32(index < 0 ? index + long(size) : index);
        };
        const Image::Pixel p =
            image.getPixel(wrap(s, image.getWidth()), wrap(t, image.getHeight()));
        const Rgba texel{{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}};

        // Results go to a copy because the colour and alpha operations must both read the previous
        // unit's output; writing in place would let the alpha operation see the new colour.
        Rgba next = current;
        for (int channelSet = 0; channelSet < 2; ++channelSet)
        {
            const bool alpha = channelSet == 1;
            const LayerBlendModeEx& mode =
                alpha ? unit.getAlphaBlendMode() : unit.getColourBlendMode();
            const auto argument = [&](LayerBlendSource source, int which) -> Rgba
            {
                switch (source)
                {
                case LBS_CURRENT:
                    return current;
                case LBS_TEXTURE:
                    return texel;
                case LBS_DIFFUSE:
                    return rgba(diffuse);
                case LBS_SPECULAR:
                    return rgba(specular);
                case LBS_MANUAL:
                {
                    // Manual values are clamped to 0..1, as a unit's constant colour is.
                    Rgba manual = rgba(which == 1 ? mode.colourArg1 : mode.colourArg2);
                    manual.c[3] = which == 1 ? mode.alphaArg1 : mode.alphaArg2;
                    for (double& channel : manual.c)
                        channel = std::clamp(channel, 0.0, 1.0);
                    return manual;
                }
                }
                return current;
            };
            const Rgba a1 = argument(mode.source1, 1);
            const Rgba a2 = argument(mode.source2, 2);
            const int first = alpha ? 3 : 0;
            const int last = alpha ? 4 : 3;
            if (mode.operation == LBX_DOTPRODUCT)
            {
                double sum = 0;
                for (int c = 0; c < 3; ++c)
                    sum += (a1.c[c] - 0.5) * (a2.c[c] - 0.5);
                // The factor 4 equals expanding both arguments from 0..1 to -1..1 first. Two
                // inputs of (0.5, 0.5, 1) sum to 0.25 and give 1. The sum runs over the three
                // colour channels even when the result goes to alpha.
                for (int c = first; c < last; ++c)
                    next.c[c] = saturate(4 * sum);
                continue;
            }
            for (int c = first; c < last; ++c)
            {
                const double lerp = blendWeight(mode, c, diffuse, texel.c[3], current.c[3]);
                // Clamping after each unit affects the outcome: 0.7 + 0.6 becomes 1, so a
                // following modulate by 0.5 gives 0.5 and not 0.65.
                next.c[c] = saturate(blendChannel(mode.operation, a1.c[c], a2.c[c], lerp));
            }
        }
        current = next;
    }
    // The highlight is added after the last unit, so textures do not darken it; alpha is left as
    // the units produced it.
    for (int c = 0; c < 3; ++c)
        current.c[c] = saturate(current.c[c] + specular[c]);
    result.colour = colourOf(current);
    return result;
}
} // namespace VantleImageSuite
