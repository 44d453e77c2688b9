/*
 * Drives the profile generator with small rectangles and polylines and compares the toolpaths it
 * writes with coordinates worked out by hand. The fixture holds one profile operation with round
 * numbers and one builder; a test alters a few settings, wraps its shapes in an info record, runs
 * the generator on it and reads toolpaths, warnings and reordered shapes back from that record and
 * the operation. Feeds serve as labels: 0 is a rapid, 2 a plunge, 3 a ramp and 10 a cut, so the
 * filters depend on those four values staying distinct. The builder remembers its last position
 * between builds, which matters to tests that build twice.
 */
#include "cnc/Cut_Bore.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/CutBuilder.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one. The last
// point is joined to the first, and a point repeated in succession adds zero, so a lap that ends
// where it began needs no trimming. An empty list gives 0.
double SignedArea(const QList<ToolpathVert>& ring)
{
    double s = 0;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const ToolpathVert& a = ring[i];
        const ToolpathVert& b = ring[(i + 1) % ring.size()];
        s += double(a.x) * b.y - double(b.x) * a.y;
    }
    return s / 2;
}

// Points of a toolpath written at the given height with the cutting feed.
QList<ToolpathVert> AtLevel(const Toolpath& path, float z)
{
    QList<ToolpathVert> out;
    // Any feed above zero passes, so the end of a plunge to z is included along with the cutting
    // moves. A rectangle's lap at -2 therefore yields five points: the plunge end and four
    // corners, the last of them equal to the first.
    for (const ToolpathVert& v : path.verts)
        if (v.z == z && v.feed > 0) out.append(v);
    return out;
}

// GoogleTest constructs a new fixture for each test, so changed settings, collected warnings and
// the builder's position do not leak from one test to the next.
class ProfileOp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        op = std::make_unique<Cut_Profile>();
        op->whichSide = 1;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 6.0f;
        op->startDepth = 0.0f;
        // Final depth 2 in passes of 1 gives the levels -1 and -2 that most expectations name; the
        // 6 mm mill gives the radius of 3 behind the offsets.
        op->finalDepth = 2.0f;
        op->passDepth = 1.0f;
        op->cutDirection = 0;
        op->cutEntryType = 0;
        op->feedRate = 10.0f;
        op->plungeRate = 2.0f;
        op->rampRate = 3.0f;
        op->spindleSpeed = 12000.0f;
        op->stockToLeave = 0.0f;
        op->reliefPass = false;
        op->tabs = CNCTabs {};
    }

    std::shared_ptr<OP_INFO> Info(const QList<Shape*>& paths)
    {
        auto info = std::make_shared<OP_INFO>();
        // The record holds a plain pointer, so the operation must outlive it. The bore test puts
        // its own operation here before generating.
        info->operation = op.get();
        info->stockTopZ = 0.0f;
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        info->workingShapes = paths;
        return info;
    }

    std::shared_ptr<OP_INFO> Build(const QList<Shape*>& paths, bool bore = false)
    {
        auto info = Info(paths);
        builder.GenerateProfileOp(info, bore);
        return info;
    }

    // Its currentPoint survives from one build to the next and influences where the next path
    // starts, so a test that needs the same start twice resets it.
    CutBuilder builder;
    std::unique_ptr<Cut_Profile> op;
};

ToolpathVert V(float x, float y, float z, float feed)
{
    ToolpathVert v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.feed = feed;
    v.spindle = 12000.0f;
    return v;
}

// Coordinates are compared exactly, not within a tolerance, so expected values must be computed in
// float just as the caller does. The size check comes first because it guards the indexing below;
// when it fails it leaves only this helper, not the calling test.
void ExpectSameVerts(const QList<ToolpathVert>& got, const QList<ToolpathVert>& want)
{
    std::string dump;
    for (const ToolpathVert& v : got)
        dump += " (" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + " f"
            + std::to_string(v.feed) + ")";
    ASSERT_EQ(got.size(), want.size()) << dump;
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].z, want[i].z);
        EXPECT_EQ(got[i].feed, want[i].feed);
        EXPECT_EQ(got[i].spindle, want[i].spindle);
    }
}

} // namespace

TEST_F(ProfileOp, InsideRectangleCutsTheInwardRectangleAtEveryDepth)
{
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const Toolpath& tp = info->toolpaths[0];
    ASSERT_FALSE(tp.verts.isEmpty());

    // The corners of the inward rectangle, counter-clockwise (climb inside),
    // from wherever the offset put the start: one radius in, and the guard.
    const float lo = 3 + ClearanceGuard, right = 17 - ClearanceGuard, top = 7 - ClearanceGuard;
    const QList<Point2> corners { { lo, lo }, { right, lo }, { right, top }, { lo, top } };
    // The start corner is read from the result, since the offset may begin at any of the four. The
    // rest of the expectation is built relative to it, so the test fixes the order of the corners
    // but not the first one.
    const Point2 s(tp.verts[0].x, tp.verts[0].y);
    const qsizetype first = corners.indexOf(s);
    ASSERT_GE(first, 0) << s.x << "," << s.y;
    QList<Point2> lap;
    for (int k = 1; k <= 4; ++k)
        lap.append(corners[(first + k) % 4]);

    // Lead-in: rapid at the safe height 20, rapid down to the clearance of 1 above the stock, then
    // at the plunge feed to the stock top at 0.
    QList<ToolpathVert> want { V(s.x, s.y, 20, 0), V(s.x, s.y, 1, 0), V(s.x, s.y, 0, 2) };
    for (float z : { -1.0f, -2.0f }) {
        // The plunge starts with a point at the previous level, which only
        // the first pass (already there at the plunge feed) does not repeat.
        if (z == -2.0f) want.append(V(s.x, s.y, -1.0f, 2));
        want.append(V(s.x, s.y, z, 2));
        for (const Point2& c : lap)
            want.append(V(c.x, c.y, z, 10));
    }
    want.append(V(s.x, s.y, 20, 0));
    ExpectSameVerts(tp.verts, want);
    // One line fewer than points means the path is a single unbroken chain.
    EXPECT_EQ(tp.lines.size(), tp.verts.size() - 1);
    EXPECT_EQ(builder.currentPoint.x, s.x);
    EXPECT_EQ(builder.currentPoint.y, s.y);
    EXPECT_TRUE(op->messages.warnings.isEmpty());
}

TEST_F(ProfileOp, OutsideRectangleStaysOneRadiusAwayWithinTheArcTolerance)
{
    op->whichSide = 2;
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<ToolpathVert> lap = AtLevel(info->toolpaths[0], -2.0f);
    // A lap with square corners would give only five points here, so more than eight shows that
    // the corners are rounded.
    ASSERT_GT(lap.size(), 8);
    // Never nearer than the radius; no farther than the guard, the arc
    // tolerance and the rounding to the offset engine's grid of 1/2048 mm.
    const double tolerance = (builder.arcTolerance + 1.0) / 2048.0;
    for (const ToolpathVert& v : lap) {
        // dx and dy are the gaps to the rectangle along each axis, zero within its span. A point
        // at (23, 5) gives dx 3 and dy 0, hence a distance of 3; beside a corner both count.
        const double dx = std::max({ 0.0 - v.x, 0.0, double(v.x) - 20.0 });
        const double dy = std::max({ 0.0 - v.y, 0.0, double(v.y) - 10.0 });
        EXPECT_GE(std::hypot(dx, dy), 3.0) << v.x << "," << v.y;
        EXPECT_LE(std::hypot(dx, dy), 3.0 + ClearanceGuard + tolerance) << v.x << "," << v.y;
    }
    // A climb cut outside runs clockwise, opposite to the inside one.
    EXPECT_LT(SignedArea(lap), 0.0);
}

TEST_F(ProfileOp, CutDirectionAndSideGiveTheOrientation)
{
    struct Case
    {
        int side;
        int direction;
        int sign;
    };
    // Changing either the side or the direction flips the orientation, and changing both restores
    // it.
    for (const Case& c : { Case { 1, 0, 1 }, Case { 2, 0, -1 }, Case { 1, 1, -1 }, Case { 2, 1, 1 } }) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " direction " << c.direction);
        op->whichSide = c.side;
        op->cutDirection = c.direction;
        auto info = Build({ MakeRectangle(0, 0, 20, 10) });
        ASSERT_EQ(info->toolpaths.size(), 1);
        const QList<ToolpathVert> lap = AtLevel(info->toolpaths[0], -2.0f);
        EXPECT_EQ(SignedArea(lap) > 0 ? 1 : -1, c.sign);
    }
}

TEST_F(ProfileOp, NoSideWarnsOnceAndCutsNothing)
{
    op->whichSide = -1;
    // The second build meets the same condition on the same operation, and the list must still
    // hold the message once.
    for (int i = 0; i < 2; ++i) {
        auto info = Build({ MakeRectangle(0, 0, 20, 10) });
        EXPECT_TRUE(info->toolpaths.isEmpty());
    }
    EXPECT_EQ(op->messages.warnings,
        QStringList { QStringLiteral("Has the 'side' option set to 'None' and will be skipped") });
}

TEST_F(ProfileOp, PassLevelsFollowTheDepths)
{
    struct Case
    {
        float finalDepth;
        int entry;
        QList<float> levels;
    };
    const QList<Case> cases {
        { 3.0f, 0, { -1, -2, -3 } },
        { 3.5f, 0, { -1, -2, -3, -3.5f } },
        { 1.2f, 0, { -0.4f, -0.8f, -1.2f } },
    };
    // 3.5 ends with a shortened pass of 0.5. Neither 0.4 nor 1.2 is exact in binary, so the last
    // case also checks that rounding adds no sliver of a fourth pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalDepth);
        op->finalDepth = c.finalDepth;
        op->passDepth = c.finalDepth == 1.2f ? 0.4f : 1.0f;
        op->whichSide = 0;
        auto info = Build({ MakeRectangle(0, 0, 20, 10) });
        ASSERT_EQ(info->toolpaths.size(), 1);
        QList<float> levels;
        for (const ToolpathVert& v : info->toolpaths[0].verts)
            if (v.feed == 10.0f && (levels.isEmpty() || levels.last() != v.z)) levels.append(v.z);
        ASSERT_EQ(levels.size(), c.levels.size());
        for (qsizetype i = 0; i < levels.size(); ++i)
            EXPECT_FLOAT_EQ(levels[i], c.levels[i]);
    }
}

TEST_F(ProfileOp, SpiralDescendsOverEachLapAndEndsWithAFlatLap)
{
    op->whichSide = 0;
    op->cutEntryType = 2;
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const Toolpath& tp = info->toolpaths[0];
    QList<ToolpathVert> cuts;
    for (const ToolpathVert& v : tp.verts)
        if (v.feed == 10.0f) cuts.append(v);
    // Three laps of four corners: down to -1, down to -2, then flat at -2.
    ASSERT_EQ(cuts.size(), 12);
    // Depth falls in proportion to the distance travelled round the perimeter of 60. The first
    // side of 20 gives -20/60; two sides into the second lap, 20 + 10 = 30 gives half a pass more,
    // -1.5.
    EXPECT_FLOAT_EQ(cuts[0].z, -20.0f / 60.0f);
    EXPECT_FLOAT_EQ(cuts[3].z, -1.0f);
    EXPECT_FLOAT_EQ(cuts[5].z, -1.0f - 30.0f / 60.0f);
    EXPECT_FLOAT_EQ(cuts[7].z, -2.0f);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(cuts[i].z, -2.0f);
    for (qsizetype i = 1; i < cuts.size(); ++i)
        EXPECT_LE(cuts[i].z, cuts[i - 1].z);
}

TEST_F(ProfileOp, OpenPathsRetractBetweenPlungedPassesAndAlternateInSpirals)
{
    op->whichSide = 0;
    auto info = Build({ MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 5 } }, false) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    // The final lift goes to the safe height 20, so a rapid at 5 can only belong to the link
    // between passes.
    QList<ToolpathVert> rapids;
    for (const ToolpathVert& v : info->toolpaths[0].verts)
        if (v.feed == 0.0f && v.z == 5.0f) rapids.append(v);
    // Up at the end of the first pass and back over the start.
    ASSERT_EQ(rapids.size(), 2);
    EXPECT_EQ(rapids[0].x, 10.0f);
    EXPECT_EQ(rapids[0].y, 5.0f);
    EXPECT_EQ(rapids[1].x, 0.0f);
    EXPECT_EQ(rapids[1].y, 0.0f);

    op->cutEntryType = 2;
    builder.currentPoint = Point2(); // the ordering would start from the last path's end
    info = Build({ MakePolyline({ { 0, 0 }, { 10, 0 }, { 10, 5 } }, false) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    QList<ToolpathVert> cuts;
    for (const ToolpathVert& v : info->toolpaths[0].verts) {
        EXPECT_FALSE(v.feed == 0.0f && v.z == 5.0f);
        if (v.feed == 10.0f) cuts.append(v);
    }
    // Three passes of two moves: forwards, backwards, forwards.
    ASSERT_EQ(cuts.size(), 6);
    // With two moves to a pass, indexes 1, 3 and 5 are the ends of the passes.
    EXPECT_EQ(cuts[1].x, 10.0f);
    EXPECT_EQ(cuts[1].y, 5.0f);
    EXPECT_EQ(cuts[3].x, 0.0f);
    EXPECT_EQ(cuts[3].y, 0.0f);
    EXPECT_EQ(cuts[5].x, 10.0f);
    EXPECT_EQ(cuts[5].z, -2.0f);
}

TEST_F(ProfileOp, FirstPathComesFromSafeHeightLaterOnesFromRetract)
{
    op->whichSide = 0;
    auto info = Build({ MakeRectangle(0, 0, 10, 10), MakeRectangle(30, 0, 40, 10) });
    ASSERT_EQ(info->toolpaths.size(), 2);
    // Only the outer ends of the whole job use the safe height; the link between the two
    // rectangles stays at the retract height 5.
    EXPECT_EQ(info->toolpaths[0].verts.first().z, 20.0f);
    EXPECT_EQ(info->toolpaths[0].verts.last().z, 5.0f);
    EXPECT_EQ(info->toolpaths[1].verts.first().z, 5.0f);
    EXPECT_EQ(info->toolpaths[1].verts.last().z, 20.0f);
}

TEST_F(ProfileOp, OneSidedOpenPathIsOffsetAndKeepsItsDirection)
{
    op->whichSide = 1;
    auto info = Build({ MakePolyline({ { 0, 0 }, { 10, 0 } }, false) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<ToolpathVert> cuts = AtLevel(info->toolpaths[0], -2.0f);
    ASSERT_FALSE(cuts.isEmpty());
    // Inside is to the left of travel, and a climb cut keeps the drawn direction.
    for (const ToolpathVert& v : cuts)
        EXPECT_NEAR(v.y, 3.0f + ClearanceGuard, 1e-4f);
    EXPECT_NEAR(info->toolpaths[0].verts.first().x, 0.0f, 1e-4f);
    EXPECT_NEAR(info->toolpaths[0].verts.last().x, 10.0f, 1e-4f);
}

TEST_F(ProfileOp, BoreDropsOpenPathsWithAMessage)
{
    Cut_Bore bore;
    bore.ToolDef = op->ToolDef;
    bore.startDepth = 0;
    bore.finalDepth = 1;
    bore.passDepth = 1;
    bore.cutEntryType = 0;
    bore.feedRate = 10;
    bore.plungeRate = 2;
    bore.spindleSpeed = 1000;
    auto info = Info({ MakePolyline({ { 0, 0 }, { 10, 0 } }, false), MakeRectangle(0, 0, 20, 20) });
    // Swapped before generating, so that the messages land on the bore and not on the fixture's
    // profile operation.
    info->operation = &bore;
    builder.GenerateProfileOp(info, true);
    EXPECT_EQ(info->toolpaths.size(), 1);
    EXPECT_TRUE(bore.messages.warnings.contains(
        QStringLiteral("Contains one or more open shapes, but is not set to 'Along Line'")));
    EXPECT_TRUE(bore.messages.troubleshoot);
}

TEST_F(ProfileOp, ReliefPassCutsAtTheReliefDistance)
{
    op->reliefPass = true;
    op->reliefDist = 1.0f;
    op->stockToLeave = 0.5f;
    op->whichSide = 1;
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const float g = ClearanceGuard;
    // 3 of radius plus 1 of relief gives 4, and 20 - 4 = 16 across. The 0.5 of stock to leave is
    // not added at this level, or the walls would be at 4.5.
    for (const ToolpathVert& v : AtLevel(info->toolpaths[0], -2.0f)) {
        EXPECT_TRUE(v.x == 4.0f + g || v.x == 16.0f - g) << v.x;
        EXPECT_TRUE(v.y == 4.0f + g || v.y == 6.0f - g) << v.y;
    }

    op->cutEntryType = 2; // the spiral ignores the relief
    info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    // Here the stock to leave does count: 3 + 0.5 = 3.5.
    for (const ToolpathVert& v : AtLevel(info->toolpaths[0], -2.0f))
        EXPECT_TRUE(v.x == 3.5f + g || v.x == 16.5f - g) << v.x;
}

TEST_F(ProfileOp, RoundOverToolOffsetsByDiameterLessRadius)
{
    op->ToolDef.type = ToolKind_RoundOver;
    op->ToolDef.diameter = 10.0f;
    op->ToolDef.radius = 3.0f;
    auto info = Build({ MakeRectangle(0, 0, 20, 10) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    // The offset is half the diameter less the tool's radius: 10 / 2 - 3 = 2.
    for (const ToolpathVert& v : AtLevel(info->toolpaths[0], -2.0f))
        EXPECT_TRUE(v.x == 2.0f + ClearanceGuard || v.x == 18.0f - ClearanceGuard) << v.x;
}

TEST_F(ProfileOp, PathsInsideOthersAreCutFirst)
{
    op->whichSide = 0;
    PathShape* outer = MakeRectangle(0, 0, 40, 40);
    PathShape* inner = MakeRectangle(10, 10, 20, 20);
    auto info = Build({ outer, inner });
    ASSERT_EQ(info->toolpaths.size(), 2);
    // The outer rectangle has corners only at x 0 and 40, so a start between 10 and 20 identifies
    // the inner one, although it was passed second. The record's shape list is reordered as well.
    EXPECT_GE(info->toolpaths[0].verts.first().x, 10.0f);
    EXPECT_LE(info->toolpaths[0].verts.first().x, 20.0f);
    EXPECT_EQ(info->workingShapes.first(), inner);
}

TEST_F(ProfileOp, ZigZagEntryRampsDownEveryPass)
{
    op->whichSide = 0;
    op->cutEntryType = 1;
    // The two extremes of a ramp: at 0 degrees it would never get down, at 90 it has no length.
    // Both must still give finite coordinates and reach the final level without going below it.
    for (float angle : { 0.0f, 90.0f }) {
        SCOPED_TRACE(angle);
        op->rampAngle = angle;
        builder.currentPoint = Point2();
        auto info = Build({ MakeRectangle(0, 0, 20, 10) });
        ASSERT_EQ(info->toolpaths.size(), 1);
        int rampMoves = 0;
        for (const ToolpathVert& v : info->toolpaths[0].verts) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
            EXPECT_GE(v.z, -2.0f);
            if (v.feed == 3.0f) ++rampMoves;
        }
        EXPECT_GT(rampMoves, 0);
        EXPECT_EQ(AtLevel(info->toolpaths[0], -2.0f).size() >= 4, true);
    }
}

TEST_F(ProfileOp, ChosenStartPointCarriesOverToTheOffsetPath)
{
    PathShape* source = MakeRectangle(0, 0, 20, 10);
    source->StartV = 2; // the corner at (20, 10)
    auto info = Build({ source });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const ToolpathVert& first = info->toolpaths[0].verts.first();
    // The corner (20, 10) moves in by the radius to (17, 7), then by the guard.
    EXPECT_EQ(first.x, 17.0f - ClearanceGuard);
    EXPECT_EQ(first.y, 7.0f - ClearanceGuard);
    ASSERT_EQ(info->workingShapes.size(), 1);
    // After the build the chosen corner is the path's first point, so the start index is 0 and no
    // longer the 2 set on the source.
    EXPECT_EQ(static_cast<PathShape*>(info->workingShapes[0])->StartV, 0);
}
