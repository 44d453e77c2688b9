#pragma once

// Convex hull of collected points by a monotone chain.

#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QList>

class PathShape;
class Shape;

class ConvexHull
{
public:
    // The positions of all vertices of the path, in path coordinates.
    void addPath(const PathShape& path);
    // The shape's outline in world coordinates, curves flattened at the tolerance.
    void addShape(Shape* shape, float tolerance);
    // Replaces the hull: counter-clockwise (y up) from the point of largest x (largest y
    // among those), first point repeated at the end, mapped through the output
    // transform. Points on hull edges are left out.
    void ComputeConvexHull();
    // Empties the hull and the gathered points.
    void clear();

    Matrix2 transform = Matrix2::Identity;
    QList<Point2> hull;
    QList<Point2> points;
};

// The order in which the hull sorts its points, as a three-way comparison:
// by x descending, then by y descending; 0 for equal points.
int CompareHullPoints(const Point2& a, const Point2& b);

// Appends the vertex positions of a world copy (Shape::MakeWorldPathCopy,
// which has already expanded arrays into groups of their copies): a path's
// vertices in order, a group's children in child order; anything else adds
// nothing.
void AddHullShapePoints(ConvexHull& hull, const Shape* shape);
