#pragma once
// Parallel-split shadow cameras for a directional light.
//
// The view's depth range is cut into slices by split distances d0 < d1 < ... < dN (view-space
// distances along the camera's view direction; d0 is the near end of the first slice, dN the far
// end of the last). Each slice gets one orthographic light camera, which renders one shadow
// texture.
//
// Split distances are either set explicitly or computed by the practical scheme, a blend of the
// logarithmic and the uniform split:
//     d_i = lambda * n * (f / n)^(i / N) + (1 - lambda) * (n + (f - n) * i / N)
// with the weight lambda in 0..1 (engine value 0.95: mostly logarithmic). The same N + 1
// distances are what an application hands to a receiving stage.
//
// Receiving programs select a split by the clip-space depth of the point (the z of its
// projected position), not by its view distance: for a perspective view the two differ
// (clip z < view distance inside the frustum). So the light camera of slice i covers every view
// distance whose clip-space depth lies in [d_i, d_i+1] -- the points a receiver will look up in
// that texture.
//
// Fitting a slice: the slice of the view frustum is enclosed in a sphere centred on the view
// axis; the light camera is orthographic, square, looks along the light, and its window is
// the sphere's diameter. The sphere's radius does not change as the camera turns, so a texel
// always covers the same world size; the window centre is snapped to whole texels in the
// light's plane, so shadow edges stay put as the camera moves. The light camera's near plane
// is moved back towards the light far enough to take in every caster whose box reaches into
// its window, the casters that could throw a shadow into the slice.

#include "VeskAxisAlignedBox.h"
#include "VeskPrerequisites.h"

#include <vector>

namespace Vesk
{
class PSSMShadowCameraSetup
{
public:
    /// Engine value: three splits with the weight 0.95 between camera near and far.
    static constexpr size_t DEFAULT_SPLIT_COUNT = 3;
    static constexpr Real DEFAULT_SPLIT_WEIGHT = 0.95f;

    /// N + 1 distances of the practical scheme. Raises InvalidParametersException for no
    /// split, a near distance that is not positive, a far distance not beyond it, or a weight
    /// outside 0..1.
    static std::vector<Real> calculateSplitPoints(size_t splitCount, Real nearDistance,
                                                  Real farDistance, Real splitWeight);

    /// Explicit distances (N + 1 of them, N >= 1, positive and strictly increasing); anything
    /// else raises InvalidParametersException and keeps the previous ones. An empty list goes
    /// back to the practical scheme.
    void setSplitPoints(const std::vector<Real>& points);
    /// The practical scheme's weight (0..1, else InvalidParametersException) and split count.
    void setSplitWeight(Real weight);
    Real getSplitWeight() const { return mSplitWeight; }
    void setSplitCount(size_t count);
    size_t getSplitCount() const;
    bool hasExplicitSplitPoints() const { return !mExplicitPoints.empty(); }

    /// The distances in effect for a view from `nearDistance` to `farDistance`: the explicit
    /// ones, or the practical scheme's.
    std::vector<Real> getSplitPoints(Real nearDistance, Real farDistance) const;

    /// Poses the orthographic `shadowCamera` for slice `split` of `viewCamera`'s view.
    /// `points` are the distances in effect; `textureSize` is the shadow texture's edge in
    /// texels; `casterBoxes` are the casters' boxes (null ones are skipped): those that reach
    /// across the light into the camera's window move its near plane back to take them in.
    static void fitShadowCamera(const Camera& viewCamera, const Light& light,
                                const std::vector<Real>& points, size_t split, unsigned textureSize,
                                const std::vector<AxisAlignedBox>& casterBoxes,
                                Camera& shadowCamera);
    /// The same with the casters as one box (may be null).
    static void fitShadowCamera(const Camera& viewCamera, const Light& light,
                                const std::vector<Real>& points, size_t split, unsigned textureSize,
                                const AxisAlignedBox& casterBounds, Camera& shadowCamera);

    /// The view distance whose clip-space depth through `viewCamera`'s projection is
    /// `clipDepth` (identity for an orthographic view).
    static Real viewDistanceForClipDepth(const Camera& viewCamera, Real clipDepth);

private:
    std::vector<Real> mExplicitPoints;
    Real mSplitWeight = DEFAULT_SPLIT_WEIGHT;
    size_t mSplitCount = DEFAULT_SPLIT_COUNT;
};
} // namespace Vesk
