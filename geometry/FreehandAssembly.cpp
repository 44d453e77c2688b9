#include "geometry/FreehandAssembly.h"

#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"

namespace {

const Point2 PlainControl(1.0f, 0.0f);

void AppendCubicTo(PathShape& path, const Point2& c1, const Point2& c2, const Point2& end, uint8_t flags)
{
    const int last = int(path.verts().size()) - 1;
    path.Verts.list[last].c0 = c1;
    const int v = path.AddVert(Vert(end, PlainControl, c2, flags));
    path.AddPrim(Prim::Bezier, last, v);
}

void AppendLineTo(PathShape& path, const Point2& end)
{
    const int last = int(path.verts().size()) - 1;
    const int v = path.AddVert(Vert(end));
    path.AddPrim(Prim::Line, last, v);
}

} // namespace

void AppendFreehandPiece(PathShape& path, const FreehandPiece& piece)
{
    switch (piece.kind) {
    case FittedPiece::Cubic:
        AppendCubicTo(path, piece.control1, piece.control2, piece.end, 0);
        break;
    case FittedPiece::Arc: {
        QList<Point2> pts;
        const int n = AppendArcBeziers(
            piece.centre, piece.radius, piece.startAngle, piece.startAngle + piece.sweep, pts);
        if (n == 0) {
            AppendLineTo(path, piece.end);
            break;
        }
        for (int k = 0; k < n; ++k) {
            const bool lastPiece = k == n - 1;
            AppendCubicTo(path, pts[4 * k + 1], pts[4 * k + 2], lastPiece ? piece.end : pts[4 * k + 3],
                lastPiece ? 0 : 1);
        }
        break;
    }
    default:
        AppendLineTo(path, piece.end);
        break;
    }
}

void appendFreehandPieces(
    PathShape& path, const QList<FreehandPiece>& pieces, bool close, bool firstVertexFlag)
{
    if (pieces.isEmpty()) return;
    const int c = int(path.verts().size());
    path.AddVert(Vert(pieces.first().start, PlainControl, PlainControl, 0));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) path.Verts.list.last().flags = pieces[i].corner ? 0 : 1;
        AppendFreehandPiece(path, pieces[i]);
    }
    if (close && path.verts().size() - c > 2) {
        QList<Vert>& V = path.Verts.list;
        const Point2 incoming = V.last().c1;
        V.removeLast();
        V[c].c1 = incoming;
        V[c].flags = firstVertexFlag ? 1 : 0;
        path.Prims.list.last().p1 = c;
    }
    path.Flags |= Shape::ClosedDirty | Shape::PathFlagDirty | Shape::OutlineDirty;
    path.MarkModified();
    path.NotifyDependents();
}

void appendDistinctPoint(QList<DPoint2>& list, const DPoint2& q)
{
    if (!list.isEmpty()) {
        const DPoint2& l = list.last();
        const double dx = q.x - l.x, dy = q.y - l.y;
        if (float(dx * dx + dy * dy) < 1e-8f) return;
    }
    list.append(q);
}
