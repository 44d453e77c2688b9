#include "DxfTestSupport.h"

#include "formats/registry/ImportBudget.h"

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

// A whole turn as this program wrote it before (the float nearest 2 pi, a
// hair past it), as it writes it now (the double nearest 2 pi) and as other
// programs round it.
TEST_F(DxfEntities, AWholeTurnMakesAWholeEllipseWhateverItsDigits)
{
    for (const char* end : { "6.2831855", "6.283185307179586", "6.28318530717959", "6.283185307" }) {
        const DxfResult r = ImportDxf(DxfFile(
            QStringLiteral("0~ELLIPSE~10~5~20~5~11~10~21~0~40~0.75~41~0~42~%1").arg(QLatin1String(end))));
        ASSERT_EQ(r.Leaves().size(), 1) << end;
        EXPECT_EQ(r.Leaves()[0]->GetType(), ShapeType::Ellipse) << end;
        const Rect2 box = ExactBounds(r.Leaves()[0]);
        EXPECT_NEAR(box.x, -5.0f, 1e-4) << end;
        EXPECT_NEAR(box.y, -2.5f, 1e-4) << end;
        EXPECT_NEAR(box.width, 20.0f, 1e-4) << end;
        EXPECT_NEAR(box.height, 15.0f, 1e-4) << end;
    }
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

// A rational spline over a zig-zag of control points samples into points
// by the hundred thousand: every point costs an evaluation and holds its
// memory, so that one that would sample past what the budget has left is
// left out with a word, and the drawing around it comes in.
TEST_F(DxfEntities, SplinesSampledPastTheBudgetAreLeftOutAndSaid)
{
    QString spline = QStringLiteral("0~SPLINE~70~8~71~3~72~2004~73~2000~40~0~40~0~40~0~40~0");
    for (int k = 1; k < 1997; ++k)
        spline += QStringLiteral("~40~%1").arg(k);
    spline += QStringLiteral("~40~1997~40~1997~40~1997~40~1997");
    for (int i = 0; i < 2000; ++i)
        spline += QStringLiteral("~41~%1").arg(i % 2 ? QStringLiteral("1.0") : QStringLiteral("2.5"));
    for (int i = 0; i < 2000; ++i)
        spline += QStringLiteral("~10~%1~20~%2").arg(i).arg(i % 2 ? 100 : 0);
    const QString entities = QStringLiteral("0~LINE~10~0~20~-5~11~1~21~-5~") + spline
        + QStringLiteral("~0~LINE~10~0~20~-9~11~1~21~-9");
    // Within the budget it is drawn, in thousands of points.
    const DxfResult drawn = ImportDxf(DxfFile(entities));
    ASSERT_EQ(drawn.Paths().size(), 3u);
    const qsizetype points = drawn.Paths()[1]->verts().size();
    EXPECT_GT(points, 4000);
    EXPECT_TRUE(drawn.messages.isEmpty());
    // With room for half its points it is left out.
    DXFTranslator t;
    ImportBudget budget;
    budget.SetLimits(ImportBudget::PointBytes * points / 2, ImportBudget::BaseWork);
    t.setBudget(&budget);
    const DxfResult r = ImportDxf(DxfFile(entities), &t);
    ASSERT_TRUE(r.shape);
    ASSERT_EQ(r.Paths().size(), 2u) << "the two lines";
    EXPECT_EQ(PrimitivePoints(r.Paths()[1]), (QList<Point2> { { 0, -9 }, { 1, -9 } }));
    EXPECT_LE(budget.Held(), budget.MemoryLimit());
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_TRUE(r.messages[0].text.startsWith(QStringLiteral("1 spline(s) were left out")))
        << r.messages[0].text.toStdString();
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

TEST_F(DxfEntities, SplinesThroughFitPoints)
{
    // ezdxf's add_spline(fit_points): no knots and no control points,
    // only the fit points, and for the second the end tangents.
    const char* file
        = "  0\nSECTION\n  2\nENTITIES\n"
          "  0\nSPLINE\n  5\n30\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n0\n 71\n3\n"
          " 72\n0\n 73\n0\n 74\n4\n 11\n0.0\n 21\n0.0\n 31\n0.0\n 11\n10.0\n 21\n10.0\n 31\n0.0\n"
          " 11\n20.0\n 21\n0.0\n 31\n0.0\n 11\n30.0\n 21\n10.0\n 31\n0.0\n"
          "  0\nSPLINE\n  5\n31\n330\n17\n100\nAcDbEntity\n  8\n0\n100\nAcDbSpline\n 70\n0\n 71\n3\n"
          " 72\n0\n 73\n0\n 74\n3\n 12\n0.0\n 22\n1.0\n 32\n0.0\n 13\n0.0\n 23\n-1.0\n 33\n0.0\n"
          " 11\n40.0\n 21\n0.0\n 31\n0.0\n 11\n50.0\n 21\n10.0\n 31\n0.0\n 11\n60.0\n 21\n0.0\n"
          " 31\n0.0\n"
          "  0\nSPLINE\n  8\n0\n 70\n1\n 71\n3\n 72\n0\n 73\n0\n 74\n3\n 11\n0\n 21\n0\n 11\n10\n"
          " 21\n0\n 11\n5\n 21\n8\n"
          "  0\nENDSEC\n  0\nEOF\n";
    const DxfResult r = ImportAs(QStringLiteral("dxf"), QByteArray(file));
    ASSERT_EQ(r.Paths().size(), 3u);
    const QList<QList<Point2>> through = { { { 0, 0 }, { 10, 10 }, { 20, 0 }, { 30, 10 } },
        { { 40, 0 }, { 50, 10 }, { 60, 0 } }, { { 0, 0 }, { 10, 0 }, { 5, 8 } } };
    for (int k = 0; k < 3; ++k) {
        PathShape* p = r.Paths()[k];
        ASSERT_EQ(p->verts().size(), through[k].size()) << k;
        for (qsizetype i = 0; i < through[k].size(); ++i) {
            EXPECT_NEAR(p->verts()[i].pos.x, through[k][i].x, 1e-4) << k << " " << i;
            EXPECT_NEAR(p->verts()[i].pos.y, through[k][i].y, 1e-4) << k << " " << i;
        }
        for (const Prim& prim : p->prims())
            EXPECT_EQ(prim.type, Prim::Bezier) << k;
    }
    EXPECT_FALSE(r.Paths()[0]->IsClosed());
    // The given tangents: straight up out of (40, 0), straight down into
    // (60, 0).
    PathShape* tangents = r.Paths()[1];
    EXPECT_NEAR(tangents->verts()[0].c0.x, 40.0f, 1e-4);
    EXPECT_GT(tangents->verts()[0].c0.y, 0.0f);
    EXPECT_NEAR(tangents->verts()[2].c1.x, 60.0f, 1e-4);
    EXPECT_GT(tangents->verts()[2].c1.y, 0.0f);
    EXPECT_TRUE(r.Paths()[2]->IsClosed()) << "flag 1 closes it through its first point again";
    EXPECT_EQ(r.Paths()[2]->prims().size(), 3);
}

TEST_F(DxfEntities, PeriodicSplinesRunOverTheirKnotDomain)
{
    // ezdxf's closed spline: a square's four corners with the first three
    // repeated, uniform knots 0 to 10; the curve is the uniform B-spline
    // over [3, 7], 5/6 of a unit inside the square at each side's middle.
    const QString spline = QStringLiteral(
        "0~SPLINE~8~0~70~3~71~3~72~11~73~7~74~0~"
        "40~0.0~40~1.0~40~2.0~40~3.0~40~4.0~40~5.0~40~6.0~40~7.0~40~8.0~40~9.0~40~10.0~"
        "10~260.0~20~40.0~30~0.0~10~280.0~20~40.0~30~0.0~10~280.0~20~60.0~30~0.0~10~260.0~20~60.0~30~0.0~"
        "10~260.0~20~40.0~30~0.0~10~280.0~20~40.0~30~0.0~10~280.0~20~60.0~30~0.0");
    const DxfResult r = ImportAs(QStringLiteral("dxf"), DxfFile(spline));
    ASSERT_EQ(r.Paths().size(), 1u);
    PathShape* p = r.Paths()[0];
    const Rect2 box = ExactBounds(p);
    EXPECT_NEAR(box.x, 260.0 + 5.0 / 6, 1e-3);
    EXPECT_NEAR(box.Right(), 280.0 - 5.0 / 6, 1e-3);
    EXPECT_NEAR(box.y, 40.0 + 5.0 / 6, 1e-3);
    EXPECT_NEAR(box.Bottom(), 60.0 - 5.0 / 6, 1e-3);
    EXPECT_TRUE(p->IsClosed());
    EXPECT_EQ(p->prims().size(), 4) << "four Bezier quarters, no closing line";
    for (const Prim& prim : p->prims())
        EXPECT_EQ(prim.type, Prim::Bezier);

    // An open curve over an unclamped knot vector starts where the curve
    // does, not on its first control point.
    const DxfResult open = ImportAs(QStringLiteral("dxf"),
        DxfFile(QStringLiteral("0~SPLINE~70~8~71~3~72~8~73~4~40~0~40~1~40~2~40~3~40~4~40~5~40~6~40~7~"
                               "10~0~20~0~10~10~20~10~10~20~20~0~10~30~20~10")));
    ASSERT_EQ(open.Paths().size(), 1u);
    EXPECT_NEAR(open.Paths()[0]->verts().first().pos.x, 10.0f, 1e-4);
    EXPECT_NEAR(open.Paths()[0]->verts().first().pos.y, 20.0f / 3, 1e-4);
}

TEST_F(DxfEntities, ThreeDimensionalFacesAreReported)
{
    // ADMesh's DXF of an STL model: nothing but 3DFACE entities.
    const char* admesh
        = "999\nCreated by ADMesh version 0.98.4\n0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\n"
          "ENTITIES\n0\n3DFACE\n8\n0\n10\n0.000000\n20\n0.000000\n30\n0.000000\n11\n10.000000\n21\n"
          "10.000000\n31\n0.000000\n12\n10.000000\n22\n0.000000\n32\n0.000000\n13\n10.000000\n23\n"
          "0.000000\n33\n0.000000\n0\n3DFACE\n8\n0\n10\n0.000000\n20\n0.000000\n30\n0.000000\n11\n"
          "0.000000\n21\n10.000000\n31\n0.000000\n12\n10.000000\n22\n10.000000\n32\n0.000000\n13\n"
          "10.000000\n23\n10.000000\n33\n0.000000\n0\nENDSEC\n0\nEOF\n";
    const QString text
        = QStringLiteral("2 3-D face(s) were not imported: the DXF import reads flat drawings. "
                         "Import the model as a mesh (STL, OBJ or 3MF) instead.");
    const DxfResult r = ImportAs(QStringLiteral("dxf"), QByteArray(admesh));
    EXPECT_FALSE(r.shape);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].warning);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("DXF Import"));
    EXPECT_EQ(r.messages[0].text, text);
    // Beside a drawing, the drawing comes in with the same word.
    const DxfResult mixed = ImportAs(QStringLiteral("dxf"),
        QByteArray(admesh).replace(
            "0\nENDSEC\n0\nEOF", "0\nLINE\n10\n0\n20\n0\n11\n5\n21\n5\n0\nENDSEC\n0\nEOF"));
    EXPECT_EQ(mixed.Paths().size(), 1u);
    ASSERT_EQ(mixed.messages.size(), 1);
    EXPECT_EQ(mixed.messages[0].text, text);
}

TEST_F(DxfEntities, DimensionsDrawNothing)
{
    EXPECT_FALSE(
        ImportDxf(DxfFile(QStringLiteral("0~DIMENSION~2~*D1~10~0~20~0~11~5~21~5~1~Text~70~0"))).shape);
}

} // namespace
