/*
 * Tests whether a path's indices follow plain loop or chain order, and renumbers them when
 * vertices are inserted, removed or rotated. The tests let a step choose index arithmetic over
 * snapshots. ShiftFrom touches primitives only, so the caller changes the vertex list itself.
 */
#include "undo/path/PathStepRules.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

namespace PathStepRules {

bool InLoopOrder(const PathShape& path)
{
    const QList<Prim>& P = path.Prims.list;
    const int n = int(P.size());
    if (n == 0 || path.Verts.list.size() != n) return false;
    for (int i = 0; i < n; ++i) {
        if (P[i].p0 != i || P[i].p1 != (i + 1) % n) return false;
    }
    return true;
}

bool InChainOrder(const PathShape& path)
{
    const QList<Prim>& P = path.Prims.list;
    // An empty list counts as a chain, and the vertex count is not checked.
    for (int i = 0; i < int(P.size()); ++i) {
        if (P[i].p0 != i || P[i].p1 != i + 1) return false;
    }
    return true;
}

void ShiftFrom(QList<Prim>& prims, int from, int delta)
{
    for (Prim& p : prims) {
        if (p.p0 >= from) p.p0 += delta;
        if (p.p1 >= from) p.p1 += delta;
    }
}

void RotateVerts(PathShape& path, int by)
{
    QList<Vert>& V = path.Verts.list;
    const int n = int(V.size());
    if (n == 0) return;
    // Brings negative shifts into range: -1 with four vertices becomes 3.
    const int r = ((by % n) + n) % n;
    if (r == 0) return;
    QList<Vert> moved(n);
    for (int i = 0; i < n; ++i)
        moved[(i + r) % n] = V[i];
    V = moved;
    for (Prim& p : path.Prims.list) {
        p.p0 = (p.p0 + r) % n;
        p.p1 = (p.p1 + r) % n;
    }
}

void Changed(PathShape& path)
{
    path.GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

} // namespace PathStepRules
