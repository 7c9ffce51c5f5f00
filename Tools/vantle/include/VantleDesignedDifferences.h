#pragma once
// Where a material's generated programs differ from GL's fixed-function path by design rather
// than by a fault, and the reference that judges them instead (Media/Materials/
// KnownDifferences.material and the image tests document each):
//
// - lighting per pixel or from a normal map: GL lights each vertex and interpolates. On meshes
//   tessellated finer than the pixels, lighting each vertex is lighting each pixel, so both
//   images are drawn on such meshes (the silhouettes agree) and a normal map's field becomes
//   the fine reference mesh's vertex normals, as the lighting image tests do;
// - fog computed per vertex: GL takes the depth at each vertex and computes the fog at each
//   fragment; the fog stage's default computes it at each vertex and interpolates it, which
//   differs across large triangles. On meshes finer than the pixels the two agree, so both
//   images are drawn on such meshes, as for lighting per pixel;
// - a spot light's penumbra: GL's cut-off and exponent only approximate the engine's fade from
//   the inner to the outer cone. With an inner cone of 0 and an outer one of 180 degrees the
//   engine's fade is cos(angle)^falloff, which is GL's spot exponent exactly, so the spot lights
//   are drawn so: a smooth lobe around their direction, with no edge that lighting per vertex
//   and per pixel would place apart;
// - add_smooth, a src_specular blend source and vertex colour tracking that glColorMaterial
//   cannot express: GL has no equivalent and no reference the renderer draws fits, so these
//   are shown beside the fixed-function image and not judged (the image tests check them
//   against the engine's formula).
//
// A material that matches the fixed-function reference passes whatever it uses; only one that
// does not is looked at here.

#include "VantleComparer.h"

#include "VeskImage.h"
#include "VeskMesh.h"
#include "VeskSceneScriptTranslator.h"

#include <optional>

namespace Vesk
{
class Material;
class Technique;
} // namespace Vesk

namespace Vesk::Vantle::Tools
{
enum class DesignedDifference
{
    PerPixelLighting,
    NormalMapLighting,
    PerVertexFog,
    SpotPenumbra,
    AddSmooth,
    SpecularSource,
    ColourTracking
};

/// The words the reports use: "per-pixel lighting", "normal-map lighting", "per-vertex fog",
/// "spot penumbra",
/// "add_smooth", "src_specular source", "colour tracking GL cannot express".
const char* describeDesignedDifference(DesignedDifference difference);

/// A normal map whose field a fine reference mesh takes as its vertex normals.
struct NormalField
{
    String texture;
    unsigned texCoordSet = 0;
    bool tangentSpace = true;
};

struct FittingReference
{
    /// What differs by design, in DesignedDifference order; empty: nothing does.
    std::vector<DesignedDifference> differences;
    /// Both images are drawn with every object of the scene tessellated this finely; 0: as the
    /// scene says.
    unsigned fineTessellation = 0;
    /// The reference's fine meshes carry this normal map's field (objects of the material
    /// under test only).
    std::optional<NormalField> normalField;
    /// Spot lights are drawn as a smooth lobe: cones of 0 and 180 degrees, their falloff kept.
    bool smoothSpots = false;
    /// False when a difference has no reference the renderer can draw: the material is shown
    /// against the fixed-function image and not judged.
    bool judged = true;

    /// The reference's own thresholds where it cannot be exact (a normal map's); otherwise
    /// the base thresholds.
    std::optional<ComparisonThresholds> thresholds;

    bool isEmpty() const { return differences.empty(); }
    ComparisonThresholds getThresholds(const ComparisonThresholds& base) const
    {
        return thresholds ? *thresholds : base;
    }
    /// What the material was judged against, as the reports print it.
    String describe() const;
};

/// The designed differences of the material's passes in the scene. `generated` is the
/// material's generated technique (its stages tell per-pixel and normal-map lighting);
/// `width` and `height` are the image's, which decide how fine "finer than the pixels" is.
FittingReference findFittingReference(const Material& material, const Technique& generated,
                                      const SceneDefinition& scene, uint32 width, uint32 height);

/// The scene as the fitting reference draws it: finer objects, spot lights without falloff.
SceneDefinition fittedScene(const SceneDefinition& scene, const FittingReference& reference);

/// The normal map's image: a procedural one by its name, otherwise the PNG file found through
/// the resource groups, as the renderer loads it.
Image loadNormalMap(const String& name);

/// The normal the sampler fetches from the normal map at (u, v): bilinear between texel
/// centres with wrapped addressing, decoded from n * 0.5 + 0.5 and normalised.
Vector3 sampledNormal(const Image& normalMap, Real u, Real v);

/// A copy of the mesh whose vertex normals are the normal map's field at each vertex's
/// coordinates of the set: the map's normal itself in object space, or taken through the
/// vertex's tangent, binormal and normal in tangent space.
MeshPtr normalFieldMesh(const Mesh& mesh, const Image& normalMap, unsigned texCoordSet,
                        bool tangentSpace);
} // namespace Vesk::Vantle::Tools
