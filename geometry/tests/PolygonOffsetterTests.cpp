/*
 * Checks PolygonOffsetter on shapes whose offset outline, area or distance from the source can be
 * computed independently. A test adds paths with a join and an end type, then calls Execute, which
 * fills the output rings and a list of arc centres. Output points carry a source tag and an arc
 * index in Z, and a non-negative arc index selects an entry in that list. Added paths stay in the
 * offsetter between Execute calls, so several tests run the same input with different deltas or
 * angles. Progress callbacks are used to cancel a run or to start another offset inside it.
 */
#include "geometry/PolygonOffsetter.h"

#include "geometry/ClipperUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace ClipperLib;

namespace {

// Passed as the direction angle when the offset should be the same all round; an angle such as 45
// narrows the result instead.
constexpr double NoDirection = 9.0e9;

// With l < r and t < b the ring has positive Area; the tests reverse it where they need the other
// orientation.
Path Box(cInt l, cInt t, cInt r, cInt b)
{
    return Path { { l, t }, { r, t }, { r, b }, { l, b } };
}

// Area is signed, so holes, which run opposite to outer rings, subtract from the sum.
double TotalArea(const Paths& ps)
{
    double a = 0;
    for (const Path& p : ps)
        a += Area(p);
    return a;
}

// Compares rings whatever their starting vertex or orientation, by trying each rotation of got
// against want. The arguments are copies because want may be reversed. Two empty rings give false,
// as there is no rotation to try.
bool SameRing(Path got, Path want)
{
    if (got.size() != want.size()) return false;
    if (Area(got) * Area(want) < 0) std::reverse(want.begin(), want.end());
    for (std::size_t s = 0; s < got.size(); ++s) {
        bool all = true;
        for (std::size_t i = 0; i < got.size() && all; ++i)
            all = got[(i + s) % got.size()] == want[i];
        if (all) return true;
    }
    return false;
}

class Cancel : public progress_cb
{
public:
    // Returning true asks the running operation to stop; the count shows how often it was asked.
    bool Report(double) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

} // namespace

TEST(PolygonOffsetter, RoundSinglePointBecomesPolygonOnOneArc)
{
    struct Case
    {
        double delta;
        double tolerance;
        std::size_t vertices;
    };
    // Equal steps, as many as the tolerance needs (the next whole number up).
    const Case cases[] = { { 100, 0.25, 45 }, { 2048, 0.25, 202 }, { 2048, 0, 450 } };
    for (const Case& k : cases) {
        PolygonOffsetter off(2.0, k.tolerance);
        // The point carries source tag 9 and arc index -1. The output has to keep the tag but
        // replace the index with 0, the position of its centre in the list.
        off.AddPath(Path { IntPoint(500, 700, IntPoint::MakeZ(9, -1)) }, Round, OpenRound);
        Paths out;
        Path centres;
        off.Execute(out, centres, k.delta, NoDirection);
        ASSERT_EQ(1u, out.size()) << k.delta;
        // the clean-up union drops vertices that rounding made collinear, which happens
        // only on the large circles
        if (k.delta < 1000)
            EXPECT_EQ(k.vertices, out[0].size());
        else
            EXPECT_LE(out[0].size(), k.vertices);
        // Sets a floor on what the clean-up may drop: for 45 expected vertices, more than 30 must
        // remain.
        EXPECT_GT(out[0].size(), k.vertices * 2 / 3) << k.delta << " " << k.tolerance;
        ASSERT_EQ(1u, centres.size());
        EXPECT_EQ(IntPoint(500, 700), centres[0]);
        for (const IntPoint& p : out[0]) {
            EXPECT_EQ(0, p.ArcIndex());
            EXPECT_EQ(9, p.SourceTag());
            // Circumscribed: no vertex inside the circle, none beyond it by more than the tolerance.
            const double r = std::hypot(double(p.X - 500), double(p.Y - 700));
            // Rounding shifts a point by up to 0.5 on each axis, at most hypot(0.5, 0.5) = 0.707
            // in all, hence the 0.71 of slack.
            EXPECT_GE(r, k.delta - 0.71);
            EXPECT_LE(r, k.delta + (k.tolerance > 0 ? k.tolerance : 0.05 * 2048) + 0.71);
        }
        // Every edge touches the circle from outside.
        for (std::size_t i = 0; i < out[0].size(); ++i) {
            const IntPoint& a = out[0][i];
            const IntPoint& b = out[0][(i + 1) % out[0].size()];
            const double mx = (a.X + b.X) / 2.0 - 500, my = (a.Y + b.Y) / 2.0 - 700;
            EXPECT_GE(std::hypot(mx, my), k.delta - 0.71) << k.delta << " edge " << i;
        }
    }
}

TEST(PolygonOffsetter, DirectionAngleFlattensSinglePoint)
{
    PolygonOffsetter off;
    off.AddPath(Path { { 0, 0 } }, Round, OpenRound);
    Paths out;
    Path centres;
    // At 45 degrees a lone point has no extent left and gives no ring. An angle of 1000 does not
    // limit anything, so the second call returns the full 45-sided circle.
    off.Execute(out, centres, 100, 45);
    EXPECT_TRUE(out.empty());
    off.Execute(out, centres, 100, 1000);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(45u, out[0].size());
}

TEST(PolygonOffsetter, OpenButtLineAndDirectionDiamond)
{
    const Path line { { 0, 0 }, { 100, 0 }, { 200, 0 } };
    PolygonOffsetter off;
    off.AddPath(line, Square, OpenButt);
    Paths out;
    Path centres;
    off.Execute(out, centres, 10, NoDirection);
    ASSERT_EQ(1u, out.size());
    // The middle point (100, 0) lies on a straight run and must leave no vertex behind, since
    // SameRing also compares the counts.
    EXPECT_TRUE(SameRing(out[0], Box(0, -10, 200, 10)));
    off.Execute(out, centres, 10, 45);
    ASSERT_EQ(1u, out.size());
    // With the angle, the width shrinks to nothing at both ends and keeps the full 10 on each side
    // only at the middle vertex.
    EXPECT_TRUE(SameRing(out[0], Path { { 0, 0 }, { 100, -10 }, { 200, 0 }, { 100, 10 } }));
    EXPECT_TRUE(centres.empty());
}

TEST(PolygonOffsetter, MiterLimitThreshold)
{
    // The mitre of a right angle reaches 1.414 times delta. That is below 2.0 but above 1.2, and
    // the corner is expected to stay sharp for both limits.
    for (double limit : { 2.0, 1.2 }) {
        PolygonOffsetter off(limit, 0.25);
        off.AddPath(Box(0, 0, 100, 100), Miter, ClosedPolygon);
        Paths out;
        Path centres;
        off.Execute(out, centres, 10, NoDirection);
        ASSERT_EQ(1u, out.size());
        EXPECT_TRUE(SameRing(out[0], Box(-10, -10, 110, 110))) << limit;
    }
}

TEST(PolygonOffsetter, GrowAndShrinkBySignAndOrientation)
{
    // the outer square is given clockwise: orientations are fixed before offsetting
    Path outer = Box(0, 0, 100, 100);
    std::reverse(outer.begin(), outer.end());
    Path hole = Box(40, 40, 60, 60);
    PolygonOffsetter off;
    off.AddPath(outer, Miter, ClosedPolygon);
    off.AddPath(hole, Miter, ClosedPolygon);
    Paths out;
    Path centres;
    // Growing by 5 widens the outer square from 100 to 110 and narrows the hole from 20 to 10.
    // Shrinking does the reverse, giving 90 and 30.
    off.Execute(out, centres, 5, NoDirection);
    EXPECT_DOUBLE_EQ(110.0 * 110 - 10 * 10, TotalArea(out));
    off.Execute(out, centres, -5, NoDirection);
    EXPECT_DOUBLE_EQ(90.0 * 90 - 30 * 30, TotalArea(out));
}

TEST(PolygonOffsetter, VanishingShrinkAndZeroDelta)
{
    PolygonOffsetter off;
    off.AddPath(Box(0, 0, 10, 10), Round, ClosedPolygon);
    Paths out;
    Path centres;
    // Moving each side in by 6 needs a width of more than 12, and the box has 10.
    off.Execute(out, centres, -6, NoDirection);
    EXPECT_TRUE(out.empty());

    off.Clear();
    off.AddPath(Box(0, 0, 10, 10), Square, ClosedPolygon);
    off.AddPath(Box(5, 0, 15, 10), Square, ClosedPolygon);
    off.AddPath(Path { { 0, 50 }, { 100, 50 } }, Square, OpenButt);
    off.AddPath(Box(50, 50, 60, 60), Square, ClosedLine);
    off.Execute(out, centres, 0, NoDirection);
    // A zero delta still merges closed polygons: the boxes overlap from x 5 to 10 and form one 15
    // by 10 ring of area 150. The open line and the closed line have no width and add nothing.
    ASSERT_EQ(1u, out.size());
    EXPECT_DOUBLE_EQ(150, TotalArea(out));
}

TEST(PolygonOffsetter, DegenerateInputsAreDropped)
{
    PolygonOffsetter off;
    off.AddPath(Path {}, Round, ClosedPolygon);
    // The last point repeats the first, which leaves two distinct points and no area. The path
    // below collapses to a single point, which as a closed polygon yields nothing, whereas an open
    // round one would give a circle.
    off.AddPath(Path { { 0, 0 }, { 10, 10 }, { 0, 0 } }, Round, ClosedPolygon);
    off.AddPath(Path { { 3, 3 }, { 3, 3 }, { 3, 3 } }, Round, ClosedPolygon);
    Paths out;
    Path centres;
    off.Execute(out, centres, 10, NoDirection);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(centres.empty());
}

TEST(PolygonOffsetter, RoundJoinsCarryArcCentresAndSourceTags)
{
    Path tri { { 0, 0 }, { 1000, 0 }, { 0, 1000 } };
    // Tags 10 to 12 follow the vertex index, so subtracting 10 from an output tag finds the corner
    // it came from.
    for (int i = 0; i < 3; ++i)
        tri[i].Z = IntPoint::MakeZ(10 + i, -1);
    PolygonOffsetter off(2.0, 0.25);
    off.AddPath(tri, Round, ClosedPolygon);
    Paths out;
    Path centres;
    off.Execute(out, centres, 50, NoDirection);
    ASSERT_EQ(1u, out.size());
    ASSERT_EQ(3u, centres.size());
    int onArcs = 0;
    for (const IntPoint& p : out[0]) {
        EXPECT_GE(p.SourceTag(), 10);
        EXPECT_LE(p.SourceTag(), 12);
        // A negative arc index marks a point that lies on no arc and so has no centre to look up.
        if (p.ArcIndex() < 0) continue;
        ++onArcs;
        ASSERT_LT(p.ArcIndex(), 3);
        const IntPoint& c = centres[p.ArcIndex()];
        // The allowed 1.0 covers the arc tolerance of 0.25 plus about 0.71 of rounding.
        EXPECT_NEAR(50, std::hypot(double(p.X - c.X), double(p.Y - c.Y)), 1.0);
        // the centre is the input vertex whose tag the arc carries
        EXPECT_EQ(tri[p.SourceTag() - 10], c);
    }
    EXPECT_GT(onArcs, 10);
}

TEST(PolygonOffsetter, OpenLineEndsAndClosedLine)
{
    struct Case
    {
        EndType end;
        double area;
        double tolerance;
    };
    const double pi = 3.14159265358979;
    // Square ends lengthen the 200 line by 10 at each end, and two round ends add up to one circle
    // of radius 10. A 14-gon around that circle has an area of about 319.5 against 314.2, well
    // within the 12 allowed.
    const Case cases[] = { { OpenButt, 200 * 20, 0 }, { OpenSquare, 220 * 20, 0 },
        { OpenRound, 200 * 20 + pi * 100, 12 } }; // the round ends are a 14-gon
    for (const Case& k : cases) {
        PolygonOffsetter off;
        off.AddPath(Path { { 0, 0 }, { 200, 0 } }, Round, k.end);
        Paths out;
        Path centres;
        off.Execute(out, centres, 10, NoDirection);
        ASSERT_EQ(1u, out.size()) << k.end;
        EXPECT_NEAR(k.area, TotalArea(out), k.tolerance) << k.end;
    }
    // a closed line becomes a frame: outer and inner ring
    PolygonOffsetter off;
    off.AddPath(Box(0, 0, 100, 100), Miter, ClosedLine);
    Paths out;
    Path centres;
    off.Execute(out, centres, 5, NoDirection);
    ASSERT_EQ(2u, out.size());
    // The inner ring counts as negative, so the sum is 12100 - 8100 = 4000.
    EXPECT_DOUBLE_EQ(110.0 * 110 - 90 * 90, TotalArea(out));
}

TEST(PolygonOffsetter, CancelledCleanUpKeepsArcCentres)
{
    PolygonOffsetter off;
    off.AddPath(Path { { 0, 0 }, { 100, 0 }, { 50, 80 } }, Round, ClosedPolygon);
    off.AddPath(Path { { 0, 300 }, { 100, 300 }, { 50, 380 } }, Round, ClosedPolygon);
    Cancel cancel;
    off.ProgressCallback = &cancel;
    // Starts with a ring in the output to show that a cancelled run empties it rather than leaving
    // old content.
    Paths out { Box(0, 0, 1, 1) };
    Path centres;
    off.Execute(out, centres, 10, NoDirection);
    EXPECT_TRUE(out.empty());
    // Two triangles with three rounded corners each give six centres, which are there even though
    // the rings were discarded.
    EXPECT_EQ(6u, centres.size());
    EXPECT_EQ(1, cancel.calls);
    off.ProgressCallback = nullptr;
    off.Execute(out, centres, 10, NoDirection);
    EXPECT_EQ(2u, out.size());
}

namespace {

// Runs a given function from inside the first progress report, while the outer operation is still
// under way.
class Nested : public progress_cb
{
public:
    explicit Nested(std::function<void()> f)
        : m_f(std::move(f))
    {
    }
    bool Report(double) override
    {
        // The flag is set only after the function returns, so the function must not report to this
        // same object, or it would call itself again. Shrunk avoids this by leaving its inner call
        // without a callback.
        if (!ran) m_f();
        ran = true;
        // False lets the outer operation carry on to its end.
        return false;
    }
    bool ran = false;

private:
    std::function<void()> m_f;
};

// Uses a new offsetter per call, so results can only affect each other through state kept outside
// it. The sign of delta is passed on as it is: negative shrinks, positive grows.
Paths Shrunk(const Path& p, double delta, progress_cb* progress = nullptr)
{
    PolygonOffsetter off(2.0, 2.0);
    off.ProgressCallback = progress;
    off.AddPath(p, Round, ClosedPolygon);
    Paths out;
    Path centres;
    off.Execute(out, centres, delta, NoDirection);
    return out;
}

} // namespace

// Each thread cleans raw outlines on a clipper it keeps. An offset started from
// the progress callback of another, on the same thread, and an offset after
// one that failed, still give what they give on their own.
TEST(PolygonOffsetter, NestedAndFollowingOffsetsMatchOffsetsOnTheirOwn)
{
    const Path star { { 0, 0 }, { 400, 150 }, { 800, 0 }, { 650, 400 }, { 800, 800 }, { 400, 650 },
        { 0, 800 }, { 150, 400 } };
    const Path box = Box(0, 0, 1000, 600);
    // Reference results, taken before any nesting or failure; the later runs must equal them
    // exactly, point for point.
    const Paths starAlone = Shrunk(star, -60);
    const Paths boxAlone = Shrunk(box, -100);
    ASSERT_EQ(1u, starAlone.size());
    ASSERT_EQ(1u, boxAlone.size());

    // Filled through the reference captured by the lambda, so it has to be declared before the
    // callback and outlive the outer run.
    Paths inner;
    Nested nested([&] { inner = Shrunk(box, -100); });
    EXPECT_EQ(starAlone, Shrunk(star, -60, &nested));
    EXPECT_TRUE(nested.ran);
    EXPECT_EQ(boxAlone, inner);

    // This is 2 to the power 62, which still fits a signed 64-bit integer, so the failure comes
    // from the range check and not from overflow in the literal.
    const cInt huge = 4611686018427387904LL; // outside the clipper's range
    EXPECT_THROW(Shrunk(Path { { 0, 0 }, { huge, 0 }, { 0, huge } }, 10), clipperException);
    // The exception must not leave anything behind that changes the next offset on this thread.
    EXPECT_EQ(starAlone, Shrunk(star, -60));
}

// Round joins bulge outward, never inward: every vertex and every point of
// every edge keeps the offset distance from the source, over corner angles
// from sharp to nearly straight, growing a convex corner and shrinking past
// a reflex one, and the bulge stays within the arc tolerance.
TEST(PolygonOffsetter, RoundJoinsNeverComeNearerTheSourceThanTheDistance)
{
    const double tolerance = 4.0;
    for (const double degrees : { 30.0, 60.0, 90.0, 120.0, 150.0, 170.0, 179.0 }) {
        for (const double delta : { 1024.0, 3251.0, 6144.0 }) {
            for (const bool grow : { true, false }) {
                SCOPED_TRACE(
                    testing::Message() << degrees << " degrees, delta " << delta << (grow ? " out" : " in"));
                const double a = degrees * M_PI / 180.0;
                // A wedge grown outward rounds its sharp corner; a notch in a
                // square, shrunk, rounds round its reflex tip.
                Path source;
                if (grow) {
                    source = { { 0, 0 }, { 100000, 0 },
                        { cInt(std::lround(100000 * std::cos(a))),
                            cInt(std::lround(100000 * std::sin(a))) } };
                } else {
                    // Half the notch's width over its depth is tan(a / 2), so its walls meet at
                    // the angle a. At 90 degrees the depth is 20000 and the tip lies at y 80000;
                    // at 179 degrees it is only about 175 deep.
                    const double w = 20000, h = w / std::tan(a / 2);
                    source = { { -100000, -100000 }, { 100000, -100000 }, { 100000, 100000 },
                        { cInt(w), 100000 }, { 0, cInt(std::lround(100000 - h)) }, { cInt(-w), 100000 },
                        { -100000, 100000 } };
                }
                PolygonOffsetter off(2.0, tolerance);
                off.AddPath(source, Round, ClosedPolygon);
                Paths out;
                Path centres;
                off.Execute(out, centres, grow ? delta : -delta, NoDirection);
                ASSERT_EQ(1u, out.size());
                // Unsigned distance from a point to the nearest source edge, so one check serves
                // both growing and shrinking. The modulo includes the closing edge.
                auto distance = [&](double x, double y) {
                    double best = 1e300;
                    for (std::size_t i = 0; i < source.size(); ++i) {
                        const IntPoint& p = source[i];
                        const IntPoint& q = source[(i + 1) % source.size()];
                        const double dx = double(q.X - p.X), dy = double(q.Y - p.Y);
                        // Clamping to 0..1 measures to the end vertex when the foot of the
                        // perpendicular falls off the edge. Neighbouring source points must
                        // differ, because the squared edge length is the divisor.
                        const double t
                            = std::clamp(((x - p.X) * dx + (y - p.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                        best = std::min(best, std::hypot(p.X + t * dx - x, p.Y + t * dy - y));
                    }
                    return best;
                };
                double nearest = 1e300, farthest = 0;
                const Path& ring = out[0];
                for (std::size_t i = 0; i < ring.size(); ++i) {
                    const IntPoint& p = ring[i];
                    const IntPoint& q = ring[(i + 1) % ring.size()];
                    // Samples 0 and 16 are the edge's ends and the others lie between. An edge
                    // that cuts across the arc comes closest to the source between its ends, so
                    // testing vertices alone would miss it.
                    for (int s = 0; s <= 16; ++s) {
                        const double x = p.X + (q.X - p.X) * s / 16.0, y = p.Y + (q.Y - p.Y) * s / 16.0;
                        const double d = distance(x, y);
                        nearest = std::min(nearest, d);
                        // The upper limit applies to edges that start on an arc, where the bulge
                        // occurs; the lower limit covers the whole ring.
                        if (p.ArcIndex() >= 0) farthest = std::max(farthest, d);
                    }
                }
                // Rounding to the grid moves a point by at most half a unit each way.
                EXPECT_GE(nearest, delta - 0.71);
                EXPECT_LE(farthest, delta + tolerance + 0.71);
            }
        }
    }
}
