/*
 * Exercises the fitting of lines, arcs and cubics to a run of points. The helpers generate strokes
 * with known geometry, set the parameters and call the fitter over the whole index range. The
 * resulting pieces are then checked for kind, for an unbroken chain of indices, for distance from
 * the points and for direction at the joins. Two pieces that meet share the point at their join,
 * so the end index of one is the start index of the next.
 */
#include "geometry/CurveFitter.h"

#include "core/GeometryMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Both ends are included, so count points make count - 1 equal steps; count must be at least 2, or
// the division is 0 / 0.
QList<Point2> ArcPoints(float radius, float fromDegrees, float toDegrees, int count)
{
    QList<Point2> pts;
    for (int k = 0; k < count; ++k) {
        const float a = (fromDegrees + (toDegrees - fromDegrees) * float(k) / float(count - 1)) * Pi / 180.0f;
        pts.append(Point2(radius * std::cos(a), radius * std::sin(a)));
    }
    return pts;
}

// A square of side 10 traced counter-clockwise with a point every 0.1 mm.
QList<Point2> DenseSquare()
{
    // The start is repeated as a fifth corner so that the loop can run from corner to corner
    // without wrapping. Every side leaves out its own end, which the next side adds, and the last
    // corner is appended separately: 401 points, with corners at 0, 100, 200, 300 and 400.
    const Point2 corners[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
    QList<Point2> pts;
    for (int side = 0; side < 4; ++side) {
        for (int k = 0; k < 100; ++k)
            pts.append(Point2::Lerp(corners[side], corners[side + 1], float(k) / 100.0f));
    }
    pts.append(corners[4]);
    return pts;
}

// kinds is a bit mask of the piece kinds allowed, and cornerAngle is in degrees. Tests of smooth
// strokes raise the angle so that a bend isn't taken for a corner.
CurveFitParams Params(float tolerance, int kinds, float cornerAngle = 60.0f)
{
    CurveFitParams p;
    p.tolerance = tolerance;
    p.kinds = kinds;
    p.cornerAngle = cornerAngle;
    return p;
}

QList<FittedPiece> Fit(
    const QList<Point2>& pts, const CurveFitParams& params, const Point2* startTangent = nullptr)
{
    QList<FittedPiece> out;
    // The range is inclusive, hence the last index and not the size.
    FitCurves(pts, 0, int(pts.size()) - 1, params, out, startTangent, nullptr);
    return out;
}

// The pieces must chain from the first input point to the last.
void ExpectChained(const QList<FittedPiece>& pieces, int last)
{
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_FALSE(pieces.isEmpty());
    EXPECT_EQ(pieces.first().startIndex, 0);
    for (qsizetype k = 1; k < pieces.size(); ++k)
        EXPECT_EQ(pieces[k].startIndex, pieces[k - 1].endIndex);
    EXPECT_EQ(pieces.last().endIndex, last);
}

// Expects unit vectors. Rounding can lift their dot product just above 1, where acos gives NaN, so
// it is clamped first.
float Angle(const Point2& a, const Point2& b)
{
    return std::acos(std::clamp(a.Dot(b), -1.0f, 1.0f)) * 180.0f / Pi;
}

} // namespace

TEST(CurveFitter, ThreeCollinearPointsGiveOneLine)
{
    const QList<Point2> pts { { 0, 0 }, { 1, 1 }, { 2, 2 } };
    const QList<FittedPiece> out = Fit(pts, Params(0.01f, CurveFitParams::AllKinds));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].kind, FittedPiece::Line);
    EXPECT_EQ(out[0].start, Point2(0, 0));
    EXPECT_EQ(out[0].end, Point2(2, 2));
    EXPECT_EQ(out[0].corner, 1) << "the fit starts without a tangent";
}

TEST(CurveFitter, HalfACircleOrLessIsOneArcMoreIsSeveralPieces)
{
    const int linesAndArcs = CurveFitParams::Lines | CurveFitParams::Arcs;
    // Up to and including 180 degrees a single arc must do. The points run counter-clockwise,
    // which makes the sweep positive, and the angles of a piece are in radians.
    for (float sweep : { 60.0f, 120.0f, 180.0f }) {
        const QList<Point2> pts = ArcPoints(20, 10, 10 + sweep, 61);
        const QList<FittedPiece> out = Fit(pts, Params(0.01f, linesAndArcs, 90));
        ASSERT_EQ(out.size(), 1) << sweep;
        const FittedPiece& arc = out[0];
        EXPECT_EQ(arc.kind, FittedPiece::Arc) << sweep;
        EXPECT_NEAR(arc.radius, 20, 0.01) << sweep;
        EXPECT_NEAR(arc.centre.x, 0, 0.01) << sweep;
        EXPECT_NEAR(arc.sweep, sweep * Pi / 180, 1e-3) << sweep;
        EXPECT_NEAR(arc.startAngle, 10 * Pi / 180, 1e-3) << sweep;
    }
    const QList<Point2> most = ArcPoints(20, 0, 270, 91);
    const QList<FittedPiece> out = Fit(most, Params(0.01f, linesAndArcs, 90));
    EXPECT_GE(out.size(), 2);
    ExpectChained(out, 90);
    // The 270 degrees have to be divided because no piece may sweep more than half a turn; the
    // small allowance covers float rounding.
    for (const FittedPiece& p : out)
        EXPECT_LE(std::fabs(p.sweep), Pi + 1e-5f);
}

TEST(CurveFitter, DenseSquareBreaksAtItsCornersIntoFourLines)
{
    const QList<Point2> pts = DenseSquare();
    // The square turns by 90 degrees at its corners, beyond the default corner angle of 60.
    // Allowing arcs and cubics as well must not change the result.
    for (int kinds : { int(CurveFitParams::Lines), int(CurveFitParams::AllKinds) }) {
        const QList<FittedPiece> out = Fit(pts, Params(0.05f, kinds));
        ASSERT_EQ(out.size(), 4) << kinds;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[k].kind, FittedPiece::Line) << kinds;
            EXPECT_EQ(out[k].startIndex, 100 * k) << kinds;
            EXPECT_EQ(out[k].corner, 1) << "each side starts at a corner";
        }
    }
}

TEST(CurveFitter, ZeroToleranceOrABadRangeFitsNothing)
{
    const QList<Point2> pts { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    QList<FittedPiece> out;
    // In turn: no tolerance, a range of one point, an end past the last index 2, and a negative
    // start. All four calls append to the same list, so one check at the end covers them.
    FitCurves(pts, 0, 2, Params(0, CurveFitParams::AllKinds), out, nullptr, nullptr);
    FitCurves(pts, 2, 2, Params(1, CurveFitParams::AllKinds), out, nullptr, nullptr);
    FitCurves(pts, 0, 3, Params(1, CurveFitParams::AllKinds), out, nullptr, nullptr);
    FitCurves(pts, -1, 2, Params(1, CurveFitParams::AllKinds), out, nullptr, nullptr);
    EXPECT_TRUE(out.isEmpty());
}

TEST(CurveFitter, LinesOnlyNeverGiveArcsOrCubicsAndFollowTheTangentClosely)
{
    // A wide arc (radius 100) drawn with a point every half millimetre,
    // starting upwards from (100, 0).
    const QList<Point2> bend = ArcPoints(100, 0, 60, 210);
    const Point2 tangent(0, 1);
    // A mask of 0 or 8 is expected to yield lines as well.
    for (int kinds : { int(CurveFitParams::Lines), 0, 8 }) {
        const QList<FittedPiece> out = Fit(bend, Params(0.02f, kinds, 170), &tangent);
        ASSERT_GE(out.size(), 2) << kinds;
        ExpectChained(out, 209);
        EXPECT_EQ(out[0].corner, 0) << "the fit starts along the tangent";
        for (qsizetype k = 0; k < out.size(); ++k) {
            EXPECT_EQ(out[k].kind, FittedPiece::Line) << kinds;
            // The first piece has no predecessor and is measured against the given tangent
            // instead.
            const Point2 before = k == 0 ? tangent : SegmentDirection(out[k - 1]);
            EXPECT_LE(Angle(before, SegmentStartDirection(out[k])), 2.01f) << kinds << " piece " << k;
        }
    }
}

TEST(CurveFitter, PiecesStayWithinTheToleranceOfEveryPoint)
{
    QList<Point2> stroke;
    for (int k = 0; k <= 300; ++k) {
        const float t = float(k) * 0.02f;
        stroke.append(Point2(t * 5, 4 * std::sin(t) + 0.5f * std::cos(3 * t)));
    }
    const float tolerance = 0.05f;
    const QList<FittedPiece> out = Fit(stroke, Params(tolerance, CurveFitParams::AllKinds));
    ExpectChained(out, 300);
    for (const FittedPiece& p : out) {
        // Both end points are included, so a point at a join is checked against both of its
        // pieces.
        for (int k = p.startIndex; k <= p.endIndex; ++k) {
            float d = 0;
            if (p.kind == FittedPiece::Line) {
                d = PointSegmentDistance(stroke[k], p.start, p.end);
            } else if (p.kind == FittedPiece::Arc) {
                // Measured to the full circle, so this says nothing about where the arc begins or
                // ends.
                d = std::fabs((stroke[k] - p.centre).Length() - p.radius);
            } else {
                // The nearest of 401 samples stands in for the nearest point of the curve. It can
                // only overstate the distance, which the margin of a fifth below has room for.
                d = 1e9f;
                for (int s = 0; s <= 400; ++s) {
                    const float u = float(s) / 400, v = 1 - u;
                    const Point2 q = p.start * (v * v * v) + p.control1 * (3 * u * v * v)
                        + p.control2 * (3 * u * u * v) + p.end * (u * u * u);
                    d = std::min(d, (q - stroke[k]).Length());
                }
            }
            EXPECT_LE(d, tolerance * 1.2f) << "point " << k << " kind " << p.kind;
        }
    }
    // Inside one stretch the pieces continue each other's direction.
    for (qsizetype k = 1; k < out.size(); ++k) {
        // At a corner the direction is allowed to jump.
        if (out[k].corner) continue;
        EXPECT_LE(Angle(SegmentDirection(out[k - 1]), SegmentStartDirection(out[k])), 2.01f) << k;
    }
}

TEST(CurveFitter, ALineAfterACubicStraightensTheJoin)
{
    // A gentle curve running into a long straight: the line that follows the
    // cubic is fitted along the cubic's end direction, and the cubic's last
    // control is moved onto the line.
    QList<Point2> pts;
    // A quarter circle of radius 10 from the origin to (10, 10), where it heads straight up, just
    // as the 60 points after it do. That makes 41 + 60 points, so the last index is 100.
    for (int k = 0; k <= 40; ++k) {
        const float a = float(k) / 40 * Pi / 2;
        pts.append(Point2(10 * std::sin(a), 10 - 10 * std::cos(a)));
    }
    for (int k = 1; k <= 60; ++k)
        pts.append(Point2(10, 10 + float(k) * 0.25f));
    const QList<FittedPiece> out
        = Fit(pts, Params(0.01f, CurveFitParams::Lines | CurveFitParams::Cubics, 170));
    ExpectChained(out, 100);
    // Without this flag the test would pass even if no line ever followed a cubic.
    bool sawJoin = false;
    for (qsizetype k = 1; k < out.size(); ++k) {
        if (out[k].kind != FittedPiece::Line || out[k - 1].kind != FittedPiece::Cubic) continue;
        sawJoin = true;
        const Point2 incoming = SegmentDirection(out[k - 1]);
        const Point2 outgoing = SegmentStartDirection(out[k]);
        // Tighter than it looks: the largest float below 1 already gives about 0.02 degrees, so
        // the dot product has to round to 1 or more.
        EXPECT_LT(Angle(incoming, outgoing), 0.01f);
    }
    EXPECT_TRUE(sawJoin);
}

TEST(CurveFitter, ClosedStrokeRunningOnShareOneTangentAtItsJoin)
{
    // A circle drawn counter-clockwise from (20, 0) round to where it began.
    const QList<Point2> loop = ArcPoints(20, 0, 360, 181);
    CurveFitParams params = Params(0.02f, CurveFitParams::AllKinds);
    QList<FittedPiece> out;
    // The call also does the fitting; its result tells whether both ends were given one common
    // tangent.
    EXPECT_TRUE(PathEndDirections(loop, params, out));
    ExpectChained(out, 180);
    const Point2 start = SegmentStartDirection(out.first());
    const Point2 end = SegmentDirection(out.last());
    EXPECT_LE(Angle(start, end), 2.01f);
    EXPECT_EQ(out.first().corner, 0);
    // The circle leaves (20, 0) straight upwards, so the shared direction is close to (0, 1).
    EXPECT_NEAR(start.x, 0, 0.05);
    EXPECT_NEAR(start.y, 1, 0.05);

    // A stroke that turns back on itself at its end gets no shared tangent.
    const QList<Point2> hook { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 0.5f }, { 5, 0.5f }, { 0, 0.5f } };
    QList<FittedPiece> hookPieces;
    EXPECT_FALSE(PathEndDirections(hook, params, hookPieces));
    EXPECT_FALSE(hookPieces.isEmpty());
}

TEST(CurveFitter, PointsTooCloseForALineStillAdvance)
{
    // The first step is only 0.0001 long. The fit has to move past it all the same, or it would
    // never reach the last point.
    const QList<Point2> pts { { 0, 0 }, { 0.0001f, 0 }, { 5, 0 } };
    const QList<FittedPiece> out = Fit(pts, Params(0.01f, CurveFitParams::Lines));
    ExpectChained(out, 2);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].endIndex, 1) << "the fallback piece takes one step";
    EXPECT_EQ(out[0].kind, FittedPiece::Line);

    // With cubics and a tangent to follow the fallback is a cubic.
    const Point2 tangent(1, 0);
    const QList<FittedPiece> curved
        = Fit(pts, Params(0.01f, CurveFitParams::Lines | CurveFitParams::Cubics), &tangent);
    ExpectChained(curved, 2);
}

TEST(CurveFitter, SegmentDirectionsOfEachKind)
{
    FittedPiece line;
    line.start = Point2(0, 0);
    line.end = Point2(0, 3);
    EXPECT_EQ(SegmentDirection(line), Point2(0, 1));
    EXPECT_EQ(SegmentStartDirection(line), Point2(0, 1));

    FittedPiece arc;
    arc.kind = FittedPiece::Arc;
    arc.centre = Point2(0, 0);
    arc.start = Point2(1, 0);
    arc.end = Point2(0, 1);
    // A positive sweep runs counter-clockwise: at (1, 0) the arc heads up, at (0, 1) it heads
    // left. Negating the sweep turns the start direction round.
    arc.sweep = Pi / 2;
    EXPECT_NEAR(SegmentStartDirection(arc).y, 1, 1e-6);
    EXPECT_NEAR(SegmentDirection(arc).x, -1, 1e-6);
    arc.sweep = -Pi / 2;
    EXPECT_NEAR(SegmentStartDirection(arc).y, -1, 1e-6);

    FittedPiece cubic;
    cubic.kind = FittedPiece::Cubic;
    cubic.start = Point2(0, 0);
    // With a control lying on its end point the usual difference is zero and has no direction.
    // Both fallbacks here give (2, 2), which normalises to about 0.707 in x and y.
    cubic.control1 = Point2(0, 0); // degenerate: falls back to control 2
    cubic.control2 = Point2(2, 2);
    cubic.end = Point2(2, 2); // degenerate at the end: falls back to control 1
    EXPECT_NEAR(SegmentStartDirection(cubic).x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(SegmentDirection(cubic).x, std::sqrt(0.5f), 1e-6);
}
