// The fixed-function lighting stage: which passes it serves with how many lights, the
// invocations for every light type, highlight and colour tracking, its error, and the per-light
// uniforms it writes for each rendered object.

#include "FFPStageTestSupport.h"

#include "VeskAutoParamDataSource.h"
#include "VeskCamera.h"
#include "VeskHashedVector.h"
#include "VeskLight.h"
#include "VeskShaderLightSlots.h"

#include <algorithm>
#include <functional>

namespace FFPTests
{
namespace
{
using LightingTest = FFPStageTest;

// These paths are part of the expected errors, which name the source file that raised them; they
// have to follow when one of those files is moved.
const std::string kLightingFile = "Components/VantleSystem/src/VeskShaderFFPLighting.cpp";
const std::string kLightSlotsFile = "Components/VantleSystem/src/VeskShaderLightSlots.cpp";

void setLightCount(RenderState& renderState, int point, int directional, int spot)
{
    // The order point, directional, spot is fixed: count arrays are read the same way throughout
    // these tests, and the slots are laid out in that order too.
    const int counts[3] = {point, directional, spot};
    renderState.setLightCount(counts);
}

std::vector<Light::LightTypes> slotTypes(const FFPLighting& lighting)
{
    // The types are collected in slot order, so a comparison covers the arrangement of the slots
    // as well as their number.
    std::vector<Light::LightTypes> types;
    for (const FFPLighting::LightParams& params : lighting.getLightParamsList())
        types.push_back(params.mType);
    return types;
}

// A highlight needs both settings; with only one of them the stage leaves its specular part out.
void makeSpecular(Pass& pass)
{
    pass.setShininess(10);
    pass.setSpecular(ColourValue::White);
}

TEST_F(LightingTest, AnUnlitPassGetsNoLightingAndNoVertexColourOutputs)
{
    mSrcPass.setLightingEnabled(false);
    // One light of each type is asked for, so the absence of lighting can only come from the pass
    // being unlit and not from empty counts.
    setLightCount(mRenderState, 1, 1, 1);
    addFixedFunctionStages();
    ASSERT_TRUE(generate());
    EXPECT_EQ(mLightingFactory.getInstances().size(), 1u) << "the declined stage is the caller's";
    // The other four fixed-function stages were accepted. The lighting stage was created but not
    // taken, which is why its factory still has one instance while this list lacks it.
    EXPECT_EQ(mStages.size(), 4u);
    // Without lighting no stage writes a vertex colour, so the position is the only output;
    // FFPLib_Lighting is missing from the dependencies for the same reason.
    EXPECT_EQ(names(vsMain()->getOutputParameters()), Lines{"oPos_0"});
    EXPECT_EQ(dependencies(vs()), (Lines{"FFPLib_Transform", "FFPLib_Common", "FFPLib_Texturing"}));
}

TEST_F(LightingTest, LightCountsBecomeSlotsPointsFirstAndCopiesAppend)
{
    setLightCount(mRenderState, 2, 1, 0);
    auto* lighting = create<FFPLighting>(mLightingFactory);
    ASSERT_TRUE(add(lighting));
    EXPECT_EQ(slotTypes(*lighting), (std::vector<Light::LightTypes>{
                                        Light::LT_POINT, Light::LT_POINT, Light::LT_DIRECTIONAL}));

    // A template's counts come through the copy; joining a pass appends the pass's counts.
    auto* instance = create<FFPLighting>(mLightingFactory);
    *instance = *lighting;
    // The copy already holds {2, 1, 0}. The render state is changed to {0, 0, 1} before joining,
    // so the result {2, 1, 1} shows that joining adds to the copied slots and does not replace
    // them.
    setLightCount(mRenderState, 0, 0, 1);
    ASSERT_TRUE(instance->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass));
    int counts[3];
    instance->getLightCount(counts);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{2, 1, 1}));
}

TEST_F(LightingTest, AHighlightNeedsShininessAndASpecularColour)
{
    struct Case
    {
        Real shininess;
        ColourValue specular;
        bool enabled;
    };
    // Either a shininess of zero or a black specular colour turns the highlight off. The last case
    // shows that a single non-zero component is enough, here a blue of 0.1.
    const Case cases[] = {
        {0, ColourValue::White, false},
        {10, ColourValue::Black, false},
        {10, ColourValue(0, 0, 0.1f, 1), true},
    };
    for (const Case& c : cases)
    {
        StageBench bench;
        bench.mSrcPass.setShininess(c.shininess);
        bench.mSrcPass.setSpecular(c.specular);
        auto* lighting = bench.create<FFPLighting>(bench.mLightingFactory);
        ASSERT_TRUE(bench.add(lighting));
        EXPECT_EQ(lighting->getSpecularEnable(), c.enabled) << c.shininess;
    }
}

TEST_F(LightingTest, IterationPerLightServesTheCountPerIterationOfItsOneType)
{
    struct Case
    {
        int lightType;
        unsigned short perIteration;
        std::vector<int> counts;
    };
    // With a valid type the iteration replaces the render state's {2, 1, 1} entirely: two point
    // lights per iteration give {2, 0, 0}, and the directional and spot counts are dropped.
    const Case cases[] = {
        {Light::LT_POINT, 2, {2, 0, 0}},
        {Light::LT_DIRECTIONAL, 3, {0, 3, 0}},
        {Light::LT_SPOTLIGHT, 1, {0, 0, 1}},
        // Not a light type: the render state's counts stay.
        {7, 3, {2, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightType);
        StageBench bench;
        setLightCount(bench.mRenderState, 2, 1, 1);
        // The second argument limits the iteration to one light type and the third names it; the
        // number per iteration is a separate setting and must be in place before the stage is
        // added.
        bench.mSrcPass.setIteratePerLight(true, true, c.lightType);
        bench.mSrcPass.setLightCountPerIteration(c.perIteration);
        auto* lighting = bench.create<FFPLighting>(bench.mLightingFactory);
        ASSERT_TRUE(bench.add(lighting));
        int counts[3];
        lighting->getLightCount(counts);
        EXPECT_EQ(std::vector<int>(counts, counts + 3), c.counts);
    }
}

TEST_F(LightingTest, SlotsAreBoundedByMaxLightsAndByWhatAProgramHolds)
{
    // The engine hands a pass at most max_lights lights, so no type needs more slots.
    struct Case
    {
        unsigned short maxLights;
        int perIteration; // 0: no iteration
        std::vector<int> counts;
    };
    // Each type is bounded on its own, not the sum. Counts of {3, 1, 4} with a maximum of 2 become
    // {2, 1, 2}, five slots in total, and 30 point lights per iteration with a maximum of 4 become
    // {4, 0, 0}.
    const Case cases[] = {
        {2, 0, {2, 1, 2}},
        {0, 0, {0, 0, 0}},
        {8, 0, {3, 1, 4}},
        {4, 30, {4, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxLights);
        StageBench bench;
        setLightCount(bench.mRenderState, 3, 1, 4);
        bench.mSrcPass.setMaxSimultaneousLights(c.maxLights);
        // Only the last case iterates. The others keep the render state's counts, so both sources
        // of the numbers are seen to pass through the same bound.
        if (c.perIteration > 0)
        {
            bench.mSrcPass.setIteratePerLight(true, true, Light::LT_POINT);
            bench.mSrcPass.setLightCountPerIteration(static_cast<unsigned short>(c.perIteration));
        }
        auto* lighting = bench.create<FFPLighting>(bench.mLightingFactory);
        ASSERT_TRUE(bench.add(lighting));
        int counts[3];
        lighting->getLightCount(counts);
        EXPECT_EQ(std::vector<int>(counts, counts + 3), c.counts);
    }

    // (256 registers - 64 kept) / 6 per light without a render system that says otherwise.
    EXPECT_EQ(LightSlots::maxSlots(), 32);
    // A maximum of 65535, the largest value of its type, keeps the first bound from lowering the
    // count. What remains is the limit of the program.
    mSrcPass.setMaxSimultaneousLights(65535);
    mSrcPass.setIteratePerLight(true, true, Light::LT_SPOTLIGHT);
    mSrcPass.setLightCountPerIteration(65535);
    auto* lighting = create<FFPLighting>(mLightingFactory);
    // A count above 32 is refused with an error instead of being cut down, so a pass never
    // silently loses lights that its own settings allow. The pass belongs to an unnamed material,
    // hence the empty quotes.
    VantleTest::expectError(
        [&] { lighting->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass); },
        {"InvalidParametersException", 2, "LightSlots::boundCounts", kLightSlotsFile.c_str(),
         "a pass of material '' needs 65535 light slots; a generated vertex program holds at most "
         "32 (lower max_lights or the lights per iteration)"});
}

TEST_F(LightingTest, IterationPerLightOfEveryTypeIsRefused)
{
    // Iterating over every type leaves open which kind of light the next iteration brings, while a
    // generated program has slots of fixed types. The stage therefore raises an error and does not
    // guess.
    mSrcPass.setIteratePerLight(true, false);
    auto* lighting = create<FFPLighting>(mLightingFactory);
    VantleTest::expectError(
        [&] { lighting->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass); },
        {"InvalidParametersException", 2, "FFPLighting::preAddToRenderState", kLightingFile.c_str(),
         "Using iterative lighting method with Vantle System requires specifieng explicit light "
         "type."});
}

TEST_F(LightingTest, ADirectionalLightIsSummedAfterTheSceneColourInTheVertexProgram)
{
    setLightCount(mRenderState, 0, 1, 0);
    addFixedFunctionStages();
    ASSERT_TRUE(generate());
    // The colour stage first puts white into oColor_0 in group 200, and lighting overwrites it in
    // group 300. The scene colour is assigned before the light is called, because the light takes
    // oColor_0 as input and adds to it; swapped, the assignment would wipe out the light.
    EXPECT_EQ(vsBody(),
              (Lines{"[100,0] FFP_Transform(worldviewproj_matrix, iPos_0, out oPos_0)",
                     "[200,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
                     "[200,1] FFP_Assign(lLocalParam_0, out oColor_0)",
                     "[200,2] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
                     "[300,0] FFP_Assign(derived_scene_colour, out oColor_0)",
                     "[300,1] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, "
                     "iNormal_0, light_position_view_space0.xyz, derived_light_diffuse1.xyz, "
                     "oColor_0.xyz, out oColor_0.xyz)"}))
        << joined(vsBody());
    // The numeric suffixes are part of the parameter names: the light's direction comes first with
    // 0 and its diffuse colour follows with 1. Resolving parameters in another order would rename
    // them and change the calls above.
    EXPECT_EQ(uniformNames(vs()),
              (Lines{"worldviewproj_matrix", "inverse_transpose_worldview_matrix",
                     "derived_ambient_light_colour", "surface_diffuse_colour",
                     "surface_specular_colour", "surface_emissive_colour", "derived_scene_colour",
                     "surface_shininess", "light_position_view_space0", "derived_light_diffuse1"}));
    // Several stages use FFPLib_Common, but it is listed once, at the place where it was first
    // needed.
    EXPECT_EQ(dependencies(vs()),
              (Lines{"FFPLib_Transform", "FFPLib_Common", "FFPLib_Lighting", "FFPLib_Texturing"}));
    // The fragment program adds the (zero) specular colour after reading the lit diffuse.
    EXPECT_EQ(psBody(),
              (Lines{"[100,0] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_0)",
                     "[100,1] FFP_Assign(iColor_0, out oColor_0)",
                     "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_0.xyz, out oColor_0.xyz)"}));
}

TEST_F(LightingTest, EachLightTypeCallsItsFunctionWithOrWithoutTheHighlight)
{
    struct Case
    {
        int point, directional, spot;
        bool specular;
        std::string light;
    };
    // A directional light needs the vertex position only for its highlight, so worldview_matrix
    // and iPos_0 appear there only in the specular variant. Point lights add the attenuation, and
    // spotlights a direction and the cone as well; each added parameter moves the suffix of the
    // later ones, from derived_light_diffuse1 over 2 to 3.
    const Case cases[] = {
        {0, 1, 0, false,
         "[300,1] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, iNormal_0, "
         "light_position_view_space0.xyz, derived_light_diffuse1.xyz, oColor_0.xyz, out "
         "oColor_0.xyz)"},
        {0, 1, 0, true,
         "[300,1] FFP_Light_Directional_DiffuseSpecular(worldview_matrix, iPos_0, "
         "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
         "derived_light_diffuse1.xyz, derived_light_specular2.xyz, surface_shininess, "
         "oColor_0.xyz, oColor_1.xyz, out oColor_0.xyz, out oColor_1.xyz)"},
        {1, 0, 0, false,
         "[300,1] FFP_Light_Point_Diffuse(worldview_matrix, iPos_0, "
         "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
         "light_attenuation1, derived_light_diffuse2.xyz, oColor_0.xyz, out oColor_0.xyz)"},
        {1, 0, 0, true,
         "[300,1] FFP_Light_Point_DiffuseSpecular(worldview_matrix, iPos_0, "
         "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
         "light_attenuation1, derived_light_diffuse2.xyz, derived_light_specular3.xyz, "
         "surface_shininess, oColor_0.xyz, oColor_1.xyz, out oColor_0.xyz, out oColor_1.xyz)"},
        {0, 0, 1, false,
         "[300,1] FFP_Light_Spot_Diffuse(worldview_matrix, iPos_0, "
         "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
         "light_position_view_space1.xyz, light_attenuation2, spotlight_params0, "
         "derived_light_diffuse3.xyz, oColor_0.xyz, out oColor_0.xyz)"},
        {0, 0, 1, true,
         "[300,1] FFP_Light_Spot_DiffuseSpecular(worldview_matrix, iPos_0, "
         "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
         "light_position_view_space1.xyz, light_attenuation2, spotlight_params0, "
         "derived_light_diffuse3.xyz, derived_light_specular4.xyz, surface_shininess, "
         "oColor_0.xyz, oColor_1.xyz, out oColor_0.xyz, out oColor_1.xyz)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.light);
        StageBench bench;
        setLightCount(bench.mRenderState, c.point, c.directional, c.spot);
        if (c.specular)
            makeSpecular(bench.mSrcPass);
        // Lighting is the only stage on this bench, so the body is exactly the scene colour and
        // one light call, and the statement numbers depend on no other stage.
        ASSERT_TRUE(bench.add(bench.create<FFPLighting>(bench.mLightingFactory)));
        ASSERT_TRUE(bench.generate());
        const Lines lines = bench.vsBody();
        ASSERT_EQ(lines.size(), 2u) << joined(lines);
        EXPECT_EQ(lines[0], "[300,0] FFP_Assign(derived_scene_colour, out oColor_0)");
        EXPECT_EQ(lines[1], c.light);
        // Only a highlight declares the specular output.
        const Lines outputs = c.specular ? Lines{"oColor_0", "oColor_1"} : Lines{"oColor_0"};
        EXPECT_EQ(names(bench.vsMain()->getOutputParameters()), outputs);
    }
}

TEST_F(LightingTest, TrackedColoursReplaceTheSurfaceColoursInTheProgram)
{
    struct Case
    {
        const char* name;
        TrackVertexColourType tracking;
        bool specular;
        Lines body;
    };
    // Tracking ambient or emissive splits up the scene colour: ambient and emissive terms are
    // summed in the program with iColor_0 in place of the tracked surface colour, and only alpha
    // still comes from derived_scene_colour. Tracking diffuse or specular keeps the scene colour
    // but switches to the raw light colour, such as light_diffuse1, and multiplies it by the
    // vertex colour before the light is called.
    const Case cases[] = {
        {"ambient",
         TVC_AMBIENT,
         false,
         {"[300,0] FFP_Modulate(ambient_light_colour.xyz, iColor_0.xyz, out oColor_0.xyz)",
          "[300,1] FFP_Add(surface_emissive_colour.xyz, oColor_0.xyz, out oColor_0.xyz)",
          "[300,2] FFP_Assign(derived_scene_colour.w, out oColor_0.w)",
          "[300,3] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, iNormal_0, "
          "light_position_view_space0.xyz, derived_light_diffuse1.xyz, oColor_0.xyz, out "
          "oColor_0.xyz)"}},
        {"emissive",
         TVC_EMISSIVE,
         false,
         {"[300,0] FFP_Assign(derived_ambient_light_colour.xyz, out oColor_0.xyz)",
          "[300,1] FFP_Add(iColor_0.xyz, oColor_0.xyz, out oColor_0.xyz)",
          "[300,2] FFP_Assign(derived_scene_colour.w, out oColor_0.w)",
          "[300,3] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, iNormal_0, "
          "light_position_view_space0.xyz, derived_light_diffuse1.xyz, oColor_0.xyz, out "
          "oColor_0.xyz)"}},
        {"ambient and emissive",
         TVC_AMBIENT | TVC_EMISSIVE,
         false,
         {"[300,0] FFP_Modulate(ambient_light_colour.xyz, iColor_0.xyz, out oColor_0.xyz)",
          "[300,1] FFP_Add(iColor_0.xyz, oColor_0.xyz, out oColor_0.xyz)",
          "[300,2] FFP_Assign(derived_scene_colour.w, out oColor_0.w)",
          "[300,3] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, iNormal_0, "
          "light_position_view_space0.xyz, derived_light_diffuse1.xyz, oColor_0.xyz, out "
          "oColor_0.xyz)"}},
        {"diffuse",
         TVC_DIFFUSE,
         false,
         {"[300,0] FFP_Assign(derived_scene_colour, out oColor_0)",
          "[300,1] FFP_Assign(iColor_0.w, out oColor_0.w)",
          "[300,2] FFP_Modulate(iColor_0.xyz, light_diffuse1.xyz, out light_diffuse1.xyz)",
          "[300,3] FFP_Light_Directional_Diffuse(inverse_transpose_worldview_matrix, iNormal_0, "
          "light_position_view_space0.xyz, light_diffuse1.xyz, oColor_0.xyz, out "
          "oColor_0.xyz)"}},
        {"specular",
         TVC_SPECULAR,
         true,
         {"[300,0] FFP_Assign(derived_scene_colour, out oColor_0)",
          "[300,1] FFP_Modulate(iColor_0.xyz, light_specular2.xyz, out light_specular2.xyz)",
          "[300,2] FFP_Light_Directional_DiffuseSpecular(worldview_matrix, iPos_0, "
          "inverse_transpose_worldview_matrix, iNormal_0, light_position_view_space0.xyz, "
          "derived_light_diffuse1.xyz, light_specular2.xyz, surface_shininess, oColor_0.xyz, "
          "oColor_1.xyz, out oColor_0.xyz, out oColor_1.xyz)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StageBench bench;
        setLightCount(bench.mRenderState, 0, 1, 0);
        bench.mSrcPass.setVertexColourTracking(c.tracking);
        // Specular tracking has an effect only where a highlight is computed, so its case also
        // needs a shininess and a specular colour.
        if (c.specular)
            makeSpecular(bench.mSrcPass);
        ASSERT_TRUE(bench.add(bench.create<FFPLighting>(bench.mLightingFactory)));
        ASSERT_TRUE(bench.generate());
        EXPECT_EQ(bench.vsBody(), c.body) << joined(bench.vsBody());
        // The normal is requested before any other input, even when the body reads the vertex
        // colour first.
        EXPECT_EQ(names(bench.vsMain()->getInputParameters()).front(), "iNormal_0");
    }
}

/// A camera turned away from the axes, so view-space values differ from world-space ones.
class LightUpdateTest : public LightingTest
{
protected:
    LightUpdateTest() : mCamera("eye")
    {
        mCamera.setPosition(2, 3, 4);
        mCamera.setDirection(-1, -0.5f, -2);
        // The source gets its view from this camera, so the stage's results and the expected
        // values of viewTransformed come from the same matrix.
        mSource.setCurrentCamera(&mCamera);
    }

    /// Builds the lighting stage alone and binds its uniforms.
    FFPLighting* buildAndBind()
    {
        // Light counts, tracking and the specular settings of the source pass have to be set
        // before this call, because adding the stage reads them and fixes its slots and uniforms.
        // The uniforms receive their values only with the first updateObject.
        auto* lighting = create<FFPLighting>(mLightingFactory);
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which this function with its result cannot do.
        EXPECT_TRUE(add(lighting));
        EXPECT_TRUE(generate());
        mBlock.declareAll(vs());
        mBlock.bind(vs());
        return lighting;
    }

    std::vector<float> uniform(const UniformParameterPtr& parameter)
    {
        // Looking the uniform up through the slot's parameter avoids spelling out its numbered
        // name, which shifts with the kinds of light in front of it.
        return mBlock.floats(parameter->getName());
    }

    std::vector<float> viewTransformed(const Vector4& v)
    {
        // The w component decides what the view does: with 1 the vector is a position and is also
        // moved, with 0 it is a direction and is only turned.
        const Vector4 r = mSource.getViewMatrix() * v;
        return {r.x, r.y, r.z, r.w};
    }

    // The source is given a pointer to the camera. Declared first, the camera is destroyed after
    // the source and so outlives it.
    Camera mCamera;
    AutoParamDataSource mSource;
    UniformBlock mBlock;
};

TEST_F(LightUpdateTest, SlotsTakeTheObjectsLightsOfTheirTypeInOrderAndBlankLightsAfter)
{
    setLightCount(mRenderState, 2, 1, 0);
    // The destination pass is the one read while rendering. Its diffuse colour of 0.5 halves the
    // light colours, so (0.2, 0.4, 0.6) of the key light becomes (0.1, 0.2, 0.3).
    mDstPass.setDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
    FFPLighting* lighting = buildAndBind();

    Light keyLight("key"), point("point"), fillLight("fill");
    keyLight.setType(Light::LT_DIRECTIONAL);
    // The length of 4 is deliberate: the uniform must hold a unit vector, and one that points
    // towards the light, so (0, -4, 0) ends up as (0, 1, 0) before the view turns it.
    keyLight.setDirection(0, -4, 0);
    keyLight.setDiffuseColour(0.2f, 0.4f, 0.6f);
    point.setPosition(3, 0, 1);
    point.setDiffuseColour(1.0f, 0.5f, 0.25f);
    point.setAttenuation(50, 1, 0.1f, 0.01f);
    fillLight.setType(Light::LT_DIRECTIONAL);
    fillLight.setDirection(1, 0, 0);
    // A directional light stands first although the first slots are for point lights, so each slot
    // has to look for its own type. The second directional light finds no slot left and appears
    // nowhere.
    const HashedVector<Light*> lights{&keyLight, &point, &fillLight};
    updateObject(&mSource, &lights);

    const FFPLighting::LightParamsList& slots = lighting->getLightParamsList();
    expectFloats(uniform(slots[0].mPosition), viewTransformed({3, 0, 1, 1}), "point position");
    expectFloats(uniform(slots[0].mAttenuatParams), {50, 1, 0.1f, 0.01f}, "point attenuation");
    expectFloats(uniform(slots[0].mDiffuseColour), {0.5f, 0.25f, 0.125f, 1}, "point diffuse");
    // No second point light: the blank light adds nothing.
    expectFloats(uniform(slots[1].mPosition), viewTransformed({0, 0, 0, 1}), "blank position");
    // The blank light has a range of 0 and a constant term of 1, so its attenuation is not built
    // from zeros alone, while its black colour makes whatever is added zero.
    expectFloats(uniform(slots[1].mAttenuatParams), {0, 1, 0, 0}, "blank attenuation");
    expectFloats(uniform(slots[1].mDiffuseColour), {0, 0, 0, 1}, "blank diffuse");
    // The directional slot starts its search again at the first light of the list. Its direction
    // is a unit vector whatever length the light was given (the library does not normalise it):
    // the light keeps it normalised and the view only turns it.
    expectFloats(uniform(slots[2].mDirection), viewTransformed({0, 1, 0, 0}), "key direction");
    expectFloats(uniform(slots[2].mDiffuseColour), {0.1f, 0.2f, 0.3f, 1}, "key diffuse");
}

// Fixed slots that skip their empty ones call each light through its slot variant, with the
// slot's index in its type and the type's active count, which the update writes from the
// object's lights; without skipping they call the light functions themselves.
TEST_F(LightUpdateTest, FixedSlotsSkipTheirLightsByAnActiveCountPerType)
{
    const int slots[3] = {2, 1, 0};
    {
        // This inner bench has the same slots but no skipping. Two point slots and one directional
        // slot give three light calls after the scene colour, four statements in all, and the call
        // checked is the plain function.
        StageBench bench;
        bench.mRenderState.setLightSlots(slots);
        ASSERT_TRUE(bench.add(bench.create<FFPLighting>(bench.mLightingFactory)));
        ASSERT_TRUE(bench.generate());
        const Lines lines = bench.vsBody();
        ASSERT_EQ(lines.size(), 4u) << joined(lines);
        EXPECT_EQ(lines[1].find("[300,1] FFP_Light_Point_Diffuse(worldview_matrix, "), 0u)
            << lines[1];
    }
    mRenderState.setLightSlots(slots);
    // Skipping is chosen before the stage is built, as it changes the function that is called and
    // adds the count uniforms.
    mRenderState.setSkipEmptyLightSlots(true);
    buildAndBind();
    const Lines lines = vsBody();
    ASSERT_EQ(lines.size(), 4u) << joined(lines);
    // The slot index is passed as a float and compared with the active count of its type: with a
    // count of 1, slot 0 is lit and slot 1 is skipped.
    EXPECT_EQ(lines[1], "[300,1] FFP_Light_Point_Diffuse_Slot(0.0, light_count_point0, "
                        "worldview_matrix, iPos_0, inverse_transpose_worldview_matrix, iNormal_0, "
                        "light_position_view_space0.xyz, light_attenuation1, "
                        "derived_light_diffuse2.xyz, oColor_0.xyz, out oColor_0.xyz)");
    EXPECT_NE(lines[2].find("FFP_Light_Point_Diffuse_Slot(1.0, light_count_point0, "),
              std::string::npos)
        << lines[2];
    // The index starts again at 0 for each type, so the third slot overall is the first
    // directional one and is measured against the directional count.
    EXPECT_NE(lines[3].find("FFP_Light_Directional_Diffuse_Slot(0.0, light_count_directional1, "),
              std::string::npos)
        << lines[3];
    const Lines names = uniformNames(vs());
    // No spot slot exists, so no count is declared for spotlights; a uniform is created only for
    // types that have slots.
    EXPECT_EQ(std::count(names.begin(), names.end(), "light_count_spot2"), 0);

    Light keyLight("key"), point("point"), point2("point2"), point3("point3");
    keyLight.setType(Light::LT_DIRECTIONAL);
    struct Step
    {
        const char* name;
        HashedVector<Light*> lights;
        float points, directionals;
    };
    // The steps run in order on the same block, so each count is checked over the value left by
    // the one before it. The count is that of filled slots, not of lights: three point lights in
    // two slots give 2, and going back to one light must lower it to 1.
    const Step steps[] = {
        {"one of each", {&keyLight, &point}, 1, 1},
        {"no lights", {}, 0, 0},
        {"more points than slots", {&point, &point2, &point3}, 2, 0},
        {"the same lights again", {&point, &point2, &point3}, 2, 0},
        {"one point", {&point}, 1, 0},
    };
    for (const Step& step : steps)
    {
        updateObject(&mSource, &step.lights);
        EXPECT_EQ(mBlock.floats("light_count_point0").at(0), step.points) << step.name;
        EXPECT_EQ(mBlock.floats("light_count_directional1").at(0), step.directionals) << step.name;
    }
}

TEST_F(LightUpdateTest, SpotlightsGetTheirViewDirectionConeAndTrackedColours)
{
    setLightCount(mRenderState, 0, 0, 2);
    // Tracking is set on the source pass because it shapes the program, while the material colours
    // below go to the destination pass, which is read for every object.
    mSrcPass.setVertexColourTracking(TVC_DIFFUSE);
    makeSpecular(mSrcPass);
    mDstPass.setDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
    // The specular colour is not tracked, so the update multiplies it in: (1, 1, 0.5) times (0.5,
    // 0.25, 1) gives (0.5, 0.25, 0.5). The diffuse colour of 0.5 must leave no trace, as tracked
    // diffuse stays at (0.8, 0.6, 0.4).
    mDstPass.setSpecular(0.5f, 0.25f, 1.0f, 1.0f);
    FFPLighting* lighting = buildAndBind();

    Light spot("spot"), unaimed("unaimed");
    spot.setType(Light::LT_SPOTLIGHT);
    spot.setPosition(0, 5, 0);
    spot.setDirection(0, -1, 0);
    // Both angles are for the full cone, while the uniform holds cosines of the half angles: 30
    // degrees becomes cos(15), about 0.966, and 60 degrees becomes cos(30), about 0.866. The
    // falloff of 2 is passed on as it is.
    spot.setSpotlightRange(Degree(30), Degree(60), 2);
    spot.setDiffuseColour(0.8f, 0.6f, 0.4f);
    spot.setSpecularColour(1.0f, 1.0f, 0.5f);
    unaimed.setType(Light::LT_SPOTLIGHT);
    // The zero vector is the edge case of the normalisation: dividing by its length would put
    // invalid numbers into the uniform, so it has to arrive as zeros.
    unaimed.setDirection(Vector3::ZERO);
    const HashedVector<Light*> lights{&spot, &unaimed};
    updateObject(&mSource, &lights);

    const FFPLighting::LightParamsList& slots = lighting->getLightParamsList();
    expectFloats(uniform(slots[0].mPosition), viewTransformed({0, 5, 0, 1}), "spot position");
    // The view rotation turns the direction; the library takes it towards the light.
    std::vector<float> toLight = viewTransformed({0, 1, 0, 0});
    // The light shines down along (0, -1, 0), and the expected vector starts from the opposite,
    // (0, 1, 0), with w = 0 so that the camera's position plays no part.
    expectFloats(uniform(slots[0].mDirection), toLight, "spot direction");
    expectFloats(uniform(slots[0].mSpotParams),
                 {std::cos(Math::PI / 12), std::cos(Math::PI / 6), 2}, "spot cone");
    // Diffuse is tracked: the raw light colour, the vertex colour multiplies it in the program.
    expectFloats(uniform(slots[0].mDiffuseColour), {0.8f, 0.6f, 0.4f, 1}, "tracked diffuse");
    expectFloats(uniform(slots[0].mSpecularColour), {0.5f, 0.25f, 0.5f, 1}, "derived specular");
    // A zero direction is not divided by its length.
    expectFloats(uniform(slots[1].mDirection), {0, 0, 0, 0}, "unaimed direction");
}

TEST_F(LightUpdateTest, SlotsWrittenFromTheSameLightsUnderTheSameViewAreNotWrittenAgain)
{
    setLightCount(mRenderState, 1, 1, 0);
    // The highlight is needed here because the specular uniforms are compared as well; without it
    // the slots would have none.
    makeSpecular(mSrcPass);
    FFPLighting* lighting = buildAndBind();
    Light keyLight("key"), point("point");
    keyLight.setType(Light::LT_DIRECTIONAL);
    keyLight.setDirection(0, -1, 0);
    point.setPosition(3, 0, 1);
    point.setDiffuseColour(1.0f, 0.5f, 0.25f);
    point.setSpecularColour(0.5f, 1.0f, 0.5f);
    const HashedVector<Light*> lights{&keyLight, &point};
    const FFPLighting::LightParamsList& slots = lighting->getLightParamsList();
    // Point slots come first, so slot 0 is the point light and slot 1 the key light, although the
    // key light leads the list. The references point into the stage's slot list, which does not
    // change after the stage is built.
    const UniformParameterPtr& pointPosition = slots[0].mPosition;
    const UniformParameterPtr& keyDirection = slots[1].mDirection;
    // What the slots must hold after every update, written or kept: the values of the lights,
    // the view and the pass as they are now.
    const auto expectKeyValues = [&] {
        // The view matrix is read when the lambda runs, so the expectation follows the camera
        // through the steps without numbers of its own.
        expectFloats(uniform(keyDirection), viewTransformed({0, 1, 0, 0}), "key direction");
    };
    const auto expectPointValues = [&]
    {
        const Vector3& at = point.getPosition();
        expectFloats(uniform(pointPosition), viewTransformed({at.x, at.y, at.z, 1}),
                     "point position");
        // Multiplying the current light colour by the current pass colour gives the expected value
        // for any step. After the pass diffuse colour changes to 0.5, for example, (1, 0.5, 0.25)
        // has to arrive as (0.5, 0.25, 0.125).
        const ColourValue diffuse = point.getDiffuseColour() * mDstPass.getDiffuse();
        expectFloats(uniform(slots[0].mDiffuseColour), {diffuse.r, diffuse.g, diffuse.b, 1},
                     "point derived diffuse");
        const ColourValue specular = point.getSpecularColour() * mDstPass.getSpecular();
        expectFloats(uniform(slots[0].mSpecularColour), {specular.r, specular.g, specular.b, 1},
                     "point derived specular");
    };

    struct Step
    {
        const char* change;
        std::function<void()> apply;
        bool pointWritten;
        bool keyWritten;
    };
    // Every step names what it changes and which slots that must reach. A change to one light
    // concerns its own slot only, while the view, the pass colours and a new block concern all of
    // them. Setting the same camera again changes no value and so must write nothing. Changes add
    // up, since nothing is undone between steps.
    const Step steps[] = {
        {"the same lights again", [] {}, false, false},
        {"the same camera set again", [&] { mSource.setCurrentCamera(&mCamera); }, false, false},
        {"the point light moved", [&] { point.setPosition(3, 1, 1); }, true, false},
        {"another view",
         [&]
         {
             mCamera.setPosition(2, 3, 5);
             mSource.setCurrentCamera(&mCamera);
         },
         true, true},
        {"the pass diffuse colour", [&] { mDstPass.setDiffuse(0.5f, 0.5f, 0.5f, 1); }, true, true},
        {"the pass specular colour", [&] { mDstPass.setSpecular(0.25f, 0.5f, 1.0f, 1); }, true,
         true},
        {"the point light's colour", [&] { point.setDiffuseColour(0.25f, 1, 1); }, true, false},
        {"the uniforms bound to a new block", [&] { mBlock.bind(vs()); }, true, true},
    };
    // This first update fills every slot, so the first step starts from values that are already
    // written and can show that they are kept.
    updateObject(&mSource, &lights);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        // The mark overwrites the value in the uniform behind the stage's back. If it is still
        // there after the update, the slot was left alone. It has to be set before the change is
        // applied, because the update that follows is the one being watched.
        markUniform(pointPosition);
        markUniform(keyDirection);
        step.apply();
        // Slots take the lights by type: the order in the list does not matter.
        const HashedVector<Light*> reordered{&point, &keyLight};
        // The list is also a different object from the one used at first, so the slots must be
        // compared by the lights they hold and not by the list they came from.
        updateObject(&mSource, &reordered);
        EXPECT_EQ(uniform(pointPosition) != kMarkedValue, step.pointWritten);
        EXPECT_EQ(uniform(keyDirection) != kMarkedValue, step.keyWritten);
        // A slot left alone holds the mark; one written must hold the current values.
        if (step.pointWritten)
            expectPointValues();
        // The values are checked only after a write: a slot that was rightly skipped still holds
        // the mark and would fail the comparison.
        if (step.keyWritten)
            expectKeyValues();
    }
    // The last step bound a new block, so this value was written in full by the final update: the
    // point light at its moved position (3, 1, 1), seen from the moved camera.
    expectFloats(uniform(pointPosition), viewTransformed({3, 1, 1, 1}), "point position");
}
} // namespace
} // namespace FFPTests
