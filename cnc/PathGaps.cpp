#include "cnc/PathGaps.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

bool CloseGaps(PathShape& path, float tolerance)
{
    QList<Prim>& prims = path.Prims.list;
    QList<Vert>& verts = path.Verts.list;
    const int n = int(prims.size());
    if (n < 2) return false;
    const float limit = std::max(tolerance, 0.00025f);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const Prim& prev = prims[i];
        Prim& next = prims[(i + 1) % n];
        if (next.p0 == prev.p1) continue;
        const Vert& end = verts[prev.p1];
        const Vert& start = verts[next.p0];
        if (end == start) continue;
        if (std::hypot(end.pos.x - start.pos.x, end.pos.y - start.pos.y) > limit) continue;
        // The control point that leaves the start belongs to the next primitive.
        verts[prev.p1].c0 = start.c0;
        next.p0 = prev.p1;
        changed = true;
    }
    if (changed) path.Flags |= Shape::ClosedDirty | Shape::BoundsDirty;
    return changed;
}
