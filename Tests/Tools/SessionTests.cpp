// The VantleCompare library without a GPU: scripts read through a session report the file and
// line of their first mistake and leave nothing loaded, output names stay inside their folder,
// and verdicts follow the thresholds.
#include "ToolTestSupport.h"

#include "VantleComparer.h"
#include "VantleFiles.h"
#include "VantleSession.h"

#include "VeskFileSystem.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskMaterial.h"
#include "VeskMaterialManager.h"
#include "VeskPass.h"
#include "VeskShaderGenerator.h"
#include "VeskTechnique.h"

#include <functional>

using namespace Vesk;
using namespace Vesk::Vantle::Tools;

namespace
{
// Settings the session tests share: the Null renderer, the test media folder and log console level
// 0. They come back by value, so a test can change one field before it builds its session, as
// UnusableSettingsAreBadInput does.
SessionSettings nullSettings()
{
    SessionSettings settings;
    settings.renderer = Renderer::Null;
    settings.mediaFolder = VANTLE_MEDIA_DIR;
    settings.logConsoleLevel = 0;
    return settings;
}

const char* const kTwoMaterials = "material Second\n"
                                  "{\n"
                                  "    technique { pass { lighting off } }\n"
                                  "}\n"
                                  "material First\n"
                                  "{\n"
                                  "    technique { pass { diffuse 1 0 0 1 } }\n"
                                  "}\n";
} // namespace

// One loading call returns the names, and the session keeps an origin for each of them. Unloading
// is by name: it removes First from the material manager, leaves Second there, and lets a later
// script define First once more.
TEST(ToolSession, MaterialsComeInScriptOrderWithTheirOrigin)
{
    Session session(nullSettings());
    const StringVector names = session.loadMaterialScript(kTwoMaterials, "two.material");
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument
    // in two.
    EXPECT_EQ(names, (StringVector{"Second", "First"}));
    EXPECT_EQ(session.getMaterialOrigin("First").file, "two.material");
    EXPECT_EQ(session.getMaterialOrigin("First").line, 5);

    session.unloadMaterial("First");
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("First"));
    EXPECT_TRUE(MaterialManager::getSingleton().resourceExists("Second"));
    // The name is free again.
    EXPECT_EQ(session.loadMaterialScript("material First { technique { pass { } } }", "again"),
              StringVector{"First"});
}

TEST(ToolSession, ScriptErrorsNameTheFirstMistakeAndLoadNothing)
{
    Session session(nullSettings());
    const String broken = "material Fine\n"
                          "{\n"
                          "    technique { pass { vantle_system { lighting_stage ffp } } }\n"
                          "}\n"
                          "material Broken\n"
                          "{\n"
                          "    technique { pass { diffuse red 0 0 } }\n"
                          "}\n";
    try
    {
        session.loadMaterialScript(broken, "broken.material");
        // FAIL leaves the test at once. Without the error the script would count as loaded, and
        // the checks below would have no meaning.
        FAIL() << "no error";
    }
    catch (const InputError& e)
    {
        EXPECT_EQ(e.getFile(), "broken.material");
        EXPECT_EQ(e.getLine(), 7);
        // A reverse search from position 0 can match only at the start, so this asks whether the
        // message begins with file, line and reason. Words after "number expected" are free to
        // change.
        EXPECT_EQ(String(e.what()).rfind("broken.material:7: number expected", 0), 0u) << e.what();
    }
    // Fine was correct and stood before the mistake, yet it must be gone as well: a script loads
    // as a whole or not at all.
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("Fine"));
    EXPECT_FALSE(MaterialManager::getSingleton().resourceExists("Broken"));
    // Nor does the registration the section made.
    EXPECT_EQ(Vantle::ShaderGenerator::getSingleton().getMaterialEntry("Fine"), nullptr);

    // A second definition of a loaded material is the script's mistake and keeps the first.
    session.loadMaterialScript(kTwoMaterials, "two.material");
    // The same text under another file name collides on both materials. The origin read afterwards
    // must still be two.material, which shows that the refused script did not overwrite the record
    // of the first.
    EXPECT_THROW(session.loadMaterialScript(kTwoMaterials, "copy.material"), InputError);
    EXPECT_TRUE(MaterialManager::getSingleton().resourceExists("First"));
    EXPECT_EQ(session.getMaterialOrigin("First").file, "two.material");
}

TEST(ToolSession, IterationPerLightNeedsALightTypeOnlyWhenThePassIsLit)
{
    // The generator builds a lit pass iterated per light only for one named light type; an
    // unlit pass has no lights to iterate over and generates as any other.
    Session session(nullSettings());
    // Unlit asks for once_per_light without naming a light type, which is accepted because its
    // lighting is off. Typed leaves lighting at its default and names spot, the one type its
    // passes iterate over.
    const String script = "material Unlit\n"
                          "{\n"
                          "    technique { pass {\n"
                          "        lighting off\n"
                          "        iteration once_per_light\n"
                          "    } }\n"
                          "}\n"
                          "material Typed\n"
                          "{\n"
                          "    technique { pass { iteration 1 per_n_lights 2 spot } }\n"
                          "}\n";
    EXPECT_EQ(session.loadMaterialScript(script, "typed.material"),
              (StringVector{"Unlit", "Typed"}));
    // Loading proves only that the script parses. The rule about light types belongs to
    // generation, so both techniques have to be generated too.
    EXPECT_NE(session.generateTechnique("Unlit"), nullptr);
    EXPECT_NE(session.generateTechnique("Typed"), nullptr);
}

// A table of loads that must fail, run one after another in a single session. A refused load
// therefore has to leave the session fit for the next case.
TEST(ToolSession, FileAndSceneErrors)
{
    Session session(nullSettings());
    const struct
    {
        const char* label;
        // The load is stored as a callable and runs inside the loop's try block. Called while the
        // table is being built, it would throw before a handler was in place. The lambdas hold the
        // session by reference, so it is declared first.
        std::function<void()> load;
        String file;
        int line;
    } cases[] = {
        {"missing file", [&] { session.loadMaterialFile("no/such.material"); }, "no/such.material",
         0},
        {"empty script", [&] { session.loadMaterialScript("// nothing\n", "empty.material"); },
         "empty.material", 1},
        {"script without materials",
         [&] { session.loadMaterialScript("scene S { ambient 1 1 1 }\n", "scene.material"); },
         "scene.material", 0},
        {"unknown light type",
         [&] { session.loadSceneScript("scene S\n{\n    light l { type sideways }\n}\n", "s"); },
         "s", 3},
        {"two scenes", [&] { session.loadSceneScript("scene A { }\nscene B { }\n", "two.scene"); },
         "two.scene", 0},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.load();
            // ADD_FAILURE records the failure and goes on, so one case that loads by mistake does
            // not hide the results of the rest.
            ADD_FAILURE() << c.label << ": no error";
        }
        catch (const InputError& e)
        {
            EXPECT_EQ(e.getFile(), c.file) << c.label << ": " << e.what();
            EXPECT_EQ(e.getLine(), c.line) << c.label << ": " << e.what();
        }
    }
}

TEST(ToolSession, AMaterialWithoutAFixedFunctionTechniqueIsBadInputAtItsDefinition)
{
    Session session(nullSettings());
    session.loadMaterialScript("// programs\n"
                               "material Programmed\n"
                               "{\n"
                               "    technique { pass { lighting off } }\n"
                               "}\n",
                               "programmed.material");
    // The program is created and attached after loading, so the script itself is valid and the
    // refusal can come only from generateTechnique. With a vertex program of its own, the
    // material's single pass no longer counts as fixed function.
    HighLevelGpuProgramManager::getSingleton().createProgram(
        "Own_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", GPT_VERTEX_PROGRAM);
    MaterialManager::getSingleton()
        .getByName("Programmed")
        ->getTechnique(0)
        ->getPass(0)
        ->setVertexProgram("Own_VS");
    try
    {
        session.generateTechnique("Programmed");
        FAIL() << "no error";
    }
    catch (const InputError& e)
    {
        // The error is raised long after the script was read, so its file and line must come from
        // the origin the session kept for the material.
        EXPECT_EQ(e.getFile(), "programmed.material");
        EXPECT_EQ(e.getLine(), 2);
        EXPECT_NE(String(e.what()).find("no fixed-function technique"), String::npos) << e.what();
    }
}

TEST(ToolSession, DefaultSceneHasATorusAndTwoLights)
{
    Session session(nullSettings());
    const SceneDefinition scene = session.loadDefaultScene();
    // The size is asserted, not just expected, because the lines below index the first object. The
    // lights are guarded the same way.
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].mesh, "torus");
    // The default object names no material, so the scene does not depend on a particular script
    // being loaded.
    EXPECT_TRUE(scene.objects[0].material.empty());
    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights[0].getType(), Light::LT_DIRECTIONAL);
    EXPECT_EQ(scene.lights[1].getType(), Light::LT_POINT);
    EXPECT_GT(scene.ambient.r, 0);
}

TEST(ToolSession, UnusableSettingsAreBadInput)
{
    SessionSettings noLibrary = nullSettings();
    noLibrary.mediaFolder = VeskTest::scratchFolder("no-media").string();
    // Braces are needed here: Session(noLibrary) as a statement would declare a variable called
    // noLibrary instead of building a session from the settings.
    EXPECT_THROW(Session{noLibrary}, InputError);

    SessionSettings missingFolder = nullSettings();
    missingFolder.resourceFolders.push_back("no/such/folder");
    EXPECT_THROW(Session{missingFolder}, InputError);

    // A failed start leaves room for the next session.
    Session session(nullSettings());
    // While one session lives, a second cannot start even with good settings. The settings are not
    // at fault, so the expected type is Exception and not the InputError of the two cases above.
    EXPECT_THROW(Session{nullSettings()}, Exception);
}

// Separators, spaces and tabs each become an underscore, and so does a dot at the start, while
// later dots stay. In "../../etc/passwd" the first dot and the three slashes are replaced, which
// gives "_._.._etc_passwd". An empty name becomes "_", so there is still something to call the
// file.
TEST(ToolFiles, NamesFromScriptsStayInTheirFolder)
{
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"Showcase/Lit", "Showcase_Lit"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"", "_"},
        {"a b\tc", "a_b_c"},
        {"Plain-Name_1.0", "Plain-Name_1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeFileName(c.name), c.file) << c.name;

    // A long name keeps its beginning and a hash of the whole: short enough for any suffix the
    // tool appends within a file name's 255 bytes, and distinct from its long neighbours.
    const String longName(400, 'm');
    const String safe = sanitizeFileName(longName);
    EXPECT_EQ(safe.size(), MAX_SAFE_NAME_BYTES);
    EXPECT_TRUE(safe.starts_with(String(100, 'm'))) << safe;
    EXPECT_EQ(sanitizeFileName(longName), safe);
    // The two names agree in their first 400 bytes, so cutting alone would give both the same
    // file. The hash covers the whole name and keeps them apart.
    EXPECT_NE(sanitizeFileName(longName + "2"), safe);
    // A name of exactly the maximum length is kept as it is; shortening starts one byte later.
    EXPECT_EQ(sanitizeFileName(String(MAX_SAFE_NAME_BYTES, 'm')), String(MAX_SAFE_NAME_BYTES, 'm'));
}

TEST(ToolFiles, TextFilesAreWhole)
{
    const std::filesystem::path folder = VeskTest::scratchFolder("files");
    const String path = (folder / "a.txt").string();
    writeTextFile(path, "first");
    writeTextFile(path, "second");
    EXPECT_EQ(VeskTest::readText(path), "second");
    // The distance between the two iterators is the number of entries in the folder. One entry
    // means that neither write left a temporary file beside a.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    // The folder "no" was not created: writeTextFile reports a missing parent instead of making
    // it. The next line asks for a folder below a.txt, which is a regular file and cannot hold
    // one.
    EXPECT_THROW(writeTextFile((folder / "no" / "b.txt").string(), "x"), InputError);
    EXPECT_THROW(prepareOutputFolder(path + "/sub"), InputError);
}

TEST(ToolFiles, AStagedBatchLandsWholeOrNotAtAll)
{
    const std::filesystem::path folder = VeskTest::scratchFolder("staged");
    // Directory iteration has no fixed order, so the names are sorted before they are compared or
    // indexed.
    auto names = [&]
    {
        std::vector<String> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const String first = (folder / "a.txt").string();
    const String second = (folder / "b.txt").string();
    writeTextFile(first, "earlier");
    {
        // This batch goes out of scope without a commit. Its destructor has to remove both
        // temporaries and leave the earlier a.txt untouched.
        StagedFiles batch;
        batch.stage(first, "new a");
        batch.stage(second, "new b");
        // Until the commit, the staged files are temporaries the engine's writer knows, so one
        // a killed run left behind is removed by the next write into the folder.
        const std::vector<String> staged = names();
        // The three entries are the old a.txt and two temporaries, whose names sort ahead of it.
        // That is why the first two positions are the ones checked.
        ASSERT_EQ(staged.size(), 3u);
        EXPECT_TRUE(FileSystem::isTemporaryName(staged[0])) << staged[0];
        EXPECT_TRUE(FileSystem::isTemporaryName(staged[1])) << staged[1];
    }
    EXPECT_EQ(names(), std::vector<String>{"a.txt"});
    EXPECT_EQ(VeskTest::readText(first), "earlier");

    // The same two files again, this time committed: a.txt is replaced, b.txt is created, and no
    // temporary remains in the listing.
    StagedFiles batch;
    batch.stage(first, "new a");
    batch.stage(second, "new b");
    batch.commit();
    EXPECT_EQ(names(), (std::vector<String>{"a.txt", "b.txt"}));
    EXPECT_EQ(VeskTest::readText(first), "new a");
    EXPECT_EQ(VeskTest::readText(second), "new b");
}

TEST(ToolFiles, DependencyFilesEscapeWhatMakeWouldSplit)
{
    // Make splits names at spaces, starts a comment at # and expands $. So a space and a # gain a
    // backslash and $ is doubled. Each dependency gets its own line, joined to the one before by a
    // backslash at the line's end.
    EXPECT_EQ(formatDepfile("out/manifest.json", {"my materials/a#1.material", "price$.scene"}),
              "out/manifest.json: \\\n  my\\ materials/a\\#1.material \\\n  price$$.scene\n");
    EXPECT_EQ(formatDepfile("t", {}), "t:\n");
}

TEST(ToolVerdict, EveryChannelWithinTheMaximumAndPsnrAtLeastTheMinimum)
{
    // The default thresholds are used unchanged. The table pins them from both sides: an error of
    // 4 passes and 5 fails, a PSNR of 40.0 passes and 39.9 fails. Identical images have an
    // infinite PSNR and pass, and the fourth channel counts like the others.
    const ComparisonThresholds thresholds;
    const struct
    {
        std::array<uint8, 4> maxError;
        double psnr;
        bool passed;
    } cases[] = {
        {{0, 0, 0, 0}, std::numeric_limits<double>::infinity(), true},
        {{4, 4, 4, 4}, 40.0, true},
        {{5, 0, 0, 0}, 60.0, false},
        {{0, 0, 0, 5}, 60.0, false},
        {{1, 1, 1, 1}, 39.9, false},
    };
    for (const auto& c : cases)
    {
        ImageDifference difference;
        difference.maxError = c.maxError;
        difference.psnr = c.psnr;
        // The casts print the errors as numbers; streamed as uint8 they would come out as
        // characters. Channels 0 and 3 are shown because those are the ones the table varies
        // alone.
        EXPECT_EQ(meetsThresholds(difference, thresholds), c.passed)
            << int(c.maxError[0]) << " " << int(c.maxError[3]) << " " << c.psnr;
    }
}

TEST(ToolSession, AMaterialTheGeneratorRefusesLeavesTheOthersOfItsScheme)
{
    // Both register with the generator as the script is read; the first one's vertex-bound
    // texture unit makes the generator throw while building it.
    Session session(nullSettings());
    session.loadMaterialScript("material Refused\n{\n    technique\n    {\n        pass\n"
                               "        {\n            texture_unit { binding_type vertex }\n"
                               "            vantle_system { lighting_stage ffp }\n        }\n"
                               "    }\n}\n"
                               "material Fine\n{\n    technique\n    {\n        pass\n        {\n"
                               "            vantle_system { lighting_stage ffp }\n        }\n"
                               "    }\n}\n",
                               "two.material");
    // Fine is generated first, while Refused is already registered in the same scheme, so the bad
    // neighbour must not spoil the build.
    EXPECT_NE(session.generateTechnique("Fine"), nullptr);
    // The second attempt must fail with the same message as the first. A generator left half
    // changed by the first throw could answer differently.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            session.generateTechnique("Refused");
            ADD_FAILURE() << "no error";
        }
        catch (const Exception& e)
        {
            EXPECT_EQ(e.getDescription(),
                      "FFP Texture unit does not support vertex texture fetch !!!");
        }
    }
    // After two refusals the scheme as a whole must still validate.
    EXPECT_TRUE(
        Vantle::ShaderGenerator::getSingleton().validateScheme(session.getDestinationScheme()));
}
