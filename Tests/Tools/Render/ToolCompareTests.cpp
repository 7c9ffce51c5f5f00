// compare with the GL renderer: the JSON report's shape, the images it writes, and the
// comparer the image tests build on.
#include "ToolTestSupport.h"

#include "VantleComparer.h"

#include "VeskException.h"
#include "VeskMaterialManager.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>

using namespace Vesk;
using namespace Vesk::Vantle::Tools;
using VeskTest::runTool;
using VeskTest::scratchFolder;
using VeskTest::writeText;

namespace
{
const std::string kTwoMaterials = VeskTest::litMaterial("Compare/Lit") +
                                  "material Compare/Unlit\n"
                                  "{\n"
                                  "    technique\n"
                                  "    {\n"
                                  "        pass\n"
                                  "        {\n"
                                  "            lighting off\n"
                                  "            diffuse vertexcolour\n"
                                  "        }\n"
                                  "    }\n"
                                  "}\n";

/// The share of pixels that are not the black background.
double coverage(const Image& image)
{
    size_t lit = 0;
    for (uint32 y = 0; y < image.getHeight(); ++y)
        for (uint32 x = 0; x < image.getWidth(); ++x)
        {
            const Image::Pixel p = image.getPixel(x, y);
            lit += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
        }
    return double(lit) / double(image.getWidth() * image.getHeight());
}

class ToolComparer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SessionSettings settings;
        settings.mediaFolder = VANTLE_MEDIA_DIR;
        settings.logConsoleLevel = 0;
        try
        {
            sComparer = new Comparer(settings);
        }
        catch (const RenderingAPIException& e)
        {
            sSkipReason = e.getDescription();
        }
    }
    static void TearDownTestSuite()
    {
        delete sComparer;
        sComparer = nullptr;
    }
    void SetUp() override
    {
        if (!sComparer)
            GTEST_SKIP() << "GL cannot start here: " << sSkipReason;
    }

    static Comparer* sComparer;
    static String sSkipReason;
};
Comparer* ToolComparer::sComparer = nullptr;
String ToolComparer::sSkipReason;
} // namespace

TEST_F(ToolComparer, CaseDrawsTheReferenceAndComparesTheGeneratedTechnique)
{
    ComparisonCase c;
    c.name = "lit";
    c.materialScript = kTwoMaterials;
    c.width = 48;
    c.height = 32;
    const ComparisonResult result = sComparer->run(c);
    EXPECT_EQ(result.material, "Compare/Lit");
    ASSERT_EQ(result.reference.getWidth(), 48u);
    ASSERT_EQ(result.reference.getHeight(), 32u);
    // The default scene's torus fills a good part of the view.
    EXPECT_GT(coverage(result.reference), 0.1);
    // The cases' materials are gone again.
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("Compare/Lit"));
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("Compare/Unlit"));

    EXPECT_TRUE(result.passed) << result.summary();
    EXPECT_EQ(result.generated.getWidth(), 48u);
    EXPECT_EQ(result.heatMap.getWidth(), 48u);
}

TEST_F(ToolComparer, CasesPickTheirMaterialAndScene)
{
    ComparisonCase c;
    c.name = "unlit on a plane";
    c.materialScript = kTwoMaterials;
    c.materialName = "Compare/Unlit";
    c.sceneScript = "scene Flat\n"
                    "{\n"
                    "    camera { position 0 0 2.5   look_at 0 0 0 }\n"
                    "    object { mesh plane }\n"
                    "}\n";
    c.width = c.height = 32;
    // Run twice: the names are free again after each case.
    for (int run = 0; run < 2; ++run)
    {
        const ComparisonResult result = sComparer->run(c);
        EXPECT_EQ(result.material, "Compare/Unlit");
        // The plane fills the view with its vertex colour (0.5, 0.5, 1).
        const Image::Pixel centre = result.reference.getPixel(16, 16);
        EXPECT_NEAR(centre[0], 128, 2);
        EXPECT_NEAR(centre[2], 255, 2);
    }

    c.materialName = "Compare/Missing";
    EXPECT_THROW(sComparer->run(c), InputError);
    c.materialName.clear();
    c.sceneScript = "scene Other { object { mesh sphere   material Elsewhere } }\n";
    try
    {
        sComparer->run(c);
        FAIL() << "no error";
    }
    catch (const InputError& e)
    {
        EXPECT_EQ(e.getLine(), 1) << e.what();
        EXPECT_NE(String(e.what()).find("Elsewhere"), String::npos) << e.what();
    }
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("Compare/Lit"));
}

// The showcase is what the demo shows a newcomer: every material of it matches its reference.
TEST_F(ToolComparer, ShowcaseMatchesTheReference)
{
    Session& session = sComparer->getSession();
    const StringVector names =
        session.loadMaterialFile(String(VANTLE_MEDIA_DIR) + "/Materials/Showcase.material");
    const SceneDefinition scene = session.loadDefaultScene();
    EXPECT_GE(names.size(), 5u);
    for (const String& name : names)
    {
        const ComparisonResult result = sComparer->compare(name, scene, 96, 96);
        EXPECT_TRUE(result.passed) << result.summary();
        if (!result.passed)
            result.writeImages(scratchFolder("showcase").string(), name);
    }
    for (const String& name : names)
        session.unloadMaterial(name);
}

TEST_F(ToolComparer, WarmedMaterialsCompareAsTheyDoCold)
{
    // The tool warms every material before the first compare; the warm-up changes no image.
    Session& session = sComparer->getSession();
    const StringVector names =
        session.loadMaterialFile(String(VANTLE_MEDIA_DIR) + "/Materials/Lighting.material");
    const SceneDefinition scene = session.loadDefaultScene();
    std::vector<std::pair<size_t, size_t>> reports;
    sComparer->warmUp(names, scene,
                      [&](size_t warmed, size_t total) { reports.emplace_back(warmed, total); });
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.back().second, 0u);
    EXPECT_EQ(reports.back().first, reports.back().second);
    for (const String& name : names)
    {
        const ComparisonResult result = sComparer->judge(name, scene, 96, 96);
        EXPECT_NE(result.verdict, Verdict::Failed) << result.summary();
    }
    for (const String& name : names)
        session.unloadMaterial(name);
}

TEST_F(ToolComparer, ImagesAreWrittenUnderSafeNames)
{
    ComparisonResult result;
    result.reference = Image(4, 4, Image::Pixel{255, 0, 0, 255});
    result.generated = Image(4, 4, Image::Pixel{250, 0, 0, 255});
    result.heatMap = differenceHeatMap(result.reference, result.generated);
    const std::filesystem::path folder = scratchFolder("images") / "nested";
    const StringVector written = result.writeImages(folder.string(), "../Showcase/Lit");
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], (folder / "_._Showcase_Lit_reference.png").string());
    EXPECT_EQ(written[1], (folder / "_._Showcase_Lit_generated.png").string());
    EXPECT_EQ(written[2], (folder / "_._Showcase_Lit_difference.png").string());
    EXPECT_EQ(Image::loadPNG(written[0]), result.reference);
    EXPECT_EQ(Image::loadPNG(written[1]), result.generated);
    EXPECT_EQ(Image::loadPNG(written[2]), result.heatMap);

    // A result without a generated image writes only what it has.
    ComparisonResult failed;
    failed.reference = result.reference;
    EXPECT_EQ(failed.writeImages(folder.string(), "only").size(), 1u);
}

// The tool itself, as the demo runs it: one JSON document with a verdict per material.
TEST(ToolCompareCommand, JsonReportShape)
{
    const std::filesystem::path folder = scratchFolder("compare-json");
    const std::filesystem::path out = folder / "out";
    writeText(folder / "two.material", kTwoMaterials);
    const VeskTest::ToolRun run = runTool({"compare", "--json", "--size", "40x30", "--out",
                                           out.string(), (folder / "two.material").string()},
                                          folder);
    if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << "\n" << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);

    EXPECT_EQ(report["command"], "compare");
    EXPECT_EQ(report["language"], "glsl");
    EXPECT_EQ(report["scene"]["name"], "Default");
    EXPECT_EQ(report["size"], (nlohmann::json{{"width", 40}, {"height", 30}}));
    EXPECT_EQ(report["thresholds"], (nlohmann::json{{"maxChannelError", 4}, {"minPsnr", 40.0}}));
    ASSERT_EQ(report["materials"].size(), 2u);
    int passed = 0;
    for (const nlohmann::json& material : report["materials"])
    {
        EXPECT_TRUE(material["material"].is_string());
        EXPECT_TRUE(material["file"].get<std::string>().ends_with("two.material"));
        EXPECT_TRUE(material["line"].is_number_integer());
        EXPECT_TRUE(material["passed"].is_boolean());
        passed += material["passed"].get<bool>() ? 1 : 0;
        const std::string reference = material["images"]["reference"];
        EXPECT_EQ(Image::loadPNG(reference).getWidth(), 40u);
        EXPECT_TRUE(material["error"].is_null()) << material["error"];
        EXPECT_EQ(material["maxError"].size(), 4u);
        EXPECT_EQ(material["meanError"].size(), 4u);
        // Identical images have no finite PSNR: "inf", as the text report prints it.
        EXPECT_TRUE(material["psnr"].is_number() || material["psnr"] == "inf") << material["psnr"];
        EXPECT_TRUE(material["overThreshold"].is_number());
        for (const char* kind : {"generated", "difference"})
            EXPECT_EQ(Image::loadPNG(material["images"][kind].get<std::string>()).getHeight(), 30u)
                << kind;
    }
    EXPECT_EQ(report["materials"][0]["line"], 1);
    EXPECT_EQ(report["materials"][1]["line"], 12);
    EXPECT_EQ(
        report["summary"],
        (nlohmann::json{
            {"total", 2}, {"passed", passed}, {"differsAsDesigned", 0}, {"failed", 2 - passed}}));
    EXPECT_EQ(report["allPassed"], passed == 2);
    EXPECT_EQ(report["nothingFailed"], passed == 2);
    EXPECT_EQ(run.status, passed == 2 ? 0 : 1);
}

// A spot light's penumbra is one of the documented places where GL's fixed-function path cannot
// match the engine's formula: the lit material differs from the reference as designed, is judged
// against the reference that fits (the spot lights as a smooth lobe), says so, and the run
// succeeds.
TEST(ToolCompareCommand, ASpotPenumbraDiffersAsDesignedAndExitsWithZero)
{
    const std::filesystem::path folder = scratchFolder("compare-designed");
    writeText(folder / "two.material", kTwoMaterials);
    const VeskTest::ToolRun run =
        runTool({"compare", "--json", "--size", "48x48", "--scene",
                 std::string(VANTLE_MEDIA_DIR) + "/Scenes/Spotlight.scene", "--out",
                 (folder / "out").string(), (folder / "two.material").string()},
                folder);
    if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << run.err;
    // Not const: a key that is missing reads as null and fails the check.
    nlohmann::json report = nlohmann::json::parse(run.out);
    nlohmann::json& lit = report["materials"][0];
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(lit["passed"].get<bool>());
    EXPECT_EQ(lit["verdict"], "differs as designed") << lit.dump(2);
    EXPECT_EQ(lit["designedDifferences"], nlohmann::json::array({"spot penumbra"}));
    EXPECT_NE(lit["judgedAgainst"].get<std::string>().find("spot lights as a smooth lobe"),
              std::string::npos)
        << lit.dump(2);
    EXPECT_LE(lit["maxError"][0].get<int>(), 4);
    // The unlit material does not see the light and matches the reference as it is.
    EXPECT_EQ(report["materials"][1]["verdict"], "passed") << report["materials"][1].dump(2);
    EXPECT_EQ(report["allPassed"], false);
    EXPECT_EQ(report["nothingFailed"], true);
}

// A pass with more texture units than the fixed-function reference draws is reported as such,
// with the pass and the count, not as a comparison that failed by its pixels.
TEST(ToolCompareCommand, APassBeyondTheReferenceTextureUnitsIsReportedWithPassAndCount)
{
    const std::filesystem::path folder = scratchFolder("compare-nine-units");
    std::string units;
    for (int i = 0; i < 9; ++i)
        units += "texture_unit\n{\ntexture checker:8\n}\n";
    writeText(folder / "nine.material",
              "material Nine\n{\ntechnique\n{\npass\n{\nlighting off\n" + units + "}\n}\n}\n");
    const VeskTest::ToolRun run = runTool({"compare", "--json", "--out", (folder / "out").string(),
                                           (folder / "nine.material").string()},
                                          folder);
    if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    const std::string error = report["materials"][0]["error"].get<std::string>();
    EXPECT_NE(error.find("pass 0 of material 'Nine' needs 9 texture units"), std::string::npos)
        << error;
    EXPECT_NE(error.find("to fixed-function passes"), std::string::npos) << error;
}

// A draw GL refuses is the renderer failing on that material: the tool names the material's
// place and what GL said, goes on with the next material and exits with 1.
TEST(ToolCompareCommand, AGLErrorInADrawIsReportedPerMaterialWithExitOne)
{
    const std::filesystem::path folder = scratchFolder("compare-gl-error");
    writeText(folder / "two.material", kTwoMaterials);
    // The sanitizer build keeps Mesa's driver preloaded; it stays so.
    std::string preload = VANTLE_FAILING_GL_DRAWS;
    if (const char* kept = std::getenv("LD_PRELOAD"); kept && *kept)
        preload += std::string(" ") + kept;
    const VeskTest::ToolRun run =
        runTool({"compare", "--json", "--size", "32x32", "--out", (folder / "out").string(),
                 (folder / "two.material").string()},
                folder, {"LD_PRELOAD=" + preload});
    if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["materials"].size(), 2u) << run.out;
    const std::string file = (folder / "two.material").string();
    for (const auto& [index, name, line] :
         {std::tuple{0, "Compare/Lit", 1}, std::tuple{1, "Compare/Unlit", 12}})
    {
        const nlohmann::json& material = report["materials"][index];
        EXPECT_FALSE(material["passed"].get<bool>());
        const std::string error = material["error"].get<std::string>();
        EXPECT_TRUE(error.starts_with("the fixed-function reference could not be drawn: "
                                      "drawing mesh '"))
            << error;
        EXPECT_TRUE(error.ends_with("' failed: GL_INVALID_ENUM")) << error;
        const std::string placed =
            file + ":" + std::to_string(line) + ": material '" + name + "': " + error + "\n";
        EXPECT_NE(run.err.find(placed), std::string::npos) << run.err;
    }
}

// The GL renderer runs every language the generator writes: the showcase passes in Cg and HLSL
// as it does in GLSL.
TEST(ToolCompareCommand, ShowcasePassesInCgAndHlsl)
{
    for (const char* language : {"cg", "hlsl"})
    {
        const std::filesystem::path folder = scratchFolder(std::string("compare-") + language);
        const VeskTest::ToolRun run =
            runTool({"compare", "--lang", language, "--json", "--out", (folder / "out").string(),
                     std::string(VANTLE_MEDIA_DIR) + "/Materials/Showcase.material"},
                    folder);
        if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
            GTEST_SKIP() << run.err;
        ASSERT_EQ(run.status, 0) << language << "\n" << run.out << run.err;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["allPassed"], true) << language;
        EXPECT_EQ(report["materials"].size(), 9u) << language;
    }
}

namespace
{
/// Material name -> the text report's line for it.
std::map<std::string, std::string> textLines(const std::string& text)
{
    std::map<std::string, std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (const size_t colon = line.find(": "); colon != std::string::npos && line[0] != ' ')
            lines[line.substr(0, colon)] = line;
    return lines;
}
} // namespace

// The text and the JSON report are two printers of one result: the same verdicts and figures,
// identical images included (their PSNR is "inf" in both).
TEST(ToolCompareCommand, TextAndJsonAgree)
{
    const std::filesystem::path folder = scratchFolder("compare-agree");
    writeText(folder / "two.material", kTwoMaterials);
    const std::vector<std::string> common = {"--size",
                                             "40x40",
                                             "--scene",
                                             std::string(VANTLE_MEDIA_DIR) +
                                                 "/Scenes/Spotlight.scene",
                                             "--out",
                                             (folder / "out").string(),
                                             (folder / "two.material").string()};
    std::vector<std::string> asText = {"compare"};
    asText.insert(asText.end(), common.begin(), common.end());
    std::vector<std::string> asJson = {"compare", "--json"};
    asJson.insert(asJson.end(), common.begin(), common.end());
    const VeskTest::ToolRun text = runTool(asText, folder);
    if (text.status == 2 && text.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << text.err;
    const VeskTest::ToolRun json = runTool(asJson, folder);
    EXPECT_EQ(text.status, json.status);

    const nlohmann::json report = nlohmann::json::parse(json.out);
    const std::map<std::string, std::string> lines = textLines(text.out);
    ASSERT_EQ(report["materials"].size(), 2u);
    bool sawIdentical = false;
    for (const nlohmann::json& material : report["materials"])
    {
        const std::string name = material["material"];
        ASSERT_TRUE(lines.count(name)) << text.out;
        const std::string& line = lines.at(name);
        EXPECT_NE(line.find(": " + material.value("verdict", std::string("?")) + "  "),
                  std::string::npos)
            << line;
        const nlohmann::json& max = material["maxError"];
        EXPECT_NE(line.find("max " + std::to_string(max[0].get<int>()) + "/" +
                            std::to_string(max[1].get<int>()) + "/" +
                            std::to_string(max[2].get<int>()) + "/" +
                            std::to_string(max[3].get<int>())),
                  std::string::npos)
            << line;
        std::string psnr;
        if (material["psnr"].is_string())
        {
            psnr = material["psnr"];
            sawIdentical = true;
        }
        else
        {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", material["psnr"].get<double>());
            psnr = buffer;
        }
        EXPECT_NE(line.find("PSNR " + psnr + " dB"), std::string::npos) << line;
    }
    // The unlit material does not see the spot light: both images are the same.
    EXPECT_TRUE(sawIdentical) << json.out;
    EXPECT_NE(text.out.find("1 of 2 materials passed, 1 differs as designed, 0 failed\n"),
              std::string::npos)
        << text.out;
}

// The HTML report as a user opens it: a browser shows every image, failures come first, and
// the heat map's legend marks the threshold.
TEST(ToolCompareCommand, HtmlReportShowsEveryImageInABrowser)
{
#ifndef VANTLE_CHROMIUM
    GTEST_SKIP() << "no chromium found when the build was configured (scripts/deps.sh installs it)";
#else
    const std::filesystem::path folder = scratchFolder("compare-html");
    const std::filesystem::path out = folder / "out dir";
    writeText(folder / "two.material", kTwoMaterials);
    const VeskTest::ToolRun run =
        runTool({"compare", "--size", "32x32", "--scene",
                 std::string(VANTLE_MEDIA_DIR) + "/Scenes/Spotlight.scene", "--out", out.string(),
                 (folder / "two.material").string()},
                folder);
    if (run.status == 2 && run.err.find("cannot compare") != std::string::npos)
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const std::filesystem::path page = out / "report.html";
    EXPECT_NE(run.out.find("report: " + page.string()), std::string::npos) << run.out;
    const std::string html = VeskTest::readText(page);
    ASSERT_FALSE(html.empty());
    // The material that differs as designed comes before the one that passed, is not shown as
    // a failure and says what it was judged against; the legend names the threshold.
    const size_t designed = html.find("<section class=\"designed\">");
    const size_t passed = html.find("<section class=\"passed\">");
    ASSERT_NE(designed, std::string::npos);
    ASSERT_NE(passed, std::string::npos);
    EXPECT_LT(designed, passed);
    EXPECT_EQ(html.find("<section class=\"failed\">"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"verdict\">differs as designed</span>"), std::string::npos);
    EXPECT_NE(html.find("spot penumbra differs by design; reference: the fixed-function path"),
              std::string::npos);
    EXPECT_NE(html.find("threshold 4"), std::string::npos);

    // A page beside the report loads it in a frame and writes what it finds into its own body,
    // which the browser prints once everything has loaded.
    writeText(folder / "probe.html",
              "<!DOCTYPE html><html><body><iframe id=\"report\" src=\"out%20dir/report.html\" "
              "onload=\"var d=this.contentDocument,i=d.images,ok=0,bad=[];"
              "for(var k=0;k<i.length;++k){if(i[k].complete&&i[k].naturalWidth>0)++ok;"
              "else bad.push(i[k].getAttribute('src'));}"
              "document.body.setAttribute('data-probe','images '+i.length+' loaded '+ok+"
              "' broken '+bad.join(','));\"></iframe></body></html>\n");
    std::string command = VeskTest::quote(VANTLE_CHROMIUM);
    if (::geteuid() == 0)
        command += " --no-sandbox";
    command += " --headless --disable-gpu --no-first-run --disable-background-networking"
               " --disable-component-update --disable-sync --allow-file-access-from-files"
               " --virtual-time-budget=10000 --user-data-dir=" +
               VeskTest::quote((folder / "browser-profile").string()) + " --dump-dom " +
               VeskTest::quote("file://" + (folder / "probe.html").string()) + " >" +
               VeskTest::quote((folder / "dom.html").string()) + " 2>" +
               VeskTest::quote((folder / "browser.log").string());
    ASSERT_EQ(std::system(command.c_str()), 0) << VeskTest::readText(folder / "browser.log");
    const std::string dom = VeskTest::readText(folder / "dom.html");
    // Three images per material and the legend.
    EXPECT_NE(dom.find("data-probe=\"images 7 loaded 7 broken \""), std::string::npos) << dom;
#endif
}
