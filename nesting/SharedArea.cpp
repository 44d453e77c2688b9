#include "nesting/SharedArea.h"

#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace FullNest {

namespace {

// A ring at twice its coordinates, so that the midpoint of any two of its
// points, or of its points and the other ring's, is a point of the grid.
struct Ring
{
    std::vector<Point64> points;
    bool counterClockwise = true;
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();

    std::size_t Size() const { return points.size(); }
    const Point64& From(std::size_t edge) const { return points[edge]; }
    const Point64& To(std::size_t edge) const { return points[(edge + 1) % points.size()]; }
};

Ring Prepare(const Path64& path)
{
    Ring ring;
    std::vector<Point64>& p = ring.points;
    p.reserve(path.size());
    for (const Point64& q : path) {
        const Point64 twice { q.x * 2, q.y * 2 };
        if (p.empty() || p.back() != twice) p.push_back(twice);
    }
    // A point where the ring does not turn (on a straight run, a repeated
    // point, the tip of a spike of no width) bounds no area: without them the
    // lowest point is a corner whose turn tells the orientation.
    for (bool dropped = true; dropped && p.size() >= 3;) {
        dropped = false;
        for (std::size_t i = 0; i < p.size() && p.size() >= 3;) {
            const std::size_t n = p.size();
            if (Cross(p[(i + n - 1) % n], p[i], p[(i + 1) % n]) == 0) {
                p.erase(p.begin() + std::ptrdiff_t(i));
                dropped = true;
                if (i > 0) --i;
            } else {
                ++i;
            }
        }
    }
    if (p.size() < 3) {
        p.clear();
        return ring;
    }
    std::size_t lowest = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point64& q = p[i];
        ring.left = std::min(ring.left, q.x), ring.right = std::max(ring.right, q.x);
        ring.top = std::min(ring.top, q.y), ring.bottom = std::max(ring.bottom, q.y);
        if (q.y < p[lowest].y || (q.y == p[lowest].y && q.x < p[lowest].x)) lowest = i;
    }
    const std::size_t n = p.size();
    ring.counterClockwise = Cross(p[(lowest + n - 1) % n], p[lowest], p[(lowest + 1) % n]) > 0;
    return ring;
}

struct Window
{
    std::int64_t left, top, right, bottom;

    bool Holds(const Point64& q) const { return q.x >= left && q.x <= right && q.y >= top && q.y <= bottom; }
    bool Meets(const Point64& a, const Point64& b) const
    {
        return std::max(a.x, b.x) >= left && std::min(a.x, b.x) <= right && std::max(a.y, b.y) >= top
            && std::min(a.y, b.y) <= bottom;
    }
};

// The edges of the ring that reach into the window.
std::vector<std::size_t> EdgesIn(const Ring& ring, const Window& w)
{
    std::vector<std::size_t> edges;
    for (std::size_t e = 0; e < ring.Size(); ++e)
        if (w.Meets(ring.From(e), ring.To(e))) edges.push_back(e);
    return edges;
}

bool ProperlyCross(const Point64& p1, const Point64& p2, const Point64& q1, const Point64& q2)
{
    const Wide d1 = Cross(q1, q2, p1), d2 = Cross(q1, q2, p2);
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
    const Wide d3 = Cross(p1, p2, q1), d4 = Cross(p1, p2, q2);
    return (d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0);
}

// The edge's direction with the ring's inside on its left.
Point64 Heading(const Ring& ring, std::size_t edge)
{
    const Point64 &a = ring.From(edge), &b = ring.To(edge);
    return ring.counterClockwise ? Point64 { b.x - a.x, b.y - a.y } : Point64 { a.x - b.x, a.y - b.y };
}

constexpr std::ptrdiff_t Outside = -1;
constexpr std::ptrdiff_t Inside = -2;

// Where q lies against the ring: inside, outside, or on the edge returned.
std::ptrdiff_t Locate(const Point64& q, const Ring& ring)
{
    if (q.x < ring.left || q.x > ring.right || q.y < ring.top || q.y > ring.bottom) return Outside;
    bool inside = false;
    for (std::size_t e = 0; e < ring.Size(); ++e) {
        const Point64 &a = ring.From(e), &b = ring.To(e);
        const Wide turn = Cross(a, b, q);
        if (turn == 0 && PointInBox(a, b, q)) return std::ptrdiff_t(e);
        // A ray from q towards +x: an upward edge with q on its left, or a
        // downward one with q on its right, crosses it.
        if ((a.y > q.y) != (b.y > q.y) && (turn > 0) == (b.y > a.y)) inside = !inside;
    }
    return inside ? Inside : Outside;
}

// Whether a stretch of one ring's boundary runs through the other's inside,
// or along an edge of the other with both insides on the same side. The
// edges are cut at the other's corners that lie on them: where no edges
// cross properly, every open stretch between cuts lies wholly inside, wholly
// outside or wholly along the other ring, so its midpoint tells which.
bool StretchWithin(
    const Ring& ring, const std::vector<std::size_t>& edges, const Ring& other, const Window& w)
{
    std::vector<Point64> corners;
    for (const Point64& q : other.points)
        if (w.Holds(q)) corners.push_back(q);
    std::vector<std::pair<Wide, Point64>> cuts;
    for (const std::size_t e : edges) {
        const Point64 &a = ring.From(e), &b = ring.To(e);
        const Point64 along { b.x - a.x, b.y - a.y };
        const auto position
            = [&](const Point64& q) { return Wide(q.x - a.x) * along.x + Wide(q.y - a.y) * along.y; };
        cuts.clear();
        cuts.emplace_back(Wide(0), a);
        cuts.emplace_back(position(b), b);
        for (const Point64& q : corners)
            if (Cross(a, b, q) == 0 && PointInBox(a, b, q)) cuts.emplace_back(position(q), q);
        std::sort(cuts.begin(), cuts.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            if (cuts[k].first == cuts[k + 1].first) continue;
            const Point64 &s = cuts[k].second, &t = cuts[k + 1].second;
            const Point64 middle { (s.x + t.x) / 2, (s.y + t.y) / 2 };
            const std::ptrdiff_t where = Locate(middle, other);
            if (where == Inside) return true;
            if (where >= 0) {
                const Point64 u = Heading(ring, e), v = Heading(other, std::size_t(where));
                if (Wide(u.x) * v.x + Wide(u.y) * v.y > 0) return true;
            }
        }
    }
    return false;
}

} // namespace

bool RingsShareArea(const Path64& a, const Path64& b)
{
    const Ring p = Prepare(a), q = Prepare(b);
    if (p.points.empty() || q.points.empty()) return false;
    const Window w { std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
        std::min(p.bottom, q.bottom) };
    // Boxes that meet only along a line hold outlines that at most touch.
    if (w.left >= w.right || w.top >= w.bottom) return false;
    const std::vector<std::size_t> edgesP = EdgesIn(p, w), edgesQ = EdgesIn(q, w);
    for (const std::size_t e : edgesP) {
        const Point64 &p1 = p.From(e), &p2 = p.To(e);
        const Window span { std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x),
            std::max(p1.y, p2.y) };
        for (const std::size_t f : edgesQ)
            if (span.Meets(q.From(f), q.To(f)) && ProperlyCross(p1, p2, q.From(f), q.To(f))) return true;
    }
    return StretchWithin(p, edgesP, q, w) || StretchWithin(q, edgesQ, p, w);
}

} // namespace FullNest
