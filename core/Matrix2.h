#pragma once

#include "core/DPoint2.h"
#include "core/Point2.h"

class QTransform;

// 2-D affine transform in the row-vector convention of QTransform:
// x' = m11*x + m21*y + dx, y' = m12*x + m22*y + dy.
// Products apply their left operand first.
struct Matrix2
{
    float m11 = 1.0f;
    float m12 = 0.0f;
    float m21 = 0.0f;
    float m22 = 1.0f;
    float dx = 0.0f;
    float dy = 0.0f;

    static const Matrix2 Identity;

    constexpr Matrix2() = default;
    constexpr Matrix2(float a11, float a12, float a21, float a22, float tx, float ty)
        : m11(a11)
        , m12(a12)
        , m21(a21)
        , m22(a22)
        , dx(tx)
        , dy(ty)
    {
    }
    // Uniform scale.
    constexpr explicit Matrix2(float s)
        : m11(s)
        , m22(s)
    {
    }
    // Pure translation.
    constexpr explicit Matrix2(const Point2& t)
        : dx(t.x)
        , dy(t.y)
    {
    }

    static Matrix2 FromQTransform(const QTransform& t);
    QTransform ToQTransform() const;
    // This transform followed by t, each entry formed in double and rounded to float.
    QTransform ToQTransform(const QTransform& t) const;

    // A first, then B.
    static constexpr Matrix2 Multiply(const Matrix2& a, const Matrix2& b)
    {
        return Matrix2(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22, a.dx * b.m11 + a.dy * b.m21 + b.dx,
            a.dx * b.m12 + a.dy * b.m22 + b.dy);
    }
    constexpr Matrix2 operator*(const Matrix2& b) const { return Multiply(*this, b); }

    constexpr Point2 Map(const Point2& p) const
    {
        return Point2(m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy);
    }
    constexpr DPoint2 Map(const DPoint2& p) const
    {
        return DPoint2(double(m11) * p.x + double(m21) * p.y + double(dx),
            double(m12) * p.x + double(m22) * p.y + double(dy));
    }

    constexpr void Translate(const Point2& p)
    {
        dx += p.x;
        dy += p.y;
    }
    constexpr void SetTranslation(const Point2& p)
    {
        dx = p.x;
        dy = p.y;
    }
    // Radians; the transform is followed by the rotation.
    void Rotate(float a);
    // Radians; the translation is kept.
    void SetRotation(float a);
    constexpr void Scale(float sx, float sy)
    {
        m11 *= sx;
        m21 *= sx;
        dx *= sx;
        m12 *= sy;
        m22 *= sy;
        dy *= sy;
    }
    constexpr void Scale(const Point2& s) { Scale(s.x, s.y); }
    constexpr void ScaleAll(float f)
    {
        m11 *= f;
        m12 *= f;
        m21 *= f;
        m22 *= f;
        dx *= f;
        dy *= f;
    }
    constexpr void SetShear(const Point2& s) { SetShear(s.x, s.y); }
    constexpr void SetShear(float first, float second)
    {
        m21 = first;
        m12 = second;
    }

    // A singular matrix is inverted with its determinant clamped to +-1e-10.
    Matrix2 Inverted() const;
    void Decompose(float& rotation, Point2& translation, Point2& scale, float& shear) const;

    // Bit-exact: a negative zero does not count as zero.
    bool IsIdentity() const;
    bool IsTranslationOnly() const;
};
