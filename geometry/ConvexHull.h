#pragma once

// Convex hull of collected points by a monotone chain.

#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QList>

class ConvexHull
{
public:
    // Replaces the hull: counter-clockwise (y up) from the point of largest x (largest y
    // among those), first point repeated at the end, mapped through the output
    // transform. Points on hull edges are left out.
    void ComputeConvexHull();

    Matrix2 transform = Matrix2::Identity;
    QList<Point2> hull;
    QList<Point2> points;
};
