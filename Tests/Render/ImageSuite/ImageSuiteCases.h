#pragma once
// The table of image cases: a material (one pass, in the material script grammar) and a scene
// (a scene script), drawn by the fixed-function reference and by the generated programs.
//
// Most cases compare the two images: every channel's largest error at most 4 of 255 and a PSNR
// of at least 40 dB. The cases whose fixed-function reference cannot be exact, because GL has
// no equivalent of what the engine defines, compare the generated image with the engine's
// formula at sampled pixels instead (ImageSuiteFormula.h); each says which non-equivalence it
// covers.

#include <ostream>
#include <string>
#include <vector>

namespace VantleImageSuite
{
enum class ImageCheck
{
    /// Generated image against the fixed-function reference image.
    Reference,
    /// Generated image against the formula at the plane's sampled pixels.
    Formula
};

/// What a case sets up in code because the script grammar has no words for it.
enum class CaseSetup
{
    None,
    /// Texture unit 0 projects from a projector frustum above the scene.
    Projector,
    /// The destination scheme's render state holds a fog stage that computes per pixel.
    SchemeFogPerPixel
};

struct ImageCase
{
    /// Test name: letters, digits and underscores.
    std::string name;
    /// Material script; the material it defines is the one compared.
    std::string material;
    std::string scene;
    ImageCheck check = ImageCheck::Reference;
    /// For formula cases: the non-equivalence the case covers.
    std::string nonEquivalence;
    CaseSetup setup = CaseSetup::None;
    unsigned size = 64;
};

/// Test output names the case only.
inline void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Every case, in a stable order.
const std::vector<ImageCase>& imageCases();
} // namespace VantleImageSuite
