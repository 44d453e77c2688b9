/*
 * Checks the directed steps that generateSteps derives from a graph and the right-hand boundary
 * points that cacheRightSides stores on them. An edge with both ends present gives two steps, one
 * in each direction, that are each other's twin. The next and prev links chain the steps into
 * closed loops, and loopStarts names one step of each loop. cacheRightSides fills in existing
 * steps, so it has to run after generateSteps.
 */
#include "geometry/MedialSteps.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

using namespace medialtest;

namespace {

// The edge pairs index verts by position. The edge lists of the vertices are filled in edge order,
// not by angle, so the turning order has to come from the positions.
MedialAxis graph(std::initializer_list<DPoint2> verts, std::initializer_list<std::pair<int, int>> edges)
{
    MedialAxis axis;
    for (const DPoint2& p : verts) {
        MedialVertex v;
        v.pos = p;
        axis.vertices.append(v);
    }
    for (const auto& [a, b] : edges) {
        MedialEdge e;
        e.vertex0 = a;
        e.vertex1 = b;
        axis.edges.append(e);
        axis.vertices[a].edges.append(axis.edges.size() - 1);
        axis.vertices[b].edges.append(axis.edges.size() - 1);
    }
    return axis;
}

} // namespace

TEST(MedialSteps, SingleEdgeTurnsBackAtLeaves)
{
    MedialAxis axis = graph({ P(0, 0), P(1, 0) }, { { 0, 1 } });
    generateSteps(axis);
    ASSERT_EQ(axis.steps.size(), 2);
    const MedialStep& s0 = axis.steps[0];
    const MedialStep& s1 = axis.steps[1];
    EXPECT_EQ(s0.from, 0);
    EXPECT_EQ(s0.to, 1);
    EXPECT_EQ(s1.from, 1);
    EXPECT_EQ(s1.to, 0);
    EXPECT_EQ(s0.twin, 1);
    EXPECT_EQ(s1.twin, 0);
    EXPECT_EQ(s0.next, 1);
    EXPECT_EQ(s0.prev, 1);
    EXPECT_EQ(s1.next, 0);
    EXPECT_EQ(s1.prev, 0);
    EXPECT_EQ(axis.loopStarts, (QList<int> { 0 }));
}

TEST(MedialSteps, TurnsCounterClockwiseAroundAVertex)
{
    // Far ends at 0, 90 and 180 degrees, edges listed out of angle order.
    MedialAxis axis = graph({ P(0, 0), P(0, 1), P(-1, 0), P(1, 0) }, { { 0, 1 }, { 2, 0 }, { 0, 3 } });
    generateSteps(axis);
    // Forward/backward pairs per edge in edge order.
    const int out90 = 0, in90 = 1, in180 = 2, out180 = 3, out0 = 4, in0 = 5;
    // Coming from the 0 degree end the walk leaves at 90, the next larger angle; from 90 it leaves
    // at 180, and from 180 it wraps round to 0.
    EXPECT_EQ(axis.steps[in0].next, out90);
    EXPECT_EQ(axis.steps[in90].next, out180);
    EXPECT_EQ(axis.steps[in180].next, out0);
    EXPECT_EQ(axis.steps[out90].prev, in0);
    // Three leaves: one loop through all six steps, started at vertex 1's step.
    EXPECT_EQ(axis.loopStarts, (QList<int> { in90 }));
}

TEST(MedialSteps, TriangleHasTwoLoops)
{
    MedialAxis axis = graph({ P(0, 0), P(1, 0), P(0, 1) }, { { 0, 1 }, { 1, 2 }, { 2, 0 } });
    generateSteps(axis);
    ASSERT_EQ(axis.loopStarts.size(), 2);
    EXPECT_EQ(axis.loopStarts[0], 0);
    // The bound of 10 ends the walk if the links never lead back to start; the loops expected here
    // have 3 steps.
    auto walk = [&](int start) {
        QList<int> froms;
        int s = start;
        do {
            froms.append(axis.steps[s].from);
            s = axis.steps[s].next;
        } while (s != start && froms.size() < 10);
        return froms;
    };
    EXPECT_EQ(walk(axis.loopStarts[0]), (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(walk(axis.loopStarts[1]), (QList<int> { 1, 0, 2 }));
}

TEST(MedialSteps, EdgesWithMissingEndsGetNoSteps)
{
    MedialAxis axis = graph({ P(0, 0), P(1, 0) }, { { 0, 1 } });
    MedialEdge dangling;
    dangling.vertex0 = 0;
    axis.edges.append(dangling);
    // Vertex 0 lists this edge although its vertex1 was never set, so the search for the next step
    // around the vertex meets an edge without steps.
    axis.vertices[0].edges.append(1);
    generateSteps(axis);
    EXPECT_EQ(axis.steps.size(), 2);
    EXPECT_EQ(axis.steps[0].next, 1);
}

TEST(MedialSteps, RightSides)
{
    // A horizontal edge between the bottom segment 0 and the top segment 1.
    MedialAxis axis = graph({ P(0, 1), P(4, 1) }, { { 0, 1 } });
    axis.segments.append({ P(-1, 0), P(5, 0) });
    axis.segments.append({ P(5, 2), P(-1, 2) });
    axis.segments.append({ P(7, 7), P(7, 7) }); // shorter than the threshold
    axis.edges[0].siteA = 1;
    axis.edges[0].siteB = 0;
    generateSteps(axis);
    cacheRightSides(axis);
    for (const MedialStep& s : axis.steps) {
        EXPECT_TRUE(s.hasRightAtFrom && s.hasRightAtTo);
        const DPoint2 r = s.ComputeRightSide(axis, axis.vertices[s.from].pos);
        EXPECT_EQ(s.rightAtFrom.x, r.x);
        EXPECT_EQ(s.rightAtFrom.y, r.y);
    }
    // Eastwards the bottom lies to the right, westwards the top.
    EXPECT_EQ(axis.steps[0].rightAtFrom.y, 0.0);
    EXPECT_EQ(axis.steps[0].rightAtTo.x, 4.0);
    EXPECT_EQ(axis.steps[1].rightAtFrom.y, 2.0);

    // Same segment on both sides: B is returned (it equals A).
    axis.edges[0].siteA = 0;
    const DPoint2 same = axis.steps[1].ComputeRightSide(axis, P(2, 1));
    EXPECT_EQ(same.y, 0.0);
    // Invalid site or coinciding ends: the point itself.
    axis.edges[0].siteA = 7;
    // Only three segments exist, so 7 names none; siteB is still valid, but one bad site is
    // enough.
    EXPECT_EQ(axis.steps[0].ComputeRightSide(axis, P(9, 9)).x, 9.0);
    axis.edges[0].siteA = 1;
    // Both vertices now stand at (0, 1), so the edge has no direction and no right side.
    axis.vertices[1].pos = P(0, 1);
    EXPECT_EQ(axis.steps[0].ComputeRightSide(axis, P(9, 9)).y, 9.0);

    // Segment 2 has no length to project onto, so its own point (7, 7) is the answer.
    const DPoint2 c = closestPointOnSegment(axis, 2, P(100, -3));
    EXPECT_EQ(c.x, 7.0);
    // The query projects to x = -10, before the segment's start at x = -1, and is clamped to that
    // end.
    const DPoint2 clampLow = closestPointOnSegment(axis, 0, P(-10, 3));
    EXPECT_EQ(clampLow.x, -1.0);
    EXPECT_EQ(clampLow.y, 0.0);
    const DPoint2 clampHigh = closestPointOnSegment(axis, 0, P(10, 3));
    EXPECT_EQ(clampHigh.x, 5.0);
}
