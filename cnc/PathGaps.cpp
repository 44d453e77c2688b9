/*
 * Joins neighbouring primitives by letting them share a vertex, then compacts the vertex list.
 * Merging first changes indexes alone and notes the vertices it replaced. Removal waits until the
 * pass is over, because it renumbers the vertices the primitives refer to.
 */
#include "cnc/PathGaps.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

// Drops the vertices that no primitive uses any more, keeping the indices of
// the primitives and the start vertex in step.
void DropUnusedVertices(PathShape& path, const QList<int>& candidates)
{
    QList<Prim>& prims = path.Prims.list;
    const QList<Vert>& verts = path.Verts.list;
    QList<char> used(verts.size(), 0);
    for (const Prim& p : std::as_const(prims)) {
        used[p.p0] = 1;
        used[p.p1] = 1;
    }
    QList<char> drop(verts.size(), 0);
    bool any = false;
    // A replaced vertex may still serve another primitive, and then it has to stay.
    for (int v : candidates) {
        if (used[v]) continue;
        drop[v] = 1;
        any = true;
    }
    if (!any) return;
    // Old index to new: with vertex 2 of five dropped, 3 becomes 2 and 4 becomes 3, while 2 itself
    // keeps -1.
    QList<int> remap(verts.size(), -1);
    QList<Vert> kept;
    kept.reserve(verts.size());
    for (qsizetype i = 0; i < verts.size(); ++i) {
        if (drop[i]) continue;
        remap[i] = int(kept.size());
        kept.append(verts[i]);
    }
    for (Prim& p : prims) {
        p.p0 = remap[p.p0];
        p.p1 = remap[p.p1];
    }
    if (path.StartV >= 0 && path.StartV < remap.size()) path.StartV = remap[path.StartV];
    path.Verts.Replace(kept);
}

} // namespace

bool CloseGaps(PathShape& path, float tolerance)
{
    QList<Prim>& prims = path.Prims.list;
    QList<Vert>& verts = path.Verts.list;
    const int n = int(prims.size());
    // A lone primitive would be its own neighbour through the wrap-around below.
    if (n < 2) return false;
    const float limit = std::max(tolerance, 0.00025f);
    QList<int> merged;
    for (int i = 0; i < n; ++i) {
        const Prim& prev = prims[i];
        // The modulo pairs the last primitive with the first, which closes the outline.
        Prim& next = prims[(i + 1) % n];
        if (next.p0 == prev.p1) continue;
        const Vert& end = verts[prev.p1];
        const Vert& start = verts[next.p0];
        if (end == start) continue;
        if (std::hypot(end.pos.x - start.pos.x, end.pos.y - start.pos.y) > limit) continue;
        // The control point that leaves the start belongs to the next primitive.
        verts[prev.p1].c0 = start.c0;
        // The start vertex moves along with the merge; left on the replaced vertex, it could be
        // remapped to -1 when that one is dropped.
        if (path.StartV == next.p0) path.StartV = prev.p1;
        merged.append(next.p0);
        next.p0 = prev.p1;
    }
    if (merged.isEmpty()) return false;
    DropUnusedVertices(path, merged);
    // A join can change both whether the path is closed and where its bounds lie.
    path.Flags |= Shape::ClosedDirty | Shape::BoundsDirty;
    return true;
}
