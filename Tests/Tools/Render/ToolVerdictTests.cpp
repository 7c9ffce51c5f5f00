// The three verdicts of compare: a material whose difference from the fixed-function path is
// designed is judged against the reference that fits and says which; a fault is still a
// failure; names of any length leave a consistent set of images, legend and report.
#include "ToolTestSupport.h"

#include "VeskImage.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using VeskTest::runTool;
using VeskTest::scratchFolder;
using VeskTest::writeText;

namespace
{
// Runs the tool's compare command on materials written or picked to hit one verdict, then checks
// the exit status, the JSON on standard output and, in places, the text or HTML report. Each test
// works in a scratch folder, builds an argument list, passes it to runTool and skips when
// glMissing recognises that the tool could not compare at all. The tests share no state beyond the
// media path. Status 0 goes with materials that differ as designed, and status 1 with a real
// failure, so status and verdict are checked together.
const std::string kMedia = VANTLE_MEDIA_DIR;

// Status 2 alone is not enough to skip on, since bad input can end with it too. The message must
// match as well, otherwise a broken material or path would turn into a silent skip.
bool glMissing(const VeskTest::ToolRun& run)
{
    return run.status == 2 && run.err.find("cannot compare") != std::string::npos;
}

/// A copy of the media folder's library and scenes, for a library with a fault put in.
std::filesystem::path copyMedia(const std::filesystem::path& folder)
{
    const std::filesystem::path media = folder / "media";
    // The target folder has to exist first: the recursive copies below create their own last
    // folder, but not its parents.
    std::filesystem::create_directories(media);
    // Materials are left out because the test that uses the copy hands its material file to the
    // tool by path.
    for (const char* part : {"VantleLib", "Scenes", "Textures"})
        std::filesystem::copy(std::filesystem::path(kMedia) / part, media / part,
                              std::filesystem::copy_options::recursive);
    return media;
}
} // namespace

// Every material the project documents as differing by design: none FAILED, each names what
// differs and what it was judged against, and the run exits with 0.
TEST(ToolVerdicts, DocumentedDifferencesDifferAsDesigned)
{
    const struct
    {
        const char* file;
        const char* scene;
        // Listed in the order of the materials in the file, because the report is compared with it
        // index by index. A material added to that file needs an entry here.
        std::vector<std::pair<std::string, std::string>> expected; // material, difference
        const char* judgedAgainst;
    } cases[] = {
        {"KnownDifferences.material",
         "Spotlight.scene",
         {{"Known/SpotPenumbra", "spot penumbra"},
          {"Known/PerPixelLighting", "per-pixel lighting"},
          {"Known/PerVertexFog", "spot penumbra"}},
         "spot lights as a smooth lobe"},
        // Every material of a scene with fog computes it per vertex unless its section says
        // otherwise, and the slab's two triangles show it.
        {"KnownDifferences.material",
         "CoarseFog.scene",
         {{"Known/SpotPenumbra", "per-vertex fog"},
          {"Known/PerPixelLighting", "per-vertex fog"},
          {"Known/PerVertexFog", "per-vertex fog"}},
         "meshes finer than the pixels"},
        {"Lighting.material",
         "Default.scene",
         {{"PerPixelHighlight", "per-pixel lighting"},
          {"BumpsTangentSpace", "normal-map lighting"},
          {"BumpsObjectSpaceTextured", "normal-map lighting"}},
         "meshes finer than the pixels"},
    };
    for (const auto& c : cases)
    {
        // The scene is part of the folder name because two cases use the same material file and
        // would otherwise share a folder.
        const std::filesystem::path folder =
            scratchFolder(std::string("verdicts-") + c.file + "-" + c.scene);
        // Kept apart from the command so that the JSON run and the text run below get exactly the
        // same input.
        const std::vector<std::string> arguments = {"--size",
                                                    "96x96",
                                                    "--scene",
                                                    kMedia + "/Scenes/" + c.scene,
                                                    "--out",
                                                    (folder / "out").string(),
                                                    kMedia + "/Materials/" + c.file};
        std::vector<std::string> json = {"compare", "--json"};
        json.insert(json.end(), arguments.begin(), arguments.end());
        const VeskTest::ToolRun run = runTool(json, folder);
        // The skip returns from the whole test, so the remaining cases are not tried either.
        if (glMissing(run))
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, 0) << c.file << "\n" << run.out << run.err;
        // Left non-const so that looking up an absent key yields null, which then fails a check.
        // An absent "materials" has size 0 and stops at the assertion below.
        nlohmann::json report = nlohmann::json::parse(run.out);
        // An assertion, not an expectation: the loop indexes the report by the expected entries.
        ASSERT_EQ(report["materials"].size(), c.expected.size()) << c.file;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            nlohmann::json& material = report["materials"][i];
            EXPECT_EQ(material["material"], c.expected[i].first);
            EXPECT_EQ(material["verdict"], "differs as designed")
                << c.scene << " " << material.dump(2);
            // Searched, not compared as a whole, so a material may list further differences beside
            // the expected one.
            const auto& differences = material["designedDifferences"];
            EXPECT_NE(std::find(differences.begin(), differences.end(), c.expected[i].second),
                      differences.end())
                << material.dump(2);
            if (c.judgedAgainst)
            {
                EXPECT_NE(material["judgedAgainst"].get<std::string>().find(c.judgedAgainst),
                          std::string::npos)
                    << material.dump(2);
            }
        }
        EXPECT_EQ(report["summary"]["failed"], 0);

        std::vector<std::string> text = {"compare"};
        text.insert(text.end(), arguments.begin(), arguments.end());
        const VeskTest::ToolRun textRun = runTool(text, folder);
        EXPECT_EQ(textRun.status, 0) << textRun.out;
        EXPECT_EQ(textRun.out.find("FAILED"), std::string::npos) << textRun.out;
        // With three expected materials this looks for "0 of 3 materials passed, 3 differ as
        // designed, 0 failed". A single material that passed outright would change the line and
        // fail the check.
        EXPECT_NE(textRun.out.find("0 of " + std::to_string(c.expected.size()) +
                                   " materials passed, " + std::to_string(c.expected.size()) +
                                   " differ as designed, 0 failed\n"),
                  std::string::npos)
            << textRun.out;
    }
}

// Judging against the fitting reference hides no fault: a per-pixel lighting library whose
// highlight is too broad fails, where the intact one differs as designed.
TEST(ToolVerdicts, AFaultInADesignedStageStillFails)
{
    const std::filesystem::path folder = scratchFolder("verdicts-fault");
    // The fault goes into a copy, so the media folder that the other tests read stays intact.
    const std::filesystem::path media = copyMedia(folder);
    const std::filesystem::path library = media / "VantleLib" / "SGXLib_PerPixelLighting.glsl";
    std::string text = VeskTest::readText(library);
    const std::string highlight = "pow(max(nDotH, 0.0), fShininess)";
    // The expression is matched character for character. Without a match the assertion ends the
    // test before replace, which would throw on npos.
    const size_t at = text.find(highlight);
    ASSERT_NE(at, std::string::npos) << "the library's highlight changed; update the fault";
    // Halving the exponent widens the highlight. At nDotH 0.9 an exponent of 32 gives about 0.03,
    // while 16 gives about 0.19, far more than a rounding difference.
    text.replace(at, highlight.size(), "pow(max(nDotH, 0.0), fShininess * 0.5)");
    writeText(library, text);
    writeText(folder / "shiny.material",
              "material Shiny\n{\ntechnique\n{\npass\n{\nambient 0.3 0.3 0.3\n"
              "diffuse 0.8 0.6 0.4 1\nspecular 1 1 1 1 32\n"
              "vantle_system\n{\nlighting_stage per_pixel\n}\n}\n}\n}\n");

    // The intact library runs first as the control: it shows that the verdict changes because of
    // the fault and not because of the material.
    for (const bool faulty : {false, true})
    {
        std::vector<std::string> arguments = {"compare",
                                              "--json",
                                              "--size",
                                              "64x64",
                                              "--out",
                                              (folder / "out").string(),
                                              (folder / "shiny.material").string()};
        // Inserted at index 1, so the option follows the command word: compare --media <folder>
        // --json and so on. The intact run has no such option and uses the tool's own media.
        if (faulty)
            arguments.insert(arguments.begin() + 1, {"--media", media.string()});
        const VeskTest::ToolRun run = runTool(arguments, folder);
        if (glMissing(run))
            GTEST_SKIP() << run.err;
        nlohmann::json report = nlohmann::json::parse(run.out);
        nlohmann::json& material = report["materials"][0];
        EXPECT_EQ(run.status, faulty ? 1 : 0) << material.dump(2);
        EXPECT_EQ(material["verdict"], faulty ? "FAILED" : "differs as designed")
            << material.dump(2);
        // Expected in both runs: a faulty stage still names its designed difference, and only the
        // verdict tells the two apart.
        EXPECT_EQ(material["designedDifferences"], nlohmann::json::array({"per-pixel lighting"}));
    }
}

// What GL has no equivalent of has no reference the renderer draws: shown against the
// fixed-function image, not judged, and the verdict says so.
TEST(ToolVerdicts, WhatGLCannotExpressIsShownUnjudged)
{
    const struct
    {
        // Compared as the complete list further down, so it must be the tool's exact wording and
        // the pass must cause no second difference.
        const char* difference;
        const char* pass;
    } cases[] = {
        {"src_specular source",
         "lighting on\ndiffuse 0.5 0.4 0.3 1\nspecular 0.9 0.9 0.9 1 4\ntexture_unit\n{\n"
         "texture checker:8\ncolour_op_ex add src_current src_specular\n}\n"},
        {"add_smooth",
         "lighting off\ntexture_unit\n{\ntexture gradient:8\n}\ntexture_unit\n{\ntexture "
         "checker:8\ncolour_op_ex add_smooth src_manual src_current 0.25 0.1 0.3\n}\n"},
        {"colour tracking GL cannot express",
         "lighting on\ndiffuse vertexcolour\nspecular 1 1 1 1 10\nspecular vertexcolour\n"},
    };
    for (const auto& c : cases)
    {
        // All cases reuse this folder name and the file name in it. The checks read the run's own
        // output, so nothing depends on files from an earlier case.
        const std::filesystem::path folder = scratchFolder("verdicts-unjudged");
        writeText(folder / "gl.material",
                  std::string("material Unjudged\n{\ntechnique\n{\npass\n{\n") + c.pass +
                      "}\n}\n}\n");
        const VeskTest::ToolRun run =
            runTool({"compare", "--json", "--size", "64x64", "--out", (folder / "out").string(),
                     (folder / "gl.material").string()},
                    folder);
        if (glMissing(run))
            GTEST_SKIP() << run.err;
        nlohmann::json report = nlohmann::json::parse(run.out);
        nlohmann::json& material = report["materials"][0];
        EXPECT_EQ(run.status, 0) << c.difference << "\n" << material.dump(2);
        EXPECT_EQ(material["verdict"], "differs as designed") << material.dump(2);
        EXPECT_EQ(material["designedDifferences"], nlohmann::json::array({c.difference}));
        EXPECT_TRUE(
            material["judgedAgainst"].get<std::string>().starts_with("none the renderer draws"))
            << material.dump(2);
    }
}

// A material name longer than a file name may be still gets its three images, beside the legend
// and the report that show them.
TEST(ToolVerdicts, AVeryLongMaterialNameWritesEveryImageWithTheLegend)
{
    const std::filesystem::path folder = scratchFolder("verdicts-long-name");
    const std::filesystem::path out = folder / "out";
    // The name has 305 characters, above the 255 that common file systems allow for one file name,
    // and its slash could be taken for a folder.
    const std::string name = "Long/" + std::string(300, 'n');
    writeText(folder / "long.material", "material " + name +
                                            "\n{\ntechnique\n{\npass\n{\nlighting off\n"
                                            "diffuse vertexcolour\n}\n}\n}\n");
    const VeskTest::ToolRun run = runTool({"compare", "--json", "--size", "32x32", "--out",
                                           out.string(), (folder / "long.material").string()},
                                          folder);
    if (glMissing(run))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json report = nlohmann::json::parse(run.out);
    nlohmann::json& material = report["materials"][0];
    // Only file names may be shortened; the report keeps the material's full name.
    EXPECT_EQ(material["material"], name);
    for (const char* kind : {"reference", "generated", "difference"})
    {
        const std::filesystem::path image = material["images"][kind].get<std::string>();
        // The slash in the name must not create a subfolder, so the image's parent is the output
        // folder itself.
        EXPECT_EQ(image.parent_path(), out) << image;
        // The limit covers the complete file name, with the image kind and extension included.
        EXPECT_LE(image.filename().string().size(), 255u) << image;
        EXPECT_EQ(Vesk::Image::loadPNG(image.string()).getWidth(), 32u) << image;
    }
    EXPECT_TRUE(std::filesystem::exists(report["heatMap"]["legend"].get<std::string>()));
    const std::string html = VeskTest::readText(out / "report.html");
    // The page has to refer to the image by the name it was really written under, not by one built
    // again from the material's name.
    EXPECT_NE(html.find(std::filesystem::path(material["images"]["reference"].get<std::string>())
                            .filename()
                            .string()),
              std::string::npos);
}
