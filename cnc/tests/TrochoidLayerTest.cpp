#include "cnc/Cut_Profile.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidClearing.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "cnc/trochoid/TrochoidPass.h"
#include "cnc/trochoid/TrochoidSpans.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"
#include "TrochoidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

class TrochoidLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTrochoid();
        op.cutEntryType = 0;
        op.rampAngle = 45.0f;
        op.plungeRate = 2.0f;
        op.rampRate = 3.0f;
        op.feedRate = 10.0f;
        writer.BeginPath();
        writer.vert.feed = 10.0f;
    }
    void TearDown() override
    {
        Trochoid() = TrochoidState {};
        qDeleteAll(paths);
    }
    PathShape* Path(std::initializer_list<Point2> pts, bool closed)
    {
        PathShape* p = MakePolyline(pts, closed);
        paths.append(p);
        return p;
    }
    int Count() { return writer.path() ? int(writer.path()->verts.size()) : 0; }
    QList<ToolpathVert> Verts() { return writer.path() ? writer.path()->verts : QList<ToolpathVert>(); }
    void Row(PathShape* p) { Trochoid().rows.append(TrochoidRow::Of(p)); }

    OP_INFO info;
    ToolpathWriter writer { &info };
    Cut_Profile op;
    QList<PathShape*> paths;
};

TEST(TrochoidLoopSegments, ChordErrorOfOneHundredth)
{
    struct Case
    {
        float radius;
        int segments;
    };
    const Case cases[] = { { 1.0f, 23 }, { 2.0f, 32 }, { 0.01f, 4 }, { 0.0f, 4 }, { 0.02f, 4 } };
    for (const Case& c : cases)
        EXPECT_EQ(TrochoidLoopSegments(c.radius), c.segments) << c.radius;
}

TEST_F(TrochoidLayer, StraightPassLoopsOncePerStepCounterClockwiseFromTheRightNormal)
{
    PathShape* line = Path({ { 0, 0 }, { 10, 0 } }, false);
    Row(line);
    const int s = TrochoidLoopSegments(2.0f);
    float angle = 0.0f;
    Point2 centre(0, 0), direction(1, 0);
    writer.vert.x = 0;
    writer.vert.y = -0.5f;
    writer.AddPoint();
    const int before = Count();
    const float length
        = TrochoidLoopsAlong(0.0f, 1.0f, angle, s, centre, direction, Trochoid().rows[0], *line, writer);
    EXPECT_FLOAT_EQ(length, 10.0f);
    const QList<ToolpathVert> v = Verts();
    ASSERT_EQ(Count() - before, s * 20); // ceil(10 / 0.5) loops
    // The first loop point lies just past the right normal (-y), turning
    // counter-clockwise; the last one is back on the normal at the far end.
    const float d = 2.0f * Pi / float(s);
    EXPECT_NEAR(v[before].x, 10.0f / float(20 * s) + 0.5f * std::cos(-Pi / 2 + d), 1e-4f);
    EXPECT_NEAR(v[before].y, 0.5f * std::sin(-Pi / 2 + d), 1e-4f);
    EXPECT_NEAR(v.last().x, 10.0f, 1e-4f);
    EXPECT_NEAR(v.last().y, -0.5f, 1e-4f);
    int ccw = 0;
    for (qsizetype i = before + 1; i + 1 < v.size(); ++i) {
        const Point2 a(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y), b(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y);
        ccw += a.Cross(b) > 0 ? 1 : -1;
    }
    EXPECT_EQ(ccw, int(v.size() - before - 2));
    // Every loop point lies on the loop circle about a centre on the line.
    for (qsizetype i = before; i < v.size(); ++i)
        EXPECT_LE(std::fabs(v[i].y), 0.5f + 1e-4f);

    // Conventional cutting: clockwise from the left normal.
    Trochoid().reverseLoops = true;
    writer.BeginPath();
    centre = Point2(0, 0);
    direction = Point2(1, 0);
    TrochoidLoopsAlong(0.0f, 1.0f, angle, s, centre, direction, Trochoid().rows[0], *line, writer);
    const QList<ToolpathVert> w = Verts();
    EXPECT_NEAR(w.first().y, 0.5f * std::sin(Pi / 2 - d), 1e-4f);
    EXPECT_NEAR(w.last().y, 0.5f, 1e-4f);
}

TEST_F(TrochoidLayer, WholePassOnAnOpenPathAddsAStartAndAnEndLoop)
{
    PathShape* line = Path({ { 0, 0 }, { 10, 0 } }, false);
    Row(line);
    const int s = TrochoidLoopSegments(2.0f);
    const int spiral = TrochoidLoopSegments(0.5f); // one ring: loop radius / step
    TrochoidPass(nullptr, line, 0, writer, 0.0f, 0.0f, op, nullptr);
    EXPECT_EQ(Count(), spiral + s + 20 * s + s);
}

TEST_F(TrochoidLayer, LShapedPathTurnsTheCornerOnAnArc)
{
    // Left turn at (10, 0): the loops roll from the right normal of the first
    // leg (-y) to that of the second (+x) about the corner.
    PathShape* path = Path({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
    Row(path);
    const int s = TrochoidLoopSegments(2.0f);
    const int spiral = TrochoidLoopSegments(0.5f);
    TrochoidPass(nullptr, path, 0, writer, 0.0f, 0.0f, op, nullptr);
    const QList<ToolpathVert> v = Verts();
    const int legs = spiral + s + 20 * s;
    ASSERT_GT(v.size(), legs + 20 * s);
    // The corner arc: points at the loop radius from the corner, between the two normals.
    int arc = 0;
    for (qsizetype i = legs; i < v.size() - 20 * s - s; ++i) {
        const Point2 r(v[i].x - 10.0f, v[i].y);
        EXPECT_NEAR(std::sqrt(r.LengthSquared()), 0.5f, 1e-4f);
        const float a = std::atan2(r.y, r.x);
        EXPECT_GE(a, -Pi / 2 - 1e-4f);
        EXPECT_LT(a, 0.0f);
        ++arc;
    }
    EXPECT_EQ(arc, int(std::ceil((Pi / 2) / (2 * Pi / s) - 0.1f)));
    EXPECT_EQ(v.size(), legs + arc + 20 * s + s);

    // A right turn rolls round the outside of the corner: three quarters of a turn.
    writer.BeginPath();
    Trochoid().rows.clear();
    PathShape* right = Path({ { 0, 0 }, { 10, 0 }, { 10, -10 } }, false);
    Row(right);
    TrochoidPass(nullptr, right, 0, writer, 0.0f, 0.0f, op, nullptr);
    EXPECT_EQ(Count(), legs + int(std::ceil((3 * Pi / 2) / (2 * Pi / s) - 0.1f)) + 20 * s + s);
}

TEST_F(TrochoidLayer, CornerAtTheStartOfAClosedPathIsHandledLast)
{
    PathShape* square = Path({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    Row(square);
    TrochoidPass(nullptr, square, 0, writer, 0.0f, 0.0f, op, nullptr);
    const QList<ToolpathVert> v = Verts();
    ASSERT_FALSE(v.isEmpty());
    // The pass ends on the arc round the start corner, from the normal of the
    // last side (-x) up to that of the first (-y).
    const float step = 2.0f * Pi / float(TrochoidLoopSegments(2.0f));
    for (qsizetype i = v.size() - 4; i < v.size(); ++i) {
        EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 0.5f, 1e-3f);
        EXPECT_LE(v[i].x, 0.0f);
        EXPECT_LE(v[i].y, 1e-4f);
    }
    EXPECT_NEAR(v.last().x, -0.5f * std::sin(step), 1e-3f);
}

TEST_F(TrochoidLayer, SpiralEntryEndsExactlyAtThePassDepth)
{
    op.cutEntryType = 2;
    for (bool closed : { false, true }) {
        writer.BeginPath();
        Trochoid().rows.clear();
        PathShape* path = closed ? Path({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true)
                                 : Path({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
        Row(path);
        writer.vert.z = -1.0f;
        TrochoidPass(nullptr, path, 0, writer, -1.0f, -2.0f, op, nullptr);
        const QList<ToolpathVert> v = Verts();
        ASSERT_FALSE(v.isEmpty());
        // The loops of the path descend steadily; the end loop of an open path stays down.
        EXPECT_FLOAT_EQ(v.last().z, -2.0f) << closed;
        for (qsizetype i = 1; i < v.size(); ++i)
            EXPECT_LE(v[i].z, v[i - 1].z + 1e-5f);
    }
}

TEST_F(TrochoidLayer, HelixOfTwoTurnsAtRadiusTwoHasSixtyFourPoints)
{
    Trochoid().loopRadius = 2.0f;
    op.cutEntryType = 3;
    op.rampAngle = 45.0f; // tan 1: 4 mm per turn at radius 2
    PathShape* line = Path({ { 0, 0 }, { 10, 0 } }, false);
    Row(line);
    writer.vert.x = 0;
    writer.vert.y = 0;
    writer.vert.z = 0;
    writer.AddPoint();
    TrochoidEntry(0, 0.0f, 0.0f, -8.0f, op, writer, nullptr);
    const QList<ToolpathVert> v = Verts();
    ASSERT_EQ(v.size(), 1 + 64);
    EXPECT_FLOAT_EQ(v[1].z, 0.0f);
    EXPECT_FLOAT_EQ(v.last().z, -8.0f);
    for (qsizetype i = 1; i < v.size(); ++i)
        EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 2.0f, 1e-4f);
    // It starts on the right normal of the row and ends there after two turns.
    EXPECT_NEAR(v[1].y, -2.0f, 1e-4f);
    EXPECT_NEAR(v.last().y, -2.0f, 1e-4f);
}

TEST_F(TrochoidLayer, PlungeAndZigZagEntries)
{
    PathShape* line = Path({ { 0, 0 }, { 10, 0 } }, false);
    Row(line);
    writer.vert.z = 5.0f;
    writer.AddPoint();
    // A plunge from above fromZ first moves down at rapid feed.
    TrochoidEntry(0, 0.0f, 1.0f, -1.0f, op, writer, nullptr);
    QList<ToolpathVert> v = Verts();
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[1].z, 1.0f);
    EXPECT_EQ(v[1].feed, 0.0f);
    EXPECT_EQ(v[2].z, -1.0f);
    EXPECT_EQ(v[2].feed, op.plungeRate);

    // A ramp longer than the room before a tab becomes several zig-zags that
    // still end exactly at toZ.
    writer.BeginPath();
    writer.vert.x = 0;
    writer.vert.y = 0;
    writer.vert.z = 0;
    writer.AddPoint();
    op.cutEntryType = 1;
    op.rampAngle = 10.0f;
    PathSpan tab;
    tab.startSegment = 0;
    tab.startFraction = 0.2f;
    tab.endSegment = 0;
    tab.endFraction = 0.4f;
    Trochoid().tabSpans.append(tab);
    TrochoidEntry(0, 0.0f, 0.0f, -2.0f, op, writer, nullptr);
    v = Verts();
    EXPECT_FLOAT_EQ(v.last().z, -2.0f);
    float maxX = 0.0f;
    for (const ToolpathVert& p : v) {
        maxX = std::max(maxX, p.x);
        EXPECT_LE(p.z, 1e-5f);
    }
    EXPECT_LE(maxX, 2.0f + 1e-4f); // never into the tab
    EXPECT_GT(v.size(), 5); // more than one zig-zag
}

TEST_F(TrochoidLayer, SpiralOutMakesRingsOfAtMostOneStep)
{
    Trochoid().loopRadius = 1.0f;
    Trochoid().stepSize = 0.4f;
    SpiralOut(0.0f, Point2(0, 0), writer);
    const QList<ToolpathVert> v = Verts();
    const int expected
        = TrochoidLoopSegments(1.0f / 3.0f) + TrochoidLoopSegments(2.0f / 3.0f) + TrochoidLoopSegments(1.0f);
    EXPECT_EQ(v.size(), expected); // three rings
    EXPECT_NEAR(v.last().x, 1.0f, 1e-4f);
    EXPECT_NEAR(v.last().y, 0.0f, 1e-4f);
}

TEST_F(TrochoidLayer, TabSpanConflicts)
{
    TrochoidState& T = Trochoid();
    const auto span = [](float s, float e, int row = 0) {
        PathSpan p;
        p.startSegment = int(s);
        p.startFraction = s - float(int(s));
        p.endSegment = int(e);
        p.endFraction = e - float(int(e));
        p.row = row;
        return p;
    };
    QStringList warnings;
    // B overlaps A and C, which lie apart: B goes, once.
    T.tabSpans = { span(0.1f, 0.5f), span(0.4f, 1.2f), span(1.1f, 1.6f) };
    const QList<int> corners { 3 };
    CheckTabSpanConflicts(warnings, &corners, 0);
    ASSERT_EQ(T.tabSpans.size(), 2);
    EXPECT_FLOAT_EQ(T.tabSpans[0].Start(), 0.1f);
    EXPECT_FLOAT_EQ(T.tabSpans[1].Start(), 1.1f);
    EXPECT_EQ(warnings, QStringList { "Deleted 1 overlapped tab." });
    T.tabSpans = { span(0.1f, 0.5f), span(0.4f, 1.2f) };
    CheckTabSpanConflicts(warnings, &corners, 0);
    EXPECT_EQ(warnings.size(), 1);
    // Without a corner the earlier of two equals goes; over a corner the later one.
    EXPECT_FLOAT_EQ(T.tabSpans.first().Start(), 0.4f);
    T.tabSpans = { span(0.1f, 0.5f), span(0.4f, 1.2f) };
    const QList<int> atOne { 1 };
    CheckTabSpanConflicts(warnings, &atOne, 0);
    ASSERT_EQ(T.tabSpans.size(), 1);
    EXPECT_FLOAT_EQ(T.tabSpans.first().Start(), 0.1f);
    for (const PathSpan& s : T.tabSpans) {
        EXPECT_EQ(s.next, -1);
        EXPECT_EQ(s.corner, 0);
    }
    // An empty corner list leaves overlapping tabs alone.
    T.tabSpans = { span(0.1f, 0.5f), span(0.4f, 1.2f) };
    const QList<int> none;
    CheckTabSpanConflicts(warnings, &none, 0);
    EXPECT_EQ(T.tabSpans.size(), 2);
    // A tab over a corner: only ramp tabs are warned about.
    QStringList quiet;
    T.tabType = 1;
    T.tabSpans = { span(0.6f, 1.4f) };
    CheckTabSpanConflicts(quiet, &atOne, 0);
    EXPECT_TRUE(quiet.isEmpty());
    T.tabType = 2;
    CheckTabSpanConflicts(quiet, &atOne, 0);
    ASSERT_EQ(quiet.size(), 1);
    EXPECT_TRUE(quiet.first().startsWith("Due to shape offsetting"));
}

TEST_F(TrochoidLayer, WallSpanFilterAndChaining)
{
    PathShape* wall = Path({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    const auto span = [](int a, float fa, int b, float fb, int corner = 0) {
        PathSpan p;
        p.startSegment = a;
        p.startFraction = fa;
        p.endSegment = b;
        p.endFraction = fb;
        p.corner = corner;
        return p;
    };
    // A span within one segment always goes; a span over one vertex stays.
    QList<PathSpan> spans { span(1, 0.2f, 1, 0.8f), span(0, 0.9f, 1, 0.1f) };
    FilterWallSpans(spans, 0, *wall);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].startSegment, 0);
    // A wrapping span survives only when the others lie in its gap.
    spans = { span(3, 0.9f, 0, 0.1f), span(1, 0.9f, 2, 0.1f) };
    FilterWallSpans(spans, 0, *wall);
    EXPECT_EQ(spans.size(), 2);

    // One span links to itself and gives no rows.
    QList<PathSpan> one { span(0, 0.9f, 1, 0.1f) };
    EXPECT_FALSE(ChainWallSpans(one, 1, false).has_value());
    EXPECT_EQ(one[0].next, 0);
    // Two overlapping spans chain into each other.
    QList<PathSpan> two { span(0, 0.5f, 1, 0.5f, 1), span(1, 0.2f, 2, 0.5f, 2) };
    ChainWallSpans(two, 1, false);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].next, 1);
    EXPECT_EQ(two[1].next, 0);
}

TEST_F(TrochoidLayer, RotatingARowCarriesItsSpansAndMetrics)
{
    PathShape* square = Path({ { 0, 0 }, { 10, 0 }, { 10, 5 }, { 0, 5 } }, true);
    Row(square);
    QList<PathSpan> wall(1), tabs(1);
    wall[0].corner = 1;
    tabs[0].startSegment = 0;
    tabs[0].endSegment = 3;
    RotateTrochoidRow(2, 0, wall, tabs, Trochoid().rows);
    EXPECT_EQ(square->verts()[square->prims().first().p0].pos, Point2(10, 5));
    EXPECT_EQ(wall[0].corner, 3);
    EXPECT_EQ(tabs[0].startSegment, 2);
    EXPECT_EQ(tabs[0].endSegment, 1);
    EXPECT_FLOAT_EQ(Trochoid().rows[0].segmentLengths[0], 10.0f);
    EXPECT_EQ(Trochoid().rows[0].segmentDirections[0], Point2(-1, 0));
}

TEST_F(TrochoidLayer, RegionClearingNeedsAnEvenNumberOfCircleHits)
{
    PathShape* wall = Path({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    writer.vert.x = 5;
    writer.vert.y = 1;
    writer.AddPoint();
    // The span ends inside the first circle about C: one hit, nothing cut.
    PathSpan span;
    span.startSegment = 0;
    span.startFraction = 0.2f;
    span.startPoint = Point2(2, 0);
    span.endSegment = 0;
    span.endFraction = 0.5f;
    span.endPoint = Point2(5, 0);
    const int before = Count();
    ClearTrochoidRegion(Point2(5, 0.3f), span, 0, 3.0f, 0, writer, *wall, nullptr);
    EXPECT_EQ(Count(), before);

    // The whole inside of a closed path seen from its start: arcs inside it.
    ClearTrochoidRegion(
        Point2(0, 0),
        [] {
            PathSpan whole;
            whole.endSegment = 3;
            whole.endFraction = 1.0f;
            return whole;
        }(),
        2, std::sqrt(200.0f), 1, writer, *wall, nullptr);
    const QList<ToolpathVert> v = Verts();
    EXPECT_GT(v.size(), before + 20);
    for (qsizetype i = before; i < v.size(); ++i) {
        EXPECT_GE(v[i].x, -1e-3f);
        EXPECT_GE(v[i].y, -1e-3f);
        EXPECT_LE(v[i].x, 10.001f);
        EXPECT_LE(v[i].y, 10.001f);
    }
}

TEST_F(TrochoidLayer, AdvancingAlongAPathNeverPassesTheLimit)
{
    PathShape* wall = Path({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    const PathPos from { 0, 0.5f, Point2(5, 0) };
    const PathPos limit { 0, 0.6f, Point2(6, 0) };
    PathPos p = AdvancePathPos(from, limit, 3.0f, *wall, true);
    EXPECT_NEAR(p.point.x, 5.5f, 1e-5f); // halfway on the limit's own primitive
    p = AdvancePathPos(from, PathPos { 1, 0.5f, Point2(10, 5) }, 2.0f, *wall, true);
    EXPECT_NEAR(p.point.x, 7.0f, 1e-5f);
    EXPECT_EQ(p.segment, 0);
    // A sharp turn of the wall stops the walk at the vertex.
    p = AdvancePathPos(from, PathPos { 2, 0.5f, Point2(5, 10) }, 8.0f, *wall, true);
    EXPECT_EQ(p.point, Point2(10, 0));
}

TEST_F(TrochoidLayer, LoopsAlongAStraightSlotNeverTakeMoreThanAStep)
{
    PathShape* line = Path({ { 0, 0 }, { 12, 0 } }, false);
    Row(line);
    Trochoid().loopRadius = 1.0f;
    Trochoid().stepSize = 0.4f;
    Trochoid().toolRadius = 1.5f;
    writer.vert.x = 0;
    writer.vert.y = 0;
    writer.vert.z = -1;
    writer.AddPoint();
    TrochoidPass(nullptr, line, 0, writer, -1.0f, -1.0f, op, nullptr);
    const float loop = 2.0f * Pi * 1.0f;
    const float widest = WidestEngagement(Verts(), 1.5f, 0.05f, -1.0f + 1e-4f, loop, 4.0f * loop);
    EXPECT_LE(widest, 0.4f + 0.08f);
    EXPECT_GT(widest, 0.3f);
}

} // namespace
