/*
 * Cuts a stretch out of a path and replaces the original shape through the undo object. CutPathRun
 * does the geometry on a clone: it marks prims lying wholly inside the stretch, shortens the prims
 * holding the two cut points, and returns what is left as one or more new paths. The TrimSearch
 * methods feed it the start and end held in their fields, then add the pieces, delete the old
 * shape and set the selection inside one undo group. Pieces must be cut before the old shape is
 * deleted, since they are cloned from its path.
 */
#include "geometry/JoinShapes.h"
#include "geometry/TrimSearch.h"

#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>

namespace {

// Gap closing and the automatic join share this value, so both apply the same limit to how far
// apart two ends may lie.
constexpr float TrimCloseTolerance = 0.02f;

// Returns an index rather than a reference because a later append may reallocate the list, which
// would leave any earlier reference into it dangling.
int AppendVert(QList<Vert>& V, const Vert& v)
{
    V.append(v);
    return int(V.size()) - 1;
}

Vert PlainVert(const Point2& p)
{
    return Vert(p);
}

// Compares neighbours in list order only. Prims 0-1, 1-2 have no break, while 0-1, 2-3 do. The
// last prim is not compared with the first, so an open chain and a closed one both pass.
bool HasBreaks(const QList<Prim>& P)
{
    for (int i = 0; i + 1 < P.size(); ++i)
        if (P[i].p1 != P[i + 1].p0) return true;
    return false;
}

// True when no vertex starts two prims and none ends two. A fork, with prims 4-5 and 4-6 both
// leaving vertex 4, fails, because its prims have no single order of travel.
bool IsSimpleRuns(const PathShape& p)
{
    QSet<int> starts, ends;
    for (const Prim& pr : p.prims()) {
        if (starts.contains(pr.p0) || ends.contains(pr.p1)) return false;
        starts.insert(pr.p0);
        ends.insert(pr.p1);
    }
    return true;
}

void Tidy(PathShape* p)
{
    p->Normalize(nullptr);
    p->CloseGaps(TrimCloseTolerance, true);
}

} // namespace

// Removes the stretch running from the start point forward to the end point. The indexes are
// positions in run, not prim indexes, and out-of-range ones or an empty run give an empty list.
// The source is left alone and the caller owns the returned paths. An empty result also occurs
// when nothing remains after the cut.
QList<PathShape*> CutPathRun(const PathShape& source, float startT, const Point2& startPoint, int startIndex,
    float endT, const Point2& endPoint, int endIndex, const QList<int>& run, bool wrapAllowed)
{
    QList<PathShape*> result;
    const int n = int(run.size());
    if (n == 0 || startIndex < 0 || endIndex < 0 || startIndex >= n || endIndex >= n) return result;
    auto* copy = static_cast<PathShape*>(source.Clone(nullptr));
    copy->BakeTransform(0);
    copy->UpdateInverseTransform();
    // The vertices are edited in the copy's own coordinates, so the cut points are mapped there
    // after the transform has been baked.
    const Point2 Ps = copy->GetInverseTransform().Map(startPoint);
    const Point2 Pe = copy->GetInverseTransform().Map(endPoint);
    QList<Vert>& V = copy->Verts.list;
    QList<Prim>& P = copy->Prims.list;

    const int g = run[startIndex];
    const int h = run[endIndex];
    // A cut that falls on the outer edge of its prim removes that prim whole, instead of leaving a
    // sliver of almost no length.
    const bool atStart = Point2::NearlyEqual(Ps, V[P[g].p0].pos);
    const bool atEnd = Point2::NearlyEqual(Pe, V[P[h].p1].pos);
    // The stretch leaves this prim, goes round the run and comes back into it earlier, so only the
    // middle of the prim survives.
    const bool wrapCase = g == h && startT > endT;

    QSet<int> removed;
    if (wrapCase) {
        for (int i : run)
            if (i != g) removed.insert(i);
    } else {
        // Unrolls the index past the end when the stretch crosses the run's first prim. With n =
        // 4, startIndex = 3 and endIndex = 1, E is 5, so k = 4 alone is visited and run[0] goes;
        // prims run[3] and run[1] are shortened further down. With both cuts on prim edges, k runs
        // 3 to 5 and those two go as well.
        const int E = (wrapAllowed && endIndex < startIndex) ? endIndex + n : endIndex;
        for (int k = startIndex + (atStart ? 0 : 1); k < E + (atEnd ? 1 : 0); ++k)
            removed.insert(run[k % n]);
    }
    for (int i = 0; i < P.size(); ++i)
        if (i != g && i != h && IsZeroLengthPrim(*copy, i)) removed.insert(i);

    auto curveOf = [&](int i) {
        return BezierCurve { V[P[i].p0].pos, V[P[i].p0].c0, V[P[i].p1].c1, V[P[i].p1].pos };
    };

    if (g == h && P[g].type != Prim::Bezier) {
        if (atStart && atEnd) {
        } else if (atStart) {
            // A new vertex is used because the old one may also belong to the preceding prim,
            // which must not move.
            P[g].p0 = AppendVert(V, PlainVert(Pe));
        } else if (atEnd) {
            P[g].p1 = AppendVert(V, PlainVert(Ps));
        } else if (wrapCase) {
            V[P[g].p0].pos = Pe;
            V[P[g].p1].pos = Ps;
        } else {
            // The cut lies inside the line, leaving two parts: g keeps the first, and a prim
            // appended at the list's end takes the second. List order then no longer follows the
            // connections.
            const int oldEnd = P[g].p1;
            P[g].p1 = AppendVert(V, PlainVert(Ps));
            const int ve = AppendVert(V, PlainVert(Pe));
            P.append(Prim { Prim::Line, ve, oldEnd });
        }
    } else if (g == h) {
        const BezierCurve whole = curveOf(g);
        SplitBezier s;
        if (atStart && atEnd) {
        } else if (atStart) {
            SplitCubicBezier(whole, endT, s);
            const Point2 startIn = V[P[g].p0].c1;
            // The vertex can be moved in place only if no other prim uses it; otherwise the
            // neighbour would be dragged along to the cut point.
            if (copy->CountVertexUses(P[g].p0) == 1) {
                Vert& w = V[P[g].p0];
                w.pos = s[3];
                w.c0 = s[4];
                w.flags = 0;
            } else {
                P[g].p0 = AppendVert(V, Vert(s[3], s[4], startIn, 0));
            }
            V[P[g].p1].c1 = s[5];
        } else if (atEnd) {
            SplitCubicBezier(whole, startT, s);
            V[P[g].p0].c0 = s[1];
            const Point2 endOut = V[P[g].p1].c0;
            if (copy->CountVertexUses(P[g].p1) == 1) {
                Vert& w = V[P[g].p1];
                w.pos = s[3];
                w.c1 = s[2];
                w.flags = 0;
            } else {
                P[g].p1 = AppendVert(V, Vert(s[3], endOut, s[2], 0));
            }
        } else if (wrapCase) {
            SplitCubicBezier(whole, startT, s);
            SplitBezier s2;
            // The second split works on the first part alone, so endT has to be rescaled. With
            // startT = 0.8 and endT = 0.2, the parameter is 0.2 / 0.8 = 0.25.
            SplitCubicBezier({ s[0], s[1], s[2], s[3] }, endT / startT, s2);
            // Kept: from the point at endT (s2[3]) to the point at startT (s2[6]).
            Vert& a = V[P[g].p0];
            a.pos = s2[3];
            a.c0 = s2[4];
            a.flags = 0;
            Vert& b = V[P[g].p1];
            b.pos = s2[6];
            b.c1 = s2[5];
            b.flags = 0;
        } else {
            SplitCubicBezier(whole, startT, s);
            V[P[g].p0].c0 = s[1];
            const bool loop = Point2::NearlyEqual(Ps, Pe);
            const int oldEnd = P[g].p1;
            // When both cut points coincide, the two remaining parts share this vertex, and its
            // outgoing handle is replaced below. Otherwise the second part gets a start vertex of
            // its own.
            const int mid = AppendVert(V, Vert(loop ? Ps : s[3], V[oldEnd].c0, s[2], 0));
            P[g].p1 = mid;
            SplitBezier t;
            // Splits the curve saved before any edit, so endT still refers to the full parameter
            // range.
            SplitCubicBezier(whole, endT, t);
            int secondStart = mid;
            if (loop)
                V[mid].c0 = t[4];
            else
                secondStart = AppendVert(V, Vert(t[3], t[4], V[P[g].p0].c1, V[P[g].p0].flags));
            V[oldEnd].c1 = t[5];
            P.append(Prim { Prim::Bezier, secondStart, oldEnd });
        }
    } else {
        const int gEndBefore = P[g].p1;
        // h's curve as it was: an adjacent start vertex moves to Ps below.
        const BezierCurve hc = curveOf(h);
        if (!atStart) {
            if (P[g].type == Prim::Bezier) {
                SplitBezier s;
                SplitCubicBezier(curveOf(g), startT, s);
                V[P[g].p0].c0 = s[1];
                Vert& e = V[P[g].p1];
                e.pos = Ps;
                e.c1 = s[2];
                e.flags = 0;
            } else {
                V[P[g].p1].pos = Ps;
            }
        }
        if (!atEnd) {
            // If h directly follows g, they share the vertex that g's cut has just claimed, so h
            // needs a new start vertex. Otherwise the prims between them are gone and h's own
            // start can be moved.
            const bool adjacent = P[h].p0 == gEndBefore;
            if (P[h].type == Prim::Bezier) {
                SplitBezier s;
                SplitCubicBezier(hc, endT, s);
                if (adjacent) {
                    const Point2 oldIn = V[P[h].p0].c1;
                    P[h].p0 = AppendVert(V, Vert(Pe, s[4], oldIn, 0));
                    V[P[h].p1].c1 = s[5];
                    V[P[h].p1].flags = 0;
                } else if (!(s[3] == hc[3])) {
                    Vert& st = V[P[h].p0];
                    st.pos = s[3];
                    st.c0 = s[4];
                    st.flags = 0;
                    V[P[h].p1].c1 = s[5];
                } else {
                    // The cut landed exactly on h's end point, so nothing of the curve is left to
                    // keep.
                    removed.insert(h);
                }
            } else if (adjacent) {
                P[h].p0 = AppendVert(V, PlainVert(Pe));
            } else {
                V[P[h].p0].pos = Pe;
            }
        }
    }

    QList<Prim> kept;
    kept.reserve(P.size());
    for (int i = 0; i < P.size(); ++i)
        if (!removed.contains(i)) kept.append(P[i]);
    P = kept;
    copy->Normalize(nullptr);
    copy->InvalidateAll();
    copy->GeometryChanged();

    if (copy->prims().isEmpty()) {
        delete copy;
        return result;
    }
    if (!HasBreaks(copy->prims())) {
        copy->CloseGaps(TrimCloseTolerance, true);
        result.append(copy);
        return result;
    }
    // Splitting needs chains with a clear order. After sorting by connection, a remaining break
    // means the cut really separated the path; without one, the copy stays a single shape.
    if (IsSimpleRuns(*copy) && copy->OrderByConnection() && HasBreaks(copy->prims())) {
        QList<PathShape*> pieces;
        copy->SplitSubPaths(pieces);
        delete copy;
        for (PathShape* piece : pieces) {
            Tidy(piece);
            result.append(piece);
        }
        return result;
    }
    Tidy(copy);
    result.append(copy);
    return result;
}

QList<Shape*> TrimSearch::SelectionWithout(const QList<Shape*>& pageShapes) const
{
    QList<Shape*> selection;
    for (Shape* s : pageShapes)
        if (s != shape && s->IsSelected()) selection.append(s);
    return selection;
}

// Joins the new pieces with the cutting paths. The trimmed shape is taken out of a copy of the
// cutter set, because callers have already deleted it through undo. Runs before the group is
// closed, so the join belongs to the same undo step.
void TrimSearch::AutoJoin(const QList<Shape*>& pieces, ShapeCommandUndo& undo)
{
    QSet<Shape*> others = cutters;
    others.remove(shape);
    QList<Shape*> paths;
    for (Shape* c : others)
        if (c->GetType() == ShapeType::Path) paths.append(c);
    for (Shape* p : pieces)
        if (p->GetType() == ShapeType::Path && !others.contains(p)) paths.append(p);
    if (paths.size() <= 1) return;
    JoinShapes join;
    join.showProgress = false;
    join.undo = &undo;
    join.tolerance = TrimCloseTolerance;
    join.setShapes(paths);
    join.Run();
}

void TrimSearch::DeleteSegment(bool autoJoin, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes)
{
    if (startIndex == -1 || endIndex == -1) {
        qDebug() << "Invalid prim index: " << startIndex << " | " << endIndex;
        return;
    }
    const QList<PathShape*> pieces
        = CutPathRun(*path, startT, startPoint, startIndex, endT, endPoint, endIndex, run, closed);
    QList<Shape*> selection = SelectionWithout(pageShapes);
    QList<Shape*> added;
    for (PathShape* p : pieces) {
        if (p->prims().isEmpty()) {
            delete p;
            continue;
        }
        added.append(p);
        // The pieces take over the selected state of the shape they replace.
        if (shape->IsSelected()) selection.append(p);
    }
    undo.BeginGroup(QCoreApplication::translate("PathTrim", "Trim Path"));
    if (!added.isEmpty()) undo.AddNewShapes(added, nullptr);
    undo.DeleteShapes({ shape });
    undo.ChangeSelection(selection);
    if (autoJoin) AutoJoin(added, undo);
    undo.EndGroup();
}

void TrimSearch::MoveSegmentToLayer(
    bool autoJoin, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes, Layer* currentLayer)
{
    if (startIndex == -1 || endIndex == -1) {
        qDebug() << "Invalid prim index: " << startIndex << " | " << endIndex;
        return;
    }
    auto* clone = static_cast<PathShape*>(path->Clone(nullptr));
    // The layer is set on a clone so that the original shape, which undo still has to handle,
    // keeps its own.
    clone->SetLayer(currentLayer);
    const QList<PathShape*> keptPieces
        = CutPathRun(*path, startT, startPoint, startIndex, endT, endPoint, endIndex, run, closed);
    // Swapping start and end removes everything except the stretch. On one prim, 0.2 to 0.8
    // becomes 0.8 to 0.2, the wrapping case, which keeps the middle. Wrapping is allowed even for
    // an open run, since the prims before the start and after the end must both go.
    const QList<PathShape*> segmentPieces
        = CutPathRun(*clone, endT, endPoint, endIndex, startT, startPoint, startIndex, run, true);
    delete clone;
    QList<Shape*> selection = SelectionWithout(pageShapes);
    QList<Shape*> kept, segment;
    for (PathShape* p : keptPieces) {
        if (p->prims().isEmpty()) {
            delete p;
            continue;
        }
        kept.append(p);
        if (shape->IsSelected()) selection.append(p);
    }
    for (PathShape* p : segmentPieces) {
        if (p->prims().isEmpty())
            delete p;
        else
            segment.append(p);
    }
    undo.BeginGroup(QCoreApplication::translate("PathTrim", "Trim Path"));
    if (!kept.isEmpty()) undo.AddNewShapes(kept, nullptr);
    undo.DeleteShapes({ shape });
    undo.AddNewShapes(segment, nullptr);
    undo.ChangeSelection(selection);
    if (autoJoin) AutoJoin(kept, undo);
    undo.EndGroup();
}

// Does nothing without a shape. The confirmation is asked only when the shape is already on the
// target layer and a callback was given; a refusal leaves the document unchanged.
void TrimSearch::Apply(bool autoJoin, bool toLayer, ShapeCommandUndo& undo, const QList<Shape*>& pageShapes,
    Layer* currentLayer, const std::function<bool()>& confirmSameLayer)
{
    if (!shape) return;
    if (!toLayer) {
        DeleteSegment(autoJoin, undo, pageShapes);
        return;
    }
    if (shape->GetLayer() == currentLayer && confirmSameLayer && !confirmSameLayer()) return;
    MoveSegmentToLayer(autoJoin, undo, pageShapes, currentLayer);
}
