/*
 * Runs filterMedial, splitMedial and parabolaPointAt on small inputs whose results can be worked
 * out by hand. The graph tests build a MedialAxis through GraphBuilder, let the function change it
 * in place and read it back by index. Filtering closes the gaps in the vertex and edge lists,
 * while splitting shifts edges and appends the new vertex, so an index taken before the call may
 * name another entry afterwards.
 */
#include "geometry/MedialPrune.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace medialtest;

namespace {

// Keeps vertices and edges consistent: an edge index stands in the lists of both its ends, in
// order of creation, and the expected lists below depend on that order. A test that appends to
// axis directly has to do the same by hand.
struct GraphBuilder
{
    MedialAxis axis;
    int vertex(double x, double y, double r)
    {
        MedialVertex v;
        v.pos = P(x, y);
        v.radius = r;
        axis.vertices.append(v);
        return axis.vertices.size() - 1;
    }
    int edge(int a, int b, int kind = 1)
    {
        MedialEdge e;
        e.vertex0 = a;
        e.vertex1 = b;
        e.kind = kind;
        axis.edges.append(e);
        const int k = axis.edges.size() - 1;
        axis.vertices[a].edges.append(k);
        axis.vertices[b].edges.append(k);
        return k;
    }
};

constexpr double kPi = 3.14159265358979323846;

} // namespace

TEST(MedialFilter, CornerSpurByInteriorAngle)
{
    struct Case
    {
        double angleDeg;
        bool removed;
    };
    for (const Case c : { Case { 160, true }, Case { 150, false }, Case { 90, false } }) {
        GraphBuilder g;
        const double half = c.angleDeg * kPi / 360.0;
        const double L = 10.0;
        const int corner = g.vertex(0, 0, 0);
        // A point at distance L along the bisector is L * sin(half) away from both sides. At 160
        // degrees the radius is 9.848, so L exceeds it by about 1.5 percent and the 0.03 limit
        // removes the corner; at 150 degrees it is 9.659, an excess of about 3.5 percent, and the
        // corner stays.
        const int j = g.vertex(L, 0, L * std::sin(half));
        const int k = g.vertex(L, 20, 12);
        g.edge(corner, j);
        g.edge(j, k);
        g.edge(k, j); // keeps j and k away from being leaves
        filterMedial(g.axis, 0.03);
        EXPECT_EQ(g.axis.vertices.size(), c.removed ? 2 : 3) << c.angleDeg;
        EXPECT_EQ(g.axis.edges.size(), c.removed ? 2 : 3) << c.angleDeg;
        if (c.removed) {
            // Indices mapped through the compaction.
            EXPECT_EQ(g.axis.edges[0].vertex0, 0);
            EXPECT_EQ(g.axis.edges[0].vertex1, 1);
            // The corner and its edge both had index 0, so j moved from 1 to 0 and edges 1 and 2
            // became 0 and 1.
            EXPECT_EQ(g.axis.vertices[0].edges, (QList<int> { 0, 1 }));
            EXPECT_EQ(g.axis.vertices[0].pos.x, L);
        }
    }
}

TEST(MedialFilter, ThresholdRules)
{
    struct Case
    {
        const char* what;
        // A negative value is an absolute allowance on leaf distance minus neighbour radius: with
        // -0.5, 10.4 - 10 = 0.4 passes and 10.6 - 10 = 0.6 does not. A positive one is relative to
        // the neighbour's radius.
        double discard;
        double leafDistance;
        double neighbourRadius;
        bool removed;
    };
    const Case cases[] = {
        { "absolute, within", -0.5, 10.4, 10.0, true },
        { "absolute, beyond", -0.5, 10.6, 10.0, false },
        { "absolute, small radius", -0.5, 0.3, 0.01, true },
        { "relative, neighbour radius too small", 0.03, 0.0, 1e-10, false },
        { "NaN runs the filter but removes no leaf", std::nan(""), 10.0, 10.0, false },
    };
    for (const Case& c : cases) {
        GraphBuilder g;
        const int leaf = g.vertex(c.leafDistance, 0, 0);
        const int j = g.vertex(0, 0, c.neighbourRadius);
        const int k = g.vertex(0, 30, 5);
        const int lone = g.vertex(50, 50, 1); // no edges: goes whenever the filter runs
        (void)lone;
        g.edge(leaf, j);
        g.edge(j, k);
        g.edge(j, k);
        filterMedial(g.axis, c.discard);
        // Four vertices go in and lone is dropped in every row, so 3 means the leaf stayed and 2
        // that it went.
        EXPECT_EQ(g.axis.vertices.size(), c.removed ? 2 : 3) << c.what;
    }
}

TEST(MedialFilter, IsolatedEdgesAndStars)
{
    // Both ends of an isolated edge pass: edge and both vertices go.
    GraphBuilder both;
    // The two vertex calls may run in either order, so either end may become vertex 0; the checks
    // below do not depend on it.
    both.edge(both.vertex(0, 0, 5), both.vertex(5, 0, 5));
    filterMedial(both.axis, 0.03);
    EXPECT_TRUE(both.axis.vertices.isEmpty());
    EXPECT_TRUE(both.axis.edges.isEmpty());

    // Only one end passes: the other loses its only edge and goes as well.
    GraphBuilder one;
    one.edge(one.vertex(0, 0, 5), one.vertex(5, 0, 1));
    filterMedial(one.axis, 0.03);
    EXPECT_TRUE(one.axis.vertices.isEmpty());
    EXPECT_TRUE(one.axis.edges.isEmpty());

    // A hub whose spurs all go is removed; a neighbour left with one edge stays.
    GraphBuilder star;
    const int hub = star.vertex(0, 0, 5);
    star.edge(star.vertex(5, 0, 0), hub);
    star.edge(star.vertex(-5, 0, 0), hub);
    const int keep = star.vertex(0, 40, 5);
    const int far = star.vertex(0, 80, 5);
    star.edge(hub, keep);
    star.edge(keep, far);
    star.edge(keep, far);
    filterMedial(star.axis, 0.03);
    // The hub keeps its edge to `keep`; only the two spur leaves go.
    EXPECT_EQ(star.axis.vertices.size(), 3);
    EXPECT_EQ(star.axis.edges.size(), 3);
    // Spur edges 0 and 1 are gone, so the edge from hub to keep moved from index 2 to 0.
    EXPECT_EQ(star.axis.vertices[0].edges, (QList<int> { 0 }));
}

TEST(MedialSplit, ParabolicEdgeAtItsApex)
{
    GraphBuilder g;
    // Focus (5, 4) over the directrix y = 0 from (0, 0) to (10, 0).
    const int a = g.vertex(1, 4, 0);
    const int b = g.vertex(9, 4, 0);
    const int other = g.vertex(20, 20, 0);
    g.edge(other, a);
    MedialEdge e;
    e.vertex0 = a;
    e.vertex1 = b;
    e.kind = 3;
    e.focus = P(5, 4);
    e.lineP0 = P(0, 0);
    e.lineP1 = P(10, 0);
    e.segment = 0;
    e.t0 = 0.1;
    e.t1 = 0.9;
    g.axis.edges.append(e);
    g.axis.vertices[a].edges.append(1);
    g.axis.vertices[b].edges.append(1);
    g.edge(b, other);
    // Both are 3, read before the split: the new vertex gets index 3 and the halves get 2 and 3.
    const int V = g.axis.vertices.size(), E = g.axis.edges.size();

    splitMedial(g.axis);
    ASSERT_EQ(g.axis.vertices.size(), V + 1);
    ASSERT_EQ(g.axis.edges.size(), E + 1);
    const MedialVertex& n = g.axis.vertices.last();
    EXPECT_EQ(n.kind, 2);
    EXPECT_DOUBLE_EQ(n.pos.x, 5.0);
    EXPECT_DOUBLE_EQ(n.pos.y, 2.0);
    EXPECT_DOUBLE_EQ(n.radius, 2.0);
    // Edges after e moved down by one, the halves at the end as A then B.
    EXPECT_EQ(g.axis.edges[1].vertex0, b);
    const MedialEdge& A = g.axis.edges[E - 1];
    const MedialEdge& B = g.axis.edges[E];
    EXPECT_EQ(A.vertex0, a);
    EXPECT_EQ(A.vertex1, V);
    EXPECT_DOUBLE_EQ(A.t1, 0.5);
    EXPECT_EQ(B.vertex0, V);
    EXPECT_EQ(B.vertex1, b);
    EXPECT_DOUBLE_EQ(B.t0, 0.5);
    EXPECT_EQ(n.edges, (QList<int> { E - 1, E }));
    // Before the split a listed edges 0 and 1, and b listed 1 and 2. Edge 1 drops out, 2 becomes
    // 1, and each end gains the half that touches it.
    EXPECT_EQ(g.axis.vertices[a].edges, (QList<int> { 0, E - 1 }));
    EXPECT_EQ(g.axis.vertices[b].edges, (QList<int> { 1, E }));
}

TEST(MedialSplit, WhenEdgesQualify)
{
    struct Case
    {
        const char* what;
        int kind;
        double t0, t1;
        bool split;
    };
    // The focus sits over the middle of the directrix, so the apex is at t = 0.5 in the parabola
    // rows and t0 and t1 alone decide whether it lies inside.
    const Case cases[] = {
        { "parabola, apex inside", 3, 0.1, 0.9, true },
        { "parabola, apex at t0", 3, 0.5, 0.9, false },
        { "parabola, apex within 1e-9 of t1", 3, 0.1, 0.5 + 5e-10, false },
        { "parabola, apex outside", 3, 0.6, 0.9, false },
        { "parabola, reversed range", 3, 0.9, 0.1, true },
        { "two points, midpoint projects inside", 2, 0, 0, true },
        { "two segments", 1, 0, 0, false },
    };
    for (const Case& c : cases) {
        GraphBuilder g;
        const int a = g.vertex(0, 4, 0), b = g.vertex(10, 4, 0);
        const int k = g.edge(a, b, c.kind);
        MedialEdge& e = g.axis.edges[k];
        e.focus = P(5, 4);
        // For kind 2 the midpoint of (5, 0) and (5, 8) is (5, 4), which lies on the edge, 4 away
        // from both points.
        e.lineP0 = c.kind == 2 ? P(5, 0) : P(0, 0);
        e.lineP1 = c.kind == 2 ? P(5, 8) : P(10, 0);
        e.segment = c.kind == 3 ? 0 : -1;
        e.t0 = c.t0;
        e.t1 = c.t1;
        splitMedial(g.axis);
        EXPECT_EQ(g.axis.vertices.size(), c.split ? 3 : 2) << c.what;
        if (c.split && c.kind == 2) {
            EXPECT_DOUBLE_EQ(g.axis.vertices[2].pos.x, 5.0);
            EXPECT_DOUBLE_EQ(g.axis.vertices[2].radius, 4.0);
        }
    }
    // Two points whose midpoint projects at the very end of the edge.
    GraphBuilder end;
    const int a = end.vertex(0, 0, 0), b = end.vertex(10, 0, 0);
    const int k = end.edge(a, b, 2);
    end.axis.edges[k].lineP0 = P(10, -3);
    end.axis.edges[k].lineP1 = P(10, 3);
    splitMedial(end.axis);
    EXPECT_EQ(end.axis.vertices.size(), 2);
}

TEST(MedialSplit, ParabolaPointAt)
{
    struct Case
    {
        const char* what;
        DPoint2 focus, p0, p1;
        double ta, tb, f;
        DPoint2 expected;
    };
    // With the focus 0.00005 above the line, the curve at x = 3 would be about 40000 high; the
    // point on the directrix is expected instead. A directrix only 1e-11 long gives no usable
    // direction, and the result is halfway between focus and p0.
    const Case cases[] = {
        { "apex", P(5, 4), P(0, 0), P(10, 0), 0.2, 0.8, 0.5, P(5, 2) },
        { "f = 0 gives the point over ta", P(5, 4), P(0, 0), P(10, 0), 0.1, 0.9, 0.0, P(1, 4) },
        { "focus below the directrix", P(5, -4), P(0, 0), P(10, 0), 0.5, 0.5, 0.0, P(5, -2) },
        { "focus on the line", P(5, 0.00005), P(0, 0), P(10, 0), 0.3, 0.3, 0.0, P(3, 0) },
        { "degenerate directrix", P(4, 4), P(0, 0), P(0, 1e-11), 0.0, 0.0, 0.0, P(2, 2) },
    };
    for (const Case& c : cases) {
        const DPoint2 p = parabolaPointAt(c.focus, c.p0, c.p1, c.ta, c.tb, c.f);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.what;
    }
}
