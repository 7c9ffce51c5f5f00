// The transform and colour stages: the invocations and parameters they generate for the colour
// flags that vertex colour tracking and lighting set.

#include "FFPStageTestSupport.h"

namespace FFPTests
{
namespace
{
using TransformColourTest = FFPStageTest;

TEST_F(TransformColourTest, TransformMultipliesThePositionByTheWorldViewProjectionMatrix)
{
    ASSERT_TRUE(add(create<FFPTransform>(mTransformFactory)));
    ASSERT_TRUE(generate());

    EXPECT_EQ(vsBody(), Lines{"[100,0] FFP_Transform(worldviewproj_matrix, iPos_0, out oPos_0)"});
    EXPECT_EQ(uniformNames(vs()), Lines{"worldviewproj_matrix"});
    // The content marks the output as the projected position. In the GLSL writer tests, an output
    // of this kind is written as gl_Position.
    EXPECT_EQ(vsMain()->getOutputParameters().front()->getContent(),
              Parameter::CONTENT_POSITION_PROJECTIVE_SPACE);
    EXPECT_EQ(dependencies(vs()), Lines{"FFPLib_Transform"});
    // The fragment program is not touched.
    EXPECT_TRUE(psBody().empty());
    EXPECT_TRUE(fs().getParameters().empty());
    EXPECT_EQ(fs().getDependencyCount(), 0u);
}

TEST_F(TransformColourTest, TransformReusesAPositionInputDeclaredBefore)
{
    // The test declares the position itself, with the semantic, index, content and type that the
    // stage will ask for, as a stage that ran earlier could have done.
    ParameterPtr declared = vsMain()->resolveInputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    ASSERT_TRUE(add(create<FFPTransform>(mTransformFactory)));
    ASSERT_TRUE(generate());
    ASSERT_EQ(vsMain()->getInputParameters().size(), 1u);
    // The pointers are compared, not the fields: the stage must use the very parameter declared
    // above, not an equal one of its own.
    EXPECT_EQ(vsMain()->getInputParameters().front(), declared);
}

// The flags come from two sides: vertex colour tracking is set on the pass, and the extra flags
// are added to the stage by hand in place of what lighting would set.
TEST_F(TransformColourTest, ColourFlagsDecideWhichColoursTheProgramsReadAndWrite)
{
    struct Case
    {
        const char* name;
        TrackVertexColourType tracking;
        uint32 extraFlags;
        Lines vsInputs, vsOutputs, psInputs, vsBody, psBody;
    };
    // Locals are numbered in the order in which they are made, so the number does not say which
    // colour a local holds. With both colours local, the specular one is lLocalParam_1. Once the
    // diffuse colour comes from iColor_0, the specular local is the first one made and becomes
    // lLocalParam_0.
    const Case cases[] = {
        {"default: locals in both programs, nothing passed on",
         TVC_NONE,
         0,
         {},
         {},
         {},
         {"[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[200,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)"},
         {"[100,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[100,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
          "[100,2] FFP_Assign(lLocalParam_0, out oColor_0)",
          "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_1.xyz, out oColor_0.xyz)"}},
        {"tracking: the vertex colour is read, passed on and read instead of white",
         TVC_DIFFUSE,
         0,
         {"iColor_0"},
         {"oColor_0"},
         {"iColor_0"},
         {"[200,0] FFP_Assign(iColor_0, out oColor_0)",
          "[200,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_0)"},
         {"[100,0] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_0)",
          "[100,1] FFP_Assign(iColor_0, out oColor_0)",
          "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_0.xyz, out oColor_0.xyz)"}},
        {"lit without a highlight: only the diffuse colour is output, a zero specular is added",
         TVC_NONE,
         FFPColour::VsOutputDiffuse,
         {},
         {"oColor_0"},
         {"iColor_0"},
         {"[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[200,1] FFP_Assign(lLocalParam_0, out oColor_0)",
          "[200,2] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)"},
         {"[100,0] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_0)",
          "[100,1] FFP_Assign(iColor_0, out oColor_0)",
          "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_0.xyz, out oColor_0.xyz)"}},
        {"lit with a highlight: both colours are output and read",
         TVC_NONE,
         FFPColour::VsOutputDiffuse | FFPColour::VsOutputSpecular,
         {},
         {"oColor_0", "oColor_1"},
         {"iColor_0", "iColor_1"},
         {"[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[200,1] FFP_Assign(lLocalParam_0, out oColor_0)",
          "[200,2] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
          "[200,3] FFP_Assign(lLocalParam_1, out oColor_1)"},
         {"[100,0] FFP_Assign(iColor_0, out oColor_0)",
          "[300,0] FFP_Add(oColor_0.xyz, iColor_1.xyz, out oColor_0.xyz)"}},
        {"a specular fragment output gets the specular colour",
         TVC_NONE,
         FFPColour::VsInputSpecular | FFPColour::PsOutputSpecular,
         {"iColor_1"},
         {"oColor_1"},
         {"iColor_1"},
         {"[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[200,1] FFP_Assign(iColor_1, out oColor_1)"},
         {"[100,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
          "[100,1] FFP_Assign(lLocalParam_0, out oColor_0)",
          "[100,2] FFP_Assign(iColor_1, out oColor_1)",
          "[300,0] FFP_Add(oColor_0.xyz, iColor_1.xyz, out oColor_0.xyz)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own pass and programs, since flags and resolved parameters stay in
        // them.
        StageBench run;
        // The tracking must be set before the stage is added, because adding is when the stage
        // turns it into flags.
        run.mSrcPass.setVertexColourTracking(c.tracking);
        auto* colour = run.create<FFPColour>(run.mColourFactory);
        ASSERT_TRUE(run.add(colour));
        // These flags are added to the ones the stage already has and do not replace them, so
        // PsOutputDiffuse stays set and each case still writes oColor_0 in the fragment program.
        // They must be in place before generate(), which reads them to choose inputs, outputs and
        // locals.
        colour->addResolveStageMask(c.extraFlags);
        ASSERT_TRUE(run.generate());
        EXPECT_EQ(names(run.vsMain()->getInputParameters()), c.vsInputs);
        EXPECT_EQ(names(run.vsMain()->getOutputParameters()), c.vsOutputs);
        EXPECT_EQ(names(run.psMain()->getInputParameters()), c.psInputs);
        EXPECT_EQ(run.vsBody(), c.vsBody) << joined(run.vsBody());
        EXPECT_EQ(run.psBody(), c.psBody) << joined(run.psBody());
        // Even the default case calls library functions in both programs to build its constant
        // colours, so each program needs the common library in every case.
        EXPECT_EQ(dependencies(run.vs()), Lines{"FFPLib_Common"});
        EXPECT_EQ(dependencies(run.fs()), Lines{"FFPLib_Common"});
    }
}
TEST_F(TransformColourTest, ColourStageTracksVertexColoursAndCopiesOnlyItsFlags)
{
    auto* colour = create<FFPColour>(mColourFactory);
    // A new stage writes just the fragment diffuse colour. Everything else is switched on from
    // outside.
    EXPECT_EQ(colour->getResolveStageFlags(), uint32(FFPColour::PsOutputDiffuse));
    // Emissive tracking also needs the vertex colour as an input, so it sets VsInputDiffuse just
    // as diffuse tracking does.
    mSrcPass.setVertexColourTracking(TVC_EMISSIVE);
    EXPECT_TRUE(add(colour));
    EXPECT_EQ(colour->getResolveStageFlags(),
              uint32(FFPColour::PsOutputDiffuse | FFPColour::VsInputDiffuse));
    ASSERT_TRUE(generate());

    // The copy is taken after the first stage has generated, when that stage already holds
    // resolved parameters. Carrying those over would tie the copy to the first bench's programs.
    auto* copy = create<FFPColour>(mColourFactory);
    *copy = *colour;
    EXPECT_EQ(copy->getResolveStageFlags(), colour->getResolveStageFlags());
    // The copy resolved nothing: building it on fresh programs declares its own parameters.
    StageBench other;
    // The copy goes straight into the stage list and not through add(), so its flags come from the
    // assignment alone. This pass is never told to track vertex colours.
    other.mStages.push_back(copy);
    ASSERT_TRUE(other.generate());
    // The vertex colour input appears on the new programs, which shows that VsInputDiffuse was
    // copied and that the parameter was resolved again.
    EXPECT_EQ(names(other.vsMain()->getInputParameters()), Lines{"iColor_0"});
}
} // namespace
} // namespace FFPTests
