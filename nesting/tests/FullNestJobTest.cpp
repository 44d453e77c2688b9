/*
 * Checks how a nesting job gives its rows roles and how it finds which outline lies inside which.
 * Rows are filled by hand, one job method runs, and the roles or parents are read back as index
 * lists, where -1 means no parent. Containment feeds the role rules: a row that turns into a
 * container takes its riders along as linked rows, and they leave the parent search until it is a
 * part again.
 */
#include "NestingTestRings.h"
#include "NestingTestShapes.h"

#include "nesting/FullNestJob.h"

#include <gtest/gtest.h>

#include <vector>

using FullNest::Contours;
using testrings::Rect;
using testrings::Reversed;

namespace {

// A job of bare rows whose geometry is set by hand: the row rules only read it.
FullNestJob RowsWithPieces(std::initializer_list<double> pieces)
{
    FullNestJob job;
    for (const double p : pieces) {
        FullNestJob::Row row;
        row.largestPiece = p;
        job.rows.append(row);
    }
    return job;
}

// Keeps outline, area and bounds in step, since the containment search needs all three.
// ContoursArea is signed by winding, hence the absolute value.
void SetOutline(FullNestJob::Row& row, Contours outline)
{
    row.outline = std::move(outline);
    row.area = std::fabs(FullNest::ContoursArea(row.outline));
    row.bounds = FullNest::ContoursBox(row.outline);
}

std::vector<int> Roles(const FullNestJob& job)
{
    std::vector<int> out;
    for (const FullNestJob::Row& r : job.rows)
        out.push_back(r.role);
    return out;
}

std::vector<int> Parents(const FullNestJob& job)
{
    std::vector<int> out;
    for (const FullNestJob::Row& r : job.rows)
        out.push_back(r.parent);
    return out;
}

} // namespace

TEST(FullNestJobRows, TheLargestPieceBecomesTheOnlyContainer)
{
    struct Row
    {
        std::initializer_list<double> pieces;
        std::vector<int> roles;
    };
    // On a tie the last row wins if it is among the largest, otherwise the first of them: 3, 5, 5
    // picks row 2, while 2, 7, 7, 1 picks row 1.
    const Row rows[] = {
        { { 5, 5, 3 }, { 1, 0, 0 } },
        { { 3, 5, 5 }, { 0, 0, 1 } },
        { { 5, 3, 5 }, { 0, 0, 1 } },
        { { 2, 7, 7, 1 }, { 0, 1, 0, 0 } },
        { { 4 }, { 1 } },
    };
    for (const Row& r : rows) {
        FullNestJob job = RowsWithPieces(r.pieces);
        job.PickLargestAsContainer();
        EXPECT_EQ(Roles(job), r.roles);
        for (const FullNestJob::Row& row : job.rows)
            EXPECT_EQ(row.count, row.role == FullNestJob::Container ? 0 : 1);
    }
    FullNestJob none;
    none.PickLargestAsContainer();
    EXPECT_TRUE(none.rows.isEmpty());
}

TEST(FullNestJobRows, ALockedPartShapeMakesALockedRowButNeverALockedContainer)
{
    auto big = testshapes::Rect(0, 0, 100, 100);
    auto small = testshapes::Rect(0, 0, 10, 10);
    auto other = testshapes::Rect(0, 0, 5, 5);
    big->SetFlag(Shape::Locked, true);
    small->SetFlag(Shape::Locked, true);
    FullNestJob job;
    job.SetShapes({ other.get(), big.get(), small.get() });
    // Piece sizes are set by hand so that row 1 wins with 10000 against 100. The leftover rotation
    // override and the count of 4 are there to show that they get reset.
    job.rows[1].largestPiece = 10000;
    job.rows[2].largestPiece = 100;
    job.rows[0].rotationOverride = 45;
    job.rows[2].count = 4;
    job.PickLargestAsContainer();
    EXPECT_EQ(Roles(job), (std::vector<int> { 0, 1, 0 }));
    EXPECT_FALSE(job.rows[0].locked);
    EXPECT_FALSE(job.rows[1].locked);
    EXPECT_TRUE(job.rows[2].locked);
    // A locked row stands for one fixed shape, so its count drops from 4 to 1.
    EXPECT_EQ(job.rows[2].count, 1);
    EXPECT_EQ(job.rows[0].rotationOverride, -1);
}

TEST(FullNestJobRows, AShapeInsideAPartRidesWithTheSmallestThatHoldsIt)
{
    FullNestJob job = RowsWithPieces({ 1, 1, 1, 1, 1 });
    // A large square with a hole, a small square inside that hole, a middle square
    // round the small one, and two equal squares side by side.
    SetOutline(job.rows[0], { { Rect(0, 0, 100, 100), { Reversed(Rect(20, 20, 80, 80)) } } });
    // Rows 0 and 3 both hold this square. Row 0 has a net area of 10000 - 3600 = 6400 and row 3
    // has 900, so row 3 becomes the parent.
    SetOutline(job.rows[1], { { Rect(40, 40, 50, 50), {} } });
    SetOutline(job.rows[2], { { Rect(200, 0, 210, 10), {} } });
    SetOutline(job.rows[3], { { Rect(30, 30, 60, 60), {} } });
    // The same square as row 2: with equal areas neither may hold the other, or the two would be
    // each other's parent.
    SetOutline(job.rows[4], { { Rect(200, 0, 210, 10), {} } });
    job.UpdateParents();
    EXPECT_EQ(Parents(job), (std::vector<int> { -1, 3, -1, 0, -1 }));

    // A row linked to a container does not take part, and neither does the container.
    job.rows[0].role = FullNestJob::Container;
    // Both outlines that held row 1 are now out of the search, so its old parent 3 has to be
    // cleared as well.
    job.rows[3].containerLink = 0;
    job.UpdateParents();
    EXPECT_EQ(Parents(job), (std::vector<int> { -1, -1, -1, -1, -1 }));
}

TEST(FullNestJobRows, MakingAContainerLinksItsRidersAndMakingItAPartUnlinksThem)
{
    FullNestJob job = RowsWithPieces({ 1, 1, 1, 1 });
    SetOutline(job.rows[0], { { Rect(0, 0, 100, 100), {} } });
    SetOutline(job.rows[1], { { Rect(10, 10, 50, 50), {} } });
    SetOutline(job.rows[2], { { Rect(20, 20, 30, 30), {} } });
    SetOutline(job.rows[3], { { Rect(500, 0, 1000, 500), {} } });
    job.rows[3].role = FullNestJob::Container;
    job.rows[3].count = 0;
    job.UpdateParents();
    ASSERT_EQ(Parents(job), (std::vector<int> { -1, 0, 1, -1 }));

    // SetRowRole refreshes the parents itself. Rows 1 and 2 become linked, which takes them out of
    // the search and ends the chain 2, 1, 0.
    job.SetRowRole(0, FullNestJob::Container);
    EXPECT_EQ(job.rows[0].role, FullNestJob::Container);
    EXPECT_EQ(job.rows[0].count, 0);
    EXPECT_EQ(job.rows[1].containerLink, 0);
    EXPECT_EQ(job.rows[2].containerLink, 0); // through its parent
    EXPECT_EQ(job.rows[3].containerLink, -1);
    EXPECT_EQ(Parents(job), (std::vector<int> { -1, -1, -1, -1 }));

    job.rows[0].locked = true;
    job.SetRowRole(0, FullNestJob::Part);
    EXPECT_EQ(job.rows[0].count, 1);
    EXPECT_FALSE(job.rows[0].locked);
    EXPECT_EQ(job.rows[1].containerLink, -1);
    EXPECT_EQ(job.rows[2].containerLink, -1);
    EXPECT_EQ(Parents(job), (std::vector<int> { -1, 0, 1, -1 }));

    // The same role again changes nothing.
    job.rows[0].count = 7;
    // Without an early way out for an unchanged role, the count of 7 would fall back to 1.
    job.SetRowRole(0, FullNestJob::Part);
    EXPECT_EQ(job.rows[0].count, 7);
}

TEST(FindContainingOutlines, OnlyStrictlySmallerOutlinesWithinTheBoundsAndTheOuterRing)
{
    const Contours ring { { Rect(0, 0, 100, 100), { Reversed(Rect(10, 10, 90, 90)) } } };
    const Contours l { { { { 0, 0 }, { 100, 0 }, { 100, 30 }, { 30, 30 }, { 30, 100 }, { 0, 100 } }, {} } };
    const Contours inHole { { Rect(40, 40, 60, 60), {} } };
    const Contours cornerOfL { { Rect(60, 60, 70, 70), {} } };
    // Shares the corner (100, 0) with the L, but its box runs on to x = 110, past the L's 100.
    const Contours touching { { Rect(100, 0, 110, 10), {} } };
    const Contours onEdge { { Rect(0, 0, 5, 5), {} } };
    const auto entry = [](const Contours& c) {
        // The entry holds a pointer to the contours, so they must outlive the call; all of them
        // are named locals here.
        return FullNest::OutlineEntry { &c, std::fabs(FullNest::ContoursArea(c)), FullNest::ContoursBox(c) };
    };
    // The hole is ignored; the L's box holds the square but its first point is outside.
    EXPECT_EQ(FullNest::FindContainingOutlines({ entry(ring), entry(inHole) }), (std::vector<int> { -1, 0 }));
    EXPECT_EQ(
        FullNest::FindContainingOutlines({ entry(l), entry(cornerOfL) }), (std::vector<int> { -1, -1 }));
    EXPECT_EQ(FullNest::FindContainingOutlines({ entry(l), entry(touching) }), (std::vector<int> { -1, -1 }));
    // A first point on the outer ring counts as inside.
    EXPECT_EQ(FullNest::FindContainingOutlines({ entry(l), entry(onEdge) }), (std::vector<int> { -1, 0 }));
    // Equal areas never nest, whatever the order.
    EXPECT_EQ(
        FullNest::FindContainingOutlines({ entry(inHole), entry(inHole) }), (std::vector<int> { -1, -1 }));
    // An empty outline has no first point.
    const Contours empty;
    EXPECT_EQ(
        FullNest::FindContainingOutlines({ entry(ring), { &empty, 0, {} } }), (std::vector<int> { -1, -1 }));
}
