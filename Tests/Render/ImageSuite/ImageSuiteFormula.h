#pragma once
// The fixed-function formulas evaluated on the CPU for the image cases that the GL reference
// cannot stand for: spot penumbras (GL's cut-off and exponent only approximate the engine's
// smooth cone), add smooth and the specular source (no combine equivalent), and vertex colour
// tracking of several components (glColorMaterial tracks one, or ambient and diffuse).
//
// The scenes of those cases show one plane (the procedural "plane" mesh, finely tessellated)
// facing the camera, so every pixel of the image sees a point of the plane whose position,
// normal and texture coordinates follow from the camera alone. The evaluator lights that point
// with the scene's lights as the engine defines lighting (view-independent, so computed in world
// space with a local viewer), runs the pass's texture units and adds the specular colour.

#include "VeskColourValue.h"
#include "VeskImage.h"
#include "VeskSceneScriptTranslator.h"

#include <optional>

namespace Vesk
{
class Pass;
}

namespace VantleImageSuite
{
/// Expected colour of one pixel, with which channels the formula fixes.
struct FormulaPixel
{
    Vesk::ColourValue colour;
    /// False when the pass's alpha depends on engine details the formula does not model.
    bool alphaKnown = true;
};

class PlaneFormula
{
public:
    /// The scene's first object must be a plane; the pass is the one drawn. `perPixel`: the
    /// pass is lit at every pixel (its section asks for per-pixel lighting), not per vertex.
    PlaneFormula(const Vesk::SceneDefinition& scene, const Vesk::Pass& pass, unsigned width,
                 unsigned height, bool perPixel = false);

    /// The expected colour at pixel (x, y) (row 0 on top), or nothing where the pixel does not
    /// see the inside of the plane or sits on a texel edge, where sampling decides.
    std::optional<FormulaPixel> at(unsigned x, unsigned y) const;

private:
    struct Surface
    {
        double position[3];
        double u, v;
    };
    std::optional<Surface> surfaceAt(unsigned x, unsigned y) const;
    /// The lit colours at the surface point as the per-vertex (or per-pixel) pipeline gives
    /// them; false where the rasteriser's triangulation decides.
    bool litAt(const Surface& surface, Vesk::ColourValue& diffuse,
               Vesk::ColourValue& specular) const;
    void light(const Surface& surface, Vesk::ColourValue& diffuse,
               Vesk::ColourValue& specular) const;

    const Vesk::SceneDefinition& mScene;
    const Vesk::Pass& mPass;
    unsigned mWidth, mHeight;
    bool mPerPixel;
    std::vector<Vesk::Image> mTextures;
};
} // namespace VantleImageSuite
