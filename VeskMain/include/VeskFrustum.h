#pragma once
// A view volume with a pose: the base of cameras and of texture projectors.
//
// GL conventions: right-handed, the frustum looks down its local -Z with +Y up; the projection
// maps view-space depth -near..-far to clip-space z/w -1..1 like glFrustum / gluPerspective,
// with the vertical field of view. Engine values: fov y 45 degrees, near 1, far 1000, aspect
// 4:3, perspective, placed at the origin looking down world -Z.

#include "VeskMatrix4.h"
#include "VeskMemoryAllocatorConfig.h"

namespace Vesk
{
enum ProjectionType
{
    PT_ORTHOGRAPHIC = 0,
    PT_PERSPECTIVE = 1
};

class Frustum : public AllocatedObject<MEMCATEGORY_SCENE_OBJECTS>
{
public:
    Frustum();
    explicit Frustum(const String& name);
    virtual ~Frustum();

    const String& getName() const { return mName; }

    // ---- projection ----
    void setFOVy(const Radian& fovy) { mFOVy = fovy; }
    const Radian& getFOVy() const { return mFOVy; }
    void setNearClipDistance(Real nearDist) { mNear = nearDist; }
    Real getNearClipDistance() const { return mNear; }
    void setFarClipDistance(Real farDist) { mFar = farDist; }
    Real getFarClipDistance() const { return mFar; }
    /// Width / height of the view.
    void setAspectRatio(Real ratio) { mAspect = ratio; }
    Real getAspectRatio() const { return mAspect; }
    void setProjectionType(ProjectionType type) { mProjectionType = type; }
    ProjectionType getProjectionType() const { return mProjectionType; }
    /// Height of the view volume of an orthographic projection (width = height x aspect).
    void setOrthoWindowHeight(Real height) { mOrthoHeight = height; }
    Real getOrthoWindowHeight() const { return mOrthoHeight; }

    /// The projection matrix (column vectors: clip = P * view).
    Matrix4 getProjectionMatrix() const;

    // ---- pose ----
    void setPosition(const Vector3& position) { mPosition = position; }
    void setPosition(Real x, Real y, Real z) { mPosition = Vector3(x, y, z); }
    const Vector3& getPosition() const { return mPosition; }
    /// Rotation whose columns are the frustum's right (+X), up (+Y) and back (+Z) axes in world.
    void setOrientation(const Matrix3& orientation) { mOrientation = orientation; }
    const Matrix3& getOrientation() const { return mOrientation; }
    /// Points -Z along the direction, keeping world +Y up (or +Z up when looking along Y).
    void setDirection(const Vector3& direction);
    void setDirection(Real x, Real y, Real z) { setDirection(Vector3(x, y, z)); }
    Vector3 getDirection() const { return -mOrientation.GetColumn(2); }
    Vector3 getUp() const { return mOrientation.GetColumn(1); }
    Vector3 getRight() const { return mOrientation.GetColumn(0); }
    void lookAt(const Vector3& target) { setDirection(target - mPosition); }
    void lookAt(Real x, Real y, Real z) { lookAt(Vector3(x, y, z)); }
    /// World-space pose (frustums have no parent node: the same as the local pose).
    const Vector3& getDerivedPosition() const { return mPosition; }
    Vector3 getDerivedDirection() const { return getDirection(); }

    /// World to view space: the inverse of the pose.
    Matrix4 getViewMatrix() const;

private:
    String mName;
    Radian mFOVy = Radian(Degree(45));
    Real mNear = 1;
    Real mFar = 1000;
    Real mAspect = Real(4) / Real(3);
    ProjectionType mProjectionType = PT_PERSPECTIVE;
    Real mOrthoHeight = 2;
    Vector3 mPosition = Vector3::ZERO;
    Matrix3 mOrientation = Matrix3::IDENTITY;
};
} // namespace Vesk
