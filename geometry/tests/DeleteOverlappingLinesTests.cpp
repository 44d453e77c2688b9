/*
 * Checks which primitives a scan of a shape list reports as overlapping, with lines and curves
 * built in memory. Most tests fill a Paths with shapes, pass its list to Scan and compare the
 * records, each holding a shape and the indices of its overlapping primitives. List order matters,
 * because it decides which of two equal copies is reported. Offsets of 0.01 lie inside the 0.025
 * tolerance that Scan passes, so they stand for lines that coincide.
 */
#include "geometry/DeleteOverlappingLines.h"

#include "GeometryTestPaths.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// Owns the test's paths; list holds them in creation order.
struct Paths
{
    PathShape* Line(Point2 a, Point2 b)
    {
        PathShape& p = store.emplace_back();
        p.AddVert(a);
        p.AddVert(b);
        p.AddPrim(Prim::Line, 0, 1);
        list.append(&p);
        return &p;
    }
    // The start vertex carries c0 in its second slot and the end vertex carries c1 in its third;
    // the slots the curve does not use repeat the vertex's own position.
    PathShape* Curve(Point2 a, Point2 c0, Point2 c1, Point2 b)
    {
        PathShape& p = store.emplace_back();
        p.AddVert(Vert(a, c0, a));
        p.AddVert(Vert(b, b, c1));
        p.AddPrim(Prim::Bezier, 0, 1);
        list.append(&p);
        return &p;
    }
    // A deque keeps references to its elements valid while it grows at the end, so the pointers in
    // list and those returned to the tests survive later calls. A vector could move its elements
    // and leave them dangling.
    std::deque<PathShape> store;
    QList<Shape*> list;
};

QList<OverlapRecord> Scan(const QList<Shape*>& list, ProgressReporter* progress = nullptr)
{
    QList<OverlapRecord> records;
    DeleteOverlappingLines(list, records, 0.025f, progress, 0, 1);
    return records;
}

} // namespace

TEST(DeleteOverlappingLines, OfTwoCopiesOnlyTheOneInTheEarlierShapeCounts)
{
    // The second copy runs once in the same direction and once backwards; direction must not
    // affect the match.
    for (bool reversed : { false, true }) {
        Paths paths;
        PathShape* first = paths.Line({ 0, 0 }, { 10, 0 });
        if (reversed)
            paths.Line({ 10, 0.01f }, { 0, 0.01f });
        else
            paths.Line({ 0, 0.01f }, { 10, 0.01f });
        const QList<OverlapRecord> records = Scan(paths.list);
        ASSERT_EQ(records.size(), 1) << reversed;
        EXPECT_EQ(records[0].shape, first);
        EXPECT_EQ(records[0].primitives, (QList<int> { 0 }));
        EXPECT_EQ(CountOverlappingLines(records), 1);
    }
}

TEST(DeleteOverlappingLines, AShortLineInsideALongerOneCountsTheLongerDoesNot)
{
    // Containment outranks list order here: the short line is the one reported whether it comes
    // first or second.
    for (bool shortFirst : { false, true }) {
        Paths paths;
        PathShape* shorter = nullptr;
        if (shortFirst) shorter = paths.Line({ 3, 0.01f }, { 6, 0.01f });
        paths.Line({ 0, 0 }, { 10, 0 });
        if (!shortFirst) shorter = paths.Line({ 3, 0.01f }, { 6, 0.01f });
        const QList<OverlapRecord> records = Scan(paths.list);
        ASSERT_EQ(records.size(), 1) << shortFirst;
        EXPECT_EQ(records[0].shape, shorter);
    }
}

TEST(DeleteOverlappingLines, CurvesCountOnlyAsDuplicatesWithTheirControls)
{
    struct Case
    {
        const char* name;
        Point2 c0, c1;
        int records;
    };
    // The second curve's first control is 0.01 away from (2, 5) in the first case and 0.1 away in
    // the second, against a tolerance of 0.025. The end points are identical in both, so the
    // controls alone decide.
    const Case cases[] = {
        { "same controls", { 2, 5.01f }, { 8, 5 }, 1 },
        { "a control moved beyond the tolerance", { 2, 5.1f }, { 8, 5 }, 0 },
    };
    for (const Case& c : cases) {
        Paths paths;
        paths.Curve({ 0, 0 }, { 2, 5 }, { 8, 5 }, { 10, 0 });
        paths.Curve({ 0, 0 }, c.c0, c.c1, { 10, 0 });
        EXPECT_EQ(Scan(paths.list).size(), c.records) << c.name;
    }
}

TEST(DeleteOverlappingLines, ALineCountsAgainstACurveOnlyWhereItLiesOnTheCurve)
{
    Paths paths;
    paths.Curve({ 0, 0 }, { 2, 5 }, { 8, 5 }, { 10, 0 }); // a bulging curve
    paths.Line({ 0, 0 }, { 10, 0 }); // its chord, off the curve
    // A nearly straight curve with a short line along its middle.
    PathShape* flat = paths.Curve({ 0, 20 }, { 3, 20 }, { 7, 20 }, { 10, 20 });
    PathShape* along = paths.Line({ 4, 20.01f }, { 6, 20.01f });
    const QList<OverlapRecord> records = Scan(paths.list);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].shape, along);
    (void)flat;
}

TEST(DeleteOverlappingLines, WorldCoordinatesIndicesAndShapesWithoutPaths)
{
    // A triangle in a group moved by (100, 0) whose base lies on a line at
    // world (100, 0)-(110, 0); a group without a path takes no part.
    GroupShape group;
    group.Transform = Matrix2(Point2(100, 0));
    auto* triangle = new PathShape;
    for (const Point2& q : { Point2(0, 5), Point2(0, 0), Point2(10, 0) })
        triangle->AddVert(q);
    triangle->AddPrim(Prim::Line, 0, 1);
    triangle->AddPrim(Prim::Line, 1, 2);
    triangle->AddPrim(Prim::Line, 2, 0);
    group.AddChild(triangle, false);
    Paths paths;
    paths.Line({ 110, 0 }, { 100, 0 });
    GroupShape empty;
    // The triangle comes before the line, so its copy is the one reported, although the two match
    // only once the group's offset is applied. Index 1 is the primitive from vertex 1 to vertex 2,
    // the base.
    const QList<Shape*> list { triangle, &empty, paths.list[0] };
    geotest::CountingProgress progress;
    QList<OverlapRecord> records;
    DeleteOverlappingLines(list, records, 0.025f, &progress, 10, 40);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].shape, triangle);
    EXPECT_EQ(records[0].primitives, (QList<int> { 1 }));
    // The three updates equal the number of list entries, the group without a path included, and
    // the last value stays below the 40 passed in.
    EXPECT_EQ(progress.updates, 3);
    EXPECT_EQ(progress.last, 30);
}

TEST(DeleteOverlappingLines, RecordsListEveryOverlappingPrimitiveOnceInOrder)
{
    Paths paths;
    PathShape* square = paths.store.emplace_back().GetPath();
    for (const Point2& q : { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10) })
        square->AddVert(q);
    // The modulo closes the outline: side 3 joins vertex 3 to vertex 0. The sides are 0 bottom, 1
    // right, 2 top and 3 left.
    for (int i = 0; i < 4; ++i)
        square->AddPrim(Prim::Line, i, (i + 1) % 4);
    paths.list.append(square);
    paths.Line({ 0, 10 }, { 0, 0 }); // the left side again
    paths.Line({ 2, 0 }, { 8, 0 }); // inside the bottom side
    paths.Line({ 10, 10 }, { 10, 0 }); // the right side again
    const QList<OverlapRecord> records = Scan(paths.list);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].shape, square);
    // The left side's copy precedes the right side's in the list, yet the indices come out
    // ascending as 1, 3. The bottom side is absent because the shorter line inside it is reported
    // instead, which makes 2 + 1 = 3 in total.
    EXPECT_EQ(records[0].primitives, (QList<int> { 1, 3 }));
    EXPECT_EQ(records[1].shape, paths.list[2]);
    EXPECT_EQ(CountOverlappingLines(records), 3);
    EXPECT_TRUE(Scan({}).isEmpty());
}
