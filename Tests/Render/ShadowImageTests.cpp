// Shadows received by generated programs, measured against the truth: for every pixel of a
// receiver, whether its surface point sees the light past the scene's meshes, found by casting
// rays on the CPU against the scene's triangles (ShadowRayCaster.h). Shadows have no
// fixed-function reference, so this is the reference.
//
// Per pixel the generated image is classified shadowed or lit by where it lies between the same
// scene without the light (ambient only) and without shadows. Only pixels the light visibly
// brightens can be classified; the others look the same shadowed or not.
//
// A case passes when: at least 99.5% of the classified pixels agree with the truth; every
// disagreement lies within two shadow texels (one where the case says so) of a true shadow edge
// (so no acne and no detached shadow beyond that); the lit pixels away from edges equal the
// unshadowed image within 1/255; and each of the three splits shows shadows of its own where
// the case has objects in each. A caster far outside the view changes no pixel.

#include "RenderLanguages.h"
#include "ShadowRayCaster.h"

#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskImage.h"
#include "VeskImageDifference.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <tuple>

using namespace Vesk;
using VantleRenderTests::renderLanguages;
using Vesk::Vantle::IntegratedPSSM3;
using Vesk::Vantle::ShaderGenerator;

namespace
{
constexpr uint32 kWidth = 320;
constexpr uint32 kHeight = 240;
// Scheme of the second generated technique. setUpCase adds the shadow receiver to the generator's
// default scheme alone, so this one keeps the same lighting without shadows.
const String kUnshadowedScheme = "Unshadowed";
/// The light brightens a classified pixel by at least this much (of 255).
constexpr int kLeastLightContribution = 12;

String outputFolder()
{
    // An empty variable counts as unset, which keeps the images from being written under the root
    // directory as "/name".
    const char* folder = std::getenv("VANTLE_IMAGE_SUITE_OUTPUT");
    return folder && *folder ? String(folder) : String("ShadowImageFailures");
}

struct ObjectPlacement
{
    const char* mesh;
    Vector3 position;
    // One factor for all three axes.
    Real scale;
};

// A floor with spheres, boxes and a torus; two objects stand in each split of the views of
// the cases that use it.
const std::vector<ObjectPlacement> kObjectsInEverySplit = {
    {"sphere", {1.0f, 0.8f, 5.0f}, 0.8f},    {"box", {-1.6f, 0.6f, 4.2f}, 0.6f},
    {"torus", {0.0f, 0.4f, -2.0f}, 1.0f},    {"box", {3.2f, 1.0f, -4.0f}, 1.0f},
    {"sphere", {-4.0f, 2.0f, -15.0f}, 2.0f}, {"box", {5.0f, 1.5f, -22.0f}, 1.5f},
};
// One box standing on the floor, its base on the floor's surface.
const std::vector<ObjectPlacement> kBoxOnTheFloor = {{"box", {0.0f, 0.5f, 0.0f}, 0.5f}};
// Comes from behind the objects, so shadows fall towards the camera.
const Vector3 kLightFromBehind(0.6f, -1.0f, 0.8f);

struct ShadowCase
{
    const char* name;
    Vector3 eye;
    Vector3 target;
    /// Explicit split points, or empty for the practical scheme with `splitWeight` up to
    /// `farDistance`.
    std::vector<Real> splitPoints;
    Real splitWeight;
    Real farDistance;
    Vector3 lightDirection;
    const std::vector<ObjectPlacement>* objects;
    /// Each split shows at least this many correctly shadowed pixels.
    size_t leastShadowedPerSplit;
    /// A disagreement passes within this many shadow texels of a true shadow edge.
    Real edgeTexels = 2;
};

// The case's name in test names (CTest's names too, which would otherwise hold its bytes).
void PrintTo(const ShadowCase& c, std::ostream* os)
{
    *os << c.name;
}

const ShadowCase kCases[] = {
    {"ExplicitSplitsLowView",
     {0, 3, 10},
     {0, 0, -10},
     {0.5f, 7, 18, 45},
     0.95f,
     0,
     kLightFromBehind,
     &kObjectsInEverySplit,
     100},
    {"PracticalSplitsRaisedView",
     {2, 4.5f, 11},
     {0, 0, -6},
     {},
     0.5f,
     45,
     kLightFromBehind,
     &kObjectsInEverySplit,
     100},
    // A light 14 degrees above the floor: the box's shadow is long and starts at its base,
    // where caster and receiver meet; there the shadow may miss by no more than the 2 x 2
    // filter's reach, one texel.
    {"BoxOnTheFloorUnderALowLight",
     {1.2f, 0.8f, 2.4f},
     {-0.2f, 0, 0},
     {0.5f, 3, 8, 20},
     0.95f,
     0,
     {0.35f, -0.25f, 0.9f},
     &kBoxOnTheFloor,
     0,
     1},
    // The floor faces the light: nothing but a constant bias keeps it from shadowing itself.
    {"LightStraightOverhead",
     {2, 4.5f, 11},
     {0, 0, -6},
     {},
     0.5f,
     45,
     {0, -1, 0},
     &kObjectsInEverySplit,
     0},
};

/// Per-pixel verdicts of one case, for the report and the assertions.
struct Measure
{
    // Pixels that show a surface and that the light brightens by at least kLeastLightContribution;
    // the denominator of agreement().
    size_t classified = 0;
    size_t agreeing = 0;
    size_t farDisagreements = 0;
    // The part of farDisagreements where the truth is lit and the image shadowed. The rest are
    // shadows the image lacks.
    size_t acne = 0;
    // Counted before the brightness filter, so it can include pixels that are not in `classified`.
    // A pixel counts once, however many of its channels are off.
    size_t litMismatches = 0;
    // Counts pixels where image and truth both say shadowed, so a false shadow cannot make a split
    // look covered.
    std::array<size_t, 3> shadowedPerSplit{};
    /// The first pixels that fail, described for the report.
    std::vector<String> examples;
    // With nothing classified the agreement is 0 and not 1, so an empty image fails the case.
    double agreement() const { return classified ? double(agreeing) / double(classified) : 0; }
};

class ShadowImageTest : public ::testing::TestWithParam<std::tuple<ShadowCase, std::string>>
{
protected:
    void SetUp() override
    {
        try
        {
            mRoot = std::make_unique<Root>(
                VantleRenderTests::createRenderSystemFor(std::get<1>(GetParam())));
        }
        catch (const RenderingAPIException& e)
        {
            GTEST_SKIP() << "EGL cannot start here: " << e.getDescription();
        }
        mRenderSystem = dynamic_cast<GLRenderSystem*>(mRoot->getRenderSystem());
        ASSERT_NE(mRenderSystem, nullptr);
        mRenderSystem->setRenderTargetSize(kWidth, kHeight);
        ResourceGroupManager::getSingleton().addResourceLocation(
            (std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib").string(), "FileSystem");
        const std::string& language = std::get<1>(GetParam());
        ASSERT_TRUE(ShaderGenerator::initialize());
        if (const std::string missing = VantleRenderTests::missingPieces(language);
            !missing.empty())
            GTEST_SKIP() << missing;
        ShaderGenerator::getSingleton().setTargetLanguage(language);

        mScene = mRoot->createSceneManager("Shadowed");
        ShaderGenerator::getSingleton().addSceneManager(mScene);
        mScene->setAmbientLight(ColourValue(0.25f, 0.25f, 0.25f));
        mScene->setShadowTechnique(SceneManager::SHADOWTYPE_TEXTURE_INTEGRATED);
        mSun = mScene->createLight("Sun");
        mSun->setType(Light::LT_DIRECTIONAL);
        mSun->setDiffuseColour(0.9f, 0.85f, 0.8f);
        mSun->setSpecularColour(0, 0, 0);

        MaterialPtr material = MaterialManager::getSingleton().create(
            "Receiver", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        Pass* pass = material->createTechnique()->createPass();
        pass->setLightingEnabled(true);
        pass->setDiffuse(0.8f, 0.75f, 0.7f, 1);
        ShaderGenerator& generator = ShaderGenerator::getSingleton();
        ASSERT_TRUE(generator.createShaderBasedTechnique("Receiver",
                                                         MaterialManager::DEFAULT_SCHEME_NAME,
                                                         ShaderGenerator::DEFAULT_SCHEME_NAME));
        ASSERT_TRUE(generator.createShaderBasedTechnique(
            "Receiver", MaterialManager::DEFAULT_SCHEME_NAME, kUnshadowedScheme));

        Entity* floor = mScene->createEntity("Floor", "plane", 8);
        floor->setMaterialName("Receiver");
        Matrix3 flat;
        flat.FromAngleAxis(Vector3::UNIT_X, Radian(Degree(-90)));
        floor->setOrientation(flat);
        floor->setScale(Vector3(60, 60, 1));
        mCamera = mScene->createCamera("Camera");
        mCamera->setNearClipDistance(0.5f);
        mCamera->setFarClipDistance(60);
        mViewport = std::make_unique<Viewport>(mCamera, 0, 0, int(kWidth), int(kHeight));
        mViewport->setBackgroundColour(ColourValue(0.1f, 0.2f, 0.3f));
    }

    void TearDown() override
    {
        // The generator goes first, while the scene manager registered with it still exists. The
        // viewport uses a camera of that scene, so it goes before the root. Both resets accept a
        // null pointer, as left by a skip early in SetUp.
        ShaderGenerator::finalize();
        mViewport.reset();
        mRoot.reset();
    }

    void setUpCase(const ShadowCase& c)
    {
        mSun->setDirection(c.lightDirection.normalisedCopy());
        for (const ObjectPlacement& object : *c.objects)
            place(object);
        mCamera->setPosition(c.eye);
        mCamera->lookAt(c.target);
        mCamera->setAspectRatio(Real(kWidth) / Real(kHeight));
        mScene->getShadowCameraSetup().setSplitPoints(c.splitPoints);
        mScene->getShadowCameraSetup().setSplitWeight(c.splitWeight);
        mScene->setShadowFarDistance(c.farDistance);
        // Without split points of their own the receivers take, each frame, the distances the
        // scene manager's light cameras were fitted to.
        auto* shadows = static_cast<IntegratedPSSM3*>(
            ShaderGenerator::getSingleton().createSubRenderState(IntegratedPSSM3::Type));
        mSplitPoints = mScene->getShadowSplitPoints(*mCamera);
        ShaderGenerator::getSingleton()
            .getRenderState(ShaderGenerator::DEFAULT_SCHEME_NAME)
            ->addTemplateSubRenderState(shadows);
    }

    Entity* place(const ObjectPlacement& object)
    {
        Entity* entity = mScene->createEntity(
            "Object" + std::to_string(mScene->getEntities().size()), object.mesh, 24);
        entity->setMaterialName("Receiver");
        entity->setPosition(object.position);
        entity->setScale(Vector3(object.scale, object.scale, object.scale));
        return entity;
    }

    // Draws the scene as it stands at the call, so changes to the sun between two calls show up as
    // differences between the two images.
    Image render(const String& scheme)
    {
        mViewport->setMaterialScheme(scheme);
        mScene->renderViewport(mViewport.get());
        return mRenderSystem->readPixels();
    }

    Measure measure(const Image& shadowed, const Image& unshadowed, const Image& ambient,
                    Real edgeTexels, Image& verdicts) const;

    std::unique_ptr<Root> mRoot;
    GLRenderSystem* mRenderSystem = nullptr;
    SceneManager* mScene = nullptr;
    Light* mSun = nullptr;
    Camera* mCamera = nullptr;
    std::unique_ptr<Viewport> mViewport;
    // Four camera depths that bound three splits: split i runs from element i to element i + 1.
    // Empty until setUpCase has run.
    std::vector<Real> mSplitPoints;
};

int channelDifference(const Image::Pixel& a, const Image::Pixel& b, int channel)
{
    // Signed, first minus second: 10 and 20 give -10. Callers that look for a mismatch take the
    // absolute value, those that measure added light rely on the sign.
    return int(a[size_t(channel)]) - int(b[size_t(channel)]);
}

Measure ShadowImageTest::measure(const Image& shadowed, const Image& unshadowed,
                                 const Image& ambient, Real edgeTexels, Image& verdicts) const
{
    const ShadowTruth::RayCaster caster(*mScene);
    const Vector3 toLight = -mSun->getDirection().normalisedCopy();
    const Vector3 eye = mCamera->getPosition();
    const Real tanHalf = Math::Tan(mCamera->getFOVy() * Real(0.5));
    const Real aspect = mCamera->getAspectRatio();
    const Matrix4 viewProjection = mCamera->getProjectionMatrix() * mCamera->getViewMatrix();
    const unsigned textureSize = mScene->getShadowTextureSize();

    // Lit when the point faces the light and nothing lies between it and the light.
    const auto sunlit = [&](const Vector3& point, const Vector3& normal)
    {
        return normal.dotProduct(toLight) > 0 &&
               !caster.blocked(point + normal * Real(1e-3), toLight, 0);
    };

    Measure m;
    for (uint32 y = 0; y < kHeight; ++y)
    {
        for (uint32 x = 0; x < kWidth; ++x)
        {
            const Real ndcX = (Real(x) + 0.5f) / Real(kWidth) * 2 - 1;
            const Real ndcY = 1 - (Real(y) + 0.5f) / Real(kHeight) * 2;
            const Vector3 direction =
                (mCamera->getRight() * (ndcX * tanHalf * aspect) +
                 mCamera->getUp() * (ndcY * tanHalf) + mCamera->getDirection())
                    .normalisedCopy();
            const ShadowTruth::Hit hit = caster.nearest(eye, direction);
            if (!hit.found())
                continue;
            const Vector3 point = eye + direction * hit.distance;
            Vector3 normal = caster.triangle(hit.triangle).normal;
            if (normal.dotProduct(direction) > 0)
                normal = -normal;
            const bool truthLit = sunlit(point, normal);

            // The split the receiver picks: the clip-space depth of the point.
            const Real clipDepth = (viewProjection * Vector4(point, 1)).z;
            const int split = clipDepth <= mSplitPoints[1]   ? 0
                              : clipDepth <= mSplitPoints[2] ? 1
                                                             : 2;
            const Real texel =
                mScene->getShadowCamera(size_t(split))->getOrthoWindowHeight() / Real(textureSize);

            // Near an edge: the truth changes within `edgeTexels` texels (measured in the light's
            // plane) along the surface. Nearly two hundred rays, so asked only of the pixels
            // whose verdict depends on it.
            std::optional<bool> nearEdgeFound;
            const auto findNearEdge = [&]
            {
                const Vector3 u = (std::abs(normal.y) < 0.9f ? Vector3::UNIT_Y : Vector3::UNIT_X)
                                      .crossProduct(normal)
                                      .normalisedCopy();
                const Vector3 v = normal.crossProduct(u);
                for (int step = 0; step < 24; ++step)
                {
                    const Real angle = Math::TWO_PI * Real(step) / 24;
                    const Vector3 along = u * std::cos(angle) + v * std::sin(angle);
                    const Real across = (along - toLight * along.dotProduct(toLight))
                                            .length(); // in the light plane
                    const Real reach = edgeTexels * texel / std::max(across, Real(0.125));
                    for (Real fraction : {0.25f, 0.5f, 0.75f, 1.0f})
                    {
                        // Back onto the surface from above the tangent plane, so curved
                        // surfaces and their terminator count too.
                        const Real distance = reach * fraction;
                        const Vector3 above = point + along * distance + normal * distance;
                        const ShadowTruth::Hit onSurface = caster.nearest(above, -normal);
                        if (!onSurface.found())
                            continue;
                        Vector3 neighbourNormal = caster.triangle(onSurface.triangle).normal;
                        if (neighbourNormal.dotProduct(normal) < 0)
                            neighbourNormal = -neighbourNormal;
                        if (sunlit(above - normal * onSurface.distance, neighbourNormal) !=
                            truthLit)
                            return true;
                    }
                }
                return false;
            };
            const auto nearEdge = [&]
            {
                if (!nearEdgeFound)
                    nearEdgeFound = findNearEdge();
                return *nearEdgeFound;
            };

            const Image::Pixel s = shadowed.getPixel(x, y);
            const Image::Pixel u = unshadowed.getPixel(x, y);
            const Image::Pixel a = ambient.getPixel(x, y);
            int strongest = 0;
            for (int c = 1; c < 3; ++c)
                if (channelDifference(u, a, c) > channelDifference(u, a, strongest))
                    strongest = c;
            const int contribution = channelDifference(u, a, strongest);
            if (truthLit)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(channelDifference(s, u, c)) > 1)
                    {
                        if (nearEdge())
                            break;
                        if (m.examples.size() < 8)
                            m.examples.push_back(
                                "(" + std::to_string(x) + ", " + std::to_string(y) + ") split " +
                                std::to_string(split) + " lit but off the unshadowed image by " +
                                std::to_string(channelDifference(s, u, c)));
                        ++m.litMismatches;
                        break;
                    }
            if (contribution < kLeastLightContribution)
                continue;
            const bool imageLit =
                2 * channelDifference(s, a, strongest) >= contribution; // factor >= 0.5
            ++m.classified;
            Image::Pixel verdict = {0, 0, 0, 255};
            if (imageLit == truthLit)
            {
                ++m.agreeing;
                if (!truthLit)
                    ++m.shadowedPerSplit[size_t(split)];
                verdict =
                    truthLit ? Image::Pixel{200, 200, 200, 255} : Image::Pixel{60, 60, 60, 255};
            }
            else
            {
                verdict =
                    nearEdge() ? Image::Pixel{255, 200, 0, 255} : Image::Pixel{255, 0, 0, 255};
                if (!nearEdge())
                {
                    if (m.examples.size() < 8)
                        m.examples.push_back("(" + std::to_string(x) + ", " + std::to_string(y) +
                                             ") split " + std::to_string(split) + " truth " +
                                             (truthLit ? "lit" : "shadowed"));
                    ++m.farDisagreements;
                    if (truthLit)
                        ++m.acne;
                }
            }
            verdicts.setPixel(x, y, verdict);
        }
    }
    return m;
}
} // namespace

TEST_P(ShadowImageTest, ReceivedShadowsAgreeWithRaysCastAgainstTheScene)
{
    const ShadowCase& c = std::get<0>(GetParam());
    const String name = String(c.name) + "_" + std::get<1>(GetParam());
    setUpCase(c);
    ASSERT_EQ(mSplitPoints.size(), 4u);

    const Image shadowed = render(ShaderGenerator::DEFAULT_SCHEME_NAME);
    const Image unshadowed = render(kUnshadowedScheme);
    mSun->setDiffuseColour(ColourValue::Black);
    const Image ambient = render(kUnshadowedScheme);
    Image verdicts(kWidth, kHeight, Image::Pixel{0, 0, 0, 255});
    const Measure m = measure(shadowed, unshadowed, ambient, c.edgeTexels, verdicts);

    std::cout
        << "[shadows] " << name << ": splits " << mSplitPoints[0] << " " << mSplitPoints[1] << " "
        << mSplitPoints[2] << " " << mSplitPoints[3] << "; " << m.classified
        << " classified pixels, agreement " << 100 * m.agreement() << "%, " << m.farDisagreements
        << " disagreements beyond " << c.edgeTexels << " texels of an edge (" << m.acne
        << " lit pixels shadowed), " << m.litMismatches
        << " lit pixels off the unshadowed image by more than 1/255; shadowed pixels per split "
        << m.shadowedPerSplit[0] << " " << m.shadowedPerSplit[1] << " " << m.shadowedPerSplit[2]
        << "\n";
    for (const String& example : m.examples)
        std::cout << "  " << example << "\n";

    const size_t least = c.leastShadowedPerSplit;
    const bool passed = m.agreement() >= 0.995 && m.farDisagreements == 0 && m.litMismatches == 0 &&
                        m.shadowedPerSplit[0] >= least && m.shadowedPerSplit[1] >= least &&
                        m.shadowedPerSplit[2] >= least;
    EXPECT_GE(m.agreement(), 0.995);
    EXPECT_EQ(m.farDisagreements, 0u);
    EXPECT_EQ(m.acne, 0u);
    EXPECT_EQ(m.litMismatches, 0u);
    for (size_t split = 0; split < 3; ++split)
        EXPECT_GE(m.shadowedPerSplit[split], least) << "split " << split << " shows no shadows";
    if (!passed)
    {
        std::filesystem::create_directories(outputFolder());
        const String prefix = outputFolder() + "/" + name;
        shadowed.savePNG(prefix + "_shadowed.png");
        unshadowed.savePNG(prefix + "_unshadowed.png");
        ambient.savePNG(prefix + "_ambient.png");
        verdicts.savePNG(prefix + "_verdicts.png");
        ADD_FAILURE() << "wrote " << prefix
                      << "_{shadowed,unshadowed,ambient,verdicts}.png (verdicts: grey lit, dark "
                         "shadowed, amber disagreement near an edge, red beyond)";
    }
}

// A caster that shades nothing in view -- far to the side and high up towards the light -- is
// still a caster of the scene; the picture must not move by a pixel when it is added.
TEST_P(ShadowImageTest, ACasterFarOutsideTheViewChangesNothingOnScreen)
{
    const ShadowCase& c = std::get<0>(GetParam());
    setUpCase(c);
    const Image before = render(ShaderGenerator::DEFAULT_SCHEME_NAME);

    const Vector3 towardsLight = -mSun->getDirection().normalisedCopy();
    const Vector3 across = std::abs(towardsLight.y) < 0.9f ? Vector3::UNIT_Y : Vector3::UNIT_X;
    const Vector3 aside = towardsLight.crossProduct(across).normalisedCopy();
    place({"box", c.target + towardsLight * 400 + aside * 300, 4});
    const Image after = render(ShaderGenerator::DEFAULT_SCHEME_NAME);

    const ImageDifference difference = compareImages(before, after, 0);
    std::cout << "[shadows] " << c.name << "_" << std::get<1>(GetParam())
              << " with a far caster: " << 100 * difference.overThresholdShare
              << "% of the pixels changed, by up to " << int(difference.getMaxError()) << "/255\n";
    EXPECT_EQ(difference.getMaxError(), 0);
    if (difference.getMaxError() != 0)
    {
        std::filesystem::create_directories(outputFolder());
        const String prefix = outputFolder() + "/" + c.name + "_" + std::get<1>(GetParam());
        before.savePNG(prefix + "_without_far_caster.png");
        after.savePNG(prefix + "_with_far_caster.png");
        ADD_FAILURE() << "wrote " << prefix << "_{without,with}_far_caster.png";
    }
}

// Runs every case in every language from renderLanguages(). GoogleTest requires unique names made
// of letters, digits and underscores, so the case names and language names must keep to these: the
// first case in glsl becomes ExplicitSplitsLowView_glsl.
INSTANTIATE_TEST_SUITE_P(
    ViewsAndLanguages, ShadowImageTest,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(renderLanguages())),
    [](const ::testing::TestParamInfo<std::tuple<ShadowCase, std::string>>& info)
    { return String(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });
