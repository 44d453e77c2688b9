/*
 * Checks the helpers that turn shapes into plain pieces: separate array copies, cubic segments in
 * world coordinates, single runs of a path, and the test for a legacy format name. Each test
 * builds small shapes in memory and looks at counts, coordinates or ownership of the result. Sizes
 * are checked with ASSERT where elements are indexed afterwards, so a wrong count ends the test
 * before a bad access.
 */
#include "ShapeTestSupport.h"

#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/WriterShapes.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <memory>

namespace {

TEST(WriterShapesTest, ArrayCopiesEveryCellButTheFirst)
{
    struct Case
    {
        int columns;
        int rows;
        size_t copies;
    };
    // The first cell is the source itself, so 3 columns by 2 rows give 6 - 1 = 5 copies, and a 1
    // by 1 array gives none.
    for (const Case& c : { Case { 3, 2, 5 }, Case { 1, 1, 0 }, Case { 1, 3, 2 } }) {
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
        ArrayShape array;
        array.Params.Columns = c.columns;
        array.Params.Rows = c.rows;
        array.AddSourceShapes({ square.get() });
        const std::vector<std::unique_ptr<Shape>> first = GetCopyVector(&array);
        EXPECT_EQ(first.size(), c.copies) << c.columns << "x" << c.rows;
        // A second call gives a new set; the array keeps none of them.
        const std::vector<std::unique_ptr<Shape>> second = GetCopyVector(&array);
        EXPECT_EQ(second.size(), c.copies);
        // The 1 by 1 case returns empty vectors, on which front() would be undefined. Both sets
        // are still alive here, so different addresses do prove different objects.
        if (!first.empty()) {
            EXPECT_NE(first.front().get(), second.front().get());
        }
        EXPECT_TRUE(array.Params.MaterializedCopies.isEmpty());
        // The square is declared before the array and so outlives it; its pointer to the array is
        // cleared while both still exist.
        square->OwnerArray = nullptr;
    }
}

TEST(WriterShapesTest, WorldCubicsOfLinesAndCurves)
{
    GroupShape group;
    PathShape* line = MakePolyline({ { 0, 0 }, { 10, 0 } }, false);
    group.AddChild(line, false);
    // The group moves its child by (5, 5), so the line from (0, 0) to (10, 0) must come back as
    // (5, 5) to (15, 5). For a straight line both control points are expected on the end point.
    group.SetTransform(Matrix2(1, 0, 0, 1, 5, 5));
    const QList<CubicSegment> c = GetWorldCubics(*line);
    ASSERT_EQ(c.size(), 1);
    for (const auto& [got, want] :
        { std::pair { c[0].start, Point2(5, 5) }, std::pair { c[0].c0, Point2(15, 5) },
            std::pair { c[0].c1, Point2(15, 5) }, std::pair { c[0].end, Point2(15, 5) } }) {
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
    }
    PathShape curve;
    AddCurve(curve, { 0, 0 }, { 1, 2 }, { 3, 4 }, { 5, 6 });
    const QList<CubicSegment> b = GetWorldCubics(curve);
    ASSERT_EQ(b.size(), 1);
    EXPECT_FLOAT_EQ(b[0].c0.y, 2.0f);
    EXPECT_FLOAT_EQ(b[0].c1.x, 3.0f);
}

TEST(WriterShapesTest, SubPathsAndWorldSubPaths)
{
    std::unique_ptr<PathShape> one(MakeSquare(0, 0, 10));
    // A path with a single run gives an empty result, not a list of one.
    EXPECT_TRUE(GetSubPaths(*one).empty());
    std::unique_ptr<PathShape> two(MakeSquare(0, 0, 10));
    // The appended square is destroyed at the end of this statement, so the checks below rely on
    // the path holding its own copy.
    two->AppendPath(*std::unique_ptr<PathShape>(MakeSquare(20, 0, 10)));
    const int prims = int(two->prims().size());
    const auto runs = GetSubPaths(*two);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0]->IsClosed());
    EXPECT_TRUE(runs[1]->IsClosed());
    EXPECT_EQ(int(two->prims().size()), prims);

    GroupShape group;
    group.AddChild(new BitmapShape, false);
    auto* e = new EllipseShape;
    e->Rx = e->Ry = 5;
    group.AddChild(e, false);
    const auto world = GetWorldSubPaths(&group, 0.01f);
    // The bitmap adds nothing, and the ellipse arrives as one path made of lines only.
    ASSERT_EQ(world.size(), 1u);
    EXPECT_TRUE(world[0]->IsAllLines());
    BitmapShape bitmap;
    EXPECT_TRUE(GetWorldSubPaths(&bitmap, 0.01f).empty());
}

TEST(WriterShapesTest, LegacyDxfFormatName)
{
    struct Case
    {
        const char* name;
        bool legacy;
    };
    // Text after the name is accepted, but a difference in case is not.
    for (const Case& c : { Case { "AutoCAD Legacy DXF", true }, Case { "AutoCAD Legacy DXF (*.dxf)", true },
             Case { "AutoCAD Modern DXF", false }, Case { "autocad legacy dxf", false }, Case { "", false } })
        EXPECT_EQ(IsLegacyDxfFormat(QString::fromLatin1(c.name)), c.legacy) << c.name;
}

} // namespace
