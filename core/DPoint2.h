#pragma once

#include "core/Point2.h"

#include <cmath>

// Double-precision twin of Point2 for the few paths that need the precision.
struct DPoint2
{
    double x = 0.0;
    double y = 0.0;

    static constexpr double ZeroLengthSq = 1e-21;

    constexpr DPoint2() = default;
    constexpr DPoint2(double px, double py)
        : x(px)
        , y(py)
    {
    }
    constexpr explicit DPoint2(const Point2& p)
        : x(p.x)
        , y(p.y)
    {
    }

    constexpr Point2 ToPoint2() const { return Point2(float(x), float(y)); }

    constexpr double LengthSquared() const { return x * x + y * y; }
    double Length() const
    {
        const double sq = LengthSquared();
        return sq < ZeroLengthSq ? 0.0 : std::sqrt(sq);
    }

    void Normalize()
    {
        const double sq = LengthSquared();
        if (sq < ZeroLengthSq) return;
        const double len = std::sqrt(sq);
        if (!(len > 1e-21)) return;
        x /= len;
        y /= len;
    }
    DPoint2 Normalized() const
    {
        const double sq = LengthSquared();
        if (sq < ZeroLengthSq) return *this;
        const double len = std::sqrt(sq);
        return len > 1e-13 ? *this * (1.0 / len) : *this;
    }

    constexpr double Dot(const DPoint2& o) const { return x * o.x + y * o.y; }
    constexpr double Cross(const DPoint2& o) const { return x * o.y - y * o.x; }

    static constexpr DPoint2 Lerp(const DPoint2& a, const DPoint2& b, double t)
    {
        return DPoint2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }

    constexpr DPoint2 operator+(const DPoint2& o) const { return DPoint2(x + o.x, y + o.y); }
    constexpr DPoint2 operator-(const DPoint2& o) const { return DPoint2(x - o.x, y - o.y); }
    constexpr DPoint2 operator-() const { return DPoint2(-x, -y); }
    constexpr DPoint2 operator*(double s) const { return DPoint2(x * s, y * s); }
    constexpr DPoint2 operator/(double s) const { return DPoint2(x / s, y / s); }
    constexpr DPoint2& operator+=(const DPoint2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr DPoint2& operator-=(const DPoint2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const DPoint2& o) const { return x == o.x && y == o.y; }
};

constexpr DPoint2 operator*(double s, const DPoint2& p)
{
    return p * s;
}
