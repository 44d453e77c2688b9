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

// A hash of a node's value for tables that find equal nodes, however
// regular the coordinates: every float's bits are mixed in turn, with the
// marker and the seed, so that the nodes of a grid, whose coordinates repeat
// in every order, spread over the table (an exclusive-or of them files
// (1, 2) with (2, 1) and a whole grid's diagonals together). Nodes equal
// under operator== (0 and -0) hash alike.
inline size_t VertHash(const Vert& v, size_t seed = 0)
{
    uint64_t h = v.flags;
    // Adding zero makes -0 into 0.
    for (const float f : { v.pos.x, v.pos.y, v.c0.x, v.c0.y, v.c1.x, v.c1.y })
        h = (h ^ FloatBits(f + 0.0f)) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 31)) ^ seed;
}

// The same for the tables of the standard library.
struct VertKeyHash
{
    size_t operator()(const Vert& v) const { return VertHash(v); }
};

inline size_t qHash(const Vert& v, size_t seed = 0) noexcept
{
    return VertHash(v, seed);
}
