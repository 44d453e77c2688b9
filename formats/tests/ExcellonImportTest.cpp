#include "PcbTestSupport.h"

#include "formats/pcb/ExcellonTranslator.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

ImportResult ImportDrill(const QByteArray& text)
{
    ExcellonTranslator t;
    return ImportWith(t, text);
}

QList<Point2> HoleCentres(const ImportResult& r)
{
    QList<Point2> out;
    for (Shape* s : r.Leaves())
        if (s->GetType() == ShapeType::Ellipse) out.append(s->GetWorldTransform().Map(Point2(0, 0)));
    return out;
}

TEST(ExcellonNumbers, Formats)
{
    const struct
    {
        const char* label;
        bool metric, leadingZeros;
        int source, integer, decimal;
        const char* text;
        double mm;
    } cases[] = {
        { "inch LZ 2.4", false, true, 1, 2, 4, "0125", 31.75 },
        { "inch LZ 2.4, one inch", false, true, 1, 2, 4, "01", 25.4 },
        { "metric TZ 3.3", true, false, 1, 3, 3, "125", 0.125 },
        { "decimal point ignores the format", true, false, 1, 3, 3, "1.5", 1.5 },
        { "inch default LZ", false, true, 0, 0, 0, "12345", 313.563 },
        { "inch default TZ", false, false, 0, 0, 0, "12345", 31.3563 },
        { "inch default TZ, four digits", false, false, 0, 0, 0, "1234", 0.1234 * 25.4 },
        { "metric default TZ", true, false, 0, 0, 0, "1000", 1 },
        { "metric default LZ", true, true, 0, 0, 0, "1000", 100 },
        { "sign", true, false, 0, 0, 0, "-1000", -1 },
        { "plus sign", true, false, 0, 0, 0, "+1000", 1 },
        { "empty", true, false, 0, 0, 0, "", 0 },
    };
    for (const auto& c : cases) {
        ExcellonTranslator t;
        t.metric = c.metric;
        t.leadingZeros = c.leadingZeros;
        t.formatSource = c.source;
        if (c.source) {
            t.integerDigits = c.integer;
            t.decimalDigits = c.decimal;
        }
        EXPECT_NEAR(t.ParseNumber(c.text), c.mm, 1e-4) << c.label;
    }
}

TEST(ExcellonNumbers, RoutedArcs)
{
    ExcellonTranslator t;
    t.metric = true;
    t.interpolation = 3;
    t.current = DPoint2(1, 0);
    t.AddRoutePoint(DPoint2(1, 0), -1, 0, true, true);
    ASSERT_GT(t.routePoints.size(), 8) << "target equal to the start is a full circle";
    for (const DPoint2& p : t.routePoints)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9);

    ExcellonTranslator line;
    line.current = DPoint2(0, 0);
    line.AddRoutePoint(DPoint2(0, 0), 0, 0, false, false);
    EXPECT_EQ(line.routePoints.size(), 1) << "a zero-length move adds nothing";
}

TEST(ExcellonImport, HeaderUnitsAndTools)
{
    // The units line gives the format; the last hole before a tool change
    // keeps its own tool.
    const ImportResult r = ImportDrill("M48\n;FILE_FORMAT=2:4\nMETRIC,TZ,000.000\nT1C0.8\nT2C1.2\n%\n"
                                       "T1\nX1000Y1000\nT2\nX2000Y1000\nM30\n");
    ASSERT_TRUE(r.group());
    QList<Shape*> holes = r.Leaves();
    ASSERT_EQ(holes.size(), 2);
    ASSERT_EQ(holes[0]->GetType(), ShapeType::Ellipse);
    EXPECT_FLOAT_EQ(static_cast<EllipseShape*>(holes[0])->Rx, 0.4f);
    EXPECT_FLOAT_EQ(static_cast<EllipseShape*>(holes[1])->Rx, 0.6f);
    const QList<Point2> centres = HoleCentres(r);
    EXPECT_NEAR(centres[0].x, 1.0, 1e-5);
    EXPECT_NEAR(centres[1].x, 2.0, 1e-5);
}

TEST(ExcellonImport, SlotsRepeatsPatternsAndRoutes)
{
    struct Case
    {
        const char* label;
        const char* body;
        int holes, slotCount, paths;
    };
    const Case cases[] = {
        { "X, Y then a G85 end is one slot", "T1\nX1.0Y1.0\nG85X3.0Y1.0\n", 0, 1, 0 },
        { "G85 on one line", "T1\nX1.0Y1.0G85X3.0Y1.0\n", 0, 1, 0 },
        { "zero-length slot is a hole", "T1\nX1.0Y1.0G85X1.0Y1.0\n", 1, 0, 0 },
        { "repeat", "T1\nX1.0Y1.0\nR3X0.5Y0\n", 4, 0, 0 },
        { "pattern", "T1\nM25\nX1.0Y1.0\nX2.0Y1.0\nM01\nM02X0Y5.0\n", 4, 0, 0 },
        { "motion lines drill nothing", "T1\nG00X1.0Y1.0\nX2.0Y2.0\n", 1, 0, 0 },
        { "zero set drills nothing", "T1\nG92X1.0Y1.0\n", 0, 0, 0 },
        { "route", "T1\nG00X0Y0\nM15\nG01X10.0Y0\nG01X10.0Y5.0\nM16\n", 0, 0, 1 },
        { "undefined tool", "T7\nX1.0Y1.0\nT1\nX2.0Y2.0\n", 1, 0, 0 },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportDrill(QByteArray("M48\nMETRIC\nT1C1.0\n%\n") + c.body + "M30\n");
        if (c.holes + c.slotCount + c.paths == 0) {
            EXPECT_FALSE(r.shape) << c.label;
            continue;
        }
        ASSERT_TRUE(r.group()) << c.label;
        int holes = 0, slotCount = 0, paths = 0;
        for (Shape* s : r.Leaves()) {
            holes += s->GetType() == ShapeType::Ellipse;
            slotCount += s->GetType() == ShapeType::Rect;
            paths += s->GetType() == ShapeType::Path;
        }
        EXPECT_EQ(holes, c.holes) << c.label;
        EXPECT_EQ(slotCount, c.slotCount) << c.label;
        EXPECT_EQ(paths, c.paths) << c.label;
    }
}

TEST(ExcellonImport, RepeatOffsetsAndSlotGeometry)
{
    ImportResult r = ImportDrill("M48\nMETRIC\nT1C0.5\n%\nT1\nX1.0Y1.0\nR3X0.5Y0\nM30\n");
    ASSERT_TRUE(r.group());
    const QList<Point2> centres = HoleCentres(r);
    ASSERT_EQ(centres.size(), 4);
    const double xs[] = { 1, 1.5, 2, 2.5 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(centres[i].x, xs[i], 1e-5);
        EXPECT_NEAR(centres[i].y, 1, 1e-5);
    }

    r = ImportDrill("M48\nMETRIC\nT1C1.0\n%\nT1\nX0Y0G85X3.0Y4.0\nM30\n");
    ASSERT_TRUE(r.group());
    const QList<Shape*> leaves = r.Leaves();
    ASSERT_EQ(leaves.size(), 1);
    auto* slot = static_cast<RectShape*>(leaves[0]);
    EXPECT_FLOAT_EQ(slot->Rx, 3.0f);
    EXPECT_FLOAT_EQ(slot->Ry, 0.5f);
    EXPECT_FLOAT_EQ(slot->CornerRadius, 0.5f);
    const Point2 mid = slot->GetWorldTransform().Map(Point2(0, 0));
    EXPECT_NEAR(mid.x, 1.5, 1e-5);
    EXPECT_NEAR(mid.y, 2.0, 1e-5);
    const Point2 along = slot->GetWorldTransform().Map(Point2(1, 0));
    EXPECT_NEAR(along.x - mid.x, 0.6, 1e-5);
    EXPECT_NEAR(along.y - mid.y, 0.8, 1e-5);
}

TEST(ExcellonImport, RoutedOutlineIsOneMillimetreWideWithRoundEnds)
{
    const ImportResult r = ImportDrill("M48\nMETRIC\nT1C1.0\n%\nT1\nG00X0Y0\nM15\nG01X10.0Y0\nM16\nM30\n");
    ASSERT_TRUE(r.group());
    ASSERT_EQ(r.Paths().size(), 1);
    const Rect2 b = LeafBounds(r);
    // Round ends are chords within 0.005 mm of the circle.
    EXPECT_NEAR(b.x, -0.5, 0.006);
    EXPECT_NEAR(b.width, 11, 0.011);
    EXPECT_NEAR(b.height, 1, 0.011);
    EXPECT_NEAR(OutlineArea(r), 10 + Pi * 0.25, 0.02);
}

TEST(ExcellonImport, MirrorPreferenceNegatesX)
{
    ScopedPreferences prefs;
    prefs->mirrorX = true;
    const ImportResult r = ImportDrill("M48\nMETRIC\nT1C1.0\n%\nT1\nX2.0Y1.0\nM30\n");
    ASSERT_TRUE(r.group());
    EXPECT_NEAR(HoleCentres(r).first().x, -2.0, 1e-5);
}

TEST(ExcellonImport, NothingUsableGivesNull)
{
    for (const char* text : { "", "M48\nMETRIC\nX1.0Y1.0\n", "M48\nINCH\nT1C0.1\n", "; only a comment\n" }) {
        LogCapture log;
        EXPECT_FALSE(ImportDrill(text).shape) << text;
    }
}

TEST(ExcellonImport, RepeatsPastTheBudgetGiveNullWithAMessage)
{
    const ImportResult r = ImportDrill("M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0\nR1000000000X0.001Y0\nM30\n");
    EXPECT_FALSE(r.shape);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].title, QStringLiteral("Excellon Import"));
}

} // namespace
