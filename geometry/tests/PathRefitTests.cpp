/*
 * Checks two stages that turn points into paths: the assembly of fitted pieces into vertices and
 * prims, and the refit of an existing path. The assembly tests build lines, cubics and arcs by
 * hand and look at shared vertices, controls and flags. The refit tests start from polylines and
 * check the fitted result, along with the splitting into runs, resampling and smoothing. A flag of
 * 1 on a vertex stands for a smooth joint and 0 for a corner.
 */
#include "geometry/FreehandAssembly.h"
#include "geometry/PathRefit.h"

#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

FreehandPiece Line(const Point2& a, const Point2& b, bool corner = true)
{
    FreehandPiece p;
    p.kind = FittedPiece::Line;
    p.start = a;
    p.end = b;
    p.corner = corner;
    return p;
}

FreehandPiece Cubic(const Point2& a, const Point2& c1, const Point2& c2, const Point2& b)
{
    FreehandPiece p;
    p.kind = FittedPiece::Cubic;
    p.start = a;
    p.control1 = c1;
    p.control2 = c2;
    p.end = b;
    return p;
}

// Joins consecutive points with lines. A closed path gets one more prim from the last vertex back
// to the first, so the caller must not repeat the first point.
std::unique_ptr<PathShape> Polyline(const QList<Point2>& pts, bool closed)
{
    auto p = std::make_unique<PathShape>();
    for (const Point2& q : pts)
        p->AddVert(q);
    const int n = int(pts.size());
    for (int i = 0; i + 1 < n; ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    if (closed) p->AddPrim(Prim::Line, n - 1, 0);
    return p;
}

} // namespace

TEST(FreehandAssembly, ClosingNeedsMoreThanTwoNewVertices)
{
    PathShape one;
    appendFreehandPieces(one, { Line({ 0, 0 }, { 10, 0 }) }, true, true);
    EXPECT_EQ(2, one.verts().size());
    EXPECT_FALSE(one.IsClosed());

    PathShape two;
    // These pieces bring three vertices, the third on top of the first. That is enough to close:
    // the third is dropped and the second prim ends at vertex 0. The single line above brings just
    // two and stays open.
    appendFreehandPieces(two, { Line({ 0, 0 }, { 10, 0 }), Line({ 10, 0 }, { 0, 0 }) }, true, false);
    EXPECT_EQ(2, two.verts().size());
    ASSERT_EQ(2, two.prims().size());
    EXPECT_EQ(0, two.prims()[1].p1);

    PathShape empty;
    appendFreehandPieces(empty, {}, true, true);
    EXPECT_TRUE(empty.verts().isEmpty());
}

TEST(FreehandAssembly, ClosingKeepsTheIncomingControlAndFlags)
{
    PathShape p;
    QList<FreehandPiece> pieces { Line({ 0, 0 }, { 10, 0 }), Line({ 10, 0 }, { 10, 10 }, false),
        Cubic({ 10, 10 }, { 5, 15 }, { -5, 5 }, { 0, 0 }) };
    pieces[2].corner = 1;
    appendFreehandPieces(p, pieces, true, true);
    ASSERT_EQ(3, p.verts().size());
    ASSERT_EQ(3, p.prims().size());
    // The cubic ends on the dropped closing vertex, so its second control has to move to vertex 0.
    // Otherwise the shape of the last curve would be lost.
    EXPECT_EQ(Point2(-5, 5), p.verts()[0].c1);
    // The first and the last piece both have corner set, yet the closing joint comes out smooth in
    // this call.
    EXPECT_EQ(1, p.verts()[0].flags);
    EXPECT_EQ(1, p.verts()[1].flags); // the second piece continues smoothly
    EXPECT_EQ(0, p.verts()[2].flags);
    EXPECT_EQ(Point2(5, 15), p.verts()[2].c0);
    EXPECT_EQ(Prim::Bezier, p.prims()[2].type);
    EXPECT_EQ(0, p.prims()[2].p1);
}

TEST(FreehandAssembly, ArcEndsExactlyOnItsEndPoint)
{
    FreehandPiece arc;
    arc.kind = FittedPiece::Arc;
    arc.start = Point2(10, 0);
    // Working out the end from the centre, radius and sweep gives a y slightly different from
    // 0.00001. The stored end must win, so that a following piece can meet it exactly.
    arc.end = Point2(-10, 0.00001f);
    arc.centre = Point2(0, 0);
    arc.radius = 10;
    arc.startAngle = 0;
    arc.sweep = float(M_PI);
    PathShape p;
    appendFreehandPieces(p, { arc }, false, false);
    // The half turn has to be split into at least two curves for vertex 1 to be an inner joint.
    ASSERT_GE(p.prims().size(), 2);
    EXPECT_EQ(arc.end, p.verts().last().pos);
    EXPECT_EQ(1, p.verts()[1].flags); // inner joint of the arc
}

TEST(FreehandAssembly, DistinctPoints)
{
    QList<DPoint2> list;
    appendDistinctPoint(list, DPoint2(1, 1));
    EXPECT_EQ(1, list.size());
    // The distances are roots because the limit is on the squared distance: 1e-9 still counts as
    // the same point, 1e-7 as a new one.
    appendDistinctPoint(list, DPoint2(1 + std::sqrt(1e-9), 1));
    EXPECT_EQ(1, list.size());
    appendDistinctPoint(list, DPoint2(1 + std::sqrt(1e-7), 1));
    EXPECT_EQ(2, list.size());
}

TEST(PathRefit, StraightLineAndRefusals)
{
    auto line = Polyline({ { 0, 0 }, { 10, 0 } }, false);
    RefitSettings s;
    s.tolerance = 0.01f;
    std::unique_ptr<PathShape> r(RefitPath(line.get(), s));
    ASSERT_TRUE(r);
    EXPECT_EQ(2, r->verts().size());
    ASSERT_EQ(1, r->prims().size());
    EXPECT_EQ(Prim::Line, r->prims()[0].type);

    EXPECT_EQ(nullptr, RefitPath(nullptr, s));
    PathShape empty;
    EXPECT_EQ(nullptr, RefitPath(&empty, s));
    s.tolerance = 0;
    EXPECT_EQ(nullptr, RefitPath(line.get(), s));
}

TEST(PathRefit, SquareStartsAtACorner)
{
    auto square = Polyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    RefitSettings s;
    s.tolerance = 0.01f;
    std::unique_ptr<PathShape> r(RefitPath(square.get(), s));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsClosed());
    // A fit that started part way along a side would cut that side in two and leave a fifth
    // vertex.
    ASSERT_EQ(4, r->verts().size());
    for (const Vert& v : r->verts()) {
        EXPECT_EQ(0, v.flags);
        EXPECT_TRUE(std::fabs(v.pos.x) < 1e-3 || std::fabs(v.pos.x - 10) < 1e-3);
        EXPECT_TRUE(std::fabs(v.pos.y) < 1e-3 || std::fabs(v.pos.y - 10) < 1e-3);
    }
}

TEST(PathRefit, DenseCircleBecomesAFewCurvesWithASmoothClosure)
{
    QList<Point2> pts;
    for (int i = 0; i < 360; ++i) {
        const double a = i * M_PI / 180.0;
        // One-degree steps on radius 20 leave the true circle by less than 0.001, so the polygon's
        // own error is small beside the tolerance of 0.01.
        pts.append(Point2(float(20 * std::cos(a)), float(20 * std::sin(a))));
    }
    auto circle = Polyline(pts, true);
    RefitSettings s;
    s.tolerance = 0.01f;
    std::unique_ptr<PathShape> r(RefitPath(circle.get(), s));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsClosed());
    EXPECT_LE(r->prims().size(), 16);
    EXPECT_GE(r->prims().size(), 2);
    // The closure is a joint like the others and must not show as a corner where the run happened
    // to start.
    EXPECT_EQ(1, r->verts()[0].flags);
    for (const Prim& p : r->prims())
        EXPECT_EQ(Prim::Bezier, p.type);
    for (const Vert& v : r->verts())
        EXPECT_NEAR(20.0f, v.pos.Length(), 0.02f);
}

TEST(PathRefit, PolylinesOfRuns)
{
    // A closed run of three points stays open.
    auto tri = Polyline({ { 0, 0 }, { 1, 0 } }, false);
    // The run goes from vertex 0 to 1 and back, three points that enclose nothing.
    tri->AddPrim(Prim::Line, 1, 0);
    const QList<FitPolyline> small = PathToPolylines(*tri, 1.0f);
    ASSERT_EQ(1, small.size());
    EXPECT_FALSE(small[0].closed);

    // Two separate runs fit on their own into one path.
    auto two = Polyline({ { 0, 0 }, { 10, 0 } }, false);
    two->AddVert(Point2(0, 5));
    two->AddVert(Point2(10, 5));
    two->AddPrim(Prim::Line, 2, 3);
    EXPECT_EQ(2, PathToPolylines(*two, 0.01f).size());
    RefitSettings s;
    s.tolerance = 0.01f;
    std::unique_ptr<PathShape> r(RefitPath(two.get(), s));
    ASSERT_TRUE(r);
    EXPECT_EQ(2, r->prims().size());
    // The second run must start at a vertex of its own, or the gap between the runs would be
    // bridged.
    EXPECT_NE(r->prims()[0].p1, r->prims()[1].p0);
}

TEST(PathRefit, ResampleAndSmooth)
{
    FitPolyline p;
    p.points = { { 0, 0 }, { 10, 0 } };
    const QList<Point2> r = ResamplePolyline(p, 1.0f);
    ASSERT_EQ(11, r.size());
    EXPECT_EQ(Point2(10, 0), r.last());
    EXPECT_NEAR(5.0f, r[5].x, 1e-5);

    FitPolyline noisy;
    for (int i = 0; i <= 20; ++i)
        noisy.points.append(Point2(float(i), (i % 2) ? 0.2f : -0.2f));
    const Point2 first = noisy.points.first(), last = noisy.points.last();
    SmoothPolyline(noisy, 2, false);
    EXPECT_EQ(first, noisy.points.first());
    EXPECT_EQ(last, noisy.points.last());
    // This point started at y = -0.2, so smoothing has to take away more than half of the zigzag
    // while the ends stay put.
    EXPECT_LT(std::fabs(noisy.points[10].y), 0.1f);

    RefitSettings s;
    s.tolerance = 0.05f;
    s.smoothing = 2.0f;
    auto path = Polyline(noisy.points, false);
    std::unique_ptr<PathShape> fit(RefitPath(path.get(), s));
    ASSERT_TRUE(fit);
    EXPECT_EQ(first, fit->verts().first().pos);
}
