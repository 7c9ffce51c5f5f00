/*
 * Divides the view range into splits and fits an orthographic light camera around one of them.
 * Split distances are either set explicitly or blended from a logarithmic and a uniform scheme,
 * and getSplitPoints picks between the two. fitShadowCamera takes such a list, converts its
 * entries from clip depth to view distance, wraps the slice in a sphere, snaps the window to whole
 * texels and stretches the depth range towards the casters. It reads no member state: everything
 * it needs is passed in.
 */
#include "VeskShadowCameraSetup.h"

#include "VeskCamera.h"
#include "VeskException.h"
#include "VeskLight.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vesk
{
namespace
{
/// Keeps the light camera's near plane clear of the nearest caster and its far plane behind the
/// farthest receiver, in world units.
constexpr Real kDepthMargin = 1.0f;

// The comparisons are negated so that NaN is refused as well. Equal neighbours would make an empty
// split: 1, 5, 5 fails at value 2.
void requireValidPoints(const std::vector<Real>& points, const char* source)
{
    if (points.size() < 2)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "split distances need at least 2 values, got " + std::to_string(points.size()),
                    source);
    for (size_t i = 0; i < points.size(); ++i)
        if (!(points[i] > 0) || (i > 0 && !(points[i] > points[i - 1])))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "split distances must be positive and strictly increasing (value " +
                            std::to_string(i) + " is " + std::to_string(points[i]) + ")",
                        source);
}
} // namespace

std::vector<Real> PSSMShadowCameraSetup::calculateSplitPoints(size_t splitCount, Real nearDistance,
                                                              Real farDistance, Real splitWeight)
{
    const char* source = "PSSMShadowCameraSetup::calculateSplitPoints";
    if (splitCount == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "at least one split is needed", source);
    if (!(nearDistance > 0) || !(farDistance > nearDistance))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "the view range " + std::to_string(nearDistance) + ".." +
                        std::to_string(farDistance) + " cannot be split",
                    source);
    if (!(splitWeight >= 0 && splitWeight <= 1))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "split weight " + std::to_string(splitWeight) + " is outside 0..1", source);
    // n splits have n + 1 borders. The two ends are assigned rather than computed, so rounding in
    // pow cannot move them. From 1 to 100 with two splits and weight 0.5, the middle is the mean
    // of 10 (logarithmic) and 50.5 (uniform), giving 1, 30.25, 100.
    std::vector<Real> points(splitCount + 1);
    points.front() = nearDistance;
    points.back() = farDistance;
    for (size_t i = 1; i < splitCount; ++i)
    {
        const Real fraction = Real(i) / Real(splitCount);
        const Real logarithmic = nearDistance * std::pow(farDistance / nearDistance, fraction);
        const Real uniform = nearDistance + (farDistance - nearDistance) * fraction;
        points[i] = splitWeight * logarithmic + (1 - splitWeight) * uniform;
    }
    return points;
}

// An empty list is accepted and returns the setup to computed splits. The check runs before the
// assignment, so a refused list leaves the former one in force.
void PSSMShadowCameraSetup::setSplitPoints(const std::vector<Real>& points)
{
    if (!points.empty())
        requireValidPoints(points, "PSSMShadowCameraSetup::setSplitPoints");
    mExplicitPoints = points;
}

void PSSMShadowCameraSetup::setSplitWeight(Real weight)
{
    if (!(weight >= 0 && weight <= 1))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "split weight " + std::to_string(weight) + " is outside 0..1",
                    "PSSMShadowCameraSetup::setSplitWeight");
    mSplitWeight = weight;
}

void PSSMShadowCameraSetup::setSplitCount(size_t count)
{
    if (count == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "at least one split is needed",
                    "PSSMShadowCameraSetup::setSplitCount");
    mSplitCount = count;
}

size_t PSSMShadowCameraSetup::getSplitCount() const
{
    return mExplicitPoints.empty() ? mSplitCount : mExplicitPoints.size() - 1;
}

// Explicit points are returned as they are: the two distances, the weight and the stored count
// then have no effect.
std::vector<Real> PSSMShadowCameraSetup::getSplitPoints(Real nearDistance, Real farDistance) const
{
    if (!mExplicitPoints.empty())
        return mExplicitPoints;
    return calculateSplitPoints(mSplitCount, nearDistance, farDistance, mSplitWeight);
}

// Solves the clip depth formula for d. With n = 1 and f = 3, clip depth 1 gives (1 + 3) * 2 / 4 =
// 2, while -1 and 3 map to the near and far planes. f must be greater than n.
Real PSSMShadowCameraSetup::viewDistanceForClipDepth(const Camera& viewCamera, Real clipDepth)
{
    if (viewCamera.getProjectionType() == PT_ORTHOGRAPHIC)
        return clipDepth;
    // Perspective clip z at view distance d: d (f + n) / (f - n) - 2 f n / (f - n).
    const Real n = viewCamera.getNearClipDistance(), f = viewCamera.getFarClipDistance();
    return (clipDepth + 2 * f * n / (f - n)) * (f - n) / (f + n);
}

void PSSMShadowCameraSetup::fitShadowCamera(const Camera& viewCamera, const Light& light,
                                            const std::vector<Real>& points, size_t split,
                                            unsigned textureSize,
                                            const AxisAlignedBox& casterBounds,
                                            Camera& shadowCamera)
{
    fitShadowCamera(viewCamera, light, points, split, textureSize,
                    std::vector<AxisAlignedBox>{casterBounds}, shadowCamera);
}

void PSSMShadowCameraSetup::fitShadowCamera(const Camera& viewCamera, const Light& light,
                                            const std::vector<Real>& points, size_t split,
                                            unsigned textureSize,
                                            const std::vector<AxisAlignedBox>& casterBoxes,
                                            Camera& shadowCamera)
{
    // Both points[split] and points[split + 1] are read below. Adding to split instead of
    // subtracting from the size keeps an empty list from wrapping around.
    if (split + 1 >= points.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "split " + std::to_string(split) + " of " +
                        std::to_string(points.size() ? points.size() - 1 : 0) + " does not exist",
                    "PSSMShadowCameraSetup::fitShadowCamera");
    // Split 0 begins at the near plane and not at its converted first point: with n = 1 and f = 3
    // a point of 1 converts to distance 2, and the range from 1 to 2 would be left uncovered.
    const Real viewNear = viewCamera.getNearClipDistance();
    const Real viewFar = viewCamera.getFarClipDistance();
    // The view distances whose clip depth selects this split, within the view.
    const Real sliceNear =
        split == 0
            ? viewNear
            : std::clamp(viewDistanceForClipDepth(viewCamera, points[split]), viewNear, viewFar);
    // With sliceNear as the lower bound, a slice beyond the far plane shrinks to zero length
    // instead of turning inside out.
    const Real sliceFar =
        std::clamp(viewDistanceForClipDepth(viewCamera, points[split + 1]), sliceNear, viewFar);

    // Radial offset of a slice corner from the view axis per unit of distance.
    Real cornerSlope = 0;
    if (viewCamera.getProjectionType() == PT_PERSPECTIVE)
    {
        const Real tanHalf = Math::Tan(viewCamera.getFOVy() * Real(0.5));
        const Real aspect = viewCamera.getAspectRatio();
        cornerSlope = tanHalf * Math::Sqrt(1 + aspect * aspect);
    }
    const Real nearOffset = sliceNear * cornerSlope, farOffset = sliceFar * cornerSlope;
    // Centre on the axis equally far from the near and the far corners, kept within the slice.
    Real centreDistance = sliceFar > sliceNear ? (farOffset * farOffset - nearOffset * nearOffset +
                                                  sliceFar * sliceFar - sliceNear * sliceNear) /
                                                     (2 * (sliceFar - sliceNear))
                                               : sliceNear;
    // A slope of 0.5 with a slice from 1 to 3 gives 2.5, and near and far corners are then both
    // 1.58 away. A wide view pushes the value past the far end (slope 1 gives 4); the clamp holds
    // it at 3, where the far corners set the radius.
    centreDistance = std::clamp(centreDistance, sliceNear, sliceFar);
    const auto cornerDistance = [&](Real offset, Real distance) {
        return Math::Sqrt(offset * offset +
                          (distance - centreDistance) * (distance - centreDistance));
    };
    // The radius depends on the projection and the slice, not on where the view looks, so the
    // window keeps its size while the camera turns.
    Real radius =
        std::max(cornerDistance(nearOffset, sliceNear), cornerDistance(farOffset, sliceFar));
    if (viewCamera.getProjectionType() == PT_ORTHOGRAPHIC)
    {
        // Half the diagonal of the slice's box: half sizes 3 and 4 with a length of 24 give sqrt(9
        // + 16 + 144) = 13.
        const Real halfHeight = viewCamera.getOrthoWindowHeight() / 2;
        const Real halfWidth = halfHeight * viewCamera.getAspectRatio();
        radius = Math::Sqrt(halfHeight * halfHeight + halfWidth * halfWidth +
                            (sliceFar - sliceNear) * (sliceFar - sliceNear) / 4);
    }
    const Vector3 centre =
        viewCamera.getDerivedPosition() + viewCamera.getDerivedDirection() * centreDistance;

    // Light space: the light camera's axes (it looks down its -Z along the light).
    shadowCamera.setProjectionType(PT_ORTHOGRAPHIC);
    shadowCamera.setAutoAspectRatio(false);
    shadowCamera.setAspectRatio(1);
    shadowCamera.setPosition(Vector3::ZERO);
    shadowCamera.setDirection(light.getDerivedDirection());
    const Vector3 right = shadowCamera.getRight(), up = shadowCamera.getUp();
    const Vector3 back = -shadowCamera.getDirection();

    // Whole texels: the window centre moves in steps of one texel, so the window is one texel
    // wider on each side than the sphere (r' = r + 2 r' / size) to keep it inside when snapped.
    const Real size = Real(std::max(4u, textureSize));
    // Solves the equation above for r'. Radius 15 and 32 texels give 16, and a texel of 1. The
    // minimum size of 4 keeps the divisor at 0.5 or more; at 2 it would be zero.
    radius = radius / (1 - 2 / size);
    const Real texel = 2 * radius / size;
    // Rounding down moves the centre by less than a texel, which the added margin absorbs: with a
    // texel of 0.5, 3.3 becomes 3.0. Under a fixed light, small camera moves leave the texel grid
    // in place, so shadow edges do not crawl.
    const Real snappedRight = std::floor(centre.dotProduct(right) / texel) * texel;
    const Real snappedUp = std::floor(centre.dotProduct(up) / texel) * texel;
    const Real centreBack = centre.dotProduct(back);

    // Towards the light: past the slice's sphere and every caster that may shade it, which is
    // a caster whose box reaches across the light into the window. One that lies beside the
    // window shades nothing here and leaves the depth range (and so its precision) alone.
    Real nearBack = centreBack + radius;
    for (const AxisAlignedBox& box : casterBoxes)
    {
        if (box.isNull())
            continue;
        Real minRight = std::numeric_limits<Real>::max(), maxRight = -minRight;
        Real minUp = minRight, maxUp = -minRight, towardsLight = -minRight;
        for (unsigned corner = 0; corner < 8; ++corner)
        {
            const Vector3 point = box.getCorner(corner);
            minRight = std::min(minRight, point.dotProduct(right));
            maxRight = std::max(maxRight, point.dotProduct(right));
            minUp = std::min(minUp, point.dotProduct(up));
            maxUp = std::max(maxUp, point.dotProduct(up));
            towardsLight = std::max(towardsLight, point.dotProduct(back));
        }
        // Touching counts as overlap, and the test uses the snapped window because that is the
        // area drawn. A caster behind the slice cannot pull nearBack in, as the maximum starts at
        // the sphere.
        if (maxRight >= snappedRight - radius && minRight <= snappedRight + radius &&
            maxUp >= snappedUp - radius && minUp <= snappedUp + radius)
            nearBack = std::max(nearBack, towardsLight);
    }
    nearBack += kDepthMargin;
    // Values along back grow towards the light, so near is the larger one. Centre 0, radius 16 and
    // a caster at 40 give 41 and -17, a depth of 58.
    const Real farBack = centreBack - radius - kDepthMargin;

    shadowCamera.setPosition(right * snappedRight + up * snappedUp + back * nearBack);
    shadowCamera.setOrthoWindowHeight(2 * radius);
    shadowCamera.setNearClipDistance(0);
    shadowCamera.setFarClipDistance(nearBack - farBack);
}
} // namespace Vesk
