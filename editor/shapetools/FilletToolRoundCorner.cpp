// The fillet tool's general case: a corner where a curve meets, or where the
// radius does not fit between the two lines. Both sides of the corner are
// offset by the radius towards the inside of the turn, primitive by
// primitive, until an offset segment of one side crosses one of the other;
// the crossing is the centre of the fillet.
#include "editor/shapetools/FilletTool.h"

#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/LineIntersections.h"
#include "editor/ToolHelpers.h"
#include "shapes/PathShape.h"
#include "undo/UndoReplaceShapes.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

namespace {

// A short straight stretch of a primitive together with its copy moved sideways by the radius. t0
// and t1 are the primitive's parameters at its two ends; in a backward chain t0 is the larger one.
struct OffsetSegment
{
    Point2 sourceStart, sourceEnd;
    Point2 offsetStart, offsetEnd;
    float t0 = 0, t1 = 0;
    int source = -1;
};

// A line or cubic in world coordinates. A line also fills all four points, the inner two repeating
// its ends, so that ends can be read from p[0] and p[3] for both kinds.
struct WorldPrim
{
    bool cubic = false;
    Point2 p[4];
};

WorldPrim World(const PathShape& path, const Matrix2& world, int index)
{
    const Prim& pr = path.prims()[index];
    const QList<Vert>& V = path.verts();
    WorldPrim w;
    w.cubic = pr.type == Prim::Bezier;
    w.p[0] = world.Map(V[pr.p0].pos);
    w.p[3] = world.Map(V[pr.p1].pos);
    w.p[1] = w.cubic ? world.Map(V[pr.p0].c0) : w.p[0];
    w.p[2] = w.cubic ? world.Map(V[pr.p1].c1) : w.p[3];
    return w;
}

// Unit normal to the right of the direction with y pointing up: (1,0) gives (0,-1).
Point2 RightNormal(const Point2& d)
{
    return Point2(d.y, -d.x).Normalized();
}

// Appends the primitive's offset segments to the chain.
void OffsetPrimitive(const PathShape& path, const Matrix2& world, int index, float radius, bool rightTurn,
    bool backward, QList<OffsetSegment>& chain)
{
    const WorldPrim w = World(path, world, index);
    // Moves towards the inside of the turn. Walking forward through a right turn, the inside lies
    // to the right, so the distance is positive; walking backward through the same corner it lies
    // to the left, so the sign flips. Left turns are the mirror image.
    const float distance = rightTurn == backward ? -radius : radius;
    QList<CurveSample> samples;
    samples.append({ w.p[0].x, w.p[0].y, 0.0f });
    if (w.cubic) SampleCubicWithParameter(w.p[0], w.p[1], w.p[2], w.p[3], 0.0004f, true, 0.0f, 1.0f, samples);
    samples.append({ w.p[3].x, w.p[3].y, 1.0f });
    // Both chains have to lead away from the corner, so that their last segments are the farthest
    // ones, as ChainGap expects.
    if (backward) std::reverse(samples.begin(), samples.end());
    const auto normalAt = [&](float t, float towards) {
        Point2 d = BezierTangent(w.p[0], w.p[1], w.p[2], w.p[3], t);
        // The tangent vanishes where a control point sits on its end point; a tenth of the way to
        // the other end it has a usable direction.
        if (d.Length() < 1e-4f) d = BezierTangent(w.p[0], w.p[1], w.p[2], w.p[3], t + (towards - t) / 10);
        if (backward) d = -d;
        return RightNormal(d);
    };
    for (int k = 0; k + 1 < samples.size(); ++k) {
        const Point2 a(samples[k].x, samples[k].y), b(samples[k + 1].x, samples[k + 1].y);
        OffsetSegment s;
        s.sourceStart = a;
        s.sourceEnd = b;
        s.t0 = samples[k].t;
        s.t1 = samples[k + 1].t;
        s.source = index;
        // A curve takes its normal from the tangent at each sample instead of from the chord, so
        // that neighbouring offset segments normally join without gaps.
        const Point2 na = w.cubic ? normalAt(s.t0, s.t1) : RightNormal(b - a);
        const Point2 nb = w.cubic ? normalAt(s.t1, s.t0) : RightNormal(b - a);
        s.offsetStart = a + na * distance;
        s.offsetEnd = b + nb * distance;
        chain.append(s);
    }
}

// Distance between the outermost segments of the two chains. It steers how far EvaluateRoundCorner
// extends them; an empty chain counts as endlessly far away.
float ChainGap(const QList<OffsetSegment>& a, const QList<OffsetSegment>& b)
{
    if (a.isEmpty() || b.isEmpty()) return 1e30f;
    return SegmentGap(a.last().offsetStart, a.last().offsetEnd, b.last().offsetStart, b.last().offsetEnd);
}

// The parameter of the curve point nearest to p.
float ParamOnPrimitive(const WorldPrim& w, const Point2& p)
{
    if (!w.cubic) {
        const Point2 d = w.p[3] - w.p[0];
        // Clamped, so a point beyond an end gives that end; a line without length gives 0.
        return d.LengthSquared() > 0 ? std::clamp((p - w.p[0]).Dot(d) / d.LengthSquared(), 0.0f, 1.0f) : 0.0f;
    }
    float best = 0, bestD = 1e30f;
    // Tries 201 evenly spaced points, so the parameter is exact only to about 0.005. At equal
    // distance the smaller parameter wins.
    for (int k = 0; k <= 200; ++k) {
        const float t = k / 200.0f;
        const float d = (BezierPoint(w.p[0], w.p[1], w.p[2], w.p[3], t) - p).LengthSquared();
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    return best;
}

// The part of the primitive from t0 to t1 (t0 < t1), as four points.
WorldPrim Part(const WorldPrim& w, float t0, float t1)
{
    WorldPrim out = w;
    const auto lerp = [](const Point2& a, const Point2& b, float t) { return Point2::Lerp(a, b, t); };
    // De Casteljau split at t: both halves keep the curve's exact shape and share the point g. All
    // points are computed before left and right are written.
    const auto split = [&](const WorldPrim& c, float t, WorldPrim& left, WorldPrim& right) {
        const Point2 a = lerp(c.p[0], c.p[1], t), b = lerp(c.p[1], c.p[2], t), d = lerp(c.p[2], c.p[3], t);
        const Point2 e = lerp(a, b, t), f = lerp(b, d, t), g = lerp(e, f, t);
        left = c;
        right = c;
        left.p[1] = a;
        left.p[2] = e;
        left.p[3] = g;
        right.p[0] = g;
        right.p[1] = f;
        right.p[2] = d;
    };
    if (!w.cubic) {
        out.p[0] = out.p[1] = lerp(w.p[0], w.p[3], t0);
        out.p[3] = out.p[2] = lerp(w.p[0], w.p[3], t1);
        return out;
    }
    WorldPrim left, right;
    split(w, t0, left, right);
    if (t1 >= 1.0f) return right;
    // The second cut falls on the remaining right part, so t1 must be rescaled to it. For 0.2 to
    // 0.6 this is 0.4 / 0.8 = 0.5. When t0 is 1 nothing remains, and the test avoids dividing by
    // zero.
    const float t = t0 < 1.0f ? (t1 - t0) / (1.0f - t0) : 0.0f;
    split(right, t, left, out);
    return left;
}

} // namespace

// Grows a chain of offset segments on each side of the corner until they cross. On success it
// leaves the two primitives, their split parameters, the turn and the centre in members that
// BuildRoundCorner reads; on failure these members stay as they were.
int FilletTool::EvaluateRoundCorner(Shape* shape, int v, float radius)
{
    // Written as a negation so that NaN is refused along with zero and negative radii; a concave
    // fillet exists only in the two-line case.
    if (!IsCornerCapable(shape) || !(radius > 0.0f)) return NothingToDo;
    PathShape* path = shape->GetPath();
    if (!path || path->prims().size() < 2 || path->verts().size() < 2) return NothingToDo;
    const QList<Prim>& P = path->prims();
    const int n = int(P.size());
    const bool closed = path->IsClosed();
    int i = -1;
    for (int k = 0; k < n && i < 0; ++k) {
        if (P[k].p0 == v) i = k;
    }
    // The last vertex of an open path starts no primitive, so there is no second side to round
    // towards.
    if (i < 0) return LinesTooShort;
    int b = i - 1;
    if (b < 0) {
        if (!closed) return LinesTooShort;
        b = n - 1;
    }
    const Matrix2 world = shape->GetWorldTransform();
    const WorldPrim wb = World(*path, world, b), wi = World(*path, world, i);
    const Point2 corner = wi.p[0];
    // For a curve the turn is judged from a point 15 percent away from the corner, which still
    // works where the tangent at the corner itself vanishes.
    const Point2 before = wb.cubic ? BezierPoint(wb.p[0], wb.p[1], wb.p[2], wb.p[3], 0.85f) : wb.p[0];
    const Point2 after = wi.cubic ? BezierPoint(wi.p[0], wi.p[1], wi.p[2], wi.p[3], 0.15f) : wi.p[3];
    const Point2 d1 = corner - before, d2 = after - corner;
    // A negative cross product is a right turn: (1,0) followed by (0,-1) gives -1.
    const bool right = d1.x * d2.y - d1.y * d2.x < 0;
    QList<OffsetSegment> forward, backward;
    OffsetPrimitive(*path, world, i, radius, right, false, forward);
    OffsetPrimitive(*path, world, b, radius, right, true, backward);
    // Counts the primitives in both chains together. Kept at n or below, it stops the chains from
    // running round a closed path and taking in the same primitive twice.
    int used = 2;
    int nextForward = i + 1, nextBackward = b - 1;
    for (;;) {
        // The backward chain grows while the two ends are less than a diameter apart. At the start
        // of an open path it cannot go on, and the search continues with what it has.
        while (used < n && ChainGap(forward, backward) < 2 * radius) {
            if (nextBackward < 0) {
                if (!closed) break;
                nextBackward += n;
            }
            OffsetPrimitive(*path, world, nextBackward--, radius, right, true, backward);
            ++used;
        }
        for (const OffsetSegment& f : forward) {
            for (const OffsetSegment& g : backward) {
                if (f.source == g.source) continue;
                const Rect2 fb = Rect2::FromPoints(f.offsetStart, f.offsetEnd);
                const Rect2 gb = Rect2::FromPoints(g.offsetStart, g.offsetEnd);
                // Cheap rejection by bounding boxes before the exact intersection, with a small
                // margin for flat boxes and rounding.
                if (!fb.Intersects(gb, 1e-4f)) continue;
                Point2 x;
                if (!SegmentIntersection(f.offsetStart, f.offsetEnd, g.offsetStart, g.offsetEnd, x)) continue;
                const auto along = [](const OffsetSegment& s, const Point2& q) {
                    const Point2 d = s.offsetEnd - s.offsetStart;
                    return d.LengthSquared() > 0 ? (q - s.offsetStart).Dot(d) / d.LengthSquared() : 0.0f;
                };
                const WorldPrim sf = World(*path, world, f.source), sg = World(*path, world, g.source);
                roundForward = f.source;
                roundBackward = g.source;
                // On a line the offset runs parallel to the source, so the share along it carries
                // over directly: 5 along a line of 20 gives 0.25, and backward, where t runs from
                // 1 to 0, gives 0.75. On a curve the offset stretches or shrinks, so the nearest
                // point is searched for.
                roundForwardT = sf.cubic ? ParamOnPrimitive(sf, x) : f.t0 + (f.t1 - f.t0) * along(f, x);
                roundBackwardT = sg.cubic ? ParamOnPrimitive(sg, x) : g.t0 + (g.t1 - g.t0) * along(g, x);
                rightTurn = right;
                previewCentre = x;
                // The general case sets no preview angles, so the arc preview of the plain fillet
                // has to stay off; ModifiersChanged draws the built outline instead.
                vertexPreview = false;
                hovered = shape;
                return CanApply;
            }
        }
        // Gives up when every primitive is in use or the ends have drifted more than ten radii
        // apart. Otherwise each round adds one forward primitive, so the loop always ends.
        if (used >= n || ChainGap(forward, backward) > 10 * radius) return LinesTooShort;
        if (nextForward >= n) {
            if (!closed) return LinesTooShort;
            nextForward -= n;
        }
        OffsetPrimitive(*path, world, nextForward++, radius, right, false, forward);
        ++used;
    }
}

// Replaces the whole shape by the rebuilt copy, unlike the plain fillet, which edits the path at
// one corner.
UndoNode* FilletTool::ApplyRoundCorner(Shape* shape)
{
    PathShape* copy = BuildRoundCorner(shape);
    if (!copy) return nullptr;
    return new UndoReplaceShapes(
        { shape }, { copy }, QCoreApplication::translate("FilletTool", "Round Corner"));
}

// Depends on the members left by the latest successful EvaluateRoundCorner, which must have run on
// this same shape with the same radius. The original is only read.
PathShape* FilletTool::BuildRoundCorner(Shape* shape) const
{
    const float radius = Radius();
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path || !(radius > 0.0f) || shape->GetType() != ShapeType::Path) return nullptr;
    const QList<Prim>& P = path->prims();
    const int n = int(P.size());
    // Guards against indices left at -1 or lying beyond this path's primitives.
    if (roundForward < 0 || roundForward >= n || roundBackward < 0 || roundBackward >= n) return nullptr;
    const bool closed = path->IsClosed();
    const Matrix2 world = shape->GetWorldTransform();
    const Matrix2 inverse = world.Inverted();
    // The new outline as world segments, from the forward primitive's split
    // point round to the backward one's, then the arc back.
    QList<WorldPrim> segments;
    // Keeps the far part of each primitive: the forward one from its split to its end, the
    // backward one from its start to its split. Whatever lies between the two splits on the
    // corner's side is dropped.
    const WorldPrim f = Part(World(*path, world, roundForward), roundForwardT, 1.0f);
    const WorldPrim b = Part(World(*path, world, roundBackward), 0.0f, roundBackwardT);
    QList<WorldPrim> head, tail;
    if (closed) {
        segments.append(f);
        for (int k = (roundForward + 1) % n; k != roundBackward; k = (k + 1) % n)
            segments.append(World(*path, world, k));
        segments.append(b);
    } else {
        // In an open path the side before the corner must have the lower index, or there would be
        // no head and tail to join.
        if (roundBackward >= roundForward) return nullptr;
        for (int k = 0; k < roundBackward; ++k)
            head.append(World(*path, world, k));
        head.append(b);
        tail.append(f);
        for (int k = roundForward + 1; k < n; ++k)
            tail.append(World(*path, world, k));
    }
    const Point2 P2 = b.p[3], P1 = f.p[0];
    const Point2 c = previewCentre;
    float start = std::atan2(P2.y - c.y, P2.x - c.x);
    float end = std::atan2(P1.y - c.y, P1.x - c.x);
    constexpr float pi = std::numbers::pi_v<float>;
    // The sweep has to follow the turn, clockwise for a right turn. Heading west and turning
    // north, the arc starts at -90 degrees and ends at 180; taking off a full circle gives -180, a
    // quarter turn instead of three quarters the wrong way.
    if (rightTurn) {
        while (end > start)
            end -= 2 * pi;
    } else {
        while (end < start)
            end += 2 * pi;
    }
    QList<Point2> arc;
    const int count = AppendArcBeziers(c, radius, start, end, arc);
    if (count <= 0) return nullptr;
    QList<WorldPrim> arcs;
    for (int s = 0; s < count; ++s) {
        WorldPrim w;
        w.cubic = true;
        // The arc comes as four points for each cubic, and these are copied over one by one.
        for (int k = 0; k < 4; ++k)
            w.p[k] = arc[4 * s + k];
        arcs.append(w);
    }
    // Pin the arc's ends to the split points.
    arcs.first().p[0] = P2;
    arcs.last().p[3] = P1;
    QList<WorldPrim> all;
    if (closed) {
        // The kept outline runs from the forward split round to the backward one, and the arc
        // closes the ring.
        all = segments + arcs;
    } else {
        all = head + arcs + tail;
    }
    // The clone supplies everything but the geometry. It keeps the shape's transform, which is why
    // all points below go through the inverse.
    auto* copy = static_cast<PathShape*>(shape->Clone(nullptr));
    QList<Vert> verts;
    QList<Prim> prims;
    for (int s = 0; s < all.size(); ++s) {
        const WorldPrim& w = all[s];
        // Only the first segment adds its own start; each later one begins at the vertex that the
        // previous one ended on.
        if (s == 0) verts.append(Vert(inverse.Map(w.p[0])));
        const int from = int(verts.size()) - 1;
        const bool last = s + 1 == all.size();
        int to = -1;
        // The last segment of a closed path returns to vertex 0 instead of adding a duplicate:
        // five segments make five vertices when closed and six when open.
        if (last && closed) {
            to = 0;
        } else {
            verts.append(Vert(inverse.Map(w.p[3])));
            to = int(verts.size()) - 1;
        }
        if (w.cubic) {
            // Control points live on the vertices, c0 for the curve that leaves and c1 for the one
            // that arrives, so a vertex between two curves holds one of each.
            verts[from].c0 = inverse.Map(w.p[1]);
            verts[to].c1 = inverse.Map(w.p[2]);
        }
        prims.append(Prim { w.cubic ? Prim::Bezier : Prim::Line, from, to });
    }
    copy->Prims.list = prims;
    copy->Verts.list = verts;
    copy->StartV = -1;
    copy->InvalidateAll();
    copy->Normalize(nullptr);
    return copy;
}
