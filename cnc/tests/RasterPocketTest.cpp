/*
 * Checks the toolpaths that CutBuilder writes for pockets and faces cleared in parallel rows. A
 * test makes an operation and its shapes, GeneratePocketOp fills an OP_INFO, and helpers pick
 * moves out of it by height, feed and direction. Rows, outlines and links are told apart by
 * geometry alone, so the limits in these filters depend on the sizes used: with rows 1.2 apart, a
 * link between rows is much shorter than the side of an outline. Two tests call OrderOutlinePaths
 * and EmitLevelPasses directly instead.
 */
#include "PocketRegionCheck.h"

#include "cnc/ToolpathWriter.h"
#include "cnc/builder/DepthLevels.h"
#include "cnc/builder/PassParams.h"

#include <algorithm>

namespace {

// The horizontal feed moves of one level, in order: the raster rows.
QList<Move> Rows(const OP_INFO& info, float z)
{
    // Equal y leaves out the links from row to row, and the 1 mm minimum leaves out short pieces.
    QList<Move> out;
    for (const Move& m : CuttingMoves(info))
        if (m.from.z == z && m.to.z == z && m.to.feed == 10.0f && m.from.y == m.to.y
            && std::fabs(m.to.x - m.from.x) > 1.0f)
            out.append(m);
    return out;
}

bool OnBoundary(const ToolpathVert& v, float x0, float y0, float x1, float y1)
{
    // The four sides are taken as endless lines, so a point outside the rectangle but in line with
    // a side counts too.
    const float e = 1e-3f;
    return std::fabs(v.x - x0) < e || std::fabs(v.x - x1) < e || std::fabs(v.y - y0) < e
        || std::fabs(v.y - y1) < e;
}

class RasterPocket : public ::testing::Test
{
protected:
    std::shared_ptr<OP_INFO> Run(Cut_Pocket& op, const QList<Shape*>& shapes)
    {
        auto info = MakePocketInfo(&op, shapes);
        builder.GeneratePocketOp(info, false, nullptr);
        return info;
    }
    CutBuilder builder;
};

} // namespace

TEST_F(RasterPocket, PocketAndFaceRunBackAndForthAtDepthWithoutRetractsWithinALevel)
{
    // The radius of 1.5 changes the 10 mm height at both ends. For the face 13 / 1.2 = 10.8 gives
    // 11 rows starting at -1.5, for the pocket 7 / 1.2 = 5.8 gives 6 rows starting at 1.5.
    struct Case
    {
        bool face;
        float firstRow;
        int rows;
    };
    // The face grows the rectangle by the radius, the pocket shrinks it.
    for (const Case& c : { Case { true, -1.5f, 11 }, Case { false, 1.5f, 6 } }) {
        SCOPED_TRACE(c.face);
        // One builder serves both cases, so its position is reset to give each the same start.
        builder.currentPoint = Point2();
        std::unique_ptr<Cut_Pocket> op;
        if (c.face) {
            auto face = MakePocketOp<Cut_Face>(3.0f, 1.2f);
            // With no extra clearance the face grows by the tool radius alone.
            face->faceClearancePcnt = 0.0f;
            op = std::move(face);
        } else {
            op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
            // No outline, as its two 17 mm sides along x would be counted as rows.
            op->outlinePass = 0;
        }
        op->pocketMethod = 1;
        auto info = Run(*op, { MakeRectangle(0, 0, 20, 10) });
        EXPECT_EQ(info->toolpaths.size(), 2) << "one toolpath per level";
        for (float z : { -1.0f, -2.0f }) {
            SCOPED_TRACE(z);
            const QList<Move> rows = Rows(*info, z);
            ASSERT_EQ(rows.size(), c.rows) << "rows 1.2 apart";
            for (qsizetype i = 0; i < rows.size(); ++i) {
                EXPECT_NEAR(rows[i].to.y, c.firstRow + 1.2f * float(i), 1e-3f);
                if (i > 0) {
                    EXPECT_NE(rows[i].to.x > rows[i].from.x, rows[i - 1].to.x > rows[i - 1].from.x) << i;
                }
            }
        }
        // Level 2 starts above the floor of level 1 and plunges at its corner.
        const QList<XYZF> second = Points(info->toolpaths[1]);
        EXPECT_EQ(second[0].z, -1.0f + 5.0f);
        EXPECT_EQ(second.last().z, 20.0f);
    }
}

TEST_F(RasterPocket, RasterPathsAroundAnIslandStayDownWhereTheLinkIsShortAndInside)
{
    // The radius grows the island by 1.5, so the row at 5.1 is the first to meet it (6 - 1.5 =
    // 4.5). The first free row above it is 1.5 + 12 * 1.2 = 15.9 for a top of 14, grown to 15.5,
    // and 1.5 + 34 * 1.2 = 42.3 for a top of 40, grown to 41.5.
    struct Case
    {
        float islandTop;
        int toolpaths;
    };
    // The raster splits at the island; its second path starts above the
    // island, reached along the wall: 10.8 away, or 36 (beyond 25).
    for (const Case& c : { Case { 14, 1 }, Case { 40, 2 } }) {
        SCOPED_TRACE(c.islandTop);
        builder.currentPoint = Point2();
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
        op->pocketMethod = 1;
        op->outlinePass = 0;
        // One level only, so a second toolpath means a link that was not made and not a further
        // depth.
        op->finalDepth = 1.0f;
        auto info = Run(*op, { MakeRectangle(0, 0, 40, 50), MakeRectangle(15, 6, 25, c.islandTop) });
        ASSERT_EQ(info->toolpaths.size(), c.toolpaths);
        const QList<XYZF> first = Points(info->toolpaths[0]);
        const auto at = [](const XYZF& p, float x, float y, float z, float feed) {
            return std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f && p.z == z && p.feed == feed;
        };
        if (c.toolpaths == 1) {
            bool linked = false;
            for (qsizetype i = 1; i < first.size(); ++i)
                linked
                    = linked || (at(first[i - 1], 1.5f, 5.1f, -1, 10) && at(first[i], 1.5f, 15.9f, -1, 10));
            EXPECT_TRUE(linked) << "fed along the wall at depth";
        } else {
            EXPECT_TRUE(at(first.last(), 1.5f, 5.1f, 5, 0)) << "up by the pocket lift over the level above";
            EXPECT_TRUE(at(Points(info->toolpaths[1]).first(), 1.5f, 42.3f, 5, 0));
        }
    }
}

// About 8 by 11 mm with a triangular island, cleared by a 3.175 mm mill at
// half its diameter: the raster cut one 0.57 mm line per level and left
// 3.4 mm of material at every angle, without a word. Offset clearing and the
// same outline without its island were fine.
TEST_F(RasterPocket, TheRasterClearsTheRegionAroundAnIsland)
{
    pocketcheck::Layout layout;
    layout.outline.pts = { Point2(0.249689177f, 7.09285831f), Point2(-4.69914246f, 0.500552952f),
        Point2(-4.64242125f, -3.63172555f), Point2(2.83041167f, -2.77365708f) };
    layout.islands.append(pocketcheck::Polygon { { Point2(-1.06054711f, 0.314892411f),
        Point2(-0.0997842252f, 1.53955626f), Point2(1.07280076f, 1.82022583f) } });
    // An outline can clear what the rows leave along the walls, so each angle also runs without
    // one, where the rows must do it alone.
    for (const float angle : { 0.0f, 45.0f, 90.0f })
        for (const int outline : { 0, 2 }) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " outline " << outline);
            builder.currentPoint = Point2();
            auto op = MakePocketOp<Cut_Pocket>(3.175f, 1.5875f);
            op->pocketMethod = 1;
            op->rasterAngle = angle;
            op->outlinePass = outline;
            auto info = Run(*op, pocketcheck::ShapesOf(layout));
            ASSERT_FALSE(info->toolpaths.isEmpty());
            QString where;
            // The bound is one step-over, 1.5875, plus 0.02. Both checks put the place of their
            // worst spot into where, for the failure message.
            const double left
                = pocketcheck::WorstUncovered(*info, layout, 3.175 / 2, -2.0f, 0.04, 2.0, where);
            EXPECT_LE(left, 1.5875 + 0.02) << "at " << where.toStdString();
            EXPECT_LE(pocketcheck::WorstIntrusion(*info, layout, 3.175 / 2, where), 0.01)
                << where.toStdString();
        }
}

TEST_F(RasterPocket, TheOutlineComesBeforeOrAfterTheRasterAtEveryLevel)
{
    for (int outline : { 1, 2 }) {
        SCOPED_TRACE(outline);
        auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
        op->pocketMethod = 1;
        op->outlinePass = outline;
        auto info = Run(*op, { MakeRectangle(0, 0, 20, 10) });
        for (float z : { -1.0f, -2.0f }) {
            SCOPED_TRACE(z);
            QList<bool> boundary; // per feed move at the level: on the tool-centre boundary
            for (const Move& m : CuttingMoves(*info)) {
                if (m.from.z != z || m.to.z != z || m.to.feed != 10.0f) continue;
                // A row from wall to wall passes this test as well: it is straight, longer than 3
                // and has both ends on the boundary. The sequence sets the outline apart: after a
                // row comes a 1.2 link, which gives false, so four true values in succession need
                // the lap with its sides of 17 and 7.
                const bool on = OnBoundary(m.from, 1.5f, 1.5f, 18.5f, 8.5f)
                    && OnBoundary(m.to, 1.5f, 1.5f, 18.5f, 8.5f) && (m.from.x == m.to.x || m.from.y == m.to.y)
                    && (std::fabs(m.from.x - m.to.x) > 3.0f || std::fabs(m.from.y - m.to.y) > 3.0f);
                boundary.append(on);
            }
            ASSERT_GE(boundary.size(), 8);
            // The outline is a lap of four sides, at one end of the level.
            const QList<bool> lap { true, true, true, true };
            if (outline == 1)
                EXPECT_EQ(boundary.mid(0, 4), lap);
            else
                EXPECT_EQ(boundary.mid(boundary.size() - 4), lap);
        }
    }
}

TEST_F(RasterPocket, TheFinalRetractToSafeHeightFollowsOnlyTheLastOutline)
{
    auto op = MakePocketOp<Cut_Pocket>(3.0f, 1.2f);
    op->pocketMethod = 1;
    op->outlinePass = 2;
    op->depthOrder = 1;
    auto info = Run(*op, { MakeRectangle(0, 0, 10, 10), MakeRectangle(30, 0, 40, 10) });
    const QList<ToolpathVert> all = AllPoints(*info);
    ASSERT_FALSE(all.isEmpty());
    // Counting starts at the second point, so that a start at the safe height is not taken for a
    // retract.
    int safe = 0;
    for (qsizetype i = 1; i < all.size(); ++i)
        if (all[i].z == 20.0f) ++safe;
    EXPECT_EQ(safe, 1);
    EXPECT_EQ(all.last().z, 20.0f);
    // Just before it: the outline of the second pocket at the last level.
    const ToolpathVert& before = all[all.size() - 2];
    EXPECT_EQ(before.z, -2.0f);
    EXPECT_TRUE(OnBoundary(before, 31.5f, 1.5f, 38.5f, 8.5f));
}

TEST_F(RasterPocket, OutlinePathsTurnToTheCutDirection)
{
    for (int direction : { 0, 1 }) {
        SCOPED_TRACE(direction);
        auto op = MakePocketOp<Cut_Pocket>();
        op->cutDirection = direction;
        auto info = MakePocketInfo(op.get(), {});
        PathShape* outer = MakeRectangle(0, 0, 40, 40);
        PathShape* hole = MakeRectangle(10, 10, 20, 20);
        // Two rectangles made alike wind the same way; with one reversed, there is a path to turn
        // whichever direction is asked for.
        hole->ReverseDirection();
        QList<PathShape*> paths { outer, hole };
        builder.OrderOutlinePaths(*info, paths);
        ASSERT_EQ(paths.size(), 2);
        EXPECT_EQ(paths.first(), hole) << "what lies inside comes first";
        for (PathShape* p : paths) {
            // A hole gets the same sign as the path around it: direction 0 wants a signed area of
            // 0 or more, direction 1 of 0 or less.
            if (direction == 0)
                EXPECT_GE(p->SignedArea(nullptr), 0.0f);
            else
                EXPECT_LE(p->SignedArea(nullptr), 0.0f);
        }
        qDeleteAll(paths);
    }
}

TEST_F(RasterPocket, ARestPocketsRasterHasNoOutlineOfItsOwn)
{
    // Indexed by the rest flag. The outline's sides along y are 7 mm long and the links between
    // rows 1.2, so the limit of 3 below counts outline sides alone.
    int boundaryMoves[2] = {};
    for (bool rest : { false, true }) {
        auto op = MakePocketOp<Cut_RestPocket>(3.0f, 1.2f);
        op->pocketMethod = 1;
        op->outlinePass = 2;
        auto info = MakePocketInfo(op.get(), { MakeRectangle(0, 0, 20, 10) });
        builder.GeneratePocketOp(info, rest, nullptr);
        for (const Move& m : CuttingMoves(*info))
            if (m.from.z == m.to.z && m.from.x == m.to.x && std::fabs(m.from.y - m.to.y) > 3.0f)
                ++boundaryMoves[rest];
    }
    EXPECT_GT(boundaryMoves[0], 0);
    EXPECT_EQ(boundaryMoves[1], 0);
}

TEST(PassPoints, RasterPassesKeepEveryPointOutlinesDropOnlyRepeats)
{
    auto op = MakePocketOp<Cut_Pocket>();
    auto info = MakePocketInfo(op.get(), {});
    std::unique_ptr<PathShape> outline(MakeRectangle(0, 0, 20, 20));
    ShapePathTree tree;
    tree.build({ outline.get() }, nullptr);
    // The tolerance works as a squared distance: 0.0004 is 0.02 * 0.02, so the point 0.01 away
    // (0.0001) is dropped and x = 10 and 15 remain. At 0 only the repeat of 5 goes, leaving 10,
    // 10.01 and 15. The negative value writes the start as well: 5, 10, 10.01 and 15.
    struct Case
    {
        float tolerance;
        int points; // cutting points written
    };
    // Every point: the start again at the cutting feed, and each end (the
    // writer itself never repeats a point exactly); 0: no point on the last
    // one's place; 0.0004: none within 0.02.
    for (const Case& c : { Case { -1.0f, 4 }, Case { 0.0f, 3 }, Case { 0.0004f, 2 } }) {
        SCOPED_TRACE(c.tolerance);
        info->toolpaths.clear();
        CutBuilder builder;
        ToolpathWriter w(info.get());
        std::vector<PassGroup> groups(1);
        // A repeated point and one 0.01 from the one before.
        groups[0].paths.append(
            MakePolyline({ { 5, 5 }, { 5, 5 }, { 10, 5 }, { 10.01f, 5 }, { 15, 5 } }, false));
        PassParams P;
        P.levelZ = -1.0f;
        P.rapidDownZ = 1.0f;
        P.pointTolerance = c.tolerance;
        P.group = tree.regions.first();
        builder.EmitLevelPasses(*info, w, groups, tree.regions.first(), P);
        w.EndPath();
        ASSERT_EQ(info->toolpaths.size(), 1);
        int cutting = 0;
        for (const ToolpathVert& v : info->toolpaths[0].verts)
            if (v.feed == 10.0f) ++cutting;
        EXPECT_EQ(cutting, c.points);
    }
}
