#include "ShapeTestSupport.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShapeList.h"

#include <memory>

namespace {

TEST(PathShapeList, RemoveSmallerThanDropsClockwiseAndSmallPaths)
{
    PathShapeList list;
    PathShape* ccw = MakeSquare(0, 0, 2, true);
    list.Paths = { ccw, MakeSquare(5, 0, 2, false), MakeSquare(9, 0, 0.5f, true) };
    EXPECT_EQ(list.RemoveSmallerThan(1.0f), 2);
    EXPECT_EQ(list.Paths, (QList<PathShape*> { ccw }));
}

TEST(PathShapeList, ConversionFlattensGroupsAndExpandsArraysButNotTheirSources)
{
    std::unique_ptr<PathShape> source(MakeSquare(0, 0, 10));
    ArrayShape array;
    array.Params.Columns = 2;
    array.AddSourceShapes({ source.get() });
    GroupShape group;
    group.AddChild(MakeSquare(0, 50, 1), false);
    group.AddChild(MakeSquare(5, 50, 1), false);
    group.Transform = Matrix2(Point2 { 100, 0 });

    PathShapeList converted({ &array, &group, nullptr }, true);
    ASSERT_EQ(converted.Paths.size(), 3);
    EXPECT_TRUE(converted.OwnsPaths);
    EXPECT_NEAR(converted.Paths[0]->GetBounds().x, 15, 1e-4);
    EXPECT_NEAR(converted.Paths[1]->GetBounds().x, 100, 1e-4);
    for (PathShape* p : converted.Paths)
        EXPECT_TRUE(p->IsWorldCopy());

    // Without conversion only the paths themselves are listed, not owned.
    PathShapeList plain({ &array, source.get(), &group }, false);
    EXPECT_FALSE(plain.OwnsPaths);
    EXPECT_EQ(plain.Paths, (QList<PathShape*> { source.get() }));
    source->OwnerArray = nullptr;
}

TEST(PathShapeList, WorldCopiesWeldEndsAHairApart)
{
    // An outline whose last vertex misses the first by 0.00005 closes; one
    // that misses by 0.01 stays open.
    for (const float miss : { 0.00005f, 0.01f }) {
        PathShape open;
        for (const Point2& p :
            { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10), Point2(0, miss) })
            open.AddVert(p);
        for (int i = 0; i < 4; ++i)
            open.AddPrim(Prim::Line, i, i + 1);
        QList<PathShape*> out;
        PathShapeList::AppendWorldPaths(&open, out, false);
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0]->IsClosed(), miss < 0.001f) << miss;
        qDeleteAll(out);
    }
}

TEST(PathShapeList, AppendTakingDissolvesGroupsAndCopyFromClones)
{
    auto* group = new GroupShape;
    PathShape* a = MakeSquare(0, 0, 1);
    group->AddChild(a, false);
    group->AddChild(new GroupShape, false);
    Shape* taken = group;
    PathShapeList list;
    const int before = Shape::LiveShapeCount();
    list.AppendTaking(&taken);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(list.Paths, (QList<PathShape*> { a }));
    EXPECT_EQ(a->Parent, nullptr);
    EXPECT_EQ(Shape::LiveShapeCount(), before - 2);

    PathShapeList copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Paths.size(), 1);
    EXPECT_NE(copy.Paths[0], a);
    QList<PathShape*> handed = list.Take();
    EXPECT_TRUE(list.Paths.isEmpty());
    EXPECT_EQ(handed, (QList<PathShape*> { a }));
    qDeleteAll(handed);
}

} // namespace
