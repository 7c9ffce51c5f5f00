#pragma once
// A box aligned with the world axes, grown point by point; empty until the first point.

#include "VeskVector.h"

#include <algorithm>

namespace Vesk
{
class AxisAlignedBox
{
public:
    bool isNull() const { return mNull; }
    const Vector3& getMinimum() const { return mMinimum; }
    const Vector3& getMaximum() const { return mMaximum; }

    void merge(const Vector3& point)
    {
        if (mNull)
        {
            mMinimum = mMaximum = point;
            mNull = false;
            return;
        }
        mMinimum = Vector3(std::min(mMinimum.x, point.x), std::min(mMinimum.y, point.y),
                           std::min(mMinimum.z, point.z));
        mMaximum = Vector3(std::max(mMaximum.x, point.x), std::max(mMaximum.y, point.y),
                           std::max(mMaximum.z, point.z));
    }
    void merge(const AxisAlignedBox& box)
    {
        if (!box.mNull)
        {
            merge(box.mMinimum);
            merge(box.mMaximum);
        }
    }
    /// Corner `index` (0..7): bit 0 picks the x of the maximum, bit 1 its y, bit 2 its z.
    Vector3 getCorner(unsigned index) const
    {
        return Vector3(index & 1 ? mMaximum.x : mMinimum.x, index & 2 ? mMaximum.y : mMinimum.y,
                       index & 4 ? mMaximum.z : mMinimum.z);
    }

private:
    Vector3 mMinimum = Vector3::ZERO;
    Vector3 mMaximum = Vector3::ZERO;
    bool mNull = true;
};
} // namespace Vesk
