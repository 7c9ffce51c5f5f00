/*
 * Supplies two-, three- and four-component vectors that the maths and rendering code passes around
 * by value. The components are public and declared in x, y, z, w order, and the index operators
 * and ptr() read them as one run of Reals starting at x, so members must not be reordered or
 * separated. The arithmetic operators return new vectors, and the compound assignments are built
 * on them. Vector4 extends a Vector3 with a w that separates positions from directions under 4x4
 * transforms.
 */
#pragma once
// Vector2, Vector3 and Vector4: plain float value types.

#include "VeskMath.h"

namespace Vesk
{
class Vector2
{
public:
    Real x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(Real x_, Real y_) : x(x_), y(y_) {}
    constexpr explicit Vector2(Real s) : x(s), y(s) {}

    // There is no range check: i must be 0 or 1 here, and below the component count in the larger
    // vectors.
    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    const Real* ptr() const { return &x; }
    // Compares exactly, without a tolerance, so results of different calculations may differ in
    // the last bit.
    constexpr bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2 operator*(Real s) const { return {x * s, y * s}; }
    constexpr Real dotProduct(const Vector2& v) const { return x * v.x + y * v.y; }
    Real length() const { return std::sqrt(dotProduct(*this)); }

    static const Vector2 ZERO;
    static const Vector2 UNIT_SCALE;
};

class Vector3
{
public:
    Real x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(Real x_, Real y_, Real z_) : x(x_), y(y_), z(z_) {}
    // Explicit, so a plain number never turns into a vector unnoticed.
    constexpr explicit Vector3(Real s) : x(s), y(s), z(s) {}

    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    const Real* ptr() const { return &x; }
    constexpr bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // Multiplies component by component; dotProduct and crossProduct are the geometric products.
    constexpr Vector3 operator*(const Vector3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    constexpr Vector3 operator*(Real s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(Real s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    Vector3& operator*=(Real s) { return *this = *this * s; }
    friend constexpr Vector3 operator*(Real s, const Vector3& v) { return v * s; }

    constexpr Real dotProduct(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr Vector3 crossProduct(const Vector3& v) const
    {
        // The order of operands matters, as swapping them negates the result: (1, 0, 0) cross (0,
        // 1, 0) gives (0, 0, 1).
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    Real length() const { return std::sqrt(dotProduct(*this)); }
    // Saves the square root when lengths are only compared with each other.
    constexpr Real squaredLength() const { return dotProduct(*this); }
    Real distance(const Vector3& v) const { return (*this - v).length(); }
    /// Normalises in place and returns the previous length; a zero vector stays zero.
    Real normalise()
    {
        Real len = length();
        // The threshold avoids dividing by a length near zero; a shorter vector is left unscaled.
        // For example, (3, 4, 0) becomes (0.6, 0.8, 0) and 5 is returned.
        if (len > Real(1e-08))
            *this = *this * (Real(1) / len);
        return len;
    }
    Vector3 normalisedCopy() const
    {
        Vector3 v = *this;
        v.normalise();
        return v;
    }

    static const Vector3 ZERO;
    static const Vector3 UNIT_X;
    static const Vector3 UNIT_Y;
    static const Vector3 UNIT_Z;
    static const Vector3 NEGATIVE_UNIT_Z;
    static const Vector3 UNIT_SCALE;
};

class Vector4
{
public:
    Real x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(Real x_, Real y_, Real z_, Real w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A w of 1 lets a matrix's translation act on the vector, while 0 leaves only rotation and
    // scale.
    constexpr Vector4(const Vector3& v, Real w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    const Real* ptr() const { return &x; }
    Real* ptr() { return &x; }
    constexpr bool operator==(const Vector4& v) const
    {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
    constexpr Vector4 operator+(const Vector4& v) const
    {
        return {x + v.x, y + v.y, z + v.z, w + v.w};
    }
    constexpr Vector4 operator-(const Vector4& v) const
    {
        return {x - v.x, y - v.y, z - v.z, w - v.w};
    }
    constexpr Vector4 operator*(Real s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Real dotProduct(const Vector4& v) const
    {
        return x * v.x + y * v.y + z * v.z + w * v.w;
    }
    // Drops w without dividing by it, so a perspective-projected point needs that division first.
    constexpr Vector3 xyz() const { return {x, y, z}; }

    static const Vector4 ZERO;
};
} // namespace Vesk
