// Lights that switch without new programs: the passes of a scheme with fixed light slots
// (RenderState::setLightSlots) keep the programs they were first given while lights of the scene
// are switched on and off within the slots, and draw what programs built for exactly the lights
// that are on draw.

#include "ImageSuiteSession.h"

#include "VeskShaderGenerator.h"
#include "VeskShaderRenderState.h"

#include "VeskCamera.h"
#include "VeskEntity.h"
#include "VeskGpuProgram.h"
#include "VeskImage.h"
#include "VeskLight.h"
#include "VeskMaterialManager.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskSceneManager.h"
#include "VeskTechnique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

namespace VantleImageSuite
{
namespace
{
using namespace Vesk;

// Draws one sphere under subsets of four lights, first with the material "Slots" and then with
// "Exact", and compares the two images of each subset pixel by pixel. The fixture sets up camera,
// lights and sphere in a session of the suite, and the test body loads the materials after
// choosing the light settings. Both materials are drawn through the same scheme render state, so
// all slot images are drawn and kept before that state is changed for the exact programs.
constexpr uint32 kSize = 96;
constexpr int kSwitches = 100;
const char* const kPass = "   lighting on\n   ambient 0.3 0.3 0.3\n   diffuse 0.8 0.7 0.6 1\n"
                          "   specular 0.9 0.9 0.9 1 12\n";

// Both materials of the test are built here with the same pass and the same section, so they
// differ only in name. What sets their programs apart is the state of the scheme when each is
// loaded and drawn.
String material(const String& name, const String& section)
{
    return "material " + name + "\n{\n technique\n {\n  pass\n  {\n" + kPass +
           "   vantle_system\n   {\n    " + section + "\n   }\n  }\n }\n}\n";
}

/// Two point lights, a directional and a spot: every type with a light to switch.
void createLights(SceneManager& scene)
{
    // For the directional light, position holds the direction it shines in; the others stand at
    // position and are aimed at the origin, where the sphere is.
    const struct
    {
        const char* name;
        Light::LightTypes type;
        Vector3 position;
        ColourValue colour;
    } lights[] = {{"P0", Light::LT_POINT, {1.2f, 1.0f, 1.4f}, {0.6f, 0.4f, 0.3f}},
                  {"P1", Light::LT_POINT, {-1.3f, 0.8f, 0.9f}, {0.2f, 0.4f, 0.6f}},
                  {"D0", Light::LT_DIRECTIONAL, {0.4f, -1, -0.5f}, {0.3f, 0.3f, 0.25f}},
                  {"S0", Light::LT_SPOTLIGHT, {0.2f, 2.5f, 0.6f}, {0.5f, 0.5f, 0.4f}}};
    for (const auto& l : lights)
    {
        Light* light = scene.createLight(l.name);
        light->setType(l.type);
        light->setDiffuseColour(l.colour);
        light->setSpecularColour(ColourValue(0.6f, 0.6f, 0.6f));
        if (l.type == Light::LT_DIRECTIONAL)
            light->setDirection(l.position);
        else
        {
            light->setPosition(l.position);
            light->setDirection(Vector3::ZERO - l.position);
            light->setAttenuation(20, 0.6f, 0.2f, 0.1f);
        }
        if (l.type == Light::LT_SPOTLIGHT)
            light->setSpotlightRange(Degree(50), Degree(70), 1);
    }
}

// The index of a name is its bit in the light masks, and the names must be those createLights
// gives. Mask 5 (binary 0101) means P0 and D0 on, P1 and S0 off.
const char* const kLightNames[] = {"P0", "P1", "D0", "S0"};

/// The language, and whether the empty slots are skipped by count (or fed the black light).
class LightSlotImages : public ::testing::TestWithParam<std::tuple<std::string, bool>>
{
protected:
    const std::string& language() const { return std::get<0>(GetParam()); }
    bool skipsEmptySlots() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        SuiteSession& suite = suiteSession(language());
        if (!suite.isAvailable())
            GTEST_SKIP() << suite.getProblem();
        mSession = &suite.getSession();
        Camera& camera = mSession->getCamera();
        camera.setPosition(0, 1.8f, 3.4f);
        camera.lookAt(0, 0, 0);
        camera.setFOVy(Degree(45));
        camera.setNearClipDistance(0.5f);
        camera.setFarClipDistance(100);
        SceneManager& scene = mSession->getSceneManager();
        scene.destroyAllEntities();
        scene.destroyAllLights();
        scene.setAmbientLight(ColourValue(0.15f, 0.15f, 0.2f));
        createLights(scene);
        static const MeshPtr sphere = Mesh::createSphere("LightSlotSphere", 24);
        scene.createEntity("Object", sphere)->setMaterialName("Slots");
    }

    // GoogleTest runs this after a skipped SetUp too, when mSession is still null. The automatic
    // light count is turned on again here because a failed ASSERT leaves the test body before it
    // does so itself.
    void TearDown() override
    {
        if (!mSession)
            return;
        schemeRenderState()->setLightCountAutoUpdate(true);
        mSession->getSceneManager().destroyAllEntities();
        mSession->getSceneManager().destroyAllLights();
        for (const String& name : mLoaded)
            mSession->unloadMaterial(name);
    }

    Vantle::RenderState* schemeRenderState()
    {
        return Vantle::ShaderGenerator::getSingleton().getRenderState(
            mSession->getDestinationScheme());
    }

    // Needs the scheme's light settings made beforehand, since the technique is generated here.
    // Each name is noted before generation, so that TearDown unloads it however the test ends.
    void load(const String& name, const String& section)
    {
        for (const String& loaded :
             mSession->loadMaterialScript(material(name, section), "LightSlotImages"))
        {
            mLoaded.push_back(loaded);
            mSession->generateTechnique(loaded);
        }
    }

    /// The lights of the mask's bits on, the others off.
    void switchLights(unsigned mask)
    {
        for (unsigned i = 0; i < std::size(kLightNames); ++i)
            mSession->getSceneManager().getLight(kLightNames[i])->setVisible((mask >> i) & 1u);
    }

    Image draw(const String& materialName)
    {
        mSession->getSceneManager().getEntity("Object")->setMaterialName(materialName);
        return mSession->render(mSession->getDestinationScheme(), kSize, kSize);
    }

    /// The generated pass's vertex and fragment programs.
    std::pair<const GpuProgram*, const GpuProgram*> programs(const String& materialName)
    {
        const Technique* technique =
            MaterialManager::getSingleton()
                .getByName(materialName)
                ->getBestTechniqueForScheme(mSession->getDestinationScheme());
        if (technique == nullptr || !technique->getPass(0)->hasVertexProgram())
            return {nullptr, nullptr};
        return {technique->getPass(0)->getVertexProgram().get(),
                technique->getPass(0)->getFragmentProgram().get()};
    }

    // The generator is a singleton, so the count can include programs of other materials; only the
    // difference between two calls means something.
    static size_t programCount()
    {
        const Vantle::ShaderGenerator& generator = Vantle::ShaderGenerator::getSingleton();
        return generator.getVertexShaderCount() + generator.getFragmentShaderCount();
    }

    Vantle::Tools::Session* mSession = nullptr;
    std::vector<String> mLoaded;
};

TEST_P(LightSlotImages, SwitchingWithinTheSlotsMakesNoProgramAndDrawsAsExactPrograms)
{
    // Two point slots, one directional, one spot: room for every light of the scene.
    const int slots[3] = {2, 1, 1};
    schemeRenderState()->setLightSlots(slots);
    schemeRenderState()->setSkipEmptyLightSlots(skipsEmptySlots());
    load("Slots", "lighting_stage ffp");
    switchLights(0xF);
    draw("Slots");
    const auto slotPrograms = programs("Slots");
    // Without this check two null pairs would compare equal after every switch, and the test would
    // pass with no generated program at all.
    ASSERT_NE(slotPrograms.first, nullptr);
    // Counted after the first draw, so that programs made by that draw are not blamed on the
    // switches.
    const size_t programsBefore = programCount();

    // Each switch turns one light on or off, in the order of a Gray code: the masks pass through
    // all sixteen states.
    std::map<unsigned, Image> drawn;
    unsigned mask = 0xF;
    for (int i = 0; i < kSwitches; ++i)
    {
        // The lowest set bit of i + 1 picks the light: from 15 the masks run 14, 12, 13, 9 and so
        // on. The starting mask 15 is itself recorded only when it comes round again, at i = 29,
        // which completes the sixteen.
        mask ^= 1u << (std::countr_zero(unsigned(i + 1)) % 4);
        switchLights(mask);
        Image image = draw("Slots");
        ASSERT_EQ(programs("Slots"), slotPrograms) << "switch " << i << ", lights " << mask;
        // A mask that comes round again keeps its first image, as emplace does not overwrite.
        drawn.emplace(mask, std::move(image));
    }
    EXPECT_EQ(programCount(), programsBefore) << "programs made by " << kSwitches << " switches";
    EXPECT_EQ(drawn.size(), 16u);

    // Programs for exactly the lights that are on draw the same image.
    schemeRenderState()->setLightCountAutoUpdate(true);
    schemeRenderState()->setSkipEmptyLightSlots(false);
    load("Exact", "lighting_stage ffp");
    for (const auto& [lightsOn, slotImage] : drawn)
    {
        switchLights(lightsOn);
        const Image exact = draw("Exact");
        int maxError = 0;
        size_t lit = 0;
        for (uint32 y = 0; y < kSize; ++y)
            for (uint32 x = 0; x < kSize; ++x)
            {
                const Image::Pixel a = slotImage.getPixel(x, y), b = exact.getPixel(x, y);
                // Counts pixels that are not black; more than 1152 of the 9216 are required, so
                // two black images cannot pass as equal. This holds for mask 0 too, where ambient
                // light alone remains.
                lit += a[0] + a[1] + a[2] > 0;
                for (int c = 0; c < 3; ++c)
                    maxError = std::max(maxError, std::abs(int(a[c]) - int(b[c])));
            }
        EXPECT_GT(lit, size_t(kSize * kSize / 8)) << "lights " << lightsOn << ": nothing drawn";
        // One step of 255 is allowed for rounding, as the two programs may sum the lights
        // differently.
        EXPECT_LE(maxError, 1) << "lights " << lightsOn;
        // The checks in this loop do not end the test, so each failing mask leaves its own pair of
        // images, such as glsl_skipped_lights_5_exact.png and glsl_skipped_lights_5_slots.png.
        if (maxError > 1)
        {
            const std::filesystem::path folder = "LightSlotImageFailures";
            std::filesystem::create_directories(folder);
            const String base =
                (folder / (language() + (skipsEmptySlots() ? "_skipped" : "_blank") + "_lights_" +
                           std::to_string(lightsOn)))
                    .string();
            exact.savePNG(base + "_exact.png");
            slotImage.savePNG(base + "_slots.png");
        }
    }
}

// Each language runs twice, once for each way of treating empty slots.
INSTANTIATE_TEST_SUITE_P(
    Languages, LightSlotImages,
    ::testing::Combine(::testing::ValuesIn(renderLanguages()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<std::string, bool>>& info)
    { return std::get<0>(info.param) + (std::get<1>(info.param) ? "_skipped" : "_blank"); });
} // namespace
} // namespace VantleImageSuite
