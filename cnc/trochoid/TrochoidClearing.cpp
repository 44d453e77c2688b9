/*
 * Clears the material a circular loop cannot reach beyond its own radius, in a corner or in a
 * closed region, by cutting arcs that step outward from a centre until the outline is reached.
 * TrochoidCorner picks the way for a corner: a plain arc, a shrinking spiral, a trace along the
 * wall, or ring clearing through ClearTrochoidRegion. Ring clearing finds where a circle crosses
 * the outline, pairs the crossings into pockets, and recurses into each pocket with a larger
 * circle, tracing the outline between cuts. Loop radius, step size and the corner spans come from
 * the shared Trochoid() state, and a corner's spans are used up by the call that clears it.
 */
#include "cnc/trochoid/TrochoidClearing.h"

#include "cnc/ToolpathWriter.h"
#include "core/CurveFlattening.h"
#include "core/LineIntersections.h"
#include "geometry/PathRTree.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Measures by distance from the segment's start vertex without a sign, so p must already lie on
// the segment. A segment of no length gives 0 rather than a division by zero.
float FractionOn(const PathShape& path, int prim, const Point2& p)
{
    const Point2 a = path.verts()[path.prims()[prim].p0].pos;
    const Point2 b = path.verts()[path.prims()[prim].p1].pos;
    const float len = std::sqrt((b - a).LengthSquared());
    return len > 0.0f ? std::sqrt((p - a).LengthSquared()) / len : 0.0f;
}

Point2 StartVertex(const PathShape& path, int prim)
{
    return path.verts()[path.prims()[prim].p0].pos;
}
Point2 EndVertex(const PathShape& path, int prim)
{
    return path.verts()[path.prims()[prim].p1].pos;
}

void TraceForward(
    const PathShape& path, const PathPos& from, const PathPos& to, int flags, ToolpathWriter& writer)
{
    TracePathBetween(path, from.fraction, from.segment, to.fraction, to.segment, flags, writer);
}

// Cubic Bezier with a weight for each control point: a weight of 4 pulls the curve closer to that
// point than a weight of 1 does. Equal weights give the ordinary cubic.
Point2 RationalPoint(const Point2 (&P)[4], const float (&w)[4], float s)
{
    const float t = 1.0f - s;
    const float b[4] = { t * t * t, 3.0f * t * t * s, 3.0f * t * s * s, s * s * s };
    float den = 0.0f;
    Point2 num;
    for (int i = 0; i < 4; ++i) {
        num += P[i] * (w[i] * b[i]);
        den += w[i] * b[i];
    }
    return den != 0.0f ? num / den : P[0];
}

// Distance to the endless line through a and b, not to the piece between them. When a and b nearly
// coincide the line has no direction, so the distance to a is used.
float DistanceToChord(const Point2& p, const Point2& a, const Point2& b)
{
    const Point2 d = b - a;
    const float l = std::sqrt(d.LengthSquared());
    if (l < 1e-6f) return std::sqrt((p - a).LengthSquared());
    return std::fabs(d.Cross(p - a)) / l;
}

// One call of the region clearing: the state its rings share.
class RingClearing
{
public:
    RingClearing(const Point2& C, ToolpathWriter& writer, const PathShape& region)
        : C(C)
        , writer(writer)
        , region(region)
    {
    }

    PathPos ClearRingArc(
        int ring, float R, PathPos current, const PathPos& next, const PathPos& entry, const PathPos& exit);

    // Rings are numbered from 0 and recursion stops once ring + 1 reaches ringCount. ringCount,
    // spacing and farIndex describe the pocket being cleared at the moment, so they change while a
    // side pocket is worked and are put back afterwards.
    int ringCount = 0;
    float spacing = 0.0f;
    // The segment whose end vertex lies farthest from the centre, not the number of the vertex
    // itself.
    int farIndex = 0;
    // Borrowed, and must outlive the clearing. Its ids have to be segment numbers of region, since
    // they index it directly; when null, the return curve is not checked against the outline.
    const PathRTree* tree = nullptr;

private:
    // The first point is where the previous piece ended, so the tool already stands there.
    void EmitAfterFirst(const QList<Point2>& points)
    {
        for (qsizetype i = 1; i < points.size(); ++i)
            EmitAt(writer, points[i]);
    }
    // The trace is given the end of from's segment as its start. Within one segment no vertex lies
    // between the two positions, so TraceStart is left out and just the target is asked for.
    void TraceTo(const PathPos& from, const PathPos& to)
    {
        const int flags = TraceEnd | (from.segment != to.segment ? TraceStart : 0);
        TracePathBetween(region, 1.0f, from.segment, to.fraction, to.segment, flags, writer);
    }

    Point2 C;
    ToolpathWriter& writer;
    const PathShape& region;
};

// Cuts one arc across a pocket, from entry to exit, then swings back to entry and goes on into the
// pocket with larger rings. The outline between entry and exit must lie beyond R. current is where
// the tool stands and limits how far back the lead-in may start; next limits how far past exit the
// arc may run, so it stays short of the following pocket. Returns the position on the outline from
// which the caller must carry on.
PathPos RingClearing::ClearRingArc(
    int ring, float R, PathPos current, const PathPos& next, const PathPos& entry, const PathPos& exit)
{
    const TrochoidState& T = Trochoid();
    const float third = T.stepSize / 3.0f;
    const PathPos leadIn = AdvancePathPos(entry, current, third, region, false);
    TraceTo(current, leadIn);

    // The arc's crest lies at R from C, in the direction of the middle between entry and exit.
    const Point2 m = ((entry.point + exit.point) * 0.5f - C).Normalized();
    const Point2 A = C + m * R;
    Point2 tangent(m.y, -m.x);
    // The tangent is turned to point from the crest towards entry, so the same curve construction
    // serves outlines running either way round.
    float I = (entry.point - A).Dot(tangent);
    if (I < 0.0f) {
        tangent = -tangent;
        I = -I;
    }
    QList<Point2> pts;
    {
        // The weight of 4 draws the curve close to entry although it is just a control point. The
        // last control point lies on the tangent at the crest, as does the first one of the next
        // curve, so the two halves join there without a kink.
        const Point2 P[4] = { leadIn.point, entry.point, A + tangent * (0.5f * I), A };
        const float w[4] = { 1, 4, 1, 1 };
        FlattenRationalBezier(P, w, 0.00125f, pts);
        EmitAfterFirst(pts);
    }
    const float I2 = (exit.point - A).Dot(-tangent);
    const PathPos x1 = AdvancePathPos(exit, next, third, region, true);
    {
        const Point2 P[4] = { A, A - tangent * (0.5f * I2), exit.point, x1.point };
        const float w[4] = { 1, 1, 1, 1 };
        pts.clear();
        FlattenRationalBezier(P, w, 0.00125f, pts);
        EmitAfterFirst(pts);
    }
    const PathPos x2 = AdvancePathPos(x1, next, third, region, true);
    // The return curve, from past exit back to entry. It is first built without regard to the
    // outline, then checked against it and bent if it crosses.
    Point2 P[4] = { x1.point, x2.point, leadIn.point, entry.point };
    const float w[4] = { 1, 4, 4, 1 };
    pts.clear();
    FlattenRationalBezier(P, w, 0.00125f, pts);
    bool followOutline = false;
    PathPos moved;
    if (pts.size() > 5 && tree) {
        bool done = false;
        // The ends of the curve are left out because they touch the outline by design; for the
        // same reason the segments of x1 and entry are skipped below. The curve is rebuilt at the
        // first crossing found and is not searched again.
        for (qsizetype j = 3; j <= pts.size() - 3 && !done; ++j) {
            if (j + 1 >= pts.size()) break;
            QList<int> ids;
            tree->Query(Rect2::FromPoints(pts[j], pts[j + 1]), ids);
            for (int id : std::as_const(ids)) {
                if (id == x1.segment || id == entry.segment || id < 0 || id >= region.prims().size())
                    continue;
                Point2 hit;
                float t = 0.0f, u = 0.0f;
                if (!SegmentIntersection(
                        pts[j], pts[j + 1], StartVertex(region, id), EndVertex(region, id), hit, t, u))
                    continue;
                const PathPos H { id, u, hit };
                // A crossing beyond exit pulls the start of the curve in to the outline. Any other
                // crossing makes the curve end on the outline a little past it, and the rest of
                // the way to entry is traced along the outline.
                if (H.Position() > exit.Position()) {
                    P[1] = H.point;
                } else {
                    moved = AdvancePathPos(H, entry, third, region, true);
                    P[2] = H.point;
                    P[3] = moved.point;
                    followOutline = true;
                }
                pts.clear();
                FlattenRationalBezier(P, w, 0.00125f, pts);
                done = true;
                break;
            }
        }
    }
    EmitAfterFirst(pts);
    if (followOutline) TraceTo(moved, entry);
    PathPos result = entry;

    if (ring + 1 >= ringCount) return result;
    // The tool is back at entry, so the outline from entry to exit is still ahead of it. Each pair
    // of crossings with the larger circle bounds a pocket that reaches beyond it, and the last
    // pocket is limited by exit.
    const float R2 = R + spacing;
    QList<PathPos> hits;
    CircleHitsAlongPath(entry, exit, region, C, R2, hits);
    const int pairs = int(hits.size()) / 2;
    const int n = int(region.prims().size());
    for (int k = 0; k + 1 < hits.size(); k += 2) {
        const PathPos& nextHit = k + 2 < hits.size() ? hits[k + 2] : exit;
        bool holdsFar = true;
        // Where the circle splits the outline into several pockets, just the one with the farthest
        // vertex fits the current spacing. That vertex ends segment farIndex, hence position
        // farIndex + 1: with farIndex 4, a pocket from 3.5 to 6.25 holds position 5. When a is
        // greater than b the pocket runs over the outline's start.
        if (pairs > 1) {
            const float far = float(farIndex + 1);
            const float a = hits[k].Position(), b = hits[k + 1].Position();
            holdsFar = a <= b ? (far + 1e-6f > a && b + 1e-6f > far)
                              : (far + 1e-6f > a || b + 1e-6f > far || far - float(n) + 1e-6f > a);
        }
        if (!holdsFar) {
            // A side pocket gets its own ring count and spacing from its own depth. The old values
            // must be restored afterwards, as the remaining pockets and the callers up the
            // recursion still rely on them.
            const int keepCount = ringCount, keepFar = farIndex;
            const float keepSpacing = spacing;
            PathSpan stretch;
            stretch.SetStart(hits[k]);
            stretch.SetEnd(hits[k + 1]);
            const float D = std::sqrt(FarthestVertexInSpan(C, stretch, region, farIndex));
            const float depth = D - R2;
            // With stepSize 1 and minAdvance 0.1, a depth of 2.6 gives 2 rings 1.3 apart, which is
            // 0.3 too wide, so 3 rings about 0.87 apart are used; a depth of 2.1 stays at 2 rings
            // 1.05 apart. A count of 0 still cuts one arc, because the count is tested after
            // cutting.
            ringCount = int(depth / T.stepSize);
            if (ringCount > 0 && depth / float(ringCount) - T.stepSize > T.minAdvance) ++ringCount;
            spacing = ringCount > 0 ? depth / float(ringCount) : depth;
            result = ClearRingArc(0, R2, result, nextHit, hits[k], hits[k + 1]);
            ringCount = keepCount;
            farIndex = keepFar;
            spacing = keepSpacing;
        } else {
            result = ClearRingArc(ring + 1, R2, result, nextHit, hits[k], hits[k + 1]);
        }
    }
    return result;
}

} // namespace

// Walks the curve with the longest chord that passes: it tries the whole remainder and halves the
// parameter range until the curve's middle point lies within tolerance of the chord. Points are
// added to out, so a caller reusing a list must clear it first.
void FlattenRationalBezier(const Point2 (&P)[4], const float (&w)[4], float tolerance, QList<Point2>& out)
{
    out.append(P[0]);
    float s0 = 0.0f;
    Point2 current = P[0];
    for (int guard = 0; s0 + 1e-6f < 1.0f && guard < 100000; ++guard) {
        float s1 = 1.0f;
        Point2 end = P[3];
        while (true) {
            const float m = 0.5f * (s0 + s1);
            const Point2 M = RationalPoint(P, w, m);
            if (DistanceToChord(M, current, end) <= tolerance) break;
            s1 = m;
            end = M;
            // Stops halving once the piece is shorter than about 0.001 or the parameter hardly
            // moves, so a tight bend cannot hold the loop here.
            if ((M - current).LengthSquared() < 1e-6f || m <= s0 + 1e-6f) break;
        }
        out.append(end);
        current = end;
        s0 = s1;
    }
    out.append(P[3]);
}

// Solves the quadratic for where the line from p to q meets the circle, in double because the
// terms are squared and subtracted. For p (-2, 0), q (2, 0) and radius 1 about the origin it gives
// t 0.25 and 0.75, nearer p first. A circle that just touches gives one hit.
void SegmentCircleHits(
    const Point2& C, float r, const Point2& p, const Point2& q, int primitive, QList<PathPos>& hits)
{
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double fx = double(p.x) - C.x, fy = double(p.y) - C.y;
    const double a = dx * dx + dy * dy;
    if (a <= 0.0) return;
    const double b = 2.0 * (fx * dx + fy * dy);
    const double c = fx * fx + fy * fy - double(r) * r;
    const double disc = b * b - 4.0 * a * c;
    const auto keep = [&](double t) {
        // The start is left out and the end kept, so a crossing exactly on a vertex shared by two
        // segments is counted once. Counting it twice would upset the pairing of hits.
        if (t > 0.0 && t <= 1.0)
            hits.append({ primitive, float(t), Point2(float(p.x + t * dx), float(p.y + t * dy)) });
    };
    if (disc == 0.0) {
        keep(-b / (2.0 * a));
    } else if (disc > 0.0) {
        const double s = std::sqrt(disc);
        keep((-b - s) / (2.0 * a));
        keep((-b + s) / (2.0 * a));
    }
}

// Collects crossings in the order of travel from start to end, which is what lets callers take
// them in pairs. When both lie on one segment but start comes after end, the walk goes all the way
// round the outline.
void CircleHitsAlongPath(const PathPos& start, const PathPos& end, const PathShape& path,
    const Point2& centre, float radius, QList<PathPos>& hits)
{
    const int n = int(path.prims().size());
    if (n == 0) return;
    const auto piece = [&](int prim, float f0, const Point2& a, float f1, const Point2& b) {
        QList<PathPos> local;
        SegmentCircleHits(centre, radius, a, b, prim, local);
        for (PathPos& h : local) {
            // The hit's fraction is relative to the piece and is mapped back to the whole segment:
            // halfway along a piece from 0.2 to 0.6 becomes 0.4.
            h.fraction = f0 + h.fraction * (f1 - f0);
            hits.append(h);
        }
    };
    if (start.segment == end.segment && start.fraction <= end.fraction) {
        piece(start.segment, start.fraction, start.point, end.fraction, end.point);
        return;
    }
    if (start.fraction < 1.0f)
        piece(start.segment, start.fraction, start.point, 1.0f, EndVertex(path, start.segment));
    for (int i = (start.segment + 1) % n, guard = 0; i != end.segment && guard < n; i = (i + 1) % n, ++guard)
        piece(i, 0.0f, StartVertex(path, i), 1.0f, EndVertex(path, i));
    if (end.fraction > 0.0f)
        piece(end.segment, 0.0f, StartVertex(path, end.segment), end.fraction, end.point);
}

// Moves x along the outline from one position towards another without passing the limit. It may
// stop earlier: halfway to the limit when that is close, or at a vertex where the outline turns
// too sharply.
PathPos AdvancePathPos(
    const PathPos& from, const PathPos& limit, float x, const PathShape& path, bool forward)
{
    const int n = int(path.prims().size());
    PathPos result = from;
    if (n == 0) return result;
    if (from.segment == limit.segment) {
        const float d = std::sqrt((limit.point - from.point).LengthSquared());
        // With less than twice x left, half the gap is taken, so that two steps made towards each
        // other from both ends do not cross.
        if (d < 2.0f * x) {
            result.point = (from.point + limit.point) * 0.5f;
        } else {
            const Point2 dir = PrimDirection(path, from.segment);
            result.point = from.point + dir * (forward ? x : -x);
        }
        result.fraction = FractionOn(path, result.segment, result.point);
        return result;
    }
    const Point2 target = forward ? EndVertex(path, from.segment) : StartVertex(path, from.segment);
    const float l = std::sqrt((target - from.point).LengthSquared());
    if (l * l > x * x) {
        const Point2 dir = (target - from.point) / l;
        result.point = from.point + dir * x;
        result.fraction = FractionOn(path, result.segment, result.point);
        return result;
    }
    if (l * l == x * x) {
        result.point = target;
        result.fraction = forward ? 1.0f : 0.0f;
        return result;
    }
    const Point2 firstDir = l > 0.0f ? (target - from.point) / l : PrimDirection(path, from.segment);
    const TrochoidState& T = Trochoid();
    // a is the cosine of half the angle spanned by a chord that strays 0.01 from a circle of
    // loopRadius, and c the cosine of the whole angle. Segments that turn no more than that count
    // as one smooth curve: a loopRadius of 5 gives 0.998 and about 0.992, or some 7 degrees. The
    // turn is measured against the first direction, so small bends add up.
    const float a = T.loopRadius > 0.0f ? (T.loopRadius - 0.01f) / T.loopRadius : 0.0f;
    const float c = 2.0f * a * a - 1.0f;
    float u = l;
    result.point = target;
    result.fraction = forward ? 1.0f : 0.0f;
    int seg = from.segment;
    for (int guard = 0; guard < n; ++guard) {
        seg = forward ? (seg + 1) % n : (seg + n - 1) % n;
        if (seg == limit.segment) break;
        const Point2 dir = PrimDirection(path, seg);
        if (std::fabs(dir.Dot(firstDir)) < c) return result;
        result.segment = seg;
        const Point2 nearV = forward ? StartVertex(path, seg) : EndVertex(path, seg);
        const Point2 farV = forward ? EndVertex(path, seg) : StartVertex(path, seg);
        const float len = std::sqrt((farV - nearV).LengthSquared());
        if (x < u + len) {
            result.point = nearV + (farV - nearV) * (len > 0.0f ? (x - u) / len : 0.0f);
            result.fraction = FractionOn(path, seg, result.point);
            return result;
        }
        u += len;
        result.point = farV;
        result.fraction = forward ? 1.0f : 0.0f;
    }
    if (seg != limit.segment) return result;
    // On the limit's own segment the rest of the step is taken if it fits before the limit;
    // otherwise the result lies halfway between the segment's near vertex and the limit.
    const Point2 w = forward ? StartVertex(path, limit.segment) : EndVertex(path, limit.segment);
    const float dl = std::sqrt((limit.point - w).LengthSquared());
    result.segment = limit.segment;
    if (x < u + dl && dl > 0.0f)
        result.point = w + (limit.point - w) * ((x - u) / dl);
    else
        result.point = (w + limit.point) * 0.5f;
    result.fraction = FractionOn(path, result.segment, result.point);
    return result;
}

// Returns the squared distance and sets index to the segment whose end vertex is farthest. The end
// vertex of the span's last segment lies outside the span and is not tested. A span within one
// segment has no vertex, giving 0 and its start segment.
float FarthestVertexInSpan(const Point2& point, const PathSpan& span, const PathShape& path, int& index)
{
    const int n = int(path.prims().size());
    float best = 0.0f;
    index = span.startSegment;
    if (n == 0) return best;
    const auto test = [&](int i) {
        if (i < 0 || i >= n) return;
        const float sq = (EndVertex(path, i) - point).LengthSquared();
        if (sq > best) {
            best = sq;
            index = i;
        }
    };
    if (span.endSegment < span.startSegment) {
        for (int i = span.startSegment; i < n; ++i)
            test(i);
        for (int i = 0; i < span.endSegment; ++i)
            test(i);
    } else {
        for (int i = span.startSegment; i < span.endSegment; ++i)
            test(i);
    }
    return best;
}

// Clears what lies between the outline and a first ring of radius l. TrochoidCorner measures depth
// from loopRadius - 0.75 stepSize, which is exactly one stepSize inside that ring. Mode 1 has its
// search tree built here; modes 0 and 2 use the given one if there is one.
void ClearTrochoidRegion(const Point2& C, const PathSpan& span, int mode, float depth, int farIndex,
    ToolpathWriter& writer, const PathShape& region, const PathRTreeHolder& treeHolder)
{
    const TrochoidState& T = Trochoid();
    if (region.prims().isEmpty() || !(T.stepSize > 0.0f)) return;
    const float l = T.loopRadius + 0.25f * T.stepSize;
    RingClearing rings(C, writer, region);
    rings.farIndex = farIndex;
    // Rounding the count up keeps the spacing at or below stepSize.
    if (mode == 2) {
        rings.ringCount = std::max(1, int(std::ceil(depth / T.stepSize)));
        rings.spacing = depth / float(rings.ringCount);
    } else {
        // What is left beyond the first ring is divided evenly. With stepSize 1, minAdvance 0.1
        // and depth 3.5, d is 2.5 and 2 steps of 1.25 are too wide, so 3 steps of about 0.83 are
        // used and ringCount is 4. Since numbering starts at 1 below, that cuts 3 arcs.
        const float d = depth - T.stepSize;
        const int u = int(d / T.stepSize);
        if (u > 0) {
            rings.spacing = d / float(u);
            rings.ringCount = u + 1;
            if (rings.spacing - T.stepSize > T.minAdvance) {
                rings.spacing = d / float(u + 1);
                rings.ringCount = u + 2;
            }
        } else {
            rings.spacing = std::max(d, 0.0f);
            rings.ringCount = 2;
        }
    }
    QList<PathPos> hits;
    CircleHitsAlongPath(span.StartPos(), span.EndPos(), region, C, l, hits);
    // The span must leave the circle as often as it comes back to it. If the hits cannot be
    // paired, the function returns before writing any move.
    if (hits.isEmpty() || hits.size() % 2 != 0) {
        span.DebugPrint();
        return;
    }
    const PathPos moved = AdvancePathPos(span.StartPos(), hits[0], 0.25f * T.stepSize, region, true);
    TraceForward(region, span.StartPos(), moved,
        TraceEnd | (mode == 2 && span.startSegment != moved.segment ? TraceStart : 0), writer);

    // Declared at this level so that a tree built here lives until the last ring is cut; rings
    // holds a bare pointer to it.
    std::shared_ptr<PathRTree> own;
    const PathRTree* tree = (mode == 0 || mode == 2) ? treeHolder.get() : nullptr;
    if (!tree) {
        own = std::make_shared<PathRTree>(8);
        const int n = int(region.prims().size());
        if (mode == 2) {
            for (int i = 0; i < n; ++i)
                own->Insert(StartVertex(region, i), EndVertex(region, i), i);
        } else {
            // Just the segments strictly between the span's first and last go in, wrapping past
            // the outline's end when the span does.
            int i = span.startSegment + 1;
            for (int guard = 0; guard < n; ++guard, ++i) {
                if (i >= n) {
                    if (span.endSegment >= span.startSegment) break;
                    i = 0;
                }
                if (i == span.endSegment) break;
                own->Insert(StartVertex(region, i), EndVertex(region, i), i);
            }
        }
        tree = own.get();
    }
    rings.tree = tree;

    PathPos current = moved;
    // Each pocket starts from where the previous one left the tool, so the outline between them is
    // traced without a gap.
    for (qsizetype k = 0; k + 1 < hits.size(); k += 2) {
        const PathPos next = k + 2 < hits.size() ? hits[k + 2] : span.EndPos();
        current = rings.ClearRingArc(1, l, current, next, hits[k], hits[k + 1]);
    }
    const PathPos end = span.EndPos();
    TracePathBetween(region, 1.0f, current.segment, end.fraction, end.segment,
        TraceEnd | (current.segment != end.segment ? TraceStart : 0), writer);
}

// Handles one corner of a row. The loop's centre is the writer's current position unless corner
// names a vertex of centre. With arcOnly just the arc between the angles is written, and neither
// wall nor spans are needed.
void TrochoidCorner(float fromAngle, float toAngle, int segments, ToolpathWriter& writer,
    const PathShape* centre, PathShape* wall, int row, int corner, bool arcOnly,
    const PathRTreeHolder& treeHolder)
{
    TrochoidState& T = Trochoid();
    Point2 C(writer.vert.x, writer.vert.y);
    if (corner >= 0 && centre && !centre->prims().isEmpty())
        C = StartVertex(*centre, std::min(corner, int(centre->prims().size()) - 1));
    const float R = T.loopRadius;
    const auto loopPoint
        = [&](const Point2& c, float r, float a) { return c + Point2(r * std::cos(a), r * std::sin(a)); };
    if (arcOnly) {
        // The margin of a tenth of a step avoids a point almost on toAngle. At 10 degrees a step,
        // 0 to 90 gives points at 0 to 80; the reversed loop from 90 to 0 starts one step in and
        // gives 80 to 10.
        const float s = 2.0f * Pi / float(std::max(segments, 1));
        if (!T.reverseLoops) {
            for (float a = fromAngle; a + 0.1f * s < toAngle; a += s)
                EmitAt(writer, loopPoint(C, R, a));
        } else {
            for (float a = fromAngle - s; a - 0.1f * s > toAngle; a -= s)
                EmitAt(writer, loopPoint(C, R, a));
        }
        return;
    }
    if (!wall || wall->prims().isEmpty()) return;
    // next links the spans of one corner into a ring by index. A span linked to itself stands
    // alone, and -1 marks one already used, so a second call for the same corner finds nothing and
    // writes nothing.
    QList<PathSpan>& spans = T.cornerSpans;
    int pIndex = -1;
    for (int i = 0; i < spans.size(); ++i)
        if (spans[i].next != -1 && spans[i].row == row && spans[i].corner == corner) {
            pIndex = i;
            break;
        }
    if (pIndex < 0) return;
    QList<PathSpan> chain;
    if (spans[pIndex].next != pIndex) {
        chain.append(spans[pIndex]);
        int k = spans[pIndex].next;
        // Each span is copied before its link is cut, and its link is read before it is
        // overwritten. The guard ends the walk if the links do not lead back to the first span.
        for (int guard = 0; k >= 0 && k != pIndex && k < spans.size() && guard < spans.size(); ++guard) {
            chain.append(spans[k]);
            const int nextK = spans[k].next;
            spans[k].next = -1;
            k = nextK;
        }
    }
    spans[pIndex].next = -1;
    PathSpan L = spans[pIndex];
    const float H = T.reverseLoops ? fromAngle - toAngle : toAngle - fromAngle;
    const int wallPrims = int(wall->prims().size());
    float N = 0.0f;
    int farIndex = 0;
    bool bisector = false;
    if (chain.size() < 2) {
        // A span whose ends lie on neighbouring segments, or on the last and first of a closed
        // wall, encloses a single vertex and is treated as a plain corner of two straight walls.
        const int t = std::abs(L.startSegment - L.endSegment);
        bisector = t == 1 || (wall->IsClosed() && t == wallPrims - 1);
        if (!bisector) N = FarthestVertexInSpan(C, L, *wall, farIndex);
    } else {
        for (qsizetype i = 1; i < chain.size(); ++i)
            N = std::max(
                { N, (chain[i].startPoint - C).LengthSquared(), (chain[i].endPoint - C).LengthSquared() });
    }

    if (bisector) {
        const float Hp = H > Pi ? 2.0f * Pi - H : H;
        // The tangents to the loop at both angles meet at R / Q from its centre, which is the
        // corner point. For a quarter turn Q is about 0.707 and R 5 gives h about 7.07. Near a
        // half turn the tangents are parallel and never meet, so nothing is written.
        const float Q = std::cos(0.5f * Hp);
        if (!(std::fabs(Q) > 1e-6f)) return;
        const float h = R / Q;
        const float O = h - (R - 0.75f * T.stepSize);
        int n = int(O / T.stepSize);
        if (O > T.stepSize && n > 0 && O / float(n) - T.stepSize > T.minAdvance) ++n;
        const float beta = (fromAngle + toAngle) * 0.5f;
        const Point2 bdir(std::cos(beta), std::sin(beta));
        if (n > 0) {
            Point2 c = C;
            float radius = R;
            // Over n loops the centre moves by h along the bisector while the radius shrinks from
            // R to 0, both a little at each point. As they change in proportion, the loop keeps
            // touching both walls as it nears the corner.
            for (int k = 1; k <= n; ++k) {
                // Smaller loops may need a different number of points, so the steps below are
                // divided by m and each full loop advances h / n and loses R / n whatever m is.
                const int m = k == 1 ? segments : TrochoidLoopSegments(radius + T.toolRadius);
                const int points = m + (k == n ? 1 : 0);
                float a = fromAngle;
                const float turn = (T.reverseLoops ? -2.0f : 2.0f) * Pi / float(m);
                for (int j = 0; j < points; ++j) {
                    const Point2 dir(std::cos(a), std::sin(a));
                    // The last loop ends as soon as its direction turns into the corner, and the
                    // tool then goes straight to the corner point. The first point is exempt
                    // because it lies right on that boundary.
                    if (k == n && j > 0 && dir.Dot(bdir) > Q) break;
                    EmitAt(writer, c + dir * radius);
                    c += bdir * ((h / float(n)) / float(m));
                    a += turn;
                    radius -= R / float(n * m);
                }
            }
        }
        EmitAt(writer, C + bdir * h);
        if (T.side == 1) EmitAt(writer, loopPoint(C, R, toAngle));
        return;
    }

    // If the last written point already lies past the span's start along the wall, it is dropped
    // together with its line, so that the tool does not run back. A span starting at the very end
    // of a segment takes its direction from the following one.
    if (T.halfCircle) {
        int seg = L.startSegment;
        if (L.startFraction >= 1.0f - 1e-6f) seg = (seg + 1) % wallPrims;
        const Point2 dir = PrimDirection(*wall, seg);
        Toolpath* tp = writer.path();
        if (tp && !tp->verts.isEmpty()) {
            const ToolpathVert& last = tp->verts.last();
            if ((Point2(last.x, last.y) - L.startPoint).Dot(dir) > 0.0f) {
                tp->verts.removeLast();
                if (!tp->lines.isEmpty()) tp->lines.removeLast();
            }
        }
    }
    // Too shallow for a ring of its own: the wall is simply followed. In a chain the trace runs to
    // the end of the next span and resumes from that span's start, leaving out the wall between
    // them.
    const float O = std::sqrt(N) - (R - 0.75f * T.stepSize);
    if (O < T.minAdvance + T.stepSize) {
        PathPos from = L.StartPos();
        for (qsizetype i = 1; i < chain.size(); ++i) {
            TraceForward(*wall, from, chain[i].EndPos(), TraceEnd, writer);
            from = chain[i].StartPos();
        }
        TraceForward(*wall, from, L.EndPos(), TraceEnd, writer);
        return;
    }
    if (chain.size() < 2) {
        ClearTrochoidRegion(C, L, 0, O, farIndex, writer, *wall, treeHolder);
        return;
    }
    // A closed region from the chain: each span's stretch of wall, bridged
    // from one span's end back to the next one's start.
    PathShape region;
    QList<Point2> pts;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const PathSpan& P = chain[i];
        const PathSpan& X = chain[(i + 1) % chain.size()];
        pts.append(P.startPoint);
        if (P.startFraction < 1.0f) pts.append(EndVertex(*wall, P.startSegment));
        for (int s = (P.startSegment + 1) % wallPrims, guard = 0; s != X.endSegment && guard < wallPrims;
             s = (s + 1) % wallPrims, ++guard)
            pts.append(EndVertex(*wall, s));
        if (X.endFraction > 0.0f) pts.append(X.endPoint);
        if (i + 1 < chain.size()) {
            // Both control points lie on the wall, a step in from either end, so the bridge leaves
            // and rejoins along the wall instead of at a sharp angle.
            const PathPos c1 = AdvancePathPos(X.EndPos(), X.StartPos(), T.stepSize, *wall, true);
            const PathPos c2 = AdvancePathPos(X.StartPos(), X.EndPos(), T.stepSize, *wall, false);
            QList<Point2> bridge;
            FlattenBezier(X.endPoint, c1.point, c2.point, X.startPoint, 0.01f, bridge);
            for (qsizetype k = 1; k < bridge.size(); ++k)
                pts.append(bridge[k]);
        }
    }
    for (const Point2& p : std::as_const(pts)) {
        // Equal neighbours are dropped, since a segment of no length has no direction.
        if (!region.verts().isEmpty() && region.verts().last().pos == p) continue;
        region.AddVert(p);
    }
    const int nv = int(region.verts().size());
    if (nv < 3) return;
    for (int i = 0; i < nv; ++i)
        region.AddPrim(Prim::Line, i, (i + 1) % nv);
    const int np = int(region.prims().size());
    // The span covers the whole new outline, including the closing line from the last vertex back
    // to the first.
    PathSpan whole;
    whole.startSegment = 0;
    whole.startFraction = 0.0f;
    whole.startPoint = StartVertex(region, 0);
    whole.endSegment = np - 1;
    whole.endFraction = 1.0f;
    whole.endPoint = EndVertex(region, np - 1);
    float bestSq = -1.0f;
    int far = 0;
    // The closing line is skipped because its end is vertex 0, where the span starts.
    for (int i = 0; i + 1 < np; ++i) {
        const float sq = (EndVertex(region, i) - C).LengthSquared();
        if (sq > bestSq) {
            bestSq = sq;
            far = i;
        }
    }
    const float depth = std::sqrt(std::max(bestSq, 0.0f)) - (R - 0.75f * T.stepSize);
    // Mode 1 and no tree: segment numbers here belong to the new region, so a tree made for the
    // wall would not match them.
    ClearTrochoidRegion(C, whole, 1, depth, far, writer, region, nullptr);
}
