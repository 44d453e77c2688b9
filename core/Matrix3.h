#pragma once

#include "core/Point3.h"

class QMatrix4x4;

// 3-D affine transform in the row-vector convention:
// x' = m11*x + m21*y + m31*z + dx, and likewise for y (m12, m22, m32) and z (m13, m23, m33).
// Products apply their left operand first; rotations take degrees.
struct Matrix3
{
    float m11 = 1.0f, m12 = 0.0f, m13 = 0.0f;
    float m21 = 0.0f, m22 = 1.0f, m23 = 0.0f;
    float m31 = 0.0f, m32 = 0.0f, m33 = 1.0f;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;

    static const Matrix3 Identity;

    constexpr Matrix3() = default;
    // Uniform scale.
    constexpr explicit Matrix3(float s)
        : m11(s)
        , m22(s)
        , m33(s)
    {
    }
    // Pure translation.
    constexpr explicit Matrix3(const Point3& t)
        : dx(t.x)
        , dy(t.y)
        , dz(t.z)
    {
    }

    static Matrix3 FromQMatrix4x4(const QMatrix4x4& m);
    QMatrix4x4 ToQMatrix4x4() const;

    // A first, then B.
    static Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
    Matrix3 operator*(const Matrix3& b) const { return Multiply(*this, b); }

    constexpr Point3 Map(const Point3& p) const
    {
        return Point3(m11 * p.x + m21 * p.y + m31 * p.z + dx, m12 * p.x + m22 * p.y + m32 * p.z + dy,
            m13 * p.x + m23 * p.y + m33 * p.z + dz);
    }

    // The transform followed by a rotation about x (or z).
    void RotateX(float degrees);
    void RotateZ(float degrees);
    // The transform followed by a per-axis scale.
    void Scale(const Point3& s);
    // Replace the linear part by a rotation, keeping the translation.
    void SetRotationX(float degrees);
    void SetRotationY(float degrees);
    void SetRotationZ(float degrees);
    constexpr void Translate(const Point3& p)
    {
        dx += p.x;
        dy += p.y;
        dz += p.z;
    }
    constexpr void SetTranslation(const Point3& p)
    {
        dx = p.x;
        dy = p.y;
        dz = p.z;
    }

    // Byte-exact: a negative zero does not count as zero.
    bool IsIdentity() const;
};
