// vantle render: materials drawn through their generated programs alone, as the demo shows the
// shadowed example.
#include "ToolTestSupport.h"

#include "VeskImage.h"
#include "VeskImageDifference.h"

#include <filesystem>

using namespace Vesk;
using VeskTest::runTool;
using VeskTest::scratchFolder;

TEST(ToolRenderCommand, TheShadowedExampleShowsLitAndShadowedFloor)
{
    const std::filesystem::path folder = scratchFolder("render-shadows");
    const std::filesystem::path out = folder / "out";
    const std::string media = VANTLE_MEDIA_DIR;
    const VeskTest::ToolRun run =
        runTool({"render", "--scene", media + "/Scenes/Shadows.scene", "--size", "160x120", "--out",
                 out.string(), media + "/Materials/Shadows.material"},
                folder);
    if (run.status == 2 && run.err.find("cannot render") != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const std::filesystem::path image = out / "ShadowReceiver.png";
    EXPECT_EQ(run.out, "ShadowReceiver: " + image.string() + "\n");
    const Image picture = Image::loadPNG(image.string());
    ASSERT_EQ(picture.getWidth(), 160u);
    ASSERT_EQ(picture.getHeight(), 120u);

    // The floor's colour in the light, and in shadow (the scene colour: ambient 0.25 x the
    // pass's white ambient), in the bottom half of the picture where only floor, objects and
    // their shadows are.
    size_t lit = 0, shadowed = 0;
    for (uint32 y = 60; y < 120; ++y)
        for (uint32 x = 0; x < 160; ++x)
        {
            const Image::Pixel p = picture.getPixel(x, y);
            lit += p[0] > 150 ? 1 : 0;
            shadowed += p[0] >= 60 && p[0] <= 68 && p[1] >= 60 && p[1] <= 68 ? 1 : 0;
        }
    EXPECT_GT(lit, 1000u);
    EXPECT_GT(shadowed, 200u);
}

TEST(ToolRenderCommand, AReceiverWithoutDistancesOfItsOwnShadowsAsTheScenesSplitsSay)
{
    // The keyword alone follows the scene's split_points; the same four distances written out
    // draw the same picture, and other distances a different one.
    const std::filesystem::path folder = scratchFolder("render-follow-scene");
    const std::string media = VANTLE_MEDIA_DIR;
    auto receiver = [](const std::string& name, const std::string& splits)
    {
        return "material " + name +
               "\n{\n    receive_shadows on\n    technique\n    {\n        pass\n        {\n"
               "            diffuse 0.8 0.75 0.7 1\n            vantle_system\n            {\n"
               "                integrated_pssm4" +
               splits + "\n            }\n        }\n    }\n}\n";
    };
    VeskTest::writeText(folder / "receivers.material",
                        receiver("Follows", "") + receiver("Fixed", " 0.5 7 18 45") +
                            receiver("Other", " 0.5 3 10 45"));
    const VeskTest::ToolRun run =
        runTool({"render", "--scene", media + "/Scenes/Shadows.scene", "--size", "160x120", "--out",
                 (folder / "out").string(), (folder / "receivers.material").string()},
                folder);
    if (run.status == 2 && run.err.find("cannot render") != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const Image follows = Image::loadPNG((folder / "out" / "Follows.png").string());
    const Image fixed = Image::loadPNG((folder / "out" / "Fixed.png").string());
    const Image other = Image::loadPNG((folder / "out" / "Other.png").string());
    EXPECT_EQ(compareImages(follows, fixed).getMaxError(), 0);
    EXPECT_GT(compareImages(follows, other).getMaxError(), 0);
    // Distances of its own that the scene does not split at are drawn, and said on standard
    // error without --verbose; those the scene agrees with are not.
    EXPECT_NE(run.err.find("vantle: warning: IntegratedPSSM3: pass 0 of material 'Other' fixes "
                           "its shadow splits at 0.5 3 10 45 but scene 'Shadows'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("'Fixed'"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("'Follows'"), std::string::npos) << run.err;
}

TEST(ToolRenderCommand, AMissingMaterialFileIsBadInputAndWritesNothing)
{
    const std::filesystem::path folder = scratchFolder("render-missing");
    const VeskTest::ToolRun run =
        runTool({"render", "--out", (folder / "out").string(), (folder / "none.material").string()},
                folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("none.material"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}
