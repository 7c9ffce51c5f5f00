#pragma once
// Renders a material twice and compares the images: the fixed-function reference (the
// material's own technique of scheme "Default", drawn by the GL renderer's fixed-function
// path) against the generated technique (the viewport's material scheme is the destination
// scheme, so every object draws with the generated programs).
//
// Used by the vantle tool ("compare") and the image comparison tests:
//
//   Comparer comparer;                          // one per process; starts GL and the generator
//   ComparisonCase c;
//   c.name = "lit_point";
//   c.materialScript = "material Lit { technique { pass { lighting on diffuse 1 0 0 } } }";
//   c.sceneScript = "";                         // empty: Media/Scenes/Default.scene
//   ComparisonResult result = comparer.run(c);
//   EXPECT_TRUE(result.passed) << result.summary();
//   if (!result.passed) result.writeImages(folder, c.name);
//
// A verdict passes when there was no error, every channel's maximum error is at most
// thresholds.maxChannelError (4 of 255 by default) and the PSNR is at least thresholds.minPsnr
// (40 dB by default). Images are RGBA8, top row first; the heat map is black where the two
// images agree, blue where they differ within maxChannelError, and yellow to red beyond it
// (differenceHeatMap, full red at heatMapFullScale).

#include "VantleSession.h"

#include "VeskImageDifference.h"
#include "VeskRenderSystem.h"

#include <optional>

namespace Vesk::Vantle::Tools
{
struct FittingReference;

struct ComparisonThresholds
{
    /// Largest allowed absolute error of any channel of any pixel, 0..255.
    uint8 maxChannelError = 4;
    /// Smallest allowed PSNR in dB.
    double minPsnr = 40;
    /// A channel difference of this much or more is full red in the heat map.
    uint8 heatMapFullScale = 64;
};

/// One material in one scene, for the tests' tables of cases.
struct ComparisonCase
{
    /// Label of the case (reports and image file names).
    String name;
    /// Script text that defines the material; when empty, materialFile is read.
    String materialScript;
    String materialFile;
    /// The material of the script to compare; empty: the first one the script defines.
    String materialName;
    /// Scene script text; when empty, sceneFile is read; both empty: the default scene.
    String sceneScript;
    String sceneFile;
    uint32 width = 64;
    uint32 height = 64;
    ComparisonThresholds thresholds;
};

/// What a comparison found: the generated image matches the fixed-function reference, or it
/// differs from it where the material is designed to and matches the reference that fits
/// (VantleDesignedDifferences.h), or it failed.
enum class Verdict
{
    Passed,
    DiffersAsDesigned,
    Failed
};

/// "passed", "differs as designed" or "FAILED", as every report prints the verdict.
const char* verdictWords(Verdict verdict);

struct ComparisonResult
{
    String material;
    /// Non-empty when the generated technique could not be built or drawn; the verdict then
    /// fails and only the reference image (if it was drawn) is set.
    String error;
    Image reference;
    Image generated;
    Image heatMap;
    /// Per-channel max and mean error, PSNR and the share of pixels whose largest channel
    /// error exceeds thresholds.maxChannelError.
    ImageDifference difference;
    ComparisonThresholds thresholds;
    /// The images match the fixed-function reference of the scene as it is.
    bool passed = false;
    /// compare: Passed or Failed as `passed` says; judge: the verdict against the fitting
    /// reference.
    Verdict verdict = Verdict::Failed;
    /// judge, for a material that differs by design: what differs ("per-pixel lighting", ...)
    /// and the reference it was judged against; the images and figures are those of that
    /// reference.
    StringVector designedDifferences;
    String judgedAgainst;

    /// "Name: passed|differs as designed|FAILED max r/g/b/a mean ... PSNR ... dB" or
    /// "Name: FAILED: error".
    String summary() const;
    /// Writes NAME_reference.png, NAME_generated.png and NAME_difference.png (the images that
    /// exist) into the folder, which is created when missing. `name` is made safe for a file
    /// name first (sanitizeFileName). Raises InputError when the folder cannot be written.
    /// Returns the paths written, reference first.
    StringVector writeImages(const String& folder, const String& name) const;
};

/// Judges a difference against thresholds.
bool meetsThresholds(const ImageDifference& difference, const ComparisonThresholds& thresholds);

/// The PSNR as every report writes it: two decimals, or "inf" for identical images.
String formatPsnr(double psnr);

/// "max r/g/b/a  mean r/g/b/a  PSNR p dB  over T: s%", the figures of a comparison as the
/// reports print them.
String describeDifference(const ImageDifference& difference,
                          const ComparisonThresholds& thresholds);

class Comparer
{
public:
    /// Starts a GL session (settings.renderer is forced to GL). Raises RenderingAPIException
    /// when GL cannot start and InputError for unusable settings.
    explicit Comparer(SessionSettings settings = SessionSettings());

    Session& getSession() { return mSession; }

    /// Compares a material that the session has loaded, in the scene, on a target of the size.
    /// Builds the scene with the material under test, draws the reference, registers the
    /// material with the generator and draws the generated technique. Generator and renderer
    /// faults become the result's error; bad input (no fixed-function technique) raises
    /// InputError.
    ComparisonResult compare(const String& materialName, const SceneDefinition& scene, uint32 width,
                             uint32 height,
                             const ComparisonThresholds& thresholds = ComparisonThresholds());

    /// compare, and when the images differ, the verdict a report gives: a material whose
    /// difference is designed (findFittingReference) is compared again against the reference
    /// that fits, with the same thresholds, and differs as designed when it matches that one;
    /// one without a reference the renderer can draw differs as designed unjudged. Everything
    /// else that differs fails.
    ComparisonResult judge(const String& materialName, const SceneDefinition& scene, uint32 width,
                           uint32 height,
                           const ComparisonThresholds& thresholds = ComparisonThresholds());

    /// Draws a material that the session has loaded, in the scene, through its generated
    /// programs alone -- for stages without a fixed-function equivalent (shadows received in
    /// the programs), where there is no reference to compare with. Bad input raises InputError
    /// as compare does; a generator or renderer fault raises Vesk::Exception.
    Image renderGenerated(const String& materialName, const SceneDefinition& scene, uint32 width,
                          uint32 height);

    /// Makes the generated programs of the materials (and of the scene's own) for the scene's
    /// lights and fog and warms them (ShaderGenerator::prepareScheme) before the first of them
    /// is drawn, so that the driver builds their pipelines in parallel instead of at one first
    /// draw after another. `progress` (may be empty) hears how far the warm-up is. Whatever fails
    /// here is left for the material's own compare or render to report.
    void warmUp(const StringVector& materialNames, const SceneDefinition& scene,
                const RenderSystem::ProgramWarmUpProgress& progress);

    /// Loads the case's material script and scene, compares, and unloads every material the
    /// script defined, so later cases may reuse the names. Bad scripts raise InputError.
    ComparisonResult run(const ComparisonCase& comparisonCase);

private:
    /// Raises InputError when an object of the scene names a material no file defined.
    void requireSceneMaterials(const SceneDefinition& scene, const String& materialName) const;
    /// Generated techniques for the material under test and the scene's own materials.
    void generateSceneTechniques(const SceneDefinition& scene, const String& materialName);
    /// Both images of the fitted scene, the reference's objects of the material carrying the
    /// normal field; figures and heat map as compare makes them.
    void compareFitted(const String& materialName, const SceneDefinition& scene,
                       const FittingReference& fitting, uint32 width, uint32 height,
                       ComparisonResult& result);
    /// Fills in the figures, the heat map and `passed` of two drawn images.
    static void measure(ComparisonResult& result);

    Session mSession;
    std::optional<SceneDefinition> mDefaultScene;
};
} // namespace Vesk::Vantle::Tools
