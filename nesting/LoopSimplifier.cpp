/*
 * Simplifies a closed ring by local edits on a circular linked list of vertex records, each edit
 * pushing the outline only to its right. SimplifyLoop first turns the ring so that right is the
 * wanted side, lets Run repeat vertex removals and edge collapses, then restores the direction and
 * checks the result. An edit is applied only after its turn direction, its distance to the input
 * points and its clearance from other edges have passed. Records are deactivated rather than
 * erased, so indices stay valid throughout.
 */
#include "nesting/LoopSimplifier.h"

#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <cmath>

namespace FullNest {

namespace {

constexpr int MaxPasses = 64;

// Shoelace sum, positive for a counter-clockwise ring with y up; the unit square gives 2. Summing
// in Wide keeps the sign exact where doubles would round.
Wide TwiceArea(const Path64& ring)
{
    Wide a = 0;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        a += static_cast<Wide>(ring[j].x) * ring[i].y - static_cast<Wide>(ring[i].x) * ring[j].y;
    return a;
}

double SegmentDistanceSq(const Point64& p, const Point64& a, const Point64& b)
{
    const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
    const double px = static_cast<double>(p.x - a.x), py = static_cast<double>(p.y - a.y);
    const double len2 = dx * dx + dy * dy;
    // Clamping makes the nearest point an end of the segment when the foot falls outside it: for
    // (0,0)-(10,0) and (13,4), t is 1 and the result 9 + 16 = 25. A zero-length segment measures
    // to a.
    const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey;
}

struct SearchBox
{
    std::int64_t left, top, right, bottom;
    bool Holds(const Point64& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    // Compares bounding boxes only, so true means the exact intersection test is still needed.
    bool Meets(const Point64& a, const Point64& b) const
    {
        return std::max(a.x, b.x) >= left && std::min(a.x, b.x) <= right && std::max(a.y, b.y) >= top
            && std::min(a.y, b.y) <= bottom;
    }
};

} // namespace

LoopSimplifier::LoopSimplifier(const Path64& input, double tolerance, const Paths64& obstacles)
    : m_input(input)
    , m_tolerance(tolerance)
    , m_obstacles(obstacles)
    , m_activeCount(static_cast<int>(input.size()))
{
    const int n = m_activeCount;
    m_vertices.resize(input.size());
    for (int i = 0; i < n; ++i) {
        Vertex& v = m_vertices[i];
        v.x = input[i].x;
        v.y = input[i].y;
        v.previous = (i - 1 + n) % n;
        v.next = (i + 1) % n;
        v.firstCovered = v.lastCovered = i;
    }
}

// Distances are taken to the original input points, not to the current ring, so deviations do not
// add up from pass to pass. If vertices 1 and 2 are gone, the edge 0-3 is tested against points 0,
// 1, 2 and 3.
bool LoopSimplifier::WithinTolerance(int p, int q, const Point64* m) const
{
    const int n = static_cast<int>(m_input.size());
    const int from = m_vertices[p].lastCovered, to = m_vertices[q].firstCovered;
    const double tol2 = m_tolerance * m_tolerance;
    const Point64 a = At(p), b = At(q);
    for (int i = from;; i = (i + 1) % n) {
        const Point64& pt = m_input[i];
        const double d = m ? std::min(SegmentDistanceSq(pt, a, *m), SegmentDistanceSq(pt, *m, b))
                           : SegmentDistanceSq(pt, a, b);
        if (d > tol2) return false;
        if (i == to) break;
    }
    if (!m) return true;
    // The new corner itself must stay near the outline it replaces.
    if (from == to) return false;
    // The ends differ here, so at least one input edge is measured and the starting -1 is
    // replaced.
    double nearest = -1;
    for (int i = from; i != to; i = (i + 1) % n) {
        const double d = SegmentDistanceSq(*m, m_input[i], m_input[(i + 1) % n]);
        if (nearest < 0 || d < nearest) nearest = d;
    }
    return nearest <= tol2;
}

bool LoopSimplifier::IsValidChange(const Point64 (&segments)[2][2], int segmentCount, const Point64& a,
    const Point64& b, const Point64& c, const int (&involved)[3]) const
{
    const SearchBox box { std::min({ a.x, b.x, c.x }) - 1, std::min({ a.y, b.y, c.y }) - 1,
        std::max({ a.x, b.x, c.x }) + 1, std::max({ a.y, b.y, c.y }) + 1 };
    const auto isInvolved
        = [&involved](int i) { return i == involved[0] || i == involved[1] || i == involved[2]; };
    const auto crossesNew = [&](const Point64& u, const Point64& v) {
        for (int s = 0; s < segmentCount; ++s)
            if (SegmentsIntersect(segments[s][0], segments[s][1], u, v)) return true;
        return false;
    };
    for (int i = 0; i < static_cast<int>(m_vertices.size()); ++i) {
        const Vertex& v = m_vertices[i];
        if (!v.active || isInvolved(i)) continue;
        const Point64 p = At(i);
        if (box.Holds(p) && PointInTriangle(p, a, b, c)) return false;
        // An edge ending at an involved record shares a corner with the change and would count as
        // a hit.
        if (isInvolved(v.next)) continue;
        const Point64 q = At(v.next);
        if (box.Meets(p, q) && crossesNew(p, q)) return false;
    }
    for (const Path64& ring : m_obstacles) {
        const std::size_t n = ring.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point64& p = ring[i];
            const Point64& q = ring[i + 1 == n ? 0 : i + 1];
            if (box.Holds(p) && PointInTriangle(p, a, b, c)) return false;
            if (box.Meets(p, q) && crossesNew(p, q)) return false;
        }
    }
    return true;
}

// The neighbours' covered indices stay as they are, so the dropped point falls into the range that
// later tolerance checks of p-q walk through.
bool LoopSimplifier::RemoveVertex(int c)
{
    const int p = m_vertices[c].previous, q = m_vertices[c].next;
    const Point64 pp = At(p), pc = At(c), pq = At(q);
    // Only a vertex on or right of the line through its neighbours: dropping it adds
    // the triangle on the allowed side.
    if (Cross(pp, pc, pq) > 0) return false;
    if (!WithinTolerance(p, q)) return false;
    // Only the first segment is used; the second row just fills the array.
    const Point64 segments[2][2] = { { pp, pq }, { pp, pq } };
    if (!IsValidChange(segments, 1, pp, pc, pq, { p, c, q })) return false;
    m_vertices[c].active = false;
    m_vertices[p].next = q;
    m_vertices[q].previous = p;
    --m_activeCount;
    return true;
}

bool LoopSimplifier::CollapseEdge(int a)
{
    const int b = m_vertices[a].next, p = m_vertices[a].previous, n = m_vertices[b].next;
    // With three or fewer active records the neighbours coincide and there is no separate edge on
    // each side.
    if (b == p || n == a || n == p) return false;
    const Point64 A = At(a), B = At(b), P = At(p), N = At(n);
    if (Cross(P, A, B) <= 0 || Cross(A, B, N) <= 0) return false;
    const Point64 ap = A - P, bn = B - N, ba = B - A;
    const auto cross = [](const Point64& u, const Point64& v) {
        return static_cast<double>(static_cast<Wide>(u.x) * v.y - static_cast<Wide>(u.y) * v.x);
    };
    const double u = cross(ap, bn);
    if (std::fabs(u) < 1e-9) return false;
    // Solves A + r * ap = B + s * bn. For P (0,0), A (10,0), B (12,2), N (12,10): u is -80, r =
    // -16 / -80 = 0.2 and s = -20 / -80 = 0.25, so X is (12,0). Both must be positive for X to lie
    // beyond A and beyond B.
    const double r = cross(ba, bn) / u, s = cross(ba, ap) / u;
    if (!(r > 0 && s > 0)) return false;
    const Point64 X(std::llround(static_cast<double>(A.x) + r * static_cast<double>(ap.x)),
        std::llround(static_cast<double>(A.y) + r * static_cast<double>(ap.y)));
    // Tested again because rounding X to whole units can move it onto the line a-b.
    if (Cross(A, B, X) >= 0) return false;
    if (!WithinTolerance(p, n, &X)) return false;
    // X continues the edges p-a and n-b, so only the added stretches A-X and X-B are tested.
    const Point64 segments[2][2] = { { A, X }, { X, B } };
    if (!IsValidChange(segments, 2, A, X, B, { p, a, b })) return false;
    Vertex& va = m_vertices[a];
    va.x = X.x;
    va.y = X.y;
    // Record a now stands for both corners: it keeps its own first covered index and takes the
    // last one from b, so the edge to n still starts at the right input point.
    va.lastCovered = m_vertices[b].lastCovered;
    m_vertices[b].active = false;
    va.next = n;
    m_vertices[n].previous = a;
    --m_activeCount;
    return true;
}

Path64 LoopSimplifier::Run()
{
    const int count = static_cast<int>(m_vertices.size());
    for (int pass = 0; pass < MaxPasses && m_activeCount > 3; ++pass) {
        bool changed = false;
        for (int i = 0; i < count && m_activeCount > 3; ++i) {
            if (!m_vertices[i].active) continue;
            // A collapse is tried only when removal is refused, so a record just deactivated is
            // not used again.
            if (RemoveVertex(i) || CollapseEdge(i)) changed = true;
        }
        if (!changed) break;
    }
    Path64 out;
    out.reserve(static_cast<std::size_t>(m_activeCount));
    int first = 0;
    while (first < count && !m_vertices[first].active)
        ++first;
    // An empty ring has no active record to start from.
    if (first == count) return out;
    int i = first;
    do {
        out.push_back(At(i));
        i = m_vertices[i].next;
    } while (i != first);
    return out;
}

Path64 SimplifyLoop(const Path64& ring, std::int64_t tolerance, int mode, const Paths64& obstacles)
{
    if (tolerance < 1 || ring.size() < 4) return ring;
    const Wide inputArea = TwiceArea(ring);
    const bool nonNegative = inputArea >= 0;
    const bool grow = mode == 0;
    Path64 work = ring;
    // Growing needs a counter-clockwise ring and shrinking a clockwise one: a clockwise ring in
    // mode 0 is reversed, in mode 1 it is not.
    const bool reversed = nonNegative != grow;
    if (reversed) std::reverse(work.begin(), work.end());
    // The simplifier keeps a reference to work, which therefore has to stay alive and unchanged
    // until Run returns.
    LoopSimplifier simplifier(work, static_cast<double>(tolerance), obstacles);
    Path64 out = simplifier.Run();
    if (reversed) std::reverse(out.begin(), out.end());
    if (out.size() < 3) return ring;
    const Wide outArea = TwiceArea(out);
    if ((outArea >= 0) != nonNegative) return ring;
    const Wide absIn = inputArea < 0 ? -inputArea : inputArea;
    const Wide absOut = outArea < 0 ? -outArea : outArea;
    // Compares magnitudes, so the test holds for either orientation; an unchanged area is
    // accepted, as when only collinear points were dropped.
    if (grow ? absOut < absIn : absOut > absIn) return ring;
    return out;
}

} // namespace FullNest
