/*
 * Checks SVG path data stage by stage: splitting into tokens, grouping into complete commands,
 * reading numbers, and the shapes a whole import makes of it. The first stages are called directly
 * and compared as text, so a fault there shows up apart from the geometry. The fixture's tests
 * wrap the data in a document, import it and look at vertices and primitives in the file's own
 * y-down coordinates. Two rules run through all of it: data is used up to its first fault, and
 * pieces that draw nothing leave no primitive.
 */
#include "FormatsTestSupport.h"

#include "formats/svg/SvgPathData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

QStringList Tokens(const char* text)
{
    const QString data = QString::fromLatin1(text);
    SvgPathTokens tokens(data);
    QStringList t;
    // A token is only a view into the text, so it is copied before the text goes out of scope.
    for (QStringView token; tokens.Next(token);)
        t.append(token.toString());
    return t;
}

// What the reader takes of path data, written back token by token.
QStringList Read(const char* text)
{
    const QString data = QString::fromLatin1(text);
    SvgPathReader reader(data);
    QStringList read;
    for (SvgPathGroup g; reader.Next(g);) {
        // One command may yield several groups: "L 10 0 10 10" gives two, and only the first
        // writes the L. Z comes as a group without numbers.
        if (g.first) read.append(QString(g.letter));
        for (int k = 0; k < g.count; ++k)
            read.append(g.texts[k].toString());
    }
    return read;
}

TEST(SvgPathData, Tokens)
{
    // A sign or a second decimal point starts a new number without any separator, so "-5.5.5" is
    // -5.5 and .5.
    EXPECT_EQ(Tokens("M10,20l-5.5.5"), QStringList({ "M", "10", "20", "l", "-5.5", ".5" }));
    // The sign after E belongs to the exponent; the next one begins the number -3.
    EXPECT_EQ(Tokens("M1e-3 2E+4-3"), QStringList({ "M", "1e-3", "2E+4", "-3" }));
    EXPECT_EQ(Tokens("M10,20L20,20"), QStringList({ "M", "10", "20", "L", "20", "20" }));
    // A nan(ind) is skipped and reading goes on after it, whereas a # ends the data for good.
    EXPECT_EQ(Tokens("M1 nan(ind) 2 3"), QStringList({ "M", "1", "2", "3" }));
    EXPECT_EQ(Tokens("M1,nan(ind),2"), QStringList({ "M", "1", "2" }));
    EXPECT_EQ(Tokens("M1 2 # L 3 4"), QStringList({ "M", "1", "2" }));
    EXPECT_EQ(Tokens("M1 2#"), QStringList({ "M", "1", "2" }));
    EXPECT_EQ(Tokens("0.5.5"), QStringList({ "0.5", ".5" }));
    EXPECT_EQ(Tokens("M1 2z"), QStringList({ "M", "1", "2", "z" }));
    EXPECT_EQ(Tokens(" ,M 1, 2 ,,z "), QStringList({ "M", "1", "2", "z" }));
    EXPECT_EQ(Tokens("1nan(ind)2"), QStringList({ "2" })) << "the number it interrupts goes too";
    EXPECT_TRUE(Tokens("").isEmpty());
}

// A group is kept only when all its numbers are there and readable. The first bad one ends the
// reading, so valid commands after it are lost too, while earlier groups of the same command stay.
// Arc flags must be exactly 0 or 1: both 2 and 1.0 are refused. A letter without its numbers, a
// number after Z and a value too large for a float are faults as well.
TEST(SvgPathData, TheReaderKeepsCompleteCommands)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "M 0 0 L 10 0 10 10 Z", "M 0 0 L 10 0 10 10 Z" },
        { "M 0 0 L 10 0 10", "M 0 0 L 10 0" },
        { "M 0 0 L 5", "M 0 0" },
        { "0 0 L 5 5", "" },
        { "M 0 0 A 5 5 0 2 1 10 0 L 20 0", "M 0 0" },
        { "M 0 0 A 5 5 0 0 1 10 0 5 5 0 0 7 20 0", "M 0 0 A 5 5 0 0 1 10 0" },
        { "M 0 0 A 5 5 0 1.0 1 10 0", "M 0 0" },
        { "M 0 0 L 1 1 Z 5 L 2 2", "M 0 0 L 1 1 Z" },
        { "M 0 0 X 1 1", "M 0 0" },
        { "M 0 0 Z Z", "M 0 0 Z Z" },
        { "M 0 0 L L 1 1", "M 0 0" },
        { "M 0 0 L 1 1e999 2 2", "M 0 0" },
        { "M 0 0 L 1 1 1e999 2", "M 0 0 L 1 1" },
        { "M 0 0 Z e L 1 1", "M 0 0 Z" },
        { "", "" },
    };
    for (const Case& c : cases) {
        const QString expected = QString::fromLatin1(c.out);
        EXPECT_EQ(Read(c.in).join(QLatin1Char(' ')), expected) << c.in;
    }
}

// Numbers read as QString::toFloat reads them, bit for bit and with the
// same verdict, whether the quick reading takes them or not.
TEST(SvgPathData, NumbersReadAsTheGeneralReaderReadsThem)
{
    // Picked around the limits of exact arithmetic: 1e22 is the last power of ten a double holds
    // exactly, 9007199254740992 is 2^53 and the number after it has no double, and 3.4028235e38 is
    // the largest float. The rest are bare signs, points and exponents, where the verdict matters
    // more than the value.
    QStringList texts = { "0", "-0", "+0", "5.", ".5", "-.5", "+.5", "5.e3", ".e3", ".", "-", "+", "e5", "1e",
        "1e+", "1e-5", "1E5", "1e22", "1e23", "1e-22", "1e-23", "12345678901234567", "123456789012345678",
        "9007199254740992", "9007199254740993", "0.1", "0.30000000000000004", "3.4028235e38", "3.4028236e38",
        "1e39", "-1e39", "1e-45", "1e-46", "00000000000000000000001", "0.000000000000000000001", "1.5.5",
        "1e5.5", "--1", "+-1", "1-", "0x10", "inf", "nan", "1e0000", "1e00005", "0.12345678901234567890",
        "123.456e-7", "7e-1", "-9.999999e10" };
    // And many of the forms files write, at random.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 n) {
        // Unsigned overflow wraps by definition, so the fixed seed gives the same texts on every
        // platform. The low eight bits are dropped because they repeat with short periods.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 20000; ++i) {
        QString t;
        if (next(4) == 0) t += next(2) ? QLatin1Char('-') : QLatin1Char('+');
        // Zero to eleven digits, here and after the point, so forms such as "." or a lone exponent
        // turn up and refusals are compared too.
        for (quint32 k = next(12); k > 0; --k)
            t += QChar(u'0' + char16_t(next(10)));
        if (next(2)) {
            t += QLatin1Char('.');
            for (quint32 k = next(12); k > 0; --k)
                t += QChar(u'0' + char16_t(next(10)));
        }
        // Exponents run from -30 to 29. The cast comes before the subtraction, which would wrap
        // around in unsigned arithmetic.
        if (next(4) == 0) t += QStringLiteral("e%1").arg(int(next(60)) - 30);
        texts.append(t);
    }
    for (const QString& t : texts) {
        bool expectedOk = false;
        const float expected = t.toFloat(&expectedOk);
        float value = 42.0f;
        const bool ok = ReadSvgNumber(t, value);
        ASSERT_EQ(ok, expectedOk) << t.toStdString();
        if (!ok) continue;
        // Comparing bytes tells -0 from 0, which == would call equal.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << t.toStdString() << ": " << value << " against " << expected;
    }
}

// Imports one path per call and keeps the result, so that tests can look into its shapes.
class SvgPathTest : public ::testing::Test
{
protected:
    // Paths of a path element in a document whose user units are
    // millimetres, flipped back to the file's y-down coordinates.
    QList<PathShape*> Import(const char* d)
    {
        result = ImportSvg(SvgDocument(QStringLiteral("<path d='%1'/>").arg(QString::fromLatin1(d))));
        QList<PathShape*> paths = result.Paths();
        for (PathShape* p : paths)
            for (Vert& v : p->Verts.list) {
                // The control points flip along with the position; otherwise curves would keep
                // their ends but bend the wrong way.
                v.pos.y = -v.pos.y;
                v.c0.y = -v.c0.y;
                v.c1.y = -v.c1.y;
            }
        return paths;
    }
    // The point at t, from 0 to 1, on one primitive. A curve leaves its first vertex by that
    // vertex's c0 and reaches the second by that one's c1; a line reads neither.
    static Point2 At(PathShape* p, int prim, double t)
    {
        const Prim& q = p->prims()[prim];
        const QList<Vert>& v = p->verts();
        const Point2 a = v[q.p0].pos;
        const Point2 b = v[q.p1].pos;
        if (q.type == Prim::Line) return a + (b - a) * float(t);
        const Point2 c1 = v[q.p0].c0;
        const Point2 c2 = v[q.p1].c1;
        const double u = 1 - t;
        return Point2(float(u * u * u * a.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * b.x),
            float(u * u * u * a.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * b.y));
    }
    ScopedLayerTable layers;
    ScopedPreferences prefs;
    // The pointers Import returns lead into this result, so the next Import replaces what they
    // point to. Being declared last, it is destroyed before the layer table and the preferences.
    SvgResult result;
};

void ExpectPoint(const Point2& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 2e-4f) << what;
    EXPECT_NEAR(p.y, y, 2e-4f) << what;
}

TEST_F(SvgPathTest, ClosingWithZ)
{
    QList<PathShape*> p = Import("M0 0 L10 0 L10 10 Z");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->verts().size(), 3);
    // Two lines are drawn and Z adds the third, back to the first vertex.
    EXPECT_EQ(p[0]->prims().size(), 3);
    EXPECT_TRUE(p[0]->IsClosed());

    p = Import("M0 0 L10 0 L10 10 L0 0 Z");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->verts().size(), 3) << "the duplicate end vertex is removed";
    EXPECT_TRUE(p[0]->IsClosed());

    p = Import("M0 0 L10 0 Z l5 5");
    ASSERT_EQ(p.size(), 1);
    // The line after Z joins the same shape: one drawn line, the closing line and the new one.
    ASSERT_EQ(p[0]->prims().size(), 3);
    const Prim& last = p[0]->prims().last();
    ExpectPoint(p[0]->verts()[last.p0].pos, 0, 0, "continues from the sub-path start");
    ExpectPoint(p[0]->verts()[last.p1].pos, 5, 5, "relative to it");
}

TEST_F(SvgPathTest, SubPathsAndMoveToClosing)
{
    QList<PathShape*> p = Import("M0 0 L10 0 L10 10 M20 20 L30 30");
    ASSERT_EQ(p.size(), 2);
    EXPECT_FALSE(p[0]->IsClosed());

    // The next moveto ends the first sub-path, which closes without a Z because the gap of 0.0005
    // is small enough.
    p = Import("M0 0 L10 0 L0 0.0005 M5 5 L6 6");
    ASSERT_EQ(p.size(), 2);
    EXPECT_TRUE(p[0]->IsClosed()) << "its end lies within 0.001 of its start";
    EXPECT_FALSE(p[1]->IsClosed());

    // Pairs after the first one of m are relative lines: 10 + 20 gives (30, 10), then 10 + 20 in y
    // gives (30, 30).
    p = Import("m10 10 20 0 0 20");
    ASSERT_EQ(p.size(), 1);
    const QList<Point2> points = PrimitivePoints(p[0]);
    ASSERT_EQ(points.size(), 3);
    ExpectPoint(points[0], 10, 10, "start");
    ExpectPoint(points[1], 30, 10, "first implicit line");
    ExpectPoint(points[2], 30, 30, "second implicit line");
}

TEST_F(SvgPathTest, LinesAndCurves)
{
    QList<PathShape*> p = Import("M0 0 H10 v5 h-5 V0");
    ASSERT_EQ(p.size(), 1);
    const QList<Point2> points = PrimitivePoints(p[0]);
    ASSERT_EQ(points.size(), 5);
    ExpectPoint(points[2], 10, 5, "v");
    ExpectPoint(points[3], 5, 5, "h");

    p = Import("M0 0 T10 5 20 0");
    ASSERT_EQ(p.size(), 1);
    ASSERT_EQ(p[0]->prims().size(), 2);
    // The first control is the start point; the second reflects it.
    ExpectPoint(p[0]->verts()[0].c0, 0, 0, "first segment's first control");
    // Reflecting (0, 0) about (10, 5) gives (20, 10). At one half, x is 10/4 + 20/2 + 20/4 = 17.5
    // and y is 5/4 + 10/2 + 0 = 6.25.
    ExpectPoint(At(p[0], 1, 0.5), 17.5f, 6.25f, "curves about the reflected control (20, 10)");

    p = Import("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
    ASSERT_EQ(p.size(), 1);
    ASSERT_EQ(p[0]->prims().size(), 2);
    // The second control (10, 10) mirrored about the joint (10, 0).
    ExpectPoint(p[0]->verts()[1].c0, 10, -10, "smooth cubic reflects the second control");

    p = Import("M0 0 Q5 10 10 0");
    ASSERT_EQ(p.size(), 1);
    ExpectPoint(At(p[0], 0, 0.5), 5, 5, "quadratic as a cubic");

    p = Import("M0 0 C0 0 0 0 0 0 L5 0");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims().size(), 1) << "a cubic that stays on the point draws nothing";

    p = Import("M0 0 C0 0 10 0 10 0");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims()[0].type, Prim::Line) << "controls on the end points: a line";
}

TEST_F(SvgPathTest, Arcs)
{
    // A radius of 1 cannot span a chord of 10, so both radii grow to 5 and the arc becomes a half
    // circle about (5, 0), split into two quarter curves.
    QList<PathShape*> p = Import("M0 0 A1 1 0 0 1 10 0");
    ASSERT_EQ(p.size(), 1);
    ASSERT_EQ(p[0]->prims().size(), 2);
    EXPECT_EQ(p[0]->prims()[0].type, Prim::Bezier);
    ExpectPoint(p[0]->verts()[p[0]->prims()[0].p1].pos, 5, -5, "through (5, -5)");
    ExpectPoint(p[0]->verts()[p[0]->prims()[1].p1].pos, 10, 0, "ends exactly");
    for (double t : { 0.25, 0.5, 0.75 }) {
        const Point2 q = At(p[0], 0, t);
        // A cubic only approximates a quarter circle, straying by about 0.03% of the radius, or
        // 0.0014 here, so the tolerance must be wider than for end points.
        EXPECT_NEAR(std::hypot(q.x - 5, q.y), 5.0, 2e-3) << t;
    }

    p = Import("M0 0 A1 1 0 0 0 10 0");
    ASSERT_EQ(p.size(), 1);
    ExpectPoint(p[0]->verts()[p[0]->prims()[0].p1].pos, 5, 5, "sweep 0 passes below");

    // Turned by 90 degrees, the radius of 10 lies along y and the chord of 20 is the full axis:
    // half an ellipse, too much for a single curve.
    p = Import("M0 0 A10 5 90 1 1 0 20");
    ASSERT_EQ(p.size(), 1);
    EXPECT_GE(p[0]->prims().size(), 2);

    EXPECT_TRUE(Import("M0 0 A5 5 0 2 1 10 0 L20 0").isEmpty()) << "large-arc token 2: only M0 0 stays";
    // The one primitive left is the line to (1, 0).
    p = Import("M0 0 A5 5 0 0 1 0 0 L1 0");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims().size(), 1) << "an arc to its own start draws nothing";
    p = Import("M0 0 A5 5 0 0 1 0.005 0");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims()[0].type, Prim::Line) << "a chord below 0.01 mm becomes a line";
    p = Import("M0 0 A0 5 0 0 1 10 0");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims()[0].type, Prim::Line) << "a zero radius becomes a line";
}

TEST_F(SvgPathTest, BrokenDataImportsUpToTheFault)
{
    // With half a pair the line is dropped whole, and a moveto alone makes no shape.
    EXPECT_TRUE(Import("M 1 2 L 3").isEmpty());
    QList<PathShape*> p = Import("M 1 2 L 3 4 5");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims().size(), 1);
    p = Import("M 0 0 L 10 0 10");
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0]->prims().size(), 1) << "cut to M 0 0 L 10 0";
    // Data that does not start with a moveto is refused from its first token.
    EXPECT_TRUE(Import("10 20").isEmpty());
    EXPECT_TRUE(Import("L1 2").isEmpty());
    EXPECT_TRUE(Import("").isEmpty());
    EXPECT_TRUE(Import("M5 5").isEmpty());
    EXPECT_TRUE(Import("M5 5 L5 5").isEmpty()) << "a line onto its own start draws nothing";
}

TEST_F(SvgPathTest, PathsAreFiledUnderTheirColour)
{
    SVGTranslator t;
    SvgResult r
        = ImportSvg(SvgDocument(QStringLiteral("<path stroke='#0000ff' d='M0 0 L1 1 M5 5 M7 7 L8 8'/>")), &t);
    // Three sub-paths, but M5 5 draws nothing, so two shapes remain.
    ASSERT_EQ(r.Paths().size(), 2);
    ASSERT_EQ(t.layerMap.Entries().size(), 1);
    // The entry lists shapes by pointer, so a dropped sub-path must not stay in it.
    EXPECT_EQ(t.layerMap.Entries()[0].shapes.size(), 2) << "the empty sub-path left the map";
    for (PathShape* p : r.Paths())
        EXPECT_EQ(layers.IndexOf(p->GetLayer()), 1);
}

// The angle is signed, from the first vector to the second, and their lengths do not matter.
// Opposite vectors give plus pi, not minus pi.
TEST(SvgArcHelpers, VectorAngle)
{
    EXPECT_NEAR(SvgVectorAngle({ 1, 0 }, { 0, 1 }), M_PI / 2, 1e-12);
    EXPECT_NEAR(SvgVectorAngle({ 1, 0 }, { 0, -1 }), -M_PI / 2, 1e-12);
    EXPECT_NEAR(SvgVectorAngle({ 1, 0 }, { -1, 0 }), M_PI, 1e-12);
    EXPECT_NEAR(SvgVectorAngle({ 2, 0 }, { 3, 0 }), 0.0, 1e-12);
}

} // namespace
