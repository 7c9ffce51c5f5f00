#pragma once
// Renders a material twice and compares the images: the fixed-function reference (the
// material's own technique of scheme "Default", drawn by the GL renderer's fixed-function
// path) against the generated technique (the viewport's material scheme is the destination
// scheme, so every object draws with the generated programs).
//
// Each image is drawn in the kind of context it is for. The reference needs the fixed-function
// pipeline, which only the compatibility profile has; "glsl", "cg" and "hlsl" run there too, so
// one session draws both images. The other targets run in a context of their own (the 4.5 core
// profile for "glsl330" and "spirv", OpenGL ES 3.2 for "glsles300" and "glsles100"), where a
// fixed-function draw cannot be made. For them the comparer draws the references in a session
// of the compatibility profile first and the generated images in a session of the target's
// context after it (compareAll), each session reading the same inputs through the caller's
// loader. Why two sessions rather than two render systems in one: the engine core and the
// generator exist once per process, and GL objects cannot be shared between a desktop and an ES
// context (EGL shares objects within one client API only), so textures, meshes and programs
// would have to be uploaded twice by one engine that knows one render system; a session per
// context keeps each engine as an application runs it, at the cost of a second start (some tens
// of milliseconds) and of reading the inputs twice. Size, scene and thresholds are the same for
// both images. In the reference session the generator writes "glsl": it is asked only where a
// material's stages differ by design (per-pixel or normal-map lighting, per-vertex fog), which
// its stages, not its language, tell.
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
// With a target of its own context, the cases are given as a loader that reads them into
// whichever session it is handed:
//
//   Comparer comparer(settings);                // settings.language = "glsles300"
//   std::vector<ComparisonResult> results = comparer.compareAll(
//       [&](Session& session) {
//           ComparisonInputs inputs;
//           inputs.materials = session.loadMaterialFile("lit.material");
//           inputs.scene = session.loadDefaultScene();
//           return inputs;
//       },
//       64, 64);
//
// A verdict passes when there was no error, every channel's maximum error is at most
// thresholds.maxChannelError (4 of 255 by default) and the PSNR is at least thresholds.minPsnr
// (40 dB by default). Images are RGBA8, top row first; the heat map is black where the two
// images agree, blue where they differ within maxChannelError, and yellow to red beyond it
// (differenceHeatMap, full red at heatMapFullScale).

#include "VantleSession.h"

#include "VeskImageDifference.h"
#include "VeskRenderSystem.h"

#include <functional>
#include <memory>
#include <optional>

namespace Vesk::Vantle::Tools
{
struct FittingReference;
struct NormalField;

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
    /// The material's own input was bad (compareAll): a missing scene material, no
    /// fixed-function technique.
    std::optional<InputError> badInput;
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

/// What a comparison reads into a session: the materials to compare, in order, and the scene.
struct ComparisonInputs
{
    StringVector materials;
    SceneDefinition scene;
    /// Undoes what the loader set up beside the materials (state of the session's engine);
    /// called before that session ends, or before the next comparison starts. May be empty.
    std::function<void()> release;
};

/// Reads the inputs of a comparison into the session it is given (raising InputError for bad
/// input); called once for each session that draws, with the same result each time.
using InputLoader = std::function<ComparisonInputs(Session&)>;

/// How compareAll gives its verdicts: compare's or judge's.
enum class Judgement
{
    Compare,
    Judge
};

class Comparer
{
public:
    /// Starts a GL session in the settings' language's kind of context (settings.renderer is
    /// forced to GL). Raises RenderingAPIException when GL cannot start, UnsupportedLanguageError
    /// when no GL context runs the language and InputError for unusable settings.
    explicit Comparer(SessionSettings settings = SessionSettings());
    ~Comparer();

    /// The session of the settings' language; compareAll leaves the last inputs loaded in it.
    Session& getSession() { return *mSession; }

    /// True when the session's context has no fixed-function pipeline, so the references are
    /// drawn in a session of their own (compareAll); compare, judge and the other calls on
    /// loaded materials then raise InvalidStateException.
    bool drawsReferencesApart() const { return mReferencesApart; }

    /// Compares (or judges) every material of the inputs, in order: in one session where it
    /// draws both images, otherwise the references in a compatibility session and then the
    /// generated images in the target's session. A material's bad input (InputError) becomes
    /// its result's error, with `badInput` holding it; an InputError of the loader itself
    /// propagates. The last inputs stay loaded in getSession() until the next comparison or the
    /// comparer's end. `onEach`, when given, hears each material (and how many there are) before
    /// its generated image is drawn.
    std::vector<ComparisonResult>
    compareAll(const InputLoader& load, uint32 width, uint32 height,
               const ComparisonThresholds& thresholds = ComparisonThresholds(),
               Judgement judgement = Judgement::Compare,
               const std::function<void(const String& material, size_t count)>& onEach = nullptr);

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

    /// Undoes the last inputs' setup now (ComparisonInputs::release), in the session that holds
    /// them; otherwise the next comparison or the comparer's end does.
    void releaseInputs();

private:
    /// The reference images of one material, drawn before the generated ones.
    struct References;
    /// Draws the material's reference (and for judge its fitting reference) in this session.
    References drawReferences(const String& materialName, const SceneDefinition& scene,
                              uint32 width, uint32 height, Judgement judgement);
    /// The generated image of the material against references drawn before, and the verdict.
    ComparisonResult compareWith(const References& references, const String& materialName,
                                 const SceneDefinition& scene, uint32 width, uint32 height,
                                 const ComparisonThresholds& thresholds, Judgement judgement);
    /// Ends the session (releasing the inputs loaded into it) and starts one with `settings`.
    void restartSession(const SessionSettings& settings);
    void requireReferencesHere(const char* call) const;
    /// The fitting reference's fine meshes of the material's objects carry the map's normals.
    void applyNormalField(const String& materialName, const SceneDefinition& scene,
                          const NormalField& field);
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

    SessionSettings mSettings;
    std::unique_ptr<Session> mSession;
    bool mReferencesApart = false;
    std::function<void()> mReleaseInputs;
    std::optional<SceneDefinition> mDefaultScene;
};
} // namespace Vesk::Vantle::Tools
