// The integrated PSSM stage: split points, which passes it joins, the shadow units it adds, the
// programs it builds, the per-object values it writes, copying, and its script line.

#include "FFPStageTestSupport.h"
#include "VantleTestEngine.h"

#include "VeskAutoParamDataSource.h"
#include "VeskCamera.h"
#include "VeskMaterial.h"
#include "VeskMaterialSerializer.h"
#include "VeskSceneManager.h"
#include "VeskScriptCompiler.h"
#include "VeskShaderExIntegratedPSSM3.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

namespace FFPTests
{
namespace
{
// Builds the shadow stage through its factory, offers it a lit pass of a real material and checks
// what it leaves behind: texture units, program lines, uniform values, log messages and script
// text. Tests that look at programs add the stage with addLitStagesAndShadows and then call
// generate. Those that look at values next declare and bind uniform blocks, fill a parameter
// source and call updateObject, in that order. The receiving pass belongs to this fixture, while
// the source and destination passes, the render state and the stage list come from the base.
class IntegratedPSSM3Test : public FFPStageTest
{
protected:
    // The receiver has to sit in a material, since the stage refuses a pass without one, and it
    // has to be lit, since unlit passes are refused too.
    IntegratedPSSM3Test() : mMaterial(nullptr, "Receiver", 0, "General")
    {
        mReceiver = mMaterial.createTechnique()->createPass();
        mReceiver->setLightingEnabled(true);
    }
    // The body runs before the members are destroyed, so the stages go while the material they
    // were offered still exists.
    ~IntegratedPSSM3Test() override { mFactory.destroyAllInstances(); }

    // An empty list leaves setSplitPoints uncalled, because that method throws for counts other
    // than four; such a stage follows the scene's splits. The factory owns the result.
    IntegratedPSSM3* createStage(const std::vector<Real>& points = {1, 100, 500, 1500})
    {
        auto* stage = static_cast<IntegratedPSSM3*>(mFactory.createInstance());
        if (!points.empty())
            stage->setSplitPoints(points);
        return stage;
    }

    /// The lit fixed-function stages for one directional light with a highlight, then the
    /// shadow stage offered the receiving pass.
    bool addLitStagesAndShadows(IntegratedPSSM3* stage)
    {
        mSrcPass.setLightingEnabled(true);
        // Shininess and a specular colour give the programs a second colour, the iColor_1 that the
        // shadow stage must darken as well.
        mSrcPass.setShininess(20);
        mSrcPass.setSpecular(ColourValue::White);
        // The middle count is the directional one.
        const int counts[3] = {0, 1, 0};
        mRenderState.setLightCount(counts);
        addFixedFunctionStages();
        // The fixed-function stages were built from mSrcPass, but this stage is offered mReceiver,
        // the pass that has a parent material.
        if (!stage->preAddToRenderState(&mRenderState, mReceiver, &mDstPass))
            return false;
        // Listed only once accepted, so a refused stage takes no part in generate.
        mStages.push_back(stage);
        return true;
    }

    // One far distance for each shadow map, in map order: split points 1 100 500 1500 give 100,
    // 500, 1500, the near distance being dropped.
    static std::vector<float> ranges(const IntegratedPSSM3& stage)
    {
        std::vector<float> result;
        for (const IntegratedPSSM3::ShadowTextureParams& shadow : stage.getShadowTextureParams())
            result.push_back(shadow.mMaxRange);
        return result;
    }

    IntegratedPSSM3Factory mFactory;
    Material mMaterial;
    Pass* mReceiver = nullptr;
};
} // namespace

TEST_F(IntegratedPSSM3Test, TypeAndOrderPlaceItRightAfterTexturing)
{
    IntegratedPSSM3* stage = createStage();
    EXPECT_EQ(stage->getType(), "SGX_IntegratedPSSM3");
    EXPECT_EQ(mFactory.getType(), "SGX_IntegratedPSSM3");
    // The same number opens this stage's lines in the generated vertex program, where the program
    // test looks for "[401,".
    EXPECT_EQ(stage->getExecutionOrder(), 401);
}

TEST_F(IntegratedPSSM3Test, SplitPointsKeepTheFarDistancesAndRefuseOtherCounts)
{
    IntegratedPSSM3* stage = createStage({1, 100, 500, 1500});
    EXPECT_EQ(ranges(*stage), (std::vector<float>{100, 500, 1500}));
    // Three and five points are the nearest counts on either side of the accepted four.
    for (const std::vector<Real>& wrong :
         {std::vector<Real>{1, 20, 100}, std::vector<Real>{1, 2, 3, 4, 5}})
        VantleTest::expectError([&] { stage->setSplitPoints(wrong); },
                                {"ItemIdentityException", 4, "IntegratedPSSM3::setSplitPoints",
                                 "Components/VantleSystem/src/VeskShaderExIntegratedPSSM3.cpp",
                                 "IntegratedPSSM3 sub render state supports only 4 split points"});
    // A refused call must leave the earlier distances whole, not half replaced.
    EXPECT_EQ(ranges(*stage), (std::vector<float>{100, 500, 1500}));
}

TEST_F(IntegratedPSSM3Test, OnlyLitPassesOfReceivingMaterialsTakeTheStage)
{
    struct Case
    {
        const char* name;
        bool lit;
        bool receives;
        bool splitPoints;
        bool accepted;
    };
    // Each refused row differs from the first in a single flag, so the refusal can be put down to
    // that flag. The last row shows that missing split points are no reason to refuse.
    const Case cases[] = {{"lit receiver", true, true, true, true},
                          {"unlit", false, true, true, false},
                          {"material does not receive", true, false, true, false},
                          {"split points never set: the scene's", true, true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new destination for each case, so the unit count below belongs to this case alone.
        Pass destination(nullptr, 0);
        mReceiver->setLightingEnabled(c.lit);
        mMaterial.setReceiveShadows(c.receives);
        IntegratedPSSM3* stage =
            createStage(c.splitPoints ? std::vector<Real>{1, 10, 20, 30} : std::vector<Real>{});
        EXPECT_EQ(stage->preAddToRenderState(&mRenderState, mReceiver, &destination), c.accepted);
        // Three units, one for each map, or none: a refusal must not leave units on the pass.
        EXPECT_EQ(destination.getNumTextureUnitStates(), c.accepted ? 3u : 0u);
    }
    // A pass that is not part of a material cannot receive.
    Pass orphan(nullptr, 0);
    // Lit on purpose, so that the missing material is the only ground left for refusing.
    orphan.setLightingEnabled(true);
    EXPECT_FALSE(createStage()->preAddToRenderState(&mRenderState, &orphan, &mDstPass));
}

TEST_F(IntegratedPSSM3Test, ShadowUnitsFollowTheDestinationPassesOwnUnits)
{
    // Takes unit 0, which pushes the shadow maps to units 1 to 3.
    mDstPass.createTextureUnitState("brick.png");
    IntegratedPSSM3* stage = createStage();
    ASSERT_TRUE(addLitStagesAndShadows(stage));
    ASSERT_EQ(mDstPass.getNumTextureUnitStates(), 4u);
    for (unsigned short i = 1; i < 4; ++i)
    {
        const TextureUnitState* unit = mDstPass.getTextureUnitState(i);
        EXPECT_EQ(unit->getContentType(), TextureUnitState::CONTENT_SHADOW);
        // With a white border, a lookup outside the map reads white instead of repeating or
        // stretching the map's edge.
        EXPECT_EQ(unit->getTextureAddressingMode().u, TextureUnitState::TAM_BORDER);
        EXPECT_EQ(unit->getTextureBorderColour(), ColourValue::White);
        // Map 0 is on unit 1, hence i - 1. The indices are already known when the stage is
        // accepted; the sampler parameters are checked only after generate.
        EXPECT_EQ(stage->getShadowTextureParams()[i - 1].mTextureSamplerIndex, i);
    }
    ASSERT_TRUE(generate());
    for (unsigned short i = 1; i < 4; ++i)
    {
        const UniformParameterPtr& sampler = stage->getShadowTextureParams()[i - 1].mTextureSampler;
        ASSERT_TRUE(sampler);
        EXPECT_EQ(sampler->getType(), GCT_SAMPLER2D);
        // The sampler has to be bound to the very unit that was added for its map, or it would
        // read another texture.
        EXPECT_EQ(sampler->getIndex(), i);
    }
}

TEST_F(IntegratedPSSM3Test, ProgramsPassDepthAndLightSpacePositionsAndShadeDiffuseAndSpecular)
{
    IntegratedPSSM3* stage = createStage();
    ASSERT_TRUE(addLitStagesAndShadows(stage));
    ASSERT_TRUE(generate());
    EXPECT_EQ(dependencies(fs()),
              (Lines{"FFPLib_Common", "FFPLib_Texturing", "SGXLib_IntegratedPSSM"}));

    Lines vsShadow, psShadow;
    // rfind with position 0 matches only at the start of the line, so this keeps the lines whose
    // first number is the stage's own.
    for (const std::string& line : vsBody())
        if (line.rfind("[401,", 0) == 0)
            vsShadow.push_back(line);
    for (const std::string& line : psBody())
        if (line.rfind("[102,", 0) == 0)
            psShadow.push_back(line);
    // Depth is read from oPos_0, so these lines must come after the transform stage has written
    // it. The light-space position is computed in a local, and just its xyz travels to the
    // fragment program.
    EXPECT_EQ(joined(vsShadow),
              joined({"[401,0] FFP_Assign(oPos_0.z, out oTexcoord1_0)",
                      "[401,1] FFP_Transform(world_texture_view_proj0, iPos_0, out lLightPosition)",
                      "[401,2] FFP_Assign(lLightPosition.xyz, out oTexcoord3_1)"}));
    // A single light-space position arrives, that of map 0. Scale 0 with offset 1 leads to map 1,
    // and scale 2 with offset 3 to map 2. The factor is applied to diffuse and specular
    // separately, and the last line carries the shaded diffuse into the output.
    EXPECT_EQ(joined(psShadow),
              joined({"[102,0] SGX_ComputeShadowFactor_PSSM3(iTexcoord1_0, pssm_split_points0, "
                      "iTexcoord3_1, pssm_split_scale0, pssm_split_offset1, pssm_split_scale2, "
                      "pssm_split_offset3, shadow_map0, shadow_map1, "
                      "shadow_map2, inv_shadow_texture_size1, inv_shadow_texture_size2, "
                      "inv_shadow_texture_size3, out lShadowFactor)",
                      "[102,1] SGX_ApplyShadowFactor_Diffuse(derived_scene_colour, iColor_0, "
                      "lShadowFactor, out iColor_0)",
                      "[102,2] SGX_ModulateScalar(lShadowFactor, iColor_1.xyz, out iColor_1.xyz)",
                      "[102,3] FFP_Assign(iColor_0, out oColor_0)"}));
}

TEST_F(IntegratedPSSM3Test, AVertexProgramWithoutPositionsFailsToResolve)
{
    IntegratedPSSM3* stage = createStage();
    // Accepted, because the check of the pass does not look at the other stages. Without the
    // fixed-function stages nothing writes a vertex position, so the failure comes at generate.
    ASSERT_TRUE(stage->preAddToRenderState(&mRenderState, mReceiver, &mDstPass));
    mStages.push_back(stage);
    EXPECT_FALSE(generate());
}

TEST_F(IntegratedPSSM3Test, EachObjectGetsTheShadowMatricesSizesAndTheFirstTwoSplits)
{
    IntegratedPSSM3* stage = createStage({1, 100, 500, 1500});
    ASSERT_TRUE(addLitStagesAndShadows(stage));
    ASSERT_TRUE(generate());
    // Both blocks must be declared and bound before updateObject, which writes the values read
    // back below.
    UniformBlock vsBlock, fsBlock;
    vsBlock.declareAll(vs());
    vsBlock.bind(vs());
    fsBlock.declareAll(fs());
    fsBlock.bind(fs());

    AutoParamDataSource source;
    Camera projectors[3] = {Camera("p0"), Camera("p1"), Camera("p2")};
    for (size_t i = 0; i < 3; ++i)
    {
        projectors[i].setPosition(Real(i), 5, 0);
        // Parallel projectors that face the same way differ by a scale and an offset on each axis.
        // A perspective divide would break that relation, and with it the comparison below.
        projectors[i].setProjectionType(PT_ORTHOGRAPHIC);
        source.setTextureProjector(&projectors[i], i);
        // The maps are 256, 512 and 1024 texels wide, all different, so a size handed to the wrong
        // map shows.
        source.setShadowTextureSize(i, 256u << i, 256u << i);
    }
    // Moves the object off the origin, so a matrix that left out the world transform would not
    // match.
    source.setWorldMatrix(Matrix4::getTrans(Vector3(1, 2, 3)));
    updateObject(&source, nullptr);

    // Two borders are enough to choose among three maps, so the last distance, 1500, is not sent.
    // The unused components are zero.
    expectFloats(fsBlock.floats("pssm_split_points0"), {100, 500, 0, 0}, "split points");
    // One matrix, the first map's; the other maps are reached from its space by a scale and an
    // offset, which must land where their own matrices do.
    const std::vector<float> matrix = vsBlock.floats("world_texture_view_proj0");
    const Matrix4 expected = source.getTextureWorldViewProjMatrix(0);
    ASSERT_EQ(matrix.size(), 16u);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(matrix[k], expected.ptr()[k]) << k;
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const IntegratedPSSM3::ShadowTextureParams& shadow = stage->getShadowTextureParams()[i];
        // Map 0 is looked up straight from its matrix and needs neither scale nor offset.
        if (i > 0)
        {
            // The names carry running numbers that do not match the map index, so they are taken
            // from the stage's parameters.
            const std::vector<float> scale = fsBlock.floats(shadow.mSplitScale->getName());
            const std::vector<float> offset = fsBlock.floats(shadow.mSplitOffset->getName());
            ASSERT_GE(scale.size(), 3u);
            ASSERT_GE(offset.size(), 3u);
            // One point could agree by chance, with a wrong scale made up for by a wrong offset.
            // The second point differs from the first on every axis, which pins both down.
            for (const Vector4& point : {Vector4(0, 0, 0, 1), Vector4(3, -2, 7, 1)})
            {
                const Vector4 first = expected * point;
                const Vector4 own = source.getTextureWorldViewProjMatrix(i) * point;
                EXPECT_NEAR(first.x * scale[0] + offset[0], own.x, 1e-4f);
                EXPECT_NEAR(first.y * scale[1] + offset[1], own.y, 1e-4f);
                EXPECT_NEAR(first.z * scale[2] + offset[2], own.z, 1e-4f);
            }
        }
        // 1/256, 1/512 and 1/1024 for the three maps. The last two components are expected to be
        // 1.
        const float inverse = 1.0f / float(256u << i);
        expectFloats(fsBlock.floats(shadow.mInvTextureSize->getName()), {inverse, inverse, 1, 1},
                     "inverse size");
    }
}

/// What the split points uniform holds after one object is drawn in a frame split at `scene`.
struct SplitsFrame
{
    // Near distance first, as in the stage's own split points, so {0.5, 7, 18, 45} has the far
    // distances 7, 18 and 45.
    std::vector<Real> scene;
    // The far distances of the first two maps, then two zeros.
    std::vector<float> uniform;
};

TEST_F(IntegratedPSSM3Test, WithoutSplitPointsOfItsOwnTheStageTakesTheScenesOfEachFrame)
{
    IntegratedPSSM3* stage = createStage({});
    ASSERT_TRUE(addLitStagesAndShadows(stage));
    ASSERT_TRUE(generate());
    UniformBlock fsBlock;
    fsBlock.declareAll(fs());
    fsBlock.bind(fs());
    const SplitsFrame frames[] = {
        {{0.5f, 7, 18, 45}, {7, 18, 0, 0}},
        {{0.5f, 8.8f, 20.1f, 45}, {8.8f, 20.1f, 0, 0}},
        // Fewer splits than maps: the far distance repeats, so beyond it nothing is shadowed.
        {{0.5f, 30}, {30, 30, 0, 0}},
    };
    AutoParamDataSource source;
    // The same programs serve all the frames: new splits arrive as uniform values and nothing is
    // generated again.
    for (const SplitsFrame& frame : frames)
    {
        source.setShadowSplitPoints(frame.scene);
        updateObject(&source, nullptr);
        expectFloats(fsBlock.floats("pssm_split_points0"), frame.uniform, "split points");
    }
    // Taking the scene's distances must not turn them into fixed ones, or the stage would stop
    // following later frames.
    EXPECT_TRUE(stage->getFixedSplitPoints().empty());
}

TEST_F(IntegratedPSSM3Test, FixedSplitPointsAreKeptAndASceneThatSplitsElsewhereIsAWarning)
{
    // The log manager comes before the recorder that listens for messages, so it is also destroyed
    // after it.
    LogManager logs;
    logs.createLog("IntegratedPSSM3Tests.log", true)->setConsoleThreshold(0);
    VantleTest::LogRecorder log;
    IntegratedPSSM3* stage = createStage({0.5f, 7, 18, 45});
    ASSERT_TRUE(addLitStagesAndShadows(stage));
    ASSERT_TRUE(generate());
    UniformBlock fsBlock;
    fsBlock.declareAll(fs());
    fsBlock.bind(fs());
    SceneManager scene("Courtyard");
    AutoParamDataSource source;
    // The warning names this scene, which the stage can reach only through the source.
    source.setCurrentSceneManager(&scene);

    // The same far distances (the near one is not used): nothing to say.
    source.setShadowSplitPoints({0.25f, 7, 18, 45});
    updateObject(&source, nullptr);
    EXPECT_TRUE(log.containing("IntegratedPSSM3").empty());

    source.setShadowSplitPoints({0.5f, 8.5f, 20, 45});
    // Three objects in the same frame may produce just one message, which the comparison with a
    // one-element list checks.
    for (int object = 0; object < 3; ++object)
        updateObject(&source, nullptr);
    // The warning changes nothing in the picture: 7 and 18 are still sent, not the scene's 8.5 and
    // 20.
    expectFloats(fsBlock.floats("pssm_split_points0"), {7, 18, 0, 0}, "split points");
    EXPECT_EQ(log.containing("IntegratedPSSM3"),
              (std::vector<String>{"IntegratedPSSM3: pass 0 of material 'Receiver' fixes its "
                                   "shadow splits at 0.5 7 18 45 but scene 'Courtyard' splits at "
                                   "0.5 8.5 20 45; the material keeps its own (without split "
                                   "points it follows the scene)"}));
    // A frame of other distances is told again; one already told is not.
    source.setShadowSplitPoints({0.5f, 5, 12, 30});
    updateObject(&source, nullptr);
    source.setShadowSplitPoints({0.5f, 8.5f, 20, 45});
    updateObject(&source, nullptr);
    // The first message plus one for 5 12 30. Going back to 8.5 20 45 adds none, so remembering
    // merely the last distances reported would not be enough.
    EXPECT_EQ(log.containing("IntegratedPSSM3").size(), 2u);
}

TEST_F(IntegratedPSSM3Test, CopiesTakeTheSplitDistancesButNotTheUnitIndices)
{
    IntegratedPSSM3* original = createStage({1, 10, 40, 90});
    Pass destination(nullptr, 0);
    // With unit 0 taken, the original's maps land on units 1 to 3, so a copied index could not
    // pass for the 0 expected below.
    destination.createTextureUnitState();
    ASSERT_TRUE(original->preAddToRenderState(&mRenderState, mReceiver, &destination));
    IntegratedPSSM3* copy = createStage({});
    copy->copyFrom(*original);
    EXPECT_EQ(ranges(*copy), (std::vector<float>{10, 40, 90}));
    for (const IntegratedPSSM3::ShadowTextureParams& shadow : copy->getShadowTextureParams())
    {
        // Unit indices belong to the pass a stage was added to. The copy has joined none yet, so
        // it has neither index nor sampler.
        EXPECT_EQ(shadow.mTextureSamplerIndex, 0);
        EXPECT_FALSE(shadow.mTextureSampler);
    }
    // A copy onto a stage with entries of its own keeps exactly the other's count.
    IntegratedPSSM3* emptied = createStage({1, 2, 3, 4});
    // The source has no entries, so the target's three must be removed rather than left as they
    // were.
    emptied->copyFrom(*createStage({}));
    EXPECT_TRUE(emptied->getShadowTextureParams().empty());
}

TEST_F(IntegratedPSSM3Test, TheScriptLineNeedsExactlyFourReals)
{
    ScriptCompiler compiler;
    struct Case
    {
        const char* line;
        bool accepted;
        size_t errors;
    };
    // A wrong count and a word in place of a number are each one error. A line with another
    // keyword is turned down without an error, since it is simply not this stage's line.
    const Case cases[] = {{"integrated_pssm4 1 20 100 500", true, 0},
                          {"integrated_pssm4 1 20 100", false, 1},
                          {"integrated_pssm4 1 20 100 500 900", false, 1},
                          {"integrated_pssm4 1 20 far 500", false, 1},
                          {"lighting_stage per_pixel", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // One compiler serves all the cases, so errors of an earlier line would otherwise be
        // counted again.
        compiler.clearErrors();
        const ScriptTreePtr tree = compiler.parse(c.line, "pssm.material");
        ASSERT_EQ(tree->roots().size(), 1u);
        // Kept in a local because createInstance takes its address.
        PropertyAbstractNode propertyNode = tree->roots().front().asProperty();
        auto* property = &propertyNode;
        SubRenderState* stage = mFactory.createInstance(&compiler, property, mReceiver);
        EXPECT_EQ(stage != nullptr, c.accepted);
        // Fatal on a mismatch, since the first error is indexed just below.
        ASSERT_EQ(compiler.getErrors().size(), c.errors);
        if (c.errors)
        {
            EXPECT_EQ(compiler.getErrors()[0].code, ScriptCompiler::CE_INVALIDPARAMETERS);
            EXPECT_EQ(compiler.getErrors()[0].line, 1);
        }
        if (stage)
        {
            EXPECT_EQ(ranges(*static_cast<IntegratedPSSM3*>(stage)),
                      (std::vector<float>{20, 100, 500}));
        }
    }
}
TEST_F(IntegratedPSSM3Test, TheWrittenLineCarriesTheSplitPointsAndReadsBack)
{
    // The fixed distances are written as they were given; the keyword alone stands for the
    // stage that follows the scene's splits. Each reads back to the stage it came from.
    const struct
    {
        // Empty stands for a stage without fixed distances. Its line is the bare keyword, which
        // reads back without error although three or five values are refused.
        std::vector<float> splitPoints;
        const char* line;
    } cases[] = {
        {{1, 20, 100.5f, 500}, "integrated_pssm4 1 20 100.5 500"},
        {{}, "integrated_pssm4"},
    };
    for (const auto& c : cases)
    {
        MaterialSerializer serializer;
        mFactory.writeInstance(&serializer, createStage(c.splitPoints), mReceiver, nullptr);
        // The writer starts a new line and indents it by four tabs. Whole numbers come out without
        // a decimal point, while 100.5 keeps its fraction.
        EXPECT_EQ(serializer.getQueuedAsString(), String("\n\t\t\t\t") + c.line);

        ScriptCompiler compiler;
        // Cuts off the five leading characters, one newline and four tabs, so the parser starts at
        // the keyword.
        const ScriptTreePtr tree =
            compiler.parse(serializer.getQueuedAsString().substr(5), "pssm.material");
        PropertyAbstractNode propertyNode = tree->roots().front().asProperty();
        auto* again = static_cast<IntegratedPSSM3*>(
            mFactory.createInstance(&compiler, &propertyNode, mReceiver));
        ASSERT_NE(again, nullptr) << c.line;
        // Compares all four distances, the near one included, which the far ranges alone would not
        // show.
        EXPECT_EQ(again->getFixedSplitPoints(), c.splitPoints) << c.line;
        EXPECT_TRUE(compiler.getErrors().empty()) << c.line;
        mFactory.destroyInstance(again);
    }
}

} // namespace FFPTests
