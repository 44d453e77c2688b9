/*
 * Checks the arithmetic behind scaling, rotating and reshaping a selection as plain functions,
 * with no view, tool or document involved. The scale tests run in two stages, as a drag would: a
 * handle's sides give the fixed origin, and that origin with the drag offset gives the factor for
 * each axis. The shape control tests pair a function that reads a value from a drag point with one
 * that places the handle for a value, so the two must stay inverses of each other.
 */
#include "editor/SelectionTransforms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float Deg = 3.14159265f / 180.0f;
const Rect2 Box = Rect2::FromCoords(0, 0, 20, 10);

HandleMarker Scale(int sides)
{
    return { Point2(), HandleMarker::Scale, sides };
}

TEST(ComputeScaleOrigin, OppositeSideOrCentre)
{
    const struct
    {
        // The sides form a bit mask: 1 pulls the maximum x, 2 the minimum x, 4 the minimum y and 8
        // the maximum y. The origin lies opposite, so 5 (1 and 4) holds x = 0 and y = 10. With no
        // side set the centre is used.
        int sides;
        Point2 origin;
    } cases[] = { { 9, { 0, 0 } }, { 1, { 0, 0 } }, { 8, { 0, 0 } }, { 6, { 20, 10 } }, { 2, { 20, 10 } },
        { 4, { 20, 10 } }, { 5, { 0, 10 } }, { 10, { 20, 0 } }, { 0, { 10, 5 } } };
    for (const auto& c : cases) {
        const Point2 o = ComputeScaleOrigin(Scale(c.sides), Box, false);
        EXPECT_EQ(o.x, c.origin.x) << c.sides;
        EXPECT_EQ(o.y, c.origin.y) << c.sides;
    }
    const Point2 centred = ComputeScaleOrigin(Scale(9), Box, true);
    EXPECT_EQ(centred.x, 10);
    EXPECT_EQ(centred.y, 5);
}

TEST(ComputeScaleFactors, CornersKeepTheAspectUnlessFree)
{
    const Point2 fixed = ComputeScaleOrigin(Scale(9), Box, false);
    // The width goes from 20 to 30 and the height from 10 to 12, which gives 1.5 and 1.2 before
    // the aspect rule picks one.
    const Point2 uniform = ComputeScaleFactors(Scale(9), Box, fixed, Point2(10, 2), false);
    EXPECT_FLOAT_EQ(uniform.x, 1.5f);
    EXPECT_FLOAT_EQ(uniform.y, 1.5f) << "the larger factor on both axes";
    const Point2 free = ComputeScaleFactors(Scale(9), Box, fixed, Point2(10, 2), true);
    EXPECT_FLOAT_EQ(free.x, 1.5f);
    EXPECT_FLOAT_EQ(free.y, 1.2f);
    // Dragged across the fixed corner the selection flips; the sign stays.
    const Point2 flipped = ComputeScaleFactors(Scale(9), Box, fixed, Point2(-30, 0), false);
    // Raw factors are (20 - 30) / 20 = -0.5 and 1. The larger size, 1, goes to both axes while x
    // keeps its minus.
    EXPECT_FLOAT_EQ(flipped.x, -1.0f);
    EXPECT_FLOAT_EQ(flipped.y, 1.0f);
}

TEST(ComputeScaleFactors, EdgesScaleOneAxis)
{
    const Point2 right
        = ComputeScaleFactors(Scale(1), Box, ComputeScaleOrigin(Scale(1), Box, false), Point2(5, 7), false);
    EXPECT_FLOAT_EQ(right.x, 1.25f);
    EXPECT_FLOAT_EQ(right.y, 1.0f);
    const Point2 bottom
        = ComputeScaleFactors(Scale(4), Box, ComputeScaleOrigin(Scale(4), Box, false), Point2(3, -5), false);
    EXPECT_FLOAT_EQ(bottom.x, 1.0f);
    EXPECT_FLOAT_EQ(bottom.y, 1.5f);
    // Centred, the span is half the size.
    const Point2 centred
        = ComputeScaleFactors(Scale(1), Box, ComputeScaleOrigin(Scale(1), Box, true), Point2(5, 0), false);
    EXPECT_FLOAT_EQ(centred.x, 1.5f);
}

TEST(ComputeScaleFactors, ZeroWidthKeepsFactorOne)
{
    // Both x coordinates are 5, so a factor for x would divide by a zero width.
    const Rect2 line = Rect2::FromCoords(5, 0, 5, 10);
    const Point2 f
        = ComputeScaleFactors(Scale(9), line, ComputeScaleOrigin(Scale(9), line, false), Point2(4, 5), true);
    EXPECT_FLOAT_EQ(f.x, 1.0f);
    EXPECT_FLOAT_EQ(f.y, 1.5f);
}

TEST(ComputeRotationAngle, StepsByModifiers)
{
    const Point2 c(0, 0), press(10, 0);
    // The pointer turns to -37 degrees and the result is +37, so the angle counts against atan2.
    // Snapped results 30, 35 and 45 are the nearest multiples of 15, 5 and 45.
    const Point2 current(10 * std::cos(-37 * Deg), 10 * std::sin(-37 * Deg));
    EXPECT_NEAR(ComputeRotationAngle(c, press, current, false, false), 37 * Deg, 1e-5f);
    EXPECT_NEAR(ComputeRotationAngle(c, press, current, false, true), 30 * Deg, 1e-5f);
    EXPECT_NEAR(ComputeRotationAngle(c, press, current, true, false), 35 * Deg, 1e-5f);
    EXPECT_NEAR(ComputeRotationAngle(c, press, current, true, true), 45 * Deg, 1e-5f);
}

TEST(DisplayDegrees, HalfOpenRange)
{
    EXPECT_NEAR(DisplayDegrees(179.95f * Deg), 179.95f, 1e-3f);
    // One full turn is taken off: 180.1 - 360 = -179.9.
    EXPECT_NEAR(DisplayDegrees(180.1f * Deg), -179.9f, 1e-3f);
    EXPECT_NEAR(DisplayDegrees(-180.5f * Deg), 179.5f, 1e-3f);
    EXPECT_NEAR(DisplayDegrees(-90 * Deg), -90.0f, 1e-3f);
    EXPECT_NEAR(DisplayDegrees(270 * Deg), -90.0f, 1e-3f);
}

TEST(ShapeControls, PolygonSidesFromTheDragDirection)
{
    EXPECT_EQ(PolygonSidesForPoint(Point2(0, 10)), 3) << "local +y";
    EXPECT_EQ(PolygonSidesForPoint(Point2(10, 0)), 20) << "local +x";
    EXPECT_EQ(PolygonSidesForPoint(Point2(10, -5)), 20);
    EXPECT_EQ(PolygonSidesForPoint(Point2(-3, 10)), 3);
    // Halfway between the axes lies 3 + 17 / 2 = 11.5, which comes out as 11, not 12.
    EXPECT_EQ(PolygonSidesForPoint(Point2(10, 10)), 11);
    // The handle of n sides drags back to n sides.
    for (int n = 3; n <= 20; ++n) {
        const Point2 h = PolygonSidesHandlePoint(n, Point2(8, 5), false, false);
        EXPECT_NEAR(std::hypot(h.x, h.y), 8.0f, 1e-4f);
        // The small nudge towards +x, the direction of more sides, keeps float rounding from
        // dropping the point just under n.
        EXPECT_EQ(PolygonSidesForPoint(h + Point2(0.01f, 0)), n) << n;
    }
    const Point2 mirrored = PolygonSidesHandlePoint(20, Point2(8, 5), true, false);
    EXPECT_NEAR(mirrored.x, -8.0f, 1e-4f);
}

TEST(ShapeControls, CornerRadiusFromTheDragPosition)
{
    const Point2 half(10, 5);
    // Along the top edge the radius is the distance to the corner, 10 - 7 = 3. Down the right edge
    // it is negative, 1 - 5 = -4, and makes a concave corner.
    EXPECT_FLOAT_EQ(CornerRadiusForPoint(Point2(7, 5), half), 3.0f);
    EXPECT_FLOAT_EQ(CornerRadiusForPoint(Point2(10, 1), half), -4.0f);
    EXPECT_FLOAT_EQ(CornerRadiusForPoint(Point2(12, 7), half), 0.0f);
    const Point2 convex = CornerRadiusHandlePoint(3.0f, half);
    EXPECT_EQ(convex.x, 7.0f);
    EXPECT_EQ(convex.y, 5.0f);
    const Point2 concave = CornerRadiusHandlePoint(-8.0f, half);
    EXPECT_EQ(concave.x, 10.0f);
    EXPECT_EQ(concave.y, 0.0f) << "clamped to the half height";
}

} // namespace
