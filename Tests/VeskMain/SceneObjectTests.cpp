/*
 * Checks the building blocks of a scene on their own, without a render system: projection and view
 * matrices, light values, list hashes, viewport settings and procedural meshes. Expected numbers
 * are worked out by hand from small inputs and compared within a tolerance where rounding can
 * occur. Vertices are column vectors multiplied from the right, and cameras look along -Z.
 */
#include "VeskCamera.h"
#include "VeskException.h"
#include "VeskHashedVector.h"
#include "VeskLight.h"
#include "VeskMesh.h"
#include "VeskViewport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vesk;

namespace
{
// Compares element by element, so a failure names the row and column instead of printing two whole
// matrices.
void expectMatrixNear(const Matrix4& actual, const Matrix4& expected, Real tolerance = 1e-5f)
{
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r][c], expected[r][c], tolerance) << "row " << r << " col " << c;
}
} // namespace

// With near 1 and far 3 the depth row is (3 + 1) / (1 - 3) = -2 and 2 * 3 * 1 / (1 - 3) = -3.
TEST(Frustum, PerspectiveProjectionFollowsGluPerspective)
{
    Frustum frustum;
    frustum.setFOVy(Radian(Degree(90)));
    frustum.setAspectRatio(2);
    frustum.setNearClipDistance(1);
    frustum.setFarClipDistance(3);
    // cot(45 deg) = 1: x scaled by 1 / aspect; z maps -1..-3 to -1..1.
    expectMatrixNear(frustum.getProjectionMatrix(),
                     Matrix4(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0));
    // At z = -1 the product gives z = 2 - 3 = -1 and w = 1; at z = -3 it gives z = 3 and w = 3.
    // Dividing by w yields the ends of the depth range.
    Vector4 nearPoint = frustum.getProjectionMatrix() * Vector4(0, 0, -1, 1);
    Vector4 farPoint = frustum.getProjectionMatrix() * Vector4(0, 0, -3, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, 1e-6);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-6);
}

// Height 4 and aspect 2 make a window 8 wide, so the scales are 2 / 8 = 0.25 and 2 / 4 = 0.5.
// Depth uses -2 / (5 - 1) = -0.5 and -(5 + 1) / (5 - 1) = -1.5.
TEST(Frustum, OrthographicProjectionFollowsGlOrtho)
{
    Frustum frustum;
    frustum.setProjectionType(PT_ORTHOGRAPHIC);
    frustum.setOrthoWindowHeight(4);
    frustum.setAspectRatio(2);
    frustum.setNearClipDistance(1);
    frustum.setFarClipDistance(5);
    expectMatrixNear(frustum.getProjectionMatrix(),
                     Matrix4(0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, -1.5f, 0, 0, 0, 1));
}

TEST(Camera, LookAtBuildsRightHandedViewMatrix)
{
    Camera camera("main");
    camera.setPosition(3, 0, 0);
    camera.lookAt(0, 0, 0);
    Matrix4 view = camera.getViewMatrix();
    // The target lies straight ahead (-Z), world up stays up, and +Z of the world is to the left.
    Vector4 target = view * Vector4(0, 0, 0, 1);
    Vector4 above = view * Vector4(3, 1, 0, 1);
    // The w of 0 makes this a direction, so the camera's position has no effect on it.
    Vector4 worldZ = view * Vector4(0, 0, 1, 0);
    EXPECT_NEAR(target.x, 0, 1e-6);
    EXPECT_NEAR(target.y, 0, 1e-6);
    EXPECT_NEAR(target.z, -3, 1e-6);
    EXPECT_NEAR(above.y, 1, 1e-6);
    EXPECT_NEAR(above.z, 0, 1e-6);
    EXPECT_NEAR(worldZ.x, -1, 1e-6);
    EXPECT_NEAR(camera.getDirection().x, -1, 1e-6);

    camera.setPosition(0, 0, 5);
    camera.setDirection(0, 0, -1);
    expectMatrixNear(camera.getViewMatrix(), Matrix4::getTrans(Vector3(0, 0, -5)));
    camera.move(Vector3(1, 0, -2)); // a step in world space, the direction unchanged
    // The move takes the camera from (0, 0, 5) to (1, 0, 3), and the view matrix translates by the
    // opposite.
    expectMatrixNear(camera.getViewMatrix(), Matrix4::getTrans(Vector3(-1, 0, -3)));
}

// The viewing direction is parallel to world up here, so their cross product is zero and cannot
// supply the right vector; the camera needs another way to complete its basis.
TEST(Camera, LookingStraightDownKeepsAnOrthonormalBasis)
{
    Camera camera("top");
    camera.setPosition(0, 10, 0);
    camera.lookAt(0, 0, 0);
    Vector4 origin = camera.getViewMatrix() * Vector4(0, 0, 0, 1);
    EXPECT_NEAR(origin.z, -10, 1e-5);
    EXPECT_NEAR(camera.getRight().dotProduct(camera.getUp()), 0, 1e-6);
    EXPECT_NEAR(camera.getUp().length(), 1, 1e-6);
}

TEST(Light, As4DVectorByType)
{
    Light light("l");
    light.setPosition(1, 2, 3);
    // Deliberately not of unit length: the derived direction below must come out normalised.
    light.setDirection(0, 0, -2);
    EXPECT_EQ(light.getAs4DVector(), Vector4(1, 2, 3, 1));
    light.setType(Light::LT_SPOTLIGHT);
    EXPECT_EQ(light.getAs4DVector(), Vector4(1, 2, 3, 1));
    light.setType(Light::LT_DIRECTIONAL);
    // A directional light gives the vector towards the light, the negated unit direction, with w =
    // 0. The other types give their position with w = 1.
    EXPECT_EQ(light.getAs4DVector(), Vector4(0, 0, 1, 0));
    EXPECT_EQ(light.getDerivedDirection(), Vector3(0, 0, -1));
}

TEST(Light, SpotParamsAndRevisionFollowEverySetting)
{
    Light light("spot");
    // The parameters hold cosines of half angles: 30 degrees becomes cos 15 = cos(pi / 12), and 40
    // degrees becomes cos 20 = cos(pi / 9).
    EXPECT_NEAR(light.getSpotlightParams().x, std::cos(Math::PI / 12), 1e-6f)
        << "default 30 degrees";
    EXPECT_NEAR(light.getSpotlightParams().y, std::cos(Math::PI / 9), 1e-6f)
        << "default 40 degrees";
    struct Case
    {
        const char* setting;
        std::function<void(Light&)> apply;
    };
    // All cases act on the same light in this order, and the final checks rely on it: the later
    // inner angle, outer angle and falloff replace what "range" set.
    const Case cases[] = {
        {"type", [](Light& l) { l.setType(Light::LT_SPOTLIGHT); }},
        {"position", [](Light& l) { l.setPosition(1, 2, 3); }},
        {"direction", [](Light& l) { l.setDirection(0, -1, 0); }},
        {"diffuse", [](Light& l) { l.setDiffuseColour(1, 0, 0); }},
        {"specular", [](Light& l) { l.setSpecularColour(0, 1, 0); }},
        {"attenuation", [](Light& l) { l.setAttenuation(10, 1, 0, 0); }},
        {"range", [](Light& l) { l.setSpotlightRange(Degree(20), Degree(60), 2); }},
        {"inner angle", [](Light& l) { l.setSpotlightInnerAngle(Degree(40)); }},
        {"outer angle", [](Light& l) { l.setSpotlightOuterAngle(Degree(90)); }},
        {"falloff", [](Light& l) { l.setSpotlightFalloff(3); }},
        {"power", [](Light& l) { l.setPowerScale(2); }},
        {"visibility", [](Light& l) { l.setVisible(false); }},
    };
    for (const Case& c : cases)
    {
        const uint64 before = light.getRevision();
        c.apply(light);
        // Only a difference is required, not a step of a given size, since one setter may count
        // more than once.
        EXPECT_NE(light.getRevision(), before) << c.setting;
    }
    // Inner 40 and outer 90 degrees halve to pi / 9 and pi / 4.
    EXPECT_NEAR(light.getSpotlightParams().x, std::cos(Math::PI / 9), 1e-6f);
    EXPECT_NEAR(light.getSpotlightParams().y, std::cos(Math::PI / 4), 1e-6f);
    EXPECT_EQ(light.getSpotlightParams().z, 3);
}

// Equal contents in equal order give equal hashes. Asking before and after each change would also
// expose a hash kept from an earlier state.
TEST(HashedVector, HashFollowsContents)
{
    Light a("a"), b("b");
    LightList list{&a, &b};
    LightList same{&a, &b};
    LightList swapped{&b, &a};
    EXPECT_EQ(list.getHash(), same.getHash());
    EXPECT_NE(list.getHash(), swapped.getHash());
    uint32 before = list.getHash();
    list.pop_back();
    EXPECT_NE(list.getHash(), before);
    list.push_back(&b);
    EXPECT_EQ(list.getHash(), before);
}

TEST(Viewport, RefusesEmptySizeAndDefaultsToTheDefaultScheme)
{
    Camera camera("c");
    Viewport viewport(&camera, 0, 0, 64, 32);
    EXPECT_EQ(viewport.getMaterialScheme(), "Default");
    EXPECT_EQ(viewport.getBackgroundColour(), ColourValue::Black);
    EXPECT_THROW(viewport.setDimensions(0, 0, 0, 10), InvalidParametersException);
    // The refused call must leave the earlier size untouched.
    EXPECT_EQ(viewport.getActualWidth(), 64);

    Camera other("other");
    viewport.setCamera(&other);
    EXPECT_EQ(viewport.getCamera(), &other);
    EXPECT_TRUE(viewport.getClearEveryFrame());
    viewport.setClearEveryFrame(false);
    EXPECT_FALSE(viewport.getClearEveryFrame());
}

TEST(Mesh, ProceduralShapesAreConsistent)
{
    for (const char* shape : {"plane", "box", "sphere", "torus"})
    {
        SCOPED_TRACE(shape);
        MeshPtr mesh = Mesh::createProcedural(shape, 4);
        const size_t n = mesh->getVertexCount();
        ASSERT_GT(mesh->getTriangleCount(), 0u);
        EXPECT_EQ(mesh->normals.size(), n);
        EXPECT_EQ(mesh->tangents.size(), n);
        EXPECT_EQ(mesh->binormals.size(), n);
        EXPECT_EQ(mesh->diffuseColours.size(), n);
        EXPECT_EQ(mesh->specularColours.size(), n);
        for (const auto& set : mesh->textureCoords)
            EXPECT_EQ(set.size(), n);
        // Texture set 3 repeats set 0 four times as densely; the last vertex stands in for the
        // rest.
        EXPECT_EQ(mesh->textureCoords[3][n - 1], mesh->textureCoords[0][n - 1] * 4);
        for (size_t v = 0; v < n; ++v)
        {
            EXPECT_NEAR(mesh->normals[v].length(), 1, 1e-5);
            EXPECT_NEAR(mesh->normals[v].dotProduct(mesh->tangents[v]), 0, 1e-5);
        }
        // Every triangle winds counter-clockwise seen from the side its normals face.
        for (size_t t = 0; t < mesh->getTriangleCount(); ++t)
        {
            const uint32* i = &mesh->indices[3 * t];
            Vector3 a = mesh->positions[i[0]], b = mesh->positions[i[1]], c = mesh->positions[i[2]];
            // For counter-clockwise corners this cross product points to the viewer's side, so its
            // dot product with a vertex normal must be positive.
            Vector3 faceNormal = (b - a).crossProduct(c - a);
            // A triangle without area has no usable face normal, and the strict comparison below
            // would fail on it.
            if (faceNormal.length() < 1e-6f)
                continue; // collapsed triangles at the sphere's poles
            EXPECT_GT(faceNormal.dotProduct(mesh->normals[i[0]]), 0) << "triangle " << t;
        }
    }
    EXPECT_THROW(Mesh::createProcedural("teapot"), ItemIdentityException);
    EXPECT_THROW(Mesh::createProcedural("plane", 0), InvalidParametersException);
}
