#include "core/BezierMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The arch x = 12t^2 - 8t^3, y = 12t(1 - t): it meets y = 2 at t = (1 -+ 1/sqrt(3)) / 2.
const BezierCurve kArch = { Point2(0, 0), Point2(0, 4), Point2(4, 4), Point2(4, 0) };
const double kArchLow = (1 - 1 / std::sqrt(3.0)) / 2;
const double kArchHigh = (1 + 1 / std::sqrt(3.0)) / 2;

BezierCurve Straight(Point2 a, Point2 b)
{
    return { a, a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b };
}

Point2 At(const BezierCurve& c, float t)
{
    return BezierPoint(c[0], c[1], c[2], c[3], t);
}

void ExpectNear(const Point2& a, const Point2& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

TEST(BezierPoint, EndsMiddleAndTangent)
{
    ExpectNear(At(kArch, 0), Point2(0, 0), 0);
    ExpectNear(At(kArch, 1), Point2(4, 0), 0);
    ExpectNear(At(kArch, 0.5f), Point2(2, 3), 1e-6f);
    for (float t : { 0.0f, 0.2f, 0.5f, 0.9f, 1.0f }) {
        const float h = 1e-3f;
        const Point2 numeric = (At(kArch, t + h) - At(kArch, t - h)) / (2 * h);
        ExpectNear(BezierTangent(kArch[0], kArch[1], kArch[2], kArch[3], t), numeric, 2e-2f);
    }
    ExpectNear(BezierTangent(kArch[0], kArch[1], kArch[2], kArch[3], 0), Point2(0, 12), 0);
}

TEST(BezierSubCurve, PiecesFollowTheOriginal)
{
    struct Case
    {
        float t0, t1;
    };
    const Case cases[] = { { 0, 1 }, { 1, 0 }, { 0, 0.3f }, { 1, 0.3f }, { 0.3f, 1 }, { 0.3f, 0 },
        { 0.25f, 0.75f }, { 0.75f, 0.25f }, { 0.1f, 0.2f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t0 << " -> " << c.t1);
        BezierCurve piece;
        BezierSubCurve(kArch, c.t0, c.t1, piece);
        for (float s : { 0.0f, 0.25f, 0.5f, 0.8f, 1.0f })
            ExpectNear(At(piece, s), At(kArch, c.t0 + s * (c.t1 - c.t0)), 2e-5f);
    }
}

TEST(BezierSubCurve, StraightCurveKeepsThirds)
{
    const BezierCurve line = Straight(Point2(0, 0), Point2(4, 0));
    BezierCurve piece;
    BezierSubCurve(line, 0.25f, 0.75f, piece);
    for (int i = 0; i < 4; ++i)
        ExpectNear(piece[i], Point2(1 + 2.0f * i / 3, 0), 1e-6f);
    BezierSubCurve(line, 0.75f, 0.25f, piece);
    for (int i = 0; i < 4; ++i)
        ExpectNear(piece[i], Point2(3 - 2.0f * i / 3, 0), 1e-6f);
    BezierSubCurve(line, 1, 0, piece);
    EXPECT_EQ(piece[0], line[3]);
    EXPECT_EQ(piece[3], line[0]);
}

TEST(BezierNearestParam, FindsTheNearestPoint)
{
    struct Case
    {
        Point2 p;
        float t;
        float tol;
    };
    const Case cases[] = {
        { { 9, -1 }, 1.0f, 2.5e-7f }, // far beyond the end
        { { -3, -3 }, 0.0f, 2.5e-7f }, // before the start
        { At(kArch, 0.3f) + Point2(-0.01f, 0.02f), 0.3f, 2e-3f },
        { At(kArch, 0.5f), 0.5f, 1e-5f },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BezierNearestParam(c.p, kArch[0], kArch[1], kArch[2], kArch[3]), c.t, c.tol)
            << c.p.x << "," << c.p.y;
    }
    // Both ends are equally near: the first sample wins, and the start range decides.
    const Point2 below(2, -10);
    EXPECT_NEAR(BezierNearestParam(below, kArch[0], kArch[1], kArch[2], kArch[3]), 0.0f, 2.5e-7f);
    EXPECT_NEAR(
        BezierNearestParam(below, kArch[0], kArch[1], kArch[2], kArch[3], 20, 0.5f, 1.0f), 1.0f, 2.5e-7f);
}

TEST(BezierPointDistance, DistanceAndParameter)
{
    float t = -1;
    EXPECT_NEAR(BezierPointDistance(Point2(2, 5), kArch[0], kArch[1], kArch[2], kArch[3], t), 2.0f, 1e-4f);
    EXPECT_NEAR(t, 0.5f, 1e-4f);
    EXPECT_EQ(BezierPointDistance(At(kArch, 0.5f), kArch[0], kArch[1], kArch[2], kArch[3], t), 0.0f);
}

TEST(BezierIsFlat, ComparesMidpointWithChordMidpoint)
{
    // B(1/2) = (2, 3), chord midpoint (2, 0): squared distance 9.
    EXPECT_TRUE(BezierIsFlat(kArch[0], kArch[1], kArch[2], kArch[3], 9.0f));
    EXPECT_FALSE(BezierIsFlat(kArch[0], kArch[1], kArch[2], kArch[3], 8.99f));
    const BezierCurve line = Straight(Point2(1, 1), Point2(7, -2));
    EXPECT_TRUE(BezierIsFlat(line[0], line[1], line[2], line[3], 1e-10f));
}

TEST(BezierBoundsOverlap, TouchingCounts)
{
    const BezierCurve right = Straight(Point2(4, 0), Point2(8, 0));
    const BezierCurve apart = Straight(Point2(4.01f, 0), Point2(8, 0));
    const BezierCurve above = Straight(Point2(0, 3.5f), Point2(4, 3.5f)); // arch's hull reaches 3
    EXPECT_TRUE(BezierBoundsOverlap(kArch, right));
    EXPECT_FALSE(BezierBoundsOverlap(kArch, apart));
    EXPECT_FALSE(BezierBoundsOverlap(kArch, above));
    EXPECT_TRUE(BezierBoundsOverlap(right, kArch));
}

TEST(IntersectBeziers, ArchAndLine)
{
    const BezierCurve line = Straight(Point2(-1, 2), Point2(5, 2));
    QList<Point2> points = { Point2(99, 99) };
    QList<float> params = { 7.0f };
    ASSERT_TRUE(IntersectBeziers(kArch, line, 1e-3f, points, params));
    ASSERT_EQ(points.size(), 3);
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(points[0], Point2(99, 99)); // earlier entries stay
    EXPECT_EQ(params[0], 7.0f);
    EXPECT_NEAR(params[1], kArchLow, 1e-3);
    EXPECT_NEAR(params[2], kArchHigh, 1e-3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(points[i].y, 2.0f, 1e-3f);
        ExpectNear(points[i], At(kArch, params[i]), 5e-3f);
    }
}

TEST(IntersectBeziers, ParametersMapIntoTheGivenRange)
{
    const BezierCurve line = Straight(Point2(-1, 2), Point2(5, 2));
    QList<Point2> points;
    QList<float> params;
    ASSERT_TRUE(IntersectBeziers(kArch, line, 1e-3f, points, params, 0.5f, 1.0f));
    ASSERT_EQ(params.size(), 2);
    EXPECT_NEAR(params[0], 0.5 + kArchLow / 2, 1e-3);
    EXPECT_NEAR(params[1], 0.5 + kArchHigh / 2, 1e-3);
}

TEST(IntersectBeziers, NoCrossings)
{
    struct Case
    {
        const char* name;
        BezierCurve other;
    };
    const Case cases[] = {
        { "identical", kArch },
        { "shared start only", { Point2(0, 0), Point2(2, -1), Point2(3, -1), Point2(4, -3) } },
        { "disjoint", Straight(Point2(0, 5), Point2(4, 5)) },
        { "line below", Straight(Point2(-1, -0.5f), Point2(5, -0.5f)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Point2> points = { Point2(1, 1) };
        QList<float> params = { 0.5f };
        EXPECT_FALSE(IntersectBeziers(kArch, c.other, 1e-3f, points, params));
        EXPECT_EQ(points.size(), 1);
        EXPECT_EQ(params.size(), 1);
    }
}

TEST(SelfIntersectBezier, LoopIsReportedFromBothBranches)
{
    const BezierCurve loop = { Point2(0, 0), Point2(20, 10), Point2(-10, 10), Point2(10, 0) };
    QList<Point2> points = { Point2(5, 5) };
    QList<float> params = { 0.5f }; // an earlier 0.5 entry is not the curve's own joint
    ASSERT_TRUE(SelfIntersectBezier(loop, 1e-3f, points, params));
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(params[0], 0.5f);
    const float t1 = params[1], t2 = params[2];
    EXPECT_LT(t1, 0.5f);
    EXPECT_GT(t2, 0.5f);
    ExpectNear(points[1], points[2], 5e-3f);
    ExpectNear(At(loop, t1), At(loop, t2), 2e-2f);
    ExpectNear(At(loop, t1), points[1], 2e-2f);

    const BezierCurve arch = kArch;
    QList<Point2> none;
    QList<float> noParams;
    EXPECT_FALSE(SelfIntersectBezier(arch, 1e-3f, none, noParams));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(noParams.isEmpty());
}

TEST(SolveCubicUnit, RootTable)
{
    struct Case
    {
        const char* name;
        double a, b, c, d;
        double r0, r1, r2;
    };
    const Case cases[] = {
        { "three roots", 1, -1.5, 0.6875, -0.09375, 0.25, 0.5, 0.75 },
        { "linear", 0, 0, 2, -1, 0.5, -1, -1 },
        { "linear outside unit", 0, 0, 1, -3, 3, -1, -1 },
        { "no real quadratic root", 0, 1, 0, 1, -1, -1, -1 },
        { "quadratic", 0, 1, -1, 0.21, 0.3, 0.7, -1 },
        { "quadratic negative root last", 0, 1, 0, -0.25, 0.5, -0.5, -1 },
        { "one real cubic root", 1, -0.5, 1, -0.5, 0.5, -1, -1 },
        { "cubic roots outside unit dropped", 1, -1.5, -1.5, 1, 0.5, -1, -1 },
        { "reversed coefficients", -2, 3, -1.375, 0.1875, 0.25, 0.5, 0.75 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double r0 = 9, r1 = 9, r2 = 9;
        SolveCubicUnit(c.a, c.b, c.c, c.d, r0, r1, r2);
        EXPECT_NEAR(r0, c.r0, 1e-9);
        EXPECT_NEAR(r1, c.r1, 1e-9);
        EXPECT_NEAR(r2, c.r2, 1e-9);
    }
}

TEST(SolveCubicUnit, QuadraticEstimateIsPolishedOnTheCubic)
{
    // The cubic term is small enough for a quadratic first guess but not negligible.
    const double a = 0.04, b = 1, c = -1, d = 0.21;
    double r[3];
    SolveCubicUnit(a, b, c, d, r[0], r[1], r[2]);
    int found = 0;
    for (double t : r) {
        if (t < 0) continue;
        ++found;
        EXPECT_NEAR(((a * t + b) * t + c) * t + d, 0.0, 1e-12) << t;
    }
    EXPECT_EQ(found, 2);
    EXPECT_LT(r[0], r[1]);
}

TEST(BezierArcFit, QuarterCircle)
{
    const double k = 0.5523 * 10;
    DPoint2 centre(7, 7);
    double radius = 7;
    ASSERT_TRUE(BezierArcFit(DPoint2(10, 0), DPoint2(10, k), DPoint2(k, 10), DPoint2(0, 10), centre, radius));
    EXPECT_NEAR(centre.x, 0, 1e-9);
    EXPECT_NEAR(centre.y, 0, 1e-9);
    EXPECT_NEAR(radius, 10, 1e-9);

    Point2 fc(7, 7);
    float fr = 7;
    ASSERT_TRUE(BezierArcFit(
        Point2(13, 2), Point2(13, 2 + float(k)), Point2(3 + float(k), 12), Point2(3, 12), fc, fr));
    EXPECT_NEAR(fc.x, 3, 1e-4f);
    EXPECT_NEAR(fc.y, 2, 1e-4f);
    EXPECT_NEAR(fr, 10, 1e-4f);
}

TEST(BezierArcFit, RejectsNonArcsAndKeepsOutputs)
{
    const double k = 0.5523 * 10;
    struct Case
    {
        const char* name;
        DPoint2 p0, p1, p2, p3;
    };
    const Case cases[] = {
        { "ends 0.03 apart in radius", { 10, 0 }, { 10, k }, { k, 10.03 }, { 0, 10.03 } },
        { "parallel normals", { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } },
        { "bulging middle", { 10, 0 }, { 10, 7 }, { 7, 10 }, { 0, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DPoint2 centre(7, 7);
        double radius = 7;
        EXPECT_FALSE(BezierArcFit(c.p0, c.p1, c.p2, c.p3, centre, radius));
        EXPECT_EQ(centre, DPoint2(7, 7));
        EXPECT_EQ(radius, 7);
    }
}
