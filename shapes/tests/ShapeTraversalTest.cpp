#include "ShapeTestSupport.h"

#include "core/MinList.h"
#include "core/ShapeServices.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeIterator.h"

#include <cmath>
#include <memory>

namespace {

TEST(ShapeIterator, PreOrderWithAndWithoutDescending)
{
    MinList page;
    auto* a = MakeSquare(0, 0, 1);
    auto* g = new GroupShape;
    auto* b = MakeSquare(0, 0, 1);
    auto* c = MakeSquare(0, 0, 1);
    auto* d = MakeSquare(0, 0, 1);
    g->AddChild(b, false);
    g->AddChild(c, false);
    page.InsertAfter(page.tail, a);
    page.InsertAfter(page.tail, g);
    page.InsertAfter(page.tail, d);

    const QList<Shape*> deep { a, g, b, c, d };
    const QList<Shape*> flat { a, g, d };
    for (bool descend : { true, false }) {
        QList<Shape*> seen;
        ShapeIterator it(a);
        do
            seen.append(it.Current());
        while (it.Next(descend));
        EXPECT_EQ(seen, descend ? deep : flat);
        EXPECT_EQ(it.Current(), nullptr);
    }
    EXPECT_EQ(CollectLeafShapes(g), (QList<Shape*> { b, c }));
    EXPECT_EQ(CollectLeafShapesFromList({ nullptr, a, g }), (QList<Shape*> { a, b, c }));
}

TEST(ShapeIterator, NestedGroupEndingALevelResumesTheOuterSiblings)
{
    GroupShape outer;
    auto* inner = new GroupShape;
    auto* x = MakeSquare(0, 0, 1);
    auto* empty = new GroupShape;
    auto* y = MakeSquare(0, 0, 1);
    inner->AddChild(x, false);
    outer.AddChild(inner, false);
    outer.AddChild(empty, false);
    outer.AddChild(y, false);
    QList<Shape*> seen;
    ShapeIterator it(&outer);
    do
        seen.append(it.Current());
    while (it.Next(true));
    EXPECT_EQ(seen, (QList<Shape*> { &outer, inner, x, empty, y }));
    EXPECT_EQ(CollectLeafShapes(&outer), (QList<Shape*> { x, y }));
    EXPECT_TRUE(CollectLeafShapes(nullptr).isEmpty());
}

TEST(WorldCopies, CircleFlattensToLinesNearTheCircleAndKeepsTheStartVertex)
{
    // Four quarter arcs of radius 10 about the origin.
    const float k = 0.5522847f * 10;
    PathShape circle;
    const Point2 pts[4] = { { 10, 0 }, { 0, 10 }, { -10, 0 }, { 0, -10 } };
    const Point2 out[4] = { { 0, k }, { -k, 0 }, { 0, -k }, { k, 0 } };
    for (int i = 0; i < 4; ++i) {
        Vert v;
        v.pos = pts[i];
        v.c0 = pts[i] + out[i];
        v.c1 = pts[i] - out[i];
        circle.AddVert(v);
    }
    for (int i = 0; i < 4; ++i)
        circle.AddPrim(Prim::Bezier, i, (i + 1) % 4);
    circle.StartV = 2;
    circle.PowerScale = 0.5f;
    circle.Transform = Matrix2(Point2 { 5, 0 });

    std::unique_ptr<PathShape> w(circle.ToWorldPathShape(0.1f, Matrix2 {}));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->IsWorldCopy());
    EXPECT_TRUE(w->IsAllLines());
    EXPECT_GT(w->prims().size(), 8);
    EXPECT_EQ(w->PowerScale, 1.0f);
    for (const Vert& v : w->verts()) {
        EXPECT_NEAR(std::hypot(v.pos.x - 5, v.pos.y), 10.0, 0.1);
        EXPECT_EQ(v.c0.x, 0.5f);
        EXPECT_EQ(v.c1.x, 0.5f);
    }
    ASSERT_GE(w->StartV, 0);
    EXPECT_NEAR(w->verts()[w->StartV].pos.x, -5, 1e-4);
    EXPECT_NEAR(w->verts()[w->StartV].pos.y, 0, 1e-4);
    EXPECT_TRUE(w->IsClosed());
}

TEST(WorldCopies, CopiesCarryTheTabsOfTheShapesMode)
{
    for (const bool manual : { false, true }) {
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
        square->Transform = Matrix2(Point2 { 100, 0 });
        square->AutoTabs = { Point2(5, 0) };
        square->SetFlag(Shape::AutoTabsSet, true);
        square->ManualTabs = { Point2(0, 5), Point2(10, 5) };
        square->SetFlag(Shape::ManualTabMode, manual);
        square->SetFlag(Shape::ManualTabsSet, true);

        std::unique_ptr<PathShape> w(square->ToWorldPathShape(0.1f, Matrix2 {}));
        ASSERT_TRUE(w);
        const QList<Point2> expected
            = manual ? QList<Point2> { Point2(100, 5), Point2(110, 5) } : QList<Point2> { Point2(105, 0) };
        EXPECT_EQ(w->GetTabs(false), expected) << "manual " << manual;
    }
}

TEST(WorldCopies, GroupCopyKeepsOriginAndParentsAndSubPathsSplit)
{
    GroupShape h;
    auto* g = new GroupShape;
    h.AddChild(g, false);
    auto* a = MakeSquare(0, 0, 1);
    g->AddChild(a, false);
    g->Transform = Matrix2(Point2 { 10, 20 });
    std::unique_ptr<Shape> copy(g->MakeWorldPathCopy(0.01f));
    ASSERT_EQ(copy->GetType(), ShapeType::Group);
    EXPECT_EQ(copy->OriginGroup, &h);
    auto* cg = static_cast<GroupShape*>(copy.get());
    ASSERT_EQ(cg->Children.count, 1);
    auto* child = static_cast<Shape*>(cg->Children.head);
    EXPECT_EQ(child->Parent, cg);
    EXPECT_EQ(child->OriginGroup, g);
    EXPECT_FLOAT_EQ(child->GetBounds().x, 10.0f);

    // Two separate squares in one path come out as two sub-paths.
    PathShape two;
    two.AppendPath(*std::unique_ptr<PathShape>(MakeSquare(0, 0, 1)));
    two.AppendPath(*std::unique_ptr<PathShape>(MakeSquare(5, 0, 1)));
    QList<PathShape*> parts;
    two.CollectWorldSubPaths(parts, 0.01f);
    EXPECT_EQ(parts.size(), 2);
    qDeleteAll(parts);
}

} // namespace
