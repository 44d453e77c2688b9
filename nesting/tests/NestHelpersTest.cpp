#include "nesting/FreeRect.h"
#include "nesting/NestLayout.h"

#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A closed square path with its lower-left corner at the origin.
std::unique_ptr<PathShape> Square(float side)
{
    auto p = std::make_unique<PathShape>();
    p->AddVert(Point2(0, 0));
    p->AddVert(Point2(side, 0));
    p->AddVert(Point2(side, side));
    p->AddVert(Point2(0, side));
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

NestPlacement At(float x, float y, bool enabled = true)
{
    NestPlacement placement;
    placement.transform = Matrix2(Point2(x, y));
    placement.enabled = enabled;
    return placement;
}

void ExpectRect(const FreeRect& r, float w, float h, float x, float y)
{
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
}

} // namespace

TEST(SplitFreeRect, GuillotineSplitsAlongTheLongerLeftover)
{
    struct Row
    {
        FreeRect free;
        int count;
        FreeRect first, second;
    };
    const Row rows[] = {
        { { 10, 5, 0, 0, 0 }, 0, {}, {} },
        { { 10, 4, 0, 0, 0 }, -1, {}, {} },
        { { 9, 8, 0, 0, 0 }, -1, {}, {} },
        { { 14, 5, 0, 0, 0 }, 1, { 4, 5, 10, 0, 0 }, {} },
        { { 10, 9, 3, 2, 0 }, 1, { 10, 4, 3, 7, 0 }, {} },
        { { 20, 8, 0, 0, 0 }, 2, { 10, 8, 10, 0, 0 }, { 10, 3, 0, 5, 0 } },
        { { 12, 20, 0, 0, 0 }, 2, { 12, 15, 0, 5, 0 }, { 2, 5, 10, 0, 0 } },
        // Equal leftovers take the strip above.
        { { 14, 9, 1, 1, 0 }, 2, { 14, 4, 1, 6, 0 }, { 4, 5, 11, 1, 0 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.free.width << " x " << r.free.height);
        const FreeRectSplit s = SplitFreeRect(10, 5, r.free);
        EXPECT_EQ(s.count, r.count);
        EXPECT_EQ(s.first, r.first);
        EXPECT_EQ(s.second, r.second);
    }
}

TEST(SplitFreeRect, SwapSizeSwapsOnlyTwoRectangleResults)
{
    const FreeRectSplit two = SplitFreeRect(10, 5, FreeRect { 20, 8, 0, 0, 1 });
    ASSERT_EQ(two.count, 2);
    ExpectRect(two.first, 8, 10, 10, 0);
    ExpectRect(two.second, 3, 10, 0, 5);
    EXPECT_EQ(two.first.swapSize, 1);
    EXPECT_EQ(two.second.swapSize, 1);

    const FreeRectSplit one = SplitFreeRect(10, 5, FreeRect { 14, 5, 0, 0, 1 });
    ASSERT_EQ(one.count, 1);
    ExpectRect(one.first, 4, 5, 10, 0);
    EXPECT_EQ(one.first.swapSize, 1);
    // The unused second rectangle still carries the byte.
    ExpectRect(one.second, 0, 0, 0, 0);
    EXPECT_EQ(one.second.swapSize, 1);

    EXPECT_EQ(SplitFreeRect(10, 5, FreeRect { 10, 4, 0, 0, 1 }).second.swapSize, 0);
}

struct NestLayoutTest : ::testing::Test
{
    // Item key k + 100 refers to shape key k + 200, which is squares[k].
    void Add(float side)
    {
        const quint64 k = squares.size();
        squares.push_back(Square(side));
        lookup.items.insert(k + 100, NestLookup::Item { k + 200 });
        lookup.shapes.insert(k + 200, squares.back().get());
        keys.append(k + 100);
    }
    std::vector<std::unique_ptr<PathShape>> squares;
    NestLookup lookup;
    QList<quint64> keys;
    NestLayout layout;
};

TEST_F(NestLayoutTest, SelectInsideKeepsPlacementsWhoseShapesEndInsideTheRegion)
{
    Add(10);
    Add(10);
    Add(10);
    Add(10);
    layout.placements = { At(0, 0), At(95, 0), At(20, 20, false), At(50, 50) };
    lookup.items.remove(103); // the last item is gone
    NestLayout out;
    out.name = QStringLiteral("stale");
    QList<PlacementCheck> checks;
    const int count
        = layout.SelectInside(keys, lookup, Point2(0, 0), Rect2::FromCoords(0, 0, 100, 100), out, checks);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(checks.size(), 4);
    EXPECT_TRUE(checks[0].inside);
    EXPECT_FALSE(checks[1].inside); // reaches x 105
    EXPECT_FALSE(checks[2].inside);
    EXPECT_EQ(checks[2].shape, nullptr);
    EXPECT_EQ(checks[3].shape, nullptr);
    EXPECT_EQ(out.kind, 0);
    EXPECT_TRUE(out.name.isEmpty());
    ASSERT_EQ(out.placements.size(), 4);
    EXPECT_TRUE(out.placements[0].enabled);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(out.placements[i].enabled);
    // The shapes are as they were.
    for (const auto& s : squares)
        EXPECT_TRUE(s->Transform.IsIdentity());
}

TEST_F(NestLayoutTest, PlacementsApplyInTheFrameOfTheShapesGroup)
{
    Add(10);
    GroupShape group;
    group.SetTransform(Matrix2(Point2(30, 0)));
    squares[0]->Parent = &group;
    squares[0]->SetTransform(Matrix2(Point2(5, 0)));
    layout.placements = { At(10, 0) };
    NestLayout out;
    QList<PlacementCheck> checks;
    layout.SelectInside(keys, lookup, Point2(1, 2), Rect2::FromCoords(0, 0, 100, 100), out, checks);
    ASSERT_EQ(checks.size(), 1);
    // World x 35 moved by 10 + 1 gives 46, which is 16 in the group.
    EXPECT_FLOAT_EQ(checks[0].newLocal.dx, 16);
    EXPECT_FLOAT_EQ(checks[0].newLocal.dy, 2);
    EXPECT_FLOAT_EQ(checks[0].before.dx, 5);
    EXPECT_FLOAT_EQ(squares[0]->Transform.dx, 5);
    squares[0]->Parent = nullptr;
}

TEST_F(NestLayoutTest, CountInsideShrinksTheSheetByHalfThePadding)
{
    Add(10);
    Add(10);
    Add(10);
    // On the sheet's edge, one in from it, and one that pokes out.
    layout.placements = { At(0, 0), At(1, 1), At(91, 50) };
    const Point2 origin(200, 300);
    EXPECT_EQ(layout.CountInside(keys, lookup, origin, 100, 100, 0), 2);
    EXPECT_EQ(layout.CountInside(keys, lookup, origin, 100, 100, 2), 1);
    EXPECT_EQ(layout.CountInside(keys, lookup, origin, 100, 100, 4), 0);
    // Fewer keys than placements: the rest count as not found.
    EXPECT_EQ(layout.CountInside(keys.mid(0, 1), lookup, origin, 100, 100, 0), 1);
}
