// The per-pixel lighting stage: the vertex program carries view-space normal and position, the
// fragment program sums the lighting in group 101; its error, and its script line.

#include "FFPStageTestSupport.h"

#include "VeskShaderExPerPixelLighting.h"

#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"

namespace FFPTests
{
namespace
{
// Builds small render states from fixed-function stages plus the per-pixel lighting stage,
// generates both programs and compares the resulting calls, uniforms and library dependencies with
// exact text. The fixture's pass and render state are the shared input, and a test fills them in
// before stages are added, because the lighting stage reads lights, highlight and tracking from
// them in preAddToRenderState. Generation then turns the stages into call lists whose bracketed
// prefix is group and position. The last two tests skip generation and drive the stage and its
// factory directly.
class PerPixelTest : public FFPStageTest
{
protected:
    // A derived destructor body runs before members and the base fixture are torn down, so the
    // lighting instances go while their factory and the render state still exist.
    ~PerPixelTest() override { mPerPixelFactory.destroyAllInstances(); }

    // The array order is point, directional, spot, so (0, 1, 0) means one directional light.
    // getLightCount reports in the same order.
    void setLightCount(int point, int directional, int spot)
    {
        const int counts[3] = {point, directional, spot};
        mRenderState.setLightCount(counts);
    }

    /// Transform, colour (with the outputs the builder gives an extension lighting stage: none)
    /// and per-pixel lighting.
    PerPixelLighting* addStages()
    {
        // The order matters to callers: the tracked-colour test fetches the colour stage as
        // mStages[1].
        add(create<FFPTransform>(mTransformFactory));
        add(create<FFPColour>(mColourFactory));
        auto* lighting = create<PerPixelLighting>(mPerPixelFactory);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(add(lighting));
        return lighting;
    }

    PerPixelLightingFactory mPerPixelFactory;
};

// Without a highlight the diffuse sum starts from derived_scene_colour, gains the light, and goes
// back through lLocalParam_0 to oColor_0. That replaces the colour written at [100,2].
// lLocalParam_1 stays at zero, so the add in group 300 changes nothing.
TEST_F(PerPixelTest, ADirectionalLightIsSummedInTheFragmentProgram)
{
    setLightCount(0, 1, 0);
    addStages();
    ASSERT_TRUE(generate());
    EXPECT_EQ(vsBody(),
              (Lines{"[100,0] FFP_Transform(worldviewproj_matrix, iPos_0, out oPos_0)",
                     "[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
                     "[200,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
                     "[300,0] SGX_TransformNormal(inverse_transpose_worldview_matrix, iNormal_0, "
                     "out oTexcoord3_0)"}))
        << joined(vsBody());
    EXPECT_EQ(psBody(),
              (Lines{"[100,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
                     "[100,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
                     "[100,2] FFP_Assign(lLocalParam_0, out oColor_0)",
                     "[101,0] FFP_Assign(derived_scene_colour, out lPerPixelDiffuse)",
                     "[101,1] SGX_Light_Directional_Diffuse(iTexcoord3_0, "
                     "light_direction_view_space0.xyz, derived_light_diffuse1.xyz, "
                     "lPerPixelDiffuse.xyz, out lPerPixelDiffuse.xyz)",
                     "[101,2] FFP_Assign(lPerPixelDiffuse, out lLocalParam_0)",
                     "[101,3] FFP_Assign(lLocalParam_0, out oColor_0)",
                     "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_1.xyz, out oColor_0.xyz)"}))
        << joined(psBody());
    // worldview_matrix is absent because a directional light without a highlight needs no view
    // position.
    EXPECT_EQ(uniformNames(vs()),
              (Lines{"worldviewproj_matrix", "inverse_transpose_worldview_matrix"}));
    // These are the uniforms the program declares, not just those it reads: the calls above use
    // three of the eight, derived_scene_colour, light_direction_view_space0 and
    // derived_light_diffuse1.
    EXPECT_EQ(uniformNames(fs()), (Lines{"derived_ambient_light_colour", "surface_diffuse_colour",
                                         "surface_specular_colour", "surface_emissive_colour",
                                         "derived_scene_colour", "surface_shininess",
                                         "light_direction_view_space0", "derived_light_diffuse1"}));
    // The lighting library is needed by both programs, since the vertex side calls
    // SGX_TransformNormal from the same stage.
    EXPECT_EQ(dependencies(vs()),
              (Lines{"FFPLib_Transform", "FFPLib_Common", "SGXLib_PerPixelLighting"}));
    EXPECT_EQ(dependencies(fs()), (Lines{"FFPLib_Common", "SGXLib_PerPixelLighting"}));
}

TEST_F(PerPixelTest, EachLightTypeCallsItsFunctionWithTheViewPositionWhereItNeedsIt)
{
    struct Case
    {
        int point, directional, spot;
        // Turns on the highlight, which makes even a directional light need the view position and
        // pick the DiffuseSpecular function.
        bool specular;
        // Vertex calls expected once those of the colour stage are removed.
        Lines vsLighting;
        // Matched whole, including its position. It is [101,1] for diffuse alone and [101,2] with
        // a highlight, because setting the initial lPerPixelSpecular takes one more call first.
        std::string call;
    };
    const Case cases[] = {
        {1,
         0,
         0,
         false,
         {"[300,0] SGX_TransformNormal(inverse_transpose_worldview_matrix, iNormal_0, out "
          "oTexcoord3_0)",
          "[300,1] SGX_TransformPosition(worldview_matrix, iPos_0, out oTexcoord3_1)"},
         "[101,1] SGX_Light_Point_Diffuse(iTexcoord3_0, iTexcoord3_1, "
         "light_position_view_space0.xyz, light_attenuation1, derived_light_diffuse2.xyz, "
         "lPerPixelDiffuse.xyz, out lPerPixelDiffuse.xyz)"},
        {0,
         0,
         1,
         false,
         {"[300,0] SGX_TransformNormal(inverse_transpose_worldview_matrix, iNormal_0, out "
          "oTexcoord3_0)",
          "[300,1] SGX_TransformPosition(worldview_matrix, iPos_0, out oTexcoord3_1)"},
         "[101,1] SGX_Light_Spot_Diffuse(iTexcoord3_0, iTexcoord3_1, "
         "light_position_view_space0.xyz, light_direction_view_space1.xyz, light_attenuation2, "
         "spotlight_params0, derived_light_diffuse3.xyz, lPerPixelDiffuse.xyz, out "
         "lPerPixelDiffuse.xyz)"},
        {0,
         1,
         0,
         true,
         {"[300,0] SGX_TransformNormal(inverse_transpose_worldview_matrix, iNormal_0, out "
          "oTexcoord3_0)",
          "[300,1] SGX_TransformPosition(worldview_matrix, iPos_0, out oTexcoord3_1)"},
         "[101,2] SGX_Light_Directional_DiffuseSpecular(iTexcoord3_0, iTexcoord3_1, "
         "light_direction_view_space0.xyz, derived_light_diffuse1.xyz, "
         "derived_light_specular2.xyz, surface_shininess, lPerPixelDiffuse.xyz, "
         "lPerPixelSpecular.xyz, out lPerPixelDiffuse.xyz, out lPerPixelSpecular.xyz)"},
    };
    for (const Case& c : cases)
    {
        // A new bench per case keeps light counts, shininess and specular colour from carrying
        // over to the next one.
        StageBench bench;
        PerPixelLightingFactory factory;
        const int counts[3] = {c.point, c.directional, c.spot};
        bench.mRenderState.setLightCount(counts);
        if (c.specular)
        {
            bench.mSrcPass.setShininess(10);
            bench.mSrcPass.setSpecular(ColourValue::White);
        }
        // The colour stage is required, as generation fails without it. There is no transform
        // stage here, so its two vertex calls come first in the body.
        bench.add(bench.create<FFPColour>(bench.mColourFactory));
        ASSERT_TRUE(bench.add(static_cast<PerPixelLighting*>(factory.createInstance())));
        ASSERT_TRUE(bench.generate()) << c.call;
        Lines vsLighting = bench.vsBody();
        vsLighting.erase(vsLighting.begin(), vsLighting.begin() + 2); // the colour stage's
        EXPECT_EQ(vsLighting, c.vsLighting) << joined(vsLighting);
        const Lines ps = bench.psBody();
        EXPECT_NE(std::find(ps.begin(), ps.end(), c.call), ps.end()) << joined(ps);
        // These instances belong to the loop's own factory, which the fixture's destructor does
        // not reach.
        factory.destroyAllInstances();
    }
}

// With tracking, iColor_0 takes the place of the surface colours, so light_diffuse1 and
// light_specular2 are multiplied by it in the fragment program instead of arriving as derived
// products. Those multiplications must precede [101,7], which overwrites iColor_0 with the
// finished sum.
TEST_F(PerPixelTest, AHighlightAndTrackedColoursAreSummedWithTheFragmentColours)
{
    setLightCount(0, 1, 0);
    mSrcPass.setVertexColourTracking(TVC_AMBIENT | TVC_DIFFUSE | TVC_SPECULAR);
    mSrcPass.setShininess(20);
    mSrcPass.setSpecular(ColourValue::White);
    PerPixelLighting* lighting = addStages();
    auto* colour = static_cast<FFPColour*>(mStages[1]);
    // Checked before generating, so that a colour stage that does not read the vertex diffuse
    // fails here and not as a long list mismatch.
    ASSERT_TRUE(colour->getResolveStageFlags() & FFPColour::VsInputDiffuse);
    ASSERT_TRUE(generate());
    EXPECT_TRUE(lighting->getSpecularEnable());
    const Lines ps = psBody();
    // Drops the colour stage's two opening calls and the closing add. The diffuse comes from
    // iColor_0 here, so no local is built for it and lLocalParam_0 is the specular one, which was
    // lLocalParam_1 in the first test.
    const Lines lighting101(ps.begin() + 2, ps.end() - 1);
    EXPECT_EQ(lighting101,
              (Lines{"[101,0] FFP_Modulate(ambient_light_colour.xyz, iColor_0.xyz, out "
                     "lPerPixelDiffuse.xyz)",
                     "[101,1] FFP_Add(surface_emissive_colour.xyz, lPerPixelDiffuse.xyz, out "
                     "lPerPixelDiffuse.xyz)",
                     "[101,2] FFP_Assign(iColor_0.w, out lPerPixelDiffuse.w)",
                     "[101,3] FFP_Assign(lLocalParam_0, out lPerPixelSpecular)",
                     "[101,4] FFP_Modulate(iColor_0.xyz, light_diffuse1.xyz, out "
                     "light_diffuse1.xyz)",
                     "[101,5] FFP_Modulate(iColor_0.xyz, light_specular2.xyz, out "
                     "light_specular2.xyz)",
                     "[101,6] SGX_Light_Directional_DiffuseSpecular(iTexcoord3_0, iTexcoord3_1, "
                     "light_direction_view_space0.xyz, light_diffuse1.xyz, "
                     "light_specular2.xyz, surface_shininess, lPerPixelDiffuse.xyz, "
                     "lPerPixelSpecular.xyz, out lPerPixelDiffuse.xyz, out "
                     "lPerPixelSpecular.xyz)",
                     "[101,7] FFP_Assign(lPerPixelDiffuse, out iColor_0)",
                     "[101,8] FFP_Assign(iColor_0, out oColor_0)",
                     "[101,9] FFP_Assign(lPerPixelSpecular, out lLocalParam_0)"}))
        << joined(ps);
}

// Adding the stage succeeds; the missing colour is noticed when the programs are built.
TEST_F(PerPixelTest, WithoutTheColourStagesFragmentColourNothingIsBuilt)
{
    setLightCount(0, 1, 0);
    ASSERT_TRUE(add(create<PerPixelLighting>(mPerPixelFactory)));
    EXPECT_FALSE(generate());
}

TEST_F(PerPixelTest, AnUnlitPassIsDeclinedAndIterationPerLightNeedsOneType)
{
    auto* lighting = create<PerPixelLighting>(mPerPixelFactory);
    mSrcPass.setLightingEnabled(false);
    EXPECT_FALSE(lighting->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass));

    // The same instance is prepared again, so an earlier refusal must not stick.
    mSrcPass.setLightingEnabled(true);
    mSrcPass.setIteratePerLight(true, true, Light::LT_SPOTLIGHT);
    mSrcPass.setLightCountPerIteration(2);
    setLightCount(3, 3, 3);
    ASSERT_TRUE(lighting->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass));
    int counts[3];
    lighting->getLightCount(counts);
    // The pass overrides the render state: 3, 3, 3 becomes two spotlights, the count per
    // iteration, and zero for the other types.
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{0, 0, 2}));

    // Iterating without restricting the pass to one light type leaves the stage unable to choose a
    // function, so it throws.
    mSrcPass.setIteratePerLight(true, false);
    VantleTest::expectError(
        [&] { lighting->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass); },
        {"InvalidParametersException", 2, "PerPixelLighting::preAddToRenderState",
         "Components/VantleSystem/src/VeskShaderExPerPixelLighting.cpp",
         "Using iterative lighting method with Vantle System requires specifieng explicit light "
         "type."});
}

TEST_F(PerPixelTest, TheScriptLineIsLightingStagePerPixelAlone)
{
    ScriptCompiler compiler;
    struct Case
    {
        const char* line;
        bool accepted;
        // A line meant for another factory must give null and no error, so a refusal alone is not
        // enough to check.
        size_t errors;
    };
    const Case cases[] = {
        {"lighting_stage per_pixel", true, 0},
        {"lighting_stage SGX_PerPixelLighting", true, 0},
        {"lighting_stage ffp", false, 0},
        {"fog_stage per_pixel", false, 0},
        // The line is this factory's: the extra value is its error.
        {"lighting_stage per_pixel extra", false, 1},
    };
    for (const Case& c : cases)
    {
        // The compiler is shared by all cases, and the count below must belong to this line alone.
        compiler.clearErrors();
        const ScriptTreePtr tree = compiler.parse(c.line, "stages.material");
        PropertyAbstractNode propNode = tree->roots().front().asProperty();
        auto* prop = &propNode;
        SubRenderState* stage = mPerPixelFactory.createInstance(&compiler, prop, &mSrcPass);
        EXPECT_EQ(stage != nullptr, c.accepted) << c.line;
        EXPECT_EQ(compiler.getErrors().size(), c.errors) << c.line;
        if (stage != nullptr)
        {
            EXPECT_EQ(stage->getType(), "SGX_PerPixelLighting");
        }
    }

    MaterialSerializer serializer;
    // The stage argument is null, so the line is written without an instance. Of the two accepted
    // names, per_pixel is the one written.
    mPerPixelFactory.writeInstance(&serializer, nullptr, &mSrcPass, &mDstPass);
    EXPECT_EQ(serializer.getQueuedAsString(), "\n\t\t\t\tlighting_stage per_pixel");
}
} // namespace
} // namespace FFPTests
