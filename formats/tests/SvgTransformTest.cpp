#include "FormatsTestSupport.h"

#include "formats/svg/SvgTransform.h"

#include <gtest/gtest.h>

namespace {

Matrix2 Parse(const char* text, bool expectOk = true)
{
    Matrix2 m(9, 9, 9, 9, 9, 9);
    EXPECT_EQ(ParseSvgTransformText(QString::fromLatin1(text), m), expectOk) << text;
    return m;
}

void ExpectMaps(const Matrix2& m, Point2 from, Point2 to, const char* what)
{
    const Point2 p = m.Map(from);
    EXPECT_NEAR(p.x, to.x, 1e-5f) << what;
    EXPECT_NEAR(p.y, to.y, 1e-5f) << what;
}

TEST(SvgTransform, Functions)
{
    ExpectMaps(Parse("translate(10,20) scale(2)"), { 1, 1 }, { 12, 22 }, "rightmost first");
    ExpectMaps(Parse("rotate(90)"), { 1, 0 }, { 0, 1 }, "rotate");
    ExpectMaps(Parse("rotate(90, 10, 0)"), { 10, 0 }, { 10, 0 }, "centre stays");
    ExpectMaps(Parse("rotate(90, 10, 0)"), { 11, 0 }, { 10, 1 }, "about the centre");
    ExpectMaps(Parse("rotate(90, 10)"), { 1, 0 }, { 0, 1 }, "one centre number is ignored");
    ExpectMaps(Parse("scale(2)"), { 1, 3 }, { 2, 6 }, "uniform");
    const Matrix2 s = Parse("scale(2, 3)");
    EXPECT_FLOAT_EQ(s.m11, 2.0f);
    EXPECT_FLOAT_EQ(s.m22, 3.0f);
    for (const char* t : { "matrix(1 0 0 1 5 6)", "matrix(1,0,0,1,5,6)", "matrix(1, 0, 0, 1, 5, 6, 7)" })
        ExpectMaps(Parse(t), { 0, 0 }, { 5, 6 }, t);
    EXPECT_NEAR(Parse("skewX(45)").m21, 1.0f, 1e-6f);
    EXPECT_TRUE(Parse("skewY(0)").IsIdentity());
    ExpectMaps(Parse("translate(10)"), { 0, 0 }, { 10, 0 }, "ty defaults to 0");
    ExpectMaps(
        Parse("translate(1,2),scale(2) junk"), { 1, 1 }, { 3, 4 }, "text between functions is skipped");
    EXPECT_TRUE(Parse("").IsIdentity());
    EXPECT_TRUE(Parse("nothing here").IsIdentity());
    EXPECT_TRUE(Parse("scale()").IsIdentity()) << "empty parentheses do not match";
}

TEST(SvgTransform, BadListsFailWhole)
{
    for (const char* t : { "matrix(1 0 0 1 5)", "translate(10px)", "translate(5,0) Rotate(30)", "spin(3)",
             "matrix(1 0 0 1 5 x)", "rotate(,)" }) {
        const Matrix2 m = Parse(t, false);
        EXPECT_TRUE(m.IsIdentity()) << t;
    }
    // Optional numbers are read unchecked.
    ExpectMaps(Parse("translate(3, y)"), { 0, 0 }, { 3, 0 }, "unreadable optional number counts as 0");
}

TEST(SvgTransform, Degenerate)
{
    EXPECT_TRUE(IsDegenerateTransform(Matrix2(0, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(IsDegenerateTransform(Matrix2(1e6f, 0, 0, 1, 0, 0)));
    EXPECT_TRUE(IsDegenerateTransform(Matrix2(NAN, 0, 0, 1, 0, 0)));
    EXPECT_TRUE(IsDegenerateTransform(Matrix2(1e-5f, 0, 0, 1e-5f, 0, 0)));
    EXPECT_FALSE(IsDegenerateTransform(Matrix2(1, 0, 0, 1, 1e9f, 0))) << "the translation plays no part";
    EXPECT_FALSE(IsDegenerateTransform(Matrix2(0, 1, -1, 0, 0, 0)));
}

class SvgTransformImportTest : public ::testing::Test
{
protected:
    ScopedLayerTable layers;
    ScopedPreferences prefs;
};

TEST_F(SvgTransformImportTest, ElementsUseTheirComposedTransform)
{
    LogCapture log;
    SvgResult bad = ImportSvg(
        SvgDocument(QStringLiteral("<rect width='10' height='10' transform='translate(10px)'/>")));
    ASSERT_EQ(bad.Leaves().size(), 1);
    EXPECT_NEAR(ExactBounds(bad.shape.get()).x, 0.0f, 1e-4f) << "imported untransformed";
    EXPECT_TRUE(log.Contains(QStringLiteral("Invalid SVG transform ignored: translate(10px)")));

    SvgResult nested = ImportSvg(SvgDocument(QStringLiteral(
        "<g transform='translate(10,0)'><g transform='scale(2)'><rect width='5' height='5'/></g></g>")));
    const Rect2 b = ExactBounds(nested.shape.get());
    EXPECT_NEAR(b.x, 10.0f, 1e-4f);
    EXPECT_NEAR(b.width, 10.0f, 1e-4f);

    EXPECT_FALSE(
        ImportSvg(SvgDocument(QStringLiteral("<rect width='5' height='5' transform='scale(0)'/>"))).shape);
    EXPECT_FALSE(
        ImportSvg(SvgDocument(QStringLiteral("<rect width='5' height='5' transform='scale(10000000)'/>"),
                      QStringLiteral("width='100' height='100'")))
            .shape);
    EXPECT_FALSE(
        ImportSvg(SvgDocument(QStringLiteral("<g transform='scale(0)'><rect width='5' height='5'/></g>")))
            .shape);
}

} // namespace
