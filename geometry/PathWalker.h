#pragma once

#include "core/Point2.h"

#include <cstdint>

class PathShape;
class Shape;

// Walks a path by distance, primitive by primitive, and reports the point and
// the direction of travel there. A small value object kept on the caller's stack.
class PathWalker
{
public:
    PathWalker() = default;

    void SetPath(const Shape* shape);

    bool Advance(float d, bool allowNegative);
    bool AdvanceOnLines(float d, bool allowNegative);
    bool NextPrim();
    bool NextLinePrim();

    void GetPoint(Point2& out) const;
    void GetPointAndDirection(Point2& point, Point2& direction) const;
    void GetEndPointAndDirection(Point2& point, Point2& direction) const;
    float PrimLength() const;

    const PathShape* path = nullptr;
    float distance = 0.0f;
    float lineOffset = 0.0f;
    float t = 0.0f;
    int32_t primIndex = 0;
    bool newContour = true;
    bool wrap = false;

private:
    float LocalLineLength(int index) const;
    void MarkContourChange(int oldIndex);
};

// Walks d along the Bezier from parameter t (updated); returns the distance walked.
float BezierAdvance(
    const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1, float& t, float d);
float BezierLength(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1);
