/*
 * Gives angles a unit in their type: a bare number must be wrapped explicitly, while Radian and
 * Degree convert into each other implicitly. Arithmetic exists on Radian alone, so a Degree has to
 * become one before it is added or scaled; Cos and Tan accept either through that conversion.
 * Conversions round, so a round trip may not compare equal.
 */
#pragma once
// Angles and scalar helpers.

#include "VeskPrerequisites.h"

#include <cmath>

namespace Vesk
{
class Degree;

class Radian
{
public:
    constexpr explicit Radian(Real r = 0) : mRad(r) {}
    constexpr Radian(const Degree& d);
    constexpr Real valueRadians() const { return mRad; }
    constexpr Real valueDegrees() const;
    constexpr Radian operator-() const { return Radian(-mRad); }
    constexpr Radian operator+(const Radian& r) const { return Radian(mRad + r.mRad); }
    constexpr Radian operator-(const Radian& r) const { return Radian(mRad - r.mRad); }
    constexpr Radian operator*(Real f) const { return Radian(mRad * f); }
    constexpr Radian operator/(Real f) const { return Radian(mRad / f); }
    // Exact and without wrapping: 0 and TWO_PI are different values here.
    constexpr bool operator==(const Radian& r) const { return mRad == r.mRad; }

private:
    Real mRad;
};

class Degree
{
public:
    constexpr explicit Degree(Real d = 0) : mDeg(d) {}
    constexpr Degree(const Radian& r) : mDeg(r.valueDegrees()) {}
    constexpr Real valueDegrees() const { return mDeg; }
    constexpr Real valueRadians() const { return mDeg * Real(3.14159265358979323846 / 180.0); }
    constexpr bool operator==(const Degree& d) const { return mDeg == d.mDeg; }

private:
    Real mDeg;
};

// Defined after Degree because the body needs its complete type; Degree(90) becomes about 1.5708.
constexpr Radian::Radian(const Degree& d) : mRad(d.valueRadians()) {}
constexpr Real Radian::valueDegrees() const
{
    return mRad * Real(180.0 / 3.14159265358979323846);
}

namespace Math
{
inline constexpr Real PI = Real(3.14159265358979323846);
inline constexpr Real TWO_PI = Real(2.0 * 3.14159265358979323846);
inline constexpr Real HALF_PI = Real(0.5 * 3.14159265358979323846);

// A negative v yields NaN, which then spreads through later arithmetic.
inline Real Sqrt(Real v)
{
    return std::sqrt(v);
}
inline Real Abs(Real v)
{
    return std::fabs(v);
}
inline Real Cos(const Radian& r)
{
    return std::cos(r.valueRadians());
}
inline Real Tan(const Radian& r)
{
    return std::tan(r.valueRadians());
}
} // namespace Math
} // namespace Vesk
