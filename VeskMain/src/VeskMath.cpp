/*
 * Defines the shared vector, colour and matrix constants and the arithmetic of 3x3 and 4x4
 * matrices. Elements are addressed as m[row][column] and vectors are multiplied as columns, so in
 * a product the right factor acts first and a translation sits in the last column. The general 4x4
 * inverse expands cofactors, while the affine one inverts just the 3x3 part and derives the
 * translation from it, which needs a last row of 0 0 0 1.
 */
#include "VeskColourValue.h"
#include "VeskMatrix4.h"

#include <cmath>

namespace Vesk
{
const Vector2 Vector2::ZERO(0, 0);
const Vector2 Vector2::UNIT_SCALE(1, 1);
const Vector3 Vector3::ZERO(0, 0, 0);
const Vector3 Vector3::UNIT_X(1, 0, 0);
const Vector3 Vector3::UNIT_Y(0, 1, 0);
const Vector3 Vector3::UNIT_Z(0, 0, 1);
const Vector3 Vector3::NEGATIVE_UNIT_Z(0, 0, -1);
const Vector3 Vector3::UNIT_SCALE(1, 1, 1);
const Vector4 Vector4::ZERO(0, 0, 0, 0);

const ColourValue ColourValue::ZERO(0, 0, 0, 0);
const ColourValue ColourValue::Black(0, 0, 0, 1);
const ColourValue ColourValue::White(1, 1, 1, 1);
const ColourValue ColourValue::Red(1, 0, 0, 1);
const ColourValue ColourValue::Green(0, 1, 0, 1);
const ColourValue ColourValue::Blue(0, 0, 1, 1);

const Matrix3 Matrix3::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0);
const Matrix3 Matrix3::IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

const Matrix4 Matrix4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
const Matrix4 Matrix4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
// Maps x to 0.5x + 0.5 and y to -0.5y + 0.5, so y is flipped and z is kept: (-1, 1) becomes (0, 0)
// and (1, -1) becomes (1, 1).
const Matrix4 Matrix4::CLIPSPACE2DTOIMAGESPACE(0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0,
                                               0, 0, 1);

// ---- Matrix3 ----

bool Matrix3::operator==(const Matrix3& o) const
{
    // Exact comparison without a tolerance: rounding differences count, and a matrix holding a NaN
    // is not even equal to itself.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

Matrix3 Matrix3::operator*(const Matrix3& o) const
{
    // The product is built apart from both operands, so a = a * b reads unchanged elements
    // throughout.
    Matrix3 p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c];
    return p;
}

Vector3 Matrix3::operator*(const Vector3& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix3 Matrix3::Transpose() const
{
    Matrix3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = m[c][r];
    return t;
}

Real Matrix3::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Matrix3::Inverse(Matrix3& result, Real tolerance) const
{
    Real det = Determinant();
    // On failure the result is left untouched. The determinant grows with the cube of a uniform
    // scale: 0.01 on all axes gives 1e-6, which a larger tolerance rejects although the matrix can
    // be inverted.
    if (std::fabs(det) <= tolerance)
        return false;
    Real inv = Real(1) / det;
    // Each element is a cofactor, taken at the transposed position, times 1/det. The result must
    // not be this same matrix, because m is still read after the first writes.
    result.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    result.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    result.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    result.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    result.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    result.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    result.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    result.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    result.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    return true;
}

Matrix3 Matrix3::Inverse(Real tolerance) const
{
    // A matrix refused by the tolerance test comes back as all zeros, as the return value of the
    // other overload is dropped here.
    Matrix3 r = ZERO;
    Inverse(r, tolerance);
    return r;
}

void Matrix3::FromAngleAxis(const Vector3& axisIn, const Radian& angle)
{
    // The formula below holds for a unit axis only, so the caller may pass any length other than
    // zero.
    Vector3 a = axisIn.normalisedCopy();
    Real c = std::cos(angle.valueRadians()), s = std::sin(angle.valueRadians()), t = 1 - c;
    // For the z axis and 90 degrees, c = 0, s = 1 and t = 1: m[0][1] becomes -1 and m[1][0]
    // becomes 1, which turns x into y.
    m[0][0] = t * a.x * a.x + c;
    m[0][1] = t * a.x * a.y - s * a.z;
    m[0][2] = t * a.x * a.z + s * a.y;
    m[1][0] = t * a.x * a.y + s * a.z;
    m[1][1] = t * a.y * a.y + c;
    m[1][2] = t * a.y * a.z - s * a.x;
    m[2][0] = t * a.x * a.z - s * a.y;
    m[2][1] = t * a.y * a.z + s * a.x;
    m[2][2] = t * a.z * a.z + c;
}

void Matrix3::FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis)
{
    // The axes become the columns, so multiplying by UNIT_X gives back xAxis.
    const Vector3* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[r][c] = (*axes[c])[r];
}

// ---- Matrix4 ----

Matrix4::Matrix4(const Matrix3& m3)
{
    *this = IDENTITY;
    // Just the upper left 3x3 is replaced, leaving no translation and a last row of 0 0 0 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = m3[r][c];
}

bool Matrix4::operator==(const Matrix4& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    Matrix4 p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c] +
                        m[r][3] * o.m[3][c];
    return p;
}

Vector4 Matrix4::operator*(const Vector4& v) const
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
}

Vector3 Matrix4::operator*(const Vector3& v) const
{
    // The vector is taken as a point, so the translation applies to it.
    Vector4 r = *this * Vector4(v, 1);
    // Divides by w for projective matrices: (4, 2, 6) with w = 2 gives (2, 1, 3). A w of 0 leaves
    // the components undivided.
    Real invW = r.w != 0 ? Real(1) / r.w : Real(1);
    return {r.x * invW, r.y * invW, r.z * invW};
}

Matrix4 Matrix4::transpose() const
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = m[c][r];
    return t;
}

Matrix3 Matrix4::linear() const
{
    return Matrix3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

Matrix4 Matrix4::inverse() const
{
    // Cofactor expansion in double precision: the generator's inverse matrices feed image
    // comparisons, so the extra precision is worth its cost here.
    double a[16];
    // Flattened row by row: a[4 * r + c] is m[r][c], so a[6] is m[1][2].
    for (int i = 0; i < 16; ++i)
        a[i] = (&m[0][0])[i];
    // s0 to s5 are the 2x2 determinants of the upper two rows and c0 to c5 those of the lower two.
    // Each pairs with the one over the remaining columns: s0 uses columns 0 and 1, c5 columns 2
    // and 3. The signs in det depend on this pairing.
    double s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2];
    double s2 = a[0] * a[7] - a[4] * a[3], s3 = a[1] * a[6] - a[5] * a[2];
    double s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    double c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
    double c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
    double c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero counts as singular: a uniform scale of 1e-6 with determinant 1e-18 is
    // still inverted.
    if (det == 0)
        return ZERO;
    double inv = 1.0 / det;
    double b[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv,     (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv,  (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv,    (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv, (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv,     (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv,  (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv,    (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv, (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv};
    Matrix4 r;
    for (int i = 0; i < 16; ++i)
        (&r.m[0][0])[i] = static_cast<Real>(b[i]);
    return r;
}

Matrix4 Matrix4::inverseAffine() const
{
    // With tolerance 0 just an exactly zero determinant fails, and the zero matrix it yields sends
    // every point to the origin.
    Matrix3 invLinear = linear().Inverse(0);
    // Undoing x -> Lx + t gives L'x - L't with L' the inverse of L: scale 2 and translation 4
    // become scale 0.5 and translation -2.
    Vector3 t = invLinear * getTrans();
    Matrix4 r(invLinear);
    r.setTrans(-t);
    return r;
}

Matrix4 Matrix4::getTrans(const Vector3& v)
{
    Matrix4 r = IDENTITY;
    r.setTrans(v);
    return r;
}

Matrix4 Matrix4::getScale(const Vector3& v)
{
    Matrix4 r = IDENTITY;
    r.m[0][0] = v.x;
    r.m[1][1] = v.y;
    r.m[2][2] = v.z;
    return r;
}

void Matrix4::makeTransform(const Vector3& position, const Vector3& scale, const Matrix3& rotation)
{
    *this = IDENTITY;
    // Scaling whole columns applies the scale before the rotation, and the position comes last: x
    // = 1 with scale 2, no rotation and position 5 ends at 7.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rotation[r][c] * scale[c];
    setTrans(position);
}
} // namespace Vesk
