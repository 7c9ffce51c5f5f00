// The options compare shares with the shader compilers' conventions and with generate: the
// thresholds decide the verdict, and the generator's options (scheme, cache, packing) and the
// standard streams reach the comparison.
#include "ToolTestSupport.h"

#include <nlohmann/json.hpp>

using VeskTest::readText;
using VeskTest::runTool;
using VeskTest::runToolWithInput;
using VeskTest::scratchFolder;
using VeskTest::writeText;
namespace fs = std::filesystem;

namespace
{
const std::string kLit = VeskTest::litMaterial("Options/Lit");

bool cannotRender(const VeskTest::ToolRun& run)
{
    return run.status == 2 && run.err.find("cannot compare") != std::string::npos;
}
} // namespace

TEST(ToolCompareOptions, TheThresholdsDecideTheVerdict)
{
    const fs::path folder = scratchFolder("compare-thresholds");
    // Lit per pixel, the highlight parts from the per-vertex reference: by about 13 of 255 at
    // most and a PSNR of about 51 dB.
    const std::string perPixel = (folder / "per-pixel.material").string();
    writeText(perPixel, "material Options/PerPixel\n"
                        "{\n"
                        "    technique\n"
                        "    {\n"
                        "        pass\n"
                        "        {\n"
                        "            lighting on\n"
                        "            specular 1 1 1 1 12\n"
                        "            vantle_system { lighting_stage per_pixel }\n"
                        "        }\n"
                        "    }\n"
                        "}\n");
    struct Case
    {
        std::vector<std::string> thresholds;
        int status;
        int maxChannelError;
        double minPsnr;
    } cases[] = {
        {{"--max-error", "40", "--min-psnr", "30"}, 0, 40, 30},
        {{"--max-error", "40", "--min-psnr", "70"}, 1, 40, 70},
        {{"--max-error", "2", "--min-psnr", "30"}, 1, 2, 30},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments{"compare", "--json", "--size",
                                           "64x64",   "-o",     (folder / "out").string()};
        arguments.insert(arguments.end(), c.thresholds.begin(), c.thresholds.end());
        arguments.push_back(perPixel);
        const VeskTest::ToolRun run = runTool(arguments, folder);
        if (cannotRender(run))
            GTEST_SKIP() << run.err;
        EXPECT_EQ(run.status, c.status) << run.err;
        const nlohmann::json report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["thresholds"]["maxChannelError"], c.maxChannelError);
        EXPECT_EQ(report["thresholds"]["minPsnr"], c.minPsnr);
    }
}

TEST(ToolCompareOptions, TheGeneratorsOptionsAndStandardInputReachTheComparison)
{
    const fs::path folder = scratchFolder("compare-generator-options");
    const fs::path cache = folder / "cache";
    const VeskTest::ToolRun run =
        runToolWithInput({"compare", "--size", "64x64", "--scheme", "Mine", "--packing", "tight",
                          "--cache", cache.string(), "-o", (folder / "out").string(), "-"},
                         folder, kLit);
    if (cannotRender(run))
        GTEST_SKIP() << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Options/Lit: passed"), std::string::npos) << run.out;
    // The programs compared are the ones the cache holds.
    std::vector<fs::path> cached;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache))
        if (entry.path().extension() == ".glsl")
            cached.push_back(entry.path().filename());
    ASSERT_EQ(cached.size(), 2u);

    // A cache folder that cannot take a program is bad input, named, as in generate.
    const fs::path blocked = folder / "blocked";
    fs::create_directories(blocked / cached[0]);
    for (const char* command : {"compare", "render"})
    {
        const VeskTest::ToolRun refused =
            runTool({command, "--size", "64x64", "--scheme", "Mine", "--packing", "tight",
                     "--cache", blocked.string(), "-o", (folder / "blocked-out").string(),
                     (folder / "stdin.txt").string()},
                    folder);
        EXPECT_EQ(refused.status, 2) << command << "\n" << refused.err;
        EXPECT_EQ(refused.err.rfind("vantle: " + (blocked / cached[0]).string() + ": ", 0), 0u)
            << command << "\n"
            << refused.err;
    }

    // A cache folder that is a file stops the comparison before it starts.
    writeText(folder / "occupied", "");
    const VeskTest::ToolRun refused =
        runTool({"compare", "--cache", (folder / "occupied").string(), "-o",
                 (folder / "refused").string(), (folder / "stdin.txt").string()},
                folder);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("occupied: cannot create the cache folder"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(folder / "refused"));
}
