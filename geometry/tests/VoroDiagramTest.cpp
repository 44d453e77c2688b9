/*
 * Tests the steps that turn segments with floating-point ends into a Voronoi diagram. chooseGrid
 * picks a grid, snapSegments rounds the ends onto it and resolves conflicts between segments, and
 * compute takes the same grid options and builds the diagram from the snapped input. The builder
 * needs segments that meet only at shared end points, which anyConflict checks on snapped results.
 * Snapping can drop or split segments, so results refer back to the caller's list by index.
 */
#include "geometry/VoroDiagram.h"
#include "geometry/MedialProgressCB.h"
#include "geometry/VoroSnap.h"

#include "MedialTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace medialtest;

namespace {

// The modulo joins the last point to the first, so n points give n segments with ids from firstId
// to firstId + n - 1. Inputs built from several loops pass the number of segments so far, which
// keeps ids equal to list positions.
QList<voro::InputSegment> loop(std::initializer_list<DPoint2> pts, int firstId = 0)
{
    QList<DPoint2> p(pts);
    QList<voro::InputSegment> out;
    for (int i = 0; i < p.size(); ++i)
        out.append({ p[i], p[(i + 1) % p.size()], firstId + i });
    return out;
}

// Keeps the reported values for range checks. Returning true from Update asks compute to stop,
// false lets it go on.
struct CountingProgress : MedialProgressCB
{
    QList<float> values;
    bool answer = false;
    bool Update(float f) override
    {
        values.append(f);
        return answer;
    }
};

// Compares each pair once, in one order; quadratic, which is fine for the handful of segments used
// here.
bool anyConflict(const voro::SnappedInput& in)
{
    for (size_t i = 0; i < in.segments.size(); ++i)
        for (size_t j = i + 1; j < in.segments.size(); ++j)
            if (voro::segmentsConflict(in.segments[i], in.segments[j])) return true;
    return false;
}

} // namespace

TEST(VoroGrid, FitsToBoundsWithClampedBits)
{
    const QList<voro::InputSegment> square = loop({ P(10, 20), P(110, 20), P(110, 120), P(10, 120) });
    struct Case
    {
        int bits;
        int effective;
    };
    // The fitted step is the extent, 100, divided by 2^bits, with bits held to 8..30. Asking for 4
    // gives 100 / 256 = 0.390625, and asking for 40 gives the same as 30. The 0.5 in the options
    // is the fixed step and plays no part while fitting is on.
    for (const Case c : { Case { 30, 30 }, Case { 4, 8 }, Case { 40, 30 }, Case { 12, 12 } }) {
        const voro::Grid g = voro::chooseGrid(square, { 1, 0.5, c.bits, 1e-9 });
        EXPECT_DOUBLE_EQ(g.step, 100.0 / std::ldexp(1.0, c.effective)) << c.bits;
        EXPECT_EQ(g.centre.x, 60.0);
        EXPECT_EQ(g.centre.y, 70.0);
    }
    // minStep keeps a tiny input from being blown up.
    const voro::Grid small
        = voro::chooseGrid(loop({ P(0, 0), P(1e-6, 0), P(0, 1e-6) }), { 1, 0.5, 30, 1e-9 });
    // Fitted, the step would be 1e-6 / 2^30, about 1e-15, far below the minimum.
    EXPECT_EQ(small.step, 1e-9);
}

TEST(VoroGrid, FixedStepWhenNotFittingOrDegenerate)
{
    const QList<voro::InputSegment> square = loop({ P(10, 20), P(110, 20), P(110, 120), P(10, 120) });
    // The leading 0 turns fitting off: the step is taken as given and the grid stays centred on
    // the origin, wherever the input lies.
    voro::Grid g = voro::chooseGrid(square, { 0, 0.25, 30, 1e-9 });
    EXPECT_EQ(g.step, 0.25);
    EXPECT_EQ(g.centre.x, 0.0);
    // All the points coincide, so the extent and with it the fitted step would be 0, which can't
    // serve as a divisor. The fixed step and the origin are used instead, not (5, 5).
    const QList<voro::InputSegment> point = loop({ P(5, 5), P(5, 5), P(5, 5) });
    g = voro::chooseGrid(point, { 1, 0.25, 30, 1e-9 });
    EXPECT_EQ(g.step, 0.25);
    EXPECT_EQ(g.centre.x, 0.0);
    EXPECT_EQ(g.centre.y, 0.0);
}

TEST(VoroSnap, CoordinatesRoundHalfAwayAndClamp)
{
    // The arguments are value, centre and step. Halves go away from zero, so rounding is symmetric
    // about the centre.
    EXPECT_EQ(voro::snapCoordinate(2.5, 0, 1), 3);
    EXPECT_EQ(voro::snapCoordinate(-2.5, 0, 1), -3);
    EXPECT_EQ(voro::snapCoordinate(2.49, 0, 1), 2);
    // Clamping has to come before the conversion to an integer, because converting a double that
    // is NaN or out of range is undefined in C++. NaN gets the lower limit and so still has a
    // definite place on the grid.
    EXPECT_EQ(voro::snapCoordinate(1e12, 0, 1), voro::kGridLimit);
    EXPECT_EQ(voro::snapCoordinate(-1e12, 0, 1), -voro::kGridLimit);
    EXPECT_EQ(voro::snapCoordinate(std::nan(""), 0, 1), -voro::kGridLimit);
}

TEST(VoroSnap, ConflictRules)
{
    using voro::IntSegment;
    struct Case
    {
        IntSegment s, t;
        bool conflict;
        const char* what;
    };
    // Segments may touch only at a common end point, and only if they don't run over each other
    // from there. In the last case the coordinate differences reach 2^32 - 1 and their products
    // nearly 2^64, so a cross product in plain signed 64-bit arithmetic would overflow.
    const Case cases[] = {
        { { { 0, 0 }, { 10, 10 } }, { { 0, 10 }, { 10, 0 } }, true, "proper crossing" },
        { { { 0, 0 }, { 10, 0 } }, { { 5, 0 }, { 5, 5 } }, true, "end point on the other's interior" },
        { { { 0, 0 }, { 10, 0 } }, { { 5, 0 }, { 15, 0 } }, true, "collinear overlap" },
        { { { 0, 0 }, { 10, 0 } }, { { 10, 0 }, { 10, 5 } }, false, "shared end point" },
        { { { 0, 0 }, { 10, 0 } }, { { 0, 0 }, { 5, 0 } }, true, "shared end point, same direction" },
        { { { 0, 0 }, { 10, 0 } }, { { 0, 0 }, { -5, 0 } }, false, "shared end point, opposite directions" },
        { { { 0, 0 }, { 10, 0 } }, { { 10, 0 }, { 0, 0 } }, true, "the same segment reversed" },
        { { { 0, 0 }, { 10, 0 } }, { { 0, 1 }, { 10, 1 } }, false, "parallel apart" },
        { { { 0, 0 }, { 10, 0 } }, { { 11, 0 }, { 20, 0 } }, false, "collinear apart" },
        { { { INT32_MIN, INT32_MIN }, { INT32_MAX, INT32_MAX } },
            { { INT32_MIN, INT32_MAX }, { INT32_MAX, INT32_MIN } }, true,
            "crossing at the ends of the range" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(voro::segmentsConflict(c.s, c.t), c.conflict) << c.what;
        // The answer must not depend on the order of the arguments, since anyConflict asks about a
        // pair only one way round.
        EXPECT_EQ(voro::segmentsConflict(c.t, c.s), c.conflict) << c.what << " (swapped)";
    }
}

TEST(VoroSnap, DropsCollapsedSegmentsAndKeepsTheirIds)
{
    // The second segment is shorter than half a grid step.
    const QList<voro::InputSegment> in = loop({ P(0, 0), P(10, 0), P(10.2, 0.1), P(10, 10), P(0, 10) }, 100);
    // (10, 0) and (10.2, 0.1) both round to (10, 0), so segment 1 has no length left and is
    // dropped. Segment 2 then starts at (10, 0), and the outline stays closed.
    const voro::SnappedInput s = voro::snapSegments(in, { 1.0, P(0, 0) });
    ASSERT_EQ(s.segments.size(), 4u);
    // These are positions in the input list, not ids, which start at 100 here.
    EXPECT_EQ(s.inputIndex, (std::vector<int> { 0, 2, 3, 4 }));
    EXPECT_FALSE(anyConflict(s));
}

TEST(VoroSnap, NearTouchingOutlinesAreSeparated)
{
    // Islands closer to the outline (or each other) than the grid resolves.
    struct Case
    {
        const char* what;
        QList<voro::InputSegment> segs;
    };
    QList<voro::InputSegment> touching = loop({ P(0, 0), P(100, 0), P(100, 100), P(0, 100) });
    // (40, 0.2) and (60, 0.3) round to y = 0 and so land on the interior of the outline's bottom
    // side.
    touching += loop({ P(40, 0.2), P(40, 30), P(60, 30), P(60, 0.3) }, 4);
    QList<voro::InputSegment> crossing = loop({ P(0, 0), P(100, 0), P(100, 100), P(0, 100) });
    crossing += loop({ P(30, 0.45), P(50, 20), P(70, 0.45), P(50, 0.3) }, 4);
    QList<voro::InputSegment> twoIslands = loop({ P(0, 0), P(100, 0), P(100, 100), P(0, 100) });
    twoIslands += loop({ P(10, 10), P(10, 50), P(49.8, 50), P(49.8, 10) }, 4);
    // The facing sides at x = 49.8 and x = 50.1 both round to x = 50, where they would overlap
    // from y = 10 to y = 50.
    twoIslands += loop({ P(50.1, 10), P(50.1, 50), P(90, 50), P(90, 10) }, 8);
    const Case cases[] = { { "island on the outline", touching },
        { "island vertex across the outline", crossing }, { "two islands side by side", twoIslands } };
    for (const Case& c : cases) {
        // A step of 1 about the origin makes grid units equal to input units, so the distances
        // below need no scaling.
        const voro::Grid grid { 1.0, P(0, 0) };
        // Snapped naively, these inputs break the builder's rule.
        voro::SnappedInput naive;
        for (const voro::InputSegment& s : c.segs)
            naive.segments.push_back(
                { { voro::snapCoordinate(s.p0.x, 0, 1), voro::snapCoordinate(s.p0.y, 0, 1) },
                    { voro::snapCoordinate(s.p1.x, 0, 1), voro::snapCoordinate(s.p1.y, 0, 1) } });
        // Makes sure the case is a real one: without a conflict here, snapSegments would have
        // nothing to resolve.
        EXPECT_TRUE(anyConflict(naive)) << c.what;

        const voro::SnappedInput s = voro::snapSegments(c.segs, grid);
        EXPECT_FALSE(anyConflict(s)) << c.what;
        // These conflicts are resolved by moving points, so no segment may collapse or be split on
        // the way.
        EXPECT_EQ(s.segments.size(), size_t(c.segs.size())) << c.what;
        // Nudging moves points by whole grid units only, and only a little.
        for (size_t i = 0; i < s.segments.size(); ++i) {
            const voro::InputSegment& orig = c.segs[s.inputIndex[i]];
            // Rounding accounts for up to 0.5, which leaves 2 grid units for nudging. Checking the
            // start points is enough, because in a closed loop the end of one segment is the start
            // of the next.
            EXPECT_LE(std::abs(s.segments[i].a.x - orig.p0.x), 2.5) << c.what;
            EXPECT_LE(std::abs(s.segments[i].a.y - orig.p0.y), 2.5) << c.what;
        }

        const voro::Diagram d = voro::compute(c.segs, { 0, 1.0, 30, 1e-9 }, nullptr, 0.0, 1.0);
        EXPECT_FALSE(d.edges.isEmpty()) << c.what;
        for (const voro::Edge& e : d.edges) {
            EXPECT_TRUE(e.siteA >= 0 && e.siteA < c.segs.size());
            EXPECT_TRUE(e.siteB >= 0 && e.siteB < c.segs.size());
        }
    }
}

TEST(VoroSnap, InputThatReallyCrossesIsCutAtTheCrossing)
{
    // A bow tie crosses itself whatever the grid: its two crossing sides are
    // cut at (5, 5), so the builder gets the whole boundary as valid input.
    const QList<voro::InputSegment> bow = loop({ P(0, 0), P(10, 10), P(10, 0), P(0, 10) });
    const voro::SnappedInput s = voro::snapSegments(bow, { 1.0, P(0, 0) });
    EXPECT_FALSE(anyConflict(s));
    ASSERT_EQ(s.segments.size(), 6u);
    // Sides 0 and 2 cross, so each becomes two parts and its index appears twice, with the parts
    // in order along the side.
    EXPECT_EQ(s.inputIndex, (std::vector<int> { 0, 0, 1, 2, 2, 3 }));
    ASSERT_EQ(s.ends.size(), 6u);
    // Entries 0 and 3 are the first parts of sides 0 and 2; each must end where the entry after it
    // begins. ends runs parallel to segments.
    for (size_t i : { size_t(0), size_t(3) }) {
        EXPECT_EQ(s.ends[i].second.x, 5.0);
        EXPECT_EQ(s.ends[i].second.y, 5.0);
        EXPECT_EQ(s.ends[i + 1].first.x, 5.0);
        EXPECT_EQ(s.ends[i + 1].first.y, 5.0);
    }
    const voro::Diagram d = voro::compute(bow, { 0, 1.0, 30, 1e-9 }, nullptr, 0.0, 1.0);
    bool sawCrossing = false;
    for (const voro::Vertex& v : d.vertices)
        sawCrossing |= v.pos.x == 5.0 && v.pos.y == 5.0;
    EXPECT_TRUE(sawCrossing) << "the four sides meet at a vertex of the diagram";
}

TEST(VoroCompute, EmptyInputAndProgress)
{
    CountingProgress prog;
    // Without input there is nothing to report, so the callback must stay silent. This has to be
    // checked before the next run adds values.
    const voro::Diagram empty = voro::compute({}, {}, &prog, 0.02, 0.7);
    EXPECT_TRUE(empty.vertices.isEmpty());
    EXPECT_TRUE(empty.edges.isEmpty());
    EXPECT_TRUE(prog.values.isEmpty());

    const QList<voro::InputSegment> sq = loop({ P(0, 0), P(10, 0), P(10, 10), P(0, 10) });
    // 0.02 and 0.7 bound the reported values, so a caller can fit this call into the progress of a
    // longer job.
    const voro::Diagram full = voro::compute(sq, {}, &prog, 0.02, 0.7);
    ASSERT_FALSE(prog.values.isEmpty());
    for (float v : prog.values) {
        EXPECT_GE(v, 0.02f);
        EXPECT_LE(v, 0.7f);
    }
    EXPECT_FALSE(full.edges.isEmpty());

    // Update now asks to stop at its first report, so compute returns early with an incomplete
    // diagram.
    prog.answer = true;
    const voro::Diagram stopped = voro::compute(sq, {}, &prog, 0.02, 0.7);
    EXPECT_LT(stopped.edges.size(), full.edges.size());
}

TEST(VoroCompute, PrimaryEdgesOnly)
{
    // The reflex corner (4, 4) gives point sites with primary edges inside.
    const QList<voro::InputSegment> ell = loop({ P(0, 0), P(10, 0), P(10, 4), P(4, 4), P(4, 10), P(0, 10) });
    const voro::Diagram d = voro::compute(ell, { 1, 0.0001, 30, 1e-9 }, nullptr, 0.0, 1.0);
    int parabolic = 0;
    for (const voro::Edge& e : d.edges) {
        // Kind 1 lies between two segments, 2 between two points and 3 between one of each. Only
        // the mixed pair gives a parabola; the points equally far from two points, or from two
        // lines, lie on straight lines.
        EXPECT_EQ(e.kind, e.aIsSegment && e.bIsSegment ? 1 : (!e.aIsSegment && !e.bIsSegment ? 2 : 3));
        if (e.kind != 3) continue;
        ++parabolic;
        // A segment is never paired with one of its own end points.
        const voro::InputSegment& s = ell[e.aIsSegment ? e.siteA : e.siteB];
        const DPoint2 pt = e.aIsSegment ? e.pointB : e.pointA;
        EXPECT_FALSE((pt.x == s.p0.x && pt.y == s.p0.y) || (pt.x == s.p1.x && pt.y == s.p1.y));
        EXPECT_EQ(pt.x, 4.0);
        EXPECT_EQ(pt.y, 4.0);
    }
    // Inside the shape the corner (4, 4) faces the sides on y = 0 and x = 0, with a parabolic arc
    // against each, hence at least two.
    EXPECT_GE(parabolic, 2);
}

TEST(VoroCompute, EndsAtInfinityAreMinusOne)
{
    QList<voro::InputSegment> two;
    two.append({ P(0, 0), P(10, 0), 0 });
    two.append({ P(0, 5), P(10, 5), 1 });
    // The curve halfway between the segments is y = 2.5 in the middle and runs off without end to
    // the left and right, so at least two edge ends have no vertex. Code that follows vertex0 or
    // vertex1 must test for -1 before indexing.
    const voro::Diagram d = voro::compute(two, { 1, 0.0001, 30, 1e-9 }, nullptr, 0.0, 1.0);
    int infinite = 0;
    for (const voro::Edge& e : d.edges) {
        EXPECT_TRUE(e.vertex0 >= -1 && e.vertex0 < d.vertices.size());
        EXPECT_TRUE(e.vertex1 >= -1 && e.vertex1 < d.vertices.size());
        infinite += (e.vertex0 < 0) + (e.vertex1 < 0);
    }
    EXPECT_GE(infinite, 2);
}

TEST(VoroCompute, PointSitesKeepUnsnappedCoordinates)
{
    // Off-grid corners: vertices come from the snapped diagram, point sites
    // from the input itself.
    const QList<voro::InputSegment> ell = loop({ P(0.1234567, 0.1), P(10.987654, 0.2), P(10.5, 4.01),
        P(4.0123, 4.3333), P(4.2, 9.876), P(0.1, 10.3) });
    // With a step of 0.01, 0.1234567 snaps to 0.12, so exact equality with an input end point
    // shows that pointA and pointB were not read back from the grid.
    const voro::Diagram d = voro::compute(ell, { 0, 0.01, 30, 1e-9 }, nullptr, 0.0, 1.0);
    bool sawPoint = false;
    for (const voro::Edge& e : d.edges) {
        for (int side = 0; side < 2; ++side) {
            if (side ? e.bIsSegment : e.aIsSegment) continue;
            const DPoint2 p = side ? e.pointB : e.pointA;
            const voro::InputSegment& s = ell[side ? e.siteB : e.siteA];
            EXPECT_TRUE((p.x == s.p0.x && p.y == s.p0.y) || (p.x == s.p1.x && p.y == s.p1.y));
            sawPoint = true;
        }
    }
    // Keeps the test from passing when the loop met no point site and compared nothing.
    EXPECT_TRUE(sawPoint);
}

TEST(VoroCompute, CoordinatesAtTheGridLimit)
{
    // Far beyond the grid: everything clamps to the limit and must still
    // build without overflowing the builder's predicates.
    QList<voro::InputSegment> segs = loop({ P(-1e12, -1e12), P(1e12, -1e12), P(1e12, 1e12), P(-1e12, 1e12) });
    segs += loop({ P(-5, -5), P(5, -5), P(5, 5), P(-5, 5) }, 4);
    // Once clamped, the corners of this ring lie on the sides of the outer square, the NaN one at
    // x = -kGridLimit, and its first side, rising from y = 0 to y = 3, passes through the small
    // square. Conflicts therefore have to be resolved at the limit as well.
    segs += loop({ P(std::nan(""), 0), P(1e12, 3), P(2, 1e12) }, 8);
    const voro::Diagram d = voro::compute(segs, { 0, 1.0, 30, 1e-9 }, nullptr, 0.0, 1.0);
    EXPECT_FALSE(d.vertices.isEmpty());
    for (const voro::Edge& e : d.edges) {
        EXPECT_TRUE(e.siteA >= 0 && e.siteA < segs.size());
        EXPECT_TRUE(e.siteB >= 0 && e.siteB < segs.size());
    }
}
