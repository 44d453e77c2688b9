/*
 * Checks how the basic SVG elements become shapes: circles and ellipses, rectangles, lines,
 * polylines and polygons. Each test imports a small document through the fixture and reads the
 * resulting leaves. Circles, ellipses and rectangles stay parametric, with sizes in their own
 * fields and the centre in the transform, while lines and polygons are checked as paths. The
 * design's y axis points up, so expected y values are the negated ones of the file. Elements that
 * are unreadable, empty or unpainted must give no shape at all.
 */
#include "FormatsTestSupport.h"

#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <gtest/gtest.h>

namespace {

constexpr float Px96 = 0.26458332f;

class SvgShapesTest : public ::testing::Test
{
protected:
    // The shapes of the content in a document whose user units are millimetres.
    QList<Shape*> Import(const QString& content, const QString& root = QString())
    {
        result = ImportSvg(SvgDocument(content, root));
        return result.Leaves();
    }
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    // Holds the shapes behind the pointers Import returns, which therefore serve only until the
    // next Import.
    SvgResult result;
};

TEST_F(SvgShapesTest, Circles)
{
    QList<Shape*> s = Import(QStringLiteral("<circle cx='20' cy='10' r='5'/>"));
    ASSERT_EQ(s.size(), 1);
    ASSERT_EQ(s[0]->GetType(), ShapeType::Ellipse);
    auto* e = static_cast<EllipseShape*>(s[0]);
    EXPECT_FLOAT_EQ(e->Rx, 5.0f);
    EXPECT_FLOAT_EQ(e->Ry, 5.0f);
    EXPECT_NEAR(e->Transform.dx, 20.0f, 1e-4f);
    EXPECT_NEAR(e->Transform.dy, -10.0f, 1e-4f);

    // A radius that is zero, missing or unreadable gives no circle, and neither does an unreadable
    // centre, although a missing centre counts as 0.
    for (const char* none :
        { "<circle r='0'/>", "<circle cx='5'/>", "<circle r='abc'/>", "<circle r='5' cx='abc'/>" })
        EXPECT_TRUE(Import(QString::fromLatin1(none)).isEmpty()) << none;

    // A percentage radius in a 300 by 400 viewport.
    s = Import(QStringLiteral("<circle r='10%'/>"), QStringLiteral("width='300' height='400'"));
    ASSERT_EQ(s.size(), 1);
    // A percentage radius refers to sqrt((300² + 400²) / 2) = 353.55, and a tenth of that is
    // 35.355.
    EXPECT_NEAR(static_cast<EllipseShape*>(s[0])->Rx, 35.355339f, 1e-3f);

    // Absolute units land at their true size under a root without viewBox.
    for (bool at96 : { true, false }) {
        // Both resolutions must give 5 mm: the unit's conversion to pixels and the root's scale
        // back have to cancel out.
        prefs->Svg96dpi = at96;
        s = Import(QStringLiteral("<circle cx='5mm' r='1'/>"), QStringLiteral("width='300' height='400'"));
        ASSERT_EQ(s.size(), 1);
        EXPECT_NEAR(s[0]->Transform.dx, 5.0f, 1e-4f) << at96;
    }
}

TEST_F(SvgShapesTest, Ellipses)
{
    QList<Shape*> s
        = Import(QStringLiteral("<ellipse cx='1' cy='2' rx='10' ry='4' transform='rotate(90)'/>"));
    ASSERT_EQ(s.size(), 1);
    auto* e = static_cast<EllipseShape*>(s[0]);
    // The rotation does not swap or change the radii; they stay as written.
    EXPECT_FLOAT_EQ(e->Rx, 10.0f);
    EXPECT_FLOAT_EQ(e->Ry, 4.0f);
    // The centre (1, 2) rotated by 90 degrees is (-2, 1), then flipped.
    EXPECT_NEAR(e->Transform.dx, -2.0f, 1e-4f);
    EXPECT_NEAR(e->Transform.dy, -1.0f, 1e-4f);
    EXPECT_TRUE(Import(QStringLiteral("<ellipse rx='10'/>")).isEmpty()) << "ry does not take rx";
    EXPECT_TRUE(Import(QStringLiteral("<ellipse rx='10' ry='5' cy='x'/>")).isEmpty());
}

// Two radii are averaged, (6 + 2) / 2 = 4, since the shape has a single one. If only one is given
// it is used alone, and a negative one counts as not given: -1 and 3 make 3, not 1.
TEST_F(SvgShapesTest, RectangleCornerRadius)
{
    struct Case
    {
        const char* radii;
        float radius;
    } cases[] = {
        { "rx='6' ry='2'", 4.0f },
        { "rx='5'", 5.0f },
        { "ry='4'", 4.0f },
        { "rx='-1' ry='3'", 3.0f },
        { "", 0.0f },
        { "rx='50'", 50.0f } /* not limited to the half size */,
    };
    for (const Case& c : cases) {
        QList<Shape*> s
            = Import(QStringLiteral("<rect width='20' height='20' %1/>").arg(QString::fromLatin1(c.radii)));
        ASSERT_EQ(s.size(), 1) << c.radii;
        ASSERT_EQ(s[0]->GetType(), ShapeType::Rect);
        EXPECT_FLOAT_EQ(static_cast<RectShape*>(s[0])->CornerRadius, c.radius) << c.radii;
    }
    QList<Shape*> s = Import(QStringLiteral("<rect x='10' y='5' width='20' height='8'/>"));
    ASSERT_EQ(s.size(), 1);
    auto* r = static_cast<RectShape*>(s[0]);
    // Rx and Ry are half the width and height, and the transform holds the centre: 10 + 20/2 = 20
    // and 5 + 8/2 = 9, flipped to -9.
    EXPECT_FLOAT_EQ(r->Rx, 10.0f);
    EXPECT_FLOAT_EQ(r->Ry, 4.0f);
    EXPECT_NEAR(r->Transform.dx, 20.0f, 1e-4f);
    EXPECT_NEAR(r->Transform.dy, -9.0f, 1e-4f);
    EXPECT_TRUE(Import(QStringLiteral("<rect width='0' height='20'/>")).isEmpty());
    s = Import(QStringLiteral("<rect width='4' height='2'/>"));
    ASSERT_EQ(s.size(), 1);
    EXPECT_NEAR(s[0]->Transform.dx, 2.0f, 1e-4f) << "no x and y: from the origin";
}

TEST_F(SvgShapesTest, Lines)
{
    // The coordinates left out count as 0.
    QList<Shape*> s = Import(QStringLiteral("<line x2='10'/>"));
    ASSERT_EQ(s.size(), 1);
    QList<Point2> p = PrimitivePoints(s[0]->GetPath());
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0], Point2(0, 0));
    EXPECT_NEAR(p[1].x, 10.0f, 1e-4f);
    EXPECT_TRUE(Import(QStringLiteral("<line x1='NaN' x2='10'/>")).isEmpty());
    // A line with no coordinates at all gives nothing, yet one of zero length that has them is
    // kept, unlike a path.
    EXPECT_TRUE(Import(QStringLiteral("<line/>")).isEmpty());
    EXPECT_EQ(Import(QStringLiteral("<line x1='3' x2='3'/>")).size(), 1) << "zero length is still a line";
    s = Import(QStringLiteral("<line x2='10' transform='rotate(90)'/>"));
    ASSERT_EQ(s.size(), 1);
    p = PrimitivePoints(s[0]->GetPath());
    EXPECT_NEAR(p[1].x, 0.0f, 1e-4f);
    // Rotation takes (10, 0) to (0, 10), and the flip makes it -10.
    EXPECT_NEAR(p[1].y, -10.0f, 1e-4f);
}

TEST_F(SvgShapesTest, PolylinesAndPolygons)
{
    QList<Shape*> s = Import(QStringLiteral("<polyline points='0,0 10,0 10,10'/>"));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0]->GetPath()->prims().size(), 2);
    EXPECT_FALSE(s[0]->IsClosed());

    s = Import(QStringLiteral("<polygon points='0,0 10,0 10,10'/>"));
    ASSERT_EQ(s.size(), 1);
    // The third primitive is the closing line, which a polyline with the same points lacks.
    EXPECT_EQ(s[0]->GetPath()->prims().size(), 3);
    EXPECT_TRUE(s[0]->IsClosed());

    s = Import(QStringLiteral("<polyline points='0,0 10,0 10,10 0,0'/>"));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0]->GetPath()->prims().size(), 3);
    EXPECT_TRUE(s[0]->IsClosed()) << "closed onto its start";

    // Neither repeated points nor a single number leave anything to draw.
    EXPECT_TRUE(Import(QStringLiteral("<polyline points='5,5 5,5'/>")).isEmpty());
    EXPECT_TRUE(Import(QStringLiteral("<polygon points='5'/>")).isEmpty());
    s = Import(QStringLiteral("<polygon points='0 0 10 0 10 10 7'/>"));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0]->GetPath()->verts().size(), 3) << "the odd last number is ignored";
}

TEST_F(SvgShapesTest, ShapesWithoutPaintAreDropped)
{
    // Without a stroke, fill none leaves no paint. The other tests name no paint either and still
    // get shapes, so it is the explicit none that drops them.
    EXPECT_TRUE(
        Import(QStringLiteral("<rect width='5' height='5' fill='none'/><circle r='2' style='fill:none'/>"))
            .isEmpty());
}

} // namespace
