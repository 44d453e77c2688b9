/*
 * Checks the point, line, sweep and circle-fit measures against tables worked out by hand. Line
 * and segment cases are written in float and widened to DPoint2, so both precisions face the same
 * input. Results that come back through reference parameters are preloaded with marker values,
 * which tells a written result from an untouched one. This matters most for FitCircle, whose
 * failures differ in what they leave in the centre, radius and deviation.
 */
#include "core/GeometryMeasures.h"

#include <QList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Degrees run from the positive x axis towards positive y, so OnCircle({}, 10, 90) lands at about
// (0, 10).
Point2 OnCircle(Point2 c, float r, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return Point2(c.x + r * std::cos(a), c.y + r * std::sin(a));
}

} // namespace

TEST(PointLineDistance, FloatAndDoubleAgree)
{
    struct Case
    {
        Point2 p, a, b;
        float distance;
        // Position of the foot on the line through a and b, 0 at a and 1 at b, without clamping.
        // For (10, -3) against (-1, 0) and (1, 0) it is 11 * 2 / 4 = 5.5.
        float t;
    };
    const Case cases[] = {
        { { 0, 5 }, { -1, 0 }, { 1, 0 }, 5.0f, 0.5f },
        { { 10, -3 }, { -1, 0 }, { 1, 0 }, 3.0f, 5.5f }, // infinite line: beyond b still counts
        { { 0, 0 }, { 0, 0 }, { 3, 4 }, 0.0f, 0.0f },
        { { 4, 3 }, { 0, 0 }, { 3, 4 }, 1.4f, 0.96f },
    };
    for (const Case& c : cases) {
        float t = -7;
        EXPECT_NEAR(PointLineDistance(c.p, c.a, c.b), c.distance, 1e-5f);
        EXPECT_NEAR(PointLineDistanceParam(c.p, c.a, c.b, t), c.distance, 1e-5f);
        EXPECT_NEAR(t, c.t, 1e-6f);
        double td = -7;
        const DPoint2 p(c.p), a(c.a), b(c.b);
        EXPECT_NEAR(PointLineDistance(p, a, b), c.distance, 1e-6);
        EXPECT_NEAR(PointLineDistanceParam(p, a, b, td), c.distance, 1e-6);
        // The expected values are floats, so even an exact double result differs from 0.96f by
        // about 2e-8. A much tighter tolerance would fail on that rounding alone.
        EXPECT_NEAR(td, c.t, 1e-7);
    }
}

TEST(PointSegmentDistance, UsesTheNearerEndBeyondTheSegment)
{
    struct Case
    {
        Point2 p;
        float distance;
    };
    const Point2 a(0, 0), b(0, 1);
    const Case cases[] = {
        { { 3, 4 }, std::sqrt(18.0f) }, // beyond b: distance to (0, 1)
        { { -3, 0.5f }, 3.0f }, // beside the segment
        { { 0, -2 }, 2.0f }, // before a
        { { 1e-6f, 1.0f + 1e-6f }, 0.0f }, // within the zero-length threshold of b
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PointSegmentDistance(c.p, a, b), c.distance, 1e-5f) << c.p.x << "," << c.p.y;
        // The tolerance stays at 1e-5 because the last case expects 0 while the true distance is
        // about 1.4e-6.
        EXPECT_NEAR(PointSegmentDistance(DPoint2(c.p), DPoint2(a), DPoint2(b)), c.distance, 1e-5);
    }
    // The double form has the finer threshold.
    EXPECT_NEAR(
        PointSegmentDistance(DPoint2(1e-6, 1 + 1e-6), DPoint2(a), DPoint2(b)), std::sqrt(2e-12), 1e-12);
}

TEST(SweepAngle, SignedAndOppositeIsPlusPi)
{
    struct Case
    {
        Point2 p2;
        float angle;
    };
    // Positive angles turn from +x towards +y. (-1, -1e-7) lies a hair past the opposite
    // direction, where atan2 alone would answer about -pi, yet +pi is expected; (-1, -0.01) is far
    // enough away to keep its negative sign.
    const Case cases[] = {
        { { 0, 1 }, kPi / 2 },
        { { 0, -1 }, -kPi / 2 },
        { { -1, 0 }, kPi },
        { { -1, -1e-7f }, kPi },
        { { 1, 1 }, kPi / 4 },
        { { -1, -0.01f }, -(kPi - 0.0099996667f) },
        { { 2, 0 }, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SweepAngle(Point2(1, 0), Point2(0, 0), c.p2), c.angle, 1e-5f) << c.p2.x << "," << c.p2.y;
    EXPECT_NEAR(SweepAngle(Point2(6, 5), Point2(5, 5), Point2(5, 7)), kPi / 2, 1e-6f);
}

TEST(FitCircle, PointsOnACircle)
{
    const Point2 centre(3, -4);
    QList<Point2> pts;
    for (float deg = 10; deg <= 170; deg += 20)
        pts.append(OnCircle(centre, 10, deg));
    Point2 c;
    float r = 0, dev = -1;
    const float result = FitCircle(pts, c, r, dev);
    EXPECT_NEAR(c.x, 3.0f, 1e-4f);
    EXPECT_NEAR(c.y, -4.0f, 1e-4f);
    EXPECT_NEAR(r, 10.0f, 1e-4f);
    EXPECT_EQ(result, dev);
    // The midpoints of the 20-degree chords sit 10 * (1 - cos(10 deg)) inside the circle,
    // less the small outward shift of the mean radius.
    EXPECT_NEAR(dev, 10 * (1 - std::cos(10 * kPi / 180)), 0.02f);
    // The points themselves lie on the circle, so a deviation sampled only there would come out
    // near 0 instead of the roughly 0.15 found between them.
    EXPECT_GT(dev, 0.0f);
}

TEST(FitCircle, NoCentreWritesZeroRadius)
{
    struct Case
    {
        const char* name;
        QList<Point2> pts;
    };
    const Case cases[] = {
        { "collinear", { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        { "two points", { { 0, 0 }, { 1, 1 } } },
        { "one point", { { 5, 5 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 centre(9, 9);
        float r = 9, dev = 9;
        EXPECT_EQ(FitCircle(c.pts, centre, r, dev), NoCircleFit);
        EXPECT_EQ(centre, Point2(0, 0));
        EXPECT_EQ(r, 0.0f);
        // Callers have to go by the return value: without a centre the deviation is written as 0,
        // whereas the turning-back case writes NoCircleFit into it.
        EXPECT_EQ(dev, 0.0f);
    }
}

TEST(FitCircle, TurningBackLeavesCentreAndRadiusAlone)
{
    // Along the circle and back again: every point lies on it, but the run is no arc.
    const QList<Point2> pts = { OnCircle({}, 10, 0), OnCircle({}, 10, 30), OnCircle({}, 10, 60),
        OnCircle({}, 10, 90), OnCircle({}, 10, 60) };
    Point2 centre(1, 2);
    float r = 3, dev = 4;
    EXPECT_EQ(FitCircle(pts, centre, r, dev), NoCircleFit);
    EXPECT_EQ(centre, Point2(1, 2));
    EXPECT_EQ(r, 3.0f);
    EXPECT_EQ(dev, NoCircleFit);
}

TEST(FitCircle, NonNumberFails)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QList<Point2> pts = { { 10, 0 }, { 0, 10 }, { -10, 0 }, { nan, 0 }, { 0, -10 } };
    Point2 centre(1, 2);
    float r = 3, dev = 4;
    // A non-number radius must not slip through the deviation test as a fit.
    EXPECT_EQ(FitCircle(pts, centre, r, dev), NoCircleFit);
    // One NaN among the points clears centre and radius just as collinear points do.
    EXPECT_EQ(centre, Point2(0, 0));
    EXPECT_EQ(r, 0.0f);
}

TEST(PointMeasures, DegenerateLinesAndCentres)
{
    // A line through two equal points measures from that point instead of dividing by zero.
    const Point2 a(1, 1), p(4, 5);
    // The offset from (1, 1) to (4, 5) is (3, 4), hence the distance 5 throughout. Starting t at
    // -1 proves that the 0 below was written.
    float t = -1;
    EXPECT_FLOAT_EQ(PointLineDistance(p, a, a), 5.0f);
    EXPECT_FLOAT_EQ(PointLineDistanceParam(p, a, a, t), 5.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance(p, a, a), 5.0f);
    double td = -1;
    EXPECT_DOUBLE_EQ(PointLineDistanceParam(DPoint2(p), DPoint2(a), DPoint2(a), td), 5.0);
    EXPECT_EQ(td, 0.0);
    EXPECT_DOUBLE_EQ(PointSegmentDistance(DPoint2(p), DPoint2(a), DPoint2(a)), 5.0);
    // A point on the centre sweeps nothing.
    EXPECT_EQ(SweepAngle(Point2(0, 0), Point2(0, 0), Point2(1, 0)), 0.0f);
    EXPECT_EQ(SweepAngle(Point2(2, 0), Point2(0, 0), Point2(0, 0)), 0.0f);
}
