/*
 * Checks the side view of a flute: BuildRampProfile turns a run length, a depth and the entry and
 * exit settings into a polyline of distance against depth, and the Cut_Flute previews move a tool
 * along such a line to get the groove's depth and half-width. Depth is positive here. The output
 * list belongs to the caller: a run of positive length replaces its contents, while an empty run
 * appends. The shape curves are also checked on their own, by value and slope.
 */
#include "cnc/RampProfile.h"
#include "cnc/Cut_Flute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

RampSettings Ramp(int shape, int lengthType = 0, float percent = 25, float length = 25.4f)
{
    return RampSettings { shape, lengthType, percent, length };
}

struct Pt2
{
    double x, y;
};

void ExpectPoints(const QList<DPoint2>& got, const std::vector<Pt2>& want)
{
    ASSERT_EQ(size_t(got.size()), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[qsizetype(i)].x, want[i].x, 1e-3) << "point " << i;
        EXPECT_NEAR(got[qsizetype(i)].y, want[i].y, 1e-6) << "point " << i;
    }
}

TEST(RampProfile, StraightRamps)
{
    // A percentage is taken of the run less the other ramp's type 1 length: a fixed exit of 20
    // leaves 80, and 25 % of that is 20. An entry of 5 leaves 95 and gives 23.75, even where shape
    // 0 makes that entry vertical. Ramps too long for the run are scaled by run / (sum + 0.001): 6
    // and 6 on a run of 10 become 4.9996 each and do not cross.
    struct Case
    {
        const char* label;
        double length;
        RampSettings entry, exit;
        std::vector<Pt2> points;
    } cases[] = {
        { "25 % each", 100, Ramp(1), Ramp(1), { { 0, 0 }, { 25, 3 }, { 75, 3 }, { 100, 0 } } },
        { "60 % each shrink", 10, Ramp(1, 0, 60), Ramp(1, 0, 60),
            { { 0, 0 }, { 6 * 10 / 12.001, 3 }, { 10 - 6 * 10 / 12.001, 3 }, { 10, 0 } } },
        { "plunge wins over a length", 100, Ramp(0, 1, 25, 5), Ramp(1),
            { { 0, 0 }, { 0, 3 }, { 100 - 23.75, 3 }, { 100, 0 } } },
        { "fixed exit shortens the entry's base", 100, Ramp(1), Ramp(1, 1, 25, 20),
            { { 0, 0 }, { 20, 3 }, { 80, 3 }, { 100, 0 } } },
        { "exit length type 2 is fixed but not subtracted", 100, Ramp(1), Ramp(1, 2, 25, 20),
            { { 0, 0 }, { 25, 3 }, { 80, 3 }, { 100, 0 } } },
        { "flute of 30", 30, Ramp(1), Ramp(1), { { 0, 0 }, { 7.5, 3 }, { 22.5, 3 }, { 30, 0 } } },
        { "fixed ramps shrink", 30, Ramp(1, 1), Ramp(1, 1),
            { { 0, 0 }, { 25.4 * 30 / 50.801, 3 }, { 30 - 25.4 * 30 / 50.801, 3 }, { 30, 0 } } },
        { "unknown shapes draw nothing", 30, Ramp(9), Ramp(9), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QList<DPoint2> out;
        // A leftover point, to show that a run of positive length starts the list afresh even when
        // it draws nothing.
        out.append(DPoint2 { 42, 42 });
        BuildRampProfile(c.length, 3, c.entry, c.exit, out);
        ExpectPoints(out, c.points);
    }
}

// With a length of 0 or less no ramp is built and nothing is cleared; just the two ends of the run
// are added, both at depth 0.
TEST(RampProfile, EmptyRunAppends)
{
    QList<DPoint2> out;
    out.append(DPoint2 { 1, 2 });
    BuildRampProfile(0, 3, Ramp(1), Ramp(1), out);
    ExpectPoints(out, { { 1, 2 }, { 0, 0 }, { 0, 0 } });
    BuildRampProfile(-2, 3, Ramp(1), Ramp(1), out);
    ExpectPoints(out, { { 1, 2 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { -2, 0 } });
}

TEST(RampProfile, CurvedRampsHaveTwoPointsPerMillimetre)
{
    QList<DPoint2> out;
    // Entry of 5 mm: 10 segments; exit of 0.2 mm: at least one segment.
    BuildRampProfile(100, 2, Ramp(3, 1, 0, 5), Ramp(5, 1, 0, 0.2f), out);
    ASSERT_EQ(out.size(), 11 + 2);
    EXPECT_DOUBLE_EQ(out.first().x, 0);
    EXPECT_DOUBLE_EQ(out.first().y, 0);
    EXPECT_NEAR(out[10].x, 5, 1e-6);
    EXPECT_NEAR(out[10].y, 2, 1e-6);
    // Point 5 of 10 is t = 0.5, where shape 3 gives 1 - cos(45 degrees) = 0.293, here times the
    // depth of 2.
    EXPECT_NEAR(out[5].y, 2 * (1 - std::cos(0.25 * 3.14159265358979)), 1e-5);
    EXPECT_NEAR(out[11].x, 99.8, 1e-5);
    EXPECT_NEAR(out[11].y, 2, 1e-6);
    EXPECT_NEAR(out.last().x, 100, 1e-9);
    EXPECT_NEAR(out.last().y, 0, 1e-9);
}

TEST(RampProfile, ShapeValues)
{
    struct Case
    {
        int shape;
        float t;
        float value;
    } cases[] = {
        { 0, 0.00005f, 0 },
        { 0, 0.0001f, 1 },
        { 1, 0.3f, 0.3f },
        { 2, 1, 1 },
        { 2, 0.5f, 0.70710678f },
        { 3, 1, 1 },
        { 3, 0.5f, 1 - 0.70710678f },
        { 4, 0.5f, 0.5f },
        { 4, 0.49999f, 0.5f },
        { 4, 0.25f, 0.35355339f },
        { 4, 1, 1 },
        { 5, 0.5f, 0.5f },
        { 5, 1, 1 },
        { 7, 0.5f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RampShapeValue(Ramp(c.shape), c.t), c.value, 1e-4) << c.shape << " " << c.t;
    EXPECT_NEAR(RampShapeSlope(Ramp(1), 0.5f), 1, 1e-3);
    EXPECT_NEAR(RampShapeSlope(Ramp(5), 0.5f), 3.14159265 / 2, 1e-3);
}

TEST(RampProfile, FluteUsesItsOwnRamps)
{
    Cut_Flute flute;
    flute.entry.percent = 10;
    flute.exit.shape = 0;
    QList<DPoint2> out;
    flute.BuildRampProfile(50, 4, out);
    ExpectPoints(out, { { 0, 0 }, { 5, 4 }, { 50, 4 }, { 50, 0 } });
}

double HeightNear(const QList<DPoint2>& line, double x)
{
    double best = -1, dist = 1e9;
    for (const DPoint2& p : line)
        if (std::abs(p.x - x) < dist) {
            dist = std::abs(p.x - x);
            best = p.y;
        }
    return best;
}

TEST(FlutePreview, DepthAndWidthRasterise)
{
    cncToolDef ball;
    ball.type = ToolKind_BallMill;
    ball.diameter = 6;
    QList<DPoint2> profile;
    BuildRampProfile(100, 3, Ramp(1), Ramp(1), profile);

    QList<DPoint2> depth;
    Cut_Flute::GenerateFluteDepthPreview(ball, profile, depth, 2, 4);
    ASSERT_FALSE(depth.isEmpty());
    // Two columns per millimetre over the run plus one tool diameter make 212 at most.
    EXPECT_LE(depth.size(), (6 + 100) * 2);
    // Nothing is cut before the start: the first column that holds a height
    // lies at or right of the tool's left rim.
    EXPECT_GE(depth.first().x, -3.0);
    EXPECT_LT(HeightNear(depth, 0), 0.1);
    EXPECT_NEAR(HeightNear(depth, 50), 3, 0.05);
    EXPECT_NEAR(HeightNear(depth, 12.5), 1.5, 0.3);
    EXPECT_LT(HeightNear(depth, -2), 0.3);
    for (const DPoint2& p : depth)
        EXPECT_LE(p.y, 3 + 1e-6);
    for (qsizetype i = 1; i < depth.size(); ++i)
        EXPECT_GT(depth[i].x, depth[i - 1].x);

    QList<DPoint2> width;
    Cut_Flute::GenerateFluteWidthPreview(ball, profile, width, 2, 4);
    ASSERT_FALSE(width.isEmpty());
    // At full depth the groove is as wide as the ball.
    EXPECT_NEAR(HeightNear(width, 50), 3, 0.05);
    // The y values are half-widths. A ball of radius 3 reaches about 0.84 to each side at depth
    // 0.12 (x = 1) and 2.94 at depth 2.4 (x = 20).
    EXPECT_LT(HeightNear(width, 1), HeightNear(width, 20));
    for (const DPoint2& p : width)
        EXPECT_LE(p.y, 3 + 1e-6);
}

TEST(FlutePreview, EmptyProfileLeavesOutputAlone)
{
    cncToolDef tool;
    QList<DPoint2> out { DPoint2 { 1, 1 } };
    Cut_Flute::GenerateFluteDepthPreview(tool, {}, out, 3, 3);
    Cut_Flute::GenerateFluteWidthPreview(tool, {}, out, 3, 3);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.first().x, 1);
}

} // namespace
