#pragma once

#include "core/Point2.h"

// The box a creation drag lays out between the press point and the pointer
// (scene millimetres): it grows from the press point towards the pointer,
// or around the press point as its centre, with both sides the larger of the
// two extents when square.
struct PlacementBox
{
    Point2 centre {};
    float width = 0.0f;
    float height = 0.0f;

    bool IsEmpty() const { return width == 0.0f && height == 0.0f; }
    Point2 Size() const { return Point2(width, height); }

    static PlacementBox FromDrag(const Point2& press, const Point2& current, bool square, bool fromCentre);
};
