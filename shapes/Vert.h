#pragma once

#include "core/Point2.h"

#include <QtGlobal>
#include <cstdint>
#include <cstring>

// One path vertex: its position, the first control point of a Bezier leaving
// it (c0) and the second control point of a Bezier arriving at it (c1), and a
// marker byte the file keeps with it.
struct Vert
{
    Point2 pos {};
    Point2 c0 {};
    Point2 c1 {};
    uint8_t flags = 0;

    Vert() = default;
    Vert(const Point2& p, const Point2& out, const Point2& in, uint8_t f = 0)
        : pos(p)
        , c0(out)
        , c1(in)
        , flags(f)
    {
    }
    // A plain vertex: controls (1, 0), which nothing reads, and no flags.
    explicit Vert(const Point2& p)
        : pos(p)
        , c0(1.0f, 0.0f)
        , c1(1.0f, 0.0f)
    {
    }

    // Floats compare with ==, so -0 equals 0 and a NaN never equals anything.
    bool operator==(const Vert& o) const
    {
        return pos.x == o.pos.x && pos.y == o.pos.y && c0.x == o.c0.x && c0.y == o.c0.y && c1.x == o.c1.x
            && c1.y == o.c1.y && flags == o.flags;
    }
    bool operator!=(const Vert& o) const { return !(*this == o); }
};

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Exclusive-or of the bit patterns of the six floats, the marker and the seed.
// A sign of zero changes only the top bit of the result, so values equal
// under operator== (0 and -0) still land in the same bucket of a table.
inline size_t VertHash(const Vert& v, size_t seed = 0)
{
    return size_t(FloatBits(v.pos.x) ^ FloatBits(v.pos.y) ^ FloatBits(v.c0.x) ^ FloatBits(v.c0.y)
               ^ FloatBits(v.c1.x) ^ FloatBits(v.c1.y) ^ uint32_t(v.flags))
        ^ seed;
}

inline size_t qHash(const Vert& v, size_t seed = 0) noexcept
{
    return VertHash(v, seed);
}
