#include "editor/tests/ToolTestSupport.h"

#include "editor/PrimitiveHits.h"

namespace {

using PrimitiveHits = ToolFixture;

TEST_F(PrimitiveHits, NearestPrimitiveWithinTheTolerance)
{
    // A square 0..10 with one curved side, moved by a group-free transform.
    auto* p = new PathShape;
    p->Verts.Replace(
        { Vert(Point2(0, 0)), Vert(Point2(10, 0)), Vert(Point2(10, 10), Point2(7, 14), Point2(10, 10)),
            Vert(Point2(0, 10), Point2(0, 10), Point2(3, 14)) });
    p->AddPrim(Prim::Line, 0, 1);
    p->AddPrim(Prim::Line, 1, 2);
    p->AddPrim(Prim::Bezier, 2, 3);
    p->AddPrim(Prim::Line, 3, 0);
    p->Transform = Matrix2(Point2(100, 0));
    Add(p);

    PrimitiveHit hit;
    float tolerance = 1.0f;
    ASSERT_TRUE(FindNearestPrimitive(Point2(105, 0.4f), p, hit, tolerance));
    EXPECT_EQ(hit.primitive, 0);
    EXPECT_NEAR(hit.t, 0.5f, 1e-5f);
    EXPECT_EQ(hit.shape, p);
    EXPECT_NEAR(tolerance, 0.4f, 1e-5f) << "the tolerance shrinks to the hit";

    // The curve bulges up to y = 13 in the middle.
    tolerance = 1.0f;
    ASSERT_TRUE(FindNearestPrimitive(Point2(105, 13.3f), p, hit, tolerance));
    EXPECT_EQ(hit.primitive, 2);
    EXPECT_NEAR(hit.t, 0.5f, 1e-3f);

    // Past a line's end the foot leaves the segment: not that line.
    tolerance = 1.0f;
    EXPECT_FALSE(FindNearestPrimitive(Point2(111, -0.5f), p, hit, tolerance));
}

TEST_F(PrimitiveHits, FalseOutsideTheBoundsGrownByAQuarterMore)
{
    PathShape* line = AddPolyline({ { 0, 0 }, { 10, 0 } });
    PrimitiveHit hit;
    float tolerance = 2.0f;
    // 2.4 below the line: within 1.25 x 2 of the bounds, but beyond the
    // tolerance itself.
    EXPECT_FALSE(FindNearestPrimitive(Point2(5, -2.4f), line, hit, tolerance));
    EXPECT_FLOAT_EQ(tolerance, 2.0f);
    EXPECT_FALSE(FindNearestPrimitive(Point2(5, -2.6f), line, hit, tolerance));
    EXPECT_TRUE(FindNearestPrimitive(Point2(5, -1.9f), line, hit, tolerance));
    // A shape whose outline would be near enough still needs the bounds: a
    // point beyond 1.25 tolerances off the end of the line is refused
    // before any primitive is looked at.
    tolerance = 2.0f;
    EXPECT_FALSE(FindNearestPrimitive(Point2(12.6f, 0), line, hit, tolerance));
    tolerance = 2.0f;
    EXPECT_FALSE(FindNearestPrimitive(Point2(11.5f, 0), line, hit, tolerance))
        << "the foot is off the segment";
    EXPECT_FALSE(FindNearestPrimitive(Point2(), nullptr, hit, tolerance));
}

TEST_F(PrimitiveHits, AtVertexOnlyItsOwnPrimitives)
{
    PathShape* path = AddPolyline({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }, true);
    int primitive = -1;
    EXPECT_TRUE(FindNearestPrimitiveAtVertex(path, 1, Point2(9, 0.2f), 1.0f, primitive));
    EXPECT_EQ(primitive, 0);
    EXPECT_TRUE(FindNearestPrimitiveAtVertex(path, 1, Point2(9.8f, 1), 1.0f, primitive));
    EXPECT_EQ(primitive, 1);
    // The top edge is near, but does not touch vertex 1.
    EXPECT_FALSE(FindNearestPrimitiveAtVertex(path, 1, Point2(5, 9.8f), 1.0f, primitive));
    EXPECT_TRUE(FindNearestPrimitiveAtVertex(path, 3, Point2(5, 9.8f), 1.0f, primitive));
    EXPECT_EQ(primitive, 2);
    EXPECT_TRUE(FindNearestPrimitiveAtVertex(path, 0, Point2(0.2f, 5), 1.0f, primitive));
    EXPECT_EQ(primitive, 3) << "the closing line from vertex 3 to 0";
}

TEST(PaintBezierPolyline, DrawsEverySegmentAsOneLine)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    // Two straight segments: along y = 10, then down x = 90.
    const QList<Point2> pts
        = { { 10, 10 }, { 30, 10 }, { 70, 10 }, { 90, 10 }, { 90, 10 }, { 90, 30 }, { 90, 70 }, { 90, 90 } };
    PaintBezierPolyline(&p, pts, 2);
    p.end();
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(90, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
}

} // namespace
