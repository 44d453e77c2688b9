#pragma once

#include "geometry/MedialPoint.h"

#include <QList>

// One source of a medial build as the engine reads it: a path's primitives
// over its vertices, already mapped into world coordinates.
struct MedialPathVert
{
    DPoint2 pos;
    DPoint2 c0; // outgoing control of a Bezier starting here
    DPoint2 c1; // incoming control of a Bezier ending here
};

struct MedialPathPrim
{
    int type = 0; // 0 line, 1 cubic Bezier
    int p0 = 0;
    int p1 = 0;
};

struct MedialSourcePath
{
    QList<MedialPathVert> verts;
    QList<MedialPathPrim> prims;
};
