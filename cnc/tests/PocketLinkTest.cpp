/*
 * Checks how the tool gets from one pass to the next inside a pocket and how it enters the
 * material. Most tests build a region with copies per depth, wrap open lines in pass groups and
 * hand them to EmitLevelPasses, then compare the X, Y, Z and feed of the points written to the
 * operation's toolpaths. A link that stays down continues the same toolpath, while a lift starts
 * another, so the toolpath count tells which was chosen. The writer has to be closed with EndPath
 * before the points are read. The remaining tests call the ramp entry, the region link checks and
 * the scallop height directly.
 */
#include "PocketTestSupport.h"

#include "cnc/CNCProjectSetup.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassParams.h"
#include "cnc/builder/RegionLinks.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

PathShape* Line(std::initializer_list<Point2> pts)
{
    return MakePolyline(pts, false);
}

// One group holding one path. Paths in different groups have to be linked, and that link is what
// most tests here look at.
PassGroup Group(PathShape* path)
{
    PassGroup g;
    g.paths.append(path);
    return g;
}

// A region (outline and holes) with one copy per level at Z -1, -2, ...
class LevelPasses : public ::testing::Test
{
protected:
    // The operation comes first because the info is made around a raw pointer to it. The builder
    // keeps a pointer to setup, so a test can change a setting such as PocketLift between
    // emissions.
    void SetUp() override
    {
        op = MakePocketOp<Cut_Pocket>(3.0f, 1.0f);
        info = MakePocketInfo(op.get(), {});
        builder.projectSetup = &setup;
    }
    void TearDown() override { qDeleteAll(regionShapes); }

    // Takes the outline and holes of a single region and keeps the shapes until TearDown. Meant to
    // be called once per test: copies is appended to, and copies[k - 1] has to remain level k.
    void MakeRegion(const QList<Shape*>& shapes, int levelCount)
    {
        regionShapes = shapes;
        tree.build(shapes, nullptr);
        ASSERT_EQ(tree.regions.size(), 1);
        for (int k = 1; k <= levelCount; ++k)
            copies.append(levels.AddCopies(tree.regions, -float(k)).first());
    }

    // Parameters of level k (1-based) of the region, as the offset method fills them.
    PassParams Params(int k, bool withLevels = true)
    {
        PassParams P;
        P.rapidDownZ = 1.0f;
        P.levelZ = -float(k);
        // Ramps and lifts start from the floor of the level above: for level 2 that is Z -1 with
        // the cut at -2, for level 1 it is 0.
        P.rampStartZ = -float(k - 1);
        P.liftBaseZ = -float(k - 1);
        // Without levels a link that can't go straight has no cut level above to travel over and
        // goes up to the retract height.
        P.levels = withLevels ? &levels : nullptr;
        P.group = copies[k - 1];
        P.safeZ = info->safeZ;
        P.pointTolerance = 0.0004f;
        return P;
    }

    void Emit(std::vector<PassGroup>& groups, int k, const PassParams& P)
    {
        builder.EmitLevelPasses(*info, writer, groups, copies[k - 1], P);
    }

    CNCProjectSetup setup; // retract height 5, safe height 20, pocket lift 5
    std::unique_ptr<Cut_Pocket> op;
    std::shared_ptr<OP_INFO> info;
    CutBuilder builder;
    ToolpathWriter writer { nullptr };
    QList<Shape*> regionShapes;
    ShapePathTree tree;
    DepthLevels levels;
    QList<const ShapePathTree::Region*> copies;
};

} // namespace

TEST_F(LevelPasses, AShortLinkInsideStaysDownInTheSameToolpath)
{
    MakeRegion({ MakeRectangle(0, 0, 20, 10) }, 1);
    ToolpathWriter w(info.get());
    std::vector<PassGroup> groups;
    groups.push_back(Group(Line({ { 2, 2 }, { 10, 2 } })));
    groups.push_back(Group(Line({ { 10, 2.5f }, { 2, 2.5f } })));
    PassParams P = Params(1, false);
    // Marks the end of the work, which is why the last point below goes up to the safe height of
    // 20.
    P.lastGroup = true;
    builder.EmitLevelPasses(*info, w, groups, copies[0], P);
    w.EndPath();

    ASSERT_EQ(info->toolpaths.size(), 1);
    // In the fourth value 0 is a rapid, 2 the plunge feed and 10 the cutting feed. The rapid stops
    // at rapidDownZ, 1, and everything below that is fed.
    const QList<XYZF> got = Points(info->toolpaths[0]);
    const QList<XYZF> want {
        { 2, 2, 20, 0 }, // the operation's first move comes from the safe height
        { 2, 2, 1, 0 },
        { 2, 2, 0, 2 },
        { 2, 2, -1, 2 },
        { 10, 2, -1, 10 },
        { 10, 2.5f, -1, 10 }, // the link: a feed move at depth
        { 2, 2.5f, -1, 10 },
        { 2, 2.5f, 20, 0 },
    };
    EXPECT_EQ(got, want);
    // The point is left at the end of the last cut, for the next emission to start its link from.
    EXPECT_EQ(builder.currentPoint, Point2(2, 2.5f));
}

// The link of 35, from (5, 2) to (40, 2), lies wholly inside but is too long to feed through. The
// lift is measured from Z -1: a pocket lift of 5 gives 4 and 0.5 gives -0.5, while 0 falls back to
// the retract height.
TEST_F(LevelPasses, LinksInsideLongerThanTheStayDownDistanceLiftAboveTheLevelAbove)
{
    MakeRegion({ MakeRectangle(0, 0, 60, 10) }, 2);
    for (float lift : { 5.0f, 0.5f, 0.0f }) {
        SCOPED_TRACE(lift);
        setup.PocketLift = lift;
        info->toolpaths.clear();
        ToolpathWriter w(info.get());
        std::vector<PassGroup> groups;
        groups.push_back(Group(Line({ { 2, 2 }, { 5, 2 } })));
        groups.push_back(Group(Line({ { 40, 2 }, { 45, 2 } })));
        PassParams P = Params(2, false);
        // The scallop sets the least height above the level's floor; both non-zero lifts are
        // larger, so they decide.
        P.scallop = 0.2f;
        builder.EmitLevelPasses(*info, w, groups, copies[1], P);
        w.EndPath();
        // The first toolpath ends with the lift and the second begins at the same height over its
        // own start, which makes the crossing a rapid.
        ASSERT_EQ(info->toolpaths.size(), 2);
        // Up above the floor of level 1 (Z -1); no pocket lift: the retract height.
        const float up = lift == 0.0f ? 5.0f : -1.0f + std::max(0.2f, lift);
        EXPECT_EQ(Points(info->toolpaths[0]).last(), (XYZF { 5, 2, up, 0 }));
        EXPECT_EQ(Points(info->toolpaths[1]).first(), (XYZF { 40, 2, up, 0 }));
    }
}

TEST_F(LevelPasses, ALinkAroundAnIslandTravelsThroughAWaypointAtTheLevelAbove)
{
    MakeRegion({ MakeRectangle(0, 0, 40, 20), MakeRectangle(18, 8, 22, 12) }, 2);
    // Runs the same two passes with or without levels; the straight link at y = 10 goes through
    // the island between x = 18 and 22.
    const auto run = [&](bool withLevels) {
        info->toolpaths.clear();
        ToolpathWriter w(info.get());
        std::vector<PassGroup> groups;
        groups.push_back(Group(Line({ { 5, 10 }, { 10, 10 } })));
        groups.push_back(Group(Line({ { 30, 10 }, { 35, 10 } })));
        PassParams P = Params(2, withLevels);
        P.scallop = 0.1f;
        builder.EmitLevelPasses(*info, w, groups, copies[1], P);
        w.EndPath();
    };

    run(true);
    ASSERT_EQ(info->toolpaths.size(), 2);
    const QList<XYZF> first = Points(info->toolpaths[0]);
    const QList<XYZF> second = Points(info->toolpaths[1]);
    // Up to level 1's floor plus the pocket lift, over to a waypoint beside
    // the island, then on to the next start at that height.
    const float travel = -1.0f + 5.0f;
    ASSERT_GE(first.size(), 3);
    EXPECT_EQ(first[first.size() - 2], (XYZF { 10, 10, travel, 0 }));
    const XYZF via = first.last();
    EXPECT_EQ(via.z, travel);
    EXPECT_EQ(via.feed, 0.0f);
    // The waypoint's exact place is left open. What counts is that both halves of the detour stay
    // within the pocket and off the island.
    EXPECT_FALSE(LinkLeavesRegion({ 10, 10 }, { via.x, via.y }, regionShapes));
    EXPECT_FALSE(LinkLeavesRegion({ via.x, via.y }, { 30, 10 }, regionShapes));
    EXPECT_EQ(second.first(), (XYZF { 30, 10, travel, 0 }));

    run(false);
    ASSERT_EQ(info->toolpaths.size(), 2);
    EXPECT_EQ(Points(info->toolpaths[0]).last(), (XYZF { 10, 10, 5, 0 })) << "no levels: the retract height";
}

TEST_F(LevelPasses, ALinkAroundAnIslandWithoutRoomForAWaypointRetracts)
{
    // The island nearly closes the pocket across: no waypoint within reach.
    MakeRegion({ MakeRectangle(0, 0, 40, 20), MakeRectangle(15, 0.5f, 25, 19.5f) }, 2);
    ToolpathWriter w(info.get());
    std::vector<PassGroup> groups;
    groups.push_back(Group(Line({ { 5, 10 }, { 10, 10 } })));
    groups.push_back(Group(Line({ { 30, 10 }, { 35, 10 } })));
    // The levels are given here, so it is the missing waypoint that sends the tool up to 5; a lift
    // over level 1 would have stopped at -1 + 5 = 4.
    builder.EmitLevelPasses(*info, w, groups, copies[1], Params(2));
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 2);
    EXPECT_EQ(Points(info->toolpaths[0]).last(), (XYZF { 10, 10, 5, 0 }));
    EXPECT_EQ(Points(info->toolpaths[1]).first(), (XYZF { 30, 10, 5, 0 }));
}

TEST_F(LevelPasses, TheNextLevelOfTheSameRegionIsReachedAboveTheLevelJustCut)
{
    MakeRegion({ MakeRectangle(0, 0, 40, 20) }, 2);
    ToolpathWriter w(info.get());
    std::vector<PassGroup> level1, level2;
    level1.push_back(Group(Line({ { 5, 10 }, { 30, 10 } })));
    level2.push_back(Group(Line({ { 10, 5 }, { 30, 5 } })));
    builder.previousGroup = nullptr;
    builder.EmitLevelPasses(*info, w, level1, copies[0], Params(1));
    // The next emission recognises from this that it goes on below the level just cut.
    EXPECT_EQ(builder.previousGroup, copies[0]);
    PassParams P = Params(2);
    P.lastGroup = true;
    builder.EmitLevelPasses(*info, w, level2, copies[1], P);
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 2);
    // The lift belongs to the second toolpath, because where the tool has to go is known only when
    // the second emission starts.
    const QList<XYZF> second = Points(info->toolpaths[1]);
    // From the end of level 1, up to level 1's floor plus the pocket lift,
    // across, then down: a rapid to the pocket's top and plunges.
    EXPECT_EQ(second[0], (XYZF { 30, 10, 4, 0 }));
    EXPECT_EQ(second[1], (XYZF { 10, 5, 4, 0 }));
    EXPECT_EQ(second[2], (XYZF { 10, 5, 1, 0 }));
    EXPECT_EQ(second[3], (XYZF { 10, 5, 0, 2 }));
    EXPECT_EQ(second[4], (XYZF { 10, 5, -2, 2 }));
    EXPECT_EQ(second.last(), (XYZF { 30, 5, 20, 0 }));
}

// Only the very first move comes from the safe height of 20. The second emission has no levels to
// link over, so it begins at the retract height of 5.
TEST_F(LevelPasses, LaterEmissionsWithoutALiftStartFromTheRetractHeight)
{
    MakeRegion({ MakeRectangle(0, 0, 40, 20) }, 1);
    ToolpathWriter w(info.get());
    for (int i = 0; i < 2; ++i) {
        std::vector<PassGroup> groups;
        groups.push_back(Group(Line({ { 5, 5 + float(i) }, { 30, 5 + float(i) } })));
        builder.EmitLevelPasses(*info, w, groups, copies[0], Params(1, false));
    }
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 2);
    EXPECT_EQ(Points(info->toolpaths[0]).first(), (XYZF { 5, 5, 20, 0 }));
    EXPECT_EQ(Points(info->toolpaths[1]).first(), (XYZF { 5, 6, 5, 0 }));
}

TEST_F(LevelPasses, FirstLoopsRunAtTheFeedFactor)
{
    MakeRegion({ MakeRectangle(0, 0, 40, 20) }, 1);
    ToolpathWriter w(info.get());
    std::vector<PassGroup> groups(1);
    PathShape* inner = Line({ { 5, 5 }, { 10, 5 } });
    inner->ScratchFlag = PassFirstLoop;
    // Both paths share a group, so they are joined at depth. The flag is per path: the link to
    // (10, 6) and the second pass run at the full 10 again, and only the first runs at 10 * 0.5 =
    // 5.
    groups[0].paths = { inner, Line({ { 10, 6 }, { 5, 6 } }) };
    PassParams P = Params(1, false);
    P.feedFactor = 0.5f;
    builder.EmitLevelPasses(*info, w, groups, copies[0], P);
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<XYZF> got = Points(info->toolpaths[0]);
    EXPECT_TRUE(got.contains(XYZF { 10, 5, -1, 5 }));
    EXPECT_TRUE(got.contains(XYZF { 10, 6, -1, 10 }));
    EXPECT_TRUE(got.contains(XYZF { 5, 6, -1, 10 }));
}

// Takes both settings: with cutDirection 1 alone the pass keeps its drawn start at x = 5, and with
// reverseForConventional as well it begins at 10.
TEST_F(LevelPasses, ConventionalReversesPassesWhenAsked)
{
    MakeRegion({ MakeRectangle(0, 0, 40, 20) }, 1);
    op->cutDirection = 1;
    for (bool reverse : { false, true }) {
        info->toolpaths.clear();
        ToolpathWriter w(info.get());
        std::vector<PassGroup> groups;
        groups.push_back(Group(Line({ { 5, 5 }, { 10, 5 } })));
        PassParams P = Params(1, false);
        P.reverseForConventional = reverse;
        builder.EmitLevelPasses(*info, w, groups, copies[0], P);
        w.EndPath();
        ASSERT_EQ(info->toolpaths.size(), 1);
        EXPECT_EQ(Points(info->toolpaths[0]).first().x, reverse ? 10.0f : 5.0f);
    }
}

TEST_F(LevelPasses, LinksArePlannedToWhereATurnedPassBegins)
{
    // Drawn, the second pass begins beside the first one's end; turned round
    // for a conventional cut it begins beyond the island.
    MakeRegion({ MakeRectangle(0, 0, 40, 10), MakeRectangle(15, 1, 20, 4) }, 1);
    op->cutDirection = 1;
    ToolpathWriter w(info.get());
    std::vector<PassGroup> groups;
    groups.push_back(Group(Line({ { 2, 2.5f }, { 10, 2.5f } })));
    groups.push_back(Group(Line({ { 2, 2 }, { 30, 2 } })));
    PassParams P = Params(1, false);
    P.reverseForConventional = true;
    // Turned round, the first pass ends at (2, 2.5) and the second begins at (30, 2). Planned to
    // the drawn start (2, 2), the link would look 0.5 long and stay down, and the tool would then
    // cross the island at depth on its way to the real start.
    builder.EmitLevelPasses(*info, w, groups, copies[0], P);
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 2) << "the link crosses the island: up and over";
    EXPECT_EQ(Points(info->toolpaths[0]).last(), (XYZF { 2, 2.5f, 5, 0 }));
    EXPECT_EQ(Points(info->toolpaths[1]).first(), (XYZF { 30, 2, 5, 0 }));
}

TEST_F(LevelPasses, EntriesComeThroughTheClearedAreaWhenThePassStartIsWithinReach)
{
    MakeRegion({ MakeRectangle(0, 0, 60, 20) }, 1);
    // The right two thirds of the pocket count as already cut; the tool can go down there without
    // plunging into material.
    QList<Shape*> cleared { MakeRectangle(20, 0, 60, 20) };
    QList<Shape*> pocket { MakeRectangle(0, 0, 60, 20) };
    struct Case
    {
        Point2 start;
        bool entry;
        Point2 at;
    };
    const Case cases[] = {
        { { 30, 10 }, true, { 30, 10 } }, // inside: descends where the pass starts
        { { 15, 10 }, true, { 20, 10 } }, // 5 away: at the nearest edge point
        { { 15, 30 }, false, {} }, // 30 away... and the move would leave the pocket
        { { -10, 10 }, false, {} }, // 30 away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y);
        PassParams P = Params(1);
        P.clearedArea = &cleared;
        P.pocketArea = &pocket;
        Point2 at;
        EXPECT_EQ(builder.FindClearedEntry(c.start, P, at), c.entry);
        // The point is looked at only when an entry was found.
        if (c.entry) {
            EXPECT_EQ(at, c.at);
        }
    }

    ToolpathWriter w(info.get());
    std::vector<PassGroup> groups;
    groups.push_back(Group(Line({ { 15, 10 }, { 5, 10 } })));
    // Without lastGroup there is no closing lift, so the expected points end at depth.
    PassParams P = Params(1, false);
    P.clearedArea = &cleared;
    P.pocketArea = &pocket;
    builder.EmitLevelPasses(*info, w, groups, copies[0], P);
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 1);
    // The pass starts at (15, 10), but the descent is at (20, 10) on the edge of the cleared area.
    // The rapid goes on to Z 0, lower than the 1 of an ordinary entry, and the last 5 to the pass
    // start are fed at depth.
    const QList<XYZF> want {
        { 20, 10, 20, 0 },
        { 20, 10, 0, 0 }, // down in the cleared air to the clearance above the level
        { 20, 10, -1, 2 },
        { 15, 10, -1, 10 },
        { 5, 10, -1, 10 },
    };
    EXPECT_EQ(Points(info->toolpaths[0]), want);
    qDeleteAll(cleared);
    qDeleteAll(pocket);
}

TEST(RampEntry, ZigZagsAlongTheRingAtTheRampAngle)
{
    auto op = MakePocketOp<Cut_Pocket>();
    auto info = MakePocketInfo(op.get(), {});
    CutBuilder builder;
    struct Case
    {
        float angle;
        float used;
    };
    for (const Case& c : { Case { 22.5f, 22.5f }, Case { 0.0f, 1.0f }, Case { 90.0f, 89.0f } }) {
        SCOPED_TRACE(c.angle);
        op->rampAngle = c.angle;
        info->toolpaths.clear();
        // Sides of 200 keep even the leg of 57.3 on the first side, so y stays 0.
        std::unique_ptr<PathShape> ring(MakeRectangle(0, 0, 200, 200));
        ToolpathWriter w(info.get());
        w.BeginPath();
        float z = -2.0f;
        builder.RampEntryAlongPath(*ring, *info, *op, w, z, -2.0f, -4.0f, false);
        w.EndPath();
        // Passed by reference: the entry reports the depth it reached.
        EXPECT_EQ(z, -4.0f);
        ASSERT_EQ(info->toolpaths.size(), 1);
        const QList<XYZF> got = Points(info->toolpaths[0]);
        ASSERT_EQ(got.size(), 3);
        const float leg = 1.0f / std::tan(c.used * 0.017453292f);
        EXPECT_EQ(got[0], (XYZF { 0, 0, -2, 0 }));
        // The tolerance grows with the leg, as the long one at 1 degree can't be held to 0.001 in
        // float.
        EXPECT_NEAR(got[1].x, leg, 1e-3f * std::max(1.0f, leg));
        EXPECT_EQ(got[1].y, 0.0f);
        EXPECT_EQ(got[1].z, -3.0f) << "half the depth at the far end";
        EXPECT_EQ(got[1].feed, 3.0f);
        EXPECT_EQ(got[2], (XYZF { 0, 0, -4, 3 })) << "and the full depth back at the start";
    }

    // A path of 0.4 is plunged straight.
    std::unique_ptr<PathShape> shortPath(MakePolyline({ { 0, 0 }, { 0.4f, 0 } }, false));
    // The ramp angle is still 90 from the last case, whose leg of 0.017 would fit into this path;
    // it is the short path that brings the straight plunge, at feed 2 and not the ramp's 3.
    info->toolpaths.clear();
    ToolpathWriter w(info.get());
    w.BeginPath();
    float z = -2.0f;
    builder.RampEntryAlongPath(*shortPath, *info, *op, w, z, -2.0f, -4.0f, false);
    w.EndPath();
    ASSERT_EQ(info->toolpaths.size(), 1);
    EXPECT_EQ(Points(info->toolpaths[0]), (QList<XYZF> { { 0, 0, -2, 0 }, { 0, 0, -4, 2 } }));
}

// The first shape of a region is its outline, the others are holes. Some rows are less plain than
// they look: the move without length sits in the hole and still does not leave, and the one from
// (9, 4) to (11, 6) crosses no edge at all and is caught by its midpoint (10, 5). Moves along a
// wall or from wall to wall stay inside, for the inset check too.
TEST(RegionLinks, MovesAreTestedAgainstTheRegionAndItsHoles)
{
    std::unique_ptr<PathShape> outline(MakeRectangle(0, 0, 20, 10));
    std::unique_ptr<PathShape> hole(MakeRectangle(8, 3, 12, 7));
    const QList<Shape*> region { outline.get(), hole.get() };
    struct Case
    {
        const char* what;
        Point2 a, b;
        bool leaves, leavesInset;
    };
    const Case cases[] = {
        { "inside", { 1, 1 }, { 7, 1 }, false, false },
        { "no length", { 9, 5 }, { 9, 5 }, false, false },
        { "across the hole", { 2, 5 }, { 18, 5 }, true, true },
        { "midpoint in the hole", { 9, 4 }, { 11, 6 }, true, true },
        { "out of the outline", { 2, 5 }, { 25, 5 }, true, true },
        { "along the outline", { 0, 0 }, { 20, 0 }, false, false },
        { "from one wall to the other", { 0, 2 }, { 20, 2 }, false, false },
        { "ends outside, inset", { -1, 2 }, { 5, 2 }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkLeavesRegion(c.a, c.b, region), c.leaves);
        EXPECT_EQ(LinkLeavesRegionInset(c.a, c.b, region), c.leavesInset);
    }
    // An empty list means that every such link leaves, so a caller without a region can't get a
    // stay-down link from this check.
    EXPECT_TRUE(LinkLeavesRegion({ 1, 1 }, { 2, 2 }, {})) << "no region holds nothing";
    // The first segment ends on the hole's corner (8, 3); the second passes through its lower edge
    // at y = 3.
    EXPECT_FALSE(SegmentCrossesPath({ 8, 0 }, { 8, 3 }, *hole)) << "touching at an end is no crossing";
    EXPECT_TRUE(SegmentCrossesPath({ 9, 0 }, { 9, 4 }, *hole));
}

TEST(ScallopHeight, RidgeBetweenPassesAStepoverApart)
{
    cncToolDef ball;
    ball.type = ToolKind_BallMill;
    ball.diameter = 6.0f;
    // For radius r and stepover s the ridge is r - sqrt(r * r - s * s / 4): with 3 and 1 that is 3
    // - sqrt(9 - 0.25), about 0.042.
    EXPECT_NEAR(ball.ScallopHeight(1.0f), 3.0f - std::sqrt(8.75f), 1e-5f);
    EXPECT_EQ(ball.ScallopHeight(0.0f), 0.0f);
    // Beyond a stepover of 6 neighbouring passes no longer meet and the root would be of a
    // negative number, so this case has to be answered apart.
    EXPECT_EQ(ball.ScallopHeight(7.0f), 12.0f) << "wider than the tool: its whole length";
    cncToolDef flat;
    flat.type = ToolKind_EndMill;
    flat.diameter = 6.0f;
    // A flat tool leaves no ridge as long as the passes overlap, even at 5.9 of its 6.
    EXPECT_EQ(flat.ScallopHeight(1.0f), 0.0f);
    EXPECT_EQ(flat.ScallopHeight(5.9f), 0.0f);
}
