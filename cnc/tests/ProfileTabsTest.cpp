/*
 * Checks how holding tabs shape profile toolpaths, from tab positions on a path to the rises and
 * drops in the finished passes, and how tabs move from a source path to its offset paths. The
 * fixture holds one operation with partial-retract tabs; tests adjust it, run it through Build and
 * read vertices back by height. Generation also writes to that operation, leaving warnings and
 * sometimes a changed tab type in it, so the tests inspect it after the build. The later tests
 * call TabWalker, RelocateTabs and correctIndex directly, with hand-made positions and tags.
 */
#include "cnc/Cut_Profile.h"
#include "cnc/TabRelocation.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/builder/TabWalker.h"
#include "shapes/PathShape.h"

#include "GeneratorTestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Returns the pointer it was given, so it can wrap a new path inside an expression or refill one
// that a unique_ptr already holds. The modified flag is cleared last, so the path reaches the code
// under test as unmodified.
PathShape* WithTabs(PathShape* path, const QList<Point2>& tabs)
{
    path->SetTabs(tabs, true);
    path->ClearModified();
    return path;
}

// The numbers in the tests follow from these defaults. The tab top lies at -2 + 1.5 = -0.5, above
// both passes at -1 and -2. Along the path a tab takes up its size plus the tool diameter, 5 + 6 =
// 11, or about 5.5 to either side of its centre.
class ProfileTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        op.whichSide = 1;
        op.ToolDef.type = ToolKind_EndMill;
        op.ToolDef.diameter = 6.0f;
        op.startDepth = 0.0f;
        op.finalDepth = 2.0f;
        op.passDepth = 1.0f;
        op.cutDirection = 0;
        op.cutEntryType = 0;
        op.feedRate = 10.0f;
        op.plungeRate = 2.0f;
        op.rampRate = 3.0f;
        op.spindleSpeed = 12000.0f;
        op.stockToLeave = 0.0f;
        op.reliefPass = false;
        op.tabs.enabled = true;
        op.tabs.size = 5.0f;
        op.tabs.thickness = 1.5f;
        op.tabs.tabType = PartialRetract;
    }

    // The info points at the fixture's op, not at a copy, which is why tests can read messages and
    // tab settings from op afterwards. The working shapes in the returned info are the ones
    // generation left there, for example offset paths with moved tabs.
    std::shared_ptr<OP_INFO> Build(const QList<Shape*>& paths)
    {
        auto info = std::make_shared<OP_INFO>();
        info->operation = &op;
        info->retractZ = 5.0f;
        info->safeZ = 20.0f;
        info->liftHeight = 1.0f;
        info->workingShapes = paths;
        builder.GenerateProfileOp(info, false);
        return info;
    }

    CutBuilder builder;
    Cut_Profile op;
};

// Heights are compared exactly, which works because 0 and -0.5 have exact float values; a height
// such as -0.3 would need a tolerance. Vertices without a positive feed are left out.
QList<ToolpathVert> AtHeight(const Toolpath& path, float z)
{
    QList<ToolpathVert> out;
    for (const ToolpathVert& v : path.verts)
        if (v.z == z && v.feed > 0) out.append(v);
    return out;
}

} // namespace

TEST_F(ProfileTabs, PositionsDropTabsThatWouldOverlap)
{
    QHash<Shape*, QList<float>> table;
    std::unique_ptr<PathShape> open(
        WithTabs(MakePolyline({ { 0, 0 }, { 100, 0 } }, false), { { 20, 0 }, { 25, 0 }, { 50, 0 } }));
    // A closed 100 mm outline whose last tab reaches across the start onto the first.
    std::unique_ptr<PathShape> closed(WithTabs(MakeRectangle(0, 0, 30, 20), { { 2, 0 }, { 0, 5 } }));
    std::unique_ptr<PathShape> bare(MakeRectangle(50, 50, 60, 60));
    // On the open line, 25 is 5 mm from the tab at 20 and falls within its 11 mm span, while 50 is
    // clear. On the rectangle, (0, 5) lies at 30 + 20 + 30 + 15 = 95 of 100, so the gap to the tab
    // at 2, measured across the start, is 7 and the later tab goes.
    builder.CollectTabPositions(op, { open.get(), closed.get(), bare.get() }, table);
    ASSERT_EQ(table.value(open.get()).size(), 2);
    EXPECT_NEAR(table.value(open.get())[0], 20.0f, 1e-4f);
    EXPECT_NEAR(table.value(open.get())[1], 50.0f, 1e-4f);
    ASSERT_EQ(table.value(closed.get()).size(), 1);
    EXPECT_NEAR(table.value(closed.get())[0], 2.0f, 1e-4f);
    // A path without tabs gets no entry at all, rather than an empty list.
    EXPECT_FALSE(table.contains(bare.get()));
}

TEST_F(ProfileTabs, PassesBelowTheTabTopRiseOverIt)
{
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 40, 20), { { 20, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const Toolpath& tp = info->toolpaths[0];
    const QList<ToolpathVert> tops = AtHeight(tp, -0.5f);
    // Both passes climb to the tab top and leave it one tab half-width from
    // the tab's centre, on the offset edge.
    ASSERT_EQ(tops.size(), 4);
    // An inside profile runs the tool radius plus the guard away from the outline, so the tab set
    // at y = 0 is met on this line.
    const float edge = 3.0f + ClearanceGuard;
    for (const ToolpathVert& v : tops) {
        EXPECT_NEAR(v.y, edge, 1e-4f);
        EXPECT_NEAR(std::fabs(v.x - 20.0f), 5.49f, 2e-3f);
    }
    // Nothing is cut through the tab: no move between the tab's sides runs below its top.
    for (const auto& line : tp.lines) {
        // Each line holds two indexes into verts, so a move is looked up through them.
        const ToolpathVert& a = tp.verts[line.first];
        const ToolpathVert& b = tp.verts[line.second];
        if (a.y == edge && b.y == edge && std::fabs(a.x - 20.0f) < 5.4f && std::fabs(b.x - 20.0f) < 5.4f)
            ADD_FAILURE() << "cut through the tab at z " << a.z;
        // The midpoint picks out moves that span the tab. The run over its top, from about 14.51
        // to 25.49, has its middle at 20 and is checked; the plunge at 25.49 is 5.49 away and is
        // not.
        if (std::fabs((a.x + b.x) * 0.5f - 20.0f) < 5.4f && std::fabs(a.y - edge) < 1e-3f
            && std::fabs(b.y - edge) < 1e-3f) {
            EXPECT_GE(std::min(a.z, b.z), -0.5f);
        }
    }
    // The drop after the tab is a plunge.
    bool sawDrop = false;
    // A vertex carries the feed of the move that arrives at it, so the drop shows on the later
    // vertex of the pair, at the plunge rate of 2.
    for (qsizetype i = 1; i < tp.verts.size(); ++i)
        if (tp.verts[i - 1].z == -0.5f && tp.verts[i].z < -0.5f && tp.verts[i].feed == 2.0f) sawDrop = true;
    EXPECT_TRUE(sawDrop);
}

TEST_F(ProfileTabs, FlatPartialTabsLeaveThePassesAlone)
{
    // With no thickness the tab top equals the final depth of -2, so no pass runs below it and
    // there is nothing to climb over.
    op.tabs.thickness = 0.0f;
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 40, 20), { { 20, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    for (const ToolpathVert& v : info->toolpaths[0].verts)
        if (v.feed == 10.0f) {
            EXPECT_TRUE(v.z == -1.0f || v.z == -2.0f) << v.z;
        }
}

TEST_F(ProfileTabs, FullRetractTabsReachTheStartLevel)
{
    op.tabs.tabType = FullRetract;
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 40, 20), { { 20, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    // Two passes that each rise to the start level and come down again give at least four vertices
    // at 0.
    EXPECT_EQ(AtHeight(info->toolpaths[0], 0.0f).size() >= 4, true);
    EXPECT_TRUE(op.messages.warnings.isEmpty());
}

TEST_F(ProfileTabs, TabsAsHighAsTheCutBecomeFullRetractWithAWarning)
{
    op.tabs.tabType = Ramp;
    // A thickness of 2 puts the tab top at -2 + 2 = 0, level with the start of the cut. The
    // operation's own tab type is changed, so the setting stays Full Retract after the build.
    op.tabs.thickness = 2.0f;
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 40, 20), { { 20, 0 } }) });
    EXPECT_EQ(op.tabs.tabType, FullRetract);
    ASSERT_EQ(op.messages.warnings.size(), 1);
    EXPECT_TRUE(op.messages.warnings[0].contains(QStringLiteral("Full Retract")));
    ASSERT_EQ(info->toolpaths.size(), 1);
    EXPECT_GE(AtHeight(info->toolpaths[0], 0.0f).size(), 4);
}

// The tab's centre is 1 mm into a 100 mm lap, so it covers -4.49 to 6.49. The negative part wraps
// to 95.51, which is the point (0, 4.49) on the left side; hence one rise there and one drop at x
// = 6.49 per pass.
TEST_F(ProfileTabs, TabOverTheStartIsCutAtBothEndsOfEveryLap)
{
    op.whichSide = 0;
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 30, 20), { { 1, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const Toolpath& tp = info->toolpaths[0];
    // Every lap begins and ends at the start point on the tab top.
    int lapsOnTop = 0;
    for (qsizetype i = 0; i < tp.verts.size(); ++i) {
        const ToolpathVert& v = tp.verts[i];
        // The feed of 10 selects arrivals at cutting speed, which here means the end of a lap: one
        // for each of the two passes.
        if (v.x == 0.0f && v.y == 0.0f && v.z == -0.5f && v.feed == 10.0f) ++lapsOnTop;
    }
    EXPECT_EQ(lapsOnTop, 2);
    // Each pass enters at the tab's height there, then drops off the tab's far side.
    const QList<ToolpathVert> tops = AtHeight(tp, -0.5f);
    int leaves = 0, rises = 0;
    for (const ToolpathVert& v : tops) {
        if (std::fabs(v.x - 6.49f) < 1e-3f && v.y == 0.0f) ++leaves;
        if (v.x == 0.0f && std::fabs(v.y - 4.49f) < 1e-3f) ++rises;
    }
    EXPECT_EQ(leaves, 2);
    EXPECT_EQ(rises, 2);
    // The fourth vertex is the entry at the start point. It stops at the tab top instead of going
    // down to the first pass at -1.
    EXPECT_EQ(tp.verts[3].z, -0.5f);
    EXPECT_EQ(tp.verts[3].x, 0.0f);
    EXPECT_EQ(tp.verts[3].y, 0.0f);
}

// The tab at 98 would reach to 103.49. On a closed path that would come out again at 3.49; an open
// path has no wrap, so the tab top may show only near the end, from about 92.51.
TEST_F(ProfileTabs, TabAtTheEndOfAnOpenPathDoesNotReachItsStart)
{
    op.whichSide = 0;
    auto info = Build({ WithTabs(MakePolyline({ { 0, 0 }, { 100, 0 } }, false), { { 98, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    const QList<ToolpathVert> tops = AtHeight(info->toolpaths[0], -0.5f);
    ASSERT_FALSE(tops.isEmpty());
    for (const ToolpathVert& v : tops)
        EXPECT_GT(v.x, 90.0f);
}

TEST_F(ProfileTabs, SpiralLapsPassOverTabsTheyRunAbove)
{
    op.whichSide = 0;
    // The lap is 60 mm long and the first one sinks from 0 to -1. At the tab's far side, 15.49
    // along, it is at about -0.26 and still above the tab; it passes -0.5 at 30, the corner (20,
    // 10).
    op.cutEntryType = 2;
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 20, 10), { { 10, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    // The first lap is still above the tab top where it crosses the tab; the
    // second (down to -2) and the flat last lap climb over it.
    QList<ToolpathVert> tops;
    for (const ToolpathVert& v : AtHeight(info->toolpaths[0], -0.5f))
        if (v.y == 0.0f) tops.append(v); // the first lap also passes -0.5 at a far corner
    ASSERT_EQ(tops.size(), 4);
    for (const ToolpathVert& v : tops) {
        EXPECT_NEAR(std::fabs(v.x - 10.0f), 5.49f, 1e-3f);
    }
    EXPECT_TRUE(op.messages.warnings.isEmpty());
}

TEST_F(ProfileTabs, OneSidedOpenPathsLoseTheirTabsWithAWarning)
{
    op.whichSide = 2;
    // The open line is still cut on its side; what it loses is the tabs, both in the toolpath and
    // on the working shape.
    auto info = Build({ WithTabs(MakePolyline({ { 0, 0 }, { 40, 0 } }, false), { { 20, 0 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    EXPECT_TRUE(AtHeight(info->toolpaths[0], -0.5f).isEmpty());
    EXPECT_EQ(op.messages.warnings,
        QStringList { QStringLiteral("Tabs are not supported on open shapes, and were skipped") });
    ASSERT_EQ(info->workingShapes.size(), 1);
    EXPECT_TRUE(info->workingShapes[0]->GetTabs(false).isEmpty());
}

TEST_F(ProfileTabs, TabNearACornerGoesToTheNearestPointOfTheInsideOffset)
{
    // Farther from the offset path than the offset distance, which runs the
    // consistency pass over the origin tags as well.
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 40, 20), { { 1, 0 } }) });
    ASSERT_EQ(info->workingShapes.size(), 1);
    const float corner = 3 + ClearanceGuard;
    // The tab at (1, 0) is about 3.6 from the corner (3, 3) of the inside offset, the closest
    // point the offset path has to it.
    EXPECT_EQ(info->workingShapes[0]->GetTabs(false), QList<Point2> { Point2(corner, corner) });
    EXPECT_EQ(info->toolpaths.size(), 1);
}

TEST_F(ProfileTabs, PassStartingBelowARampTabsFallingSideStillLiftsOverLaterTabs)
{
    op.whichSide = 0;
    op.tabs.tabType = Ramp;
    op.tabs.size = 8.0f;
    op.ToolDef.diameter = 2.0f;
    // The tab at 96 of the 100 mm lap reaches over the start, where the first
    // pass is already down its falling side; the tab at 65 must still be cut.
    auto info = Build({ WithTabs(MakeRectangle(0, 0, 30, 20), { { 15, 20 }, { 0, 4 } }) });
    ASSERT_EQ(info->toolpaths.size(), 1);
    int overMiddleTab = 0;
    for (const ToolpathVert& v : AtHeight(info->toolpaths[0], -0.5f))
        if (v.y == 20.0f && std::fabs(v.x - 15.0f) < 1.01f) ++overMiddleTab;
    // Two passes, each with a vertex at either end of the tab's flat top.
    EXPECT_EQ(overMiddleTab, 4);
}

// Each tab is 1 + 1 = 2 long, so the first covers 4 to 6 and the second would rise at 5. The
// walker is called directly because CollectTabPositions would have dropped the second one.
TEST_F(ProfileTabs, WalkerWarnsWhenATabBeginsBehindThePass)
{
    // Positions that were never thinned: the second tab rises before the first has ended.
    op.tabs.size = 1.0f;
    op.ToolDef.diameter = 1.0f;
    OP_INFO info;
    info.operation = &op;
    std::unique_ptr<PathShape> line(MakePolyline({ { 0, 0 }, { 20, 0 } }, false));
    QList<float> tabs { 5.0f, 6.0f };
    ToolpathWriter writer(&info);
    writer.BeginPath();
    // The walk continues from the writer's current point, so the path is opened and given a first
    // point before the pass begins.
    writer.AddPoint();
    TabWalker walker;
    const TabPassLine pass = TabPassLine::Flat(-2.0f);
    float entry = -2.0f;
    bool wrapped = false;
    walker.BeginPass(tabs, info, op, *line, entry, wrapped, pass);
    WalkedPrimitive prim { { 0, 0 }, { 20, 0 }, 0.0, 20.0 };
    double walked = 0.0, remainder = 20.0;
    // walked and remainder are updated by the call and still add up to the primitive's length: 6 +
    // 14 = 20.
    walker.WalkPrimitive(tabs, op, -2.0f, 20.0, walked, remainder, prim, writer, pass);
    EXPECT_TRUE(
        op.messages.warnings.contains(QStringLiteral("Unable to apply tabs, shape is likely too small")));
    // The first tab was cut; the rest of the primitive is left to the pass level.
    EXPECT_NEAR(walked, 6.0, 0.02);
    EXPECT_NEAR(remainder, 14.0, 0.02);
    EXPECT_EQ(tabs.size(), 2);
}

TEST(TabRelocation, TabsMoveToTheNearestPointOfTheOffsetPaths)
{
    std::unique_ptr<PathShape> source(WithTabs(MakeRectangle(0, 0, 20, 10), { { 10, 0 } }));
    std::unique_ptr<PathShape> bare(MakeRectangle(100, 0, 110, 10));
    std::unique_ptr<PathShape> near(MakeRectangle(-3, -3, 23, 13));
    std::unique_ptr<PathShape> far(MakeRectangle(-4, -4, 24, 14));
    WithTabs(near.get(), { { 1, 1 } });
    WithTabs(far.get(), { { 7, 7 } });
    QStringList warnings;
    QList<QList<int32_t>> tags;
    TabRelocationMap map;
    // The near rectangle is 3 away from the tab and the far one 4. It stands second in the result
    // list, which makes 1 its key in the map.
    RelocateTabs(warnings, 3.0f, -1.0f, { source.get(), bare.get() }, { far.get(), near.get() }, tags, &map);
    ASSERT_EQ(near->GetTabs(false).size(), 1);
    EXPECT_EQ(near->GetTabs(false)[0], Point2(10, -3));
    // A result that received nothing keeps its own tabs.
    EXPECT_EQ(far->GetTabs(false), QList<Point2> { Point2(7, 7) });
    ASSERT_EQ(map.size(), 1);
    const QList<TabRecord>& pairs = map.value(1);
    // A moved tab gives a pair of records, first the place on the result, then the origin. The
    // value 0.5 is (10 + 3) / 26 along the bottom edge from -3 to 23; the value 3 is the distance
    // between the two points.
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0].index, 0); // primitive on the result
    EXPECT_FLOAT_EQ(pairs[0].value, 0.5f);
    EXPECT_EQ(pairs[1].index, 0); // source path
    EXPECT_FLOAT_EQ(pairs[1].value, 3.0f);
    EXPECT_EQ(pairs[1].pos, Point2(10, 0));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST(TabRelocation, EqualDistancesGoToTheEarlierResultAndNoTabsChangeNothing)
{
    std::unique_ptr<PathShape> source(WithTabs(MakePolyline({ { 0, 0 }, { 10, 0 } }, false), { { 5, 0 } }));
    std::unique_ptr<PathShape> above(MakePolyline({ { 0, 2 }, { 10, 2 } }, false));
    std::unique_ptr<PathShape> below(MakePolyline({ { 0, -2 }, { 10, -2 } }, false));
    QStringList warnings;
    QList<QList<int32_t>> tags;
    // Both results are 2 away from the tab, so list order decides. The map argument may be left
    // out.
    RelocateTabs(warnings, 2.0f, -1.0f, { source.get() }, { above.get(), below.get() }, tags);
    EXPECT_EQ(above->GetTabs(false), QList<Point2> { Point2(5, 2) });
    EXPECT_TRUE(below->GetTabs(false).isEmpty());

    std::unique_ptr<PathShape> untabbed(MakePolyline({ { 0, 0 }, { 10, 0 } }, false));
    WithTabs(below.get(), { { 1, -2 } });
    // A source without tabs does not clear those the result already has.
    RelocateTabs(warnings, 2.0f, -1.0f, { untabbed.get() }, { below.get() }, tags);
    EXPECT_EQ(below->GetTabs(false), QList<Point2> { Point2(1, -2) });
}

TEST(TabRelocation, ZeroOffsetFindsTabsLyingOnTheResult)
{
    std::unique_ptr<PathShape> source(WithTabs(MakeRectangle(0, 0, 10, 10), { { 10, 4 } }));
    std::unique_ptr<PathShape> result(MakeRectangle(0, 0, 10, 10));
    QStringList warnings;
    QList<QList<int32_t>> tags { { 0, 1, 2, 3 } };
    RelocateTabs(warnings, 0.0f, -1.0f, { source.get() }, { result.get() }, tags);
    EXPECT_EQ(result->GetTabs(false), QList<Point2> { Point2(10, 4) });
}

TEST(TabRelocation, TabsFarFromEveryResultAreDropped)
{
    std::unique_ptr<PathShape> source(WithTabs(MakeRectangle(0, 0, 10, 10), { { 5, 0 } }));
    std::unique_ptr<PathShape> result(MakeRectangle(200, 200, 210, 210));
    QStringList warnings;
    QList<QList<int32_t>> tags;
    TabRelocationMap map;
    // The nearest corner is about 279 away against an offset of 1, so the tab is not forced onto
    // this result.
    RelocateTabs(warnings, 1.0f, -1.0f, { source.get() }, { result.get() }, tags, &map);
    EXPECT_TRUE(map.isEmpty());
    EXPECT_TRUE(result->GetTabs(false).isEmpty());
}

TEST(TabRelocation, IndexCorrectionChecksTheOffsetDistanceOfTaggedPrimitives)
{
    std::unique_ptr<PathShape> source(MakeRectangle(0, 0, 10, 10));
    std::unique_ptr<PathShape> other(MakeRectangle(50, 50, 60, 60));
    std::unique_ptr<PathShape> inset(MakeRectangle(3, 3, 7, 7));
    std::unique_ptr<PathShape> untagged(MakeRectangle(53, 53, 57, 57));
    const QList<Shape*> sources { other.get(), source.get() };
    const QList<Shape*> results { inset.get(), untagged.get() };
    // A tag holds the source path's index in the high 16 bits and the primitive's index in the low
    // 16, so source 1 starts at 65536 and its four primitives are 65536 to 65539.
    const int32_t base = 1 << 16; // source path 1
    QList<QList<int32_t>> tags { { base, base + 1, base + 2, base + 3 }, { 0, 1, 2, 3 } };
    QList<QList<double>> positions;
    EXPECT_TRUE(correctIndex(1, 3.0f, sources, results, tags, positions));
    ASSERT_EQ(positions.size(), 2);
    ASSERT_EQ(positions[0].size(), 4);
    for (qsizetype j = 0; j < 4; ++j) {
        EXPECT_EQ(tags[0][j] >> 16, 1);
        // The integer part of a position is the primitive's index and has to agree with the low
        // half of the tag.
        EXPECT_EQ(tags[0][j] & 0xFFFF, int(positions[0][j]));
    }
    EXPECT_TRUE(positions[1].isEmpty()); // names no primitive of source 1
    EXPECT_EQ(tags[1], (QList<int32_t> { 0, 1, 2, 3 }));

    // The inset really lies 3 away, so an offset of 2 does not fit the tags. Index 2 is past the
    // two sources, and a single tag list cannot serve two results.
    EXPECT_FALSE(correctIndex(1, 2.0f, sources, results, tags, positions));
    EXPECT_FALSE(correctIndex(2, 3.0f, sources, results, tags, positions));
    QList<QList<int32_t>> tooFew { tags[0] };
    EXPECT_FALSE(correctIndex(1, 3.0f, sources, results, tooFew, positions));
}
