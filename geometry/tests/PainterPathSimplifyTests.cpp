/*
 * Checks that simplifying a painter path yields loops that do not cross themselves, cover what the
 * fill rule covers, and keep that rule. The results are split into subpath polygons, which are
 * then measured by area and searched for crossings.
 */
#include "geometry/PainterPathSimplify.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPolygonF>

namespace {

QList<QPolygonF> Subpaths(const QPainterPath& p)
{
    return p.toSubpathPolygons();
}

// Shoelace sum, signed by direction, so callers take the absolute value. A last point that repeats
// the first adds zero.
double Area(const QPolygonF& poly)
{
    double a = 0;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const QPointF& p = poly[i];
        const QPointF& q = poly[(i + 1) % poly.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return a / 2;
}

// Tests pairs of edges that are not neighbours. Meetings at an end of the first edge are let
// through, since loops may touch there.
bool SelfCrosses(const QPolygonF& poly)
{
    const qsizetype n = poly.size();
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const QLineF a(poly[i], poly[(i + 1) % n]);
            const QLineF b(poly[j], poly[(j + 1) % n]);
            QPointF at;
            if (a.intersects(b, &at) == QLineF::BoundedIntersection && at != a.p1() && at != a.p2())
                return true;
        }
    return false;
}

} // namespace

TEST(PainterPathSimplify, FigureEightBecomesTwoSimpleLoops)
{
    QPainterPath eight;
    eight.moveTo(0, 0);
    eight.lineTo(10, 10);
    eight.lineTo(10, 0);
    eight.lineTo(0, 10);
    eight.closeSubpath();
    // The two halves wind in opposite directions, +1 and -1, so both rules fill them. Each is a
    // triangle of base 10 and height 5, area 25.
    for (Qt::FillRule rule : { Qt::OddEvenFill, Qt::WindingFill }) {
        eight.setFillRule(rule);
        const QPainterPath out = SimplifyPainterPath(eight);
        EXPECT_EQ(out.fillRule(), rule);
        const QList<QPolygonF> loops = Subpaths(out);
        ASSERT_EQ(loops.size(), 2);
        for (const QPolygonF& loop : loops) {
            EXPECT_FALSE(SelfCrosses(loop));
            EXPECT_NEAR(std::abs(Area(loop)), 25.0, 1e-6);
            EXPECT_TRUE(loop.contains(QPointF(5, 5))) << "the loops meet at the crossing";
        }
    }
}

TEST(PainterPathSimplify, OverlapFollowsTheFillRule)
{
    QPainterPath squares;
    squares.addRect(0, 0, 10, 10);
    squares.addRect(5, 0, 10, 10);
    squares.setFillRule(Qt::WindingFill);
    // Both squares run the same way, so winding fill covers the overlap once.
    QList<QPolygonF> loops = Subpaths(SimplifyPainterPath(squares));
    ASSERT_EQ(loops.size(), 1);
    EXPECT_NEAR(std::abs(Area(loops[0])), 150.0, 1e-6);

    squares.setFillRule(Qt::OddEvenFill);
    loops = Subpaths(SimplifyPainterPath(squares));
    double total = 0;
    // The overlap of 5 x 10 is in both squares, so 200 - 2 * 50 = 100 remains, whatever the number
    // of loops.
    for (const QPolygonF& l : loops)
        total += std::abs(Area(l));
    EXPECT_NEAR(total, 100.0, 1e-6) << "the area covered twice is left out";
}

TEST(PainterPathSimplify, GridCurvesAndEmptyInput)
{
    QPainterPath tiny;
    // On a grid of 1/64, 0.01 is 0.64 steps and 0.02 is 1.28 steps. Both round to one step,
    // 0.015625.
    tiny.moveTo(0.01, 0.02);
    tiny.lineTo(10, 0);
    tiny.cubicTo(20, 5, 20, 10, 10, 10); // curves add nothing: the end point is not used
    tiny.lineTo(0, 10);
    tiny.closeSubpath();
    const QList<QPolygonF> loops = Subpaths(SimplifyPainterPath(tiny));
    ASSERT_EQ(loops.size(), 1);
    bool sawGridPoint = false;
    for (const QPointF& p : loops[0]) {
        // The curve itself bulges to x = 17.5, so a flattened curve would fail here.
        EXPECT_LE(p.x(), 10.0);
        if (p == QPointF(0.015625, 0.015625)) sawGridPoint = true;
    }
    EXPECT_TRUE(sawGridPoint);

    QPainterPath empty;
    empty.setFillRule(Qt::WindingFill);
    const QPainterPath out = SimplifyPainterPath(empty);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(out.fillRule(), Qt::WindingFill);
}
