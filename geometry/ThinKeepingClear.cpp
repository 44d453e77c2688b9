#include "geometry/ThinKeepingClear.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// How far a chord may pass on the kept side of a point it replaces. Points
// made on one line from different ends (the offset of one edge seen from its
// two corners) scatter about it by their rounding, far less than this; a cut
// that comes this much nearer loses nothing that can be measured.
constexpr double Slack = 1e-5;
// The most vertices one chord replaces, which bounds the work per vertex.
constexpr int LongestRun = 256;

struct P2
{
    double x = 0, y = 0;
};

// Positive when c lies left of the line from a to b, times the line's length.
double Cross(const P2& a, const P2& b, const P2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double SegmentDistance(const P2& p, const P2& a, const P2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class Thinning
{
public:
    Thinning(std::vector<P2> points, bool clearOnLeft)
        : pos(std::move(points))
        , side(clearOnLeft ? 1.0 : -1.0)
    {
    }

    // Whether the chord from a to b may stand for p: within tol of it, and
    // not passing on p's kept side by more than the slack.
    bool Holds(const P2& p, const P2& a, const P2& b, double tol) const
    {
        if (SegmentDistance(p, a, b) > tol) return false;
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 0)) return SegmentDistance(p, a, b) <= Slack;
        // The chord lies on the kept side of p by -left * side.
        return Cross(a, b, p) / length * side >= -Slack;
    }

    // The same for every source point strictly between vertices i and j
    // (indices into the source, wrapping round).
    bool HoldsBetween(int i, int j, const P2& a, const P2& b, double tol) const
    {
        const int n = int(pos.size());
        for (int m = (i + 1) % n; m != j; m = (m + 1) % n)
            if (!Holds(pos[size_t(m)], a, b, tol)) return false;
        return true;
    }

    std::vector<P2> pos;
    double side;
};

} // namespace

bool ThinKeepingClear(
    PathShape& path, float shortEdge, float deviation, bool clearOnLeft, QList<int>* perPrim)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    const int n = int(P.size());
    if (n < 4) return false;
    for (int i = 0; i < n; ++i)
        if (P[i].type != Prim::Line || P[i].p1 != P[(i + 1) % n].p0) return false;
    const bool withPerPrim = perPrim && perPrim->size() == n;

    // Vertex k starts primitive k.
    std::vector<P2> points(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        points[size_t(k)] = { V[P[k].p0].pos.x, V[P[k].p0].pos.y };
    const Thinning t(std::move(points), clearOnLeft);
    const std::vector<P2>& pos = t.pos;
    int fixed = -1;
    for (int k = 0; k < n && path.StartV >= 0; ++k)
        if (P[k].p0 == path.StartV) fixed = k;
    // The walk begins at a vertex that stays: the start, or else the one
    // farthest from the chord between its neighbours.
    int first = fixed;
    if (first < 0) {
        double far = -1;
        for (int k = 0; k < n; ++k) {
            const double d
                = SegmentDistance(pos[size_t(k)], pos[size_t((k + n - 1) % n)], pos[size_t((k + 1) % n)]);
            if (d > far) {
                far = d;
                first = k;
            }
        }
    }

    struct Node
    {
        int source; // the vertex it was
        P2 pos;
        bool moved;
    };
    std::vector<Node> kept;
    kept.reserve(size_t(n));
    const double tol = deviation;
    for (int a = 0; a < n;) {
        kept.push_back({ (first + a) % n, pos[size_t((first + a) % n)], false });
        int next = a + 1;
        for (int j = a + 2; j <= n && j - a <= LongestRun; ++j) {
            // Vertices a + 1 .. j - 1 would go.
            if ((first + j - 1) % n == fixed) break;
            const P2& from = pos[size_t((first + a) % n)];
            const P2& to = pos[size_t((first + j) % n)];
            if (!t.HoldsBetween((first + a) % n, (first + j) % n, from, to, tol)) break;
            next = j;
        }
        a = next;
    }

    // Short edges: an end goes where its chord holds, or both ends give way
    // to the meeting point of the edges on either side.
    const double edge = shortEdge;
    bool changed = true;
    for (int round = 0; changed && round < 4; ++round) {
        changed = false;
        for (size_t i = 0; i < kept.size() && kept.size() > 3;) {
            const size_t m = kept.size();
            const Node& a = kept[i];
            const Node& b = kept[(i + 1) % m];
            if (std::hypot(b.pos.x - a.pos.x, b.pos.y - a.pos.y) >= edge) {
                ++i;
                continue;
            }
            const Node& before = kept[(i + m - 1) % m];
            const Node& after = kept[(i + 2) % m];
            // Dropping a node replaces it and the source points on either side.
            auto drops = [&](const Node& prev, const Node& node, const Node& next) {
                if (node.source == fixed) return false;
                if (node.moved && !t.Holds(node.pos, prev.pos, next.pos, edge)) return false;
                return t.HoldsBetween(prev.source, next.source, prev.pos, next.pos, edge);
            };
            if (drops(a, b, after)) {
                kept.erase(kept.begin() + std::ptrdiff_t((i + 1) % m));
                if ((i + 1) % m < i) --i;
                changed = true;
                continue;
            }
            if (drops(before, a, b)) {
                kept.erase(kept.begin() + std::ptrdiff_t(i));
                if (i > 0) --i;
                changed = true;
                continue;
            }
            if (a.source != fixed && b.source != fixed) {
                // The edge into a, run on, meets the edge out of b, run back.
                const double ux = a.pos.x - before.pos.x, uy = a.pos.y - before.pos.y;
                const double vx = after.pos.x - b.pos.x, vy = after.pos.y - b.pos.y;
                const double den = ux * vy - uy * vx;
                if (std::fabs(den) > 1e-12 * std::hypot(ux, uy) * std::hypot(vx, vy)) {
                    const double s = ((b.pos.x - a.pos.x) * vy - (b.pos.y - a.pos.y) * vx) / den;
                    const double r = ((b.pos.x - a.pos.x) * uy - (b.pos.y - a.pos.y) * ux) / den;
                    const P2 x { a.pos.x + s * ux, a.pos.y + s * uy };
                    const double length = std::hypot(b.pos.x - a.pos.x, b.pos.y - a.pos.y);
                    const bool outward = !(length > 0) || Cross(a.pos, b.pos, x) / length * t.side <= Slack;
                    if (s > 0 && r > 0 && outward && SegmentDistance(x, a.pos, b.pos) <= edge) {
                        kept[i].pos = x;
                        kept[i].moved = true;
                        kept.erase(kept.begin() + std::ptrdiff_t((i + 1) % m));
                        if ((i + 1) % m < i) --i;
                        changed = true;
                        continue;
                    }
                }
            }
            ++i;
        }
    }
    if (kept.size() < 3
        || (kept.size() == size_t(n)
            && std::none_of(kept.begin(), kept.end(), [](const Node& k) { return k.moved; })))
        return false;

    // The vertices kept, in the order of the primitives from the first kept one.
    QList<Vert> verts;
    QList<Prim> prims;
    QList<int> per;
    const int m = int(kept.size());
    verts.reserve(m);
    prims.reserve(m);
    int start = -1;
    for (int i = 0; i < m; ++i) {
        Vert v = V[P[kept[size_t(i)].source].p0];
        if (kept[size_t(i)].moved) v.pos = Point2(float(kept[size_t(i)].pos.x), float(kept[size_t(i)].pos.y));
        if (kept[size_t(i)].source == fixed) start = i;
        verts.append(v);
        prims.append(Prim { Prim::Line, i, (i + 1) % m });
        if (withPerPrim) {
            // The longest of the source primitives the new one stands for.
            int best = kept[size_t(i)].source;
            double longest = -1;
            const int end = kept[size_t((i + 1) % m)].source;
            for (int k = kept[size_t(i)].source;; k = (k + 1) % n) {
                const P2& p = pos[size_t(k)];
                const P2& q = pos[size_t((k + 1) % n)];
                const double l = std::hypot(q.x - p.x, q.y - p.y);
                if (l > longest) {
                    longest = l;
                    best = k;
                }
                if ((k + 1) % n == end) break;
            }
            per.append((*perPrim)[best]);
        }
    }
    path.Prims.Replace(prims);
    path.Verts.Replace(verts);
    if (path.StartV >= 0) path.StartV = start;
    if (withPerPrim) *perPrim = per;
    path.InvalidateAll();
    return true;
}

bool ClearSideIsLeft(const PathShape& path, bool clearOfInside)
{
    // Twice the signed area: positive when the outline runs counter-clockwise,
    // its inside then on its left.
    double area = 0;
    const QList<Vert>& V = path.verts();
    for (const Prim& p : path.prims()) {
        const Point2& a = V[p.p0].pos;
        const Point2& b = V[p.p1].pos;
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return (area > 0) == clearOfInside;
}
