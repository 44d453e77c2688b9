#include "ShapeTestSupport.h"

#include <memory>

namespace {

struct SplitResult
{
    bool cut = false;
    PathShape* inside = nullptr;
    PathShape* outside = nullptr;
    std::unique_ptr<PathShape> ownedInside, ownedOutside;
};

SplitResult Split(PathShape& path, PathShape& cutter)
{
    SplitResult r;
    r.cut = path.SplitByShape(cutter, &r.inside, &r.outside);
    if (r.cut) {
        r.ownedInside.reset(r.inside);
        r.ownedOutside.reset(r.outside);
    }
    return r;
}

struct SquareCutter : testing::Test
{
    std::unique_ptr<PathShape> cutter { MakeSquare(0, 0, 10) };
};

TEST_F(SquareCutter, CrossingLineGivesOutsideInsideOutside)
{
    std::unique_ptr<PathShape> line(MakePolyline({ { -5, 5 }, { 15, 5 } }, false));
    line->CutOrder = 7;
    SplitResult r = Split(*line, *cutter);
    ASSERT_TRUE(r.cut);
    ASSERT_EQ(r.inside->prims().size(), 1);
    ASSERT_EQ(r.outside->prims().size(), 2);
    const QList<Vert>& in = r.inside->verts();
    EXPECT_NEAR(in[r.inside->prims()[0].p0].pos.x, 0, 1e-4);
    EXPECT_NEAR(in[r.inside->prims()[0].p1].pos.x, 10, 1e-4);
    // The two outside pieces are not joined.
    EXPECT_EQ(r.outside->verts().size(), 4);
    EXPECT_NEAR(r.outside->verts()[0].pos.x, -5, 1e-4);
    EXPECT_NEAR(r.outside->verts()[3].pos.x, 15, 1e-4);
    EXPECT_EQ(r.inside->CutOrder, 7);
}

TEST_F(SquareCutter, LineToTheCentreGivesTwoPiecesAndConnectedPiecesShareAVertex)
{
    std::unique_ptr<PathShape> line(MakePolyline({ { -5, 5 }, { 5, 5 }, { 5, 8 } }, false));
    SplitResult r = Split(*line, *cutter);
    ASSERT_TRUE(r.cut);
    EXPECT_EQ(r.outside->prims().size(), 1);
    ASSERT_EQ(r.inside->prims().size(), 2);
    EXPECT_EQ(r.inside->verts().size(), 3);
    EXPECT_EQ(r.inside->prims()[0].p1, r.inside->prims()[1].p0);
}

TEST_F(SquareCutter, NoCutCases)
{
    std::unique_ptr<PathShape> within(MakePolyline({ { 2, 2 }, { 8, 8 } }, false));
    SplitResult r = Split(*within, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.inside, within.get());
    EXPECT_EQ(r.outside, nullptr);

    // Bounds overlap, but the path runs round the cutter.
    std::unique_ptr<PathShape> around(MakePolyline({ { -2, -2 }, { 12, -2 }, { 12, 12 } }, false));
    r = Split(*around, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.inside, nullptr);
    EXPECT_EQ(r.outside, around.get());

    std::unique_ptr<PathShape> far(MakePolyline({ { 50, 50 }, { 60, 60 } }, false));
    r = Split(*far, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.outside, far.get());

    PathShape empty;
    r = Split(empty, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.inside, nullptr);
    EXPECT_EQ(r.outside, nullptr);

    // A chord between two points of the outline goes inside.
    std::unique_ptr<PathShape> chord(MakePolyline({ { 0, 2 }, { 10, 7 } }, false));
    r = Split(*chord, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.inside, chord.get());
}

TEST_F(SquareCutter, CrossingsNearAnEndOrEachOtherCollapse)
{
    // The line ends 1e-5 of its length past the outline: no cut there.
    std::unique_ptr<PathShape> nearEnd(MakePolyline({ { 5, 5 }, { 10.00005f, 5 } }, false));
    SplitResult r = Split(*nearEnd, *cutter);
    EXPECT_FALSE(r.cut);
    EXPECT_EQ(r.inside, nearEnd.get());

    // A line through the corner meets two cutter sides at one point: one cut.
    std::unique_ptr<PathShape> corner(MakePolyline({ { -5, -5 }, { 5, 5 } }, false));
    r = Split(*corner, *cutter);
    ASSERT_TRUE(r.cut);
    EXPECT_EQ(r.inside->prims().size(), 1);
    EXPECT_EQ(r.outside->prims().size(), 1);
}

TEST_F(SquareCutter, BezierIsSplitIntoCurvePieces)
{
    PathShape curve;
    AddCurve(curve, { -5, 5 }, { 0, 8 }, { 10, 8 }, { 15, 5 });
    SplitResult r = Split(curve, *cutter);
    ASSERT_TRUE(r.cut);
    ASSERT_EQ(r.inside->prims().size(), 1);
    ASSERT_EQ(r.outside->prims().size(), 2);
    for (const Prim& p : r.inside->prims())
        EXPECT_EQ(p.type, Prim::Bezier);
    const Prim& in = r.inside->prims()[0];
    EXPECT_NEAR(r.inside->verts()[in.p0].pos.x, 0, 1e-3);
    EXPECT_NEAR(r.inside->verts()[in.p1].pos.x, 10, 1e-3);
    // The first outside piece ends exactly where the inside piece starts.
    const Prim& o = r.outside->prims()[0];
    EXPECT_EQ(r.outside->verts()[o.p1].pos.x, r.inside->verts()[in.p0].pos.x);
}

} // namespace
