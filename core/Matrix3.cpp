/*
 * Implements the 3-D affine transform: conversion to and from Qt's 4x4 matrix, products,
 * rotations, scaling and an identity test. The RotationX, RotationY and RotationZ helpers build
 * pure rotations; the Rotate methods multiply one on the right, which also turns the translation,
 * while the SetRotation methods copy only its nine linear entries. Qt multiplies column vectors
 * and this type row vectors, so both conversions transpose.
 */
#include "core/Matrix3.h"

#include <QMatrix4x4>

#include <cmath>
#include <cstring>

const Matrix3 Matrix3::Identity;

namespace {

constexpr float DegToRad = 0.017453292f;

// Linear part with rows (r11 r12 r13), (r21 r22 r23), (r31 r32 r33) and no translation.
Matrix3 Linear(
    float r11, float r12, float r13, float r21, float r22, float r23, float r31, float r32, float r33)
{
    Matrix3 m;
    m.m11 = r11;
    m.m12 = r12;
    m.m13 = r13;
    m.m21 = r21;
    m.m22 = r22;
    m.m23 = r23;
    m.m31 = r31;
    m.m32 = r32;
    m.m33 = r33;
    return m;
}

void SetLinear(Matrix3& m, const Matrix3& l)
{
    // dx, dy and dz are deliberately not copied: l comes from Linear with a zero translation, and
    // m has to keep its own.
    m.m11 = l.m11;
    m.m12 = l.m12;
    m.m13 = l.m13;
    m.m21 = l.m21;
    m.m22 = l.m22;
    m.m23 = l.m23;
    m.m31 = l.m31;
    m.m32 = l.m32;
    m.m33 = l.m33;
}

Matrix3 RotationX(float degrees)
{
    const float a = degrees * DegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // With rows as images of the axes, 90 degrees about x takes (0,1,0) to about (0,0,-1).
    return Linear(1, 0, 0, 0, c, -s, 0, s, c);
}

Matrix3 RotationY(float degrees)
{
    const float a = degrees * DegToRad;
    const float c = std::cos(a), s = std::sin(a);
    return Linear(c, 0, s, 0, 1, 0, -s, 0, c);
}

Matrix3 RotationZ(float degrees)
{
    const float a = degrees * DegToRad;
    const float c = std::cos(a), s = std::sin(a);
    return Linear(c, -s, 0, s, c, 0, 0, 0, 1);
}

} // namespace

Matrix3 Matrix3::FromQMatrix4x4(const QMatrix4x4& m)
{
    Matrix3 r;
    r.m11 = m(0, 0);
    // Qt's operator takes row, then column, so the indices appear swapped. The bottom row of m is
    // not read, and a perspective part is lost.
    r.m12 = m(1, 0);
    r.m13 = m(2, 0);
    r.m21 = m(0, 1);
    r.m22 = m(1, 1);
    r.m23 = m(2, 1);
    r.m31 = m(0, 2);
    r.m32 = m(1, 2);
    r.m33 = m(2, 2);
    r.dx = m(0, 3);
    r.dy = m(1, 3);
    r.dz = m(2, 3);
    return r;
}

QMatrix4x4 Matrix3::ToQMatrix4x4() const
{
    // The constructor takes its values row by row, which puts the translation in the last column.
    return QMatrix4x4(m11, m21, m31, dx, m12, m22, m32, dy, m13, m23, m33, dz, 0, 0, 0, 1);
}

Matrix3 Matrix3::Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
    r.m13 = a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
    r.m23 = a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
    r.m31 = a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
    r.m32 = a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
    r.m33 = a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
    // The offset of a passes through b's linear part before b's own is added. A move by 1 along x
    // followed by a uniform scale of 2 gives dx 2; in the opposite order dx is 1.
    r.dx = a.dx * b.m11 + a.dy * b.m21 + a.dz * b.m31 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + a.dz * b.m32 + b.dy;
    r.dz = a.dx * b.m13 + a.dy * b.m23 + a.dz * b.m33 + b.dz;
    return r;
}

void Matrix3::RotateX(float degrees)
{
    *this = Multiply(*this, RotationX(degrees));
}

void Matrix3::RotateZ(float degrees)
{
    *this = Multiply(*this, RotationZ(degrees));
}

void Matrix3::Scale(const Point3& s)
{
    m11 *= s.x;
    m21 *= s.x;
    m31 *= s.x;
    // The translation is scaled too, because the scale acts after the existing transform.
    dx *= s.x;
    m12 *= s.y;
    m22 *= s.y;
    m32 *= s.y;
    dy *= s.y;
    m13 *= s.z;
    m23 *= s.z;
    m33 *= s.z;
    dz *= s.z;
}

void Matrix3::SetRotationX(float degrees)
{
    SetLinear(*this, RotationX(degrees));
}

void Matrix3::SetRotationY(float degrees)
{
    SetLinear(*this, RotationY(degrees));
}

void Matrix3::SetRotationZ(float degrees)
{
    SetLinear(*this, RotationZ(degrees));
}

bool Matrix3::IsIdentity() const
{
    // Comparing raw bytes relies on the struct being nothing but floats, without padding; a member
    // of another kind could break it.
    return std::memcmp(this, &Identity, sizeof(Matrix3)) == 0;
}
