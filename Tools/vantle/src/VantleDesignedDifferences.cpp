/*
 * Works out why a generated image may rightly differ from the fixed-function one, and prepares a
 * reference that allows for it. The search sets one flag per known difference from three sources:
 * the source passes' settings, the stages of the generated passes and the scene's spot lights. The
 * flags are then turned into a fitting reference, which says how fine the meshes must be, whether
 * spots are smoothed, where normals come from and which thresholds apply. Other functions here
 * carry that out by changing a copy of the scene and by baking a normal map into vertex normals.
 * The table of differences ties these parts together, and its rows are found by enumerator value.
 */
#include "VantleDesignedDifferences.h"

#include "VantleGeneratedPrograms.h"
#include "VantleSession.h"

#include "VeskShaderExNormalMapLighting.h"
#include "VeskShaderExPerPixelLighting.h"
#include "VeskShaderFFPFog.h"
#include "VeskShaderRenderState.h"

#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Vesk::Vantle::Tools
{
namespace
{
struct DifferenceEntry
{
    DesignedDifference difference;
    const char* words;
    /// False: no reference the renderer draws fits.
    bool judged;
};

// The rows must stand in the order of the enumerators, since entryOf uses the value as an index.
// The same order decides how differences are listed in the results.
const DifferenceEntry kDifferences[] = {
    {DesignedDifference::PerPixelLighting, "per-pixel lighting", true},
    {DesignedDifference::NormalMapLighting, "normal-map lighting", true},
    {DesignedDifference::PerVertexFog, "per-vertex fog", true},
    {DesignedDifference::SpotPenumbra, "spot penumbra", true},
    {DesignedDifference::AddSmooth, "add_smooth", false},
    {DesignedDifference::SpecularSource, "src_specular source", false},
    {DesignedDifference::ColourTracking, "colour tracking GL cannot express", false},
};
// Checks the number of rows, with ColourTracking as the last enumerator. A difference added after
// it must take its place in this check, and the order of the rows has to be kept by hand.
static_assert(std::size(kDifferences) == size_t(DesignedDifference::ColourTracking) + 1,
              "one entry per designed difference");

const DifferenceEntry& entryOf(DesignedDifference difference)
{
    return kDifferences[size_t(difference)];
}

/// Segments per pixel of the image's longer side: the torus, the widest shape, puts 2t
/// segments around a ring of radius 1.4, which fills about a third of a default view's width.
constexpr unsigned kSegmentsPerPixel = 2;
/// The finest mesh drawn: a torus of 1024 is two million triangles.
constexpr unsigned kMaxFineTessellation = 1024;

/// A normal map's reference cannot be exact: the sampler filters eight-bit texels into an
/// eight-bit result, about 1/255 per component off the exact filter the reference's vertex
/// normals take, and a highlight's exponent amplifies that; where the torus turns away, the
/// sampler also reads coarser mipmap levels than the field, which leaves single pixels far off
/// (under 0.1% of them over 4/255). Measured on llvmpipe with the default scene's torus from
/// 64 x 64 to 512 x 512: max 18-86/255 at 43-59 dB. The PSNR is the judge: a fault in the stage
/// (a wrong frame, a wrong decoding) is below 30 dB.
const ComparisonThresholds kNormalMapThresholds{96, 40, 64};

/// glColorMaterial tracks one colour, or ambient and diffuse together.
bool glTracks(TrackVertexColourType tracking)
{
    // Masking leaves just the four colour bits, so other flags in the value do not affect the
    // answer. Ambient with diffuse is accepted, diffuse with specular is not, and no tracking at
    // all is fine.
    const TrackVertexColourType colours =
        tracking & (TVC_AMBIENT | TVC_DIFFUSE | TVC_SPECULAR | TVC_EMISSIVE);
    return colours == TVC_NONE || colours == TVC_AMBIENT || colours == TVC_DIFFUSE ||
           colours == TVC_SPECULAR || colours == TVC_EMISSIVE ||
           colours == (TVC_AMBIENT | TVC_DIFFUSE);
}

bool usesSpecularSource(const LayerBlendModeEx& blend)
{
    return blend.source1 == LBS_SPECULAR || blend.source2 == LBS_SPECULAR;
}

/// What the fixed-function settings of a source pass use that GL cannot draw.
void findInSourcePass(const Pass& pass, std::array<bool, std::size(kDifferences)>& found)
{
    // Tracking feeds the lighting equation, so it matters just for lit passes.
    if (pass.getLightingEnabled() && !glTracks(pass.getVertexColourTracking()))
        found[size_t(DesignedDifference::ColourTracking)] = true;
    for (unsigned short i = 0; i < pass.getNumTextureUnitStates(); ++i)
    {
        const TextureUnitState& unit = *pass.getTextureUnitState(i);
        // Colour and alpha have separate blend modes, and either one alone is enough to set a
        // flag.
        for (const LayerBlendModeEx* blend :
             {&unit.getColourBlendMode(), &unit.getAlphaBlendMode()})
        {
            if (blend->operation == LBX_ADD_SMOOTH)
                found[size_t(DesignedDifference::AddSmooth)] = true;
            if (usesSpecularSource(*blend))
                found[size_t(DesignedDifference::SpecularSource)] = true;
        }
    }
}

bool hasSpotPenumbra(const SceneDefinition& scene)
{
    return std::any_of(scene.lights.begin(), scene.lights.end(),
                       [](const Light& light)
                       {
                           // A gradual edge needs both a falloff above 0 and an outer cone wider
                           // than the inner one. Cones of 30 and 40 degrees with falloff 1 count;
                           // 40 and 40 do not.
                           return light.getType() == Light::LT_SPOTLIGHT &&
                                  light.getSpotlightFalloff() > 0 &&
                                  light.getSpotlightOuterAngle().valueRadians() >
                                      light.getSpotlightInnerAngle().valueRadians();
                       });
}
} // namespace

const char* describeDesignedDifference(DesignedDifference difference)
{
    return entryOf(difference).words;
}

String FittingReference::describe() const
{
    if (!judged)
    {
        String words;
        // Names just the entries that prevent judging. Differences with a usable reference may be
        // present as well, but they are not the reason.
        for (DesignedDifference difference : differences)
            if (!entryOf(difference).judged)
                words += String(words.empty() ? "" : ", ") + entryOf(difference).words;
        return "none the renderer draws (" + words +
               "): the fixed-function image is shown, not judged";
    }
    // The clauses are joined in a fixed order. Tessellation 1024 with a normal map reads "the
    // fixed-function path with both images on meshes finer than the pixels (tessellation 1024),
    // the reference's normals from" and the map's name, then the limits.
    String text = "the fixed-function path";
    if (fineTessellation > 0)
        text += String(" with both images on meshes finer than the pixels (tessellation ") +
                std::to_string(fineTessellation) + ")";
    if (normalField)
        text += String(fineTessellation > 0 ? "," : "") + " the reference's normals from " +
                normalField->texture;
    if (smoothSpots)
        text += String(fineTessellation > 0 ? "," : " with") +
                " spot lights as a smooth lobe (cones of 0 and 180 degrees, falloff kept)";
    if (thresholds)
        text += ", within max error " + std::to_string(int(thresholds->maxChannelError)) +
                "/255 and PSNR " + std::to_string(int(thresholds->minPsnr)) + " dB";
    return text;
}

FittingReference findFittingReference(const Material& material, const Technique& generated,
                                      const SceneDefinition& scene, uint32 width, uint32 height)
{
    // The braces start each flag at false; one slot belongs to each row of the table.
    std::array<bool, std::size(kDifferences)> found{};
    FittingReference reference;
    bool lit = false;
    for (unsigned short t = 0; t < material.getNumTechniques(); ++t)
    {
        const Technique& source = *material.getTechnique(t);
        if (source.getSchemeName() != Session::getSourceScheme())
            continue;
        for (unsigned short p = 0; p < source.getNumPasses(); ++p)
        {
            findInSourcePass(*source.getPass(p), found);
            lit = lit || source.getPass(p)->getLightingEnabled();
        }
        // Just the first technique of the source scheme is looked at; later ones do not add flags.
        break;
    }
    for (unsigned short p = 0; p < generated.getNumPasses(); ++p)
    {
        // A pass without a generated render state has no stages to examine and is passed over.
        const TargetRenderState* state = findTargetRenderState(*generated.getPass(p));
        if (!state)
            continue;
        for (const SubRenderState* stage : state->getTemplateSubRenderStateList())
        {
            if (stage->getType() == PerPixelLighting::Type)
                found[size_t(DesignedDifference::PerPixelLighting)] = true;
            // The stage alone is not enough: fog that is switched off, or that is computed per
            // pixel, leaves the flag unset.
            if (const auto* fog = dynamic_cast<const FFPFog*>(stage);
                fog && fog->getFogMode() != FOG_NONE && fog->getCalcMode() == FFPFog::CM_PER_VERTEX)
                found[size_t(DesignedDifference::PerVertexFog)] = true;
            if (const auto* normalMap = dynamic_cast<const NormalMapLighting*>(stage))
            {
                found[size_t(DesignedDifference::NormalMapLighting)] = true;
                // The first normal map found wins, because the reference mesh can hold just one
                // normal per vertex.
                if (!reference.normalField)
                    reference.normalField = NormalField{
                        normalMap->getNormalMapTextureName(), normalMap->getTexCoordIndex(),
                        normalMap->getNormalMapSpace() == NormalMapLighting::NMS_TANGENT};
            }
        }
    }
    // Spot lights change the picture through lighting, so a material with no lit source pass is
    // left out whatever the scene holds.
    if (lit && hasSpotPenumbra(scene))
        found[size_t(DesignedDifference::SpotPenumbra)] = true;

    for (const DifferenceEntry& entry : kDifferences)
        if (found[size_t(entry.difference)])
        {
            reference.differences.push_back(entry.difference);
            // One difference that cannot be judged is enough to make the whole reference unjudged,
            // even beside others that can.
            reference.judged = reference.judged && entry.judged;
        }
    // In these three cases one image computes a value per pixel and the other interpolates it
    // between vertices. The two approach each other as triangles shrink below a pixel.
    const bool perVertexInterpolation = found[size_t(DesignedDifference::PerPixelLighting)] ||
                                        found[size_t(DesignedDifference::NormalMapLighting)] ||
                                        found[size_t(DesignedDifference::PerVertexFog)];
    // The longer side sets the fineness: 256 x 192 gives 512 segments, while 800 x 600 would give
    // 1600 and is held at 1024.
    if (perVertexInterpolation)
        reference.fineTessellation =
            std::min(kMaxFineTessellation, kSegmentsPerPixel * std::max(width, height));
    reference.smoothSpots = found[size_t(DesignedDifference::SpotPenumbra)];
    if (reference.normalField)
        reference.thresholds = kNormalMapThresholds;
    return reference;
}

SceneDefinition fittedScene(const SceneDefinition& scene, const FittingReference& reference)
{
    // Works on a copy, so the caller's scene keeps its meshes and lights for other comparisons.
    SceneDefinition fitted = scene;
    if (reference.fineTessellation > 0)
        for (SceneDefinition::ObjectSettings& object : fitted.objects)
            object.tessellation = std::max(object.tessellation, reference.fineTessellation);
    if (reference.smoothSpots)
        for (Light& light : fitted.lights)
            if (light.getType() == Light::LT_SPOTLIGHT)
                light.setSpotlightRange(Degree(0), Degree(180), light.getSpotlightFalloff());
    return fitted;
}

Image loadNormalMap(const String& name)
{
    // Procedural names are made in memory and must be tested first, since the lookup below expects
    // a resource holding PNG data.
    if (Image::isProceduralName(name))
        return Image::createProcedural(name);
    const String bytes = ResourceGroupManager::getSingleton().openResourceAsString(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    return Image::decodePNG(bytes.data(), bytes.size(), name);
}

Vector3 sampledNormal(const Image& normalMap, Real u, Real v)
{
    const int width = int(normalMap.getWidth()), height = int(normalMap.getHeight());
    // Texel centres lie at half positions, hence the 0.5. In a map 4 wide, u = 0.5 gives x = 1.5,
    // so texels 1 and 2 are mixed half and half.
    const Real x = u * Real(width) - 0.5f, y = v * Real(height) - 0.5f;
    // Rounds down and not towards zero: u = 0 gives x = -0.5, which must become texel -1 with a
    // fraction of 0.5. A plain cast would give 0 and a negative fraction.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const Real fx = x - Real(x0), fy = y - Real(y0);
    const auto texel = [&](int tx, int ty)
    {
        // Wraps like a repeating texture. The remainder of a negative number is negative in C++,
        // so the width is added and the remainder taken again: -1 in a width of 4 becomes 3. The
        // map must have at least one texel.
        tx = ((tx % width) + width) % width;
        ty = ((ty % height) + height) % height;
        const Image::Pixel p = normalMap.getPixel(uint32(tx), uint32(ty));
        // Maps a byte from 0 to 255 onto -1 to 1, so 128 becomes about 0.004 and not exactly 0.
        return Vector3(p[0] / 255.0f * 2 - 1, p[1] / 255.0f * 2 - 1, p[2] / 255.0f * 2 - 1);
    };
    const Vector3 n = (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
                      (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    // Mixing unit vectors that point different ways gives a shorter one, so the length is brought
    // back to 1 for lighting.
    return n * (1.0f / n.length());
}

MeshPtr normalFieldMesh(const Mesh& mesh, const Image& normalMap, unsigned texCoordSet,
                        bool tangentSpace)
{
    // A separate mesh under its own name: the source may be in use by other objects, and its
    // normals must stay as they are.
    auto field = std::make_shared<Mesh>(mesh.getName() + "/field");
    field->positions = mesh.positions;
    field->normals = mesh.normals;
    field->tangents = mesh.tangents;
    field->binormals = mesh.binormals;
    field->diffuseColours = mesh.diffuseColours;
    field->specularColours = mesh.specularColours;
    for (size_t set = 0; set < Mesh::MAX_TEXTURE_COORD_SETS; ++set)
        field->textureCoords[set] = mesh.textureCoords[set];
    field->indices = mesh.indices;
    // A set number beyond the last one is held at the last, which keeps the index inside the
    // array.
    const std::vector<Vector2>& coordinates =
        mesh.textureCoords[std::min<size_t>(texCoordSet, Mesh::MAX_TEXTURE_COORD_SETS - 1)];
    // Vertices without a texture coordinate keep the normals copied above.
    for (size_t i = 0; i < field->getVertexCount() && i < coordinates.size(); ++i)
    {
        const Vector3 n = sampledNormal(normalMap, coordinates[i].x, coordinates[i].y);
        if (!tangentSpace)
        {
            // An object-space map holds the final normal, so it replaces the vertex's own without
            // a tangent frame.
            field->normals[i] = n;
            continue;
        }
        // Turns the map's vector into the mesh's space; (0, 0, 1) gives back the vertex's own
        // normal. This needs a tangent and a binormal for each vertex handled.
        const Vector3 perturbed =
            mesh.tangents[i] * n.x + mesh.binormals[i] * n.y + mesh.normals[i] * n.z;
        field->normals[i] = perturbed * (1.0f / perturbed.length());
    }
    // Has to follow the last write, since the arrays were changed directly.
    field->_notifyChanged();
    return field;
}
} // namespace Vesk::Vantle::Tools
