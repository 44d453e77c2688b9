#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"

class Shape;

// The records the shape commands sort before they compare or space shapes.

// A shape's bounds, as the duplicate-shape and join searches list them.
struct ShapeBoundsEntry
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Shape* shape = nullptr;
};

// qsort order of ShapeBoundsEntry: descending x, then y, width and height;
// values that compare neither way (NaN) count as equal.
int CompareBoundsDescending(const void* first, const void* second);

// A shape of the distribute command with its centre's coordinate along the
// axis of distribution.
struct DistributeEntry
{
    Rect2 bounds;
    Point2 centre;
    float key = 0.0f;
    Shape* shape = nullptr;
};

// Ascending key; equal keys are false both ways.
bool CompareAxisKey(const DistributeEntry& first, const DistributeEntry& second);
