#pragma once

// The nesting of closed rings as a tree: the root holds no ring, its children are
// outer rings, theirs the holes, theirs the islands inside the holes, and so on.

#include "geometry/Path64.h"

#include <memory>
#include <vector>

namespace ClipperLib {
inline namespace qm {

class PolyPath64
{
public:
    PolyPath64() = default;
    PolyPath64(const PolyPath64&) = delete;
    PolyPath64& operator=(const PolyPath64&) = delete;

    const Path64& Polygon() const { return m_polygon; }
    // 0 for the root, 1 for outer rings, 2 for their holes, ...
    unsigned Level() const;
    bool IsHole() const
    {
        const unsigned level = Level();
        return level != 0 && (level & 1) == 0;
    }
    const PolyPath64* Parent() const { return m_parent; }
    std::size_t Count() const { return m_children.size(); }
    const PolyPath64* Child(std::size_t i) const { return m_children[i].get(); }
    auto begin() const { return m_children.cbegin(); }
    auto end() const { return m_children.cend(); }

    PolyPath64* AddChild(Path64 polygon);
    void Clear() { m_children.clear(); }

private:
    PolyPath64* m_parent = nullptr;
    Path64 m_polygon;
    std::vector<std::unique_ptr<PolyPath64>> m_children;
};

using PolyTree64 = PolyPath64;

// Replaces the tree's content by the rings nested by containment, for rings that
// do not cross one another (they may touch, and cross by the fraction of a unit by
// which a clipper rounds crossing points). A ring goes under the smallest ring that
// holds most of its vertices. Orientation decides only what containment leaves
// open: a clockwise ring (a hole, as a clipper's solution orients them) never stands
// among outer rings when one of them may hold it. Rings of fewer than three points
// or no area are dropped.
void BuildPolyTree(Paths64 rings, PolyTree64& tree);

} // namespace qm
} // namespace ClipperLib
