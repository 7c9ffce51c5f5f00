#pragma once
// The frustum a viewport renders through.
//
// A camera follows the aspect ratio of the viewport it renders (engine value: on), so a scene
// renders undistorted at any target size.

#include "VeskFrustum.h"

namespace Vesk
{
class Camera : public Frustum
{
public:
    explicit Camera(const String& name);
    ~Camera() override;

    /// When set, rendering a viewport gives the camera that viewport's width / height.
    void setAutoAspectRatio(bool autoRatio) { mAutoAspectRatio = autoRatio; }
    bool getAutoAspectRatio() const { return mAutoAspectRatio; }

    void move(const Vector3& offset) { setPosition(getPosition() + offset); }

private:
    bool mAutoAspectRatio = true;
};
} // namespace Vesk
