#pragma once

#include "core/Point2.h"

#include <QList>

class QPainter;
class Shape;

// The primitive of a shape's outline nearest to a point.
struct PrimitiveHit
{
    int primitive = -1;
    // Parameter along the primitive, 0 at its start vertex.
    float t = 0.0f;
    Shape* shape = nullptr;
};

// Tests every primitive of the shape's outline (under the shape's world
// transform) against the point: lines by their distance where the foot lies
// on the segment, curves whose control box grown by the tolerance holds the
// point by the distance to the curve. A primitive closer than the tolerance
// becomes the hit and its distance the new tolerance. False at once unless
// the point lies within the shape's bounds grown by 1.25 times the
// tolerance, and when no primitive was taken.
bool FindNearestPrimitive(const Point2& point, Shape* shape, PrimitiveHit& hit, float& tolerance);

// The same test among the primitives that start or end at the vertex, with
// no bounds test first.
bool FindNearestPrimitiveAtVertex(
    Shape* shape, int vertex, const Point2& point, float tolerance, int& primitive);

// Draws cubic segments, four points each (widget pixels), as one polyline
// flattened within 1.5 pixels, with the painter's pen.
void PaintBezierPolyline(QPainter* painter, const QList<Point2>& controlPoints, int segmentCount);
