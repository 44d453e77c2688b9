/*
 * Turns half-edges into path primitives and appends those to a path shape. A primitive stores no
 * start, so the order of appending decides its shape.
 */
#include "geometry/arrangement/ArrangementPrim.h"

#include "core/CurveFlattening.h"
#include "geometry/MedialPathAppend.h"
#include "geometry/arrangement/Arrangement.h"

ArrangementPrim arrangementPrimOf(const Arrangement& arrangement, int h)
{
    const Arrangement::Edge& e = arrangement.edges[h >> 1];
    ArrangementPrim prim;
    const bool back = h & 1;
    prim.end = (back ? e.p0 : e.p3).ToPoint2();
    if (e.isLine) return prim;
    prim.kind = ArrangementPrim::Cubic;
    // Travelling backwards swaps the two controls as well as the ends.
    prim.c1 = (back ? e.c2 : e.c1).ToPoint2();
    prim.c2 = (back ? e.c1 : e.c2).ToPoint2();
    return prim;
}

void appendArrangementPrim(const ArrangementPrim& prim, PathShape& path)
{
    switch (prim.kind) {
    case ArrangementPrim::Cubic:
        appendCubicVert(path, prim.c1, prim.c2, prim.end, false);
        return;
    case ArrangementPrim::Arc: {
        QList<Point2> pts;
        const int pieces
            = AppendArcBeziers(prim.centre, prim.radius, prim.startAngle, prim.startAngle + prim.sweep, pts);
        if (pieces == 0) break;
        for (int i = 0; i < pieces; ++i) {
            const bool last = i == pieces - 1;
            // Each piece owns four entries of pts, the first unused: piece 1 reads 5, 6 and 7. The
            // last piece takes the stored end, so rounding leaves no gap.
            appendCubicVert(path, pts[4 * i + 1], pts[4 * i + 2], last ? prim.end : pts[4 * i + 3], i > 0);
        }
        return;
    }
    default:
        break;
    }
    appendLineVert(path, prim.end);
}
