// Fixed-function reference images with values worked out by hand.
#include "GLRenderFixture.h"

#include "VeskGLFixedFunction.h"
#include "VeskImageDifference.h"
#include "VeskTextureUnitState.h"

#include <cmath>

using namespace Vesk;
using VeskTest::expectPixel;

namespace
{
// Pixel (x, y) of the 64 x 64 target sees the plane point (x + 0.5) / 32 - 1, 1 - (y + 0.5) / 32.
constexpr uint32 kCentre = 32;

class GLFixedFunction : public VeskTest::GLRenderFixture
{
protected:
    // Ambient 0.2 (scene) x 1 (pass) + emissive (0.1, 0, 0) + light x diffuse.
    Pass& litPass()
    {
        Pass& pass = createPass();
        pass.setDiffuse(0.5f, 0.25f, 0.75f, 1);
        pass.setEmissive(0.1f, 0, 0);
        return pass;
    }

    static constexpr float kAmbient = 0.2f;
    Light mLight{"light"};
};
} // namespace

TEST_F(GLFixedFunction, DirectionalLightFacingThePlaneLightsItEvenly)
{
    mLight.setType(Light::LT_DIRECTIONAL);
    mLight.setDirection(0, 0, -1);
    const LightList lights{&mLight};
    const Image image = renderPlane(litPass(), lights, ColourValue(kAmbient, kAmbient, kAmbient));
    const ColourValue expected(0.2f + 0.1f + 0.5f, 0.2f + 0.25f, 0.2f + 0.75f, 1);
    expectPixel(image, kCentre, kCentre, expected);
    expectPixel(image, 1, 1, expected);
    expectPixel(image, 62, 40, expected);
}

TEST_F(GLFixedFunction, PointLightFollowsDistanceAndAngle)
{
    // Light 1 above the plane's centre, attenuation 1 / (1 + d).
    mLight.setType(Light::LT_POINT);
    mLight.setPosition(0, 0, 1);
    mLight.setAttenuation(100, 1, 1, 0);
    const LightList lights{&mLight};
    const Image image = renderPlane(litPass(), lights, ColourValue(kAmbient, kAmbient, kAmbient));
    // Centre: d = 1, N.L = 1, attenuation 0.5.
    expectPixel(image, kCentre, kCentre, ColourValue(0.3f + 0.25f, 0.2f + 0.125f, 0.2f + 0.375f));
    // Near the corner (x = y = 0.98): d = sqrt(2 x 0.98^2 + 1), N.L = 1 / d.
    const float d = std::sqrt(2 * 0.984f * 0.984f + 1);
    const float lit = (1 / d) / (1 + d);
    expectPixel(image, 63, 0,
                ColourValue(0.3f + 0.5f * lit, 0.2f + 0.25f * lit, 0.2f + 0.75f * lit), 3);
}

TEST_F(GLFixedFunction, SpotLightLightsInsideItsConeOnly)
{
    mLight.setType(Light::LT_SPOTLIGHT);
    mLight.setPosition(0, 0, 2);
    mLight.setDirection(0, 0, -1);
    mLight.setAttenuation(100, 1, 0, 0);
    mLight.setSpotlightRange(Radian(Degree(20)), Radian(Degree(40)), 1);
    const LightList lights{&mLight};
    const Image image = renderPlane(litPass(), lights, ColourValue(kAmbient, kAmbient, kAmbient));
    // On the axis the cone factor is 1; 0.89 from the centre is outside the 20 degree half-cone.
    expectPixel(image, kCentre, kCentre, ColourValue(0.8f, 0.45f, 0.95f));
    expectPixel(image, 60, kCentre, ColourValue(0.3f, 0.2f, 0.2f));
    // GL's exponent matches the reference factor half-way between the half-angles.
    const float middle = (Math::PI / 9 + Math::PI / 18) * 0.5f;
    const float reference = (std::cos(middle) - std::cos(Math::PI / 9)) /
                            (std::cos(Math::PI / 18) - std::cos(Math::PI / 9));
    const float exponent = GLFixedFunctionState::spotExponent(Math::PI / 9, 2 * Math::PI / 9, 1);
    EXPECT_NEAR(std::pow(std::cos(middle), exponent), reference, 1e-4);
}

TEST_F(GLFixedFunction, SpecularIsAddedWithTheHalfVector)
{
    mLight.setType(Light::LT_DIRECTIONAL);
    mLight.setDirection(0, 0, -1);
    mLight.setSpecularColour(0.5f, 0.5f, 0.5f);
    const LightList lights{&mLight};
    Pass& pass = litPass();
    pass.setSpecular(0.2f, 0.2f, 0.2f, 1);
    pass.setShininess(16);
    const Image image = renderPlane(pass, lights, ColourValue(kAmbient, kAmbient, kAmbient));
    // Local viewer on the axis: N.H = 1 at the centre, so 0.5 x 0.2 is added in full.
    expectPixel(image, kCentre, kCentre, ColourValue(0.9f, 0.55f, 1.0f));
}

TEST_F(GLFixedFunction, VertexColourTrackingAndUnlitPasses)
{
    // The plane's vertex diffuse colour is 0.5 + 0.5 x normal = (0.5, 0.5, 1).
    struct Case
    {
        bool lighting;
        TrackVertexColourType tracking;
        ColourValue expected;
    } cases[] = {
        {false, TVC_NONE, ColourValue(1, 1, 1)},
        {false, TVC_DIFFUSE, ColourValue(0.5f, 0.5f, 1)},
        // Lit, tracking diffuse: 0.2 ambient + 0.1 emissive + (0.5, 0.5, 1).
        {true, TVC_DIFFUSE, ColourValue(0.8f, 0.7f, 1)},
        // Lit, tracking emissive: 0.2 + (0.5, 0.5, 1) + diffuse (0.5, 0.25, 0.75).
        {true, TVC_EMISSIVE, ColourValue(1, 0.95f, 1)},
    };
    mLight.setType(Light::LT_DIRECTIONAL);
    mLight.setDirection(0, 0, -1);
    const LightList lights{&mLight};
    for (const Case& c : cases)
    {
        Pass& pass = litPass();
        pass.setLightingEnabled(c.lighting);
        pass.setVertexColourTracking(c.tracking);
        const Image image = renderPlane(pass, lights, ColourValue(kAmbient, kAmbient, kAmbient));
        SCOPED_TRACE(testing::Message() << "lighting " << c.lighting << " tracking " << c.tracking);
        expectPixel(image, kCentre, kCentre, c.expected);
    }
}

TEST_F(GLFixedFunction, ModulatedTextureUnitsUseTheImageTopRowFirst)
{
    // checker:2 has one-pixel cells: white at texels (0, 0) and (1, 1), black elsewhere.
    mLight.setType(Light::LT_DIRECTIONAL);
    mLight.setDirection(0, 0, -1);
    const LightList lights{&mLight};
    Pass& pass = litPass();
    TextureUnitState* texture = pass.createTextureUnitState("checker:2");
    texture->setTextureFiltering(TFO_NONE);
    TextureUnitState* tint = pass.createTextureUnitState("checker:2");
    tint->setTextureFiltering(TFO_NONE);
    tint->setColourOperationEx(LBX_MODULATE, LBS_MANUAL, LBS_CURRENT, ColourValue(0.5f, 1, 0.5f));
    const Image image = renderPlane(pass, lights, ColourValue(kAmbient, kAmbient, kAmbient));
    // Top-left quadrant: texel (0, 0) white -> lit colour x tint; top right: black.
    expectPixel(image, 16, 16, ColourValue(0.4f, 0.45f, 0.475f));
    expectPixel(image, 48, 16, ColourValue(0, 0, 0));
    expectPixel(image, 48, 48, ColourValue(0.4f, 0.45f, 0.475f));
}

TEST_F(GLFixedFunction, CombineOperationsByFormula)
{
    // Unlit (current = white) over texel 1 (white cell) of checker:2 with a manual colour m;
    // source 2 is the manual colour, source 1 the diffuse (white) or the texture (white).
    const ColourValue m(0.25f, 0.5f, 0.75f);
    struct Case
    {
        LayerBlendOperationEx op;
        ColourValue expected;
        float factor = 0;
    } cases[] = {
        {LBX_SOURCE1, ColourValue(1, 1, 1)},
        {LBX_SOURCE2, m},
        {LBX_MODULATE, m},
        {LBX_MODULATE_X2, ColourValue(0.5f, 1, 1)},
        {LBX_ADD, ColourValue(1, 1, 1)},
        {LBX_ADD_SIGNED, ColourValue(0.75f, 1, 1)},
        {LBX_SUBTRACT, ColourValue(0.75f, 0.5f, 0.25f)},
        {LBX_ADD_SMOOTH, ColourValue(1, 1, 1)},
        {LBX_BLEND_TEXTURE_ALPHA, ColourValue(1, 1, 1)},
        // factor x source 1 + (1 - factor) x source 2
        {LBX_BLEND_MANUAL, ColourValue(0.4375f, 0.625f, 0.8125f), 0.25f},
        // GL's dot product: 4 x sum((a - 0.5)(b - 0.5)) = 4 x 0.5 x (-0.25 + 0 + 0.25) = 0.
        {LBX_DOTPRODUCT, ColourValue(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Pass& pass = createPass();
        pass.setLightingEnabled(false);
        TextureUnitState* unit = pass.createTextureUnitState("checker:2");
        unit->setTextureFiltering(TFO_NONE);
        unit->setColourOperationEx(c.op, LBS_TEXTURE, LBS_MANUAL, ColourValue::White, m, c.factor);
        const Image image = renderPlane(pass);
        SCOPED_TRACE(testing::Message() << "operation " << c.op);
        expectPixel(image, 16, 16, c.expected);
    }
    // On the black cell (texel 0): add smooth of 0 and m is m, subtract clamps at 0.
    Pass& smooth = createPass();
    smooth.setLightingEnabled(false);
    TextureUnitState* unit = smooth.createTextureUnitState("checker:2");
    unit->setTextureFiltering(TFO_NONE);
    unit->setColourOperationEx(LBX_ADD_SMOOTH, LBS_TEXTURE, LBS_MANUAL, ColourValue::White, m);
    expectPixel(renderPlane(smooth), 48, 16, m);
}

TEST_F(GLFixedFunction, LinearExpAndExp2FogAtKnownDepths)
{
    // Two white unlit squares: one at depth 5, one at depth 8 (the camera is moved to z = 5).
    mCamera->setPosition(0, 0, 5);
    Pass& pass = createPass();
    pass.setLightingEnabled(false);
    Matrix4 near = Matrix4::getTrans(Vector3(-1, 0, 0)) * Matrix4::getScale(Vector3(0.5f, 0.5f, 1));
    Matrix4 far = Matrix4::getTrans(Vector3(1, 0, -3)) * Matrix4::getScale(Vector3(0.5f, 0.5f, 1));
    const ColourValue fogColour(0.2f, 0.4f, 1.0f);
    struct Case
    {
        FogMode mode;
        float nearFactor;
        float farFactor;
    } cases[] = {
        {FOG_LINEAR, 0.5f, 0.2f},                       // (10 - z) / 10
        {FOG_EXP, std::exp(-0.5f), std::exp(-0.8f)},    // e^-(0.1 z)
        {FOG_EXP2, std::exp(-0.25f), std::exp(-0.64f)}, // e^-(0.1 z)^2
    };
    for (const Case& c : cases)
    {
        FogState fog;
        fog.mode = c.mode;
        fog.colour = fogColour;
        fog.density = 0.1f;
        fog.start = 0;
        fog.end = 10;
        const Image image = render({{&pass, mPlane.get(), near}, {&pass, mPlane.get(), far}}, {},
                                   ColourValue::Black, fog);
        SCOPED_TRACE(testing::Message() << "fog mode " << c.mode);
        auto mixed = [&](float f)
        {
            return ColourValue(f + (1 - f) * fogColour.r, f + (1 - f) * fogColour.g,
                               f + (1 - f) * fogColour.b);
        };
        // Square centres: x = -1 at depth 5 (ndc -0.483), x = 1 at depth 8 (ndc 0.302).
        expectPixel(image, 16, 32, mixed(c.nearFactor));
        expectPixel(image, 41, 32, mixed(c.farFactor));
    }
}

TEST_F(GLFixedFunction, SceneBlendingDepthAndCulling)
{
    Pass& back = createPass();
    back.setLightingEnabled(false);
    back.setDiffuse(ColourValue::White);
    // A half-transparent red square in front, alpha blended.
    Pass& front = createPass();
    front.setLightingEnabled(false);
    TextureUnitState* unit = front.createTextureUnitState("checker:2");
    unit->setColourOperationEx(LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT, ColourValue(1, 0, 0));
    unit->setAlphaOperation(LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT, 0.5f);
    front.setSceneBlending(SBT_TRANSPARENT_ALPHA);
    const Matrix4 closer = Matrix4::getTrans(Vector3(0, 0, 0.5f));
    const Image blended = render({{&back, mPlane.get()}, {&front, mPlane.get(), closer}});
    expectPixel(blended, kCentre, kCentre, ColourValue(1, 0.5f, 0.5f, 0.75f));

    // The back face of the plane is culled by default and drawn with culling off.
    const Matrix4 turned = Matrix4(Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    expectPixel(render({{&back, mPlane.get(), turned}}), kCentre, kCentre, ColourValue(0, 0, 0));
    back.setCullingMode(CULL_NONE);
    expectPixel(render({{&back, mPlane.get(), turned}}), kCentre, kCentre, ColourValue(1, 1, 1));

    // Depth: a square behind an opaque one is hidden, unless depth checking is off.
    Pass& hidden = createPass();
    hidden.setLightingEnabled(false);
    TextureUnitState* red = hidden.createTextureUnitState("checker:2");
    red->setColourOperationEx(LBX_SOURCE1, LBS_MANUAL, LBS_CURRENT, ColourValue(1, 0, 0));
    const Matrix4 behind = Matrix4::getTrans(Vector3(0, 0, -0.5f));
    expectPixel(render({{&back, mPlane.get()}, {&hidden, mPlane.get(), behind}}), kCentre, kCentre,
                ColourValue(1, 1, 1));
    hidden.setDepthCheckEnabled(false);
    expectPixel(render({{&back, mPlane.get()}, {&hidden, mPlane.get(), behind}}), kCentre, kCentre,
                ColourValue(1, 0, 0));
}

TEST_F(GLFixedFunction, SameSceneTwiceGivesIdenticalImages)
{
    mLight.setType(Light::LT_POINT);
    mLight.setPosition(0.5f, 0.5f, 1.5f);
    mLight.setSpecularColour(1, 1, 1);
    const LightList lights{&mLight};
    Pass& pass = litPass();
    pass.setSpecular(1, 1, 1, 1);
    pass.setShininess(20);
    pass.createTextureUnitState("noise:32")->setTextureFiltering(TFO_TRILINEAR);
    const MeshPtr torus = Mesh::createProcedural("torus");
    const Matrix4 tilt = Matrix4(Matrix3(1, 0, 0, 0, 0, -1, 0, 1, 0));
    FogState fog;
    fog.mode = FOG_EXP;
    fog.density = 0.2f;
    const Image first =
        render({{&pass, torus.get(), tilt}}, lights, ColourValue(0.1f, 0.1f, 0.1f), fog);
    const Image second =
        render({{&pass, torus.get(), tilt}}, lights, ColourValue(0.1f, 0.1f, 0.1f), fog);
    EXPECT_EQ(compareImages(first, second).getMaxError(), 0);
    EXPECT_GT(compareImages(first, Image(kSize, kSize, {0, 0, 0, 255})).getMaxError(), 100)
        << "the torus was not drawn";
}

TEST_F(GLFixedFunction, AddSmoothWithoutManualSourcesIsExact)
{
    // Lit diffuse 0.5 everywhere; gradient:2 texel (1, 0) is (1, 0, 0.5):
    // a + b - a b = (1, 0.5, 0.75), where a plain add would give (1, 0.5, 1).
    mLight.setType(Light::LT_DIRECTIONAL);
    mLight.setDirection(0, 0, -1);
    const LightList lights{&mLight};
    Pass& pass = createPass();
    pass.setAmbient(0, 0, 0);
    pass.setDiffuse(0.5f, 0.5f, 0.5f, 1);
    TextureUnitState* unit = pass.createTextureUnitState("gradient:2");
    unit->setTextureFiltering(TFO_NONE);
    unit->setColourOperationEx(LBX_ADD_SMOOTH, LBS_TEXTURE, LBS_DIFFUSE);
    const float blue = 128.0f / 255;
    expectPixel(renderPlane(pass, lights), 48, 16, ColourValue(1, 0.5f, blue + 0.5f - 0.5f * blue));
}

TEST_F(GLFixedFunction, FilteredLegacyStateDrawsWhatFullStateDraws)
{
    // Draws in an order where each block of legacy state changes alone: the same pass under
    // other lights and other fog, units that come and go, a programmable draw in between. A
    // frame ends with the draw it starts with, so that what changes between frames alone must
    // reach GL: a texture matrix that moves and a second view, under which the lights and the
    // eye planes GL keeps in view space must be given again.
    Light point("point");
    point.setType(Light::LT_POINT);
    point.setPosition(0.5f, 0.5f, 1);
    point.setDiffuseColour(1, 0.4f, 0.2f);
    point.setSpecularColour(1, 1, 1);
    point.setAttenuation(10, 1, 0.5f, 0);
    Light spot("spot");
    spot.setType(Light::LT_SPOTLIGHT);
    spot.setPosition(-0.5f, 0, 1.5f);
    spot.setDirection(0.3f, 0, -1);
    spot.setSpotlightRange(Radian(Degree(30)), Radian(Degree(60)), 1);
    Light sun("sun");
    sun.setType(Light::LT_DIRECTIONAL);
    sun.setDirection(-0.2f, -0.3f, -1);
    sun.setDiffuseColour(0.3f, 0.3f, 0.6f);
    const LightList warm{&point};
    const LightList cool{&spot, &sun};
    FogState exp2;
    exp2.mode = FOG_EXP2;
    exp2.density = 0.15f;
    exp2.colour = ColourValue(0.3f, 0.5f, 0.7f);
    FogState linear;
    linear.mode = FOG_LINEAR;
    linear.start = 1;
    linear.end = 4;
    const FogState none;

    Pass& lit = litPass();
    lit.setSpecular(0.8f, 0.8f, 0.8f, 1);
    lit.setShininess(20);
    Frustum projector("projector");
    projector.setPosition(0.5f, 1, 3);
    projector.setDirection(Vector3(-0.5f, -1, -3));
    projector.setFOVy(Degree(40));
    projector.setAspectRatio(1);
    Pass& textured = litPass();
    TextureUnitState* scrolled = textured.createTextureUnitState("checker:4");
    scrolled->setTextureFiltering(TFO_NONE);
    textured.createTextureUnitState("checker:8")->setProjectiveTexturing(true, &projector);
    Pass& environment = createPass();
    environment.setLightingEnabled(false);
    environment.createTextureUnitState("noise:16")
        ->setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION);
    environment.createTextureUnitState("checker:2")
        ->setColourOperationEx(LBX_ADD, LBS_TEXTURE, LBS_CURRENT);
    Pass& projected = litPass();
    projected.createTextureUnitState("checker:8")->setProjectiveTexturing(true, &projector);

    HighLevelGpuProgramPtr vertex = mHighLevel->createProgram(
        "Filter_VS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", GPT_VERTEX_PROGRAM);
    vertex->setSource("#version 120\nuniform mat4 worldviewproj_matrix;\nattribute vec4 vertex;\n"
                      "void main() { gl_Position = worldviewproj_matrix * vertex; }\n");
    HighLevelGpuProgramPtr fragment =
        mHighLevel->createProgram("Filter_FS", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                  "glsl", GPT_FRAGMENT_PROGRAM);
    fragment->setSource("#version 120\nvoid main() { gl_FragColor = vec4(0.2, 0.6, 0.3, 1.0); }\n");
    Pass& programmable = createPass();
    programmable.setVertexProgram("Filter_VS");
    programmable.setFragmentProgram("Filter_FS");

    struct Step
    {
        const Pass* pass;
        const LightList* lights;
        const FogState* fog;
    };
    const Step steps[] = {
        {&textured, &warm, &exp2},      {&lit, &warm, &exp2},
        {&lit, &cool, &exp2},           {&lit, &cool, &none},
        {&textured, &cool, &none},      {&textured, &cool, &none},
        {&programmable, &cool, &none},  {&textured, &cool, &none},
        {&environment, &warm, &linear}, {&projected, &warm, &none},
        {&lit, &warm, &none},           {&projected, &warm, &none},
        {&environment, &cool, &none},   {&programmable, &warm, &none},
        {&projected, &cool, &exp2},     {&textured, &warm, &exp2},
    };
    const auto frame = [&](const Vector3& eye)
    {
        mCamera->setPosition(eye);
        mCamera->lookAt(Vector3::ZERO);
        std::vector<Draw> draws;
        for (std::size_t i = 0; i < std::size(steps); ++i)
        {
            // A 4 x 4 grid of quarter-size planes.
            const Matrix4 world = Matrix4::getTrans(Vector3(-0.75f + 0.5f * Real(i % 4),
                                                            0.75f - 0.5f * Real(i / 4), 0)) *
                                  Matrix4::getScale(Vector3(0.24f, 0.24f, 1));
            if (steps[i].pass == &programmable)
                programmable.getVertexProgramParameters()->setNamedConstant(
                    "worldviewproj_matrix", worldViewProjection(world));
            draws.push_back({steps[i].pass, mPlane.get(), world, steps[i].lights, steps[i].fog});
        }
        return render(draws, {}, ColourValue(kAmbient, kAmbient, kAmbient));
    };
    const auto frames = [&]
    {
        std::vector<Image> images;
        for (const Real scroll : {0.0f, 0.25f})
        {
            scrolled->setTextureScroll(scroll, 0);
            images.push_back(frame(Vector3(0, 0, 2.4f)));
            images.push_back(frame(Vector3(0.6f, 0.4f, 2.3f)));
        }
        return images;
    };
    const std::vector<Image> filtered = frames();
    mRenderSystem->setFixedFunctionStateFiltering(false);
    const std::vector<Image> full = frames();
    for (std::size_t i = 0; i < full.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        EXPECT_EQ(compareImages(filtered[i], full[i]).getMaxError(), 0);
    }
    // The frames differ from each other: the scroll and the view reach the images.
    EXPECT_GT(compareImages(full[0], full[1]).getMaxError(), 20);
    EXPECT_GT(compareImages(full[0], full[2]).getMaxError(), 20);
}
