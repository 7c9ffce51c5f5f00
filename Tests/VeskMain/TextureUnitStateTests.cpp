// Texture units: the texture transform at a set engine time, effects in map order, blend
// modes and filtering shorthands.

#include "EngineCoreTestSupport.h"

#include "VeskPass.h"
#include "VeskTechnique.h"
#include "VeskTextureUnitState.h"

#include <functional>

namespace VeskTest
{
namespace
{
// Transforms a texture coordinate as a column vector with w = 1, so the translation part of the
// matrix takes effect. The resulting z and w are dropped, which suits the affine matrices used
// here.
Vector2 apply(const Matrix4& m, Real u, Real v)
{
    const Vector4 out = m * Vector4(u, v, 0, 1);
    return Vector2(out.x, out.y);
}
} // namespace

class TextureUnitTest : public EngineCoreTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the material manager used on the next line is
        // inherited from it.
        EngineCoreTest::SetUp();
        material = materials->create("Units", "General");
        pass = material->createTechnique()->createPass();
    }
    MaterialPtr material;
    Pass* pass = nullptr;
};

TEST_F(TextureUnitTest, AUnitWithoutTransformHasExactlyTheIdentity)
{
    TextureUnitState* unit = pass->createTextureUnitState("plain.png");
    // A time other than zero makes sure that an effect with a real speed would show up in the
    // matrix.
    clock->setElapsedTime(3.5f);
    // An environment map is stored as an effect but neither changes the matrix nor counts as an
    // animated transform.
    unit->setEnvironmentMap(true, TextureUnitState::ENV_CURVED);
    EXPECT_EQ(unit->getTextureTransform(), Matrix4::IDENTITY);
    EXPECT_FALSE(unit->hasAnimatedTransform());
    // Zero speeds add no effect, so the single one counted at the end is still the environment
    // map.
    unit->setScrollAnimation(0, 0);
    unit->setRotateAnimation(0);
    EXPECT_EQ(unit->getTextureTransform(), Matrix4::IDENTITY);
    EXPECT_EQ(unit->getEffects().size(), 1u);
}

// Each case configures a new unit, sets the clock and sends one coordinate through the matrix.
// Scale and rotation work about the centre (0.5, 0.5), and results are not wrapped into 0 to 1, as
// the -0.5 of the separate speeds shows.
TEST_F(TextureUnitTest, TextureTransformAtTheEngineTime)
{
    struct Case
    {
        const char* description;
        std::function<void(TextureUnitState&)> configure;
        Real time;
        Vector2 in;
        Vector2 expected;
    };
    // The wave arguments are base, frequency, phase and amplitude, and the value is base +
    // amplitude * wave, with the wave between -1 and 1. The sine at 0.25 s is at its peak: 0 + 0.5
    // * 1 = 0.5. The sawtooth at 0.75 s stands at 2 * 0.75 - 1 = 0.5, so the scale is 3.5 + 0.5 =
    // 4 and v becomes 0.5 + 0.5 / 4 = 0.625. The square wave is still high at 0.1 s, giving a
    // rotation of 0.25 turns.
    const Case cases[] = {
        {"static scroll",
         [](TextureUnitState& t) { t.setTextureScroll(0.25f, -0.5f); },
         0,
         {0.5f, 0.5f},
         {0.75f, 0.0f}},
        {"static scroll set per axis",
         [](TextureUnitState& t)
         {
             t.setTextureUScroll(0.25f);
             t.setTextureVScroll(-0.5f);
         },
         0,
         {0.5f, 0.5f},
         {0.75f, 0.0f}},
        {"static scale about the centre",
         [](TextureUnitState& t) { t.setTextureScale(2, 4); },
         0,
         {1, 1},
         {0.75f, 0.625f}},
        {"static scale set per axis",
         [](TextureUnitState& t)
         {
             // A larger scale enlarges the texture, so the distance from the centre is divided by
             // it: u = 0.5 + 0.5 / 2 = 0.75 and v = 0.5 + 0.5 / 4 = 0.625.
             t.setTextureUScale(2);
             t.setTextureVScale(4);
         },
         0,
         {1, 1},
         {0.75f, 0.625f}},
        {"static rotation a quarter turn",
         [](TextureUnitState& t) { t.setTextureRotate(Radian(Math::HALF_PI)); },
         0,
         {1, 0.5f},
         {0.5f, 1}},
        {"scroll animation",
         [](TextureUnitState& t) { t.setScrollAnimation(0.1f, 0); },
         2,
         {0, 0},
         {0.2f, 0}},
        {"uv scroll animation adds to static scroll",
         [](TextureUnitState& t)
         {
             // Static and animated scroll are summed: 0.5 + 0.25 * 1 s = 0.75 on both axes.
             t.setTextureScroll(0.5f, 0.5f);
             t.setScrollAnimation(0.25f, 0.25f);
         },
         1,
         {0, 0},
         {0.75f, 0.75f}},
        {"separate u and v speeds",
         [](TextureUnitState& t) { t.setScrollAnimation(0.5f, -1); },
         0.5f,
         {0, 0},
         {0.25f, -0.5f}},
        {"rotate animation in turns per second",
         [](TextureUnitState& t) { t.setRotateAnimation(0.25f); },
         1,
         {1, 0.5f},
         {0.5f, 1}},
        {"sine wave on u scroll",
         [](TextureUnitState& t)
         { t.setTransformAnimation(TextureUnitState::TT_TRANSLATE_U, WFT_SINE, 0, 1, 0, 0.5f); },
         0.25f,
         {0, 0},
         {0.5f, 0}},
        {"sawtooth wave on v scale",
         [](TextureUnitState& t)
         { t.setTransformAnimation(TextureUnitState::TT_SCALE_V, WFT_SAWTOOTH, 3.5f, 1, 0, 1); },
         0.75f,
         {0.5f, 1},
         {0.5f, 0.625f}},
        {"square wave on rotation",
         [](TextureUnitState& t)
         { t.setTransformAnimation(TextureUnitState::TT_ROTATE, WFT_SQUARE, 0, 1, 0, 0.25f); },
         0.1f,
         {1, 0.5f},
         {0.5f, 1}},
        {"explicit matrix applies first",
         [](TextureUnitState& t)
         {
             // The order shows in u: scaling first gives 0.5 * 2 + 0.1 = 1.1, while scrolling
             // first would give (0.5 + 0.1) * 2 = 1.2. The explicit matrix is used as given, about
             // the origin and not the centre.
             t.setTextureTransform(Matrix4::getScale(Vector3(2, 2, 1)));
             t.setTextureScroll(0.1f, 0);
         },
         0,
         {0.5f, 0.25f},
         {1.1f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // A new unit for each case keeps the settings of earlier cases out of the result.
        TextureUnitState* unit = pass->createTextureUnitState("t.png");
        c.configure(*unit);
        // The clock is set after the effects are configured, so the matrix has to follow the time
        // at which it is asked for.
        clock->setElapsedTime(c.time);
        const Vector2 out = apply(unit->getTextureTransform(), c.in.x, c.in.y);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        // Passing the time directly must give exactly the same matrix as reading it from the
        // clock, hence equality without a tolerance.
        const Vector2 direct = apply(unit->getTextureTransform(c.time), c.in.x, c.in.y);
        EXPECT_EQ(direct.x, out.x);
        EXPECT_EQ(direct.y, out.y);
    }
}

TEST_F(TextureUnitTest, WithoutAClockTheTimeIsZero)
{
    TextureUnitState* unit = pass->createTextureUnitState("t.png");
    unit->setScrollAnimation(1, 1);
    // With the clock gone, the scroll of 1 per second is evaluated at time 0 and yields no offset,
    // yet the unit still reports itself as animated.
    clock.reset();
    EXPECT_EQ(unit->getTextureTransform(), Matrix4::IDENTITY);
    EXPECT_TRUE(unit->hasAnimatedTransform());
}

TEST_F(TextureUnitTest, EffectsAreKeptInTypeOrder)
{
    TextureUnitState* unit = pass->createTextureUnitState("t.png");
    // The effects are added out of type order on purpose, so that the sorted result can't come
    // from insertion order.
    unit->setRotateAnimation(1);
    unit->setTransformAnimation(TextureUnitState::TT_SCALE_U, WFT_TRIANGLE);
    // Unequal speeds are stored as two effects, one for u and one for v; equal speeds, as further
    // down, become one combined effect.
    unit->setScrollAnimation(1, 2);
    TextureUnitState::TextureEffect planar;
    planar.type = TextureUnitState::ET_ENVIRONMENT_MAP;
    planar.subtype = TextureUnitState::ENV_PLANAR;
    TextureUnitState::TextureEffect normal = planar;
    normal.subtype = TextureUnitState::ENV_NORMAL;
    // addEffect keeps both effects of the same type, and equal types stay in the order of
    // insertion: normal before planar.
    unit->addEffect(normal);
    unit->addEffect(planar);

    // Type and subtype are stored as plain integers, so effects whose subtypes come from different
    // enumerations fit one list.
    std::vector<std::pair<int, int>> order;
    for (const auto& [type, effect] : unit->getEffects())
        order.emplace_back(type, effect.subtype);
    const std::vector<std::pair<int, int>> expected = {
        {TextureUnitState::ET_ENVIRONMENT_MAP, TextureUnitState::ENV_NORMAL},
        {TextureUnitState::ET_ENVIRONMENT_MAP, TextureUnitState::ENV_PLANAR},
        {TextureUnitState::ET_USCROLL, 0},
        {TextureUnitState::ET_VSCROLL, 0},
        {TextureUnitState::ET_ROTATE, 0},
        {TextureUnitState::ET_TRANSFORM, TextureUnitState::TT_SCALE_U}};
    EXPECT_EQ(order, expected);

    // The setters replace effects of their kind.
    unit->setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION);
    // The setter removes both environment maps added above, not just one of them.
    EXPECT_EQ(unit->getEffects().count(TextureUnitState::ET_ENVIRONMENT_MAP), 1u);
    unit->setScrollAnimation(3, 3);
    EXPECT_EQ(unit->getEffects().count(TextureUnitState::ET_UVSCROLL), 1u);
    // Going over to the combined scroll must also drop the separate u effect, or u would be
    // scrolled twice.
    EXPECT_EQ(unit->getEffects().count(TextureUnitState::ET_USCROLL), 0u);
    unit->setTransformAnimation(TextureUnitState::TT_SCALE_U, WFT_SINE);
    unit->setTransformAnimation(TextureUnitState::TT_ROTATE, WFT_SINE);
    // Transform animations replace each other per subtype: the sine takes the place of the
    // triangle on u scale, while rotation is added beside it.
    EXPECT_EQ(unit->getEffects().count(TextureUnitState::ET_TRANSFORM), 2u);
    unit->setEnvironmentMap(false);
    EXPECT_EQ(unit->getEffects().count(TextureUnitState::ET_ENVIRONMENT_MAP), 0u);
    unit->removeAllEffects();
    EXPECT_TRUE(unit->getEffects().empty());
}

TEST_F(TextureUnitTest, BlendModesKeepEveryField)
{
    TextureUnitState* unit = pass->createTextureUnitState("t.png");
    // Both references are held across the setter calls below, so the setters have to change the
    // blend modes in place for the later checks to see the new values.
    const LayerBlendModeEx& colour = unit->getColourBlendMode();
    const LayerBlendModeEx& alpha = unit->getAlphaBlendMode();
    EXPECT_EQ(colour.blendType, LBT_COLOUR);
    EXPECT_EQ(colour.operation, LBX_MODULATE);
    EXPECT_EQ(colour.source1, LBS_TEXTURE);
    EXPECT_EQ(colour.source2, LBS_CURRENT);
    EXPECT_EQ(alpha.blendType, LBT_ALPHA);
    EXPECT_EQ(alpha.operation, LBX_MODULATE);

    unit->setColourOperationEx(LBX_BLEND_MANUAL, LBS_MANUAL, LBS_DIFFUSE,
                               ColourValue(0.1f, 0.2f, 0.3f, 0.4f), ColourValue::Black, 0.75f);
    // All numbers differ from one another, so an argument stored in the wrong field would be
    // noticed.
    unit->setAlphaOperation(LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT, 0.5f, 0.25f, 0.125f);
    EXPECT_EQ(colour.operation, LBX_BLEND_MANUAL);
    EXPECT_EQ(colour.source1, LBS_MANUAL);
    EXPECT_EQ(colour.source2, LBS_DIFFUSE);
    EXPECT_EQ(colour.colourArg1, ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(colour.colourArg2, ColourValue::Black);
    EXPECT_EQ(colour.factor, 0.75f);
    EXPECT_EQ(alpha.operation, LBX_SOURCE1);
    EXPECT_EQ(alpha.source1, LBS_MANUAL);
    EXPECT_EQ(alpha.alphaArg1, 0.5f);
    EXPECT_EQ(alpha.alphaArg2, 0.25f);
    EXPECT_EQ(alpha.factor, 0.125f);

    // The simple form also puts the sources back to texture and current, replacing the manual and
    // diffuse ones set above.
    unit->setColourOperation(LBO_ADD);
    EXPECT_EQ(colour.operation, LBX_ADD);
    EXPECT_EQ(colour.source1, LBS_TEXTURE);
    EXPECT_EQ(colour.source2, LBS_CURRENT);
    EXPECT_EQ(alpha.operation, LBX_SOURCE1); // the shorthand leaves the alpha blend alone
}

TEST_F(TextureUnitTest, FilteringShorthands)
{
    struct Case
    {
        TextureFilterOptions shorthand;
        FilterOptions min, mag, mip;
    };
    // Bilinear and trilinear differ only in the mip filter, point against linear. Anisotropic
    // covers min and mag, with mip staying linear.
    const Case cases[] = {{TFO_NONE, FO_POINT, FO_POINT, FO_NONE},
                          {TFO_BILINEAR, FO_LINEAR, FO_LINEAR, FO_POINT},
                          {TFO_TRILINEAR, FO_LINEAR, FO_LINEAR, FO_LINEAR},
                          {TFO_ANISOTROPIC, FO_ANISOTROPIC, FO_ANISOTROPIC, FO_LINEAR}};
    TextureUnitState* unit = pass->createTextureUnitState("t.png");
    // A new unit starts with the values that the bilinear shorthand sets for min and mip.
    EXPECT_EQ(unit->getTextureFiltering(FT_MIN), FO_LINEAR);
    EXPECT_EQ(unit->getTextureFiltering(FT_MIP), FO_POINT);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shorthand);
        // The same unit is reused, so each shorthand has to overwrite all three filters left by
        // the case before.
        unit->setTextureFiltering(c.shorthand);
        EXPECT_EQ(unit->getTextureFiltering(FT_MIN), c.min);
        EXPECT_EQ(unit->getTextureFiltering(FT_MAG), c.mag);
        EXPECT_EQ(unit->getTextureFiltering(FT_MIP), c.mip);
    }
    unit->setTextureFiltering(FT_MAG, FO_POINT);
    EXPECT_EQ(unit->getTextureFiltering(FT_MAG), FO_POINT);
}

TEST_F(TextureUnitTest, TexturesLoadThroughTheManagerOnFirstUse)
{
    TextureUnitState* unit = pass->createTextureUnitState();
    EXPECT_TRUE(unit->isBlank());
    EXPECT_EQ(unit->_getTexturePtr(), nullptr); // no name
    // The default has to be set before the first _getTexturePtr call, because the texture is
    // created there and takes its mipmap count from the manager.
    textures->setDefaultNumMipmaps(2);
    unit->setTextureName("sky.png", TEX_TYPE_CUBE_MAP);
    EXPECT_FALSE(unit->isBlank());
    const TexturePtr& texture = unit->_getTexturePtr();
    // The pointer is dereferenced next, so a failed load must end the test here.
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(texture->getNumMipmaps(), 2) << "the manager's default";
    EXPECT_EQ(texture->getTextureType(), TEX_TYPE_CUBE_MAP);
    // The group is the one that the material was created in.
    EXPECT_EQ(texture->getGroup(), "General");
    EXPECT_EQ(textures->getByName("sky.png"), texture);

    TextureUnitState* shadow = pass->createTextureUnitState("shadow.png");
    shadow->setContentType(TextureUnitState::CONTENT_SHADOW);
    // Shadow content yields no texture even though the unit has a name, so the name alone does not
    // trigger a load.
    EXPECT_EQ(shadow->_getTexturePtr(), nullptr);
}
} // namespace VeskTest
