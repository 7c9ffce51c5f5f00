#include "VeskLight.h"

namespace Vesk
{
Light::Light() = default;

Light::Light(const String& name) : mName(name) {}

void Light::setDirection(const Vector3& direction)
{
    mDirection = direction;
    mDirection.normalise();
}

Vector4 Light::getAs4DVector(bool) const
{
    if (mType == LT_DIRECTIONAL)
        return Vector4(-mDirection, 0);
    return Vector4(mPosition, 1);
}

void Light::setAttenuation(Real range, Real constant, Real linear, Real quadratic)
{
    mRange = range;
    mAttenuationConst = constant;
    mAttenuationLinear = linear;
    mAttenuationQuad = quadratic;
}

void Light::setSpotlightRange(const Radian& innerAngle, const Radian& outerAngle, Real falloff)
{
    mSpotInner = innerAngle;
    mSpotOuter = outerAngle;
    mSpotFalloff = falloff;
}

Real Light::squaredDistanceTo(const Vector3& point) const
{
    if (mType == LT_DIRECTIONAL)
        return 0;
    return (mPosition - point).squaredLength();
}
} // namespace Vesk
