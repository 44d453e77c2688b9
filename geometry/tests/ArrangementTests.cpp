/*
 * Tests the planar graph that buildArrangement makes from loose lines and cubics: snapped
 * vertices, edges cut at crossings, loops of half-edges, faces, and a record per shape of what it
 * owns. The fixed cases fill a segment list, call Build and compare the result with counts and
 * areas worked out by hand. Many also pass the result to ExpectInvariants, which checks rules that
 * do not depend on the input. The last test builds from random outlines and checks the faces
 * against two independent answers, a Clipper union for area and a point-in-polygon count for
 * ownership.
 */
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "geometry/Clipper.h"
#include "geometry/ClipperUtils.h"
#include "geometry/arrangement/Arrangement.h"
#include "geometry/arrangement/PathRebuild.h"
#include "geometry/tests/ArrangementTestUtil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace arrtest;

namespace {

// Every structural promise the build makes, whatever the input.
void ExpectInvariants(const Arrangement& a)
{
    // An edge has two half-edges, numbered 2e and 2e + 1, so the arrays kept per half-edge are
    // twice as long as the edge list. The sizes are asserted first because the checks below index
    // by them. A failed assert leaves only this helper; the calling test runs on.
    const int n = int(a.edges.size()) * 2;
    ASSERT_EQ(a.nextHalfEdge.size(), n);
    ASSERT_EQ(a.loopOfHalfEdge.size(), n);
    QList<int> seen(n, 0);
    for (int h : a.nextHalfEdge)
        ++seen[h];
    // With n entries, seeing each number once means that no half-edge has two predecessors or
    // none. Following next from any half-edge therefore comes back to it, which is what lets the
    // half-edges fall into closed loops.
    for (int h = 0; h < n; ++h)
        EXPECT_EQ(seen[h], 1) << "next is not a permutation at " << h;
    // The loop lists and the reverse lookup hold the same fact twice, so they have to agree.
    for (int l = 0; l < a.loops.size(); ++l)
        for (int h : a.loops[l].halfEdges)
            EXPECT_EQ(a.loopOfHalfEdge[h], l);
    // The ends are compared with == and not with NearSnap: an edge has to carry its vertex's
    // position after snapping, not the nearby point it had in the input.
    for (const auto& e : a.edges) {
        EXPECT_EQ(e.p0, a.vertices[e.startVertex].pos);
        EXPECT_EQ(e.p3, a.vertices[e.endVertex].pos);
    }
    // Compares all pairs, so the cost grows with the square of the vertex count, which is fine for
    // inputs of this size.
    for (int i = 0; i < a.vertices.size(); ++i)
        for (int j = i + 1; j < a.vertices.size(); ++j)
            EXPECT_FALSE(NearSnap(a.vertices[i].pos, a.vertices[j].pos))
                << i << " and " << j << " should be one";
    // Only a loop with a clearly positive area must bound a face, and it must be the first in that
    // face's list. The entries after it are holes. Negative loops and slivers up to 1/1024 are
    // exempt, as they may have no face of their own.
    for (int l = 0; l < a.loops.size(); ++l) {
        if (a.loops[l].area > 1.0 / 1024) {
            ASSERT_GE(a.loops[l].face, 0);
            EXPECT_EQ(a.faces[a.loops[l].face].loops.first(), l);
        }
    }
}

} // namespace

TEST(ArrangementBuild, EmptyInputGivesEmptyArrangement)
{
    const Arrangement a = Build({});
    EXPECT_TRUE(a.vertices.isEmpty());
    EXPECT_TRUE(a.edges.isEmpty());
    EXPECT_TRUE(a.loops.isEmpty());
    EXPECT_TRUE(a.faces.isEmpty());
    EXPECT_TRUE(a.paths.isEmpty());
    // The outside group has number 0 even when there is no face to group.
    EXPECT_EQ(a.outsideGroup, 0);
}

TEST(ArrangementBuild, IdenticalSquaresShareEdgesAndFace)
{
    // The second square runs the other way round, so merging must ignore direction.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddPolyline(segs, { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } }, 1, 1, true);
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    // Eight input sides end as four edges, each listing both subpaths in ascending order.
    ASSERT_EQ(a.edges.size(), 4);
    for (const auto& e : a.edges)
        EXPECT_EQ(e.subpaths, (QList<int> { 0, 1 }));
    // The coinciding outlines bound one face, not one each, and both shapes own it.
    ASSERT_EQ(a.faces.size(), 1);
    EXPECT_DOUBLE_EQ(a.faces[0].area, 100.0);
    ASSERT_EQ(a.paths.size(), 2);
    for (const auto& p : a.paths) {
        EXPECT_EQ(p.faces, QSet<int> { 0 });
        EXPECT_EQ(p.edges.size(), 4);
        EXPECT_TRUE(p.openEdges.isEmpty());
    }
    for (const auto& e : a.edges)
        EXPECT_EQ(e.paths, (QList<int> { 0, 1 }));
}

TEST(ArrangementBuild, LineInsideSquareIsZeroAreaHole)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    // The line runs from x = 3 to 7 at half height and touches no side, so it forms a separate
    // piece inside the square.
    AddPolyline(segs, { { 3, 5 }, { 7, 5 } }, 1, 1, false);
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    ASSERT_EQ(a.faces.size(), 1);
    const auto& face = a.faces[0];
    // Entry 0 is the outer loop, so the line's loop is entry 1. It consists of the line's two
    // half-edges, out and back, whose areas cancel to 0.
    ASSERT_EQ(face.loops.size(), 2);
    const auto& hole = a.loops[face.loops[1]];
    EXPECT_NEAR(hole.area, 0.0, 1e-12);
    EXPECT_EQ(hole.halfEdges.size(), 2);
    EXPECT_EQ(hole.face, 0);
    // The there-and-back hole encloses nothing, so the face still fills the square.
    EXPECT_TRUE(face.path.contains(QPointF(5, 5.5)));
    EXPECT_TRUE(face.path.contains(QPointF(5, 4.5)));
    // An open line owns its edge but no face, while the square keeps its face although the line
    // lies in it.
    EXPECT_EQ(a.paths[1].openEdges.size(), 1);
    EXPECT_TRUE(a.paths[1].faces.isEmpty());
    EXPECT_EQ(a.paths[0].faces, QSet<int> { 0 });
}

TEST(ArrangementBuild, NestedSquaresNestAsHolesOfTheSmallestContainingFace)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 30, 30, 0, 0);
    AddRect(segs, 5, 5, 25, 25, 1, 1);
    AddRect(segs, 10, 10, 20, 20, 2, 2);
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    ASSERT_EQ(a.faces.size(), 3);
    // A face's area is that of its outer loop with holes not taken off: 30 * 30 = 900, 20 * 20 =
    // 400 and 10 * 10 = 100. A missing face gives -1, which the asserts catch before it is used as
    // an index.
    const int outer = FacesOfArea(a, 900).value(0, -1);
    const int middle = FacesOfArea(a, 400).value(0, -1);
    const int inner = FacesOfArea(a, 100).value(0, -1);
    ASSERT_GE(outer, 0);
    ASSERT_GE(middle, 0);
    ASSERT_GE(inner, 0);
    // Holes go one level deep: the 900 face lists the 400 square as a hole but not the 100 square,
    // which belongs to the 400 face.
    EXPECT_EQ(a.faces[outer].loops.size(), 2);
    EXPECT_EQ(a.faces[middle].loops.size(), 2);
    EXPECT_EQ(a.faces[inner].loops.size(), 1);
    // The same square is walked the other way round when seen from outside, so its loop as a hole
    // has the negative area.
    EXPECT_NEAR(a.loops[a.faces[outer].loops[1]].area, -400, 1e-9);
    EXPECT_NEAR(a.loops[a.faces[middle].loops[1]].area, -100, 1e-9);
    // The middle shape covers its ring and the island inside it, as its only outline
    // encloses both.
    EXPECT_EQ(a.paths[1].faces, (QSet<int> { middle, inner }));
    EXPECT_EQ(FaceContaining(a, 2, 2), outer);
    EXPECT_EQ(FaceContaining(a, 7, 7), middle);
    EXPECT_EQ(FaceContaining(a, 15, 15), inner);
}

TEST(ArrangementBuild, SeparateSquaresAreTwoComponents)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddRect(segs, 20, 0, 30, 10, 1, 1);
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    ASSERT_EQ(a.faces.size(), 2);
    EXPECT_NE(a.faces[0].component, a.faces[1].component);
    // Each separate piece also has a loop running round its outside. Nothing encloses these two
    // squares, so both of those loops keep a negative face index and an area of -100.
    int outside = 0;
    for (const auto& l : a.loops)
        if (l.face < 0) {
            ++outside;
            EXPECT_NEAR(l.area, -100, 1e-9);
        }
    EXPECT_EQ(outside, 2);
}

TEST(ArrangementBuild, ZeroLengthAndSnappedShortLinesGiveNoEdge)
{
    QList<Seg> segs;
    AddPolyline(segs, { { 1, 1 }, { 1, 1 } }, 0, 0, false);
    // The ends are about 0.028 apart, which is within the snap distance, so both land on one
    // vertex and no length is left.
    AddPolyline(segs, { { 5, 5 }, { 5.02, 5.02 } }, 0, 1, false);
    const Arrangement a = Build(segs);
    EXPECT_TRUE(a.edges.isEmpty());
    // Both lines belong to shape 0, which keeps its record although none of its segments survived.
    EXPECT_EQ(a.paths.size(), 1);
}

TEST(ArrangementSnapping, EndsSnapWithinOneThirtySecond)
{
    struct Case
    {
        double gap;
        int vertices;
    };
    // The snap distance is 1/32 = 0.03125, so 0.03 joins the two ends and 0.04 does not. Negative
    // gaps put the second line's start on the first line, short of its end: at -0.04 it starts at
    // x = 9.96 and stays a vertex of its own.
    const Case cases[] = { { 0.0, 3 }, { 0.03, 3 }, { 0.04, 4 }, { -0.03, 3 }, { -0.04, 4 } };
    for (const Case& c : cases) {
        QList<Seg> segs;
        AddPolyline(segs, { { 0, 0 }, { 10, 0 } }, 0, 0, false);
        AddPolyline(segs, { { 10 + c.gap, 0 }, { 10 + c.gap, 10 } }, 1, 1, false);
        const Arrangement a = Build(segs);
        EXPECT_EQ(a.vertices.size(), c.vertices) << c.gap;
        ExpectInvariants(a);
        // The second line's end moves onto the vertex the first line made.
        if (c.vertices == 3) {
            // In the joined cases the first line stays whole as edge 0, so edge 1 is the second
            // line.
            EXPECT_EQ(a.edges[1].p0, DPoint2(10, 0)) << c.gap;
        }
    }
}

TEST(ArrangementCrossings, LinesAreCutWhereTheyMeet)
{
    struct Case
    {
        const char* name;
        DPoint2 a0, a1, b0, b1;
        int edges;
        int vertices;
        int busiest; // half-edges at the busiest vertex
    };
    // In the cross, both lines are cut in two, giving 4 edges and 4 ends plus the crossing. In the
    // T, the stem starts 0.02 off the line, near enough to cut it, so there are 2 halves and the
    // stem. The collinear overlap falls into 0 to 5, 5 to 10 and 10 to 15, with the middle part
    // stored once.
    const Case cases[] = {
        { "cross", { 0, 0 }, { 10, 10 }, { 0, 10 }, { 10, 0 }, 4, 5, 4 },
        { "shared end", { 0, 0 }, { 10, 0 }, { 10, 0 }, { 10, 10 }, 2, 3, 2 },
        { "near end", { 0, 0 }, { 10, 0 }, { 10.02, 0.02 }, { 10, 10 }, 2, 3, 2 },
        { "T", { 0, 0 }, { 10, 0 }, { 5, 0.02 }, { 5, 10 }, 3, 4, 3 },
        { "collinear overlap", { 0, 0 }, { 10, 0 }, { 5, 0 }, { 15, 0 }, 3, 4, 2 },
        { "line on line", { 0, 0 }, { 10, 0 }, { 3, 0 }, { 6, 0 }, 3, 4, 2 },
    };
    for (const Case& c : cases) {
        QList<Seg> segs;
        AddPolyline(segs, { c.a0, c.a1 }, 0, 0, false);
        AddPolyline(segs, { c.b0, c.b1 }, 1, 1, false);
        const Arrangement a = Build(segs);
        ExpectInvariants(a);
        EXPECT_EQ(a.edges.size(), c.edges) << c.name;
        EXPECT_EQ(a.vertices.size(), c.vertices) << c.name;
        // qsizetype matches what size() returns, as std::max needs both arguments to be of one
        // type.
        qsizetype busiest = 0;
        for (const auto& v : a.vertices)
            busiest = std::max(busiest, v.halfEdges.size());
        EXPECT_EQ(busiest, c.busiest) << c.name;
    }
}

TEST(ArrangementCrossings, OverlappingPiecesBecomeOneSharedEdge)
{
    QList<Seg> segs;
    AddPolyline(segs, { { 0, 0 }, { 10, 0 } }, 0, 0, false);
    AddPolyline(segs, { { 5, 0 }, { 15, 0 } }, 1, 1, false);
    const Arrangement a = Build(segs);
    // EdgeBetween accepts either direction, so the test does not depend on which way the merged
    // piece is stored.
    const int shared = EdgeBetween(a, { 5, 0 }, { 10, 0 });
    ASSERT_GE(shared, 0);
    // The stretch from 5 to 10 names both sources, while the parts on either side name only the
    // line they came from.
    EXPECT_EQ(a.edges[shared].subpaths, (QList<int> { 0, 1 }));
    EXPECT_EQ(a.edges[EdgeBetween(a, { 0, 0 }, { 5, 0 })].subpaths, QList<int> { 0 });
    EXPECT_EQ(a.edges[EdgeBetween(a, { 10, 0 }, { 15, 0 })].subpaths, QList<int> { 1 });
}

TEST(ArrangementCrossings, SelfLoopingCubicKeepsItsLoopUnlessTiny)
{
    // Controls (u, 0.3) and (1 - u, 0.3) over a unit chord cross each other, so the
    // curve loops near its middle; the loop's control box grows with u, from about
    // 0.11 at u = 1.1 to 0.26 at u = 1.2 and 0.78 at u = 1.5.
    struct Case
    {
        double u;
        bool loopEdge;
    };
    // The first two loops have control boxes above the limit of 0.125 and stay as edges; the one
    // at u = 1.1, about 0.11, is dropped, and no face may be left from it.
    for (const Case& c : { Case { 1.5, true }, Case { 1.2, true }, Case { 1.1, false } }) {
        QList<Seg> segs { Cubic({ 0, 0 }, { c.u, 0.3 }, { 1 - c.u, 0.3 }, { 1, 0 }, 0, 0, false) };
        const Arrangement a = Build(segs);
        ExpectInvariants(a);
        int loops = 0;
        // A kept loop is an edge that starts and ends at the same vertex.
        for (const auto& e : a.edges)
            if (e.startVertex == e.endVertex) {
                ++loops;
                EXPECT_GT(BezierControlSize(e), 0.125);
            }
        EXPECT_EQ(loops, c.loopEdge ? 1 : 0) << c.u;
        EXPECT_EQ(a.faces.size(), c.loopEdge ? 1 : 0) << c.u;
        if (!c.loopEdge) continue;
        // Both branches meet at the crossing, where the loop leaves and comes back.
        ASSERT_EQ(a.vertices.size(), 3) << c.u;
        int busiest = 0;
        for (const auto& v : a.vertices)
            busiest = std::max(busiest, int(v.halfEdges.size()));
        EXPECT_EQ(busiest, 4) << c.u;
    }
}

TEST(ArrangementBezierHelpers, SubCurveEndTangentAndCovers)
{
    const DBezier c { { 0, 0 }, { 1, 2 }, { 3, 2 }, { 4, 0 } };
    // The piece has its own parameter from 0 to 1, so its 0.5 is 0.25 + 0.5 * 0.5 = 0.5 on the
    // whole curve.
    const DBezier piece = BezierSubCurve(c, 0.25, 0.75);
    EXPECT_NEAR((piece.p0 - BezierPointAt(c, 0.25)).Length(), 0, 1e-12);
    EXPECT_NEAR((piece.p3 - BezierPointAt(c, 0.75)).Length(), 0, 1e-12);
    EXPECT_NEAR((BezierPointAt(piece, 0.5) - BezierPointAt(c, 0.5)).Length(), 0, 1e-12);
    EXPECT_TRUE(BezierCovers(c, piece));
    // Swapping the ends and the controls gives the same curve run backwards, and covering must not
    // depend on direction.
    const DBezier backwards { piece.p3, piece.c2, piece.c1, piece.p0 };
    EXPECT_TRUE(BezierCovers(c, backwards));
    const DBezier off { piece.p0 + DPoint2(0, 0.1), piece.c1, piece.c2, piece.p3 };
    EXPECT_FALSE(BezierCovers(c, off));

    // Three points coincide, so the direction at the start has to come from the last one: (4, 5) -
    // (1, 1) = (3, 4), not scaled to unit length. When all four coincide, the answer is the fixed
    // direction (1, 0), so there is still an angle to sort by.
    const DBezier degenerate { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 4, 5 } };
    EXPECT_EQ(BezierEndTangent(degenerate, 0), DPoint2(3, 4));
    const DBezier point { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 } };
    EXPECT_EQ(BezierEndTangent(point, 1), DPoint2(1, 0));
    // The query lies 0.01 above the curve. As the curve slopes there, the nearest parameter moves
    // by about 0.001, well within the tolerance.
    EXPECT_NEAR(BezierClosestParam(c, BezierPointAt(c, 0.3) + DPoint2(0, 0.01)), 0.3, 1e-2);
}

TEST(ArrangementTopology, TangentCurveAndLineOrderByBendAndBoundTheirSliver)
{
    // Both leave the origin along +x; the arc bends up and away and comes back to the
    // line's far end, enclosing a thin lens.
    QList<Seg> segs;
    AddPolyline(segs, { { 0, 0 }, { 10, 0 } }, 0, 0, false);
    segs.append(Cubic({ 0, 0 }, { 3, 0 }, { 7, 1 }, { 10, 0 }, 1, 1, false));
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    ASSERT_EQ(a.edges.size(), 2);
    ASSERT_EQ(a.faces.size(), 1);
    EXPECT_GT(a.faces[0].area, 1.0 / 1024);
    // The half-edges at a vertex are sorted by angle. Here both angles are 0, so only the bend can
    // decide, and a wrong order would link the loops wrongly. Shifting a half-edge number right by
    // one gives its edge.
    const auto& out = a.vertices[a.edges[0].startVertex].halfEdges;
    ASSERT_EQ(out.size(), 2);
    // The line (no bend) comes before the curve bending to positive angles.
    EXPECT_EQ(out[0] >> 1, 0);
    EXPECT_EQ(out[1] >> 1, 1);
}

TEST(ArrangementTopology, OpenLineThroughSquareSplitsItsInside)
{
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddPolyline(segs, { { -5, 5 }, { 15, 5 } }, 1, 1, false);
    const Arrangement a = Build(segs);
    ExpectInvariants(a);
    ASSERT_EQ(a.faces.size(), 2);
    EXPECT_NEAR(a.faces[0].area, 50, 1e-9);
    EXPECT_NEAR(a.faces[1].area, 50, 1e-9);
    // The line cuts the square's face in two, and the square owns both halves. The line owns
    // neither, although its middle piece separates them.
    EXPECT_EQ(a.paths[0].faces, (QSet<int> { 0, 1 }));
    EXPECT_TRUE(a.paths[1].faces.isEmpty());
    // The sides at x = 0 and x = 10 cut the line into three pieces and are themselves cut in two:
    // 3 + 2 * 2 + 2 uncut sides = 9 edges.
    EXPECT_EQ(a.paths[1].openEdges.size(), 3);
    EXPECT_EQ(a.paths[1].edges, a.paths[1].openEdges);
    EXPECT_EQ(a.edges.size(), 9);
}

TEST(ArrangementOwners, EnclosuresCountByTheEvenOddRule)
{
    // Concentric squares in one shape: a frame, then an island inside its hole.
    for (int rings : { 1, 2, 3 }) {
        QList<Seg> segs;
        for (int r = 0; r < rings; ++r)
            AddRect(segs, 5.0 * r, 5.0 * r, 30 - 5.0 * r, 30 - 5.0 * r, 0, r);
        const Arrangement a = Build(segs);
        ASSERT_EQ(a.faces.size(), rings);
        QSet<int> want;
        // Even rings are filled. With three rings, the frame (r = 0) and the island (r = 2) belong
        // to the shape and the gap between them does not. The probe lies 1 inside ring r's corner,
        // and the next ring starts 5 in, so it hits that ring alone.
        for (int r = 0; r < rings; r += 2)
            want.insert(FaceContaining(a, 5.0 * r + 1, 5.0 * r + 1));
        EXPECT_EQ(a.paths[0].faces, want) << rings;
        EXPECT_EQ(a.paths[0].edges.size(), 4 * rings);
        EXPECT_TRUE(a.paths[0].openEdges.isEmpty());
    }
}

TEST(ArrangementOwners, GapsInNumberingGiveEmptyRecords)
{
    // Shape 1 and subpath 1 never occur.
    QList<Seg> segs;
    AddRect(segs, 0, 0, 10, 10, 0, 0);
    AddRect(segs, 20, 0, 30, 10, 2, 2);
    const Arrangement a = Build(segs);
    // The records are indexed by shape number, so the highest number, 2, gives three of them.
    // Shape 1 has an empty one that still counts as valid.
    ASSERT_EQ(a.paths.size(), 3);
    EXPECT_TRUE(a.paths[1].edges.isEmpty());
    EXPECT_TRUE(a.paths[1].faces.isEmpty());
    EXPECT_TRUE(a.paths[1].valid);
    EXPECT_EQ(a.paths[0].faces.size(), 1);
    EXPECT_EQ(a.paths[2].faces.size(), 1);
    EXPECT_NE(a.paths[0].faces, a.paths[2].faces);
}

namespace {

// A random polygon, star-shaped about its centre and so simple, counter-clockwise:
// the angles keep gaps below a half turn.
QList<DPoint2> RandomStar(QRandomGenerator& rng)
{
    const DPoint2 c(rng.bounded(40.0), rng.bounded(40.0));
    const int n = 3 + int(rng.bounded(6));
    const double step = 2 * M_PI / n;
    QList<double> angles;
    // Each angle moves by at most 0.4 of a step from its even place, so neighbours stay at least
    // 0.2 of a step apart and keep their order.
    for (int i = 0; i < n; ++i)
        angles.append(step * (i + 0.8 * (rng.generateDouble() - 0.5)));
    QList<DPoint2> pts;
    for (double t : angles) {
        const double r = 4 + rng.bounded(14.0);
        pts.append(c + DPoint2(std::cos(t), std::sin(t)) * r);
    }
    return pts;
}

// A star polygon or, one time in three, a circle of four cubics. Appends the
// outline's segments and returns it as a polygon, curves flattened.
QList<DPoint2> RandomOutline(QRandomGenerator& rng, int shape, int subpath, QList<Seg>& segs)
{
    if (rng.bounded(3) != 0) {
        const QList<DPoint2> star = RandomStar(rng);
        for (int i = 0; i < star.size(); ++i) {
            Seg g;
            g.p0 = star[i];
            g.p3 = star[(i + 1) % star.size()];
            g.shapeIndex = shape;
            g.subpathIndex = subpath;
            g.closed = true;
            segs.append(g);
        }
        return star;
    }
    const DPoint2 c(rng.bounded(40.0), rng.bounded(40.0));
    const double r = 3 + rng.bounded(12.0);
    // With handles of this length, a cubic follows a quarter circle closely. For the first quarter
    // the points are (r, 0), (r, k), (k, r) and (0, r), relative to the centre.
    const double k = 0.5522847498 * r;
    const DPoint2 axes[4] = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
    QList<DPoint2> polygon;
    for (int q = 0; q < 4; ++q) {
        const DPoint2 u = axes[q];
        const DPoint2 v = axes[(q + 1) % 4];
        const Seg g = Cubic(c + u * r, c + u * r + v * k, c + v * r + u * k, c + v * r, shape, subpath, true);
        segs.append(g);
        QList<DPoint2> pts;
        FlattenBezier(g.p0, g.c1, g.c2, g.p3, 0.01, pts);
        // A quarter ends where the next one starts, so its last point is dropped to keep it from
        // entering the ring twice.
        pts.removeLast();
        polygon += pts;
    }
    return polygon;
}

bool InsideEvenOdd(const QList<QList<DPoint2>>& outlines, const QPointF& p)
{
    // Each outline is tested by itself and the hits are counted: a point inside both outlines of a
    // shape counts 2 and is outside, as in a hole.
    int count = 0;
    for (const auto& o : outlines) {
        QPolygonF poly;
        for (const DPoint2& q : o)
            poly.append(QPointF(q.x, q.y));
        if (poly.containsPoint(p, Qt::OddEvenFill)) ++count;
    }
    return count & 1;
}

// A point of the face at least 0.05 from every border of it, so that snapping and
// flattening cannot move it to the other side of a source outline.
bool InteriorPoint(const Arrangement& a, int f, QPointF& out)
{
    const auto& face = a.faces[f];
    const Rect2 b = face.bounds;
    // Tries the centres of a 24 by 24 grid over the face's bounds and takes the first that fits.
    // When none does, out is left as it was.
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 24; ++j) {
            const QPointF q(b.x + b.width * (i + 0.5) / 24, b.y + b.height * (j + 0.5) / 24);
            // The path alone is not enough: a smaller face may hold the point too, and then the
            // point would test the wrong face.
            if (!face.path.contains(q) || FaceContaining(a, q.x(), q.y()) != f) continue;
            bool clear = true;
            // Holes count as borders as well, so all loops are measured, including the side from
            // the last point back to the first.
            for (int l : face.loops) {
                const QPolygonF& poly = a.loops[l].polygon;
                for (int k = 0; clear && k < poly.size(); ++k) {
                    const QPointF& p0 = poly[k];
                    const QPointF& p1 = poly[(k + 1) % poly.size()];
                    clear = PointSegmentDistance(
                                DPoint2(q.x(), q.y()), DPoint2(p0.x(), p0.y()), DPoint2(p1.x(), p1.y()))
                        >= 0.05;
                }
            }
            if (!clear) continue;
            out = q;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(ArrangementProperty, FacesTileTheUnionAndRecordsFollowEvenOdd)
{
    // The fixed seed gives the same outlines on each run, so the trial number in a failure message
    // is enough to find the case again.
    QRandomGenerator rng(20261227);
    for (int trial = 0; trial < 40; ++trial) {
        const int shapes = 2 + int(rng.bounded(4));
        QList<Seg> segs;
        QList<QList<QList<DPoint2>>> outlines(shapes);
        // Subpath numbers run on across the shapes instead of starting again at 0, so one number
        // names one outline and the final value is the number of outlines.
        int subpath = 0;
        ClipperLib::Paths clip;
        for (int s = 0; s < shapes; ++s) {
            const int count = 1 + int(rng.bounded(2));
            for (int k = 0; k < count; ++k) {
                const QList<DPoint2> star = RandomOutline(rng, s, subpath, segs);
                outlines[s].append(star);
                ++subpath;
                ClipperLib::Path path;
                for (const DPoint2& q : star)
                    path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.x * 4096)),
                        ClipperLib::cInt(std::llround(q.y * 4096))));
                // Each outline fills on its own: turn them all one way before the union.
                if (ClipperLib::Area(path) < 0) std::reverse(path.begin(), path.end());
                clip.push_back(path);
            }
        }
        const Arrangement a = Build(segs);
        ExpectInvariants(a);

        ClipperLib::Clipper c;
        c.AddPaths(clip, ClipperLib::Subject, true);
        ClipperLib::Paths united;
        // Clipper works on integers, hence the scale of 4096. With all outlines turned one way,
        // windings add up and never cancel, so NonZero keeps whatever lies in at least one of
        // them.
        ASSERT_TRUE(c.Execute(ClipperLib::Union, united, ClipperLib::NonZero));
        // Holes in the result have negative areas, so the plain sum is the net area. It is divided
        // by 4096 twice because both axes were scaled.
        double unionArea = 0;
        for (const auto& p : united)
            unionArea += ClipperLib::Area(p);
        unionArea /= 4096.0 * 4096.0;

        // The union counts every face inside any one outline; faces no outline
        // covers (voids that overlapping outlines close off) are not part of it.
        QList<QSet<int>> edgesOf(subpath);
        for (int e = 0; e < a.edges.size(); ++e)
            for (int sp : a.edges[e].subpaths)
                edgesOf[sp].insert(e);
        // A set, so that a face lying in several outlines adds its area once.
        QSet<int> covered;
        for (const QSet<int>& outline : edgesOf)
            covered.unite(enclosedFaces(a, outline));
        double net = 0;
        for (int fi : covered) {
            const auto& f = a.faces[fi];
            net += f.area;
            // Starts at 1 because f.area already covers the outer loop. Hole areas are negative,
            // so adding them takes them off: a 900 face with a 400 hole adds 500.
            for (int i = 1; i < f.loops.size(); ++i)
                net += a.loops[f.loops[i]].area;
        }
        // Flattening at 0.01 moves a curved border by up to that much either way.
        EXPECT_NEAR(net, unionArea, 0.05 + 2e-3 * unionArea) << "trial " << trial;

        int tested = 0;
        for (int f = 0; f < a.faces.size(); ++f) {
            QPointF q;
            // A face with no point far enough from its borders is skipped, as rounding could
            // decide the answer there.
            if (!InteriorPoint(a, f, q)) continue;
            ++tested;
            for (int s = 0; s < shapes; ++s)
                EXPECT_EQ(a.paths[s].faces.contains(f), InsideEvenOdd(outlines[s], q))
                    << "trial " << trial << " shape " << s << " face " << f;
        }
        // Only slivers thinner than 0.1 go untested.
        EXPECT_GE(tested * 10, int(a.faces.size()) * 7) << "trial " << trial;
    }
}
