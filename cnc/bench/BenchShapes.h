#pragma once

// Shapes the toolpath benchmarks build their parts from.
#include "shapes/PathShape.h"

#include <QList>

// A closed path of straight lines through the points.
inline PathShape* Polygon(const QList<Point2>& pts)
{
    auto* path = new PathShape;
    for (const Point2& p : pts)
        path->AddVert(p);
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i)
        path->AddPrim(Prim::Line, i, (i + 1) % n);
    return path;
}
