#include "ShapeTestSupport.h"

#include "shapes/GroupShape.h"

#include <memory>

TEST(GroupShape, EmptyGroup)
{
    GroupShape g;
    EXPECT_EQ(g.GetType(), ShapeType::Group);
    EXPECT_EQ(g.GetPath(), nullptr);
    EXPECT_TRUE(g.IsClosed());
    EXPECT_TRUE(g.IsHidden());
    EXPECT_FALSE(g.IsOutput());
    EXPECT_TRUE(g.HasClosedOutline());
    const Rect2 b = g.GetBounds();
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.width, 0);
}

TEST(GroupShape, CloneCopiesChildrenInOrderAndTellsTheObserverChildrenFirst)
{
    struct Observer : ShapeCopyCallback
    {
        void ShapeCopied(Shape* copy, Shape* source) override { order.append(std::make_pair(copy, source)); }
        QList<std::pair<Shape*, Shape*>> order;
    } observer;
    GroupShape g;
    QList<Shape*> children;
    for (int i = 0; i < 3; ++i) {
        children.append(MakeSquare(float(i) * 20, 0, 10));
        g.AddChild(children.last(), false);
    }
    std::unique_ptr<GroupShape> copy(static_cast<GroupShape*>(g.Clone(&observer)));
    ASSERT_EQ(copy->Children.count, 3);
    int i = 0;
    for (MinNode* n = copy->Children.head; n; n = n->next, ++i) {
        auto* c = static_cast<Shape*>(n);
        EXPECT_EQ(c->Parent, copy.get());
        EXPECT_NE(c, children[i]);
        EXPECT_EQ(static_cast<PathShape*>(c)->Verts.list[0].pos.x, float(i) * 20);
    }
    ASSERT_EQ(observer.order.size(), 4);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(observer.order[k].second, children[k]);
    EXPECT_EQ(observer.order[3].first, copy.get());
    EXPECT_EQ(observer.order[3].second, &g);
}

TEST(GroupShape, BoundsAndClosedFollowTheChildren)
{
    GroupShape g;
    g.AddChild(MakeSquare(0, 0, 10), true);
    g.AddChild(MakePolyline({ { 20, 5 }, { 30, 5 } }, false), true);
    const Rect2 b = g.GetBounds();
    EXPECT_FLOAT_EQ(b.width, 30);
    EXPECT_FLOAT_EQ(b.height, 10);
    EXPECT_FALSE(g.IsClosed());
    EXPECT_FALSE(g.HasClosedOutline());
}

TEST(GroupShape, MovingTheGroupInvalidatesItsChildren)
{
    GroupShape g;
    PathShape* child = MakeSquare(0, 0, 10);
    g.AddChild(child, true);
    EXPECT_FLOAT_EQ(child->GetBounds().x, 0);
    g.Translate(Point2(5, 0));
    EXPECT_TRUE(child->HasFlag(Shape::BoundsDirty));
    EXPECT_FLOAT_EQ(child->GetBounds().x, 5);
    EXPECT_FLOAT_EQ(g.GetBounds().x, 5);
}

TEST(GroupShape, RemoveChildDetachesWithoutDeleting)
{
    GroupShape g;
    PathShape* child = MakeSquare(0, 0, 10);
    g.AddChild(child, true);
    EXPECT_TRUE(g.ContainsDescendant(child));
    g.RemoveChild(child, true);
    std::unique_ptr<PathShape> owned(child);
    EXPECT_EQ(child->Parent, nullptr);
    EXPECT_EQ(g.Children.count, 0);
    EXPECT_FALSE(g.ContainsDescendant(child));
}

TEST(GroupShape, SnapsStopOnTheGroupModeBit)
{
    GroupShape g;
    g.AddChild(MakeSquare(0, 0, 10), true);
    SnapList list;
    g.CollectSnapPoints(Point2(0, 0), 0.5f, list, 0);
    EXPECT_FALSE(list.isEmpty());
    list.clear();
    g.CollectSnapPoints(Point2(0, 0), 0.5f, list, Shape::SnapNoGroups);
    EXPECT_TRUE(list.isEmpty());
}

TEST(GroupShape, AddingAMemberTouchesOnlyTheMemberThatCame)
{
    // Readers add thousands of shapes one by one: each addition must not
    // walk the members already there.
    struct CountingPath : PathShape
    {
        explicit CountingPath(int& visits)
            : visits(visits)
        {
        }
        void InvalidateChildren() override { ++visits; }
        int& visits;
    };
    constexpr int Members = 300;
    int visits = 0;
    GroupShape g;
    QList<Shape*> members;
    for (int i = 0; i < Members; ++i) {
        auto* member = new CountingPath(visits);
        member->AddVert(Vert(Point2(float(i), 0)));
        member->AddVert(Vert(Point2(float(i), 1)));
        member->AddPrim(Prim::Line, 0, 1);
        members << member;
        if (i % 2)
            g.AddChild(member, true);
        else
            g.InsertChild(member, nullptr, true);
    }
    EXPECT_EQ(visits, Members);
    for (Shape* member : members)
        EXPECT_TRUE(member->HasFlag(Shape::BoundsDirty));
    EXPECT_FLOAT_EQ(g.GetBounds().width, float(Members - 1));
    EXPECT_FALSE(g.HasFlag(Shape::BoundsDirty));
    auto* last = new CountingPath(visits);
    last->AddVert(Vert(Point2(-5, 0)));
    last->AddVert(Vert(Point2(-5, 1)));
    last->AddPrim(Prim::Line, 0, 1);
    g.AddChild(last, true);
    EXPECT_TRUE(g.HasFlag(Shape::BoundsDirty));
    EXPECT_FLOAT_EQ(g.GetBounds().x, -5.0f);
}
