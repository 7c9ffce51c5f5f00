/*
 * Checks the values an AutoParamDataSource derives from the current camera, viewport, object, pass
 * and lights, and how GpuProgramParameters copies them into a constant buffer. The fixture builds
 * one small scene and hands its parts to the source, so the tests start from the same state and
 * alter inputs where they need to. Most expected numbers are worked out by hand from that scene,
 * so changing a fixture value means recomputing the literals in the tests. The last test follows
 * the values through named constants, automatic bindings and an update filtered by variability.
 */
#include "SceneTestSupport.h"

#include "VeskAutoParamDataSource.h"
#include "VeskCamera.h"
#include "VeskGpuProgramParams.h"
#include "VeskTextureUnitState.h"

using namespace VeskTest;

namespace
{
// Compares with a tolerance because products and inverses carry float rounding. EXPECT instead of
// ASSERT lets one call report all the wrong elements with their row and column.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected)
{
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], 1e-5) << "row " << r << " col " << c;
}

void expectVectorNear(const Vector4& actual, const Vector4& expected)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
}

// Alpha is compared too, as channel 3, so a test has to state the alpha it expects and not just
// the visible colour.
void expectColourNear(const ColourValue& actual, const ColourValue& expected)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "channel " << i;
}

/// A camera at (0, 0, 5) looking at the origin with fov 90, aspect 2, near 1, far 11, and an
/// entity at (1, 2, 3) scaled by 2: small numbers whose products are easy to write by hand.
class AutoParamTest : public SceneTest
{
protected:
    void SetUp() override
    {
        // Has to come first: the camera, scene and viewport used below are not created in this
        // method.
        SceneTest::SetUp();
        // Fov 90 gives a y scale of 1 / tan(45) = 1, and aspect 2 halves that to 0.5 for x. Near 1
        // and far 11 give the depth terms -(11 + 1) / 10 = -1.2 and -2 * 11 * 1 / 10 = -2.2.
        camera->setFOVy(Radian(Degree(90)));
        camera->setAspectRatio(2);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(11);
        entity = scene->createEntity("thing", "box", 1);
        // The world transform scales first and then translates: the object point (1, 1, 1) lands
        // at (3, 4, 5).
        entity->setPosition(1, 2, 3);
        entity->setScale(Vector3(2, 2, 2));
        material = makeMaterial("Surface");
        pass = material->getTechnique(0)->getPass(0);
        pass->setAmbient(0.5f, 0.5f, 0.5f);
        // The alpha of 0.7 differs from the other alphas set here, so a derived colour shows
        // whether its alpha came from the pass diffuse.
        pass->setDiffuse(0.8f, 0.6f, 0.4f, 0.7f);
        pass->setSpecular(0.5f, 0.5f, 1.0f, 1.0f);
        pass->setSelfIllumination(0.1f, 0.2f, 0.3f);
        pass->setShininess(32);

        // The colours of this light and of the cone stay at their defaults, which the tests below
        // expect to be a white diffuse and, for this light, a black specular.
        key = scene->createLight("key");
        key->setType(Light::LT_DIRECTIONAL);
        key->setDirection(0, -1, 0);
        fill = scene->createLight("fill");
        // No type is set for this light; the tests expect it to act as a positional one, with w =
        // 1.
        fill->setPosition(0, 4, 0);
        fill->setDiffuseColour(1, 0.5f, 0.25f);
        fill->setAttenuation(50, 1, 0.05f, 0.01f);
        cone = scene->createLight("cone");
        cone->setType(Light::LT_SPOTLIGHT);
        cone->setSpotlightRange(Radian(Degree(60)), Radian(Degree(90)), 2);
        // The order fixes the indices used in the tests: 0 is the directional light, 1 the
        // positional one, 2 the spotlight, and 3 is the first index past the end.
        lights = LightList{key, fill, cone};

        source.setCurrentCamera(camera);
        source.setCurrentViewport(viewport.get());
        source.setCurrentRenderable(entity);
        source.setCurrentPass(pass);
        // The list is passed by address, so it is a member of the fixture and not a local of this
        // method, which would be gone before the test body runs.
        source.setCurrentLightList(&lights);
        source.setAmbientLightColour(ColourValue(0.2f, 0.4f, 0.6f));
    }

    Entity* entity = nullptr;
    MaterialPtr material;
    Pass* pass = nullptr;
    Light *key = nullptr, *fill = nullptr, *cone = nullptr;
    LightList lights;
    AutoParamDataSource source;
};
} // namespace

TEST_F(AutoParamTest, MatricesAgainstHandComputedValues)
{
    // Matrices are written row by row with the translation in the last column, so they apply to
    // column vectors and a product reads from right to left.
    const Matrix4 world(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1);
    const Matrix4 view(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1);
    const Matrix4 projection(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.2f, -2.2f, 0, 0, -1, 0);
    expectMatrixNear(source.getWorldMatrix(), world);
    expectMatrixNear(source.getViewMatrix(), view);
    expectMatrixNear(source.getProjectionMatrix(), projection);
    // The z translation is the object's 3 minus the camera's 5, which gives -2.
    expectMatrixNear(source.getWorldViewMatrix(),
                     Matrix4(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, -2, 0, 0, 0, 1));
    // Row 2 is -1.2 * 2 = -2.4 and -1.2 * -2 - 2.2 = 0.2. Row 3 is the world-view z row negated,
    // giving -2 and 2.
    expectMatrixNear(source.getWorldViewProjMatrix(),
                     Matrix4(1, 0, 0, 0.5f, 0, 2, 0, 2, 0, 0, -2.4f, 0.2f, 0, 0, -2, 2));
    expectMatrixNear(source.getViewProjectionMatrix(), projection * view);
    // Inverting p' = 2p + t gives p = p' / 2 - t / 2, so the translation (1, 2, 3) becomes (-0.5,
    // -1, -1.5).
    expectMatrixNear(source.getInverseWorldMatrix(),
                     Matrix4(0.5f, 0, 0, -0.5f, 0, 0.5f, 0, -1, 0, 0, 0.5f, -1.5f, 0, 0, 0, 1));
    expectMatrixNear(source.getTransposeWorldMatrix(), world.transpose());
    // The normal matrix of a uniform scale by 2 is a scale by 1/2.
    expectMatrixNear(source.getInverseTransposeWorldViewMatrix(),
                     Matrix4(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -0.5f, -1, 1, 1));
    // Multiplying back to identity checks the inverse without writing out its elements.
    expectMatrixNear(source.getInverseWorldViewProjMatrix() * source.getWorldViewProjMatrix(),
                     Matrix4::IDENTITY);

    // Every derived form of every matrix is the plain one inverted, transposed or both.
    using Getter = const Matrix4& (AutoParamDataSource::*)() const;
    enum Form
    {
        INVERSE,
        TRANSPOSE,
        INVERSE_TRANSPOSE
    };
    // Pairs a derived getter with the getter it comes from. The forms checked directly above are
    // left out: inverse and transpose world, inverse transpose world-view and inverse
    // world-view-projection.
    const struct
    {
        const char* name;
        Getter derived;
        Getter plain;
        Form form;
    } forms[] = {
        {"inverse transpose world", &AutoParamDataSource::getInverseTransposeWorldMatrix,
         &AutoParamDataSource::getWorldMatrix, INVERSE_TRANSPOSE},
        {"inverse view", &AutoParamDataSource::getInverseViewMatrix,
         &AutoParamDataSource::getViewMatrix, INVERSE},
        {"transpose view", &AutoParamDataSource::getTransposeViewMatrix,
         &AutoParamDataSource::getViewMatrix, TRANSPOSE},
        {"inverse transpose view", &AutoParamDataSource::getInverseTransposeViewMatrix,
         &AutoParamDataSource::getViewMatrix, INVERSE_TRANSPOSE},
        {"inverse projection", &AutoParamDataSource::getInverseProjectionMatrix,
         &AutoParamDataSource::getProjectionMatrix, INVERSE},
        {"transpose projection", &AutoParamDataSource::getTransposeProjectionMatrix,
         &AutoParamDataSource::getProjectionMatrix, TRANSPOSE},
        {"inverse transpose projection", &AutoParamDataSource::getInverseTransposeProjectionMatrix,
         &AutoParamDataSource::getProjectionMatrix, INVERSE_TRANSPOSE},
        {"inverse view projection", &AutoParamDataSource::getInverseViewProjMatrix,
         &AutoParamDataSource::getViewProjectionMatrix, INVERSE},
        {"transpose view projection", &AutoParamDataSource::getTransposeViewProjMatrix,
         &AutoParamDataSource::getViewProjectionMatrix, TRANSPOSE},
        {"inverse transpose view projection",
         &AutoParamDataSource::getInverseTransposeViewProjMatrix,
         &AutoParamDataSource::getViewProjectionMatrix, INVERSE_TRANSPOSE},
        {"inverse world view", &AutoParamDataSource::getInverseWorldViewMatrix,
         &AutoParamDataSource::getWorldViewMatrix, INVERSE},
        {"transpose world view", &AutoParamDataSource::getTransposeWorldViewMatrix,
         &AutoParamDataSource::getWorldViewMatrix, TRANSPOSE},
        {"transpose world view projection", &AutoParamDataSource::getTransposeWorldViewProjMatrix,
         &AutoParamDataSource::getWorldViewProjMatrix, TRANSPOSE},
        {"inverse transpose world view projection",
         &AutoParamDataSource::getInverseTransposeWorldViewProjMatrix,
         &AutoParamDataSource::getWorldViewProjMatrix, INVERSE_TRANSPOSE},
    };
    for (const auto& f : forms)
    {
        SCOPED_TRACE(f.name);
        const Matrix4& plain = (source.*f.plain)();
        // The expectation is computed from the plain matrix before the derived getter is called,
        // so it doesn't depend on what that call may refresh inside the source.
        const Matrix4 expected = f.form == INVERSE     ? plain.inverse()
                                 : f.form == TRANSPOSE ? plain.transpose()
                                                       : plain.inverse().transpose();
        expectMatrixNear((source.*f.derived)(), expected);
    }

    // Moving the object refreshes what depends on it, and only that.
    entity->setPosition(0, 0, 0);
    // The renderable is set again after the move, which is what tells the source about the new
    // position. With the translation gone, z is 0 - 5 = -5 while the scale of 2 stays.
    source.setCurrentRenderable(entity);
    expectMatrixNear(source.getWorldViewMatrix(),
                     Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, -5, 0, 0, 0, 1));
    expectMatrixNear(source.getViewMatrix(), view);
}

// Per-object updates skip work while the world revision holds, so it must change with every
// world set (the same matrix included) and never repeat in another source.
TEST_F(AutoParamTest, WorldRevisionChangesWithEveryWorldSet)
{
    const uint64 first = source.getWorldRevision();
    source.setCurrentRenderable(entity);
    const uint64 sameObject = source.getWorldRevision();
    EXPECT_NE(sameObject, first);
    // Handing the source its own matrix back guarantees an unchanged value, so the new revision
    // can come only from the act of setting.
    source.setWorldMatrix(source.getWorldMatrix());
    EXPECT_NE(source.getWorldRevision(), sameObject);

    // A second source must not reuse a number the first one has given out, neither its current one
    // nor the two before it. Otherwise a user that switches sources could take a different world
    // for the one it has already handled.
    AutoParamDataSource other;
    other.setWorldMatrix(Matrix4::IDENTITY);
    EXPECT_NE(other.getWorldRevision(), source.getWorldRevision());
    EXPECT_NE(other.getWorldRevision(), first);
    EXPECT_NE(other.getWorldRevision(), sameObject);

    // The camera's revision is its own.
    const uint64 world = source.getWorldRevision();
    source.setCurrentCamera(camera);
    EXPECT_EQ(source.getWorldRevision(), world);
}

TEST_F(AutoParamTest, SurfaceAndDerivedColours)
{
    expectColourNear(source.getSurfaceDiffuseColour(), ColourValue(0.8f, 0.6f, 0.4f, 0.7f));
    // Self-illumination was set with three components, and the alpha reads as 1.
    expectColourNear(source.getSurfaceEmissiveColour(), ColourValue(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(source.getSurfaceShininess(), 32);
    // Ambient light x pass ambient, alpha from the pass diffuse; plus emissive for the scene.
    expectColourNear(source.getDerivedAmbientLightColour(), ColourValue(0.1f, 0.2f, 0.3f, 0.7f));
    expectColourNear(source.getDerivedSceneColour(), ColourValue(0.2f, 0.4f, 0.6f, 0.7f));
    // The fill light's (1, 0.5, 0.25) times the pass diffuse (0.8, 0.6, 0.4) gives (0.8, 0.3,
    // 0.1); the alpha 0.7 is that of the pass.
    expectColourNear(source.getDerivedLightDiffuseColour(1), ColourValue(0.8f, 0.3f, 0.1f, 0.7f));
    // The light's black specular cancels the pass specular of (0.5, 0.5, 1), leaving black with
    // alpha 1.
    expectColourNear(source.getDerivedLightSpecularColour(0), ColourValue(0, 0, 0, 1));
}

TEST_F(AutoParamTest, PerLightValuesInEverySpaceAndBlankPadding)
{
    EXPECT_EQ(source.getLightCount(), 3);
    // A directional light yields its negated direction, pointing towards the light, with w = 0. A
    // positional one yields its position with w = 1, so a shader can handle both with one formula.
    expectVectorNear(source.getLightAs4DVector(0), Vector4(0, 1, 0, 0));
    expectVectorNear(source.getLightAs4DVector(1), Vector4(0, 4, 0, 1));
    expectVectorNear(source.getLightPositionViewSpace(1), Vector4(0, 4, -5, 1));
    // Through the inverse world matrix: 0 / 2 - 0.5 = -0.5, 4 / 2 - 1 = 1 and 0 / 2 - 1.5 = -1.5.
    expectVectorNear(source.getLightPositionObjectSpace(1), Vector4(-0.5f, 1, -1.5f, 1));
    expectVectorNear(source.getLightDirectionViewSpace(0), Vector4(0, -1, 0, 0));
    // The inverse scale alone would shorten the direction to (0, -0.5, 0), so this also requires
    // the result to be of unit length.
    expectVectorNear(source.getLightDirectionObjectSpace(0), Vector4(0, -1, 0, 0));
    expectVectorNear(source.getLightAttenuation(1), Vector4(50, 1, 0.05f, 0.01f));
    // The cone angles are full angles and the parameters hold the cosines of their halves: 60
    // degrees becomes cos(30) and 90 becomes cos(45). The falloff of 2 follows.
    expectVectorNear(source.getSpotlightParams(2),
                     Vector4(std::cos(Math::PI / 6), std::cos(Math::PI / 4), 2, 1));
    // A light that isn't a spotlight gets the fixed parameters (1, 0, 0, 1).
    expectVectorNear(source.getSpotlightParams(1), Vector4(1, 0, 0, 1));
    EXPECT_NEAR(source.getLightDistanceObjectSpace(1), Vector3(-0.5f, 1, -1.5f).length(), 1e-5);
    EXPECT_EQ(source.getLightNumber(2), 2);

    // Beyond the list: black, contributing nothing, with the non-spot parameters.
    expectColourNear(source.getLightDiffuseColour(3), ColourValue::Black);
    expectColourNear(source.getLightSpecularColour(7), ColourValue::Black);
    expectVectorNear(source.getSpotlightParams(5), Vector4(1, 0, 0, 1));

    // Changed after the list was handed over: the list holds pointers, so the source sees the new
    // power without being given the list again. Colour doubles and alpha stays 1.
    fill->setPowerScale(2);
    expectColourNear(source.getLightDiffuseColourWithPower(1), ColourValue(2, 1, 0.5f, 1));
}

TEST_F(AutoParamTest, FogFromTheSceneUnlessThePassOverrides)
{
    source.setFog(FOG_LINEAR, ColourValue(0.5f, 0.5f, 0.6f), 0.02f, 10, 110);
    // The last component is 1 / (end - start) = 1 / (110 - 10) = 0.01.
    expectVectorNear(source.getFogParams(), Vector4(0.02f, 10, 110, 0.01f));
    source.setFog(FOG_LINEAR, ColourValue::White, 0.02f, 100, 100);
    EXPECT_EQ(source.getFogParams().w, 0) << "start == end must not divide by zero";

    // The first argument switches the override on. From here the pass's mode, colour and distances
    // win over the source's own, and w becomes 1 / (3 - 1) = 0.5.
    pass->setFog(true, FOG_EXP, ColourValue(1, 0, 0), 0.5f, 1, 3);
    EXPECT_EQ(source.getFogMode(), FOG_EXP);
    expectColourNear(source.getFogColour(), ColourValue(1, 0, 0));
    expectVectorNear(source.getFogParams(), Vector4(0.5f, 1, 3, 0.5f));
}

TEST_F(AutoParamTest, CameraViewportAndTextureValues)
{
    const Vector3 objectSpaceCamera = source.getCameraPositionObjectSpace();
    // The camera at (0, 0, 5) goes through the inverse world matrix: 0 - 0.5, 0 - 1 and 5 / 2 -
    // 1.5 = 1.
    EXPECT_NEAR(objectSpaceCamera.x, -0.5f, 1e-6);
    EXPECT_NEAR(objectSpaceCamera.y, -1, 1e-6);
    EXPECT_NEAR(objectSpaceCamera.z, 1, 1e-6);
    EXPECT_EQ(source.getViewportWidth(), 64);
    EXPECT_EQ(source.getViewportHeight(), 32);

    TextureUnitState* unit = pass->createTextureUnitState("brick.png");
    unit->setTextureScroll(0.25f, 0.5f);
    expectMatrixNear(source.getTextureTransformMatrix(0), unit->getTextureTransform());
    // Guards the comparison above, which would also hold if the scroll had left both sides at
    // identity. Index 1 has no texture unit and falls back to identity.
    EXPECT_NE(source.getTextureTransformMatrix(0), Matrix4::IDENTITY);
    EXPECT_EQ(source.getTextureTransformMatrix(1), Matrix4::IDENTITY);

    // Shadow textures: identity until a projector is set, then clip-to-image x proj x view.
    EXPECT_EQ(source.getTextureViewProjMatrix(0), Matrix4::IDENTITY);
    Frustum projector;
    projector.setPosition(0, 10, 0);
    projector.lookAt(0, 0, 0);
    // Index 1 is used so that a projector slot other than the first is exercised.
    source.setTextureProjector(&projector, 1);
    expectMatrixNear(source.getTextureWorldViewProjMatrix(1),
                     Matrix4::CLIPSPACE2DTOIMAGESPACE * projector.getProjectionMatrix() *
                         projector.getViewMatrix() * source.getWorldMatrix());
    expectVectorNear(source.getInverseTextureSize(0), Vector4(1 / 1024.0f, 1 / 1024.0f, 1, 1));
}

TEST_F(AutoParamTest, UpdateWritesEachEntryByVariability)
{
    auto constants = std::make_shared<GpuNamedConstants>();
    // Places a constant by hand in the float buffer: index is its first float, elements the floats
    // per array entry.
    auto define = [&](const String& name, GpuConstantType type, size_t index, size_t elements,
                      size_t arraySize = 1)
    {
        GpuConstantDefinition def;
        def.constType = type;
        def.physicalIndex = index;
        def.elementSize = elements;
        def.arraySize = arraySize;
        constants->map[name] = def;
    };
    // The layout is 0-15 matrix, 16-31 four colours, 32-35 position, 36 shininess, 40-55 texture
    // matrix, 56 time and 57-60 eye. Floats 37 to 39 are a gap.
    define("wvp", GCT_MATRIX_4X4, 0, 16);
    define("diffuses", GCT_FLOAT4, 16, 4, 4);
    define("fillPosition", GCT_FLOAT4, 32, 4);
    define("shine", GCT_FLOAT1, 36, 1);
    define("texMatrix", GCT_MATRIX_4X4, 40, 16);
    define("time", GCT_FLOAT1, 56, 1);
    define("eye", GCT_FLOAT4, 57, 4);
    // One past the last float used: 57 + 4 = 61.
    constants->floatBufferSize = 61;
    GpuProgramParameters params;
    params._setNamedConstants(constants);
    params.setNamedAutoConstant("wvp", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    // The extra argument depends on the kind of constant: here it is the number of array entries,
    // for the light position the light index, for the texture matrix the unit index and for time a
    // factor.
    params.setNamedAutoConstant("diffuses", GpuProgramParameters::ACT_LIGHT_DIFFUSE_COLOUR_ARRAY,
                                4);
    params.setNamedAutoConstant("fillPosition", GpuProgramParameters::ACT_LIGHT_POSITION_VIEW_SPACE,
                                1);
    params.setNamedAutoConstant("shine", GpuProgramParameters::ACT_SURFACE_SHININESS);
    params.setNamedAutoConstant("texMatrix", GpuProgramParameters::ACT_TEXTURE_MATRIX, 0);
    params.setNamedAutoConstantReal("time", GpuProgramParameters::ACT_TIME, 2);
    params.setNamedAutoConstant("eye", GpuProgramParameters::ACT_CAMERA_POSITION);
    pass->createTextureUnitState("brick.png")->setTextureScale(2, 4);
    source.setTime(2.5f);

    // Global values only: the per-object matrix stays untouched.
    params._updateAutoParams(&source, GPV_GLOBAL);
    // Bound by reference, and the checks after the second update rely on it to see the new
    // contents.
    const std::vector<float>& f = params.getFloatConstantList();
    // The real matrix starts with 1, so a 0 here shows that the entry wasn't written.
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[36], 32);
    // 2.5 * 2 = 5.
    EXPECT_EQ(f[56], 5) << "time scaled by the datum";
    EXPECT_EQ((std::vector<float>(f.begin() + 57, f.begin() + 61)),
              (std::vector<float>{0, 0, 5, 1}));

    params._updateAutoParams(&source, GPV_ALL);
    const Matrix4 wvp = source.getWorldViewProjMatrix();
    // An exact comparison works because the floats are copied from the source and not recomputed.
    EXPECT_EQ((std::vector<float>(f.begin(), f.begin() + 16)),
              (std::vector<float>(wvp.ptr(), wvp.ptr() + 16)));
    // Light diffuse array of four: three lights, then a black padding light.
    EXPECT_EQ((std::vector<float>(f.begin() + 16, f.begin() + 32)),
              (std::vector<float>{1, 1, 1, 1, 1, 0.5f, 0.25f, 1, 1, 1, 1, 1, 0, 0, 0, 1}));
    EXPECT_EQ((std::vector<float>(f.begin() + 32, f.begin() + 36)),
              (std::vector<float>{0, 4, -5, 1}));
    const Matrix4 textureMatrix = source.getTextureTransformMatrix(0);
    EXPECT_EQ((std::vector<float>(f.begin() + 40, f.begin() + 56)),
              (std::vector<float>(textureMatrix.ptr(), textureMatrix.ptr() + 16)));
}
