#pragma once

#include "core/DPoint2.h"

// Double-precision twin of Rect2.
struct DRect2
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    constexpr DRect2() = default;

    static DRect2 FromPoints(const DPoint2& a, const DPoint2& b);

    constexpr bool Contains(const DPoint2& p) const
    {
        return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
    }
    constexpr bool ContainsNear(const DPoint2& p, double m) const
    {
        return x - m <= p.x && p.x <= x + width + m && y - m <= p.y && p.y <= y + height + m;
    }
    void AddPoint(const DPoint2& p);
};
