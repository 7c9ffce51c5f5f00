// Export of materials with the generator's listener: generated techniques are left out and each
// built source pass gets its vantle_system section back, which reads in again as it was.

#include "ScriptSectionTestSupport.h"

#include "VeskException.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;

namespace
{
// Adds building to the script fixture. The tests compile a material text, let the generator build
// its scheme, and compare the exported text as a whole or in part.
class MaterialExportTest : public VantleTest::ScriptSectionTest
{
protected:
    /// Compiles and builds: only built techniques have pass entries to export.
    void compileAndValidate(const String& text, const String& scheme = kDstScheme)
    {
        // A failed ASSERT in this helper returns from the helper only, and the calling test goes
        // on. When several checks fail, look at the first one.
        compile(text);
        // The message is put together only when the check fails. front() is therefore not called
        // on an empty list.
        ASSERT_TRUE(errors().empty()) << ScriptCompiler::formatError(errors().front());
        ASSERT_TRUE(generator().validateScheme(scheme));
    }
};

TEST_F(MaterialExportTest, SourcePassesGetTheirSectionAndGeneratedTechniquesAreLeftOut)
{
    compileAndValidate(materialScript(
        "Exported", {"      diffuse 1 0 0\n      vantle_system\n      {\n        test_stage 4\n"
                     "        fog_stage ffp per_pixel\n        light_count 1 0 0\n      }\n",
                     "      diffuse 1 0 0\n"}));
    // The source technique and the one generated from it. The export below shows a single
    // technique, so it is the generated one that was left out.
    ASSERT_EQ(material("Exported")->getNumTechniques(), 2);

    // The second pass has no custom render state: its section is empty. Fixed light counts
    // follow the stages.
    EXPECT_EQ(exportWithListener({"Exported"}), "material Exported\n{\n"
                                                "\ttechnique\n\t{\n"
                                                "\t\tpass\n\t\t{\n"
                                                "\t\t\tdiffuse 1 0 0\n"
                                                "\t\t\tvantle_system\n\t\t\t{\n"
                                                "\t\t\t\ttest_stage 4\n"
                                                "\t\t\t\tfog_stage ffp per_pixel\n"
                                                "\t\t\t\tlight_count 1 0 0\n"
                                                "\t\t\t}\n"
                                                "\t\t}\n"
                                                "\t\tpass\n\t\t{\n"
                                                "\t\t\tdiffuse 1 0 0\n"
                                                "\t\t\tvantle_system\n\t\t\t{\n"
                                                "\t\t\t}\n"
                                                "\t\t}\n"
                                                "\t}\n"
                                                "}\n");
}

// The stages come out in the order in which the render state holds them, here the order of the
// script: lighting before fog.
TEST_F(MaterialExportTest, StageLinesAreWrittenInTemplateOrder)
{
    compileAndValidate(materialScript(
        "PerPixel", {"      vantle_system\n      {\n        lighting_stage per_pixel\n"
                     "        fog_stage ffp per_pixel\n      }\n"}));
    const String exported = exportWithListener({"PerPixel"});
    EXPECT_NE(exported.find("\t\t\tvantle_system\n\t\t\t{\n\t\t\t\tlighting_stage per_pixel\n"
                            "\t\t\t\tfog_stage ffp per_pixel\n\t\t\t}\n"),
              String::npos)
        << exported;
}

TEST_F(MaterialExportTest, WhatIsNotBuiltOrHasNoFactoryIsNotWritten)
{
    // Compiled without validateScheme(), so the render state exists while the pass has no entry
    // yet.
    compile(materialScript("Unbuilt", {"      vantle_system { test_stage 1 }\n"}));
    ASSERT_TRUE(errors().empty());
    // A serializer without the listener gives the reference text. Equal texts mean that the
    // listener adds nothing at all for an unbuilt material, not even an empty section.
    MaterialSerializer plain;
    plain.queueForExport(MaterialManager::getSingleton().getByName("Unbuilt"));
    EXPECT_EQ(exportWithListener({"Unbuilt"}), plain.getQueuedAsString());

    // A template whose factory is no longer registered is skipped.
    ASSERT_TRUE(generator().validateScheme(kDstScheme));
    // The material is built by now, so its pass has an entry, but nobody is left who could write
    // the line of its one template.
    generator().removeSubRenderStateFactory(mScripted);
    // The section itself is still written, with nothing between its braces.
    EXPECT_NE(exportWithListener({"Unbuilt"}).find("\t\t\tvantle_system\n\t\t\t{\n\t\t\t}\n"),
              String::npos);
    // The generated technique is removed first, then the factory is registered again, as it was
    // when the test began.
    generator().removeAllShaderBasedTechniques("Unbuilt");
    generator().addSubRenderStateFactory(mScripted);
}

TEST_F(MaterialExportTest, ASourcePassOfTwoGeneratedTechniquesGetsOneSection)
{
    // One source pass with two sections for two schemes. Each scheme has to be validated for its
    // technique to be built; the helper does that for the default scheme and the next line for
    // Mobile.
    compileAndValidate(materialScript("Twice", {"      vantle_system { test_stage 1 }\n"
                                                "      vantle_system Mobile { test_stage 2 }\n"}));
    ASSERT_TRUE(generator().validateScheme("Mobile"));
    // One source technique and one generated technique for each of the two schemes: 1 + 2 = 3.
    ASSERT_EQ(material("Twice")->getNumTechniques(), 3);
    const String exported = exportWithListener({"Twice"});
    // The inner find gives the first "technique" and the outer one searches from the character
    // after it. Finding nothing there means that only one technique was written.
    EXPECT_EQ(exported.find("technique", exported.find("technique") + 1), String::npos) << exported;
    EXPECT_NE(exported.find("\t\t\tvantle_system\n\t\t\t{\n\t\t\t\ttest_stage 1\n\t\t\t}"),
              String::npos)
        << exported;
    // The value from the Mobile section is not in the export. One pass gets one section, and here
    // it is the default scheme's.
    EXPECT_EQ(exported.find("test_stage 2"), String::npos) << exported;
}

TEST_F(MaterialExportTest, AnExportReadsBackIntoTheDefaultScheme)
{
    compileAndValidate(
        materialScript("Roundtrip", {"      vantle_system Mobile\n      {\n        test_stage 5\n"
                                     "        fog_stage ffp\n      }\n"}),
        "Mobile");
    // The stages belong to Mobile, but the written section bears no scheme name. That is why
    // reading it back puts them into the default scheme.
    const String exported = exportWithListener({"Roundtrip"});
    // The generated techniques and the material both have to go, so that the text read next makes
    // a new material under the same name.
    generator().removeAllShaderBasedTechniques("Roundtrip");
    MaterialManager::getSingleton().remove("Roundtrip");

    compileAndValidate(exported);
    EXPECT_EQ(templateTypes("Roundtrip", 0, kDstScheme),
              (std::vector<String>{"Test_Scripted", "FFP_Fog"}));
    // The scheme the stages came from gets no render state for the new material.
    EXPECT_EQ(templateTypes("Roundtrip", 0, "Mobile"), std::vector<String>{"(none)"});
    // A fog line without a mode is written with the stage's mode.
    EXPECT_NE(exported.find("fog_stage ffp per_vertex"), String::npos) << exported;
    // A second export gives the same text. After the first one has filled in the fog mode, nothing
    // changes any more.
    EXPECT_EQ(exportWithListener({"Roundtrip"}), exported);
}

TEST_F(MaterialExportTest, EverySettingOfTheSectionIsWrittenAndReadsBackTheSame)
{
    // Type names in place of the stage words, a name in quotes, every normal-map value, split
    // points and light counts.
    compileAndValidate(materialScript(
        "Everything",
        {"      lighting on\n      vantle_system\n      {\n"
         "        lighting_stage SGX_NormalMapLighting \"normals_bumps:64\" object_space 1 "
         "trilinear 8 -0.5\n"
         "        fog_stage FFP_Fog per_pixel\n"
         "        integrated_pssm4 0 20 100 400\n"
         "        light_count 2 1 0\n      }\n"}));
    // The type names come out as the stage words: SGX_NormalMapLighting as normal_map and FFP_Fog
    // as ffp. The quotes are gone, because a name with a colon reads back without them.
    const String section = "\t\t\tvantle_system\n\t\t\t{\n"
                           "\t\t\t\tlighting_stage normal_map normals_bumps:64 object_space 1 "
                           "trilinear 8 -0.5\n"
                           "\t\t\t\tfog_stage ffp per_pixel\n"
                           "\t\t\t\tintegrated_pssm4 0 20 100 400\n"
                           "\t\t\t\tlight_count 2 1 0\n"
                           "\t\t\t}\n";
    const String exported = exportWithListener({"Everything"});
    EXPECT_NE(exported.find(section), String::npos) << exported;
    generator().removeAllShaderBasedTechniques("Everything");
    MaterialManager::getSingleton().remove("Everything");

    compileAndValidate(exported);
    // Compares the whole text, so a value lost or changed while the export is read back would show
    // here.
    EXPECT_EQ(exportWithListener({"Everything"}), exported);
    RenderState* renderState = customRenderState("Everything");
    ASSERT_NE(renderState, nullptr);
    int counts[3];
    // The counts come as point, directional, spot, in the order in which the light_count line
    // gives them.
    renderState->getLightCount(counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 1, 0}));
    // Fixed counts switch off the update from the scene. Were it still on, the 2 1 0 of the script
    // would not last.
    EXPECT_FALSE(renderState->getLightCountAutoUpdate());
}

TEST_F(MaterialExportTest, LightCountsThatFollowTheSceneAreNotWritten)
{
    // The section gives no light_count, so the counts are taken from the scene. Writing them would
    // fix them when the export is read again.
    compileAndValidate(materialScript("Following", {"      vantle_system { fog_stage ffp }\n"}));
    const String exported = exportWithListener({"Following"});
    EXPECT_EQ(exported.find("light_count"), String::npos) << exported;
}

TEST_F(MaterialExportTest, APassValueOfAnotherTypeUnderThePassKeyIsAnError)
{
    // The pass has no section and is not built, so nothing of the generator's lies under the key
    // before the test puts its own value there.
    compile(materialScript("Foreign", {""}));
    material("Foreign")->getTechnique(0)->getPass(0)->getUserObjectBindings().setUserAny(
        ShaderGenerator::SGPass::UserKey, Any(3));
    // An int stands where the listener looks for its pass entry. The wrong type has to be reported
    // and not passed over as if the pass had no entry.
    EXPECT_THROW(exportWithListener({"Foreign"}), InvalidParametersException);
}
} // namespace
