#pragma once

// One-sided simplification of a ring: the enclosed area only grows (mode 0) or only
// shrinks (mode 1), every dropped input point stays within the tolerance of the
// new outline, and the ring never crosses or touches itself or another ring of the
// same outline. Parts are simplified outward and free regions inward, so a part
// placed by its simplified outline never overlaps another or leaves its region.

#include "nesting/FullNest.h"

#include <vector>

namespace FullNest {

// Returns the simplified ring; the input is not changed. A tolerance below 1 unit
// or a ring of fewer than four points comes back as it is, and so does every result
// that would end with fewer than three points, the other orientation, or an area
// that moved the wrong way.
Path64 SimplifyLoop(const Path64& ring, std::int64_t tolerance, int mode, const Paths64& obstacles);

// The working state of one ring, oriented so that the allowed changes lie on the
// right of its edges: counter-clockwise in mode 0 (right is outside, the ring
// grows), clockwise in mode 1 (right is inside, it shrinks).
class LoopSimplifier
{
public:
    struct Vertex
    {
        std::int64_t x = 0; // current position; an edge collapse moves a vertex
        std::int64_t y = 0;
        int previous = 0; // neighbouring active records
        int next = 0;
        // The input points from a vertex's last covered index up to the next
        // vertex's first covered index (forward, wrapping) are those the edge
        // between them stands for.
        int firstCovered = 0;
        int lastCovered = 0;
        bool active = true;
    };

    // The ring and the obstacles are not copied: both must outlive the simplifier.
    LoopSimplifier(const Path64& input, double tolerance, const Paths64& obstacles);
    LoopSimplifier(Path64&&, double, const Paths64&) = delete;
    LoopSimplifier(const Path64&, double, Paths64&&) = delete;

    // Passes over the records (at most 64, while more than three stay active) that
    // drop reflex-side vertices and collapse edges, until a pass changes nothing.
    // Returns the active records in ring order from the lowest index.
    Path64 Run();

    // Every input point the new edge p-q (or p-m-q) would stand for is within the
    // tolerance of it; with m, m is also within the tolerance of those input edges.
    bool WithinTolerance(int p, int q, const Point64* m = nullptr) const;
    // No other active vertex or obstacle point lies in the triangle (edges
    // included), and no ring edge away from the involved records, nor any obstacle
    // edge, meets a new segment.
    bool IsValidChange(const Point64 (&segments)[2][2], int segmentCount, const Point64& a, const Point64& b,
        const Point64& c, const int (&involved)[3]) const;
    // Replaces vertex a and its next b by the point where the edges before a and
    // after b meet, when both corners turn left and that point lies strictly right
    // of a-b. True when the ring changed.
    bool CollapseEdge(int a);

private:
    Point64 At(int i) const { return { m_vertices[i].x, m_vertices[i].y }; }
    bool RemoveVertex(int c);

    const Path64& m_input;
    double m_tolerance;
    const Paths64& m_obstacles;
    std::vector<Vertex> m_vertices;
    int m_activeCount;
};

} // namespace FullNest
