#pragma once

#include "shapes/Vert.h"

#include <cstddef>
#include <cstdint>

// A hash of a node's value for tables that find equal nodes, however
// regular the coordinates: every float's bits are mixed in turn, so that
// the nodes of a grid, whose coordinates repeat in every order, spread over
// the table (the exclusive-or of VertHash files (1, 2) with (2, 1) and a
// whole grid's diagonals together). Nodes equal under == (0 and -0) hash
// alike.
struct VertKeyHash
{
    size_t operator()(const Vert& v) const
    {
        uint64_t h = v.flags;
        // Adding zero makes -0 into 0.
        for (const float f : { v.pos.x, v.pos.y, v.c0.x, v.c0.y, v.c1.x, v.c1.y })
            h = (h ^ FloatBits(f + 0.0f)) * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 31));
    }
};

// A node's value as the key of a QHash, hashed so.
struct VertKey
{
    Vert value;
    bool operator==(const VertKey& other) const { return value == other.value; }
};

inline size_t qHash(const VertKey& key, size_t seed = 0) noexcept
{
    return VertKeyHash()(key.value) ^ seed;
}
