/*
 * Exercises the cutting of a view range into shadow slices and the fitting of one orthographic
 * light camera to each slice. Split points come either from a near and a far distance or from an
 * explicit list that replaces them. In the fitting tests the points are clip depths, so
 * viewDistanceForClipDepth turns them into view distances before sliceCorner builds world-space
 * corners and lightClip projects these through the fitted camera. Each test builds its own
 * cameras, light and setup, so no state passes between tests.
 */
#include "VeskCamera.h"
#include "VeskException.h"
#include "VeskLight.h"
#include "VeskShadowCameraSetup.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vesk;

namespace
{
Camera viewCamera(Real nearDistance = 0.5f, Real farDistance = 100)
{
    Camera camera("view");
    camera.setNearClipDistance(nearDistance);
    camera.setFarClipDistance(farDistance);
    camera.setAspectRatio(1.5f);
    // The position has to be set before lookAt, which aims from wherever the camera stands at that
    // moment.
    camera.setPosition(0, 4, 12);
    camera.lookAt(0, 0, 0);
    return camera;
}

Light sun()
{
    Light light("sun");
    light.setType(Light::LT_DIRECTIONAL);
    // The light travels downwards, so "towards the light" in the tests below means up, with a lean
    // to +x and +z.
    light.setDirection(Vector3(-1, -2, -0.5f).normalisedCopy());
    return light;
}

/// Corner `index` of the view slice between two view distances, in world space.
Vector3 sliceCorner(const Camera& camera, Real distance, unsigned index)
{
    // Distance is measured along the view direction, not along the ray to the corner. Bit 0 of
    // index picks right over left and bit 1 top over bottom, so index 2 is the upper left corner.
    const Real halfHeight = distance * Math::Tan(camera.getFOVy() * Real(0.5));
    const Real halfWidth = halfHeight * camera.getAspectRatio();
    return camera.getPosition() + camera.getDirection() * distance +
           camera.getRight() * (index & 1 ? halfWidth : -halfWidth) +
           camera.getUp() * (index & 2 ? halfHeight : -halfHeight);
}

/// Clip-space position of a world point through a shadow camera.
Vector4 lightClip(const Camera& shadowCamera, const Vector3& world)
{
    // An orthographic projection leaves w at 1, so callers compare x, y and z with the clip limits
    // without dividing.
    return shadowCamera.getProjectionMatrix() * shadowCamera.getViewMatrix() * Vector4(world, 1);
}
} // namespace

TEST(PSSMShadowCameraSetup, PracticalSplitsBlendLogarithmicAndUniformByTheWeight)
{
    struct Case
    {
        Real weight;
        std::vector<Real> expected;
    };
    // n = 1, f = 1000: logarithmic 10, 100; uniform 334, 667.
    const Case cases[] = {
        {1, {1, 10, 100, 1000}}, {0, {1, 334, 667, 1000}}, {0.5f, {1, 172, 383.5f, 1000}}};
    // Weight 0.5 gives the mean of the two schemes: (10 + 334) / 2 = 172 and (100 + 667) / 2 =
    // 383.5. The ends stay at n and f for each weight.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const std::vector<Real> points =
            PSSMShadowCameraSetup::calculateSplitPoints(3, 1, 1000, c.weight);
        // Three slices share their inner borders, which makes four points. A wrong size must stop
        // the test here, before the loop indexes the vector.
        ASSERT_EQ(points.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(points[i], c.expected[i], 1e-3f * c.expected[i]);
    }
}

TEST(PSSMShadowCameraSetup, ExplicitPointsReplaceThePracticalSchemeUntilCleared)
{
    PSSMShadowCameraSetup setup;
    EXPECT_EQ(setup.getSplitCount(), 3u);
    setup.setSplitPoints({1, 20, 100});
    EXPECT_EQ(setup.getSplitCount(), 2u);
    // The near and far arguments differ from the list's ends on purpose: explicit points come back
    // unchanged whatever range is asked for.
    EXPECT_EQ(setup.getSplitPoints(0.5f, 50), (std::vector<Real>{1, 20, 100}));
    // An empty list is the way back to the computed scheme, here with the setup's defaults of 3
    // splits and weight 0.95.
    setup.setSplitPoints({});
    EXPECT_EQ(setup.getSplitPoints(1, 1000),
              PSSMShadowCameraSetup::calculateSplitPoints(3, 1, 1000, 0.95f));
}

TEST(PSSMShadowCameraSetup, BadSplitsAreRefusedAndKeepThePreviousOnes)
{
    PSSMShadowCameraSetup setup;
    setup.setSplitPoints({1, 5, 50, 500});
    // In order: a single point bounds no slice, a start at zero, a repeated point that makes an
    // empty slice, and a falling pair.
    const std::vector<std::vector<Real>> bad = {{1}, {0, 5, 10}, {1, 5, 5}, {1, 10, 4}};
    for (const std::vector<Real>& points : bad)
        EXPECT_THROW(setup.setSplitPoints(points), InvalidParametersException);
    EXPECT_EQ(setup.getSplitPoints(1, 2), (std::vector<Real>{1, 5, 50, 500}));
    EXPECT_THROW(setup.setSplitWeight(1.5f), InvalidParametersException);
    EXPECT_THROW(setup.setSplitCount(0), InvalidParametersException);
    // The logarithmic scheme needs the ratio far / near, so a near distance of 0 is refused; equal
    // distances leave no range to split.
    EXPECT_THROW(PSSMShadowCameraSetup::calculateSplitPoints(3, 0, 100, 0.5f),
                 InvalidParametersException);
    EXPECT_THROW(PSSMShadowCameraSetup::calculateSplitPoints(3, 10, 10, 0.5f),
                 InvalidParametersException);
}

TEST(PSSMShadowCameraSetup, ClipDepthMapsBackToTheViewDistanceOfThePerspective)
{
    const Camera camera = viewCamera(0.5f, 100);
    for (Real distance : {0.5f, 3.0f, 27.0f, 100.0f})
    {
        // The view looks along -z, hence the negated distance. The depth is passed on as clip.z,
        // not divided by clip.w.
        const Vector4 clip = camera.getProjectionMatrix() * Vector4(0, 0, -distance, 1);
        EXPECT_NEAR(PSSMShadowCameraSetup::viewDistanceForClipDepth(camera, clip.z), distance,
                    1e-3f * distance);
    }
}

TEST(PSSMShadowCameraSetup, EachLightCameraTakesInItsSliceAndTheCastersTowardsTheLight)
{
    const Camera camera = viewCamera();
    const Light light = sun();
    const std::vector<Real> points = {0.5f, 5, 20, 60};
    AxisAlignedBox casters;
    casters.merge(Vector3(-3, 0, -3));
    casters.merge(Vector3(3, 30, 3)); // a tall caster far up towards the light
    for (size_t split = 0; split < 3; ++split)
    {
        SCOPED_TRACE(split);
        Camera shadowCamera("shadow");
        PSSMShadowCameraSetup::fitShadowCamera(camera, light, points, split, 1024, casters,
                                               shadowCamera);
        EXPECT_EQ(shadowCamera.getProjectionType(), PT_ORTHOGRAPHIC);
        EXPECT_NEAR(shadowCamera.getDirection().dotProduct(light.getDirection()), 1, 1e-5f);
        // The first slice starts at the camera's own near distance rather than at points[0], so
        // nothing right in front of the camera is left without a shadow map.
        const Real sliceNear =
            split == 0 ? camera.getNearClipDistance()
                       : PSSMShadowCameraSetup::viewDistanceForClipDepth(camera, points[split]);
        const Real sliceFar =
            PSSMShadowCameraSetup::viewDistanceForClipDepth(camera, points[split + 1]);
        for (Real distance : {sliceNear, sliceFar})
            for (unsigned corner = 0; corner < 4; ++corner)
            {
                const Vector4 clip = lightClip(shadowCamera, sliceCorner(camera, distance, corner));
                EXPECT_LE(std::abs(clip.x), 1.0f);
                EXPECT_LE(std::abs(clip.y), 1.0f);
                EXPECT_GT(clip.z, -1.0f);
                EXPECT_LT(clip.z, 1.0f);
            }
        // Casters are checked against the near plane alone: they may reach outside the window or
        // past the far plane, but one cut off on the light's side would lose its shadow.
        for (unsigned corner = 0; corner < 8; ++corner)
            EXPECT_GT(lightClip(shadowCamera, casters.getCorner(corner)).z, -1.0f)
                << "caster corner " << corner << " is cut by the near plane";
    }
}

TEST(PSSMShadowCameraSetup, ACasterBesideTheWindowLeavesTheDepthRangeAlone)
{
    const Camera camera = viewCamera();
    const Light light = sun();
    const std::vector<Real> points = {0.5f, 5, 20, 60};
    AxisAlignedBox nearby;
    nearby.merge(Vector3(-1, 0, -4));
    nearby.merge(Vector3(1, 2, -2));
    // High up towards the light, but far to the side of every window.
    const Vector3 far = -light.getDirection() * 500 + Vector3(400, 0, -400);
    // The sideways shift puts this box about 559 units from the light's axis through the origin,
    // while the last slice ends near view distance 60.
    AxisAlignedBox aside;
    aside.merge(far - Vector3(1, 1, 1));
    aside.merge(far + Vector3(1, 1, 1));
    for (size_t split = 0; split < 3; ++split)
    {
        SCOPED_TRACE(split);
        Camera alone("alone"), withAside("withAside");
        PSSMShadowCameraSetup::fitShadowCamera(camera, light, points, split, 1024, {nearby}, alone);
        // The boxes go in as separate entries. One merged box would span the space between them
        // and could reach over the window.
        PSSMShadowCameraSetup::fitShadowCamera(camera, light, points, split, 1024, {nearby, aside},
                                               withAside);
        // Equality is exact because a caster beside the window must not enter the calculation at
        // all, not even as a rounding difference.
        EXPECT_EQ(withAside.getFarClipDistance(), alone.getFarClipDistance());
        EXPECT_EQ(withAside.getPosition(), alone.getPosition());
    }
}

TEST(PSSMShadowCameraSetup, TexelsStayPutAsTheCameraMovesAndTheirSizeAsItTurns)
{
    const Light light = sun();
    const std::vector<Real> points = {0.5f, 5, 20, 60};
    const AxisAlignedBox noCasters;
    Camera first = viewCamera(), moved = viewCamera(), turned = viewCamera();
    // A tiny step off the texel grid; an unsnapped window would follow it by a fraction of a texel
    // and make shadow edges shimmer.
    moved.setPosition(first.getPosition() + Vector3(0.0137f, 0, 0.021f));
    turned.lookAt(5, 0, -3);
    Camera a("a"), b("b"), c("c");
    PSSMShadowCameraSetup::fitShadowCamera(first, light, points, 1, 1024, noCasters, a);
    PSSMShadowCameraSetup::fitShadowCamera(moved, light, points, 1, 1024, noCasters, b);
    PSSMShadowCameraSetup::fitShadowCamera(turned, light, points, 1, 1024, noCasters, c);

    EXPECT_FLOAT_EQ(a.getOrthoWindowHeight(), b.getOrthoWindowHeight());
    // Turning the view recomputes the slice from other directions, so the size is compared with a
    // small relative tolerance.
    EXPECT_NEAR(a.getOrthoWindowHeight(), c.getOrthoWindowHeight(),
                1e-5f * a.getOrthoWindowHeight());
    // The windows of the two positions differ by whole texels in the light's plane.
    const Real texel = a.getOrthoWindowHeight() / 1024;
    const Vector3 offset = b.getPosition() - a.getPosition();
    // Only the two axes across the light matter for the texel grid; a shift along the light's
    // direction is not checked. One texel size serves both axes, which takes the window as square.
    for (const Vector3& axis : {a.getRight(), a.getUp()})
    {
        const Real texels = offset.dotProduct(axis) / texel;
        // The tolerance is a hundredth of a texel, whatever the window's size in world units.
        EXPECT_NEAR(texels, std::round(texels), 1e-2f);
    }
}
