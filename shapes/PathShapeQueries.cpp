// Cheaper path queries on coordinates as stored (callers use them on world
// copies), reordering into chains, and comparisons between paths.
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include "shapes/VertList.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// A Crossing flips the parity counted by RawInside, while OnOutline settles its answer at once.
enum class RawHit
{
    None,
    Crossing,
    OnOutline
};

// A vertex at the height of p counts only for the segment that continues
// below it, so a ray through a vertex is counted once.
RawHit RawCrossing(const Point2& p, const Point2& s, const Point2& e)
{
    // The ray runs from p towards larger x, so a segment wholly above, below or to the left of p
    // cannot meet it.
    if ((s.y > p.y && e.y > p.y) || (s.y < p.y && e.y < p.y)) return RawHit::None;
    if (s.x < p.x && e.x < p.x) return RawHit::None;
    // Past the height test, a level segment must lie at the height of p. It either holds p or is
    // ignored, because its neighbours account for the crossing. Handling it here also keeps the
    // division below from having a zero divisor.
    if (s.y == e.y) {
        const bool between = p.x >= std::min(s.x, e.x) && p.x <= std::max(s.x, e.x);
        return between ? RawHit::OnOutline : RawHit::None;
    }
    // For p at height 5, a segment from height 5 up to 8 is skipped and one from 2 up to 5 counts.
    // A peak at that height thus counts twice and a dip not at all, which leaves the parity right
    // in both cases.
    if ((s.y == p.y && e.y > p.y) || (e.y == p.y && s.y > p.y)) return RawHit::None;
    if (s.x > p.x && e.x > p.x) return RawHit::Crossing;
    // For p (4,5) and a segment from (0,0) to (10,10), x is 0 + 10 * 5 / 10 = 5. As 4 <= 5, the
    // segment lies ahead of p and counts.
    const float x = s.x + (e.x - s.x) * (p.y - s.y) / (e.y - s.y);
    if (std::fabs(x - p.x) < 1e-7f) return RawHit::OnOutline;
    return p.x <= x ? RawHit::Crossing : RawHit::None;
}

// Inside or on the outline by the raw rule; an open path is closed by the
// segment from its last end back to its first start.
bool RawInside(const QList<Prim>& P, const QList<Vert>& V, const Point2& p)
{
    int crossings = 0;
    auto apply = [&](const Point2& s, const Point2& e) {
        const RawHit h = RawCrossing(p, s, e);
        if (h == RawHit::OnOutline) return true;
        if (h == RawHit::Crossing) ++crossings;
        return false;
    };
    for (const Prim& pr : P) {
        if (apply(V[pr.p0].pos, V[pr.p1].pos)) return true;
    }
    // The closing segment is needed only when the ends differ by index. Without it the crossings
    // of an open path would have no reliable parity.
    if (!P.isEmpty() && P.first().p0 != P.last().p1 && apply(V[P.last().p1].pos, V[P.first().p0].pos))
        return true;
    return (crossings & 1) != 0;
}

// Leaves out the control points, so for a Bezier this is the box of its chord, matching the chord
// tests that use it.
Rect2 ChordBox(const QList<Vert>& V, const Prim& p)
{
    return Rect2::FromPoints(V[p.p0].pos, V[p.p1].pos);
}

// Squared to avoid the root, so callers compare it with a squared tolerance.
float Dist2(const Point2& a, const Point2& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Whether the chords meet at a point farther than 0.001 from all four ends.
bool ProperCrossing(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1)
{
    Point2 x {};
    if (!SegmentIntersection(a0, a1, b0, b1, x)) return false;
    // Shared corners and ends that merely touch the other chord are ruled out here, so
    // neighbouring outlines do not count as crossing.
    return Dist2(x, a0) > 1e-6f && Dist2(x, a1) > 1e-6f && Dist2(x, b0) > 1e-6f && Dist2(x, b1) > 1e-6f;
}

// Compares each pair of chords, with box tests first because they cost less than an intersection.
// When otherBounds is given, it must enclose Q, since primitives of P outside it are skipped
// without looking at Q.
bool CrossesAny(const QList<Prim>& P, const QList<Vert>& V, const QList<Prim>& Q, const QList<Vert>& W,
    const Rect2* otherBounds)
{
    for (const Prim& a : P) {
        const Rect2 boxA = ChordBox(V, a);
        if (otherBounds && !boxA.Intersects(*otherBounds)) continue;
        for (const Prim& b : Q) {
            if (!boxA.Intersects(ChordBox(W, b))) continue;
            if (ProperCrossing(V[a.p0].pos, V[a.p1].pos, W[b.p0].pos, W[b.p1].pos)) return true;
        }
    }
    return false;
}

} // namespace

// Bezier primitives count as their chords here, so a point between a curve and its chord gets the
// chord's answer.
bool PathShape::ContainsPointRaw(const Point2& p)
{
    RefreshBounds();
    if (!Bounds.Contains(p)) return false;
    return RawInside(Prims.list, Verts.list, p);
}

// Rejects by bounds, then by the first few vertices of other, then by chord crossings. Each step
// costs more than the one before.
bool PathShape::ContainsPathRaw(PathShape& other, bool verticesOnly)
{
    RefreshBounds();
    other.RefreshBounds();
    if (!Bounds.ContainsRect(other.Bounds)) return false;
    const QList<Vert>& OV = other.Verts.list;
    // At most four vertices are sampled. If these are inside and no chords cross, the outline has
    // not left this path, which is why the crossing test follows unless verticesOnly is set.
    const qsizetype n = std::min<qsizetype>(4, OV.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!RawInside(Prims.list, Verts.list, OV[i].pos)) return false;
    }
    if (verticesOnly) return true;
    return !CrossesAny(Prims.list, Verts.list, other.Prims.list, OV, &other.Bounds);
}

// True only for chords that really cross. A path lying wholly inside the other, without crossing
// it, gives false.
bool PathShape::CrossesPathRaw(PathShape& other)
{
    RefreshBounds();
    other.RefreshBounds();
    if (!Bounds.Intersects(other.Bounds)) return false;
    return CrossesAny(Prims.list, Verts.list, other.Prims.list, other.Verts.list, nullptr);
}

// Takes the points of other as vectors from the world origin and multiplies each with the
// direction of each edge or control leg of this path. The nonzero dot products must all share one
// sign: the point (1,2) with edges (1,0) and (-1,0) gives 1 and -1, so the result is false.
bool PathShape::ProjectionSignsAgree(PathShape& other, bool boundsCheck)
{
    if (boundsCheck) {
        RefreshBounds();
        other.RefreshBounds();
        if (!Bounds.ContainsRect(other.Bounds)) return false;
    }
    const Matrix2 W1 = GetWorldTransform();
    const Matrix2 W2 = other.GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    const QList<Vert>& OV = other.Verts.list;

    std::vector<Point2> points;
    points.reserve(size_t(other.Prims.list.size()) * 2);
    for (const Prim& p : other.Prims.list) {
        points.push_back(W2.Map(OV[p.p0].pos));
        if (p.type == Prim::Bezier) {
            points.push_back(W2.Map(OV[p.p0].c0));
            points.push_back(W2.Map(OV[p.p1].c1));
        }
        points.push_back(W2.Map(OV[p.p1].pos));
    }
    std::vector<Point2> edges;
    edges.reserve(size_t(Prims.list.size()));
    // Both ends are mapped before subtracting, so the translation cancels and only the direction
    // remains.
    auto leg = [&](const Point2& a, const Point2& b) {
        const Point2 ma = W1.Map(a), mb = W1.Map(b);
        edges.push_back(Point2 { mb.x - ma.x, mb.y - ma.y });
    };
    for (const Prim& p : std::as_const(Prims.list)) {
        if (p.type == Prim::Bezier) {
            leg(V[p.p0].pos, V[p.p0].c0);
            leg(V[p.p0].c0, V[p.p1].c1);
            leg(V[p.p1].c1, V[p.p1].pos);
        } else {
            leg(V[p.p0].pos, V[p.p1].pos);
        }
    }
    int sign = 0;
    for (const Point2& q : points) {
        for (const Point2& e : edges) {
            const float dot = q.x * e.x + q.y * e.y;
            // A leg at right angles to the point, or one without length, has no sign and cannot
            // decide anything.
            if (dot == 0) continue;
            const int s = dot > 0 ? 1 : -1;
            if (sign == 0)
                sign = s;
            else if (s != sign)
                return false;
        }
    }
    // Also reached when no product was nonzero, as with an empty path on either side.
    return true;
}

// Takes the start of each ordered primitive as a corner, in world space. As a side effect, the
// primitive list may be left reordered by OrderByConnection.
RectCorners PathShape::GetRectangleCorners()
{
    RectCorners r;
    // OrderByConnection comes last in the chain because it rewrites the list, which should not
    // happen for a path that fails the cheaper tests.
    if (Prims.list.size() != 4 || !IsAllLines() || !OrderByConnection()) return r;
    const Matrix2 W = GetWorldTransform();
    const QList<Vert>& V = Verts.list;
    const QList<Prim>& P = Prims.list;
    r.A = W.Map(V[P[0].p0].pos);
    r.B = W.Map(V[P[1].p0].pos);
    r.C = W.Map(V[P[2].p0].pos);
    r.D = W.Map(V[P[3].p0].pos);
    // Twice the offset between the midpoints of the two diagonals. It is zero when they halve each
    // other, which makes the figure a parallelogram.
    const float bx = r.A.x + r.C.x - (r.B.x + r.D.x);
    const float by = r.A.y + r.C.y - (r.B.y + r.D.y);
    const float ac = Dist2(r.C, r.A);
    const float bd = Dist2(r.D, r.B);
    // Equal diagonals turn the parallelogram into a rectangle. Corners (0,0), (4,0), (4,3), (0,3)
    // give 25 and 25 and pass; (0,0), (4,0), (5,3), (1,3) give 34 and 18, and the difference of 16
    // far exceeds 0.0052.
    r.valid = bx * bx + by * by <= 9.999999e-9f && (ac + bd) * 1e-4f >= std::fabs(ac - bd);
    return r;
}

// Reorders primitives so that each chain runs from start to end; vertices and primitive directions
// stay as they are. With primitives 1-2 and 0-1 the walk back from the first reaches the second,
// so the order becomes 0-1, 1-2. Vertex indices must be in range, and on false the list is
// unchanged.
bool PathShape::OrderByConnection()
{
    const QList<Prim>& P = Prims.list;
    const int n = int(P.size());
    if (n < 2) return true;
    const int nv = int(Verts.list.size());
    std::vector<int> startAt(size_t(nv), -1), endAt(size_t(nv), -1);
    for (int i = 0; i < n; ++i) {
        int& s = startAt[size_t(P[i].p0)];
        int& e = endAt[size_t(P[i].p1)];
        // A vertex may start one primitive and end one. A second use in the same role means a
        // branch or opposed directions, for which no single order exists.
        if (s >= 0 || e >= 0) return false;
        s = i;
        e = i;
    }
    std::vector<char> placed(size_t(n), 0);
    QList<Prim> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (placed[size_t(i)]) continue;
        int start = i;
        // Walks back to the primitive that nothing leads into, so an open chain is not entered
        // halfway.
        for (;;) {
            const int pred = endAt[size_t(P[start].p0)];
            if (pred < 0) break;
            if (pred == i) { // a closed loop: it starts where the walk began
                start = i;
                break;
            }
            if (placed[size_t(pred)]) return false;
            start = pred;
        }
        int c = start;
        for (;;) {
            order.append(P[c]);
            placed[size_t(c)] = 1;
            const int next = startAt[size_t(P[c].p1)];
            if (next < 0 || next == start || placed[size_t(next)]) break;
            c = next;
        }
    }
    if (order.size() != n) return false;
    // Stored only once every primitive has been placed, so a failure cannot leave a partial list.
    Prims.list = order;
    return true;
}

// Looks for v at the open ends of runs of primitives that share vertex indices, and gives the
// primitive at that end. On false, index may still hold the start of a run, so it has meaning only
// with a true result.
bool PathShape::FindPrimitiveAtVertex(int v, int& index) const
{
    const QList<Prim>& P = Prims.list;
    index = -1;
    // With fewer than two primitives v is not looked at, and index 0 is reported even for an empty
    // list.
    if (P.size() < 2) {
        index = 0;
        return true;
    }
    int r = 0;
    if (v == P[0].p0) index = 0;
    for (int i = 1; i < int(P.size()); ++i) {
        const int b = P[i].p0;
        const int c = P[i - 1].p1;
        if (b == c) continue;
        // The run has closed on itself, so it has no end to offer. The search moves on with i as
        // the start of the next run.
        if (c == P[r].p0) {
            index = i;
            r = i;
            continue;
        }
        if (v == c) {
            index = i - 1;
            return true;
        }
        if (v == b) {
            index = i;
            return true;
        }
        if (v == P[r].p0) {
            index = r;
            return true;
        }
    }
    const int e = P.last().p1;
    if (e == P[r].p0) return false;
    if (v == e) {
        index = int(P.size()) - 1;
        return true;
    }
    return v == P[r].p0;
}

// Compares in world space, so paths with different transforms can match. The first primitive is
// looked up in other, in either direction, and that fit fixes where and which way the rest are
// compared. Paths without primitives do not match.
bool PathShape::MatchesPath(const PathShape& other, float tolerance) const
{
    const QList<Prim>& P = Prims.list;
    const QList<Prim>& Q = other.Prims.list;
    const int n = int(P.size());
    if (n != int(Q.size()) || n < 1 || Verts.list.isEmpty()) return false;
    struct WorldPrim
    {
        int type;
        Point2 s, c0, c1, e;
    };
    auto world = [](const PathShape& path, const Matrix2& W, int i) {
        const Prim& p = path.Prims.list[i];
        const QList<Vert>& V = path.Verts.list;
        return WorldPrim { p.type, W.Map(V[p.p0].pos), W.Map(V[p.p0].c0), W.Map(V[p.p1].c1),
            W.Map(V[p.p1].pos) };
    };
    const float tol2 = tolerance * tolerance;
    auto near = [&](const Point2& a, const Point2& b) { return Dist2(a, b) <= tol2; };
    auto matches = [&](const WorldPrim& a, const WorldPrim& b, bool reversed) {
        if (a.type != b.type) return false;
        const bool bez = a.type == Prim::Bezier;
        if (!reversed)
            return near(a.s, b.s) && near(a.e, b.e) && (!bez || (near(a.c0, b.c0) && near(a.c1, b.c1)));
        // Walked backwards, the start meets the other end, and the two control points change
        // places as well.
        return near(a.s, b.e) && near(a.e, b.s) && (!bez || (near(a.c0, b.c1) && near(a.c1, b.c0)));
    };
    const Matrix2 W1 = GetWorldTransform();
    const Matrix2 W2 = other.GetWorldTransform();
    const WorldPrim first = world(*this, W1, 0);
    int start = -1;
    bool reversed = false;
    for (int j = 0; j < n && start < 0; ++j) {
        const WorldPrim b = world(other, W2, j);
        if (matches(first, b, false)) {
            start = j;
        } else if (matches(first, b, true)) {
            start = j;
            reversed = true;
        }
    }
    if (start < 0) return false;
    for (int k = 1; k < n; ++k) {
        // Steps through other from start and wraps around. With n 4 and start 1, the reversed
        // order is 0, 3, 2; adding n keeps the remainder from going negative.
        const int j = reversed ? (start - k + n) % n : (start + k) % n;
        if (!matches(world(*this, W1, k), world(other, W2, j), reversed)) return false;
    }
    return true;
}

// Requires each edge to turn by at least a right angle into the next, wrapping from the last to
// the first. A right angle gives a dot product of 0 and passes; edge (1,0) followed by (1,1) gives
// 1 and fails.
bool PathShape::HasNoShallowTurns() const
{
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    if (!IsAllLines()) return false;
    const int n = int(P.size());
    for (int i = 0; i < n; ++i) {
        const Point2& s = V[P[i].p0].pos;
        const Point2& e = V[P[i].p1].pos;
        const Point2& e2 = V[P[(i + 1) % n].p1].pos;
        const float dot = (e.x - s.x) * (e2.x - e.x) + (e.y - s.y) * (e2.y - e.y);
        if (dot > 0) return false;
    }
    return true;
}

// A primitive that starts and ends at v counts twice. An ordinary joint gives 2 and an open end 1.
int PathShape::CountVertexUses(int v) const
{
    int n = 0;
    for (const Prim& p : std::as_const(Prims.list))
        n += (p.p0 == v) + (p.p1 == v);
    return n;
}

// Turns a single unbroken chain into nodes, each holding a start vertex and the type of the
// primitive leaving it. Joints are checked by index before any node is made, so on false neither
// the list nor closed has changed.
bool VertList::FromPath(const PathShape& path, bool& closed)
{
    const QList<Prim>& P = path.Prims.list;
    const QList<Vert>& V = path.Verts.list;
    for (qsizetype i = 1; i < P.size(); ++i) {
        if (P[i].p0 != P[i - 1].p1) return false;
    }
    for (const Prim& p : P)
        NewVertNode(*this, tail, V[p.p0], p.type);
    if (P.isEmpty()) {
        closed = false;
        return true;
    }
    if (P.last().p1 == P.first().p0) {
        closed = true;
    } else {
        // The last end starts no primitive, so an open path needs one more node than it has
        // primitives.
        NewVertNode(*this, tail, V[P.last().p1], 0);
        closed = false;
    }
    return true;
}

// Numbers the vertices in list order and links each to the next. Three nodes give 0-1 and 1-2, and
// a closed list adds 2-0. A single node gives a vertex but no primitive, even when closed.
void VertList::ToPathArrays(bool closed, QList<Prim>& prims, QList<Vert>& verts) const
{
    prims.clear();
    verts.clear();
    verts.reserve(count);
    prims.reserve(count);
    int i = 0;
    for (MinNode* n = head; n; n = n->next, ++i) {
        const auto* node = static_cast<const VertNode*>(n);
        verts.append(node->v);
        if (n->next)
            prims.append(Prim { node->NextType, i, i + 1 });
        else if (closed && i > 0)
            prims.append(Prim { node->NextType, i, 0 });
    }
}
