#pragma once
// 4x4 matrix, row-major storage, column vectors (m * v); translation lives in column 3.

#include "VeskMatrix3.h"

namespace Vesk
{
class Matrix4
{
public:
    Matrix4() = default;
    constexpr Matrix4(Real m00, Real m01, Real m02, Real m03, Real m10, Real m11, Real m12,
                      Real m13, Real m20, Real m21, Real m22, Real m23, Real m30, Real m31,
                      Real m32, Real m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }
    explicit Matrix4(const Matrix3& m3);

    Real* operator[](size_t row) { return m[row]; }
    const Real* operator[](size_t row) const { return m[row]; }
    /// The sixteen values in row order, as GPU parameter blocks store them.
    const Real* ptr() const { return &m[0][0]; }
    Real* ptr() { return &m[0][0]; }
    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }

    Matrix4 operator*(const Matrix4& o) const;
    Vector4 operator*(const Vector4& v) const;
    /// Transforms a point (w = 1) and divides by the resulting w.
    Vector3 operator*(const Vector3& v) const;
    Matrix4 transpose() const;
    Matrix4 inverse() const;
    Matrix4 inverseAffine() const;
    bool isAffine() const { return m[3][0] == 0 && m[3][1] == 0 && m[3][2] == 0 && m[3][3] == 1; }
    Matrix3 linear() const;
    Vector3 getTrans() const { return {m[0][3], m[1][3], m[2][3]}; }
    void setTrans(const Vector3& v)
    {
        m[0][3] = v.x;
        m[1][3] = v.y;
        m[2][3] = v.z;
    }
    static Matrix4 getTrans(const Vector3& v);
    static Matrix4 getScale(const Vector3& v);
    /// scale, then rotate, then translate.
    void makeTransform(const Vector3& position, const Vector3& scale, const Matrix3& rotation);

    static const Matrix4 ZERO;
    static const Matrix4 IDENTITY;
    /// Maps clip-space x and y in [-1, 1] to texture coordinates in [0, 1]. Texture images are
    /// uploaded top row first, so v = 0 is the top of the image and clip-space y is flipped.
    static const Matrix4 CLIPSPACE2DTOIMAGESPACE;

private:
    Real m[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};
} // namespace Vesk
