/*
 * Grows a path one vertex at a time, joining each new vertex to the previous last one by a line
 * (primitive type 0) or a cubic (type 1).
 */
#include "geometry/MedialPathAppend.h"

#include "shapes/PathShape.h"

namespace {

Vert plainVert(const Point2& p)
{
    Vert v;
    v.pos = p;
    v.c0 = Point2(1.0f, 0.0f);
    v.c1 = Point2(1.0f, 0.0f);
    v.flags = 0;
    return v;
}

} // namespace

void appendLineVert(PathShape& path, const Point2& p)
{
    const int last = int(path.Verts.list.size()) - 1;
    const int added = path.AddVert(plainVert(p));
    // The first vertex of a path has nothing to join.
    if (last >= 0) path.AddPrim(0, last, added);
}

void appendCubicVert(PathShape& path, const Point2& c1, const Point2& c2, const Point2& end, bool smooth)
{
    // Read before AddVert, while it still names the cubic's start. On an empty path it is -1: only
    // the end vertex is added and c1 is not stored.
    const int last = int(path.Verts.list.size()) - 1;
    if (last >= 0) {
        Vert& prev = path.Verts.list[last];
        prev.c0 = c1;
        if (smooth) prev.flags = 1;
    }
    Vert v = plainVert(end);
    v.c1 = c2;
    const int added = path.AddVert(v);
    if (last >= 0) path.AddPrim(1, last, added);
}
