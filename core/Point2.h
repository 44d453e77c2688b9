#pragma once

#include <cmath>

class QDebug;

// A 2-D point or vector in millimetres. Plain value: trivially copyable, no checks
// beyond the zero-length threshold, which callers compare against.
struct Point2
{
    float x = 0.0f;
    float y = 0.0f;

    // Squared lengths below this count as zero.
    static constexpr float ZeroLengthSq = 1e-11f;
    // Coordinates closer than this count as the same point.
    static constexpr float EqualTolerance = 1e-4f;

    constexpr Point2() = default;
    constexpr Point2(float px, float py)
        : x(px)
        , y(py)
    {
    }

    constexpr float LengthSquared() const { return x * x + y * y; }
    float Length() const
    {
        const float sq = LengthSquared();
        return sq < ZeroLengthSq ? 0.0f : std::sqrt(sq);
    }

    void Normalize()
    {
        const float sq = LengthSquared();
        if (sq < ZeroLengthSq) return;
        const float len = std::sqrt(sq);
        if (!(len > 1e-9f)) return;
        x /= len;
        y /= len;
    }
    Point2 Normalized() const { return *this * NormalizeFactor(); }
    // A vector too short to normalise is scaled by len as it is.
    Point2 WithLength(float len) const { return *this * (NormalizeFactor() * len); }

    constexpr float Dot(const Point2& o) const { return x * o.x + y * o.y; }
    constexpr float Cross(const Point2& o) const { return x * o.y - y * o.x; }

    static constexpr Point2 Lerp(const Point2& a, const Point2& b, float t)
    {
        return Point2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
    static bool NearlyEqual(const Point2& a, const Point2& b)
    {
        return std::fabs(a.x - b.x) < EqualTolerance && std::fabs(a.y - b.y) < EqualTolerance;
    }
    static bool IsNear(const Point2& a, const Point2& b, float tol)
    {
        return tol > std::fabs(a.x - b.x) && tol > std::fabs(a.y - b.y);
    }

    constexpr Point2 operator+(const Point2& o) const { return Point2(x + o.x, y + o.y); }
    constexpr Point2 operator-(const Point2& o) const { return Point2(x - o.x, y - o.y); }
    constexpr Point2 operator-() const { return Point2(-x, -y); }
    constexpr Point2 operator*(float s) const { return Point2(x * s, y * s); }
    constexpr Point2 operator/(float s) const { return Point2(x / s, y / s); }
    constexpr Point2& operator+=(const Point2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Point2& operator-=(const Point2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Point2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison; use NearlyEqual for geometric identity.
    constexpr bool operator==(const Point2& o) const { return x == o.x && y == o.y; }

private:
    float NormalizeFactor() const
    {
        const float sq = LengthSquared();
        if (sq < ZeroLengthSq) return 1.0f;
        const float len = std::sqrt(sq);
        return len > 1e-9f ? 1.0f / len : 1.0f;
    }
};

constexpr Point2 operator*(float s, const Point2& p)
{
    return p * s;
}

QDebug operator<<(QDebug dbg, const Point2& p);
