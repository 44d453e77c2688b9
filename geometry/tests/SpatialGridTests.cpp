#include "geometry/BucketGrid.h"
#include "geometry/PathPointGrid.h"

#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

namespace {

struct Paths
{
    PathShape* Open(std::initializer_list<Point2> pts)
    {
        PathShape& p = store.emplace_back();
        for (const Point2& q : pts)
            p.AddVert(q);
        for (int i = 0; i + 1 < int(pts.size()); ++i)
            p.AddPrim(Prim::Line, i, i + 1);
        list.append(&p);
        return &p;
    }
    PathShape* Rect(float x0, float y0, float x1, float y1)
    {
        PathShape& p = store.emplace_back();
        for (const Point2& q : { Point2(x0, y0), Point2(x1, y0), Point2(x1, y1), Point2(x0, y1) })
            p.AddVert(q);
        for (int i = 0; i < 4; ++i)
            p.AddPrim(Prim::Line, i, (i + 1) % 4);
        list.append(&p);
        return &p;
    }
    std::deque<PathShape> store;
    QList<Shape*> list;
};

} // namespace

TEST(BucketGrid, EmptyBuildAnswersNothing)
{
    BucketGrid grid;
    grid.Build({}, BucketGrid::Bounds);
    EXPECT_EQ(grid.columns, 0);
    QSet<Shape*> out { nullptr };
    grid.QueryOverlapping(Rect2::FromCoords(-10, -10, 10, 10), out);
    EXPECT_TRUE(out.isEmpty());
    grid.QueryNear(Point2(0, 0), 5, out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(BucketGrid, BoundsModeFilesSmallItemsAndFloatsLargeOnes)
{
    Paths paths;
    PathShape* big = paths.Rect(0, 0, 100, 100);
    PathShape* small = paths.Rect(10, 10, 12, 12);
    PathShape* far = paths.Rect(80, 80, 82, 82);
    BucketGrid grid;
    grid.verbose = false;
    grid.Build(paths.list, BucketGrid::Bounds);
    EXPECT_EQ(grid.columns, 64);
    EXPECT_TRUE(grid.floaters.contains(big));
    EXPECT_EQ(grid.floaters.size(), 1);

    QSet<Shape*> out;
    grid.QueryContaining(Rect2::FromCoords(10.5f, 10.5f, 11, 11), out);
    EXPECT_EQ(out, QSet<Shape*>({ big, small }));
    grid.QueryContaining(Rect2::FromCoords(-5, -5, 1, 1), out);
    EXPECT_FALSE(out.contains(big)) << "a box reaching outside the floater is not contained";
    grid.QueryOverlapping(Rect2::FromCoords(-5, -5, 0, 0), out);
    EXPECT_TRUE(out.contains(big)) << "touching overlaps";
    grid.QueryNear(Point2(81, 81), 0.5f, out);
    EXPECT_TRUE(out.contains(far));
    EXPECT_FALSE(out.contains(small));
    grid.QueryNear(Point2(101.4f, 50), 1.5f, out);
    EXPECT_EQ(out, QSet<Shape*>({ big }));
}

TEST(BucketGrid, OpenEndsSkipClosedPathsAndInsertAddsMargin)
{
    Paths paths;
    PathShape* open = paths.Open({ Point2(0, 0), Point2(50, 0), Point2(50, 50) });
    PathShape* closed = paths.Rect(0, 0, 10, 10);
    BucketGrid grid;
    grid.verbose = false;
    grid.Build(paths.list, BucketGrid::OpenEnds);
    QSet<Shape*> out;
    grid.QueryNear(Point2(50, 50), 0.1f, out);
    EXPECT_EQ(out, QSet<Shape*>({ open }));
    grid.QueryNear(Point2(0, 0), 0.1f, out);
    EXPECT_EQ(out, QSet<Shape*>({ open })) << "closed paths are filed nowhere";
    grid.QueryNear(Point2(25, 0), 0.1f, out);
    EXPECT_TRUE(out.isEmpty());

    // Ends exactly on the border between the first two columns.
    const float border = grid.cellWidth;
    PathShape extra;
    for (Point2 q : { Point2(0, 30), Point2(border - 0.0001f, 30) })
        extra.AddVert(q);
    extra.AddPrim(Prim::Line, 0, 1);
    grid.Insert(&extra);
    EXPECT_TRUE(grid.floaters.contains(&extra));
    EXPECT_TRUE(grid.cells[grid.Side * int(30 / grid.cellHeight) + 1].contains(&extra));
    (void)closed;
}

TEST(BucketGrid, RemoveShapeTakesAnItemOutWhereverItWasFiled)
{
    Paths paths;
    PathShape* a = paths.Open({ Point2(0, 0), Point2(100, 0) });
    PathShape* b = paths.Open({ Point2(100, 0), Point2(100, 100) });
    PathShape* big = paths.Rect(0, 0, 100, 100);
    BucketGrid ends;
    ends.verbose = false;
    ends.Build({ a, b }, BucketGrid::OpenEnds);
    QSet<Shape*> near;
    ends.QueryNear(Point2(100, 0), 0.1f, near);
    EXPECT_EQ(near, QSet<Shape*>({ a, b }));
    ends.RemoveShape(a);
    ends.QueryNear(Point2(100, 0), 0.1f, near);
    EXPECT_EQ(near, QSet<Shape*>({ b }));
    ends.QueryNear(Point2(0, 0), 0.1f, near);
    EXPECT_TRUE(near.isEmpty());

    BucketGrid bounds;
    bounds.verbose = false;
    bounds.Build(paths.list, BucketGrid::Bounds);
    bounds.RemoveShape(big);
    bounds.RemoveShape(a);
    EXPECT_TRUE(bounds.floaters.isEmpty());
    QSet<Shape*> out;
    bounds.QueryOverlapping(Rect2::FromCoords(-1, -1, 101, 101), out);
    EXPECT_EQ(out, QSet<Shape*>({ b }));
}

TEST(PathPointGrid, ModesFileTheRightEntries)
{
    struct Case
    {
        int mode;
        QList<int> wantNearStart, wantNearEnd;
    };
    const Case cases[] = {
        { PathPointGrid::OpenEnds, { 0 }, { 2 } },
        { PathPointGrid::FirstVertex, { 0 }, {} },
        { PathPointGrid::LastVertex, {}, { 2 } },
        { PathPointGrid::BothEnds, { 0 }, { 2 } },
        { PathPointGrid::AllVertices, { 0 }, { 2 } },
        { PathPointGrid::AllPrims, { 0 }, { 1 } },
        { 6, {}, {} },
    };
    for (const Case& c : cases) {
        Paths paths;
        PathShape* open = paths.Open({ Point2(0, 0), Point2(50, 0), Point2(50, 50) });
        PathPointGrid grid(64);
        grid.Build(paths.list, c.mode, false);
        QSet<PathPointGrid::Entry> out;
        auto ids = [&](Point2 at) {
            grid.QueryNear(at, 0.1f, out);
            QList<int> got;
            for (const auto& e : out) {
                EXPECT_EQ(e.path, open);
                got.append(e.index);
            }
            std::sort(got.begin(), got.end());
            return got;
        };
        EXPECT_EQ(ids(Point2(0, 0)), c.wantNearStart) << c.mode;
        EXPECT_EQ(ids(Point2(50, 50)), c.wantNearEnd) << c.mode;
    }
}

TEST(PathPointGrid, PrimitivesAreFiledAlongDiagonals)
{
    Paths paths;
    PathShape* diag = paths.Open({ Point2(0, 0), Point2(100, 37) });
    paths.Open({ Point2(0, 100), Point2(23, 0) });
    PathPointGrid grid(64);
    grid.Build(paths.list, PathPointGrid::AllPrims, false);
    // Every point along the line must find it within a fraction of a cell.
    for (int i = 0; i <= 100; ++i) {
        const Point2 p { float(i), float(i) * 0.37f };
        QSet<PathPointGrid::Entry> out;
        grid.QueryNear(p, 0.01f, out);
        EXPECT_TRUE(out.contains({ diag, 0 })) << i;
    }
    for (int i = 0; i <= 100; ++i) {
        const Point2 p { 23.0f - float(i) * 0.23f, float(i) };
        QSet<PathPointGrid::Entry> out;
        grid.QueryNear(p, 0.01f, out);
        EXPECT_TRUE(out.contains({ static_cast<PathShape*>(paths.list[1]), 0 })) << i;
    }
}

TEST(PathPointGrid, QueryNearReportsExhaustion)
{
    Paths paths;
    paths.Open({ Point2(0, 0), Point2(1, 0) });
    paths.Open({ Point2(99, 99), Point2(100, 100) });
    PathPointGrid grid(64);
    grid.Build(paths.list, PathPointGrid::OpenEnds, false);
    QSet<PathPointGrid::Entry> out;
    EXPECT_TRUE(grid.QueryNear(Point2(50, 50), 1, out));
    EXPECT_TRUE(out.isEmpty()) << "window inside the grid: grow the radius";
    EXPECT_TRUE(grid.QueryNear(Point2(50, 50), 60, out));
    EXPECT_EQ(out.size(), 4);

    PathShape closed;
    for (Point2 q : { Point2(0, 0), Point2(10, 0), Point2(10, 10) })
        closed.AddVert(q);
    for (int i = 0; i < 3; ++i)
        closed.AddPrim(Prim::Line, i, (i + 1) % 3);
    PathPointGrid none(64);
    none.Build({ &closed }, PathPointGrid::OpenEnds, false);
    EXPECT_FALSE(none.QueryNear(Point2(5, 5), 100, out));
    EXPECT_TRUE(out.isEmpty());
    closed.TreeFlags = 0x01; // marked paths can be filed by both ends
    none.Build({ &closed }, PathPointGrid::OpenEnds, true);
    EXPECT_TRUE(none.QueryNear(Point2(0, 0), 0.1f, out));
    EXPECT_EQ(out.size(), 1) << "first and last vertex are the same";
}

TEST(PathPointGrid, PathRTreeOverPrimitives)
{
    PathShape path;
    Vert a, b, c;
    a.pos = Point2(0, 0);
    b.pos = Point2(10, 0);
    b.c0 = Point2(10, 5);
    c.pos = Point2(0, 10);
    c.c1 = Point2(-20, 10);
    path.AddVert(a);
    path.AddVert(b);
    path.AddVert(c);
    path.AddPrim(Prim::Line, 0, 1);
    path.AddPrim(Prim::Bezier, 1, 2);
    path.AddPrim(7, 2, 0);
    const PathRTree tree = BuildPathRTree(path, 8);
    ASSERT_TRUE(tree.root->leaf);
    EXPECT_EQ(tree.root->entries.size(), 4);
    QList<int> out;
    tree.Query(Rect2::FromCoords(-20, 9, -19, 11), out);
    EXPECT_EQ(out, QList<int>({ 1, 1 })) << "two legs of the control polygon reach out";
    out.clear();
    tree.Query(Rect2::FromCoords(4, -1, 5, 1), out);
    EXPECT_EQ(out, QList<int>({ 0 }));
}
