#include "geometry/PolyTree64.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ClipperLib {
inline namespace qm {

unsigned PolyPath64::Level() const
{
    unsigned level = 0;
    for (const PolyPath64* p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

PolyPath64* PolyPath64::AddChild(Path64 polygon)
{
    auto child = std::make_unique<PolyPath64>();
    child->m_parent = this;
    child->m_polygon = std::move(polygon);
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

namespace {

struct Box
{
    std::int64_t left, top, right, bottom;
    bool Holds(const Box& o) const
    {
        return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
    }
};

Box BoxOf(const Path64& ring)
{
    Box b { ring[0].x, ring[0].y, ring[0].x, ring[0].y };
    for (const Point64& p : ring) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

// Positive when inner lies inside outer, negative when outside, 0 when its vertices
// cannot tell, for rings that do not cross. A solution's rings may still cross by a
// fraction of a unit where the clipper rounded a crossing point, so a vertex next to
// the other ring can land on its wrong side: the vertices vote, and a lead of three
// decides. Rings that share every vertex vote with the middles of inner's edges (at
// doubled coordinates, so they stay integer).
int ContainmentVotes(const Path64& outer, const Path64& inner)
{
    constexpr int Decisive = 3;
    int votes = 0;
    for (const Point64& p : inner) {
        const PointInPolygonResult r = PointInPolygon(p, outer);
        if (r != PointInPolygonResult::IsOn) votes += r == PointInPolygonResult::IsInside ? 1 : -1;
        if (votes >= Decisive || votes <= -Decisive) return votes;
    }
    if (votes != 0) return votes;
    Path64 doubled(outer.size());
    for (std::size_t i = 0; i < outer.size(); ++i)
        doubled[i] = Point64(outer[i].x * 2, outer[i].y * 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const Point64& a = inner[i];
        const Point64& b = inner[(i + 1) % inner.size()];
        const PointInPolygonResult r = PointInPolygon(Point64(a.x + b.x, a.y + b.y), doubled);
        if (r != PointInPolygonResult::IsOn) votes += r == PointInPolygonResult::IsInside ? 1 : -1;
    }
    return votes;
}

} // namespace

void BuildPolyTree(Paths64 rings, PolyTree64& tree)
{
    tree.Clear();
    std::vector<std::size_t> order;
    std::vector<double> areas(rings.size(), 0.0);
    std::vector<Box> boxes(rings.size());
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (rings[i].size() < 3) continue;
        areas[i] = Area(rings[i]);
        if (areas[i] == 0) continue;
        boxes[i] = BoxOf(rings[i]);
        order.push_back(i);
    }
    // Every ring that holds another is larger, so it is placed first and the
    // smaller ring only has to find its way down the tree.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return std::fabs(areas[a]) > std::fabs(areas[b]); });

    constexpr std::size_t Root = static_cast<std::size_t>(-1);
    std::vector<std::vector<std::size_t>> children(rings.size());
    std::vector<std::size_t> topLevel;
    for (const std::size_t i : order) {
        const bool outerRing = areas[i] > 0;
        std::size_t parent = Root;
        unsigned depth = 0;
        for (;;) {
            const std::vector<std::size_t>& candidates = parent == Root ? topLevel : children[parent];
            // Siblings do not overlap: at most one holds the ring.
            std::size_t next = Root;
            for (const std::size_t c : candidates) {
                if (boxes[c].Holds(boxes[i]) && ContainmentVotes(rings[c], rings[i]) > 0) {
                    next = c;
                    break;
                }
            }
            if (next == Root) {
                // A ring the votes leave here although its orientation says it cannot
                // stand at this level (a hole among outer rings) goes into the
                // candidate it is least outside of.
                if ((depth % 2 == 0) != outerRing) {
                    int best = std::numeric_limits<int>::min();
                    for (const std::size_t c : candidates) {
                        if (!boxes[c].Holds(boxes[i])) continue;
                        const int votes = ContainmentVotes(rings[c], rings[i]);
                        if (votes > best) {
                            best = votes;
                            next = c;
                        }
                    }
                    if (next != Root) parent = next;
                }
                break;
            }
            parent = next;
            ++depth;
        }
        (parent == Root ? topLevel : children[parent]).push_back(i);
    }
    // Siblings keep the order the rings came in.
    std::sort(topLevel.begin(), topLevel.end());
    for (std::vector<std::size_t>& c : children)
        std::sort(c.begin(), c.end());
    struct Pending
    {
        PolyPath64* node;
        std::size_t ring;
    };
    std::vector<Pending> stack;
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
        stack.push_back({ &tree, *it });
    // Depth first, so that every node's children are added in order before its
    // later siblings' subtrees.
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        PolyPath64* node = p.node->AddChild(std::move(rings[p.ring]));
        const std::vector<std::size_t>& c = children[p.ring];
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            stack.push_back({ node, *it });
    }
}

} // namespace qm
} // namespace ClipperLib
