/*
 * A plain value of three floats with component-wise arithmetic and debug output; it has no length
 * or tolerance helpers.
 */
#pragma once

class QDebug;

// A 3-D point or vector in millimetres.
struct Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Point3() = default;
    constexpr Point3(float px, float py, float pz)
        : x(px)
        , y(py)
        , z(pz)
    {
    }

    constexpr Point3 operator+(const Point3& o) const { return Point3(x + o.x, y + o.y, z + o.z); }
    constexpr Point3 operator-(const Point3& o) const { return Point3(x - o.x, y - o.y, z - o.z); }
    constexpr Point3 operator*(float s) const { return Point3(x * s, y * s, z * s); }
    // Exact comparison: results that differ by rounding are unequal, and a NaN coordinate makes a
    // point unequal even to itself.
    constexpr bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
};

QDebug operator<<(QDebug dbg, const Point3& p);
