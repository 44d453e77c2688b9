/*
 * Checks NurbsCurve on small curves whose results can be worked out by hand, together with the
 * free functions FitPointBeziers and FindKnotIndex. A curve is filled in field by field and then
 * goes one of two ways. ToBezier takes it as given and writes four points a segment into output;
 * Prepare first rewrites its knots and control points, after which PointAt takes a parameter from
 * 0 to 1 over the domain and Flatten fills points. The results land in the curve itself, so a test
 * that compares two states copies the curve beforehand.
 */
#include "FormatsTestSupport.h"

#include "app/DebugLog.h"
#include "formats/dxf/NurbsCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The points zigzag: (0, 0), (10, 10), (20, 0), (30, 10) and so on. Left out, the weights become
// one 1 per point; a list that is given goes in as it is, even when it is too short, which the
// preparation test relies on.
NurbsCurve Curve(int degree, const QList<double>& knots, int points, const QList<double>& weights = {})
{
    NurbsCurve c;
    c.degree = degree;
    c.knots = knots;
    for (int i = 0; i < points; ++i)
        c.controlPoints.append(DPoint2(i * 10.0, (i % 2) * 10.0));
    c.weights = weights.isEmpty() ? QList<double>(points, 1.0) : weights;
    return c;
}

// The cubic Bezier point at t.
Point2 BezierAt(const Point2* p, double t)
{
    // p must point at four control points in a row. With u a double the sums are formed in double
    // and narrowed to float once, at the end.
    const double u = 1 - t;
    return Point2(
        float(u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x),
        float(u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y));
}

TEST(NurbsCurve, DirectConversionOfTheCommonKinds)
{
    NurbsCurve single = Curve(3, { 0, 0, 0, 0, 1, 1, 1, 1 }, 4);
    const QList<DPoint2> points = single.controlPoints;
    // A clamped cubic with a single span already is a Bezier segment, so its control points must
    // come out unchanged but for the step to float.
    ASSERT_TRUE(single.ToBezier());
    ASSERT_EQ(single.output.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(single.output[i], points[i].ToPoint2());

    NurbsCurve two = Curve(3, { 0, 0, 0, 0, 1, 2, 2, 2, 2 }, 5);
    NurbsCurve reference = two;
    reference.Prepare(false);
    ASSERT_TRUE(two.ToBezier());
    // The inner knot 1 cuts the domain [0, 2] into two spans, hence 2 x 4 points, with the joint
    // stored twice, at 3 and 4. It lies halfway through the domain, at parameter 0.5.
    ASSERT_EQ(two.output.size(), 8);
    EXPECT_EQ(two.output[3], two.output[4]) << "the segments meet";
    const DPoint2 joint = reference.PointAt(0.5);
    EXPECT_NEAR(two.output[3].x, joint.x, 1e-4);
    EXPECT_NEAR(two.output[3].y, joint.y, 1e-4);
    // Every segment lies on the spline.
    for (double t : { 0.1, 0.3, 0.45 }) {
        // The first segment covers only the first half of the domain, so the parameter is
        // stretched to its own range: 0.3 becomes 0.6.
        const Point2 b = BezierAt(&two.output[0], t / 0.5);
        bool near = false;
        // Searches the same half for the nearest sample, as k / 4000 ends at 0.5. The curve is
        // quickest at its ends, about 85 units per unit of parameter, so samples lie at most 0.021
        // apart and one is always within the 0.02 allowed.
        for (int k = 0; k <= 2000 && !near; ++k) {
            const DPoint2 s = reference.PointAt(k / 4000.0);
            near = std::hypot(s.x - b.x, s.y - b.y) < 0.02;
        }
        EXPECT_TRUE(near) << t;
    }

    NurbsCurve flat;
    flat.degree = 2;
    flat.knots = { 0, 0, 0, 1, 1, 1 };
    flat.controlPoints = { { 0, 0 }, { 5, 0 }, { 10, 0 } };
    flat.weights = { 1, 1, 1 };
    ASSERT_TRUE(flat.ToBezier());
    // The middle point is on the line between the ends, so the result is a straight segment with
    // each handle resting on its own end.
    EXPECT_EQ(flat.output, (QList<Point2> { { 0, 0 }, { 0, 0 }, { 10, 0 }, { 10, 0 } }));

    NurbsCurve doubleStep = Curve(3, { 0, 0, 0, 0, 1, 3, 4, 4, 4, 4 }, 6);
    EXPECT_TRUE(doubleStep.ToBezier()) << "the step of 2 is split";
    // The steps 1, 2, 1 become four spans of 1 and so 4 x 4 points; three unsplit spans would give
    // 12.
    EXPECT_EQ(doubleStep.output.size(), 16);
}

TEST(NurbsCurve, UnsupportedCurvesAreRefusedWithAReason)
{
    struct Case
    {
        const char* label;
        NurbsCurve curve;
        // Part of the text the refusal has to log; null means the curve is refused without logging
        // anything.
        const char* message;
    } cases[] = {
        { "weight", Curve(3, { 0, 0, 0, 0, 1, 1, 1, 1 }, 4, { 1, 0.5, 1, 1 }), "non-uniform weights" },
        { "uneven", Curve(3, { 0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4 }, 6), "uneven knot spacing, " },
        { "degree 4", Curve(4, { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1 }, 5), "degree ==" },
        { "degree 1", Curve(1, { 0, 0, 1, 1 }, 2), nullptr },
    };
    // A global switch, so it has to go off again after the loop. The checks inside are EXPECT
    // ones, which carry on after a failure and let that line be reached.
    DebugLogEnabled = true;
    for (Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(c.curve.ToBezier()) << c.label;
        if (c.message) {
            EXPECT_TRUE(log.Contains(QLatin1String(c.message))) << c.label;
        } else {
            EXPECT_TRUE(log.lines.isEmpty()) << c.label;
        }
    }
    DebugLogEnabled = false;
}

// The curve over its own knots, unprepared: the domain set by hand.
NurbsCurve AsGiven(NurbsCurve c)
{
    // The domain runs from knots[p] to knots[size - p - 1]. With degree 3 and the nine knots used
    // below these are knots[3] = 2 and knots[5] = 3.5, a length of 1.5. The curve comes in by
    // value, so the caller's stays as it was.
    const int p = c.degree;
    c.domainStart = c.knots[p];
    c.domainLength = c.knots[c.knots.size() - p - 1] - c.domainStart;
    return c;
}

TEST(NurbsCurve, PreparationKeepsTheKnotDomain)
{
    {
        // An unclamped uniform cubic runs over [3, 4] and starts where the
        // B-spline is at knot 3, not on a control point.
        NurbsCurve open = Curve(3, { 0, 1, 2, 3, 4, 5, 6, 7 }, 4, { 1, 1 });
        open.Prepare(false);
        EXPECT_EQ(open.knots, (QList<double> { 3, 3, 3, 3, 4, 4, 4, 4 }));
        EXPECT_EQ(open.weights, (QList<double> { 1, 1, 1, 1 })) << "too few weights fall back on 1";
        const DPoint2 start = open.PointAt(0.0);
        EXPECT_NEAR(start.x, 10.0, 1e-9) << "(P0 + 4 P1 + P2) / 6";
        EXPECT_NEAR(start.y, 20.0 / 3, 1e-9);
        EXPECT_NEAR(open.controlPoints.last().x, 20.0, 1e-9) << "it ends at (P1 + 4 P2 + P3) / 6";
        EXPECT_NEAR(open.controlPoints.last().y, 10.0 / 3, 1e-9);
        // The basis intervals are half open, so evaluating exactly at 1 gives 0 instead of the end
        // point. Code that needs the end takes the last control point, as the two checks above do.
        EXPECT_EQ(open.PointAt(1.0).x, 0.0) << "no basis interval holds the end";
    }
    {
        // Clamping inserts knots: the rational curve stays the same curve.
        const NurbsCurve given = Curve(3, { 0, 0.5, 1, 2, 3, 3.5, 5, 6, 7 }, 5, { 1, 2, 0.5, 1, 3 });
        NurbsCurve prepared = given;
        prepared.Prepare(false);
        EXPECT_DOUBLE_EQ(prepared.knots.first(), 2.0);
        EXPECT_DOUBLE_EQ(prepared.knots.last(), 3.5);
        const NurbsCurve reference = AsGiven(given);
        // Stops short of 1, where PointAt has no basis interval to use.
        for (double t : { 0.0, 0.2, 0.5, 0.77, 0.999 }) {
            const DPoint2 a = reference.PointAt(t);
            const DPoint2 b = prepared.PointAt(t);
            EXPECT_NEAR(a.x, b.x, 1e-6) << t;
            EXPECT_NEAR(a.y, b.y, 1e-6) << t;
        }
    }
    {
        // A closed periodic square, as ezdxf writes it (its first three
        // points repeated, uniform knots) and as Autodesk documents it (one
        // period: a knot more than points): the same curve, which the
        // second starts a quarter later.
        const QList<DPoint2> square { { 260, 40 }, { 280, 40 }, { 280, 60 }, { 260, 60 } };
        NurbsCurve wrapped;
        wrapped.degree = 3;
        wrapped.controlPoints = square + square.mid(0, 3);
        for (int i = 0; i <= 10; ++i)
            wrapped.knots.append(i);
        NurbsCurve period;
        period.degree = 3;
        period.controlPoints = square;
        // Five knots for four points, where the wrapped form has 11 for 7; Prepare(true) has to
        // bring both to the same number of points.
        period.knots = { 0, 1, 2, 3, 4 };
        wrapped.Prepare(true);
        period.Prepare(true);
        EXPECT_EQ(wrapped.controlPoints.size(), period.controlPoints.size());
        for (double t : { 0.0, 0.125, 0.3, 0.5, 0.9 }) {
            const DPoint2 a = wrapped.PointAt(t);
            // The start of the wrapped curve is three quarters of the way round the other one;
            // fmod brings the sum back into the loop, so 0.5 becomes 1.25 and then 0.25.
            const DPoint2 b = period.PointAt(std::fmod(t + 0.75, 1.0));
            EXPECT_NEAR(a.x, b.x, 1e-9) << t;
            EXPECT_NEAR(a.y, b.y, 1e-9) << t;
        }
        // Halfway through the first of four spans the weights are 1/48, 23/48, 23/48 and 1/48, so
        // x is (2 x 260 + 46 x 280) / 48 = 280 - 40/48.
        EXPECT_NEAR(wrapped.PointAt(0.125).x, 280.0 - 5.0 / 6, 1e-9) << "mid-side, 5/6 inside the square";
    }
    {
        // Knots that do not fit the points are clamped at both ends.
        NurbsCurve odd = Curve(3, { 0, 1, 2, 3, 4, 5, 6 }, 4);
        odd.Prepare(false);
        // Four cubic points call for eight knots and there are seven, so knots[3] is both the
        // start and the end of the domain and its value fills the list.
        EXPECT_EQ(odd.knots, (QList<double> { 3, 3, 3, 3, 3, 3, 3 }));
    }

    // Unit weights give the plain B-spline point.
    NurbsCurve plain = Curve(2, { 0, 0, 0, 1, 1, 1 }, 3);
    plain.Prepare(false);
    // A quarter of the first and last points and half of the middle one: (10, 5).
    const DPoint2 mid = plain.PointAt(0.5);
    EXPECT_NEAR(mid.x, 10.0, 1e-9);
    EXPECT_NEAR(mid.y, 5.0, 1e-9);
}

TEST(NurbsCurve, FitPointsMakeACubicThroughThem)
{
    const QList<DPoint2> points { { 0, 0 }, { 10, 10 }, { 20, 0 }, { 30, 10 } };
    auto expectThrough = [](const QList<Point2>& b, const QList<DPoint2>& pts, const char* what) {
        // ASSERT leaves only the lambda, not the test, so callers check the size themselves
        // beforehand. Only segment starts are compared here; the final point is checked
        // separately.
        ASSERT_EQ(b.size() % 4, 0) << what;
        for (qsizetype i = 0; i * 4 < b.size(); ++i) {
            EXPECT_NEAR(b[i * 4].x, pts[i].x, 1e-4) << what << " " << i;
            EXPECT_NEAR(b[i * 4].y, pts[i].y, 1e-4) << what << " " << i;
            if (i > 0) {
                // One tangent at every inner point.
                const Point2 in = b[i * 4] - b[i * 4 - 2];
                const Point2 out = b[i * 4 + 1] - b[i * 4];
                EXPECT_NEAR(in.x * out.y - in.y * out.x, 0.0, 1e-3) << what << " " << i;
                // A zero cross product also holds for a curve that doubles back on itself; the
                // positive dot product rules that out.
                EXPECT_GT(in.x * out.x + in.y * out.y, 0.0) << what << " " << i;
            }
        }
    };
    {
        // A zero tangent stands for none given.
        const QList<Point2> b = FitPointBeziers(points, DPoint2(0, 0), DPoint2(0, 0), false);
        ASSERT_EQ(b.size(), 12);
        expectThrough(b, points, "natural");
        EXPECT_EQ(b.last(), Point2(30, 10));
        // A natural end does not bend: the second derivative there is 0,
        // so the end's control points divide the first segment evenly.
        const Point2 second = b[0] - b[1] * 2 + b[2];
        EXPECT_NEAR(second.x, 0.0, 1e-4);
        EXPECT_NEAR(second.y, 0.0, 1e-4);
    }
    {
        // Given tangents set the directions at the ends.
        const QList<DPoint2> three { { 40, 0 }, { 50, 10 }, { 60, 0 } };
        const QList<Point2> b = FitPointBeziers(three, DPoint2(0, 1), DPoint2(0, -5), false);
        ASSERT_EQ(b.size(), 8);
        expectThrough(b, three, "tangents");
        // Only the direction of a given tangent is checked, not its length: the first handle is
        // straight above (40, 0), the last straight above (60, 0).
        EXPECT_NEAR(b[1].x, 40.0, 1e-5);
        EXPECT_GT(b[1].y, 0.0f);
        EXPECT_NEAR(b[6].x, 60.0, 1e-5);
        EXPECT_GT(b[6].y, 0.0f) << "the end runs downwards into (60, 0)";
    }
    {
        // Closed: periodic through the first point again, smooth there too.
        const QList<Point2> b = FitPointBeziers(points, DPoint2(0, 0), DPoint2(0, 0), true);
        ASSERT_EQ(b.size(), 16);
        QList<DPoint2> again = points;
        again.append(points.first());
        expectThrough(b, again, "closed");
        EXPECT_EQ(b.last(), Point2(0, 0));
        // The closing joint needs its own check, since the lambda skips the tangent at segment 0.
        const Point2 in = b[15] - b[14];
        const Point2 out = b[1] - b[0];
        EXPECT_NEAR(in.x * out.y - in.y * out.x, 0.0, 1e-3);
    }
    EXPECT_TRUE(FitPointBeziers({ { 1, 1 }, { 1, 1 } }, {}, {}, false).isEmpty()) << "one distinct point";
    const QList<Point2> line = FitPointBeziers({ { 0, 0 }, { 9, 0 } }, {}, {}, false);
    ASSERT_EQ(line.size(), 4);
    // Two points give a straight segment with its handles at the thirds, here 9 / 3.
    EXPECT_EQ(line[1], Point2(3, 0));
}

TEST(NurbsCurve, FlatteningFollowsTheCurve)
{
    NurbsCurve line;
    line.degree = 3;
    line.knots = { 0, 0, 0, 0, 1, 1, 1, 1 };
    line.controlPoints = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } };
    line.Prepare(false);
    line.Flatten(0.01, false);
    EXPECT_LE(line.points.size(), 4 * 4 + 1 + 8);
    for (const Point2& p : line.points)
        EXPECT_NEAR(p.x, p.y, 1e-5);
    EXPECT_EQ(line.points.last(), Point2(3, 3));

    NurbsCurve wave = Curve(3, { 0, 0, 0, 0, 1, 2, 3, 3, 3, 3 }, 6, { 1, 2, 0.5, 1, 1, 1 });
    wave.Prepare(false);
    NurbsCurve finer = wave;
    wave.Flatten(0.01, false);
    finer.Flatten(0.005, false);
    // Halving the tolerance may leave the count as it was, but must never lower it.
    EXPECT_GE(finer.points.size(), wave.points.size());
    EXPECT_EQ(wave.points.first(), Point2(0, 0));
    // Tested exactly, because evaluating at parameter 1 would not give the end point.
    EXPECT_EQ(wave.points.last(), Point2(50, 10));

    NurbsCurve loop = Curve(3, { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 5);
    loop.Prepare(true);
    loop.Flatten(0.01, true);
    EXPECT_EQ(loop.points.first(), loop.points.last()) << "a closed curve ends on its start";
}

TEST(NurbsCurve, KnotSearch)
{
    const QList<double> knots { 0, 0, 0, 1, 2, 2, 2 };
    // The result is the first index in the range, both ends included, whose knot is not below the
    // value: 1.5 and 2.0 both stop at 4. When every knot is smaller it is one past the end, 7 for
    // 3.0.
    EXPECT_EQ(FindKnotIndex(2.0, knots, 0, 6), 4);
    EXPECT_EQ(FindKnotIndex(1.5, knots, 0, 6), 4);
    EXPECT_EQ(FindKnotIndex(0.0, knots, 0, 6), 0);
    EXPECT_EQ(FindKnotIndex(3.0, knots, 0, 6), 7);
    EXPECT_EQ(FindKnotIndex(1.0, knots, 5, 2), 5) << "an empty range gives its start";
}

} // namespace
