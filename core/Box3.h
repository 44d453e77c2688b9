#pragma once

#include "core/Point3.h"

#include <array>

// Axis-aligned 3-D box; (x, y, z) is the smallest corner, sizes never negative.
// Like Rect2 it has no empty state: start with FromPoint and grow.
struct Box3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;

    constexpr Box3() = default;

    static constexpr Box3 FromPoint(const Point3& p)
    {
        Box3 b;
        b.x = p.x;
        b.y = p.y;
        b.z = p.z;
        return b;
    }
    static Box3 FromCoords(float x1, float y1, float z1, float x2, float y2, float z2);

    constexpr bool Contains(const Point3& p) const
    {
        return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height && z <= p.z && p.z <= z + depth;
    }
    void AddPoint(const Point3& p);
    std::array<Point3, 8> Corners() const;
};
