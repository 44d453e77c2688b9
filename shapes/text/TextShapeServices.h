#pragma once

#include "core/Point2.h"

#include <memory>

class PathShape;
class Shape;

// Walks an outline by distance, for text set along a path.
class OutlineWalker
{
public:
    virtual ~OutlineWalker() = default;
    // False when the end of the outline comes before the distance is covered.
    virtual bool Advance(float distance) = 0;
    virtual void GetPointAndDirection(Point2& point, Point2& direction) const = 0;
};

// The path geometry that text layout needs sits above the shape model; it
// installs these before the first text is laid out. Without them texts are
// not welded and texts along a path place nothing.
struct TextShapeServices
{
    // Unites overlapping contours (an offset by 0): a new path or group the
    // caller owns, or null.
    Shape* (*weld)(PathShape& outline) = nullptr;
    // A walker over the shape's outline from its first primitive.
    std::unique_ptr<OutlineWalker> (*walker)(Shape* shape) = nullptr;

    static TextShapeServices& Get();
};
