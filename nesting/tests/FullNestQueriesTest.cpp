/*
 * Checks the questions a nesting job answers about its rows without running a nest: whether a part
 * fits a container, how many copies cannot fit, which locked parts lie outside, and which outline
 * to draw with riders and cut-outs as holes. Rows are built by hand, with parents and links set
 * directly. Two further tests cover the transform of a placed shape inside a group and a session
 * that has no engine yet.
 */
#include "NestingTestRings.h"
#include "NestingTestShapes.h"

#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"
#include "nesting/PlacedTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using FullNest::Contours;
using testrings::Rect;

namespace {

// Ring units per unit of row size, so the smallest step a ring can show is 0.0001.
constexpr std::int64_t Mm = 10000;

// Outline and bounds are in ring units, while the area stays in row units. A width or height of 0
// leaves the row without an outline.
FullNestJob::Row RowOf(double w, double h, int role, double left = 0, double top = 0)
{
    FullNestJob::Row row;
    row.role = role;
    if (w > 0 && h > 0) {
        // Rounds rather than truncates, so a size like 309.9999 cannot lose a ring unit to
        // floating-point error.
        row.outline = { { Rect(std::llround(left * Mm), std::llround(top * Mm), std::llround((left + w) * Mm),
                              std::llround((top + h) * Mm)),
            {} } };
        row.outlineCopy = row.outline;
        row.area = w * h;
        row.bounds = FullNest::ContoursBox(row.outline);
    }
    return row;
}

double HoleArea(const Contours& c)
{
    double a = 0;
    for (const FullNest::Contour& k : c)
        for (const FullNest::Path64& h : k.holes)
            a += std::fabs(ClipperLib::Area(h));
    return a / (double(Mm) * Mm);
}

} // namespace

TEST(FullNestJobQueries, APartFitsSomeContainerByItsTurnsTheBorderAndTheSpacing)
{
    struct Case
    {
        const char* what;
        double step;
        double containerW, containerH;
        double border, spacing;
        bool fits;
    };
    // The part is 300 by 100. The border counts on both sides, 310 - 2 * 5 = 300, but the spacing
    // only once, 302 - 2 = 300. An exact fit is accepted; 309.9999 leaves it one ring unit short.
    const Case cases[] = {
        { "turned a quarter", 90, 150, 350, 0, 0, true },
        { "too short even turned", 90, 150, 250, 0, 0, false },
        { "no rotation", 0, 150, 350, 0, 0, false },
        { "exactly inside the border", 0, 310, 110, 5, 0, true },
        { "a unit short of the border", 0, 309.9999, 110, 5, 0, false },
        { "exactly the spacing to spare", 0, 302, 102, 0, 2, true },
        { "short of the spacing", 0, 301.9, 102, 0, 2, false },
    };
    for (const Case& c : cases) {
        FullNestJob job;
        job.options.rotationStep = c.step;
        job.options.border = c.border;
        job.options.spacing = c.spacing;
        job.rows.append(RowOf(300, 100, FullNestJob::Part));
        // Placed far from the part, since the fit depends on size and not on position.
        job.rows.append(RowOf(c.containerW, c.containerH, FullNestJob::Container, 1000, 0));
        EXPECT_EQ(job.FitsSomeContainer(0), c.fits) << c.what;
    }
    // What cannot be judged fits: no outline, or no container.
    FullNestJob job;
    job.rows.append(RowOf(0, 0, FullNestJob::Part));
    job.rows.append(RowOf(10, 10, FullNestJob::Container));
    EXPECT_TRUE(job.FitsSomeContainer(0));
    job.rows[1].role = FullNestJob::Part;
    job.rows[0] = RowOf(3000, 3000, FullNestJob::Part);
    EXPECT_TRUE(job.FitsSomeContainer(0));
}

TEST(FullNestJobQueries, CopiesThatFitNoContainerAndLockedPartsOutsideEveryContainer)
{
    FullNestJob job;
    job.options.rotationStep = 0;
    job.rows.append(RowOf(500, 500, FullNestJob::Container)); // 0
    job.rows.append(RowOf(600, 10, FullNestJob::Part, 0, 0)); // 1: too long, three copies
    job.rows[1].count = 3;
    job.rows.append(RowOf(20, 20, FullNestJob::Part, 10, 100)); // 2: fits
    job.rows[2].count = 5;
    job.rows.append(RowOf(700, 10, FullNestJob::Part, 2000, 0)); // 3: too long but locked, outside
    job.rows[3].locked = true;
    job.rows.append(RowOf(650, 10, FullNestJob::Part, 0, 200)); // 4: rides on row 2
    job.rows[4].parent = 2;
    job.rows.append(RowOf(10, 10, FullNestJob::Part, 50, 50)); // 5: locked inside the container
    job.rows[5].locked = true;
    job.rows.append(RowOf(10, 10, FullNestJob::Part, 3000, 0)); // 6: locked outside, riding
    job.rows[6].locked = true;
    job.rows[6].parent = 3;
    // Just row 1 counts, with its three copies. Row 3 is also too long but locked, and row 4 goes
    // where row 2 goes.
    EXPECT_EQ(job.CountUnfittableCopies(), 3) << "locked rows and riders are not counted";
    // Row 3 alone: row 5 lies inside the container and row 6 rides on row 3.
    EXPECT_EQ(job.CountLockedOutside(), 1);
}

TEST(FullNestJobQueries, ARowIsDrawnWithItsRidersAndCutOutsAsHoles)
{
    FullNestJob job;
    job.rows.append(RowOf(100, 100, FullNestJob::Part)); // 0
    job.rows.append(RowOf(20, 20, FullNestJob::Part, 10, 10)); // 1 rides on 0
    job.rows[1].parent = 0;
    job.rows.append(RowOf(10, 10, FullNestJob::Part, 50, 50)); // 2 rides on 1
    job.rows[2].parent = 1;
    job.rows.append(RowOf(400, 300, FullNestJob::Container, 1000, 0)); // 3
    job.rows.append(RowOf(30, 30, FullNestJob::Part, 1100, 100)); // 4: a cut-out of 3
    job.rows[4].containerLink = 3;
    EXPECT_TRUE(job.IsContainerCutOut(4));
    EXPECT_FALSE(job.IsContainerCutOut(1));
    // The 20 by 20 rider and the 10 by 10 one riding on it both become holes of row 0.
    EXPECT_DOUBLE_EQ(HoleArea(job.RowOutline(0)), 400 + 100);
    EXPECT_DOUBLE_EQ(HoleArea(job.RowOutline(3)), 900);
    EXPECT_DOUBLE_EQ(HoleArea(job.RowOutline(1)), 0)
        << "riders are drawn with the row at the top of their chain";
    // The job has rows 0 to 4; an index past the end gives an empty outline.
    EXPECT_TRUE(job.RowOutline(7).empty());
}

TEST(FullNestJobQueries, APlacedShapeKeepsItsGroup)
{
    auto top = testshapes::Rect(0, 0, 10, 10);
    top->SetTransform(Matrix2(2.0f));
    const Matrix2 move(Point2(10, 0));
    const Matrix2 t = FullNest::PlacedTransform(*top, move);
    EXPECT_FLOAT_EQ(t.m11, 2);
    // In the other order the scale of 2 would double the move to 20.
    EXPECT_FLOAT_EQ(t.dx, 10) << "its own transform, then the move";

    GroupShape group;
    group.SetTransform(Matrix2(Point2(5, 5)));
    auto child = testshapes::Rect(0, 0, 10, 10);
    // The raw pointer is kept because child is empty after release().
    Shape* c = child.release();
    group.AddChild(c, false);
    const Matrix2 local = FullNest::PlacedTransform(*c, move);
    const Matrix2 world = Matrix2::Multiply(local, group.GetWorldTransform());
    EXPECT_FLOAT_EQ(world.dx, 15);
    // The group's own offset of 5 is added once, on top of the child's move: 10 + 5 = 15 in X and
    // 0 + 5 in Y.
    EXPECT_FLOAT_EQ(world.dy, 5);
    EXPECT_FLOAT_EQ(local.dx, 10) << "in the group's frame";
}

TEST(FullNestSessionQueries, WithoutAnEngineNothingAdvances)
{
    FullNestSession session;
    EXPECT_FALSE(session.CanAdvance());
    // Must do nothing, and in particular must not create an engine.
    session.AdvanceContainer();
    EXPECT_FALSE(session.engine);
    EXPECT_TRUE(session.LockedOutline(0).empty());
    EXPECT_EQ(session.CheckResult(), 0);
}
