// The texturing stage: classification of texture units, coordinate copies, transforms and
// generation in the vertex program, sampling and blending in the fragment program, its errors,
// and the projector matrix it writes for each rendered object.

#include "FFPStageTestSupport.h"

#include "VeskFrustum.h"
#include "VeskTextureUnitState.h"

#include <functional>

namespace FFPTests
{
namespace
{
// Generates vertex and fragment programs for passes with chosen texture units and compares the
// texturing stage's invocations with expected lines of text. A test first sets up units on the
// source pass, then build() adds the colour and texturing stages and generates both programs, and
// the line helpers pick out the texturing groups, 400 in the vertex program and 200 in the
// fragment program. Tables of cases use a new bench per case, because units, stages and programs
// accumulate in a bench. The last tests cover refused units, failed generation and the projector
// matrix written on update.
const std::string kTexturingFile = "Components/VantleSystem/src/VeskShaderFFPTexturing.cpp";

/// The colour stage's fragment lines before texturing (diffuse lLocalParam_0, specular
/// lLocalParam_1) and its specular add after it.
const Lines kColourBegin = {"[100,0] FFP_Construct(1.0, 1.0, 1.0, 1.0, out lLocalParam_0)",
                            "[100,1] FFP_Construct(0.0, 0.0, 0.0, 0.0, out lLocalParam_1)",
                            "[100,2] FFP_Assign(lLocalParam_0, out oColor_0)"};
// Group 300 sorts after the texturing group 200, so this line closes the body whatever the units
// add. It writes xyz alone, which leaves the alpha from the last unit's blend as it is.
const std::string kColourEnd = "[300,0] FFP_Add(oColor_0.xyz, lLocalParam_1.xyz, out oColor_0.xyz)";

/// A bench whose pass is built with the colour and texturing stages.
class TexturingBench : public StageBench
{
public:
    // Units have to be set up before build(), since the texturing stage takes them from the source
    // pass when it is offered to the render state.
    TextureUnitState* addUnit(TextureType type = TEX_TYPE_2D, unsigned int coordSet = 0)
    {
        TextureUnitState* unit = mSrcPass.createTextureUnitState();
        unit->setTextureType(type);
        unit->setTextureCoordSet(coordSet);
        return unit;
    }

    /// Adds the colour and texturing stages; false when the programs cannot be built.
    bool build()
    {
        // The colour stage goes first because generate() runs the stages in the order added, and
        // texturing blends with the diffuse local that the colour stage declares. Without that
        // local, generation fails.
        EXPECT_TRUE(add(create<FFPColour>(mColourFactory)));
        mTexturing = create<FFPTexturing>(mTexturingFactory);
        EXPECT_TRUE(add(mTexturing));
        return generate();
    }

    /// The fragment lines of the texturing group.
    Lines texturingLines()
    {
        Lines lines;
        for (const std::string& line : psBody())
        {
            // Searching backwards from position 0 can match just at the start, so this is a prefix
            // test. The comma ends the group number, and the internal order after it may have any
            // number of digits.
            if (line.rfind("[200,", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    Lines vsTexturingLines()
    {
        Lines lines;
        for (const std::string& line : vsBody())
        {
            if (line.rfind("[400,", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    FFPTexturing* mTexturing = nullptr;
};

class TexturingTest : public ::testing::Test, public TexturingBench
{
};

TEST_F(TexturingTest, APassWithoutUnitsGetsOnlyTheLibraries)
{
    // The stage joins the pass even with no units: its library is still added to both programs,
    // but no invocation, sampler or other fragment uniform follows.
    ASSERT_TRUE(build());
    EXPECT_TRUE(vsTexturingLines().empty());
    EXPECT_TRUE(texturingLines().empty());
    EXPECT_EQ(dependencies(vs()), (Lines{"FFPLib_Common", "FFPLib_Texturing"}));
    EXPECT_EQ(dependencies(fs()), (Lines{"FFPLib_Common", "FFPLib_Texturing"}));
    EXPECT_TRUE(fs().getParameters().empty());
}

TEST_F(TexturingTest, UnitsCopyTheirCoordinateSetsAndBlendOneAfterAnother)
{
    // The sets are crossed on purpose: unit 0 reads set 1 and unit 1 reads set 0. If the stage
    // took the unit index for the coordinate set, the expected lines would no longer match.
    addUnit(TEX_TYPE_2D, 1);
    addUnit(TEX_TYPE_2D, 0);
    ASSERT_TRUE(build());

    // The number at the end of an input name follows the coordinate set, while that of an output
    // follows the unit's place, so set 1 travels to the fragment program in slot 0.
    EXPECT_EQ(vsTexturingLines(), (Lines{"[400,0] FFP_Assign(iTexcoord2_1, out oTexcoord2_0)",
                                         "[400,1] FFP_Assign(iTexcoord2_0, out oTexcoord2_1)"}));
    const ShaderParameterList& outputs = vsMain()->getOutputParameters();
    ASSERT_EQ(outputs.size(), 2u);
    // The content of an output names the set that was copied into it, not its slot, hence
    // COORDINATE1 in the first slot.
    EXPECT_EQ(outputs[0]->getContent(), Parameter::CONTENT_TEXTURE_COORDINATE1);
    EXPECT_EQ(outputs[1]->getContent(), Parameter::CONTENT_TEXTURE_COORDINATE0);

    // A plain unit takes four lines: sample, first argument, second argument, blend. The second
    // unit therefore starts at internal order 4. The first unit has no predecessor, so its current
    // colour is the diffuse local rather than oColor_0.
    Lines expected = kColourBegin;
    for (const char* line : {
             "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)",
             "[200,1] FFP_Assign(texel, out source1)",
             "[200,2] FFP_Assign(lLocalParam_0, out source2)",
             "[200,3] FFP_Modulate(source1, source2, out oColor_0)",
             // The second unit's current colour is what the first one wrote.
             "[200,4] FFP_SampleTexture(gTextureSampler1, iTexcoord2_1, out texel)",
             "[200,5] FFP_Assign(texel, out source1)",
             "[200,6] FFP_Assign(oColor_0, out source2)",
             "[200,7] FFP_Modulate(source1, source2, out oColor_0)",
         })
        expected.push_back(line);
    expected.push_back(kColourEnd);
    EXPECT_EQ(psBody(), expected) << joined(psBody());
    EXPECT_EQ(uniformNames(fs()), (Lines{"gTextureSampler0", "gTextureSampler1"}));
}

TEST_F(TexturingTest, AnimatedOrTransformedUnitsUseTheirTextureMatrix)
{
    // One unit gets its matrix from an effect, one from a fixed scale, and the third has neither,
    // so it must keep the plain copy.
    addUnit()->setScrollAnimation(0.1f, 0);
    addUnit()->setTextureScale(2, 2);
    addUnit();
    ASSERT_TRUE(build());

    EXPECT_EQ(
        vsTexturingLines(),
        (Lines{"[400,0] FFP_TransformTexCoord(texture_matrix, iTexcoord2_0, out oTexcoord2_0)",
               "[400,1] FFP_TransformTexCoord(texture_matrix1, iTexcoord2_0, out oTexcoord2_1)",
               "[400,2] FFP_Assign(iTexcoord2_0, out oTexcoord2_2)"}));
    const ShaderParameterList& outputs = vsMain()->getOutputParameters();
    ASSERT_EQ(outputs.size(), 3u);
    // Transformed coordinates are no longer the values of a vertex coordinate set, so the first
    // two outputs carry no content. The third is an unchanged copy and keeps that of set 0.
    EXPECT_EQ(outputs[0]->getContent(), Parameter::CONTENT_NONE);
    EXPECT_EQ(outputs[1]->getContent(), Parameter::CONTENT_NONE);
    EXPECT_EQ(outputs[2]->getContent(), Parameter::CONTENT_TEXTURE_COORDINATE0);
    // The matrix name carries the unit index except for unit 0, and the untransformed third unit
    // adds no uniform.
    EXPECT_EQ(uniformNames(vs()), (Lines{"texture_matrix", "texture_matrix1"}));
}

/// One unit of that type and environment map (-1: none), set up further by `setUp`: its vertex
/// texturing lines and its first sampling line.
void expectUnitLines(TextureType type, int envMap,
                     const std::function<void(TextureUnitState&)>& setUp, const Lines& vertexLines,
                     const std::string& sampleLine)
{
    // A separate bench keeps the unit at index 0 and the orders starting from 0, so the expected
    // lines need not depend on earlier cases.
    TexturingBench bench;
    TextureUnitState* unit = bench.addUnit(type);
    // The marker for no map is negative so that a map type with the value 0 would still be
    // applied.
    if (envMap >= 0)
        unit->setEnvironmentMap(true, static_cast<TextureUnitState::EnvMapType>(envMap));
    setUp(*unit);
    // In a helper, a failed ASSERT leaves the helper and not the calling test, so the caller's
    // loop goes on to its next case.
    ASSERT_TRUE(bench.build());
    EXPECT_EQ(bench.vsTexturingLines(), vertexLines) << joined(bench.vsTexturingLines());
    const Lines lines = bench.texturingLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), sampleLine);
}

TEST_F(TexturingTest, CoordinateGenerationFollowsTextureTypeAndEffect)
{
    // The generated lines depend on a projector being set, not on where it stands, so one default
    // frustum is enough. It is declared outside the loop and outlives the benches whose units
    // point to it.
    Frustum projector;
    struct Case
    {
        const char* name;
        TextureType type;
        int envMap; // -1: none
        bool projective;
        std::string vertexLine;
        std::string sampleLine;
    };
    // The coordinate type follows the lookup: 1D copies one component, while 3D and cube maps use
    // three. The 2D projective case also uses three, because q has to reach the fragment program.
    // Curved and planar maps share one function. The environment map lines take texture_matrix
    // although no transform is set, since an effect alone makes a unit need its matrix.
    const Case cases[] = {
        {"1d", TEX_TYPE_1D, -1, false, "[400,0] FFP_Assign(iTexcoord1_0, out oTexcoord1_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord1_0, out texel)"},
        {"3d", TEX_TYPE_3D, -1, false, "[400,0] FFP_Assign(iTexcoord3_0, out oTexcoord3_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"sphere", TEX_TYPE_2D, TextureUnitState::ENV_CURVED, false,
         "[400,0] FFP_GenerateTexCoord_EnvMap_Sphere(world_matrix, inverse_transpose_world_matrix, "
         "view_matrix, texture_matrix, iNormal_0, iPos_0, out oTexcoord2_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)"},
        {"planar", TEX_TYPE_2D, TextureUnitState::ENV_PLANAR, false,
         "[400,0] FFP_GenerateTexCoord_EnvMap_Sphere(world_matrix, inverse_transpose_world_matrix, "
         "view_matrix, texture_matrix, iNormal_0, iPos_0, out oTexcoord2_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)"},
        {"reflection", TEX_TYPE_CUBE_MAP, TextureUnitState::ENV_REFLECTION, false,
         "[400,0] FFP_GenerateTexCoord_EnvMap_Reflect(world_matrix, "
         "inverse_transpose_world_matrix, view_matrix, texture_matrix, iNormal_0, iPos_0, out "
         "oTexcoord3_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"normal", TEX_TYPE_CUBE_MAP, TextureUnitState::ENV_NORMAL, false,
         "[400,0] FFP_GenerateTexCoord_EnvMap_Normal(inverse_transpose_world_matrix, "
         "view_matrix, texture_matrix, iNormal_0, out oTexcoord3_0)",
         "[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"projective", TEX_TYPE_2D, -1, true,
         "[400,0] FFP_GenerateTexCoord_Projection(world_matrix, gTexViewProjImageMatrix0, "
         "iPos_0, out oTexcoord3_0)",
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord3_0, out texel)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectUnitLines(
            c.type, c.envMap,
            [&](TextureUnitState& unit)
            {
                if (c.projective)
                    unit.setProjectiveTexturing(true, &projector);
            },
            {c.vertexLine}, c.sampleLine);
    }
}

TEST_F(TexturingTest, AProjectiveTextureMatrixKeepsQForTheLookup)
{
    // Starting from identity leaves the bottom row as the one difference from an ordinary
    // transform.
    Matrix4 projective = Matrix4::IDENTITY;
    // A bottom row other than 0, 0, 0, 1 makes the matrix projective. Here q becomes 0.5 * u + 1,
    // so u = 1 gives q = 1.5, and dropping q would lose the divide at lookup.
    projective[3][0] = 0.5f;
    struct Case
    {
        const char* name;
        TextureType type;
        int envMap; // -1: none
        // A generated coordinate needs two lines, and both carry the order [400,0]. Their sequence
        // then rests on the order in which they were added, which sorting has to preserve:
        // transforming before generating would read an unset local.
        Lines vertexLines;
        std::string sampleLine;
    };
    // Q travels as an additional last component, so 1D and 2D units send three components and 3D
    // and cube units send four. In the environment map cases the generator no longer receives
    // texture_matrix, otherwise the matrix would be applied twice.
    const Case cases[] = {
        {"1d",
         TEX_TYPE_1D,
         -1,
         {"[400,0] FFP_TransformTexCoordProj(texture_matrix, iTexcoord1_0, out oTexcoord3_0)"},
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"2d",
         TEX_TYPE_2D,
         -1,
         {"[400,0] FFP_TransformTexCoordProj(texture_matrix, iTexcoord2_0, out oTexcoord3_0)"},
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"3d",
         TEX_TYPE_3D,
         -1,
         {"[400,0] FFP_TransformTexCoordProj(texture_matrix, iTexcoord3_0, out oTexcoord4_0)"},
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord4_0, out texel)"},
        // Generated coordinates go through the matrix after generation, in a local after the
        // colour stage's two.
        {"sphere",
         TEX_TYPE_2D,
         TextureUnitState::ENV_CURVED,
         {"[400,0] FFP_GenerateTexCoord_EnvMap_Sphere(world_matrix, "
          "inverse_transpose_world_matrix, view_matrix, iNormal_0, iPos_0, out lLocalParam_2)",
          "[400,0] FFP_TransformTexCoordProj(texture_matrix, lLocalParam_2, out oTexcoord3_0)"},
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord3_0, out texel)"},
        {"normal",
         TEX_TYPE_CUBE_MAP,
         TextureUnitState::ENV_NORMAL,
         {"[400,0] FFP_GenerateTexCoord_EnvMap_Normal(inverse_transpose_world_matrix, "
          "view_matrix, iNormal_0, out lLocalParam_2)",
          "[400,0] FFP_TransformTexCoordProj(texture_matrix, lLocalParam_2, out oTexcoord4_0)"},
         "[200,0] FFP_SampleTextureProj(gTextureSampler0, iTexcoord4_0, out texel)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The transform is set on the unit in the same way in all cases, so the differences
        // between the expected lines come from texture type and environment map.
        expectUnitLines(
            c.type, c.envMap, [&](TextureUnitState& unit) { unit.setTextureTransform(projective); },
            c.vertexLines, c.sampleLine);
    }
}

TEST_F(TexturingTest, TheLastCoordinateGeneratingEffectDecides)
{
    struct Case
    {
        std::vector<TextureUnitState::TextureEffect> effects;
        TexCoordCalcMethod method;
    };
    auto envMap = [](TextureUnitState::EnvMapType type)
    {
        TextureUnitState::TextureEffect effect;
        effect.type = TextureUnitState::ET_ENVIRONMENT_MAP;
        effect.subtype = type;
        return effect;
    };
    auto effectOf = [](TextureUnitState::TextureEffectType type)
    {
        TextureUnitState::TextureEffect effect;
        effect.type = type;
        return effect;
    };
    // A rotation moves coordinates but generates none, so its method stays NONE. Two maps share
    // one effect type and keep the order they were added in: reflection followed by planar gives
    // planar. In the last case the projective effect is added first and still decides, because its
    // type comes later in the walk.
    const Case cases[] = {
        {{}, TEXCALC_NONE},
        {{effectOf(TextureUnitState::ET_ROTATE)}, TEXCALC_NONE},
        {{envMap(TextureUnitState::ENV_REFLECTION), envMap(TextureUnitState::ENV_PLANAR)},
         TEXCALC_ENVIRONMENT_MAP_PLANAR},
        {{envMap(TextureUnitState::ENV_PLANAR), envMap(TextureUnitState::ENV_NORMAL)},
         TEXCALC_ENVIRONMENT_MAP_NORMAL},
        // Effects are walked in type order: the projective effect comes after any map.
        {{effectOf(TextureUnitState::ET_PROJECTIVE_TEXTURE), envMap(TextureUnitState::ENV_CURVED)},
         TEXCALC_PROJECTIVE_TEXTURE},
    };
    for (const Case& c : cases)
    {
        // The classification looks at the unit's own state, so a unit without a parent pass is
        // enough.
        TextureUnitState unit(nullptr);
        for (const auto& effect : c.effects)
            unit.addEffect(effect);
        EXPECT_EQ(FFPTexturing::getTexCalcMethod(&unit), c.method) << c.effects.size();
        // Any effect in this table makes the matrix necessary, including the rotation, for which
        // the calculation method is NONE. The two answers are therefore checked separately.
        EXPECT_EQ(FFPTexturing::needsTextureMatrix(&unit), !c.effects.empty());
    }
}

TEST_F(TexturingTest, EachBlendOperationCallsItsFunctionWithItsArgumentOrder)
{
    // The interpolating operations pass source2 first and source1 second, so a larger factor
    // favours source1: with a usual lerp, the manual 0.25 gives 0.75 * source2 + 0.25 * source1.
    // In a first unit the current colour is the diffuse one, which is why current alpha and
    // diffuse alpha expect the same text.
    const std::pair<LayerBlendOperationEx, std::string> cases[] = {
        {LBX_SOURCE1, "FFP_Assign(source1, out oColor_0)"},
        {LBX_SOURCE2, "FFP_Assign(source2, out oColor_0)"},
        {LBX_MODULATE, "FFP_Modulate(source1, source2, out oColor_0)"},
        {LBX_MODULATE_X2, "FFP_ModulateX2(source1, source2, out oColor_0)"},
        {LBX_MODULATE_X4, "FFP_ModulateX4(source1, source2, out oColor_0)"},
        {LBX_ADD, "FFP_Add(source1, source2, out oColor_0)"},
        {LBX_ADD_SIGNED, "FFP_AddSigned(source1, source2, out oColor_0)"},
        {LBX_ADD_SMOOTH, "FFP_AddSmooth(source1, source2, out oColor_0)"},
        // The library's subtract does not clamp: the unit's result is saturated after it.
        {LBX_SUBTRACT, "FFP_Subtract(source1, source2, out oColor_0)\n"
                       "[200,4] FFP_Saturate(oColor_0, out oColor_0)"},
        {LBX_BLEND_DIFFUSE_ALPHA, "FFP_Lerp(source2, source1, lLocalParam_0.w, out oColor_0)"},
        {LBX_BLEND_TEXTURE_ALPHA, "FFP_Lerp(source2, source1, texel.w, out oColor_0)"},
        {LBX_BLEND_CURRENT_ALPHA, "FFP_Lerp(source2, source1, lLocalParam_0.w, out oColor_0)"},
        {LBX_BLEND_MANUAL, "FFP_Lerp(source2, source1, 0.25, out oColor_0)"},
        {LBX_DOTPRODUCT, "FFP_DotProduct(source2, source1, out oColor_0)"},
        {LBX_BLEND_DIFFUSE_COLOUR, "FFP_Lerp(source2, source1, lLocalParam_0, out oColor_0)"},
    };
    for (const auto& [operation, blend] : cases)
    {
        SCOPED_TRACE(blend);
        TexturingBench bench;
        TextureUnitState* unit = bench.addUnit();
        unit->setColourOperationEx(operation, LBS_TEXTURE, LBS_CURRENT, ColourValue::White,
                                   ColourValue::White, 0.25f);
        // Alpha gets the same operation and sources as colour, so the stage can blend all four
        // components in one call. A difference would split the unit into an xyz and a w blend.
        unit->setAlphaOperation(operation, LBS_TEXTURE, LBS_CURRENT, 1, 1, 0.25f);
        ASSERT_TRUE(bench.build());
        const Lines lines = bench.texturingLines();
        ASSERT_GE(lines.size(), 4u) << joined(lines);
        // The whole remainder is compared, not just the blend line, so an unexpected clamp after
        // another operation would fail as well. Subtract is the one case that expects a second
        // line.
        EXPECT_EQ(joined(Lines(lines.begin() + 3, lines.end())), "[200,3] " + blend + "\n");
    }
}

TEST_F(TexturingTest, BlendSourcesFillTheArguments)
{
    // Read in the second unit, where the current colour is the first unit's output.
    const std::pair<LayerBlendSource, std::string> cases[] = {
        {LBS_CURRENT, "FFP_Assign(oColor_0, out source1)"},
        {LBS_TEXTURE, "FFP_Assign(texel, out source1)"},
        {LBS_DIFFUSE, "FFP_Assign(lLocalParam_0, out source1)"},
        {LBS_SPECULAR, "FFP_Assign(lLocalParam_1, out source1)"},
        {LBS_MANUAL, "FFP_Construct(0.1, 0.2, 0.3, 0.4, out source1)"},
    };
    for (const auto& [source, argument] : cases)
    {
        SCOPED_TRACE(argument);
        TexturingBench bench;
        // The first unit keeps its default blend and takes internal orders 0 to 3, so the second
        // one samples at 4 and fills source1 at 5.
        bench.addUnit();
        TextureUnitState* unit = bench.addUnit();
        // The operation takes source1 alone, but the argument line is written before the blend, so
        // the source under test shows up at a fixed index.
        unit->setColourOperationEx(LBX_SOURCE1, source, LBS_CURRENT,
                                   ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
        unit->setAlphaOperation(LBX_SOURCE1, source, LBS_CURRENT, 0.5f);
        ASSERT_TRUE(bench.build());
        const Lines lines = bench.texturingLines();
        ASSERT_GE(lines.size(), 6u) << joined(lines);
        EXPECT_EQ(lines[5], "[200,5] " + argument);
    }
}

TEST_F(TexturingTest, ColourAndAlphaBlendApartWhenTheyDifferOrUseAManualSource)
{
    struct Case
    {
        const char* name;
        LayerBlendOperationEx colourOperation, alphaOperation;
        LayerBlendSource colourSource1, alphaSource1;
        Lines lines;
    };
    // When the blends are split, colour comes first and writes xyz, then source1 and source2 are
    // filled again for alpha, which writes w. The alpha half still reads the diffuse local as its
    // current colour, not the oColor_0 that the colour half has just written. Equal operations
    // with manual sources split too, since colour and alpha each have their own manual value. A
    // clamp takes an order of its own, which moves the alpha lines from 4 to 5 in the last case.
    const Case cases[] = {
        {"a manual colour and another alpha operation",
         LBX_MODULATE,
         LBX_SOURCE1,
         LBS_MANUAL,
         LBS_TEXTURE,
         {"[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)",
          "[200,1] FFP_Construct(0.1, 0.2, 0.3, 0.4, out source1)",
          "[200,2] FFP_Assign(lLocalParam_0, out source2)",
          "[200,3] FFP_Modulate(source1.xyz, source2.xyz, out oColor_0.xyz)",
          "[200,4] FFP_Assign(texel, out source1)",
          "[200,5] FFP_Assign(lLocalParam_0, out source2)",
          "[200,6] FFP_Assign(source1.w, out oColor_0.w)"}},
        {"equal blends with a manual source",
         LBX_MODULATE,
         LBX_MODULATE,
         LBS_MANUAL,
         LBS_MANUAL,
         {"[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)",
          "[200,1] FFP_Construct(0.1, 0.2, 0.3, 0.4, out source1)",
          "[200,2] FFP_Assign(lLocalParam_0, out source2)",
          "[200,3] FFP_Modulate(source1.xyz, source2.xyz, out oColor_0.xyz)",
          "[200,4] FFP_Construct(0.5, out source1)",
          "[200,5] FFP_Assign(lLocalParam_0, out source2)",
          "[200,6] FFP_Modulate(source1.w, source2.w, out oColor_0.w)"}},
        {"different operations on the same sources",
         LBX_ADD,
         LBX_SUBTRACT,
         LBS_TEXTURE,
         LBS_TEXTURE,
         {"[200,0] FFP_SampleTexture(gTextureSampler0, iTexcoord2_0, out texel)",
          "[200,1] FFP_Assign(texel, out source1)",
          "[200,2] FFP_Assign(lLocalParam_0, out source2)",
          "[200,3] FFP_Add(source1.xyz, source2.xyz, out oColor_0.xyz)",
          // the colour add alone is clamped before anything reads the unit's result
          "[200,4] FFP_Saturate(oColor_0.xyz, out oColor_0.xyz)",
          "[200,5] FFP_Assign(texel, out source1)",
          "[200,6] FFP_Assign(lLocalParam_0, out source2)",
          "[200,7] FFP_Subtract(source1.w, source2.w, out oColor_0.w)",
          "[200,8] FFP_Saturate(oColor_0.w, out oColor_0.w)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TexturingBench bench;
        TextureUnitState* unit = bench.addUnit();
        unit->setColourOperationEx(c.colourOperation, c.colourSource1, LBS_CURRENT,
                                   ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
        // The 0.5 is the manual value for alpha's first source. It appears in the lines of the
        // second case and has no effect where alpha reads the texture.
        unit->setAlphaOperation(c.alphaOperation, c.alphaSource1, LBS_CURRENT, 0.5f);
        ASSERT_TRUE(bench.build());
        // The complete list is compared, so both the order of the two halves and the absence of
        // further lines are checked.
        EXPECT_EQ(bench.texturingLines(), c.lines) << joined(bench.texturingLines());
    }
}

TEST_F(TexturingTest, UnitsOutOfRangeOrBoundToTheVertexProgramAreRefused)
{
    auto* texturing = create<FFPTexturing>(mTexturingFactory);
    TextureUnitState unit(nullptr);
    // With a count of 1 the valid index is 0, so index 1 is the first one past the end.
    texturing->setTextureUnitCount(1);
    VantleTest::expectError([&] { texturing->setTextureUnit(1, &unit); },
                            {"InvalidParametersException", 2, "FFPTexturing::setTextureUnit",
                             kTexturingFile.c_str(), "FFPTexturing unit index out of bounds !!!"});

    // The binding is checked in setTextureUnit, which preAddToRenderState calls for the pass's
    // units. The error therefore names setTextureUnit although the test calls the outer method.
    addUnit()->setBindingType(TextureUnitState::BT_VERTEX);
    VantleTest::expectError(
        [&] { texturing->preAddToRenderState(&mRenderState, &mSrcPass, &mDstPass); },
        {"InvalidParametersException", 2, "FFPTexturing::setTextureUnit", kTexturingFile.c_str(),
         "FFP Texture unit does not support vertex texture fetch !!!"});
}

TEST_F(TexturingTest, BuildingFailsWithoutAProjectorOrTheColourStage)
{
    {
        TexturingBench bench;
        // A missing projector does not keep the stage out of the pass: build() still expects add()
        // to succeed, and the failure comes from generate().
        bench.addUnit()->setProjectiveTexturing(true, nullptr);
        EXPECT_FALSE(bench.build());
    }
    {
        // No colour stage: the fragment program has no diffuse colour to blend with.
        TexturingBench bench;
        bench.addUnit();
        // The stage is added by hand because build() would bring in the colour stage. The
        // assertion matters: if the stage were declined, generate() would have nothing to run and
        // would return true.
        ASSERT_TRUE(bench.add(bench.create<FFPTexturing>(bench.mTexturingFactory)));
        EXPECT_FALSE(bench.generate());
    }
}

TEST_F(TexturingTest, TheProjectorsClipToImageViewProjectionIsWrittenPerObject)
{
    Frustum projector;
    projector.setPosition(0, 5, 5);
    projector.lookAt(Vector3::ZERO);
    addUnit()->setProjectiveTexturing(true, &projector);
    ASSERT_TRUE(build());
    UniformBlock block;
    // Declaring has to follow build(), which creates the uniforms, and come before bind(), which
    // sizes the buffer from the declared total. Auto-constants are left out of the block.
    block.declareAll(vs());
    block.bind(vs());

    // No parameter source or lights are needed, because the projector matrix depends on the
    // frustum alone.
    updateObject(nullptr, nullptr);
    // The product applies from right to left: view, then projection, then the mapping from clip
    // space to image space. The object's world matrix is not part of it, since the vertex program
    // receives that one separately.
    const Matrix4 expected = Matrix4::CLIPSPACE2DTOIMAGESPACE * projector.getProjectionMatrix() *
                             projector.getViewMatrix();
    // All 16 elements are compared in the matrix's own storage order, so a transposed upload would
    // fail.
    expectFloats(block.floats("gTexViewProjImageMatrix0"),
                 std::vector<float>(expected.ptr(), expected.ptr() + 16), "before moving");

    // The projector is read again for every object.
    projector.setPosition(3, 1, 0);
    // Nothing is rebuilt or bound again, so a matrix kept from generation or from the first update
    // would still hold the old position and fail the comparison below.
    updateObject(nullptr, nullptr);
    const Matrix4 moved = Matrix4::CLIPSPACE2DTOIMAGESPACE * projector.getProjectionMatrix() *
                          projector.getViewMatrix();
    expectFloats(block.floats("gTexViewProjImageMatrix0"),
                 std::vector<float>(moved.ptr(), moved.ptr() + 16), "after moving");
}
} // namespace
} // namespace FFPTests
