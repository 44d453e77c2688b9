/*
 * Moves a point to the best snap near it: a grid node, a candidate offered by a shape, or a
 * crossing of two outlines. Snap runs these searches in that order. Grid and shape candidates
 * compete on one score, distance plus a handicap, and a crossing within its own reach then
 * overrides both. The shape pass also gathers the entries from which the crossing pass builds its
 * primitives. The work lists outlive the call and are refilled by each search, so Snap must not be
 * re-entered or run on two threads at once.
 */
#include "editor/Snapper.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/LineIntersections.h"
#include "editor/PageShapeCache.h"
#include "editor/PrimitiveHits.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/PathShape.h"

#include <cmath>
#include <vector>

// A candidate that may take part in a crossing, with the page-level shape
// that offered it.
struct Snapper::CrossingEntry
{
    // Its index is a primitive for Nearest and Midpoint, but a vertex for Vertex.
    SnapPoint candidate;
    Shape* pageShape = nullptr;
};

// One primitive near the point, in scene coordinates.
struct Snapper::CrossingPrimitive
{
    // The page-level shape is what the result reports as target; shape is the one that owns the
    // path, which may be a member inside it.
    Shape* pageShape = nullptr;
    Shape* shape = nullptr;
    PathShape* path = nullptr;
    int index = -1;
    bool curve = false;
    BezierCurve points {}; // a line uses points[0] and points[3]
    Rect2 box {};
    // Set from the box, so it is only a first filter; the distance to the real crossing is tested
    // later.
    bool near = false;
};

namespace {

using CrossingEntry = Snapper::CrossingEntry;
using CrossingPrimitive = Snapper::CrossingPrimitive;

// Reaches and handicaps are in view pixels and are multiplied by the pixel size, so snapping feels
// the same at each zoom.
constexpr float GridReachPixels = 12.0f;
constexpr float GridHandicapPixels = 4.0f;
constexpr float WideGridHandicapPixels = 16.0f;
constexpr float OnSegmentHandicapPixels = 2.0f;
constexpr float CrossingReachPixels = 8.0f;
constexpr int MinCrossingCandidates = 2;
// Above this the crossing pass is skipped altogether, which holds the work to at most 29 * 28 / 2
// = 406 pairs.
constexpr int MaxCrossingCandidates = 29;

// Work lists of the candidate collection and the crossing search.
SnapList candidates;
QList<Point2> crossingPoints;
QList<float> crossingParams;

// False for a shape without a path or an index out of range, so callers may pass -1 or null.
bool PrimitiveTouchesVertex(Shape* shape, int primitive, int vertex)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path || primitive < 0 || primitive >= path->prims().size()) return false;
    const Prim& p = path->prims()[primitive];
    return p.p0 == vertex || p.p1 == vertex;
}

bool SkippedCandidate(const SnapPoint& c, Shape* excluded, int vertex, int segment, int flags)
{
    // With neither a vertex nor a segment named, the exclusion covers the whole shape; otherwise
    // only the named parts drop out, and the shape can still snap to the rest of itself.
    if (vertex == -1 && segment == -1) return true;
    switch (c.kind) {
    case SnapPoint::Vertex:
        return c.index == vertex;
    case SnapPoint::Nearest:
        return c.index == segment
            || ((flags & SnapFlagSkipExcludedVertexSegments)
                && PrimitiveTouchesVertex(excluded, c.index, vertex));
    case SnapPoint::OutControl:
        return (flags & SnapFlagSkipExcludedControlOut) && c.index == vertex;
    case SnapPoint::InControl:
        return (flags & SnapFlagSkipExcludedControlIn) && c.index == vertex;
    default:
        return false;
    }
}

// Finds the primitive a candidate stands for and maps it to scene coordinates. False means the
// candidate has no path or no primitive in reach, and out is then untouched.
bool MakeCrossingPrimitive(
    const CrossingEntry& e, const Point2& point, float tolerance, CrossingPrimitive& out)
{
    Shape* shape = e.candidate.shape;
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path) return false;
    int index = -1;
    switch (e.candidate.kind) {
    case SnapPoint::Nearest:
    case SnapPoint::Midpoint:
        index = e.candidate.index;
        break;
    default:
        // A vertex may join several primitives, so the one nearest the point is taken; a candidate
        // without an index falls back to the nearest primitive of the shape.
        if (e.candidate.index >= 0) {
            if (!FindNearestPrimitiveAtVertex(shape, e.candidate.index, point, tolerance, index))
                return false;
        } else {
            PrimitiveHit hit;
            float reach = tolerance;
            if (!FindNearestPrimitive(point, shape, hit, reach)) return false;
            index = hit.primitive;
        }
    }
    if (index < 0 || index >= path->prims().size()) return false;
    const Prim& pr = path->prims()[index];
    const QList<Vert>& v = path->verts();
    const Matrix2 m = shape->GetWorldTransform();
    out.pageShape = e.pageShape;
    out.shape = shape;
    out.path = path;
    out.index = index;
    out.curve = pr.type == Prim::Bezier;
    out.points[0] = m.Map(v[pr.p0].pos);
    out.points[3] = m.Map(v[pr.p1].pos);
    out.points[1] = out.curve ? m.Map(v[pr.p0].c0) : out.points[0];
    out.points[2] = out.curve ? m.Map(v[pr.p1].c1) : out.points[3];
    // A Bezier curve stays within the hull of its four points, so a box around them can be too
    // large but never misses part of the curve.
    out.box = Rect2::FromPoints(out.points[0], out.points[3]);
    if (out.curve) {
        out.box.AddPoint(out.points[1]);
        out.box.AddPoint(out.points[2]);
    }
    out.near = out.box.ContainsNear(point, tolerance);
    return true;
}

// Neighbouring primitives of one path meet at their shared node; that is
// the node, not a crossing.
bool SharedNode(const CrossingPrimitive& a, const CrossingPrimitive& b, const Point2& q)
{
    // Ends of two different paths that touch do count as a crossing.
    if (a.path != b.path) return false;
    const Prim& pa = a.path->prims()[a.index];
    const Prim& pb = a.path->prims()[b.index];
    for (int va : { pa.p0, pa.p1 }) {
        if (va != pb.p0 && va != pb.p1) continue;
        const Point2 node = a.shape->GetWorldTransform().Map(a.path->verts()[va].pos);
        // Only the shared node itself is refused; two neighbouring curves may still cross
        // elsewhere.
        if (Point2::IsNear(node, q, 1e-3f)) return true;
    }
    return false;
}

// Refills crossingPoints, so the caller has to use up the points of one pair before asking for the
// next.
void Crossings(const CrossingPrimitive& a, const CrossingPrimitive& b)
{
    crossingPoints.clear();
    crossingParams.clear();
    if (!a.curve && !b.curve) {
        Point2 q;
        if (SegmentIntersection(a.points[0], a.points[3], b.points[0], b.points[3], q))
            crossingPoints.append(q);
    } else if (!a.curve) {
        IntersectBezierLine(a.points[0], a.points[3], b.points, crossingPoints, crossingParams);
    } else if (!b.curve) {
        IntersectBezierLine(b.points[0], b.points[3], a.points, crossingPoints, crossingParams);
    } else {
        IntersectBeziers(a.points, b.points, 1e-4f, crossingPoints, crossingParams);
    }
}

} // namespace

Snapper& Snapper::Shared()
{
    static Snapper snapper;
    return snapper;
}

// Returns whether anything was hit. On a miss both point and result keep what the caller passed
// in, so result must not be read as a fresh outcome then.
bool Snapper::Snap(const ToolView& view, Point2& point, bool objectSnap, bool gridSnap, Shape* excluded,
    int excludedVertex, int excludedSegment, SnapResult* result, int flags, bool excludeSelected)
{
    Project* project = theApp.project;
    if (!project || (!objectSnap && !gridSnap)) return false;
    SnapResult local;
    SnapResult& r = result ? *result : local;
    Preferences& prefs = ToolPrefs();
    const float px = view.ViewPixelSize();
    const bool wide = (view.KeyboardModifiers() & Qt::AltModifier) && !(flags & SnapFlagNoWideMode);
    float best = 1e30f;
    Point2 snapped = point;
    bool found = false;

    if (!(flags & SnapFlagNoGrid) && gridSnap) {
        const float step = prefs.GetGridSnap();
        if (step != 0.0f) {
            const ToolMainWindow* window = view.MainWindow();
            const Point2 origin = window ? window->ProjectOriginOffset() : Point2();
            // The grid counts from the project origin: with origin 3 and step 10, a coordinate of
            // 27 gives round(2.4) = 2 and lands on 23.
            const Point2 g(origin.x + std::round((point.x - origin.x) / step) * step,
                origin.y + std::round((point.y - origin.y) / step) * step);
            const float d = (g - point).Length();
            if (d < GridReachPixels * px) {
                snapped = g;
                // The handicap lets shapes win over the grid: a node 3 pixels off scores 7, so a
                // vertex 6 pixels away beats it. Alt raises the handicap to 16 but leaves the
                // grid's reach alone.
                best = d + (wide ? WideGridHandicapPixels : GridHandicapPixels) * px;
                r.Reset();
                r.position = g;
                r.kind = SnapGrid;
                r.distance = best;
                found = true;
            }
        }
    }

    const float radius = objectSnap ? prefs.GetObjSnap() : 0.0f;
    // With object snapping off or a zero radius, the grid's answer is final.
    if (radius == 0.0f) {
        point = snapped;
        return found;
    }

    const float tolerance = radius * px * (wide ? 3.0f : 1.0f);
    const Rect2 visible = view.VisibleSceneRect();
    // An empty view rectangle turns the visibility tests off instead of hiding every shape.
    const bool haveView = visible.width > 0 && visible.height > 0;
    Rect2 grownView = visible;
    grownView.Inflate(tolerance);
    Shape* excludedArray = excluded ? excluded->OwnerArray : nullptr;
    entries.clear();
    for (const PageShapeCache::Entry& e : PageShapeCache::Shared().Entries(project)) {
        // The bounds first: most of a large page lies out of view.
        if (haveView && !e.bounds.Intersects(visible, tolerance)) continue;
        // Without control points every candidate lies within the bounds.
        if ((flags & SnapFlagNoControls) && !e.bounds.ContainsNear(point, tolerance)) continue;
        Shape* s = e.shape;
        // The array that owns the excluded shape is left out as well.
        if (s == excludedArray || s->IsHidden()) continue;
        if (excludeSelected && s->IsSelected()) continue;
        if ((flags & SnapFlagSkipLocked) && s->IsLocked()) continue;
        int shapeFlags = flags;
        if (haveView) {
            const Point2 centre(e.bounds.x + e.bounds.width / 2, e.bounds.y + e.bounds.height / 2);
            // A shape whose centre lies out of view does not offer it, so the point is not drawn
            // to something unseen. The flag is set on a copy, as it holds for this shape alone.
            if (s->GetType() != ShapeType::Group && !grownView.Contains(centre))
                shapeFlags |= SnapFlagNoCentres;
        }
        candidates.clear();
        s->CollectSnapPoints(point, tolerance, candidates, shapeFlags);
        for (const SnapPoint& c : std::as_const(candidates)) {
            if (excluded && (s == excluded || c.shape == excluded)
                && SkippedCandidate(c, excluded, excludedVertex, excludedSegment, flags))
                continue;
            float score = (c.pos - point).Length();
            // A segment is nearly always nearer than its own end nodes. With 2 pixels added, a
            // segment 1 pixel away scores 3 and loses to a vertex at 2.5.
            if (c.kind == SnapPoint::Nearest) score += OnSegmentHandicapPixels * px;
            // Entries are kept whether or not they win the score, since two losing candidates can
            // still cross; excluded parts were dropped above and take no part.
            if (c.shape
                && (c.kind == SnapPoint::Vertex || c.kind == SnapPoint::Nearest
                    || c.kind == SnapPoint::Midpoint))
                entries.push_back({ c, s });
            // On equal scores the earlier hit stays.
            if (score < best) {
                best = score;
                snapped = c.pos;
                r.Reset();
                r.target = s;
                r.index = c.index;
                r.position = c.pos;
                r.kind = c.kind;
                r.secondIndex = c.index;
                r.candidate = c.shape;
                r.distance = score;
                found = true;
            }
        }
    }

    const int near = int(entries.size());
    if (near >= MinCrossingCandidates && near <= MaxCrossingCandidates) {
        // Crossings are measured against this reach and not against best: one 5 pixels away
        // replaces a vertex at 2. The reach then shrinks to each accepted distance, so the nearest
        // crossing wins.
        float reach = CrossingReachPixels * px * (wide ? 3.0f : 1.0f);
        primitives.clear();
        for (const CrossingEntry& e : entries) {
            CrossingPrimitive p;
            if (!MakeCrossingPrimitive(e, point, reach, p)) continue;
            bool known = false;
            // A vertex and a segment candidate often lead to the same primitive; kept twice, it
            // would be intersected with itself.
            for (const CrossingPrimitive& q : primitives)
                known = known || (q.shape == p.shape && q.index == p.index);
            if (!known) primitives.push_back(p);
        }
        for (size_t i = 0; i < primitives.size(); ++i) {
            const CrossingPrimitive& a = primitives[i];
            if (!a.near) continue;
            for (size_t j = i + 1; j < primitives.size(); ++j) {
                const CrossingPrimitive& b = primitives[j];
                if (!b.near || !a.box.Intersects(b.box)) continue;
                Crossings(a, b);
                for (const Point2& q : std::as_const(crossingPoints)) {
                    const float d = (q - point).Length();
                    // Written as a negated comparison, the test also refuses a distance that is
                    // not a number.
                    if (!(d < reach) || SharedNode(a, b, q)) continue;
                    reach = d;
                    snapped = q;
                    // Reset clears the candidate, so the one from the shape pass is carried over.
                    // Target and index name the first primitive of the pair only.
                    Shape* keptCandidate = r.candidate;
                    r.Reset();
                    r.target = a.pageShape;
                    r.index = a.index;
                    r.position = q;
                    r.kind = SnapIntersection;
                    r.secondIndex = a.index;
                    r.candidate = keptCandidate;
                    r.distance = d;
                    found = true;
                }
            }
        }
    }
    // The point is written only on the way out, because every distance above is measured from
    // where it was at the start.
    point = snapped;
    return found;
}
