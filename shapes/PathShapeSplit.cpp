/*
 * Cuts a path along the outline of another and sorts the pieces into an inside and an outside
 * path. Each primitive is intersected with the cutter in world space, the hits are reduced to
 * sorted curve parameters, and the stored primitive is cut at these, with pieces going to the two
 * sides in turn. Whether an end lies inside is carried from one primitive to the next while they
 * share a vertex index. New paths are handed out only when both sides receive primitives;
 * otherwise the original stands for the side it is on.
 */
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <memory>

namespace {

// Tolerances in curve parameter.
constexpr float DuplicateGap = 5e-5f;
// Cuts this close to an end are dropped, since they would leave a sliver and flip the side for
// nothing.
constexpr float EndGap = 1.25e-5f;
// When the ends cannot tell the side, a probe this far past the start decides.
constexpr float TestStep = 1e-4f;

// One side of the result while it is being built. It only borrows the path; SplitByShape owns it
// until it is released.
struct Part
{
    PathShape* path;

    // Joins when the last vertex passes the test; returns the start index.
    template<typename Match> int Start(const Vert& start, Match match)
    {
        const QList<Vert>& V = path->Verts.list;
        if (!V.isEmpty() && match(V.last())) return int(V.size()) - 1;
        return path->AddVert(start);
    }
    // Leaves the end as the last vertex, which is what lets the next call to Start join onto it
    // instead of adding a duplicate.
    void Finish(int type, int start, const Vert& end)
    {
        const int e = path->AddVert(end);
        path->AddPrim(type, start, e);
    }
};

// Exact comparison is enough because a cut point is copied from one piece to the next, not
// computed again.
bool SamePos(const Vert& a, const Vert& b)
{
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y;
}

Vert PlainVert(const Point2& p)
{
    Vert v;
    v.pos = p;
    return v;
}

} // namespace

// When both outputs are new paths, the caller takes ownership of them. An output may instead be
// this path itself, which must not be treated as a new shape. Without vertices or primitives both
// outputs stay null.
bool PathShape::SplitByShape(PathShape& cutter, PathShape** insideOut, PathShape** outsideOut)
{
    *insideOut = nullptr;
    *outsideOut = nullptr;
    const QList<Vert>& V = Verts.list;
    const QList<Prim>& P = Prims.list;
    if (V.isEmpty() || P.isEmpty()) return false;
    const Rect2 cutterBounds = cutter.GetBounds();
    if (!cutterBounds.Intersects(GetBounds())) {
        *outsideOut = this;
        return false;
    }

    // Held by owning pointers so that both are freed unless both sides turn out to be used.
    std::unique_ptr<PathShape> insidePath(new PathShape);
    std::unique_ptr<PathShape> outsidePath(new PathShape);
    insidePath->CopyBaseFrom(*this);
    outsidePath->CopyBaseFrom(*this);
    Part inside { insidePath.get() };
    Part outside { outsidePath.get() };

    // Transforms serve only to find the hits. The parameters are then applied to the stored
    // coordinates, so the pieces stay in this path's own space.
    const Matrix2 world = GetWorldTransform();
    const Matrix2 cutterWorld = cutter.GetWorldTransform();
    const QList<Vert>& CV = cutter.Verts.list;
    const QList<Prim>& CP = cutter.Prims.list;

    QList<float> params;
    QList<Point2> scratchPoints;
    QList<float> scratchParams;
    bool startInside = false, endInside = false;
    bool startOnOutline = false, endOnOutline = false;
    // The vertex index where the last handled primitive ended. No valid index equals -1, so the
    // first primitive always tests its start.
    int previousEnd = -1;
    bool cutMade = false;

    auto appendWhole = [&](Part& part, const Prim& p) {
        const Vert& a = V[p.p0];
        const int s = part.Start(a, [&](const Vert& last) { return last == a; });
        part.Finish(p.type, s, V[p.p1]);
    };

    for (const Prim& p : P) {
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= V.size() || p.p1 >= V.size()) continue;
        const bool bezier = p.type == Prim::Bezier;
        const BezierCurve curve { world.Map(V[p.p0].pos), world.Map(V[p.p0].c0), world.Map(V[p.p1].c1),
            world.Map(V[p.p1].pos) };
        const Point2& ws = curve[0];
        const Point2& we = curve[3];
        // With its control points added, the box encloses the whole curve, so a miss against the
        // cutter's bounds proves there is no contact.
        Rect2 box = Rect2::FromPoints(ws, we);
        if (bezier) {
            box.AddPoint(curve[1]);
            box.AddPoint(curve[2]);
        }

        if (!box.Intersects(cutterBounds)) {
            appendWhole(outside, p);
            // The shared end lies outside the cutter's bounds, so the next primitive in the chain
            // can start as outside without a test.
            startInside = startOnOutline = endOnOutline = false;
            previousEnd = p.p1;
            continue;
        }

        // A continuing chain already knows its start from the previous end; only a jump to another
        // vertex needs a new test.
        if (p.p0 != previousEnd) startInside = cutter.ContainsPoint(ws, &startOnOutline);
        endInside = cutter.ContainsPoint(we, &endOnOutline);
        previousEnd = p.p1;

        params.clear();
        for (const Prim& c : CP) {
            if (c.p0 < 0 || c.p1 < 0 || c.p0 >= CV.size() || c.p1 >= CV.size()) continue;
            const BezierCurve cc { cutterWorld.Map(CV[c.p0].pos), cutterWorld.Map(CV[c.p0].c0),
                cutterWorld.Map(CV[c.p1].c1), cutterWorld.Map(CV[c.p1].pos) };
            const bool cutterBezier = c.type == Prim::Bezier;
            if (!bezier && !cutterBezier) {
                Point2 x;
                if (SegmentIntersection(cc[0], cc[3], ws, we, x)) {
                    float t = 0;
                    PointLineDistanceParam(x, ws, we, t);
                    params.append(t);
                }
            } else if (bezier && !cutterBezier) {
                if (Rect2::FromPoints(cc[0], cc[3]).Intersects(box)) {
                    IntersectBezierLine(cc[0], cc[3], curve, scratchPoints, scratchParams);
                    params.append(scratchParams);
                }
            } else {
                Rect2 cbox = Rect2::FromPoints(cc[0], cc[3]);
                cbox.AddPoint(cc[1]);
                cbox.AddPoint(cc[2]);
                if (cbox.Intersects(box)) {
                    if (!bezier) {
                        // Here the curve belongs to the cutter, so its parameters are of no use
                        // for cutting the line. The hit points are turned into parameters along
                        // the line instead.
                        IntersectBezierLine(ws, we, cc, scratchPoints, scratchParams);
                        for (const Point2& x : std::as_const(scratchPoints)) {
                            float t = 0;
                            PointLineDistanceParam(x, ws, we, t);
                            params.append(t);
                        }
                    } else {
                        IntersectBeziers(curve, cc, 1e-4f, scratchPoints, scratchParams, 0.0f, 1.0f);
                        params.append(scratchParams);
                    }
                }
            }
            scratchPoints.clear();
            scratchParams.clear();
        }

        if (!params.isEmpty()) {
            // Hits arrive in the order of the cutter's primitives, but cutting and duplicate
            // removal both need them in order along the curve.
            std::stable_sort(params.begin(), params.end());
            // A curve that meets the outline only at its two ends runs wholly on one side, and the
            // ends cannot tell which, so a point just past the start is tested.
            if (params.size() == 2 && bezier && params[0] <= DuplicateGap
                && params[1] >= 1.0f - DuplicateGap) {
                startInside = endInside
                    = cutter.ContainsPoint(BezierPoint(curve[0], curve[1], curve[2], curve[3], TestStep));
                params.clear();
            }
            // A hit on a cutter corner can be found by both its primitives, and two flips would
            // cancel out. For 0.4, 0.40002 and 0.7 the second goes, as the gap of 2e-5 is within
            // DuplicateGap. Going backwards keeps the lower indices valid.
            for (int i = int(params.size()) - 1; i >= 1; --i)
                if (params[i] - params[i - 1] <= DuplicateGap) params.removeAt(i);
            params.removeIf([](float t) { return t <= EndGap || t >= 1.0f - EndGap; });
        }

        if (!params.isEmpty()) {
            // Each remaining cut changes sides. Starting outside with cuts at 0.25 and 0.75, the
            // middle piece goes inside and the first and last go outside.
            Part* target = startInside ? &inside : &outside;
            auto flip = [&] { target = target == &inside ? &outside : &inside; };
            const Vert& a = V[p.p0];
            const Vert& b = V[p.p1];
            if (!bezier) {
                Vert start = a;
                for (float t : std::as_const(params)) {
                    const Vert cut = PlainVert(Point2::Lerp(a.pos, b.pos, t));
                    const int s
                        = target->Start(start, [&](const Vert& last) { return SamePos(last, start); });
                    target->Finish(Prim::Line, s, cut);
                    start = cut;
                    flip();
                }
                const int s = target->Start(start, [&](const Vert& last) { return SamePos(last, start); });
                target->Finish(Prim::Line, s, b);
            } else {
                BezierCurve rest { a.pos, a.c0, b.c1, b.pos };
                Vert start = a;
                float previousT = 0;
                Point2 lastB2 = b.c1;
                for (float t : std::as_const(params)) {
                    SplitBezier halves;
                    // rest covers only the stretch from previousT to 1, so t is rescaled to it:
                    // 0.75 after a cut at 0.5 becomes 0.25 / 0.5 = 0.5.
                    SplitCubicBezier(rest, (t - previousT) / (1.0f - previousT), halves);
                    start.c0 = halves[1];
                    Vert end = PlainVert(halves[3]);
                    end.c1 = halves[2];
                    const int s
                        = target->Start(start, [&](const Vert& last) { return SamePos(last, start); });
                    // Start may have returned an existing vertex, whose c0 does not belong to this
                    // piece, so the control point is written again.
                    target->path->Verts.list[s].c0 = start.c0;
                    target->Finish(Prim::Bezier, s, end);
                    start.pos = halves[3];
                    start.c0 = halves[4];
                    start.c1 = a.c1;
                    start.flags = a.flags;
                    rest = { halves[3], halves[4], halves[5], halves[6] };
                    // Splitting shortens the control leg at the far end, so the final piece must
                    // use this point instead of the original c1.
                    lastB2 = halves[5];
                    previousT = t;
                    flip();
                }
                Vert end = PlainVert(b.pos);
                end.c1 = lastB2;
                const int s = target->Start(start, [&](const Vert& last) { return SamePos(last, start); });
                target->path->Verts.list[s].c0 = start.c0;
                target->Finish(Prim::Bezier, s, end);
            }
            cutMade = true;
        } else {
            // With no cut left, ends on different sides mean that one only touches the outline. A
            // point just past the start decides for the whole primitive.
            if (startInside != endInside) {
                const Point2 probe = bezier ? BezierPoint(curve[0], curve[1], curve[2], curve[3], TestStep)
                                            : Point2::Lerp(ws, we, TestStep);
                startInside = endInside = cutter.ContainsPoint(probe);
            } else if (startOnOutline && endOnOutline && bezier) {
                startInside = endInside
                    = cutter.ContainsPoint(BezierPoint(curve[0], curve[1], curve[2], curve[3], TestStep));
            }
            appendWhole(startInside && endInside ? inside : outside, p);
        }
        // The end becomes the next start; the next primitive uses this only if it begins at the
        // same vertex.
        startInside = endInside;
        startOnOutline = endOnOutline;
    }

    const bool haveInside = !insidePath->prims().isEmpty();
    const bool haveOutside = !outsidePath->prims().isEmpty();
    if (haveInside && haveOutside) {
        *insideOut = insidePath.release();
        *outsideOut = outsidePath.release();
        return true;
    }
    if (haveInside)
        *insideOut = this;
    else if (haveOutside)
        *outsideOut = this;
    return cutMade;
}
