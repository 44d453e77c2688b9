/*
 * Cuts loose line and cubic segments into the vertices and edges of a planar subdivision.
 * buildArrangement indexes the segments, gathers split parameters for each from crossings and
 * touching ends, then feeds the pieces through findOrAddVertex and addEdge, which merge near
 * points and duplicate pieces with the help of the arrangement's hash tables. The stages called at
 * the end must run in that order, since each reads what the ones before it stored: sorted
 * half-edges, loops, faces and last the owners.
 */
#include "geometry/arrangement/Arrangement.h"

#include "core/CurveFlattening.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// A cubic stays inside the box of its control points, so this box is a cheap bound without solving
// for extremes. Growing it by the snapping distance lets curves that merely come close still find
// each other.
Rect2 GrownBox(const DBezier& c, double grow)
{
    DPoint2 lo, hi;
    BezierControlBounds(c, lo, hi);
    return Rect2::FromCoords(float(lo.x - grow), float(lo.y - grow), float(hi.x + grow), float(hi.y + grow));
}

// The casts through quint32 stop a negative low half from sign-extending over the high half: high
// 1 and low -1 give 0x00000001FFFFFFFF.
qint64 PairKey(qint32 high, qint32 low)
{
    return qint64((quint64(quint32(high)) << 32) | quint64(quint32(low)));
}

// Interleaves the bits of two 16-bit cell numbers.
quint32 MortonCode(quint32 x, quint32 y)
{
    // Moves bit i to bit 2i, leaving gaps for the other number: 3 (binary 11) becomes 5 (binary
    // 101), so x = 3 and y = 1 combine to 7.
    auto spread = [](quint32 v) {
        v &= 0xffff;
        v = (v | (v << 8)) & 0x00ff00ff;
        v = (v | (v << 4)) & 0x0f0f0f0f;
        v = (v | (v << 2)) & 0x33333333;
        v = (v | (v << 1)) & 0x55555555;
        return v;
    };
    return spread(x) | (spread(y) << 1);
}

// A hit this close to an end needs no split, because the end becomes a vertex anyway.
bool NearEnd(const DBezier& c, const DPoint2& p)
{
    return NearSnap(p, c.p0) || NearSnap(p, c.p3);
}

} // namespace

void Arrangement::reset()
{
    vertices.clear();
    edges.clear();
    loops.clear();
    faces.clear();
    nextHalfEdge.clear();
    loopOfHalfEdge.clear();
    paths.clear();
    groupOfFace.clear();
    outsideGroup = -1;
    vertexGrid.clear();
    edgesByEnds.clear();
    // The trees hold face and edge numbers, which mean nothing once the lists above are cleared,
    // so they start afresh too.
    faceTree = PathRTree(8);
    edgeTree = PathRTree(8);
}

int Arrangement::findOrAddVertex(const DPoint2& p)
{
    // A cell is as wide as the snapping distance, so whatever is near enough to merge lies in this
    // cell or one of its eight neighbours. For x = 1.0 the cell is 32, and a vertex at 0.97 is
    // found in cell 31.
    const qint32 cx = qint32(std::floor(p.x * 32.0));
    const qint32 cy = qint32(std::floor(p.y * 32.0));
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const auto it = vertexGrid.constFind(PairKey(cx + dx, cy + dy));
            if (it == vertexGrid.constEnd()) continue;
            // The first vertex in reach wins, not the nearest, and it keeps its position, so
            // earlier points decide where later ones land.
            for (int v : *it)
                if (NearSnap(vertices[v].pos, p)) return v;
        }
    }
    const int n = int(vertices.size());
    vertexGrid[PairKey(cx, cy)].append(n);
    vertices.append(Vertex { p, {} });
    return n;
}

void Arrangement::addEdge(const DBezier& curve, bool isLine, int a, int b, int subpath)
{
    // Ordering the two ends makes the key independent of direction, so a piece running the other
    // way meets its duplicate here.
    QList<int>& same = edgesByEnds[PairKey(std::min(a, b), std::max(a, b))];
    const DPoint2 mid = BezierPointAt(curve, 0.5);
    for (int e : same) {
        // Equal ends are not enough, as two different arcs may join the same vertices; the
        // midpoint tells them apart and is the same in both directions.
        if (!NearSnap(BezierPointAt(edges[e], 0.5), mid)) continue;
        if (!edges[e].subpaths.contains(subpath)) edges[e].subpaths.append(subpath);
        return;
    }
    // Taken before the append below, the size is the number the new edge will get.
    same.append(int(edges.size()));
    Edge edge;
    static_cast<DBezier&>(edge) = curve;
    edge.isLine = isLine;
    edge.startVertex = a;
    edge.endVertex = b;
    edge.subpaths = { subpath };
    if (isLine) {
        edge.polyline = { QPointF(curve.p0.x, curve.p0.y), QPointF(curve.p3.x, curve.p3.y) };
    } else {
        QList<DPoint2> pts;
        FlattenBezier(curve.p0, curve.c1, curve.c2, curve.p3, ArrangementTol::Flatten, pts);
        edge.polyline.reserve(pts.size());
        for (const DPoint2& q : pts)
            edge.polyline.append(QPointF(q.x, q.y));
    }
    edges.append(std::move(edge));
}

// Takes the segments by value because the lines' controls are filled in here. Splits are gathered
// first and applied in one later pass, so each parameter refers to the uncut segment and the index
// stays valid meanwhile.
void buildArrangement(Arrangement& arr, QList<Arrangement::Segment> segments)
{
    using Tol = QList<double>;
    QElapsedTimer clock;
    clock.start();
    QStringList laps;
    auto lap = [&](const char* name) {
        // restart returns the milliseconds since the previous lap, so each figure covers one
        // stage.
        laps << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(clock.restart());
    };

    arr.reset();
    const int n = int(segments.size());

    // Index. The tree splits its nodes by insertion order, so the boxes go in along a
    // Z-order curve: scattered input would otherwise give nodes that all span the
    // whole drawing, and every query would visit most of them.
    PathRTree index(8);
    QList<Rect2> boxes(n);
    for (int i = 0; i < n; ++i) {
        Arrangement::Segment& s = segments[i];
        // Must come before the box, which reads all four points. Controls at the thirds also make
        // the parameter proportional to the distance along the line.
        if (s.isLine) {
            const DBezier line = LineBezier(s.p0, s.p3);
            s.c1 = line.c1;
            s.c2 = line.c2;
        }
        boxes[i] = GrownBox(s, ArrangementTol::Snap);
    }
    if (n > 0) {
        Rect2 all = boxes[0];
        for (const Rect2& b : boxes)
            all.Unite(b);
        // Maps box centres to 16-bit cells; a drawing without extent gets scale 0 instead of a
        // division by zero. In a drawing 100 wide, a centre 25 from the left gives 16383.75, thus
        // cell 16383.
        const double sx = all.width > 0 ? 65535.0 / all.width : 0.0;
        const double sy = all.height > 0 ? 65535.0 / all.height : 0.0;
        QList<std::pair<quint32, int>> order(n);
        for (int i = 0; i < n; ++i) {
            const Rect2& b = boxes[i];
            const double cx = std::clamp((b.x + b.width * 0.5 - all.x) * sx, 0.0, 65535.0);
            const double cy = std::clamp((b.y + b.height * 0.5 - all.y) * sy, 0.0, 65535.0);
            order[i] = { MortonCode(quint32(cx), quint32(cy)), i };
        }
        std::sort(order.begin(), order.end());
        for (const auto& [code, i] : order)
            index.Insert(Point2(boxes[i].x, boxes[i].y), Point2(boxes[i].Right(), boxes[i].Bottom()), i);
    }
    QList<Tol> splits(n);
    lap("index");

    // Crossings.
    QList<int> found;
    QList<std::pair<double, double>> hits;
    for (int t = 0; t < n; ++t) {
        const Arrangement::Segment& st = segments[t];
        found.clear();
        index.Query(GrownBox(st, ArrangementTol::Snap), found);
        for (int j : found) {
            // Handles a pair once, from its lower number, and drops the segment's hit on itself.
            if (j <= t) continue;
            const Arrangement::Segment& sj = segments[j];
            // Segments lying along each other have no single crossing point. The endpoint pass
            // below cuts the longer one, and addEdge merges the equal pieces.
            if (BezierCovers(st, sj) || BezierCovers(sj, st)) continue;
            hits.clear();
            IntersectBeziers(st, 0.0, 1.0, sj, 0.0, 1.0, 0, hits);
            for (const auto& [ta, tb] : hits) {
                // Each side is judged by its own ends: where one segment ends on the middle of
                // another, only the other is split.
                if (!NearEnd(st, BezierPointAt(st, ta))) splits[t].append(ta);
                if (!NearEnd(sj, BezierPointAt(sj, tb))) splits[j].append(tb);
            }
        }
        // A cubic can also cross itself, so its two halves are intersected with each other. They
        // share the joint at 0.5, which is no crossing and is filtered out; a real hit splits the
        // same segment at both parameters.
        if (!st.isLine) {
            DBezier l, r;
            SplitBezierAt(st, 0.5, l, r);
            hits.clear();
            IntersectBeziers(l, 0.0, 0.5, r, 0.5, 1.0, 0, hits);
            const DPoint2 joint = BezierPointAt(st, 0.5);
            for (const auto& [ta, tb] : hits) {
                if (NearSnap(BezierPointAt(st, ta), joint)) continue;
                if (!NearEnd(st, BezierPointAt(st, ta))) splits[t].append(ta);
                if (!NearEnd(st, BezierPointAt(st, tb))) splits[t].append(tb);
            }
        }
    }
    lap("crossings");

    // Endpoints lying on the inside of other segments.
    for (int i = 0; i < n; ++i) {
        // Catches ends that touch without crossing: a line stopping 0.02 short of another yields
        // no hit above, yet lies within 1/32, so the other is split at its closest point.
        for (const DPoint2& e : { segments[i].p0, segments[i].p3 }) {
            found.clear();
            const double g = ArrangementTol::Snap;
            index.Query(
                Rect2::FromCoords(float(e.x - g), float(e.y - g), float(e.x + g), float(e.y + g)), found);
            for (int k : found) {
                if (k == i) continue;
                const double t = BezierClosestParam(segments[k], e);
                const DPoint2 q = BezierPointAt(segments[k], t);
                if (NearSnap(q, e) && !NearEnd(segments[k], q)) splits[k].append(t);
            }
        }
    }
    lap("endpoints");

    // Edges.
    QList<int> startV(n), endV(n);
    // Segment ends go in before any split point, so split points snap to ends and not the other
    // way round.
    for (int i = 0; i < n; ++i) {
        startV[i] = arr.findOrAddVertex(segments[i].p0);
        endV[i] = arr.findOrAddVertex(segments[i].p3);
    }
    QList<double> params;
    QList<int> verts;
    for (int i = 0; i < n; ++i) {
        const Arrangement::Segment& s = segments[i];
        Tol& sp = splits[i];
        std::sort(sp.begin(), sp.end());
        params.clear();
        verts.clear();
        params.append(0.0);
        verts.append(startV[i]);
        for (double t : sp) {
            params.append(t);
            verts.append(arr.findOrAddVertex(BezierPointAt(s, t)));
        }
        params.append(1.0);
        verts.append(endV[i]);
        for (int k = 0; k + 1 < params.size(); ++k) {
            const double u = params[k];
            const double v = params[k + 1];
            // The same crossing may have been recorded twice; equal parameters leave no piece
            // between them.
            if (v <= u) continue;
            const int a = verts[k];
            const int b = verts[k + 1];
            DBezier piece = BezierSubCurve(s, u, v);
            // With both ends snapped to one vertex, a line has collapsed. A curve may still be a
            // real closed loop and is kept if its control box is large enough.
            if (a == b && (s.isLine || BezierControlSize(piece) <= ArrangementTol::MinClosedPiece)) continue;
            // Snapping may have moved the ends, so the piece is pinned to the vertex positions to
            // make neighbours meet exactly; a line then needs its controls placed again.
            piece.p0 = arr.vertices[a].pos;
            piece.p3 = arr.vertices[b].pos;
            if (s.isLine) piece = LineBezier(piece.p0, piece.p3);
            arr.addEdge(piece, s.isLine, a, b, s.subpathIndex);
        }
    }
    for (int e = 0; e < arr.edges.size(); ++e) {
        const Rect2 box = GrownBox(arr.edges[e], ArrangementTol::Snap);
        arr.edgeTree.Insert(Point2(box.x, box.y), Point2(box.Right(), box.Bottom()), e);
    }
    lap("edges");

    arr.sortHalfEdges();
    lap("sort");
    arr.traceLoops();
    lap("loops");
    arr.buildFaces();
    lap("faces");
    arr.assignOwners(segments);
    lap("owners");
    qDebug().noquote() << "Arrangement build:" << laps.join(QStringLiteral(", "));
}
