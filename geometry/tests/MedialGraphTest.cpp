#include "geometry/MedialGraph.h"
#include "geometry/MedialProgressCB.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

using namespace medialtest;

namespace {

FlatSource indexed(const MedialSourcePath& path, int source)
{
    FlatSource f = flattenSource(&path, source, 0.1);
    indexFlatSource(f);
    return f;
}

struct StopAtCall : MedialProgressCB
{
    int stopAt;
    int calls = 0;
    explicit StopAtCall(int n)
        : stopAt(n)
    {
    }
    bool Update(float) override { return ++calls >= stopAt; }
};

// Outline 0..20 square, an island 12..16 square, segments of both loops.
struct GraphFixture : ::testing::Test
{
    MedialSourcePath outlinePath = rect(0, 0, 20, 20);
    MedialSourcePath islandPath = rect(12, 12, 16, 16);
    FlatSource outline = indexed(outlinePath, 0);
    std::vector<FlatSource> islands;
    QList<BoundarySegment> segs;
    voro::Diagram diagram;

    void SetUp() override
    {
        islands.push_back(indexed(islandPath, 1));
        appendLoopSegments(outline, segs);
        appendLoopSegments(islands[0], segs);
        // A tiny segment to test the short directrix rule.
        segs.append({ P(2, 2), P(2, 2.000001) });
        for (DPoint2 p : { P(4, 4), P(8, 4), P(13, 13), P(15, 15), P(30, 30), P(4, 8), P(2, 2.5) })
            diagram.vertices.append({ p });
    }
    voro::Edge edge(int v0, int v1, int kind, int a, int b, bool aSeg, bool bSeg)
    {
        voro::Edge e;
        e.vertex0 = v0;
        e.vertex1 = v1;
        e.kind = kind;
        e.siteA = a;
        e.siteB = b;
        e.aIsSegment = aSeg;
        e.bIsSegment = bSeg;
        return e;
    }
};

} // namespace

TEST_F(GraphFixture, KeepsEdgesInsideTheRegionOnly)
{
    diagram.edges.append(edge(0, 1, 1, 0, 3, true, true)); // inside: kept
    diagram.edges.append(edge(2, 3, 1, 4, 5, true, true)); // inside the island
    diagram.edges.append(edge(1, 4, 1, 1, 2, true, true)); // midpoint (19, 17) inside, kept
    diagram.edges.append(edge(3, 4, 1, 1, 2, true, true)); // midpoint outside the outline
    diagram.edges.append(edge(0, -1, 1, 0, 1, true, true)); // at infinity
    MedialAxis axis;
    axis.vertices.append(MedialVertex {}); // replaced
    computeMedialGraph(diagram, segs, outline, islands, axis, nullptr, 0.7, 0.88);
    ASSERT_EQ(axis.vertices.size(), diagram.vertices.size());
    ASSERT_EQ(axis.edges.size(), 2);
    EXPECT_EQ(axis.edges[0].vertex0, 0);
    EXPECT_EQ(axis.edges[0].vertex1, 1);
    EXPECT_EQ(axis.edges[1].vertex0, 1);
    EXPECT_EQ(axis.edges[1].vertex1, 4);
    EXPECT_EQ(axis.vertices[1].edges, (QList<int> { 0, 1 }));
    // The vertex outside the outline is kept, edges and all.
    EXPECT_EQ(axis.vertices[4].edges, (QList<int> { 1 }));
    // Radius from the first edge's first site: (4, 4) to the bottom side.
    EXPECT_DOUBLE_EQ(axis.vertices[0].radius, 4.0);
    EXPECT_DOUBLE_EQ(axis.vertices[1].radius, 4.0);
    EXPECT_EQ(axis.vertices[2].radius, 0.0);
    EXPECT_EQ(axis.vertices[2].kind, 0);
}

TEST_F(GraphFixture, ParabolicEdgeTakesPointAndDirectrix)
{
    voro::Edge e = edge(0, 5, 3, 0, 3, true, false); // segment 0 is site A, a point of segment 3 is B
    e.pointB = P(0, 0);
    diagram.edges.append(e);
    voro::Edge shortSeg = edge(0, 6, 3, 3, 8, false, true);
    shortSeg.pointA = P(0, 0);
    diagram.edges.append(shortSeg);
    voro::Edge badSeg = edge(0, 6, 3, 3, 99, false, true);
    diagram.edges.append(badSeg);
    MedialAxis axis;
    computeMedialGraph(diagram, segs, outline, islands, axis, nullptr, 0.7, 0.88);
    ASSERT_EQ(axis.edges.size(), 2);
    const MedialEdge& m = axis.edges[0];
    EXPECT_EQ(m.kind, 3);
    EXPECT_EQ(m.siteA, 3);
    EXPECT_EQ(m.siteB, 0);
    EXPECT_EQ(m.segment, 0);
    EXPECT_EQ(m.focus.x, 0.0);
    EXPECT_EQ(m.lineP1.x, 20.0);
    EXPECT_DOUBLE_EQ(m.t0, 4.0 / 20.0);
    EXPECT_DOUBLE_EQ(m.t1, 4.0 / 20.0);
    EXPECT_EQ(axis.edges[1].t0, 0.0);
    EXPECT_EQ(axis.edges[1].t1, 0.0);
    // Vertex 5 (4, 8) measures against its first edge's site A, segment 3
    // (x = 0), not against the directrix segment 0 (y = 0).
    EXPECT_DOUBLE_EQ(axis.vertices[5].radius, 4.0);
}

TEST_F(GraphFixture, NoTreeMeansNoEdges)
{
    diagram.edges.append(edge(0, 1, 1, 0, 3, true, true));
    FlatSource flat = flattenSource(&outlinePath, 0, 0.1); // never indexed
    MedialAxis axis;
    computeMedialGraph(diagram, segs, flat, islands, axis, nullptr, 0.7, 0.88);
    EXPECT_EQ(axis.vertices.size(), diagram.vertices.size());
    EXPECT_TRUE(axis.edges.isEmpty());
}

TEST_F(GraphFixture, StopsLeavePartialGraphs)
{
    // 70 vertices so that the vertex pass reports twice (at 0 and 64).
    while (diagram.vertices.size() < 70)
        diagram.vertices.append({ P(5, 5) });
    for (int i = 0; i < 70; ++i)
        diagram.edges.append(edge(0, 1, 1, 0, 3, true, true));
    struct Case
    {
        int stopAtCall;
        int vertices;
        int edges;
    };
    // Calls: vertex 0, vertex 64, edge 0, edge 64.
    for (const Case c : { Case { 1, 1, 0 }, Case { 2, 65, 0 }, Case { 3, 70, 0 }, Case { 4, 70, 64 } }) {
        StopAtCall stop(c.stopAtCall);
        MedialAxis axis;
        computeMedialGraph(diagram, segs, outline, islands, axis, &stop, 0.7, 0.88);
        EXPECT_EQ(axis.vertices.size(), c.vertices) << c.stopAtCall;
        EXPECT_EQ(axis.edges.size(), c.edges) << c.stopAtCall;
        for (const MedialVertex& v : axis.vertices)
            EXPECT_EQ(v.radius, 0.0);
    }
}
