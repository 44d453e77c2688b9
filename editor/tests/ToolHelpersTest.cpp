/*
 * Checks free helper functions used by the tools: curve flattening, the gap between segments, the
 * order for deleting nodes, shape classification and the axis constraint. There is no fixture, as
 * the helpers get what they need through their arguments. The curve functions add points to a list
 * passed in, so it is cleared between calls.
 */
#include "editor/ToolHelpers.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/RectShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(FlattenCubic, StraightCurveGivesItsMidpointOrItsQuarters)
{
    // Control points at the thirds: the curve is its chord, B(t) = chord(t).
    const QPointF a(0, 0), c1(1, 0), c2(2, 0), b(3, 0);
    QList<QPointF> out;
    FlattenCubic(a, c1, c2, b, 5.0f, out); // chord squared 9 <= 2 x 5
    // Just the interior point is returned; the curve's two ends are not in the list.
    ASSERT_EQ(out.size(), 1);
    EXPECT_DOUBLE_EQ(out[0].x(), 1.5);

    out.clear();
    FlattenCubic(a, c1, c2, b, 1.0f, out); // a long chord is halved once
    ASSERT_EQ(out.size(), 3);
    EXPECT_DOUBLE_EQ(out[0].x(), 0.75);
    EXPECT_DOUBLE_EQ(out[1].x(), 1.5);
    EXPECT_DOUBLE_EQ(out[2].x(), 2.25);
}

TEST(FlattenCubic, CurvedSegmentsAreFlatWithinTheTolerance)
{
    QList<QPointF> out;
    // At t = 0.5 this curve is at ((0 + 0 + 30 + 10) / 8, (0 + 30 + 30 + 0) / 8) = (5, 7.5). The
    // values are exact in floating point, so the check below can use equality.
    FlattenCubic(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.01f, out);
    ASSERT_GT(out.size(), 8);
    EXPECT_TRUE(std::is_sorted(
        out.cbegin(), out.cend(), [](const QPointF& p, const QPointF& q) { return p.x() < q.x(); }));
    EXPECT_TRUE(std::any_of(out.cbegin(), out.cend(), [](const QPointF& p) { return p == QPointF(5, 7.5); }))
        << "the curve's point at 0.5";
}

TEST(FlattenCubic, UnresolvedHalvesAddNothing)
{
    // A zero tolerance never becomes flat: ten levels down the halves give
    // up without a point, only the midpoints above them remain.
    QList<QPointF> out;
    FlattenCubic(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.0f, out);
    // Each level doubles the number of midpoints: 1 + 2 + 4 + ... + 512 = 1023 over ten levels.
    EXPECT_EQ(out.size(), 1023);
}

TEST(SampleCubicWithParameter, KeepsTheParameterOfEverySample)
{
    QList<CurveSample> out;
    SampleCubicWithParameter(
        Point2(0, 0), Point2(0, 10), Point2(10, 10), Point2(10, 0), 0.0004f, true, 0, 1, out);
    ASSERT_GT(out.size(), 16);
    for (int i = 1; i < out.size(); ++i)
        EXPECT_LT(out[i - 1].t, out[i].t);
    // Halving the range from 0 to 1 gives exactly 0.5 in float, so the comparison needs no
    // tolerance.
    EXPECT_TRUE(std::any_of(
        out.cbegin(), out.cend(), [](const CurveSample& c) { return c.t == 0.5f && c.x == 5.0f; }));

    // Backwards from 1 to 0 the parameters fall.
    out.clear();
    // The control points are reversed together with the range, so the same curve is walked from
    // its other end while each sample keeps the parameter it has on the forward curve.
    SampleCubicWithParameter(
        Point2(10, 0), Point2(10, 10), Point2(0, 10), Point2(0, 0), 0.0004f, true, 1, 0, out);
    EXPECT_GT(out.first().t, out.last().t);
}

TEST(SampleCubicWithParameter, FirstCallLooksAtTheControlPoints)
{
    // An S curve whose midpoint is its chord's: flat by the midpoint test
    // alone, but its control points lie far off the chord.
    QList<CurveSample> out;
    // The midpoint is ((0 + 9 + 21 + 10) / 8, (0 + 9 - 9 + 0) / 8) = (5, 0), right on the chord.
    // With the flag false the sampling stops after this one point.
    SampleCubicWithParameter(
        Point2(0, 0), Point2(3, 3), Point2(7, -3), Point2(10, 0), 0.0004f, false, 0, 1, out);
    EXPECT_EQ(out.size(), 1);
    out.clear();
    // With the flag true the control points are examined as well, so the curve is split although
    // its midpoint looks flat.
    SampleCubicWithParameter(
        Point2(0, 0), Point2(3, 3), Point2(7, -3), Point2(10, 0), 0.0004f, true, 0, 1, out);
    EXPECT_GT(out.size(), 3);
}

TEST(SegmentGap, SmallestEndDistance)
{
    EXPECT_FLOAT_EQ(SegmentGap(Point2(0, 0), Point2(10, 0), Point2(5, 2), Point2(5, 7)), 2.0f);
    // The nearest pair here is two ends, (1, 0) and (4, 0), 3 apart. In the first case the end (5,
    // 2) is instead measured to the inside of the other segment, giving 2.
    EXPECT_FLOAT_EQ(SegmentGap(Point2(0, 0), Point2(1, 0), Point2(4, 4), Point2(4, 0)), 3.0f);
    EXPECT_FLOAT_EQ(SegmentGap(Point2(0, 0), Point2(10, 0), Point2(3, 0), Point2(3, 5)), 0.0f);
}

TEST(NodeDeletionOrder, GroupsByShapeHighestIndexFirst)
{
    PathShape a, b;
    QList<NodeRecord> nodes = { { &a, 1 }, { &b, 4 }, { &a, 7 }, { &b, 2 }, { &a, 3 } };
    // Deleting the highest index first keeps the lower indices of that shape valid. The expected
    // runs are 7, 3, 1 for one shape and 4, 2 for the other.
    std::stable_sort(nodes.begin(), nodes.end(), NodeDeletionOrder);
    // Each shape's records together, descending.
    for (int i = 1; i < nodes.size(); ++i) {
        if (nodes[i].shape == nodes[i - 1].shape) {
            EXPECT_GT(nodes[i - 1].node, nodes[i].node);
        }
    }
    int changes = 0;
    for (int i = 1; i < nodes.size(); ++i)
        changes += nodes[i].shape != nodes[i - 1].shape;
    // One change of shape means two unbroken runs. Which shape comes first is left open.
    EXPECT_EQ(changes, 1);
    // A sort comparator must answer false for equal records, or the standard sort has undefined
    // behaviour.
    EXPECT_FALSE(NodeDeletionOrder({ &a, 3 }, { &a, 3 }));
}

// A stand-in that answers any type.
class TypedShape : public RectShape
{
public:
    explicit TypedShape(ShapeType t)
        : type(t)
    {
    }
    ShapeType GetType() const override { return type; }
    ShapeType type;
};

TEST(IsPlainVectorShape, RasterModelGroupAndArrayAreNot)
{
    for (int t = 0; t <= 12; ++t) {
        // The object is a RectShape in each pass and differs just in what GetType returns, so that
        // value alone decides the result.
        TypedShape s { ShapeType(t) };
        const bool plain = t != 7 && t != 10 && t != 11 && t != 12;
        EXPECT_EQ(IsPlainVectorShape(&s), plain) << t;
    }
    EXPECT_FALSE(IsPlainVectorShape(nullptr));
}

TEST(ConstrainToAxes, NearestAxisOrDiagonal)
{
    // Near an axis the smaller component is dropped: (10, 1) becomes (10, 0). Near a diagonal the
    // length is kept: (-3, 4) has length 5, and 5 / sqrt(2) = 3.5355 goes to each component with
    // its sign.
    const struct
    {
        Point2 in, out;
    } cases[] = {
        { { 10, 1 }, { 10, 0 } },
        { { -10, 3 }, { -10, 0 } },
        { { 1, -10 }, { 0, -10 } },
        { { 10, 9 }, { 9.5131483f, 9.5131483f } },
        { { -3, 4 }, { -3.5355349f, 3.5355349f } },
    };
    for (const auto& c : cases) {
        const Point2 r = ConstrainToAxes(c.in);
        EXPECT_NEAR(r.x, c.out.x, 1e-4f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(r.y, c.out.y, 1e-4f) << c.in.x << "," << c.in.y;
    }
}

} // namespace
