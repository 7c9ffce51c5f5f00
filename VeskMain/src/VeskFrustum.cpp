/*
 * Computes the projection and view matrices of a viewing volume that looks along its own negative
 * Z axis, afresh from the stored fields on each call.
 */
#include "VeskFrustum.h"

namespace Vesk
{
Frustum::Frustum() = default;

Frustum::Frustum(const String& name) : mName(name) {}

Frustum::~Frustum() = default;

Matrix4 Frustum::getProjectionMatrix() const
{
    const Real n = mNear, f = mFar;
    if (mProjectionType == PT_ORTHOGRAPHIC)
    {
        // glOrtho with a window centred on the view axis.
        const Real top = mOrthoHeight / 2, right = top * mAspect;
        return Matrix4(1 / right, 0, 0, 0,                     //
                       0, 1 / top, 0, 0,                       //
                       0, 0, -2 / (f - n), -(f + n) / (f - n), //
                       0, 0, 0, 1);
    }
    // gluPerspective.
    const Real cot = 1 / Math::Tan(mFOVy * Real(0.5));
    return Matrix4(cot / mAspect, 0, 0, 0,                       //
                   0, cot, 0, 0,                                 //
                   0, 0, (f + n) / (n - f), 2 * f * n / (n - f), //
                   0, 0, -1, 0);
}

void Frustum::setDirection(const Vector3& direction)
{
    // Local Z points backwards, against the view. A direction of almost no length leaves the
    // orientation unchanged.
    Vector3 back = -direction;
    if (back.normalise() <= Real(1e-08))
        return;
    Vector3 up = Vector3::UNIT_Y;
    // For a nearly vertical view the cross product with Y would shrink towards zero, so Z takes
    // its place.
    if (Math::Abs(back.dotProduct(up)) > Real(0.9999))
        up = Vector3::UNIT_Z;
    Vector3 right = up.crossProduct(back).normalisedCopy();
    Vector3 trueUp = back.crossProduct(right);
    mOrientation.FromAxes(right, trueUp, back);
}

Matrix4 Frustum::getViewMatrix() const
{
    // The transpose of a pure rotation is its inverse.
    Matrix3 inverseRotation = mOrientation.Transpose();
    Matrix4 view(inverseRotation);
    view.setTrans(-(inverseRotation * mPosition));
    return view;
}
} // namespace Vesk
