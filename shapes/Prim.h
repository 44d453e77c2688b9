#pragma once

#include <cstdint>

// One primitive of a path: a line or a cubic Bezier between two vertices
// given by index. A Bezier's control points live in its end vertices.
struct Prim
{
    enum Type : int32_t
    {
        Line = 0,
        Bezier = 1
    };

    int32_t type = Line;
    int32_t p0 = 0;
    int32_t p1 = 0;

    bool operator==(const Prim& o) const { return type == o.type && p0 == o.p0 && p1 == o.p1; }
};
