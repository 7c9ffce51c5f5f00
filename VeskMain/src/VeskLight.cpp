#include "VeskLight.h"

#include <algorithm>
#include <cmath>

namespace Vesk
{
Light::Light()
{
    updateSpotParams();
}

Light::Light(const String& name) : mName(name)
{
    updateSpotParams();
}

void Light::setDirection(const Vector3& direction)
{
    // Brought to a largest component of 1 before normalising: a direction as short as 0 -1e-10 0
    // still points somewhere, and fixed-function lighting normalises it like any other, while its
    // length alone falls below what normalise() treats as zero.
    const Real largest =
        std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
    mDirection = largest > 0 ? direction / largest : direction;
    mDirection.normalise();
    touch();
}

Vector4 Light::getAs4DVector(bool) const
{
    // A directional light has no position: w = 0 marks a direction, negated to point towards the
    // light.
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
    touch();
}

void Light::setSpotlightRange(const Radian& innerAngle, const Radian& outerAngle, Real falloff)
{
    mSpotInner = innerAngle;
    mSpotOuter = outerAngle;
    mSpotFalloff = falloff;
    updateSpotParams();
}

void Light::setSpotlightInnerAngle(const Radian& angle)
{
    mSpotInner = angle;
    updateSpotParams();
}

void Light::setSpotlightOuterAngle(const Radian& angle)
{
    mSpotOuter = angle;
    updateSpotParams();
}

void Light::setSpotlightFalloff(Real falloff)
{
    mSpotFalloff = falloff;
    updateSpotParams();
}

uint64 Light::nextRevision()
{
    // Shared by all lights; the first value handed out is 1.
    static uint64 revisions = 0;
    return ++revisions;
}

void Light::updateSpotParams()
{
    // The angles span the full cone, hence the halves: an outer angle of 60 degrees stores cos 30
    // = 0.866.
    mSpotParams =
        Vector3(Math::Cos(mSpotInner * Real(0.5)), Math::Cos(mSpotOuter * Real(0.5)), mSpotFalloff);
    touch();
}

Real Light::squaredDistanceTo(const Vector3& point) const
{
    if (mType == LT_DIRECTIONAL)
        return 0;
    return (mPosition - point).squaredLength();
}
} // namespace Vesk
