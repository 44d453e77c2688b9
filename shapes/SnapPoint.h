#pragma once

#include "core/Point2.h"

#include <cstdint>

class Shape;

// One snap candidate, in world coordinates; the design tools rank them.
struct SnapPoint
{
    enum Kind : int32_t
    {
        Centre = 1,
        Vertex = 2,
        OutControl = 4,
        InControl = 5,
        Nearest = 6,
        Midpoint = 7,
    };

    Point2 pos {};
    int32_t kind = Centre;
    // Vertex index for vertices and control points, primitive index for
    // nearest points and midpoints, -1 for the centre.
    int32_t index = -1;
    Shape* shape = nullptr;
    float distance = 1e26f;
};
