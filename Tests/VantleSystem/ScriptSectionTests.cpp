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
// Compiles small material scripts through the engine's script compiler and checks what their
// vantle_system sections leave behind in the shader generator. The fixture's helpers build the
// script text, compile it, and read back the compiler's error list and the stage types of a pass's
// custom render state. Line-level cases run through a table that compares both results and clears
// the material after each case. The remaining tests use whole scripts and look at stage settings,
// source and destination schemes, skipped sections and the program finally generated. Errors are
// held by the shared script compiler, so a test reads them after its own compile and before the
// next one.
class ScriptSectionTest : public VantleTest::ScriptSectionTest
{
};

// The comparable part of a compiler error. The file name is left out because it is the same for
// all cases of a table and is checked separately.
struct ReportedError
{
    uint32 code;
    int line;
    String message;
    // Compares code, line and message exactly, so a reworded message fails the tables as surely as
    // a wrong line does.
    bool operator==(const ReportedError&) const = default;
};

// Lets GoogleTest print expected and reported errors readably when a comparison fails. It is found
// through the namespace of ReportedError, so it has to stay in the same one.
std::ostream& operator<<(std::ostream& os, const ReportedError& error)
{
    return os << "code " << error.code << " at line " << error.line << ": " << error.message;
}

/// The stages a section of the lines gives its pass, and the errors the script reports (the
/// section's first line is line 10).
class SectionLineTest : public ScriptSectionTest
{
protected:
    // One row of a table, an aggregate filled in member order.
    struct Case
    {
        const char* name;
        const char* section;
        // The expected template types in list order. An empty list means that the pass has a
        // custom render state without templates, which differs from the "(none)" given when there
        // is no render state at all.
        std::vector<String> types;
        // The expected errors in the order reported; empty means that the section must compile
        // without any.
        std::vector<ReportedError> errors;
    };

    void expectCases(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases)
        {
            // Names the row in failure messages, since all rows share the same checks.
            SCOPED_TRACE(c.name);
            compile(materialScript("Section", {"      lighting on\n      vantle_system\n      {\n" +
                                               String(c.section) + "\n      }\n"}));
            std::vector<ReportedError> reported;
            for (const ScriptCompiler::Error& error : errors())
            {
                reported.push_back({error.code, error.line, error.message});
                // This is the source name that compile passes by default.
                EXPECT_EQ(error.file, "section.material");
            }
            // These checks are non-fatal on purpose of the loop: a failing row still reaches the
            // removals below, and the rows after it still run.
            EXPECT_EQ(reported, c.errors);
            EXPECT_EQ(templateTypes("Section"), c.types);
            // The next row compiles a material of the same name, so both the generator's entry and
            // the material itself are removed first. Otherwise stages of one row could show up in
            // the next.
            generator().removeAllShaderBasedTechniques("Section");
            MaterialManager::getSingleton().remove("Section");
        }
    }
};

// Covers the accepted lines, by stage word and by type name. The templates keep the order of the
// lines, not an order of the stages: fog written first is listed first.
TEST_F(SectionLineTest, EachStageLineBecomesATemplate)
{
    expectCases({
        {"ffp lighting", "lighting_stage ffp", {"FFP_Lighting"}, {}},
        {"per-pixel lighting", "lighting_stage per_pixel", {"SGX_PerPixelLighting"}, {}},
        {"normal-map lighting",
         "lighting_stage normal_map rocks.png",
         {"SGX_NormalMapLighting"},
         {}},
        {"every ffp line in order",
         "fog_stage ffp\ntransform_stage ffp\ncolour_stage ffp\ntexturing_stage ffp",
         {"FFP_Fog", "FFP_Transform", "FFP_Colour", "FFP_Texturing"},
         {}},
        // A stage's type name stands for its word.
        {"type names in place of the stage words",
         "transform_stage FFP_Transform\ncolour_stage FFP_Colour\nlighting_stage FFP_Lighting\n"
         "texturing_stage FFP_Texturing\nfog_stage FFP_Fog per_pixel",
         {"FFP_Transform", "FFP_Colour", "FFP_Lighting", "FFP_Texturing", "FFP_Fog"},
         {}},
        {"extension type names",
         "lighting_stage SGX_PerPixelLighting\nlighting_stage SGX_NormalMapLighting rocks.png",
         {"SGX_PerPixelLighting", "SGX_NormalMapLighting"},
         {}},
        {"application factory", "test_stage 7", {"Test_Scripted"}, {}},
        {"shadow split points", "integrated_pssm4 1 20 100 400", {"SGX_IntegratedPSSM3"}, {}},
    });
}

TEST_F(SectionLineTest, UnknownPropertiesAndStageWordsAreErrorsWithTheClosestValidOne)
{
    // The list of choices that the lighting_stage messages quote, each word followed by its type
    // name.
    const String lightingStages = "ffp (FFP_Lighting), per_pixel (SGX_PerPixelLighting) or "
                                  "normal_map (SGX_NormalMapLighting)";
    expectCases({
        {"mistyped property",
         "light_cuont 1 0 0",
         {},
         {{10, 10,
           "'light_cuont' is not a property of vantle_system; did you mean 'light_count'?"}}},
        {"unknown property",
         "shiny_stage on",
         {},
         {{10, 10, "'shiny_stage' is not a property of vantle_system"}}},
        {"a type name as the property",
         "FFP_Fog",
         {},
         {{10, 10,
           "'FFP_Fog' is not a property of vantle_system; did you mean 'fog_stage FFP_Fog'?"}}},
        {"mistyped stage word",
         "lighting_stage per_pixle",
         {},
         {{7, 10,
           "'lighting_stage': 'per_pixle' is not " + lightingStages +
               "; did you mean 'per_pixel'?"}}},
        {"mistyped type name",
         "lighting_stage SGX_PerPixelLightng",
         {},
         {{7, 10,
           "'lighting_stage': 'SGX_PerPixelLightng' is not " + lightingStages +
               "; did you mean 'SGX_PerPixelLighting'?"}}},
        // Words are compared exactly.
        {"stage word in capitals",
         "transform_stage FFP",
         {},
         {{7, 10, "'transform_stage': 'FFP' is not ffp (FFP_Transform)"}}},
        {"type name under another keyword",
         "fog_stage FFP_Lighting",
         {},
         {{7, 10,
           "'fog_stage': 'FFP_Lighting' is not ffp (FFP_Fog); did you mean 'lighting_stage "
           "FFP_Lighting'?"}}},
        {"keyword without its stage",
         "lighting_stage",
         {},
         {{3, 10, "'lighting_stage': needs its stage: " + lightingStages}}},
        {"a bad line leaves the rest",
         "lighting_stage per_pixle\ncolour_stage ffp",
         {"FFP_Colour"},
         {{7, 10,
           "'lighting_stage': 'per_pixle' is not " + lightingStages +
               "; did you mean 'per_pixel'?"}}},
        // A nested object goes back to the engine, which knows none of that name here.
        {"nested object",
         "extras\n{\n}\nlighting_stage ffp",
         {"FFP_Lighting"},
         {{5, 10, "no object 'extras' in 'vantle_system'; the block is skipped"}}},
    });
}

TEST_F(SectionLineTest, ValuesThatDoNotFitAreErrorsAndGiveNoStage)
{
    // A row with several bad lines expects one error for each, at that line's own number, so one
    // fault does not hide the next. Messages repeat the stage as the script wrote it, word or type
    // name. Missing values are named by position: "1 20 100" fills three of the four split points,
    // so the third split's far distance is reported. The last normal map line has texture, space,
    // coordinate set, filter, anisotropy and bias, which makes "more" the seventh value where six
    // are allowed.
    expectCases({
        {"fog mode mistyped",
         "fog_stage ffp per_pixl",
         {},
         {{7, 10,
           "'fog_stage ffp': 'per_pixl' is not a calculation mode (per_vertex or per_pixel); did "
           "you mean 'per_pixel'?"}}},
        {"fog mode in capitals",
         "fog_stage FFP_Fog PER_PIXEL",
         {},
         {{7, 10,
           "'fog_stage FFP_Fog': 'PER_PIXEL' is not a calculation mode (per_vertex or "
           "per_pixel)"}}},
        {"values after the stage word",
         "lighting_stage per_pixel extra\ncolour_stage ffp 1\nfog_stage ffp per_pixel per_vertex",
         {},
         {{2, 10, "'lighting_stage per_pixel': takes no values, has 1"},
          {2, 11, "'colour_stage ffp': takes no values, has 1"},
          {2, 12, "'fog_stage ffp': takes at most 1 value, has 2"}}},
        {"normal map without its texture",
         "lighting_stage normal_map",
         {},
         {{3, 10,
           "'lighting_stage normal_map': needs 1 value, has 0; the texture name is missing"}}},
        {"normal map values",
         "lighting_stage normal_map rocks.png tangent_spce\n"
         "lighting_stage normal_map rocks.png object_space x\n"
         "lighting_stage normal_map rocks.png object_space 1 trilinaer\n"
         "lighting_stage normal_map rocks.png object_space 1 trilinear -3\n"
         "lighting_stage SGX_NormalMapLighting rocks.png object_space 1 trilinear 8 y\n"
         "lighting_stage normal_map rocks.png object_space 1 trilinear 8 0 more",
         {},
         {{7, 10,
           "'lighting_stage normal_map': 'tangent_spce' is not a normal map space (tangent_space "
           "or object_space); did you mean 'tangent_space'?"},
          {1, 11,
           "'lighting_stage normal_map': 'x' is not a texture coordinate set (a whole number of 0 "
           "or more)"},
          {7, 12,
           "'lighting_stage normal_map': 'trilinaer' is not a filter (none, bilinear, trilinear or "
           "anisotropic); did you mean 'trilinear'?"},
          {1, 13,
           "'lighting_stage normal_map': '-3' is not a maximum anisotropy (a whole number of 0 or "
           "more)"},
          {1, 14, "'lighting_stage SGX_NormalMapLighting': 'y' is not a mipmap bias (a number)"},
          {2, 15, "'lighting_stage normal_map': takes at most 6 values, has 7"}}},
        // Split points and light counts report every fault as invalid parameters.
        {"shadow split points",
         "integrated_pssm4 1 20 100\nintegrated_pssm4 1 20 far 400\nintegrated_pssm4 1 2 3 4 5",
         {},
         {{7, 10,
           "'integrated_pssm4': needs 4 values, has 3; the far distance of the third split is "
           "missing"},
          {7, 11, "'integrated_pssm4': 'far' is not a far distance of the second split (a number)"},
          {7, 12, "'integrated_pssm4': takes 4 values, has 5"}}},
        {"light counts",
         "light_count 1 2 3 4\nlight_count 1 x 2\nlight_count\nlight_count 1 0 -1",
         {},
         {{7, 10, "'light_count': takes 3 values, has 4"},
          {7, 11,
           "'light_count': 'x' is not a directional light count (a whole number of 0 or more)"},
          {7, 12, "'light_count': needs 3 values, has 0; the point light count is missing"},
          {7, 13, "'light_count': '-1' is not a spot light count (a whole number of 0 or more)"}}},
    });
}

TEST_F(SectionLineTest, AStageWhoseFactoryIsGoneIsAnError)
{
    // The pointer is kept from before the removal, because it is needed to register the same
    // factory again at the end.
    SubRenderStateFactory* fog = generator().getSubRenderStateFactory(FFPFog::Type);
    generator().removeSubRenderStateFactory(fog);
    // The word ffp is valid here, so the error concerns the missing factory and not the line's
    // spelling.
    expectCases({{"fog without its factory",
                  "fog_stage ffp",
                  {},
                  {{6, 10, "'fog_stage': no factory of the stage FFP_Fog is registered"}}}});
    // Restores the generator's set of factories. The table's checks are non-fatal, so a mismatch
    // above does not skip this.
    generator().addSubRenderStateFactory(fog);
}

TEST_F(ScriptSectionTest, SettingsOfTheLinesReachTheTemplates)
{
    // Two passes with different sections show that settings stay with their own pass. The second
    // section is written on one line, which the compiler accepts as well.
    compile(materialScript("Settings", {"      vantle_system\n      {\n        fog_stage ffp "
                                        "per_pixel\n        test_stage 3\n        light_count 2 "
                                        "1 0\n      }\n",
                                        "      vantle_system { fog_stage ffp }\n"}));
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list.
    ASSERT_TRUE(errors().empty()) << ScriptCompiler::formatError(errors().front());

    RenderState* first = customRenderState("Settings", 0);
    ASSERT_NE(first, nullptr);
    const SubRenderStateList& stages = first->getTemplateSubRenderStateList();
    // Three lines give two templates, since light_count sets the render state itself and adds no
    // stage. The check is fatal because the indexing and unchecked casts below rely on the size
    // and on the line order.
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(static_cast<FFPFog*>(stages[0])->getCalcMode(), FFPFog::CM_PER_PIXEL);
    EXPECT_EQ(static_cast<VantleTest::TestStage*>(stages[1])->setting, 3);
    int counts[3];
    first->getLightCount(counts);
    // The counts come in the order point, directional, spot, so "light_count 2 1 0" reads back as
    // 2, 1, 0.
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 1, 0}));
    // Counts given by the script switch off the automatic update, which would otherwise replace
    // them with those of the scene's lights.
    EXPECT_FALSE(first->getLightCountAutoUpdate());

    // The second pass's section is its own; without a fog mode the stage keeps its default.
    RenderState* second = customRenderState("Settings", 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getTemplateSubRenderStateList().size(), 1u);
    EXPECT_EQ(static_cast<FFPFog*>(second->getTemplateSubRenderStateList()[0])->getCalcMode(),
              FFPFog::CM_PER_VERTEX);
    // This pass has no light_count line, so its counts still follow the scene.
    EXPECT_TRUE(second->getLightCountAutoUpdate());
}

TEST_F(ScriptSectionTest, TheSectionNameIsTheDestinationScheme)
{
    // Both materials are in one script, so the named and the unnamed section are handled in the
    // same compile.
    compile(materialScript("Named", {"      vantle_system Mobile { lighting_stage ffp }\n"}) +
            materialScript("Unnamed", {"      vantle_system { lighting_stage ffp }\n"}));
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(templateTypes("Named", 0, "Mobile"), std::vector<String>{"FFP_Lighting"});
    // The other material's section uses this scheme, so "(none)" here means that Named has no
    // entry in it, not that the scheme is unknown.
    EXPECT_EQ(templateTypes("Named", 0, kDstScheme), std::vector<String>{"(none)"});
    EXPECT_EQ(templateTypes("Unnamed", 0, kDstScheme), std::vector<String>{"FFP_Lighting"});
    const auto* techEntry = generator().getMaterialEntry("Named")->getTechniqueList().front();
    // The technique has no scheme line, so its source is the engine's default scheme; the
    // section's name affects the destination alone.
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
    // While the pass is being read, the technique's scheme line has not been reached. A source
    // scheme settled at that moment would come out as the default one.
    EXPECT_EQ(techEntry->getSourceTechniqueSchemeName(), "Other");
}

TEST_F(ScriptSectionTest, SectionsThatCannotApplyAreIgnoredSilently)
{
    // Outside a pass: in a technique block.
    compile("material InTechnique\n{\n  technique\n  {\n    vantle_system { light_count 1 }\n"
            "    pass\n    {\n    }\n  }\n}\n");
    // "light_count 1" has too few values and would be an error inside a pass, so an empty list
    // shows that the section's lines were not read.
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(generator().getMaterialEntry("InTechnique"), nullptr);

    // A destination scheme the material already maps from another source scheme: the second
    // technique's section is skipped whole, its bad line included.
    compile("material Taken\n{\n  technique\n  {\n    pass\n    {\n"
            "      vantle_system { lighting_stage ffp }\n    }\n  }\n"
            "  technique\n  {\n    scheme Other\n    pass\n    {\n"
            "      vantle_system { light_count 1\n colour_stage ffp }\n    }\n  }\n}\n");
    EXPECT_TRUE(errors().empty());
    // One entry remains, the first technique's mapping; the second neither replaced it nor added
    // its own.
    EXPECT_EQ(generator().getMaterialEntry("Taken")->getTechniqueList().size(), 1u);
    // FFP_Colour is absent, so the skipped section did not add its valid line to the first
    // technique's render state either.
    EXPECT_EQ(templateTypes("Taken"), std::vector<String>{"FFP_Lighting"});
}

TEST_F(ScriptSectionTest, ValidationGeneratesWhatTheSectionAsks)
{
    // The section asks only for fog per pixel; the pass sets no fog of its own.
    compile(materialScript(
        "Foggy", {"      lighting on\n      vantle_system { fog_stage ffp per_pixel }\n"}));
    ASSERT_TRUE(errors().empty());
    SceneManager scene("Scene");
    // The scene supplies the fog formula, and the exponential mode decides which function the
    // generated program calls.
    scene.setFog(FOG_EXP, ColourValue::White, 0.1f);
    generator().addSceneManager(&scene);
    // Generates the technique directly, without rendering a frame, and has to come after the scene
    // is registered so that its fog is taken into account.
    ASSERT_TRUE(generator().validateScheme(kDstScheme));
    Technique* generated = generatedTechnique("Foggy");
    ASSERT_NE(generated, nullptr);
    const String source = generated->getPass(0)->getFragmentProgram()->getSource();
    // The call being in the fragment program shows that per_pixel took effect, and its _Exp ending
    // that the scene's mode did.
    EXPECT_NE(source.find("FFP_PixelFog_Exp"), String::npos) << source;
    // The scene is a local object, so the generator has to let go of it before it is destroyed at
    // the end of the test.
    generator().removeSceneManager(&scene);
}
} // namespace
