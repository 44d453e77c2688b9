#pragma once

#include "geometry/MedialSourcePath.h"

#include <initializer_list>

// Closed paths for the medial tests, in world coordinates.
namespace medialtest {

inline DPoint2 P(double x, double y)
{
    DPoint2 p;
    p.x = x;
    p.y = y;
    return p;
}

// Closed polygon of line primitives through the given corners.
inline MedialSourcePath polygon(const QList<DPoint2>& corners)
{
    MedialSourcePath path;
    for (const DPoint2& c : corners)
        path.verts.append({ c, P(1.0, 0.0), P(1.0, 0.0) });
    const int n = path.verts.size();
    for (int i = 0; i < n; ++i)
        path.prims.append({ 0, i, (i + 1) % n });
    return path;
}

inline MedialSourcePath polygon(std::initializer_list<DPoint2> corners)
{
    return polygon(QList<DPoint2>(corners));
}

inline MedialSourcePath rect(double x0, double y0, double x1, double y1)
{
    return polygon({ P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1) });
}

} // namespace medialtest
