#pragma once
// 3x3 matrix, row-major storage, column vectors (m * v).

#include "VeskVector.h"

namespace Vesk
{
class Matrix3
{
public:
    Matrix3() = default;
    constexpr Matrix3(Real m00, Real m01, Real m02, Real m10, Real m11, Real m12, Real m20,
                      Real m21, Real m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
    {
    }

    Real* operator[](size_t row) { return m[row]; }
    const Real* operator[](size_t row) const { return m[row]; }
    bool operator==(const Matrix3& o) const;
    bool operator!=(const Matrix3& o) const { return !(*this == o); }

    Matrix3 operator*(const Matrix3& o) const;
    Vector3 operator*(const Vector3& v) const;
    Matrix3 Transpose() const;
    Real Determinant() const;
    /// False (and the result untouched) when the matrix is singular.
    bool Inverse(Matrix3& result, Real tolerance = 1e-06f) const;
    Matrix3 Inverse(Real tolerance = 1e-06f) const;
    void FromAngleAxis(const Vector3& axis, const Radian& angle);
    /// Columns are the three axes.
    void FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);
    Vector3 GetColumn(size_t col) const { return {m[0][col], m[1][col], m[2][col]}; }

    static const Matrix3 ZERO;
    static const Matrix3 IDENTITY;

private:
    Real m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};
} // namespace Vesk
