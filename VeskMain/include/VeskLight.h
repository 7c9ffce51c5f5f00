#pragma once
// A light of a scene: point, directional or spot, with colours, attenuation and spot cone.
//
// Engine values: a new light is a point light at the origin shining down -Z, diffuse white,
// specular black, attenuation range 100000 with constant 1, linear 0, quadratic 0, spot inner
// angle 30 degrees, outer angle 40 degrees, falloff 1, power scale 1. Lights are not attached to
// scene nodes, so the derived (world) position and direction are the ones set.

#include "VeskColourValue.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskUserObjectBindings.h"
#include "VeskVector.h"

namespace Vesk
{
class Light : public AllocatedObject<MEMCATEGORY_SCENE_OBJECTS>
{
public:
    /// The engine's light type values, which the generator's light counts are indexed by.
    enum LightTypes
    {
        LT_POINT = 0,
        LT_DIRECTIONAL = 1,
        LT_SPOTLIGHT = 2
    };

    Light();
    explicit Light(const String& name);

    const String& getName() const { return mName; }

    void setType(LightTypes type)
    {
        mType = type;
        touch();
    }
    LightTypes getType() const { return mType; }

    void setPosition(const Vector3& position)
    {
        mPosition = position;
        touch();
    }
    void setPosition(Real x, Real y, Real z) { setPosition(Vector3(x, y, z)); }
    const Vector3& getPosition() const { return mPosition; }
    /// Stored normalised; a zero vector is kept as given.
    void setDirection(const Vector3& direction);
    void setDirection(Real x, Real y, Real z) { setDirection(Vector3(x, y, z)); }
    const Vector3& getDirection() const { return mDirection; }
    /// World-space position and direction (the same as the local ones: lights have no parent).
    const Vector3& getDerivedPosition() const { return mPosition; }
    const Vector3& getDerivedDirection() const { return mDirection; }

    /// (-direction, 0) for a directional light, (position, 1) otherwise. The flag exists for
    /// callers that render relative to the camera; this engine always renders in world space.
    Vector4 getAs4DVector(bool cameraRelativeIfSet = false) const;

    void setDiffuseColour(const ColourValue& colour)
    {
        mDiffuse = colour;
        touch();
    }
    void setDiffuseColour(Real r, Real g, Real b) { setDiffuseColour(ColourValue(r, g, b)); }
    const ColourValue& getDiffuseColour() const { return mDiffuse; }
    void setSpecularColour(const ColourValue& colour)
    {
        mSpecular = colour;
        touch();
    }
    void setSpecularColour(Real r, Real g, Real b) { setSpecularColour(ColourValue(r, g, b)); }
    const ColourValue& getSpecularColour() const { return mSpecular; }

    void setAttenuation(Real range, Real constant, Real linear, Real quadratic);
    Real getAttenuationRange() const { return mRange; }
    Real getAttenuationConstant() const { return mAttenuationConst; }
    Real getAttenuationLinear() const { return mAttenuationLinear; }
    Real getAttenuationQuadric() const { return mAttenuationQuad; }

    /// Full cone angles (inner: full intensity, outer: none) and the falloff exponent between.
    void setSpotlightRange(const Radian& innerAngle, const Radian& outerAngle, Real falloff = 1);
    void setSpotlightInnerAngle(const Radian& angle);
    void setSpotlightOuterAngle(const Radian& angle);
    void setSpotlightFalloff(Real falloff);
    const Radian& getSpotlightInnerAngle() const { return mSpotInner; }
    const Radian& getSpotlightOuterAngle() const { return mSpotOuter; }
    Real getSpotlightFalloff() const { return mSpotFalloff; }
    /// (cos(inner / 2), cos(outer / 2), falloff): kept with the light, so that the programs'
    /// spot parameters cost no cosines per object.
    const Vector3& getSpotlightParams() const { return mSpotParams; }

    void setPowerScale(Real power)
    {
        mPowerScale = power;
        touch();
    }
    Real getPowerScale() const { return mPowerScale; }

    /// Hidden lights affect nothing.
    void setVisible(bool visible)
    {
        mVisible = visible;
        touch();
    }
    bool isVisible() const { return mVisible; }
    void setCastShadows(bool cast) { mCastShadows = cast; }
    bool getCastShadows() const { return mCastShadows; }

    /// Squared distance to a point, zero for directional lights; the scene manager sorts the
    /// lights of an object by it.
    Real squaredDistanceTo(const Vector3& point) const;

    /// Changes with every change of the light's settings, to a number no light of this process
    /// had before: values derived from a light at one revision hold until the next, and a light
    /// made later at the same address never matches them.
    uint64 getRevision() const { return mRevision; }

    /// Position of the light in the scene manager's list; the engine's light number.
    void _setIndexInFrame(size_t index) { mIndexInFrame = index; }
    size_t _getIndexInFrame() const { return mIndexInFrame; }

    UserObjectBindings& getUserObjectBindings() { return mBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mBindings; }

private:
    void updateSpotParams();
    void touch() { mRevision = nextRevision(); }
    static uint64 nextRevision();

    String mName;
    LightTypes mType = LT_POINT;
    Vector3 mPosition = Vector3::ZERO;
    Vector3 mDirection = Vector3::NEGATIVE_UNIT_Z;
    ColourValue mDiffuse = ColourValue::White;
    ColourValue mSpecular = ColourValue::Black;
    Real mRange = 100000;
    Real mAttenuationConst = 1;
    Real mAttenuationLinear = 0;
    Real mAttenuationQuad = 0;
    Radian mSpotInner = Radian(Degree(30));
    Radian mSpotOuter = Radian(Degree(40));
    Real mSpotFalloff = 1;
    Vector3 mSpotParams;
    Real mPowerScale = 1;
    bool mVisible = true;
    bool mCastShadows = true;
    size_t mIndexInFrame = 0;
    uint64 mRevision = 0;
    UserObjectBindings mBindings;
};
} // namespace Vesk
