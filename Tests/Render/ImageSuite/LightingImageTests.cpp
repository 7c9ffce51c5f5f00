// Per-pixel and normal-map lighting proven by images. The fixed-function reference lights per
// vertex, so the references are surfaces tessellated finer than the pixels:
// - per-pixel lighting of a floor of one quad against the fixed-function image of a plane of
//   512 x 512 segments (tables of light types and counts, highlight, colour tracking, iteration
//   per light, a texture unit blended after lighting, fog); the flat normal map against the
//   same reference and against per-pixel lighting;
// - a height-field normal map on one quad against the fine plane whose vertex normals are the
//   normal map's own field (decoded and filtered as the sampler does), in tangent and object
//   space;
// - curved surfaces (sphere, torus) at moderate tessellation against very fine tessellation,
//   where per-pixel lighting must come closer than the fixed-function image of the same coarse
//   mesh. The measured errors of both are printed.
// Every case runs in each language the GL renderer draws.

#include "ImageSuiteSession.h"

#include "VantleDesignedDifferences.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskFrustum.h"
#include "VeskImage.h"
#include "VeskLight.h"
#include "VeskMesh.h"
#include "VeskSceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace VantleImageSuite
{
namespace
{
using namespace Vesk;
namespace Tools = Vesk::Vantle::Tools;

constexpr uint32 kSize = 96;
/// Segments of the fine reference plane: its triangles are smaller than a fifth of a pixel.
constexpr unsigned kFinePlaneSegments = 512;
/// Pixels kept from a curved mesh's silhouette when measuring.
constexpr int kCurveMargin = 2;
/// Fewer texels than the floor has pixels, so the sampler magnifies everywhere (the fine plane's
/// normals are the level-0 filtered field).
/// The flat normal map's texels hold 128 for 0, a tilt of 1/255 per component that a highlight
/// turns into up to 5/255 (measured).
constexpr int kFlatMapMaxError = 6;
const char* const kBumps = "normals_bumps:32";

/// The floor: the XY plane turned to face +Y, 4 x 4 units.
Matrix3 floorOrientation()
{
    return Matrix3(1, 0, 0, 0, 0, 1, 0, -1, 0);
}

/// The plane of the engine's procedural shape, finely tessellated, whose vertex normals are
/// the normal map's field (the plane's tangent frame is the object frame: T = +X, B = +Y), as
/// compare builds the reference of a normal map.
MeshPtr fieldPlane(const String& normalMap)
{
    static std::map<String, MeshPtr> meshes;
    MeshPtr& mesh = meshes[normalMap];
    if (mesh)
        return mesh;
    mesh = Mesh::createPlane("FinePlane" + normalMap, kFinePlaneSegments);
    if (!normalMap.empty())
        mesh = Tools::normalFieldMesh(*mesh, Tools::loadNormalMap(normalMap), 0, true);
    mesh->setVertexColours(ColourValue(0.9f, 0.6f, 0.3f), ColourValue::White);
    return mesh;
}

MeshPtr coarse(const String& shape, unsigned tessellation)
{
    static std::map<std::pair<String, unsigned>, MeshPtr> meshes;
    MeshPtr& mesh = meshes[{shape, tessellation}];
    if (!mesh)
    {
        mesh = Mesh::createProcedural(shape, tessellation);
        if (shape == "plane")
            mesh->setVertexColours(ColourValue(0.9f, 0.6f, 0.3f), ColourValue::White);
    }
    return mesh;
}

// ---- lights ----

using Lights = std::function<void(SceneManager&)>;

Light* point(SceneManager& scene, const String& name, const Vector3& position,
             const ColourValue& colour)
{
    Light* light = scene.createLight(name);
    light->setType(Light::LT_POINT);
    light->setPosition(position);
    light->setDiffuseColour(colour);
    light->setSpecularColour(ColourValue(0.8f, 0.8f, 0.8f));
    light->setAttenuation(20, 0.6f, 0.3f, 0.15f);
    return light;
}

Light* directional(SceneManager& scene, const String& name, const Vector3& direction,
                   const ColourValue& colour)
{
    Light* light = scene.createLight(name);
    light->setType(Light::LT_DIRECTIONAL);
    light->setDirection(direction);
    light->setDiffuseColour(colour);
    light->setSpecularColour(ColourValue(0.7f, 0.7f, 0.7f));
    return light;
}

/// A spot whose cone holds the whole visible floor with a hard edge (falloff 0): GL's
/// cut-off and exponent only approximate the engine's penumbra, so the penumbra is not drawn.
Light* spot(SceneManager& scene, const String& name, const Vector3& position,
            const ColourValue& colour)
{
    Light* light = scene.createLight(name);
    light->setType(Light::LT_SPOTLIGHT);
    light->setPosition(position);
    light->setDirection(Vector3(0, 0, 0) - position);
    light->setSpotlightRange(Degree(140), Degree(150), 0);
    light->setDiffuseColour(colour);
    light->setSpecularColour(ColourValue(0.8f, 0.8f, 0.8f));
    light->setAttenuation(20, 0.5f, 0.2f, 0.1f);
    return light;
}

const ColourValue kWarm(0.9f, 0.75f, 0.6f);

/// n lights of one type (or of all three in turn), dimmer as there are more.
Lights manyLights(int count, int type)
{
    return [count, type](SceneManager& scene)
    {
        for (int i = 0; i < count; ++i)
        {
            const Real angle = Real(i) * 2.4f;
            const Vector3 position(1.3f * std::cos(angle), 0.6f + 0.15f * Real(i),
                                   1.3f * std::sin(angle));
            const ColourValue colour = kWarm * (1.2f / Real(count));
            const String name = "L" + std::to_string(i);
            switch (type < 0 ? i % 3 : type)
            {
            case Light::LT_POINT:
                point(scene, name, position, colour);
                break;
            case Light::LT_DIRECTIONAL:
                directional(scene, name, -position, colour);
                break;
            default:
                spot(scene, name, Vector3(position.x * 0.6f, 3, position.z * 0.6f), colour);
                break;
            }
        }
    };
}

// ---- materials ----

String material(const String& name, const String& passBody, const String& section)
{
    return "material " + name + "\n{\n technique\n {\n  pass\n  {\n   lighting on\n" + passBody +
           "\n   vantle_system\n   {\n    " + section + "\n   }\n  }\n }\n}\n";
}

const char* const kSurface = "   ambient 0.4 0.4 0.4\n   diffuse 0.8 0.7 0.6 1\n";
const char* const kShiny =
    "   ambient 0.4 0.4 0.4\n   diffuse 0.8 0.7 0.6 1\n   specular 0.9 0.9 0.9 1 12\n";

// ---- measuring ----

const uint8 kBackground[3] = {0, 0, 0};

bool covered(const Image& image, uint32 x, uint32 y)
{
    const Image::Pixel p = image.getPixel(x, y);
    return p[0] != kBackground[0] || p[1] != kBackground[1] || p[2] != kBackground[2];
}

/// Largest channel error and PSNR over the pixels both images cover, at least `margin` pixels
/// inside both coverages: a coarse mesh's silhouette and the pixels next to it show the
/// geometry's difference, not the lighting's.
struct Error
{
    int max = 0;
    double psnr = 0;
    size_t pixels = 0;
};

bool inside(const Image& image, uint32 x, uint32 y, int margin)
{
    for (int dy = -margin; dy <= margin; ++dy)
        for (int dx = -margin; dx <= margin; ++dx)
        {
            const int px = int(x) + dx, py = int(y) + dy;
            if (px < 0 || py < 0 || px >= int(image.getWidth()) || py >= int(image.getHeight()) ||
                !covered(image, uint32(px), uint32(py)))
                return false;
        }
    return true;
}

Error measure(const Image& a, const Image& b, int margin = 0)
{
    Error error;
    double squared = 0;
    for (uint32 y = 0; y < a.getHeight(); ++y)
        for (uint32 x = 0; x < a.getWidth(); ++x)
        {
            if (!inside(a, x, y, margin) || !inside(b, x, y, margin))
                continue;
            ++error.pixels;
            const Image::Pixel pa = a.getPixel(x, y), pb = b.getPixel(x, y);
            for (int c = 0; c < 3; ++c)
            {
                const int d = std::abs(int(pa[c]) - int(pb[c]));
                error.max = std::max(error.max, d);
                squared += double(d) * d;
            }
        }
    const double mse = error.pixels ? squared / double(error.pixels * 3) : 0;
    error.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    return error;
}

String describe(const Error& e)
{
    char text[96];
    std::snprintf(text, sizeof(text), "max %d/255, PSNR %.2f dB over %zu pixels", e.max, e.psnr,
                  e.pixels);
    return text;
}

enum class Reference
{
    /// The generated image of a floor of one quad against the fixed-function image of the fine
    /// plane (with the normal map's field as its normals for a normal map).
    FinePlane,
    /// The flat normal map against per-pixel lighting, both generated on one quad.
    PerPixel,
    /// A coarse curved mesh against the fixed-function image of a very fine one.
    FineCurve
};

struct LitCase
{
    std::string name;
    std::string pass;
    std::string section;
    Lights lights;
    Reference reference = Reference::FinePlane;
    /// The normal map whose field the fine plane takes as its normals; empty: flat.
    std::string field;
    /// Curved cases: the shape and its coarse and fine tessellation.
    std::string shape;
    unsigned coarseTessellation = 1;
    unsigned fineTessellation = 1;
    int maxError = 4;
    double minPsnr = 40;
};

void PrintTo(const LitCase& c, std::ostream* os)
{
    *os << c.name;
}

/// Each case draws its references with the fixed-function path and its images with the
/// generated programs. A target with a context of its own (no fixed function there) runs the
/// case twice, as the comparer does: first in a session of the compatibility profile, which
/// draws the references and keeps them in order, then in the target's session, whose generated
/// images are checked against the kept references.
class LightingImages : public ::testing::TestWithParam<std::tuple<std::string, LitCase>>
{
protected:
    void SetUp() override { startSession(std::get<0>(GetParam())); }

    void TearDown() override { endSession(); }

    void startSession(const std::string& language)
    {
        SuiteSession& suite = suiteSession(language);
        VANTLE_REQUIRE_SUITE_SESSION(suite);
        mSession = &suite.getSession();
        Camera& camera = mSession->getCamera();
        camera.setPosition(0, 2.6f, 3.4f);
        camera.lookAt(0, 0, 0);
        camera.setFOVy(Degree(45));
        camera.setNearClipDistance(0.5f);
        camera.setFarClipDistance(100);
    }

    void endSession()
    {
        if (!mSession)
            return;
        mSession->getSceneManager().destroyAllEntities();
        mSession->getSceneManager().destroyAllLights();
        mSession->getSceneManager().setFog(FOG_NONE);
        for (const String& name : std::exchange(mLoaded, {}))
            mSession->unloadMaterial(name);
        mSession = nullptr;
    }

    /// Runs `body` once, or twice as the class comment says.
    void drawAgainstReferences(const std::function<void()>& body)
    {
        if (!suiteSession().getComparer().drawsReferencesApart())
        {
            body();
            return;
        }
        endSession();
        startSession("glsl");
        if (!mSession)
            return;
        mRecording = true;
        body();
        mRecording = false;
        endSession();
        startSession(std::get<0>(GetParam()));
        if (!mSession)
            return;
        mReplayed = 0;
        body();
        EXPECT_EQ(mReplayed, mReferences.size())
            << "the case drew other references the second time";
    }

    /// True while the compatibility session draws the references: nothing is checked then.
    bool recording() const { return mRecording; }
    /// Loads the material script, builds the lights and generates the material's technique.
    void prepare(const String& script, const Lights& lights)
    {
        SceneManager& scene = mSession->getSceneManager();
        scene.destroyAllEntities();
        scene.destroyAllLights();
        scene.setAmbientLight(ColourValue(0.15f, 0.15f, 0.2f));
        lights(scene);
        for (const String& name : mSession->loadMaterialScript(script, "LightingImages"))
        {
            mLoaded.push_back(name);
            mSession->generateTechnique(name);
        }
    }

    /// The one object of the scene drawn with the material through the scheme.
    Image draw(const MeshPtr& mesh, const String& materialName, const String& scheme, bool floor)
    {
        SceneManager& scene = mSession->getSceneManager();
        scene.destroyAllEntities();
        Entity* entity = scene.createEntity("Object", mesh);
        entity->setMaterialName(materialName);
        if (floor)
        {
            entity->setOrientation(floorOrientation());
            entity->setScale(Vector3(2, 2, 2));
        }
        return mSession->render(scheme, kSize, kSize);
    }

    Image generated(const MeshPtr& mesh, const String& materialName, bool floor = true)
    {
        if (mRecording)
            return Image();
        return draw(mesh, materialName, mSession->getDestinationScheme(), floor);
    }

    Image reference(const MeshPtr& mesh, const String& materialName, bool floor = true)
    {
        if (!mRecording && suiteSession().getComparer().drawsReferencesApart())
            return mReplayed < mReferences.size() ? mReferences[mReplayed++] : Image();
        Image image = draw(mesh, materialName, Tools::Session::getSourceScheme(), floor);
        if (mRecording)
            mReferences.push_back(image);
        return image;
    }

    /// Fails with the images written when the two differ by more than the thresholds.
    void expectClose(const Image& expected, const Image& actual, int maxError, double minPsnr,
                     const String& label, int margin = 0)
    {
        const Error error = measure(expected, actual, margin);
        EXPECT_GT(error.pixels, size_t(kSize * kSize / 8)) << label << ": nothing drawn";
        EXPECT_LE(error.max, maxError) << label << ": " << describe(error);
        EXPECT_GE(error.psnr, minPsnr) << label << ": " << describe(error);
        if (error.max > maxError || error.psnr < minPsnr)
        {
            const std::filesystem::path folder = "LightingImageFailures";
            std::filesystem::create_directories(folder);
            const String base = (folder / (std::get<0>(GetParam()) + "_" +
                                           std::get<1>(GetParam()).name + "_" + label))
                                    .string();
            expected.savePNG(base + "_expected.png");
            actual.savePNG(base + "_actual.png");
        }
    }

    Tools::Session* mSession = nullptr;
    std::vector<String> mLoaded;
    bool mRecording = false;
    std::vector<Image> mReferences;
    size_t mReplayed = 0;
};

// ---- the cases ----

struct FloorLights
{
    const char* name;
    const char* pass;
    Lights lights;
};

const FloorLights kFloorLights[] = {
    {"point", kSurface,
     [](SceneManager& s) {
         point(s, "P", {0.6f, 0.7f, 0.4f}, kWarm);
     }},
    {"point_highlight", kShiny,
     [](SceneManager& s) {
         point(s, "P", {-0.4f, 0.8f, 0.6f}, kWarm);
     }},
    {"spot", kSurface,
     [](SceneManager& s) {
         spot(s, "S", {0.5f, 2.6f, -0.3f}, kWarm);
     }},
    {"spot_highlight", kShiny,
     [](SceneManager& s) {
         spot(s, "S", {-0.5f, 2.4f, 0.8f}, kWarm);
     }},
    {"directional_highlight", kShiny,
     [](SceneManager& s) {
         directional(s, "D", {-0.3f, -1, -0.6f}, kWarm);
     }},
    {"tracked_colours",
     "   ambient vertexcolour\n   diffuse vertexcolour\n   specular vertexcolour 10\n",
     [](SceneManager& s)
     {
         point(s, "P", {0.6f, 0.7f, 0.4f}, kWarm);
         directional(s, "D", {0.4f, -1, -0.2f}, ColourValue(0.3f, 0.3f, 0.4f));
     }},
    {"points_1", kSurface, manyLights(1, Light::LT_POINT)},
    {"points_4", kShiny, manyLights(4, Light::LT_POINT)},
    {"points_8", kSurface, manyLights(8, Light::LT_POINT)},
    {"directionals_3", kShiny, manyLights(3, Light::LT_DIRECTIONAL)},
    {"directionals_8", kSurface, manyLights(8, Light::LT_DIRECTIONAL)},
    {"spots_2", kShiny, manyLights(2, Light::LT_SPOTLIGHT)},
    {"spots_8", kSurface, manyLights(8, Light::LT_SPOTLIGHT)},
    {"mixed_6", kShiny, manyLights(6, -1)},
    {"mixed_8", kSurface, manyLights(8, -1)},
    {"iteration_per_point_light",
     "   ambient 0.2 0.2 0.2\n   diffuse 0.8 0.7 0.6 1\n   scene_blend add\n"
     "   iteration once_per_light point\n",
     manyLights(3, Light::LT_POINT)},
    {"texture_after_lighting",
     "   ambient 0.4 0.4 0.4\n   diffuse 0.9 0.9 0.9 1\n   specular 0.6 0.6 0.6 1 8\n"
     "   texture_unit\n   {\n    texture checker:64 2d\n    colour_op_ex modulate src_texture "
     "src_current\n   }\n",
     [](SceneManager& s) {
         point(s, "P", {0.6f, 0.7f, 0.4f}, kWarm);
     }},
    {"linear_fog", kShiny,
     [](SceneManager& s)
     {
         point(s, "P", {0.6f, 0.7f, 0.4f}, kWarm);
         s.setFog(FOG_LINEAR, ColourValue(0.5f, 0.5f, 0.6f), 0, 3, 6);
     }},
};

LitCase litCase(std::string name, std::string pass, std::string section, Lights lights)
{
    LitCase c;
    c.name = std::move(name);
    c.pass = std::move(pass);
    c.section = std::move(section);
    c.lights = std::move(lights);
    return c;
}

std::vector<LitCase> litCases()
{
    std::vector<LitCase> cases;
    const std::pair<const char*, const char*> floorStages[] = {
        {"per_pixel", "lighting_stage per_pixel"},
        {"flat_map_tangent", "lighting_stage normal_map normals_flat:16 tangent_space"},
        {"flat_map_object", "lighting_stage normal_map normals_flat:16 object_space"},
    };
    for (const auto& [stage, section] : floorStages)
        for (const FloorLights& lights : kFloorLights)
        {
            const std::string name = lights.name;
            const bool flatMap = std::string(stage) != "per_pixel";
            // Eight spots need sixteen light vectors: more than the eight four-float
            // interpolators hold beside the coordinates (ten three-float vectors at most).
            if (name == "spots_8" && std::string(stage) != "per_pixel")
                continue;
            // A surface lit per pixel is fogged per pixel: per-vertex fog factors, clamped at
            // the corners of one large quad, are not the fog between them.
            const std::string fog = name == "linear_fog" ? "\n    fog_stage ffp per_pixel" : "";
            LitCase c =
                litCase(std::string(stage) + "_" + name, lights.pass, section + fog, lights.lights);
            if (flatMap)
                c.maxError = kFlatMapMaxError;
            cases.push_back(c);
        }

    // The flat normal map lights like per-pixel lighting (its texels are the unperturbed
    // normal, up to the 8-bit encoding of 0).
    for (const char* space : {"tangent_space", "object_space"})
        for (const FloorLights& lights : {kFloorLights[1], kFloorLights[3], kFloorLights[13]})
        {
            LitCase c = litCase(
                std::string("flat_map_vs_per_pixel_") + space + "_" + lights.name, lights.pass,
                std::string("lighting_stage normal_map normals_flat:16 ") + space, lights.lights);
            c.reference = Reference::PerPixel;
            c.maxError = kFlatMapMaxError;
            cases.push_back(c);
        }

    // A height field's normals in the map against the fine plane with the same field.
    for (const char* space : {"tangent_space", "object_space"})
        for (const FloorLights& lights :
             {kFloorLights[0], kFloorLights[1], kFloorLights[2], kFloorLights[3], kFloorLights[4],
              kFloorLights[5], kFloorLights[13]})
        {
            LitCase c = litCase(std::string("bumps_") + space + "_" + lights.name, lights.pass,
                                std::string("lighting_stage normal_map ") + kBumps + " " + space,
                                lights.lights);
            c.field = kBumps;
            // Measured on llvmpipe: max 3-7/255 at 50-56 dB without a highlight, 11-19/255 at
            // 47-51 dB with one. The sampler filters eight-bit texels into an eight-bit result,
            // which leaves the fetched normal about 1/255 off per component; the reference's
            // vertex normals are the exact filter of the same texels. A highlight's exponent
            // (12) amplifies that difference.
            const bool highlight = lights.pass == std::string(kShiny);
            c.maxError = highlight ? 24 : 8;
            c.minPsnr = highlight ? 44 : 48;
            cases.push_back(c);
        }

    // Curved surfaces: thresholds measured (see the report of each case's output).
    const Lights keyAndFill = [](SceneManager& s)
    {
        directional(s, "D", {-0.5f, -0.8f, -0.6f}, ColourValue(0.7f, 0.65f, 0.6f));
        point(s, "P", {1.2f, 1.0f, 1.4f}, ColourValue(0.5f, 0.5f, 0.7f));
    };
    for (const auto& [shape, coarseT, fineT] :
         {std::tuple<const char*, unsigned, unsigned>{"sphere", 12, 256}, {"torus", 16, 128}})
        for (const auto& [suffix, pass] :
             {std::pair<const char*, const char*>{"diffuse", kSurface}, {"highlight", kShiny}})
        {
            LitCase c = litCase(std::string("curved_") + shape + "_" + suffix, pass,
                                "lighting_stage per_pixel", keyAndFill);
            c.reference = Reference::FineCurve;
            c.shape = shape;
            c.coarseTessellation = coarseT;
            c.fineTessellation = fineT;
            // Measured on llvmpipe (glsl, cg, hlsl alike): diffuse max 5-6/255 at 46 dB,
            // highlight max 9-13/255 at 41-43 dB, against per-vertex lighting of the same mesh
            // at max 10-38/255 and 33-39 dB. What remains is the facet: the interpolated normal
            // and the position on the chord differ from the true surface's by second-order
            // terms, which the highlight's exponent amplifies.
            const bool highlight = std::string(suffix) == "highlight";
            c.maxError = highlight ? 16 : 8;
            c.minPsnr = highlight ? 40 : 44;
            cases.push_back(c);
        }
    return cases;
}

const std::vector<LitCase>& allLitCases()
{
    static const std::vector<LitCase> cases = litCases();
    return cases;
}

TEST_P(LightingImages, MatchTheirReference)
{
    const LitCase& c = std::get<1>(GetParam());
    const String name = "Lit_" + c.name;
    drawAgainstReferences(
        [&]
        {
            prepare(material(name, c.pass, c.section), c.lights);
            switch (c.reference)
            {
            case Reference::FinePlane:
            {
                const Image expected = reference(fieldPlane(c.field), name);
                const Image actual = generated(coarse("plane", 1), name);
                if (!recording())
                    expectClose(expected, actual, c.maxError, c.minPsnr, "fine_plane");
                break;
            }
            case Reference::PerPixel:
            {
                if (recording())
                    break;
                const String perPixel = name + "_PerPixel";
                prepare(material(perPixel, c.pass, "lighting_stage per_pixel"), c.lights);
                expectClose(generated(coarse("plane", 1), perPixel),
                            generated(coarse("plane", 1), name), c.maxError, c.minPsnr,
                            "per_pixel");
                break;
            }
            case Reference::FineCurve:
            {
                const Image fine = reference(coarse(c.shape, c.fineTessellation), name, false);
                const Image coarseReference =
                    reference(coarse(c.shape, c.coarseTessellation), name, false);
                const Image perPixel =
                    generated(coarse(c.shape, c.coarseTessellation), name, false);
                if (recording())
                    break;
                const Error perPixelError = measure(fine, perPixel, kCurveMargin);
                const Error perVertexError = measure(fine, coarseReference, kCurveMargin);
                std::printf("[measured] %s %s: per-pixel %s; per-vertex %s\n",
                            std::get<0>(GetParam()).c_str(), c.name.c_str(),
                            describe(perPixelError).c_str(), describe(perVertexError).c_str());
                // Closer to the fine surface than per-vertex lighting of the same mesh, and
                // within the measured bounds.
                EXPECT_LE(perPixelError.max, perVertexError.max);
                EXPECT_GT(perPixelError.psnr, perVertexError.psnr);
                expectClose(fine, perPixel, c.maxError, c.minPsnr, "fine_curve", kCurveMargin);
                break;
            }
            }
        });
}

INSTANTIATE_TEST_SUITE_P(Lit, LightingImages,
                         ::testing::Combine(::testing::ValuesIn(renderLanguages()),
                                            ::testing::ValuesIn(allLitCases())),
                         [](const ::testing::TestParamInfo<LightingImages::ParamType>& info)
                         { return std::get<0>(info.param) + "_" + std::get<1>(info.param).name; });
} // namespace
} // namespace VantleImageSuite
