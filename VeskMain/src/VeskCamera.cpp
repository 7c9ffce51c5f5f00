/*
 * Constructs a camera by handing its name straight to Frustum.
 */
#include "VeskCamera.h"

namespace Vesk
{
Camera::Camera(const String& name) : Frustum(name) {}

Camera::~Camera() = default;
} // namespace Vesk
