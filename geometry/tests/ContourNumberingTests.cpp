/*
 * Checks how vertices numbered through several closed contours are traced back to their contour
 * and predecessor, and how grid cells merge into one set of edges. The numbering is built from
 * contour sizes, while the grid must be built from paths before its cells are merged. Both parts
 * concentrate on indices and windows that fall outside.
 */
#include "geometry/ContourNumbering.h"
#include "geometry/SegmentGrid.h"

#include <gtest/gtest.h>

#include <array>

TEST(ContourNumbering, LooksUpContoursAndPredecessors)
{
    const ContourNumbering n = ContourNumbering::FromSizes({ 3, 4 });
    EXPECT_EQ(n.starts, (std::vector<std::int32_t> { 0, 3, 7 }));
    struct Case
    {
        int vertex, contour, previous;
    };
    // Vertices 0 to 2 form contour 0 and 3 to 6 contour 1, so the predecessor of a first vertex
    // wraps: 0 gives 2, 3 gives 6. Vertex 9 is past the end and is expected to run on round
    // contour 1: 7 stands on 3, 8 on 4, 9 on 5, whose predecessor is 4.
    for (const Case& c : { Case { 0, 0, 2 }, Case { 1, 0, 0 }, Case { 2, 0, 1 }, Case { 3, 1, 6 },
             Case { 5, 1, 4 }, Case { 6, 1, 5 }, Case { 9, 1, 4 } }) {
        EXPECT_EQ(n.SegmentIndexAt(c.vertex), c.contour) << c.vertex;
        EXPECT_EQ(n.PrevIndexInSegment(c.vertex), c.previous) << c.vertex;
    }
    EXPECT_EQ(ContourNumbering().SegmentIndexAt(0), -1);
}

TEST(ContourNumbering, GlobalIndexRefusesRecordsOutOfRange)
{
    const ContourNumbering n = ContourNumbering::FromSizes({ 3, 4 });
    const std::vector<ContourNumbering::PointRef> points { { 1, 2 }, { 0, 1 }, { 2, 0 }, { -1, 0 } };
    // Record { 1, 2 } is the start of contour 1 plus 2: 3 + 2 = 5.
    EXPECT_EQ(n.GlobalIndexOf(0, points), 5);
    EXPECT_EQ(n.GlobalIndexOf(1, points), 1);
    EXPECT_EQ(n.GlobalIndexOf(2, points), -1); // contour n
    EXPECT_EQ(n.GlobalIndexOf(3, points), -1); // contour -1
    EXPECT_EQ(n.GlobalIndexOf(4, points), -1); // past the records
    EXPECT_EQ(n.GlobalIndexOf(-1, points), -1);
}

TEST(SegmentGrid, MergeCellsKeepsTheSetForWindowsOutsideTheGrid)
{
    SegmentGridPath square;
    square.vertices = { { 0, 0 }, { 99, 0 }, { 99, 99 }, { 0, 99 } };
    for (std::int32_t i = 0; i < 4; ++i)
        square.primitives.emplace_back(i, (i + 1) % 4);
    SegmentGrid grid(4);
    grid.Build({ square });
    ASSERT_EQ(grid.Columns(), 4);

    const std::vector<SegmentGrid::Entry> marker { 42 };
    // The first two windows begin inside the grid and overrun it by one cell; that alone must
    // leave the set untouched.
    for (auto [c, r, w, h] : { std::array { 3, 0, 2, 1 }, std::array { 0, 3, 1, 2 },
             std::array { -1, 0, 1, 1 }, std::array { 0, -1, 1, 1 } }) {
        std::vector<SegmentGrid::Entry> set = marker;
        grid.mergeCells(c, r, w, h, set);
        EXPECT_EQ(set, marker) << c << "," << r << " " << w << "x" << h;
    }

    // A 1 x 1 corner window is that cell: the bottom and left edges.
    std::vector<SegmentGrid::Entry> set = marker;
    grid.mergeCells(0, 0, 1, 1, set);
    EXPECT_EQ(set,
        (std::vector<SegmentGrid::Entry> { SegmentGrid::MakeEntry(0, 0), SegmentGrid::MakeEntry(0, 3) }));
    // Inner cells are empty, and so is their merge.
    set = marker;
    grid.mergeCells(1, 1, 2, 2, set);
    EXPECT_TRUE(set.empty());
    // A whole row holds the bottom edge once, with both sides.
    grid.mergeCells(0, 0, 4, 1, set);
    EXPECT_EQ(set.size(), 3u);
}
