// The normal-map lighting stage: the texture unit it adds, the vectors the vertex program builds
// in tangent or object space, the lighting sums of the fragment program, the per-object
// object-space light uniforms, its error, and its script line.

#include "FFPStageTestSupport.h"

#include "VeskShaderExNormalMapLighting.h"

#include "VeskAutoParamDataSource.h"
#include "VeskMaterialSerializer.h"
#include "VeskScriptCompiler.h"
#include "VeskTextureUnitState.h"

#include <functional>

namespace FFPTests
{
namespace
{
// Builds the normal-map stage together with the fixed-function stages it works with, and gives
// access to the stage's own lines in the generated programs.
class NormalMapTest : public FFPStageTest
{
protected:
    // The body of the destructor runs before the members are destroyed, so the stages are released
    // while their factory still exists.
    ~NormalMapTest() override { mNormalMapFactory.destroyAllInstances(); }

    void setLightCount(int point, int directional, int spot)
    {
        // The order point, directional, spot holds wherever counts are given: (0, 1, 0) is a
        // single directional light.
        const int counts[3] = {point, directional, spot};
        mRenderState.setLightCount(counts);
    }

    // The stage is set up but not yet added. A test can still change settings that are read when
    // the stage is added, such as the filters of its texture unit.
    NormalMapLighting* createStage(int space)
    {
        auto* stage = create<NormalMapLighting>(mNormalMapFactory);
        stage->setNormalMapTextureName("bumps.png");
        stage->setNormalMapSpace(space);
        return stage;
    }

    /// Transform, colour and the normal-map stage, built.
    NormalMapLighting* build(int space)
    {
        // What is built along with the stage shows in the expected lines. The colour stage
        // provides the values that the light sums start from, and numbered names such as
        // lLocalParam_4 shift with the parameters made before them.
        add(create<FFPTransform>(mTransformFactory));
        add(create<FFPColour>(mColourFactory));
        NormalMapLighting* stage = createStage(space);
        // EXPECT and not ASSERT, because a fatal check returns without a value and can't be used
        // in a function that returns the stage.
        EXPECT_TRUE(add(stage));
        EXPECT_TRUE(generate());
        return stage;
    }

    /// The stage's own lines: the vertex group 300 and the fragment group 101.
    static Lines group(const Lines& lines, const std::string& prefix)
    {
        Lines result;
        // rfind with position 0 looks only at the start of the line. A prefix such as "[101,"
        // therefore does not match the same characters further on.
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                result.push_back(line);
        return result;
    }

    NormalMapLightingFactory mNormalMapFactory;
};

TEST_F(NormalMapTest, APointLightInTangentSpace)
{
    setLightCount(1, 0, 0);
    build(NormalMapLighting::NMS_TANGENT);
    // The vector to the light takes three steps: light minus vertex in world space, then the
    // inverse world rotation into object space, then the tangent matrix into tangent space. The
    // temporary is read and written in the same line, so their order can't be changed.
    EXPECT_EQ(group(vsBody(), "[300,"),
              (Lines{"[300,0] SGX_ConstructTBNMatrix(iNormal_0, iTangent_0, out lMatTBN)",
                     "[300,1] FFP_Assign(iTexcoord2_0, out oTexcoord2_0)",
                     "[300,2] SGX_TransformPosition(world_matrix, iPos_0, out lLocalParam_4)",
                     "[300,3] FFP_Subtract(light_position_world_space0.xyz, lLocalParam_4, out "
                     "lNormalMapTempDir)",
                     "[300,4] SGX_TransformNormal(inv_world_rotation_matrix0, lNormalMapTempDir, "
                     "out lNormalMapTempDir)",
                     "[300,5] SGX_TransformNormal(lMatTBN, lNormalMapTempDir, out "
                     "oTexcoord3_1)"}))
        << joined(vsBody());
    // The sum begins with the scene colour, takes in the light, and is written back to the local
    // colour before it goes to the output. The normal is fetched first because the light function
    // needs it.
    EXPECT_EQ(group(psBody(), "[101,"),
              (Lines{"[101,0] SGX_FetchNormal(gNormalMapSampler0, iTexcoord2_0, out "
                     "lLocalParam_2)",
                     "[101,1] FFP_Assign(derived_scene_colour, out lNormalMapDiffuse)",
                     "[101,2] SGX_Light_Point_Diffuse(lLocalParam_2, iTexcoord3_1.xyz, "
                     "light_attenuation0, derived_light_diffuse1.xyz, lNormalMapDiffuse.xyz, "
                     "out lNormalMapDiffuse.xyz)",
                     "[101,3] FFP_Assign(lNormalMapDiffuse, out lLocalParam_0)",
                     "[101,4] FFP_Assign(lLocalParam_0, out oColor_0)"}))
        << joined(psBody());
    EXPECT_EQ(dependencies(fs()), (Lines{"FFPLib_Common", "SGXLib_NormalMapLighting"}));
    // The pass had no unit before, so the normal map gets index 0, which also appears in the name
    // gNormalMapSampler0.
    ASSERT_EQ(mDstPass.getNumTextureUnitStates(), 1u);
    const TextureUnitState* unit = mDstPass.getTextureUnitState(0);
    EXPECT_EQ(unit->getTextureName(), "bumps.png");
    // This was not set by the test: it is the stage's default bias.
    EXPECT_EQ(unit->getTextureMipmapBias(), -1.0f);
}

TEST_F(NormalMapTest, ObjectSpaceCopiesTheVectorsAndAHighlightAddsTheToCameraVector)
{
    // One directional light, which has no position and no attenuation. That keeps the lines short,
    // and the to-camera vector stands out as the addition for the highlight.
    setLightCount(0, 1, 0);
    // Shininess together with a specular colour turns on the highlight, and with it the camera
    // vector in the vertex program and the specular sum in the fragment program.
    mSrcPass.setShininess(16);
    mSrcPass.setSpecular(ColourValue::White);
    build(NormalMapLighting::NMS_OBJECT);
    const Lines vs = vsBody();
    // Object space ends one step earlier than tangent space. The rotated camera vector and the
    // light direction, already in object space, are copied to the outputs with FFP_Assign, without
    // the tangent matrix.
    EXPECT_EQ(group(vs, "[300,"),
              (Lines{"[300,0] FFP_Assign(iTexcoord2_0, out oTexcoord2_0)",
                     "[300,1] SGX_TransformPosition(world_matrix, iPos_0, out lLocalParam_3)",
                     "[300,2] FFP_Subtract(camera_position.xyz, lLocalParam_3.xyz, out "
                     "lNormalMapTempDir)",
                     "[300,3] SGX_TransformNormal(inv_world_rotation_matrix0, lNormalMapTempDir, "
                     "out lNormalMapTempDir)",
                     "[300,4] FFP_Assign(lNormalMapTempDir, out oTexcoord3_1)",
                     "[300,5] FFP_Assign(light_direction_obj_space0.xyz, out oTexcoord3_2)"}))
        << joined(vs);
    // A mesh without tangents must be usable in object space, so the vertex program may not ask
    // for them, nor build the matrix made from them.
    for (const std::string& name : names(vsMain()->getInputParameters()))
        EXPECT_EQ(name.find("iTangent"), std::string::npos) << name;
    for (const std::string& name : names(vsMain()->getLocalParameters()))
        EXPECT_NE(name, "lMatTBN");
    const Lines ps = group(psBody(), "[101,");
    // Fatal, because the lines below index into the list as far as ps[6].
    ASSERT_EQ(ps.size(), 7u) << joined(ps);
    // The specular sum starts from what lLocalParam_1 holds already, and the last line, ps[6],
    // writes it back there. What other stages put into it is kept.
    EXPECT_EQ(ps[2], "[101,2] FFP_Assign(lLocalParam_1, out lNormalMapSpecular)");
    EXPECT_EQ(ps[3], "[101,3] SGX_Light_Directional_DiffuseSpecular(lLocalParam_2, iTexcoord3_1, "
                     "iTexcoord3_2.xyz, derived_light_diffuse0.xyz, "
                     "derived_light_specular1.xyz, surface_shininess, lNormalMapDiffuse.xyz, "
                     "lNormalMapSpecular.xyz, out lNormalMapDiffuse.xyz, out "
                     "lNormalMapSpecular.xyz)");
    EXPECT_EQ(ps[6], "[101,6] FFP_Assign(lNormalMapSpecular, out lLocalParam_1)");
}

TEST_F(NormalMapTest, TheNormalMapUnitFollowsTheUnitsThePassHas)
{
    // Two units are there first, so the normal map becomes the third: index 2, sampler
    // gNormalMapSampler2.
    mDstPass.createTextureUnitState("a.png");
    mDstPass.createTextureUnitState("b.png");
    setLightCount(0, 0, 1);
    NormalMapLighting* stage = createStage(NormalMapLighting::NMS_TANGENT);
    // Set before the stage is added, because that is when the texture unit is made from these
    // settings.
    stage->setNormalMapFiltering(FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR);
    stage->setNormalMapAnisotropy(8);
    stage->setNormalMapMipBias(-0.5f);
    add(create<FFPColour>(mColourFactory));
    ASSERT_TRUE(add(stage));
    ASSERT_TRUE(generate());
    // The stage remembers the index of the unit it added. The sampler uniform below has to carry
    // the same one, or the program would read another texture.
    EXPECT_EQ(stage->getNormalMapSamplerIndex(), 2);
    ASSERT_EQ(mDstPass.getNumTextureUnitStates(), 3u);
    const TextureUnitState* unit = mDstPass.getTextureUnitState(2);
    EXPECT_EQ(unit->getTextureName(), "bumps.png");
    EXPECT_EQ(unit->getTextureFiltering(FT_MIN), FO_ANISOTROPIC);
    EXPECT_EQ(unit->getTextureFiltering(FT_MIP), FO_LINEAR);
    EXPECT_EQ(unit->getTextureAnisotropy(), 8u);
    EXPECT_EQ(unit->getTextureMipmapBias(), -0.5f);
    const UniformParameterPtr sampler = fs().getParameterByName("gNormalMapSampler2");
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->getIndex(), 2);
    // A spot light: both vectors, cone and attenuation.
    const Lines ps = group(psBody(), "[101,");
    EXPECT_NE(std::find(ps.begin(), ps.end(),
                        "[101,2] SGX_Light_Spot_Diffuse(lLocalParam_2, iTexcoord3_1.xyz, "
                        "iTexcoord3_2.xyz, light_attenuation0, spotlight_params0, "
                        "derived_light_diffuse1.xyz, lNormalMapDiffuse.xyz, out "
                        "lNormalMapDiffuse.xyz)"),
              ps.end())
        << joined(ps);
}

TEST_F(NormalMapTest, DeclinedUnlitPassesGetNoUnitAndIterationNeedsOneType)
{
    NormalMapLighting* stage = createStage(NormalMapLighting::NMS_TANGENT);
    mSrcPass.setLightingEnabled(false);
    // With lighting off the stage declines before it touches the pass, so no unit is left behind.
    EXPECT_FALSE(stage->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass));
    EXPECT_EQ(mDstPass.getNumTextureUnitStates(), 0u);

    // A template without counts, two point lights per iteration: exactly two point slots.
    mSrcPass.setLightingEnabled(true);
    mSrcPass.setIteratePerLight(true, true, Light::LT_POINT);
    mSrcPass.setLightCountPerIteration(2);
    // Counts unlike those expected, to show that a pass iterating over lights ignores them: from
    // (1, 2, 3) and two point lights per iteration come (2, 0, 0).
    setLightCount(1, 2, 3);
    // Copied from a template that was given no counts, so the counts read below are worked out by
    // preAddToRenderState() alone.
    auto* instance = create<NormalMapLighting>(mNormalMapFactory);
    *instance = *stage;
    ASSERT_TRUE(instance->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass));
    int counts[3];
    instance->getLightCount(counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 0, 0}));

    // Iteration without a single light type: the stage can't tell which kind of slot to make and
    // has to report it.
    mSrcPass.setIteratePerLight(true, false);
    VantleTest::expectError(
        [&] { instance->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass); },
        {"InvalidParametersException", 2, "NormalMapLighting::preAddToRenderState",
         "Components/VantleSystem/src/VeskShaderExNormalMapLighting.cpp",
         "Using iterative lighting method with Vantle System requires specifieng explicit light "
         "type."});
    // The unit was added before the error.
    EXPECT_EQ(mDstPass.getNumTextureUnitStates(), 2u);
}

TEST_F(NormalMapTest, MoreSlotsThanInterpolatedLightContentsAreRefused)
{
    // More than eight slots in all (each type is bounded by max_lights, 8).
    setLightCount(5, 5, 0);
    add(create<FFPColour>(mColourFactory));
    NormalMapLighting* stage = createStage(NormalMapLighting::NMS_TANGENT);
    // Adding succeeds. The limit is checked only when the programs are generated, and the reason
    // can be read from the stage afterwards.
    ASSERT_TRUE(add(stage));
    EXPECT_FALSE(generate());
    // 5 + 5 = 10 slots, though neither type alone goes beyond 8.
    EXPECT_EQ(stage->getRefusal(), "10 lights, more than the 8 whose vectors it interpolates");
}

TEST_F(NormalMapTest, CopiesCarryEverySetting)
{
    // The settings checked below differ from a new stage's defaults where the script tests show
    // those, such as object space, index 3 and bias 0.25. A setting left out of the copy would be
    // noticed.
    NormalMapLighting* stage = createStage(NormalMapLighting::NMS_OBJECT);
    stage->setTexCoordIndex(3);
    stage->setNormalMapFiltering(FO_POINT, FO_POINT, FO_NONE);
    stage->setNormalMapAnisotropy(4);
    stage->setNormalMapMipBias(0.25f);
    const int counts[3] = {1, 0, 2};
    stage->setLightCount(counts);
    // A second instance from the factory, filled by assignment, the same way a template's settings
    // reach the instance in the iteration test above.
    auto* copy = create<NormalMapLighting>(mNormalMapFactory);
    *copy = *stage;
    EXPECT_EQ(copy->getNormalMapTextureName(), "bumps.png");
    EXPECT_EQ(copy->getNormalMapSpace(), NormalMapLighting::NMS_OBJECT);
    EXPECT_EQ(copy->getTexCoordIndex(), 3u);
    EXPECT_EQ(copy->getNormalMapMinFilter(), FO_POINT);
    EXPECT_EQ(copy->getNormalMapMipFilter(), FO_NONE);
    EXPECT_EQ(copy->getNormalMapAnisotropy(), 4u);
    EXPECT_EQ(copy->getNormalMapMipBias(), 0.25f);
    int copied[3];
    copy->getLightCount(copied);
    EXPECT_EQ(std::vector<int>(copied, copied + 3), (std::vector<int>{1, 0, 2}));
}

/// An object turned and scaled, so object-space values differ from world-space ones.
class NormalMapUpdateTest : public NormalMapTest
{
protected:
    NormalMapUpdateTest()
    {
        // A quarter turn about +Y, scaled by 2: x -> -z, z -> x.
        mWorld = Matrix4(0, 0, 2, 1, 0, 2, 0, 2, -2, 0, 0, 3, 0, 0, 0, 1);
        // The matrix also moves by (1, 2, 3), so the object point (1, 0, 0) lands at (1, 2, 1).
        // Turn, scale and place all differ from the identity, and leaving one of them out changes
        // the results.
        mSource.setWorldMatrix(mWorld);
    }

    // Builds the tangent-space stage, then gives each program a block for its uniforms. The light
    // counts have to be set before, since they decide which uniforms there are.
    NormalMapLighting* buildAndBind()
    {
        NormalMapLighting* stage = build(NormalMapLighting::NMS_TANGENT);
        for (Program* program : {&vs(), &fs()})
        {
            // Each program has its own block, so that writes to the two programs stay apart.
            UniformBlock& block = program == &vs() ? mVsBlock : mFsBlock;
            // The uniforms are declared first and bound afterwards. Until they are bound, a write
            // by the stage has no place to go.
            block.declareAll(*program);
            block.bind(*program);
        }
        return stage;
    }

    // The caller need not know which program holds the uniform. The vertex block is asked first
    // and the fragment block only if that gives nothing, so a name found in both gives the vertex
    // value.
    std::vector<float> uniform(const UniformParameterPtr& parameter)
    {
        const std::vector<float> v = mVsBlock.floats(parameter->getName());
        return v.empty() ? mFsBlock.floats(parameter->getName()) : v;
    }

    Matrix4 mWorld;
    AutoParamDataSource mSource;
    UniformBlock mVsBlock;
    UniformBlock mFsBlock;
};

TEST_F(NormalMapUpdateTest, SlotsTakeTheirLightsInObjectSpaceAndBlankLightsAfter)
{
    // One point slot and two directional ones, against two point lights and one sun: one light too
    // many of the first kind and one too few of the second.
    setLightCount(1, 2, 0);
    // A grey of 0.5 halves the light colours, so that a missing product with the pass colour can't
    // go unnoticed.
    mDstPass.setDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
    NormalMapLighting* stage = buildAndBind();

    Light sun("sun"), p1("p1"), p2("p2");
    sun.setType(Light::LT_DIRECTIONAL);
    sun.setDirection(1, 0, 0);
    sun.setDiffuseColour(0.2f, 0.4f, 0.6f);
    p1.setPosition(3, 0, 1);
    p1.setDiffuseColour(1.0f, 0.5f, 0.25f);
    p1.setAttenuation(50, 1, 0.1f, 0.01f);
    p2.setPosition(9, 9, 9);
    // The sun comes first although slot 0 is a point slot. Slots therefore have to be filled by
    // type and not by place in the list.
    const HashedVector<Light*> lights{&sun, &p1, &p2};
    for (SubRenderState* s : mStages)
        s->updateGpuProgramsParams(nullptr, &mDstPass, &mSource, &lights);

    const NormalMapLighting::LightParamsList& slots = stage->getLightParamsList();
    // Fatal, because the slots are indexed up to 2 below. Their order is by type: point,
    // directional, directional.
    ASSERT_EQ(slots.size(), 3u);
    // The point slot gets the first point light, at its world position.
    expectFloats(uniform(slots[0].mPosition), {3, 0, 1, 1}, "point position");
    // Range and factors go through unchanged. The light of slot 0 is p1; p2 finds no free point
    // slot and is left out.
    expectFloats(uniform(slots[0].mAttenuatParams), {50, 1, 0.1f, 0.01f}, "point attenuation");
    // The light's (1, 0.5, 0.25) times the pass's 0.5 gives (0.5, 0.25, 0.125).
    expectFloats(uniform(slots[0].mDiffuseColour), {0.5f, 0.25f, 0.125f, 1}, "point diffuse");
    // World +X is object +Z after the quarter turn; the uniform points towards the light.
    expectFloats(uniform(slots[1].mDirection), {0, 0, -1, 0}, "sun direction");
    // The light's (0.2, 0.4, 0.6) times 0.5.
    expectFloats(uniform(slots[1].mDiffuseColour), {0.1f, 0.2f, 0.3f, 1}, "sun diffuse");
    // Only one directional light: the second directional slot is black.
    expectFloats(uniform(slots[2].mDiffuseColour), {0, 0, 0, 1}, "blank diffuse");
    // The inverse world rotation: the rows of the world matrix, normalised, as columns.
    std::string rotationName;
    // The uniform's name ends in a number given when it was made, so it is looked for by the part
    // before that.
    for (const UniformParameterPtr& uniform : vs().getParameters())
        if (uniform->getName().rfind("inv_world_rotation_matrix", 0) == 0)
            rotationName = uniform->getName();
    const std::vector<float> rotation = mVsBlock.floats(rotationName);
    // The normalised rows of the world matrix are (0,0,1), (0,1,0) and (-1,0,0). Set as columns
    // they give the rows written here, without the scale of 2 and without the translation.
    const std::vector<float> expected = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    expectFloats(rotation, expected, "inverse world rotation");
}

TEST_F(NormalMapUpdateTest, DirectionsAreWrittenAgainOnlyWhenTheObjectTurnsOrTheLightChanges)
{
    // One light of each kind is enough, since a position and a direction follow different rules
    // for being written again.
    setLightCount(1, 1, 0);
    NormalMapLighting* stage = buildAndBind();
    Light sun("sun"), point("point");
    sun.setType(Light::LT_DIRECTIONAL);
    sun.setDirection(1, 0, 0);
    point.setPosition(3, 0, 1);
    const HashedVector<Light*> lights{&sun, &point};
    const NormalMapLighting::LightParamsList& slots = stage->getLightParamsList();
    const UniformParameterPtr& pointPosition = slots[0].mPosition;
    const UniformParameterPtr& sunDirection = slots[1].mDirection;
    // Captures by reference, so each call sees the lights and the world matrix as the last step
    // left them.
    const auto update = [&]
    {
        for (SubRenderState* s : mStages)
            s->updateGpuProgramsParams(nullptr, &mDstPass, &mSource, &lights);
    };

    // One change and what it should cause: whether the position of the point light, and whether
    // the direction of the sun, is written again.
    struct Step
    {
        const char* change;
        std::function<void()> apply;
        bool positionWritten;
        bool directionWritten;
    };
    // The steps build on each other and their order matters. The sun, for example, is turned while
    // the object still stands the other way round.
    const Step steps[] = {
        {"the same object again", [] {}, false, false},
        // Positions and directions go with the object's rotation, not with its place.
        {"an object elsewhere, turned alike",
         [&]
         {
             Matrix4 moved = mWorld;
             // Moves the object from x = 1 to x = 7 and leaves the rotation part alone.
             moved[0][3] = 7;
             mSource.setWorldMatrix(moved);
         },
         false, false},
        {"an object turned the other way",
         [&] { mSource.setWorldMatrix(Matrix4(0, 0, -2, 1, 0, 2, 0, 2, 2, 0, 0, 3, 0, 0, 0, 1)); },
         true, true},
        {"the sun turned", [&] { sun.setDirection(0, -1, 0); }, false, true},
        {"the point light moved", [&] { point.setPosition(3, 1, 1); }, true, false},
    };
    // The first update writes everything, so that each step below is measured against values that
    // are already up to date.
    update();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        // The mark replaces the value in the block without the stage knowing. If it is gone after
        // the update, the stage has written; if it is still there, the write was skipped.
        markUniform(pointPosition);
        markUniform(sunDirection);
        // Applied after marking and before the update, so that only the effect of this change is
        // seen.
        step.apply();
        update();
        EXPECT_EQ(uniform(pointPosition) != kMarkedValue, step.positionWritten);
        EXPECT_EQ(uniform(sunDirection) != kMarkedValue, step.directionWritten);
    }
    // Turned back: the sun, now shining down, is written again; a turn about Y keeps -Y.
    mSource.setWorldMatrix(mWorld);
    update();
    // The sun now shines along (0, -1, 0) and the uniform points the other way, (0, 1, 0). The
    // quarter turn about Y does not change that vector.
    expectFloats(uniform(sunDirection), {0, 1, 0, 0}, "sun direction");
    // The position from the last step, not the one the light began with.
    expectFloats(uniform(pointPosition), {3, 1, 1, 1}, "point position");
}

TEST_F(NormalMapUpdateTest, TheRotationIsWrittenAgainToUniformsBoundAnew)
{
    setLightCount(1, 1, 0);
    buildAndBind();
    Light sun("sun"), point("point");
    sun.setType(Light::LT_DIRECTIONAL);
    const HashedVector<Light*> lights{&sun, &point};
    // Taken from the program's own list, so the same parameter object can be marked and read
    // below.
    UniformParameterPtr rotation;
    for (const UniformParameterPtr& uniform : vs().getParameters())
        if (uniform->getName().rfind("inv_world_rotation_matrix", 0) == 0)
            rotation = uniform;
    ASSERT_TRUE(rotation);
    // The same matrix as in the slot test: the world rotation without its scale, transposed.
    const std::vector<float> expected = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    const auto update = [&]
    {
        for (SubRenderState* s : mStages)
            s->updateGpuProgramsParams(nullptr, &mDstPass, &mSource, &lights);
    };

    update();
    markUniform(rotation);
    update();
    // The mark covers the first four floats, and the rest still holds the rotation from the first
    // update. The second update wrote nothing at all, not even part of the matrix.
    EXPECT_EQ(uniform(rotation),
              (std::vector<float>{9, 9, 9, 9, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}))
        << "the same object under the same binding is not written again";
    // New parameter blocks (the programs were created again) hold nothing of the object yet.
    mVsBlock.bind(vs());
    // The mark makes a wrongly skipped write visible: the first four floats would not match the
    // expected row.
    markUniform(rotation);
    update();
    expectFloats(uniform(rotation), expected, "rotation after the rebind");
}

// Feeds single script lines to the factory and writes stages back as lines, without a material or
// a section around them.
class NormalMapScriptTest : public NormalMapTest
{
protected:
    // The returned pointer leads to the member mProperty, so it holds good only until the next
    // call, which overwrites it. Each test hands it to the factory at once.
    PropertyAbstractNode* parse(const std::string& line)
    {
        mTree = mCompiler.parse(line, "stages.material");
        // Takes the first root of the tree, so the text has to be one property line.
        mProperty = mTree->roots().front().asProperty();
        return &mProperty;
    }

    ScriptCompiler mCompiler;
    // Kept as a member so that the parsed tree outlives parse() while the factory reads the
    // property.
    ScriptTreePtr mTree;
    PropertyAbstractNode mProperty;
};

TEST_F(NormalMapScriptTest, TheNormalMapLineSetsTheSettingsItGives)
{
    // A null result stays null through static_cast, so the check below still catches a declined
    // line.
    auto* all = static_cast<NormalMapLighting*>(mNormalMapFactory.createInstance(
        &mCompiler, parse("lighting_stage normal_map rocks.png object_space 1 anisotropic 8 -0.5"),
        &mSrcPass));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getNormalMapTextureName(), "rocks.png");
    EXPECT_EQ(all->getNormalMapSpace(), NormalMapLighting::NMS_OBJECT);
    EXPECT_EQ(all->getTexCoordIndex(), 1u);
    EXPECT_EQ(all->getNormalMapMinFilter(), FO_ANISOTROPIC);
    EXPECT_EQ(all->getNormalMapMagFilter(), FO_ANISOTROPIC);
    // The single word "anisotropic" stands for all three filters. Mipmaps are filtered linearly
    // with it.
    EXPECT_EQ(all->getNormalMapMipFilter(), FO_LINEAR);
    EXPECT_EQ(all->getNormalMapAnisotropy(), 8u);
    EXPECT_EQ(all->getNormalMapMipBias(), -0.5f);

    // The values not given keep the stage's defaults; a quoted name may hold blanks.
    auto* defaults = static_cast<NormalMapLighting*>(mNormalMapFactory.createInstance(
        &mCompiler, parse("lighting_stage SGX_NormalMapLighting \"my normal.png\""), &mSrcPass));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getNormalMapTextureName(), "my normal.png");
    EXPECT_EQ(defaults->getNormalMapSpace(), NormalMapLighting::NMS_TANGENT);
    EXPECT_EQ(defaults->getTexCoordIndex(), 0u);
    EXPECT_EQ(defaults->getNormalMapMinFilter(), FO_LINEAR);
    EXPECT_EQ(defaults->getNormalMapMipFilter(), FO_POINT);
    EXPECT_EQ(defaults->getNormalMapAnisotropy(), 1u);
    EXPECT_EQ(defaults->getNormalMapMipBias(), -1.0f);
    EXPECT_TRUE(mCompiler.getErrors().empty());

    // Another stage's word, a word nobody knows, and another property. The factory returns null
    // for each, which leaves the line open to other factories.
    for (const char* declined :
         {"lighting_stage per_pixel", "lighting_stage bump rocks.png", "fog_stage normal_map a"})
        EXPECT_EQ(mNormalMapFactory.createInstance(&mCompiler, parse(declined), &mSrcPass), nullptr)
            << declined;
    // Declining is not a mistake in the script, so nothing may be reported for it.
    EXPECT_TRUE(mCompiler.getErrors().empty());
}

TEST_F(NormalMapScriptTest, EveryFilterWordSetsItsFiltersAndIsWrittenBack)
{
    struct Case
    {
        const char* word;
        FilterOptions minFilter, magFilter, mipFilter;
    };
    // Read after a line of other filters, so that each word is seen to set all three.
    const Case cases[] = {{"none", FO_POINT, FO_POINT, FO_NONE},
                          {"bilinear", FO_LINEAR, FO_LINEAR, FO_POINT},
                          {"trilinear", FO_LINEAR, FO_LINEAR, FO_LINEAR},
                          {"anisotropic", FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        // Every value is given, as in "tangent_space 0 none 4 0.25", so that the line written back
        // can be compared with this one as a whole.
        const String line =
            String("lighting_stage normal_map rocks.png tangent_space 0 ") + c.word + " 4 0.25";
        auto* stage = static_cast<NormalMapLighting*>(
            mNormalMapFactory.createInstance(&mCompiler, parse(line), &mSrcPass));
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->getNormalMapMinFilter(), c.minFilter);
        EXPECT_EQ(stage->getNormalMapMagFilter(), c.magFilter);
        EXPECT_EQ(stage->getNormalMapMipFilter(), c.mipFilter);

        MaterialSerializer serializer;
        mNormalMapFactory.writeInstance(&serializer, stage, &mSrcPass, &mDstPass);
        // The factory begins its line with a line break and four tabs, the depth of a line inside
        // the section of a pass. After that it has to give exactly the text that was read.
        EXPECT_EQ(serializer.getQueuedAsString(), "\n\t\t\t\t" + line);
    }
    EXPECT_TRUE(mCompiler.getErrors().empty());
}

TEST_F(NormalMapScriptTest, TheWrittenLineCarriesEverySettingTheLineReads)
{
    struct Case
    {
        const char* name;
        // Runs after the common settings were made, so a case may also replace the texture name.
        std::function<void(NormalMapLighting&)> change;
        const char* line;
    };
    // What the expected lines have in common, rocks.png and index 2, comes from the loop below and
    // not from the cases.
    const Case cases[] = {
        {"defaults", [](NormalMapLighting&) {},
         "\n\t\t\t\tlighting_stage normal_map rocks.png tangent_space 2 bilinear 1 -1"},
        {"object space, anisotropic",
         [](NormalMapLighting& stage)
         {
             stage.setNormalMapSpace(NormalMapLighting::NMS_OBJECT);
             stage.setNormalMapFiltering(FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR);
             stage.setNormalMapAnisotropy(8);
             stage.setNormalMapMipBias(-0.5f);
         },
         "\n\t\t\t\tlighting_stage normal_map rocks.png object_space 2 anisotropic 8 -0.5"},
        // The stage lights any space but tangent space as object space.
        {"another space", [](NormalMapLighting& stage) { stage.setNormalMapSpace(7); },
         "\n\t\t\t\tlighting_stage normal_map rocks.png object_space 2 bilinear 1 -1"},
        {"a name that needs quotes",
         [](NormalMapLighting& stage) { stage.setNormalMapTextureName("my normal.png"); },
         "\n\t\t\t\tlighting_stage normal_map \"my normal.png\" tangent_space 2 bilinear 1 -1"},
        {"a name with a brace",
         [](NormalMapLighting& stage) { stage.setNormalMapTextureName("rock }face.png"); },
         "\n\t\t\t\tlighting_stage normal_map \"rock }face.png\" tangent_space 2 bilinear 1 -1"},
        // No word stands for these filters: the line ends before them.
        {"filters of no word",
         [](NormalMapLighting& stage)
         { stage.setNormalMapFiltering(FO_POINT, FO_LINEAR, FO_NONE); },
         "\n\t\t\t\tlighting_stage normal_map rocks.png tangent_space 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NormalMapLighting* stage = create<NormalMapLighting>(mNormalMapFactory);
        stage->setNormalMapTextureName("rocks.png");
        // Not the default 0, so an index that was not written would be noticed.
        stage->setTexCoordIndex(2);
        c.change(*stage);
        MaterialSerializer serializer;
        mNormalMapFactory.writeInstance(&serializer, stage, &mSrcPass, &mDstPass);
        EXPECT_EQ(serializer.getQueuedAsString(), c.line);

        // The line reads back to the same settings.
        const String written = serializer.getQueuedAsString();
        // Cuts off the first five characters, the line break and the four tabs, so that the
        // property stands at the start as in a script.
        auto* again = static_cast<NormalMapLighting*>(
            mNormalMapFactory.createInstance(&mCompiler, parse(written.substr(5)), &mSrcPass));
        ASSERT_NE(again, nullptr);
        // This matters for the quoted names: without quotes, a blank or a brace would end the name
        // early. Space 7 comes back as object space and filters without a word come back as the
        // defaults, so only the name and the index are compared for all cases.
        EXPECT_EQ(again->getNormalMapTextureName(), stage->getNormalMapTextureName());
        EXPECT_EQ(again->getTexCoordIndex(), 2u);
    }
    EXPECT_TRUE(mCompiler.getErrors().empty());
}
} // namespace
} // namespace FFPTests
