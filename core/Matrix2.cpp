/*
 * Implements the parts of the 2-D affine transform that need trigonometry, Qt or bit comparison.
 * Points are rows multiplied from the left, so a later step is a product on the right, and Rotate
 * therefore turns the translation as well while SetRotation leaves it. The identity tests compare
 * bits, so a matrix that is merely close after rounding does not pass.
 */
#include "core/Matrix2.h"

#include <QTransform>

#include <bit>
#include <cmath>
#include <cstdint>

const Matrix2 Matrix2::Identity;

namespace {

bool SameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

} // namespace

Matrix2 Matrix2::FromQTransform(const QTransform& t)
{
    return Matrix2(
        float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()), float(t.dx()), float(t.dy()));
}

QTransform Matrix2::ToQTransform() const
{
    return QTransform(m11, m12, m21, m22, dx, dy);
}

QTransform Matrix2::ToQTransform(const QTransform& t) const
{
    // This transform as a full 3x3 (third column 0, 0, 1) times t.
    const double a[3][3] = { { m11, m12, 0.0 }, { m21, m22, 0.0 }, { dx, dy, 1.0 } };
    // The third column of t is carried through, so a perspective part survives; a Matrix2 could
    // not hold it.
    const double b[3][3]
        = { { t.m11(), t.m12(), t.m13() }, { t.m21(), t.m22(), t.m23() }, { t.m31(), t.m32(), t.m33() } };
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = float(a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]);
    }
    return QTransform(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
}

void Matrix2::Rotate(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    auto turn = [c, s](float& u, float& v) {
        // Both results are formed from the old pair before either is stored. This is the product
        // with the matrix SetRotation writes: a quarter turn takes the row (1,0) to about (0,-1).
        const float nu = u * c + v * s;
        const float nv = v * c - u * s;
        u = nu;
        v = nv;
    };
    turn(m11, m12);
    turn(m21, m22);
    turn(dx, dy);
}

void Matrix2::SetRotation(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    m11 = c;
    m12 = -s;
    m21 = s;
    m22 = c;
}

Matrix2 Matrix2::Inverted() const
{
    float det = m11 * m22 - m21 * m12;
    // The sign is kept so that a nearly flat mirrored matrix still inverts as mirrored; an exact
    // zero becomes +1e-10.
    if (std::fabs(det) < 1e-10f) det = det < 0.0f ? -1e-10f : 1e-10f;
    return Matrix2(m22 / det, -m12 / det, -m21 / det, m11 / det, (dy * m21 - dx * m22) / det,
        (dx * m12 - dy * m11) / det);
}

void Matrix2::Decompose(float& rotation, Point2& translation, Point2& scale, float& shear) const
{
    const float det = m11 * m22 - m21 * m12;
    const float len1Sq = m11 * m11 + m12 * m12;
    const float len2Sq = m21 * m21 + m22 * m22;
    rotation = std::atan2(m21, m11);
    translation = Point2(dx, dy);
    // A mirroring transform has a negative determinant, and the flip is reported in the y scale
    // alone.
    scale = Point2(std::sqrt(len1Sq), (det < 0.0f ? -1.0f : 1.0f) * std::sqrt(len2Sq));
    // The angle between the two rows less a quarter turn, so perpendicular rows give a shear of
    // about 0.
    shear = std::acos((m11 * m21 + m12 * m22) / std::sqrt(len1Sq * len2Sq)) - 1.5707964f;
}

bool Matrix2::IsIdentity() const
{
    return IsTranslationOnly() && SameBits(dx, 0.0f) && SameBits(dy, 0.0f);
}

bool Matrix2::IsTranslationOnly() const
{
    return SameBits(m11, 1.0f) && SameBits(m12, 0.0f) && SameBits(m21, 0.0f) && SameBits(m22, 1.0f);
}
