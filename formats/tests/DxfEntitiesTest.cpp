#include "DxfTestSupport.h"

#include "app/DebugLog.h"
#include "shapes/parametric/EllipseShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const char* const DashTable = "0~TABLE~2~LTYPE~0~LTYPE~2~Dash~73~2~40~0.75~49~0.5~49~-0.25~0~ENDTAB";

// Angles of the primitive ends about a centre, in degrees.
QList<float> AnglesAbout(PathShape* path, const Point2& centre)
{
    QList<float> out;
    for (const Point2& p : PrimitivePoints(path))
        out.append(float(std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / M_PI));
    return out;
}

class DxfEntities : public ::testing::Test
{
protected:
    DxfImportFixture fixture;
};

TEST_F(DxfEntities, DashedLinesFollowTheirPattern)
{
    const DxfResult r
        = ImportDxf(DxfFile(QStringLiteral("0~LINE~6~dash~10~0~20~0~11~10~21~0"), QLatin1String(DashTable)));
    ASSERT_EQ(r.Paths().size(), 1u);
    PathShape* path = r.Paths()[0];
    ASSERT_EQ(path->prims().size(), 14) << "13 whole repetitions and one rest, the name matched in any case";
    const QList<Vert>& v = path->verts();
    for (int i = 0; i < 13; ++i) {
        const Prim& p = path->prims()[i];
        EXPECT_NEAR(v[p.p0].pos.x, i * 0.75f, 1e-4) << i;
        EXPECT_NEAR(v[p.p1].pos.x - v[p.p0].pos.x, 0.5f, 1e-4) << i;
    }
    const Prim& last = path->prims().last();
    EXPECT_NEAR(v[last.p0].pos.x, 9.75f, 1e-4);
    EXPECT_EQ(v[last.p1].pos, Point2(10, 0)) << "the last dash ends on the end point";
}

TEST_F(DxfEntities, LinesThatCannotBeDashedAreDrawnPlain)
{
    struct Case
    {
        const char* label;
        const char* line;
        const char* table;
    } cases[] = {
        { "no such type", "0~LINE~6~Other~10~0~20~0~11~10~21~0", DashTable },
        { "single element type", "0~LINE~6~One~10~0~20~0~11~10~21~0",
            "0~TABLE~2~LTYPE~0~LTYPE~2~One~73~1~40~1~49~0.5~0~ENDTAB" },
        { "dots only", "0~LINE~6~Dots~10~0~20~0~11~10~21~0",
            "0~TABLE~2~LTYPE~0~LTYPE~2~Dots~73~2~40~0.5~49~0~49~-0.5~0~ENDTAB" },
        // A scale of nothing would draw nothing at all.
        { "zero scale", "0~LINE~6~Dash~48~0~10~0~20~0~11~10~21~0", DashTable },
        { "negative scale", "0~LINE~6~Dash~48~-2~10~0~20~0~11~10~21~0", DashTable },
        // Millions of dashes from one small entity.
        { "flood of pieces", "0~LINE~6~Dash~48~1e-6~10~0~20~0~11~10~21~0", DashTable },
    };
    for (const Case& c : cases) {
        const DxfResult r = ImportDxf(DxfFile(QLatin1String(c.line), QLatin1String(c.table)));
        ASSERT_EQ(r.Paths().size(), 1u) << c.label;
        EXPECT_EQ(PrimitivePoints(r.Paths()[0]), (QList<Point2> { { 0, 0 }, { 10, 0 } })) << c.label;
    }
    EXPECT_FALSE(ImportDxf(DxfFile(QStringLiteral("0~LINE~10~0~20~0~11~0.00005~21~0"))).shape)
        << "shorter than 1e-4";
    EXPECT_FALSE(ImportDxf(DxfFile(QStringLiteral("0~LINE~10~0~20~0~11~5"))).shape) << "no end y";
}

TEST_F(DxfEntities, CirclesAndTheirExtrusion)
{
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~CIRCLE~10~10~20~5~40~2~"
                                                         "0~CIRCLE~10~10~20~5~40~1~230~-1~"
                                                         "0~CIRCLE~10~10~20~5~40~0.000001")));
    ASSERT_EQ(r.Leaves().size(), 2) << "the tiny circle is dropped";
    auto* a = static_cast<EllipseShape*>(r.Leaves()[0]);
    auto* b = static_cast<EllipseShape*>(r.Leaves()[1]);
    ASSERT_EQ(a->GetType(), ShapeType::Ellipse);
    EXPECT_EQ(a->GetWorldTransform().Map(Point2()), Point2(10, 5));
    EXPECT_FLOAT_EQ(a->Rx, 2.0f);
    EXPECT_FLOAT_EQ(a->Ry, 2.0f);
    EXPECT_EQ(b->GetWorldTransform().Map(Point2()), Point2(-10, 5));
}

TEST_F(DxfEntities, ArcsRunCounterClockwise)
{
    const DxfResult r = ImportDxf(DxfFile(QStringLiteral("0~ARC~10~0~20~0~40~2~50~350~51~10~"
                                                         "0~ARC~10~0~20~0~40~1~50~0~51~90~230~-1")));
    ASSERT_EQ(r.Paths().size(), 2u);
    const QList<float> wrap = AnglesAbout(r.Paths()[0], Point2());
    EXPECT_NEAR(wrap.first(), -10.0f, 1e-3);
    EXPECT_NEAR(wrap.last(), 10.0f, 1e-3);
    const Rect2 box = ExactBounds(r.Paths()[0]);
    EXPECT_NEAR(box.Right(), 2.0f, 1e-4) << "through 0 degrees";
    const QList<float> mirrored = AnglesAbout(r.Paths()[1], Point2());
    EXPECT_NEAR(mirrored.first(), 90.0f, 1e-3);
    EXPECT_NEAR(mirrored.last(), 180.0f, 1e-3);
}

TEST_F(DxfEntities, EllipsesWholeAndPartial)
{
    const DxfResult r
        = ImportDxf(DxfFile(QStringLiteral("0~ELLIPSE~10~5~20~5~11~0~21~4~40~0.5~41~0~42~6.283185307~"
                                           "0~ELLIPSE~10~0~20~0~11~4~21~0~40~0.5~41~0~42~3.14159")));
    ASSERT_EQ(r.Leaves().size(), 2);
    ASSERT_EQ(r.Leaves()[0]->GetType(), ShapeType::Ellipse);
    const Rect2 whole = ExactBounds(r.Leaves()[0]);
    EXPECT_NEAR(whole.x, 3.0f, 1e-4) << "the major axis stands upright";
    EXPECT_NEAR(whole.y, 1.0f, 1e-4);
    EXPECT_NEAR(whole.width, 4.0f, 1e-4);
    EXPECT_NEAR(whole.height, 8.0f, 1e-4);
    ASSERT_EQ(r.Leaves()[1]->GetType(), ShapeType::Path);
    const Rect2 half = ExactBounds(r.Leaves()[1]);
    EXPECT_NEAR(half.x, -4.0f, 1e-3);
    EXPECT_NEAR(half.Right(), 4.0f, 1e-3);
    EXPECT_NEAR(half.y, 0.0f, 1e-3);
    EXPECT_NEAR(half.Bottom(), 2.0f, 1e-3) << "the upper half";
}

TEST_F(DxfEntities, BulgedLightweightPolylines)
{
    struct Case
    {
        const char* label;
        const char* entity;
        Point2 through;
        float top;
    } cases[] = {
        { "bulge 1", "0~LWPOLYLINE~90~2~70~0~10~1~20~0~42~1~10~-1~20~0", { 0, 1 }, 1.0f },
        { "bulge -1", "0~LWPOLYLINE~90~2~70~0~10~1~20~0~42~-1~10~-1~20~0", { 0, -1 }, 0.0f },
        { "extrusion -1", "0~LWPOLYLINE~90~2~70~0~230~-1~10~1~20~0~42~1~10~-1~20~0", { 0, 1 }, 1.0f },
        { "bulge 0.5", "0~LWPOLYLINE~90~2~70~0~10~1~20~0~42~0.5~10~-1~20~0", { 0, 0.5f }, 0.5f },
    };
    for (const Case& c : cases) {
        const DxfResult r = ImportDxf(DxfFile(QLatin1String(c.entity)));
        ASSERT_EQ(r.Paths().size(), 1u) << c.label;
        const Rect2 box = ExactBounds(r.Paths()[0]);
        EXPECT_NEAR(box.Bottom(), c.top, 1e-4) << c.label;
        EXPECT_NEAR(box.x, -1.0f, 1e-4) << c.label;
        const QList<Point2> ends = PrimitivePoints(r.Paths()[0]);
        EXPECT_TRUE(ends.contains(Point2(1, 0)) && ends.contains(Point2(-1, 0))) << c.label;
        (void)c.through;
    }
    const DxfResult mirrored = ImportDxf(DxfFile(QLatin1String(cases[2].entity)));
    EXPECT_EQ(PrimitivePoints(mirrored.Paths()[0]).first(), Point2(-1, 0)) << "x is mirrored";
}

TEST_F(DxfEntities, ClosedPolylinesShareTheirFirstVertex)
{
    const DxfResult r = ImportDxf(
        DxfFile(QStringLiteral("0~LWPOLYLINE~70~1~10~0~20~0~10~10~20~0~10~10~20~10~10~0~20~10~"
                               "0~LWPOLYLINE~70~0~10~0~20~0~10~10~20~0~10~10~20~10~10~0~20~10~10~0~20~0~"
                               "0~LWPOLYLINE~70~1~10~0~20~0~10~10~20~0~42~1")));
    ASSERT_EQ(r.Paths().size(), 3u);
    for (int i = 0; i < 2; ++i) {
        PathShape* p = r.Paths()[i];
        EXPECT_EQ(p->verts().size(), 4) << i;
        EXPECT_EQ(p->prims().size(), 4) << i;
        EXPECT_EQ(p->prims().last().p1, 0) << i;
        EXPECT_TRUE(p->IsClosed()) << i;
    }
    PathShape* lens = r.Paths()[2];
    EXPECT_EQ(lens->prims().last().p1, 0) << "the closing arc's end merged into vertex 0";
    EXPECT_EQ(lens->prims().first().type, Prim::Line);
    EXPECT_EQ(lens->prims().last().type, Prim::Bezier);
    EXPECT_NEAR(ExactBounds(lens).Bottom(), 5.0f, 1e-3) << "counter-clockwise back to the start";
}

TEST_F(DxfEntities, PolylinesAndPolyfaceMeshes)
{
    const QString vertex = QStringLiteral("0~VERTEX~8~0~10~%1~20~%2~42~%3~");
    const QString polyline = QStringLiteral("0~POLYLINE~66~1~70~0~") + vertex.arg(1).arg(0).arg(1)
        + vertex.arg(-1).arg(0).arg(0) + QStringLiteral("0~SEQEND~")
        + QStringLiteral("0~POLYLINE~70~0~230~-1~") + vertex.arg(1).arg(0).arg(1)
        + vertex.arg(-1).arg(0).arg(0) + QStringLiteral("0~SEQEND~") + QStringLiteral("0~POLYLINE~70~1~")
        + vertex.arg(0).arg(0).arg(0) + vertex.arg(5).arg(0).arg(5e-6) + vertex.arg(5).arg(5).arg(0)
        + QStringLiteral("0~SEQEND~");
    const QString mesh = QStringLiteral("0~POLYLINE~70~64~71~4~72~1~"
                                        "0~VERTEX~10~0~20~0~70~192~0~VERTEX~10~4~20~0~70~192~0~VERTEX~10~4~"
                                        "20~4~70~192~0~VERTEX~10~0~20~4~70~192~"
                                        "0~VERTEX~10~0~20~0~70~128~71~1~72~2~73~3~74~-4~0~SEQEND");
    const DxfResult r = ImportDxf(DxfFile(polyline + mesh));
    ASSERT_EQ(r.Paths().size(), 4u);
    EXPECT_NEAR(ExactBounds(r.Paths()[0]).Bottom(), 1.0f, 1e-4) << "bulge 1 up through (0, 1)";
    EXPECT_EQ(PrimitivePoints(r.Paths()[1]).first(), Point2(-1, 0));
    EXPECT_NEAR(ExactBounds(r.Paths()[1]).Bottom(), 1.0f, 1e-4);
    PathShape* square = r.Paths()[2];
    EXPECT_TRUE(square->IsAllLines()) << "a bulge of 5e-6 is straight";
    EXPECT_EQ(square->prims().size(), 3);
    PathShape* face = r.Paths()[3];
    ASSERT_EQ(face->prims().size(), 3) << "the invisible edge 4-1 is left out";
    const QList<Vert>& v = face->verts();
    EXPECT_EQ(v.size(), 4) << "the face record's own vertex is dropped";
    auto edge = [&](int i) {
        return QPair<Point2, Point2>(v[face->prims()[i].p0].pos, v[face->prims()[i].p1].pos);
    };
    EXPECT_EQ(edge(0), (QPair<Point2, Point2>({ 0, 0 }, { 4, 0 })));
    EXPECT_EQ(edge(1), (QPair<Point2, Point2>({ 4, 0 }, { 4, 4 })));
    EXPECT_EQ(edge(2), (QPair<Point2, Point2>({ 4, 4 }, { 0, 4 })));
}

TEST_F(DxfEntities, SplinesConvertExactlyOrAreSampled)
{
    // A clamped uniform cubic: Bezier segments meeting on the curve.
    const QString cubic
        = QStringLiteral("0~SPLINE~70~8~71~3~72~9~73~5~40~0~40~0~40~0~40~0~40~1~40~2~40~2~40~2~40~2~"
                         "10~0~20~0~10~10~20~20~10~20~20~0~10~30~20~20~10~40~20~0");
    const DxfResult exact = ImportDxf(DxfFile(cubic));
    ASSERT_EQ(exact.Paths().size(), 1u);
    PathShape* p = exact.Paths()[0];
    ASSERT_EQ(p->prims().size(), 2);
    EXPECT_EQ(p->prims()[0].type, Prim::Bezier);
    EXPECT_EQ(p->verts().first().pos, Point2(0, 0));
    EXPECT_EQ(p->verts().last().pos, Point2(40, 0));
    // The joint is the curve's point at knot 1.
    EXPECT_NEAR(p->verts()[1].pos.x, 20.0f, 1e-4);
    EXPECT_NEAR(p->verts()[1].pos.y, 10.0f, 1e-4);

    DebugLogEnabled = true;
    LogCapture log;
    const QString rational
        = QString(cubic)
              .replace(QStringLiteral("10~0~20~0~"), QStringLiteral("10~0~20~0~41~1~"))
              .replace(QStringLiteral("10~10~20~20~"), QStringLiteral("10~10~20~20~41~0.5~"))
              .replace(QStringLiteral("10~20~20~0~"), QStringLiteral("10~20~20~0~41~1~"))
              .replace(QStringLiteral("10~30~20~20~"), QStringLiteral("10~30~20~20~41~1~"))
              .replace(QStringLiteral("10~40~20~0"), QStringLiteral("10~40~20~0~41~1"));
    const DxfResult sampled = ImportDxf(DxfFile(rational));
    DebugLogEnabled = false;
    EXPECT_TRUE(log.Contains(QStringLiteral("non-uniform weights")));
    EXPECT_TRUE(log.Contains(QStringLiteral("Didn't direct convert")));
    ASSERT_EQ(sampled.Paths().size(), 1u);
    EXPECT_EQ(PrimitivePoints(sampled.Paths()[0]).first(), Point2(0, 0));
    EXPECT_EQ(PrimitivePoints(sampled.Paths()[0]).last(), Point2(40, 0));

    EXPECT_FALSE(ImportDxf(DxfFile(QStringLiteral("0~SPLINE~71~3~10~0~20~0~10~1~20~1"))).shape)
        << "no knot and control-point counts";
}

TEST_F(DxfEntities, ClosedSplineRepeatingItsStartGetsNoClosingLine)
{
    const QString closed
        = QStringLiteral("0~SPLINE~70~1~71~3~72~9~73~5~40~0~40~0~40~0~40~0~40~1~40~2~40~2~40~2~40~2~"
                         "10~0~20~0~10~10~20~10~10~20~20~0~10~10~20~-10~10~0~20~0");
    const DxfResult r = ImportDxf(DxfFile(closed));
    ASSERT_EQ(r.Paths().size(), 1u);
    PathShape* p = r.Paths()[0];
    EXPECT_EQ(p->prims().size(), 2);
    EXPECT_EQ(p->prims().last().p1, 0);
    EXPECT_EQ(p->verts().size(), 2);
    EXPECT_TRUE(p->IsClosed());
}

TEST_F(DxfEntities, DimensionsDrawNothing)
{
    EXPECT_FALSE(
        ImportDxf(DxfFile(QStringLiteral("0~DIMENSION~2~*D1~10~0~20~0~11~5~21~5~1~Text~70~0"))).shape);
}

} // namespace
