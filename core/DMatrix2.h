#pragma once

#include "core/DPoint2.h"

struct Matrix2;

// Double-precision twin of Matrix2, same row-vector convention.
struct DMatrix2
{
    double m11 = 1.0;
    double m12 = 0.0;
    double m21 = 0.0;
    double m22 = 1.0;
    double dx = 0.0;
    double dy = 0.0;

    constexpr DMatrix2() = default;
    constexpr DMatrix2(double a11, double a12, double a21, double a22, double tx, double ty)
        : m11(a11)
        , m12(a12)
        , m21(a21)
        , m22(a22)
        , dx(tx)
        , dy(ty)
    {
    }

    // A first, then B.
    static constexpr DMatrix2 Multiply(const DMatrix2& a, const DMatrix2& b)
    {
        return DMatrix2(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
            a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22, a.dx * b.m11 + a.dy * b.m21 + b.dx,
            a.dx * b.m12 + a.dy * b.m22 + b.dy);
    }
    constexpr DPoint2 Map(const DPoint2& p) const
    {
        return DPoint2(m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy);
    }

    // A singular matrix is inverted with its determinant clamped to +-1e-10.
    DMatrix2 Inverted() const;

    // The float matrix's values, exactly.
    static DMatrix2 Of(const Matrix2& m);
    // Each value rounded once to the float nearest it.
    Matrix2 ToFloats() const;
};
