#pragma once

// Flattened outlines of shapes in world coordinates, one per connected run of
// primitives; groups are entered recursively.

#include "core/Point2.h"

#include <QList>

class PathShape;
class Shape;

struct WorldOutline
{
    QList<Point2> points; // a closed run does not repeat its first point
    Shape* owner = nullptr;
    bool closed = false;
};

void CollectWorldOutlines(Shape* shape, float tolerance, QList<WorldOutline>& out);
// An outline as a path of lines (closed when it is), for the caller to own;
// none for an outline without points.
PathShape* LinePath(const WorldOutline& o);
