// The vantle_system section of a pass: which stages its lines put into the pass's custom render
// state, the scheme it registers the material in, what is ignored, and the errors reported.

#include "ScriptSectionTestSupport.h"

#include "VeskShaderFFPFog.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

#include "VeskGpuProgram.h"

using namespace Vesk;
using namespace Vesk::Vantle;
using VantleTest::kDstScheme;

namespace
{
class ScriptSectionTest : public VantleTest::ScriptSectionTest
{
};

struct ReportedError
{
    uint32 code;
    int line;
    bool operator==(const ReportedError&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ReportedError& error)
{
    return os << "code " << error.code << " at line " << error.line;
}

TEST_F(ScriptSectionTest, EachLineBecomesATemplateOrAnError)
{
    struct Case
    {
        const char* name;
        const char* section;
        std::vector<String> types;
        std::vector<ReportedError> errors;
    };
    // The section's first line is line 10 of the script.
    const Case cases[] = {
        {"ffp lighting", "lighting_stage ffp", {"FFP_Lighting"}, {}},
        {"per-pixel lighting", "lighting_stage per_pixel", {"SGX_PerPixelLighting"}, {}},
        {"every ffp line in order",
         "fog_stage ffp\ntransform_stage ffp\ncolour_stage ffp\ntexturing_stage ffp",
         {"FFP_Fog", "FFP_Transform", "FFP_Colour", "FFP_Texturing"},
         {}},
        {"application factory", "test_stage 7", {"Test_Scripted"}, {}},
        {"shadow split points", "integrated_pssm4 1 20 100 400", {"SGX_IntegratedPSSM3"}, {}},
        {"shadow split points not four reals",
         "integrated_pssm4 1 20 100\nintegrated_pssm4 1 20 far 400",
         {},
         {{7, 10}, {7, 11}}},
        // No factory takes two values unless the first is normal_map.
        {"per-pixel with an extra word", "lighting_stage per_pixel extra", {}, {}},
        {"unknown property", "shiny_stage on\nlighting_stage FFP", {}, {}},
        {"a bad line leaves the rest",
         "light_count 1 2\ncolour_stage ffp",
         {"FFP_Colour"},
         {{7, 10}}},
        {"light counts are not three integers",
         "light_count 1 2 3 4\nlight_count 1 x 2\nlight_count",
         {},
         {{7, 10}, {7, 11}, {7, 12}}},
        // A nested object goes back to the engine, which knows none of that name here.
        {"nested object", "extras\n{\n}\nlighting_stage ffp", {"FFP_Lighting"}, {{5, 10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        compile(materialScript("Section", {"      lighting on\n      vantle_system\n      {\n" +
                                           String(c.section) + "\n      }\n"}));
        std::vector<ReportedError> reported;
        for (const ScriptCompiler::Error& error : errors())
        {
            reported.push_back({error.code, error.line});
            EXPECT_EQ(error.file, "section.material");
            if (error.code == ScriptCompiler::CE_INVALIDPARAMETERS)
            {
                EXPECT_EQ(error.message, "");
            }
        }
        EXPECT_EQ(reported, c.errors);
        EXPECT_EQ(templateTypes("Section"), c.types);
        generator().removeAllShaderBasedTechniques("Section");
        MaterialManager::getSingleton().remove("Section");
    }
}

TEST_F(ScriptSectionTest, SettingsOfTheLinesReachTheTemplates)
{
    compile(materialScript("Settings", {"      vantle_system\n      {\n        fog_stage ffp "
                                        "per_pixel\n        test_stage 3\n        light_count 2 "
                                        "1 0\n      }\n",
                                        "      vantle_system { fog_stage ffp }\n"}));
    ASSERT_TRUE(errors().empty()) << ScriptCompiler::formatError(errors().front());

    RenderState* first = customRenderState("Settings", 0);
    ASSERT_NE(first, nullptr);
    const SubRenderStateList& stages = first->getTemplateSubRenderStateList();
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(static_cast<FFPFog*>(stages[0])->getCalcMode(), FFPFog::CM_PER_PIXEL);
    EXPECT_EQ(static_cast<VantleTest::TestStage*>(stages[1])->setting, 3);
    int counts[3];
    first->getLightCount(counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(first->getLightCountAutoUpdate());

    // The second pass's section is its own; without a fog mode the stage keeps its default.
    RenderState* second = customRenderState("Settings", 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getTemplateSubRenderStateList().size(), 1u);
    EXPECT_EQ(static_cast<FFPFog*>(second->getTemplateSubRenderStateList()[0])->getCalcMode(),
              FFPFog::CM_PER_VERTEX);
    EXPECT_TRUE(second->getLightCountAutoUpdate());
}

TEST_F(ScriptSectionTest, TheSectionNameIsTheDestinationScheme)
{
    compile(materialScript("Named", {"      vantle_system Mobile { lighting_stage ffp }\n"}) +
            materialScript("Unnamed", {"      vantle_system { lighting_stage ffp }\n"}));
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(templateTypes("Named", 0, "Mobile"), std::vector<String>{"FFP_Lighting"});
    EXPECT_EQ(templateTypes("Named", 0, kDstScheme), std::vector<String>{"(none)"});
    EXPECT_EQ(templateTypes("Unnamed", 0, kDstScheme), std::vector<String>{"FFP_Lighting"});
    const auto* techEntry = generator().getMaterialEntry("Named")->getTechniqueList().front();
    EXPECT_EQ(techEntry->getSourceTechniqueSchemeName(), MaterialManager::DEFAULT_SCHEME_NAME);
    EXPECT_EQ(techEntry->getDestinationTechniqueSchemeName(), "Mobile");
}

TEST_F(ScriptSectionTest, TheSourceSchemeIsTheTechniquesEvenWhenNamedAfterThePass)
{
    // The scheme line follows the pass: the section still belongs to its own technique, not to
    // the later technique of the default scheme, as it does once exported (scheme first).
    compile("material Late\n{\n  technique\n  {\n    pass\n    {\n"
            "      vantle_system { lighting_stage ffp }\n    }\n    scheme Other\n  }\n"
            "  technique\n  {\n    pass\n    {\n    }\n  }\n}\n");
    ASSERT_TRUE(errors().empty());
    const auto* techEntry = generator().getMaterialEntry("Late")->getTechniqueList().front();
    EXPECT_EQ(techEntry->getSourceTechniqueSchemeName(), "Other");
}

TEST_F(ScriptSectionTest, SectionsThatCannotApplyAreIgnoredSilently)
{
    // Outside a pass: in a technique block.
    compile("material InTechnique\n{\n  technique\n  {\n    vantle_system { light_count 1 }\n"
            "    pass\n    {\n    }\n  }\n}\n");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(generator().getMaterialEntry("InTechnique"), nullptr);

    // A destination scheme the material already maps from another source scheme: the second
    // technique's section is skipped whole, its bad line included.
    compile("material Taken\n{\n  technique\n  {\n    pass\n    {\n"
            "      vantle_system { lighting_stage ffp }\n    }\n  }\n"
            "  technique\n  {\n    scheme Other\n    pass\n    {\n"
            "      vantle_system { light_count 1\n colour_stage ffp }\n    }\n  }\n}\n");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(generator().getMaterialEntry("Taken")->getTechniqueList().size(), 1u);
    EXPECT_EQ(templateTypes("Taken"), std::vector<String>{"FFP_Lighting"});
}

TEST_F(ScriptSectionTest, ValidationGeneratesWhatTheSectionAsks)
{
    compile(materialScript(
        "Foggy", {"      lighting on\n      vantle_system { fog_stage ffp per_pixel }\n"}));
    ASSERT_TRUE(errors().empty());
    SceneManager scene("Scene");
    scene.setFog(FOG_EXP, ColourValue::White, 0.1f);
    generator().addSceneManager(&scene);
    ASSERT_TRUE(generator().validateScheme(kDstScheme));
    Technique* generated = generatedTechnique("Foggy");
    ASSERT_NE(generated, nullptr);
    const String source = generated->getPass(0)->getFragmentProgram()->getSource();
    EXPECT_NE(source.find("FFP_PixelFog_Exp"), String::npos) << source;
    generator().removeSceneManager(&scene);
}
} // namespace
