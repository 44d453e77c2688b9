#include "ShapeTestSupport.h"

#include <memory>

namespace {

// A 10 x 10 square whose tab lists start empty and unset.
std::unique_ptr<PathShape> TabSquare()
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    p->SetTabs({}, false);
    return p;
}

} // namespace

TEST(ShapeTabs, SnapToOutlineAcceptsSevenAndAHalfPercentBeyondALineEnd)
{
    PathShape p;
    p.AddVert(Point2(0, 0));
    p.AddVert(Point2(10, 0));
    p.AddPrim(Prim::Line, 0, 1);
    struct Case
    {
        Point2 at;
        bool snaps;
        float x;
    } cases[] = {
        { { 5, 1 }, true, 5 }, // over the segment
        { { 10.5f, 0.2f }, true, 10.5f }, // 5 % beyond the end: on the extension
        { { 11.0f, 0.2f }, false, 0 }, // 10 % beyond: the line is no candidate
        { { -0.5f, 0.2f }, true, -0.5f }, { { 5, 200 }, false, 0 }, // farther than the distance
    };
    for (const Case& c : cases) {
        Point2 q = c.at;
        EXPECT_EQ(p.SnapToOutline(q, 80), c.snaps) << c.at.x;
        if (c.snaps) {
            EXPECT_NEAR(q.x, c.x, 1e-5f);
            EXPECT_NEAR(q.y, 0, 1e-5f);
        } else {
            EXPECT_EQ(q.x, c.at.x);
        }
    }
    PathShape empty;
    Point2 q(1, 1);
    EXPECT_FALSE(empty.SnapToOutline(q, 80));
}

TEST(ShapeTabs, SnapResultIsInLocalCoordinates)
{
    std::unique_ptr<PathShape> p(MakeSquare(0, 0, 10));
    p->Transform = Matrix2(2.0f); // world square is 20 x 20
    Point2 q(5, 0.1f); // local, near the bottom edge
    ASSERT_TRUE(p->SnapToOutline(q, 1));
    EXPECT_NEAR(q.x, 5, 1e-5f);
    EXPECT_NEAR(q.y, 0, 1e-5f);
}

TEST(ShapeTabs, SnapToACurveLandsOnTheCurve)
{
    PathShape p;
    AddCurve(p, Point2(0, 0), Point2(0, 10), Point2(10, 10), Point2(10, 0));
    Point2 q(5, 9);
    ASSERT_TRUE(p.SnapToOutline(q, 5));
    EXPECT_NEAR(q.x, 5, 1e-3f);
    EXPECT_NEAR(q.y, 7.5f, 1e-3f);
}

TEST(ShapeTabs, AutomaticTabsFollowAChangedOutlineWithinEightyMillimetres)
{
    auto p = TabSquare();
    p->SetTabs({ Point2(5, 0), Point2(5, 200) }, true);
    p->Verts.list[0].pos.y = -1; // the outline moves
    p->Verts.list[1].pos.y = -1;
    p->InvalidateAll();
    const QList<Point2> tabs = p->GetTabs(false);
    ASSERT_EQ(tabs.size(), 1); // the far tab found no outline within 80
    EXPECT_NEAR(tabs[0].y, -1, 1e-5f);
    EXPECT_FALSE(p->HasFlag(Shape::OutlineChanged));
}

TEST(ShapeTabs, RefreshWaitsForAChangeAndAnAutomaticSetList)
{
    auto p = TabSquare();
    p->SetTabs({ Point2(5, 3) }, true);
    p->ClearModified();
    EXPECT_EQ(p->GetTabs(false), QList<Point2> { Point2(5, 3) }); // nothing changed: kept as is

    p->MarkModified();
    p->SetFlag(Shape::AutoTabsSet, false);
    EXPECT_EQ(p->GetTabs(false), QList<Point2> { Point2(5, 3) }); // not set: not snapped

    p->SetFlag(Shape::AutoTabsSet, true);
    p->RefreshAutomaticTabs(true, 0); // precise: within 0.001 only
    EXPECT_TRUE(p->AutoTabs.isEmpty());
}

TEST(ShapeTabs, ManualModeListAndSwitchingModes)
{
    auto p = TabSquare();
    p->AddTabs(Point2(1, 0), true);
    EXPECT_TRUE(p->HasFlag(Shape::AutoTabsSet));
    p->SetTabMode(true, true);
    EXPECT_EQ(p->ManualTabs, p->AutoTabs);
    EXPECT_TRUE(p->HasFlag(Shape::ManualTabsSet));
    p->AddTabs(Point2(2, 0), false);
    EXPECT_EQ(p->GetTabs(false).size(), 2);
    EXPECT_EQ(p->GetTabs(true).size(), 1); // raw: the automatic list
    p->RemoveTabs(Point2(1, 0), false);
    EXPECT_EQ(p->ManualTabs, QList<Point2> { Point2(2, 0) });
    p->ClearTabs();
    EXPECT_TRUE(p->ManualTabs.isEmpty());
    EXPECT_EQ(p->AutoTabs.size(), 1);

    p->SetTabMode(false, true);
    EXPECT_TRUE(p->AutoTabs.isEmpty());
}

TEST(ShapeTabs, SetTabsAutomaticInEachMode)
{
    auto p = TabSquare();
    p->SetTabs({ Point2(3, 0) }, true);
    p->SetTabMode(true, false);
    p->SetTabs({ Point2(7, 0) }, true);
    p->SetTabsAutomatic(false);
    EXPECT_TRUE(p->HasFlag(Shape::ManualTabsSet));
    EXPECT_EQ(p->ManualTabs, QList<Point2> { Point2(3, 0) }); // replaced by the automatic list
    p->SetTabsAutomatic(true);
    EXPECT_FALSE(p->HasFlag(Shape::ManualTabsSet));

    p->SetTabMode(false, false);
    p->SetTabsAutomatic(true);
    EXPECT_FALSE(p->HasFlag(Shape::AutoTabsSet));
    EXPECT_TRUE(p->HasFlag(Shape::OutlineChanged));
}

TEST(ShapeTabs, CloneInManualModeComesOutAutomatic)
{
    auto p = TabSquare();
    p->SetTabs({ Point2(3, 0) }, true);
    p->SetTabMode(true, true);
    p->SetTabs({ Point2(3, 0), Point2(10, 4) }, true);
    std::unique_ptr<Shape> c(p->Clone(nullptr));
    EXPECT_FALSE(c->HasFlag(Shape::ManualTabMode));
    EXPECT_EQ(c->AutoTabs, p->AutoTabs);
    EXPECT_EQ(c->ManualTabs, p->ManualTabs);
    EXPECT_EQ(c->GetTabs(false).size(), 1);
}

class ShapeTabsWithOperation : public RegistryFixture
{
};

TEST_F(ShapeTabsWithOperation, ModifiedOperationMakesTabsResnap)
{
    auto p = TabSquare();
    auto* cut = new TestCut;
    registry.AssignShape(p.get(), cut);
    p->SetTabs({ Point2(5, 0.5f) }, true);
    p->ClearModified(); // clears the outline mark and the operation's byte
    EXPECT_EQ(p->GetTabs(false)[0].y, 0.5f);
    cut->ShapesModified = 1;
    EXPECT_NEAR(p->GetTabs(false)[0].y, 0.0f, 1e-6f);
    EXPECT_EQ(cut->ShapesModified, 0);
}
