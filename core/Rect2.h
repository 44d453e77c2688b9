#pragma once

#include "core/Alignment.h"
#include "core/DPoint2.h"
#include "core/Point2.h"

#include <array>

// Axis-aligned rectangle; (x, y) is the corner with the smallest coordinates and the
// sizes are never negative. There is no empty rectangle: bounds start with FromPoint
// on the first point and grow from there. Every test includes the border.
struct Rect2
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect2() = default;

    static Rect2 FromPoints(const Point2& a, const Point2& b) { return FromCoords(a.x, a.y, b.x, b.y); }
    static Rect2 FromCoords(float x1, float y1, float x2, float y2);
    static constexpr Rect2 FromPoint(const Point2& p)
    {
        Rect2 r;
        r.x = p.x;
        r.y = p.y;
        return r;
    }

    constexpr float Right() const { return x + width; }
    constexpr float Bottom() const { return y + height; }

    constexpr bool Contains(const Point2& p) const
    {
        return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height;
    }
    constexpr bool ContainsNear(const Point2& p, float m) const
    {
        return x - m <= p.x && p.x <= x + width + m && y - m <= p.y && p.y <= y + height + m;
    }
    constexpr bool ContainsRect(const Rect2& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    constexpr bool ContainsRectNear(const Rect2& r, float m) const
    {
        Rect2 grown = *this;
        grown.Inflate(m);
        return grown.ContainsRect(r);
    }
    // Touching rectangles intersect.
    constexpr bool Intersects(const Rect2& r) const
    {
        return !(r.x > x + width || r.y > y + height || x > r.x + r.width || y > r.y + r.height);
    }
    // A gap of up to m still counts as overlap.
    constexpr bool Intersects(const Rect2& r, float m) const
    {
        return !(
            r.x > x + width + m || r.y > y + height + m || x > r.x + r.width + m || y > r.y + r.height + m);
    }

    void AddPoint(const Point2& p);
    void Unite(const Rect2& r)
    {
        AddPoint(Point2(r.x, r.y));
        AddPoint(Point2(r.x + r.width, r.y + r.height));
    }
    // A negative d shrinks.
    constexpr void Inflate(float d)
    {
        x -= d;
        y -= d;
        width += 2 * d;
        height += 2 * d;
    }
    Point2 Clamp(const Point2& p) const;
    Point2 AnchorPoint(ALIGN_H h, ALIGN_V v) const;
    std::array<Point2, 4> Corners() const;
    std::array<DPoint2, 4> CornersD() const;
};
