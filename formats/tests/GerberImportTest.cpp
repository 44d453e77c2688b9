#include "PcbTestSupport.h"

#include "formats/pcb/GerberLayers.h"
#include "formats/pcb/GerberTranslator.h"
#include "formats/registry/ImportBudget.h"
#include "geometry/ClipperUtils.h"
#include "shapes/PathShape.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

ImportResult ImportGerber(const QByteArray& text, const QString& path = QString())
{
    GerberTranslator t;
    t.filePath = path;
    return ImportWith(t, text);
}

double Area(const QList<DPoint2>& poly)
{
    double a = 0;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const DPoint2& p = poly[i];
        const DPoint2& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

Point2 Centre(const Rect2& r)
{
    return Point2(r.x + r.width / 2, r.y + r.height / 2);
}

// --- Commands and coordinate format ---------------------------------------

struct FlashCase
{
    const char* label;
    const char* header;
    const char* coordinates;
    double x, y;
    double diameter; // the aperture is sized in the unit in force
};

TEST(GerberCommands, CoordinateFormatAndUnits)
{
    const FlashCase cases[] = {
        { "no FS or MO reads 2.4 millimetres", "", "X10000Y20000", 1, 2, 0.1 },
        { "leading zeros may be omitted", "%FSLAX24Y24*%", "X5Y-12500", 0.0005, -1.25, 0.1 },
        { "FS then MO in one block ignores the unit", "%FSLAX24Y24*MOIN*%", "X10000Y20000", 1, 2, 0.1 },
        { "MO in its own block sets inches", "%FSLAX24Y24*%%MOIN*%", "X10000Y20000", 25.4, 50.8, 2.54 },
        { "trailing zeros omitted", "%FSTAX24Y24*%%MOMM*%", "X12Y5", 12, 50, 0.1 },
        { "G70 switches to inches", "G70*", "X10000Y0", 25.4, 0, 2.54 },
        { "G71 switches back", "G70*G71*", "X10000Y0", 1, 0, 0.1 },
        { "decimal point ignores the format", "%FSLAX36Y36*%", "X1.5Y2.25", 1.5, 2.25, 0.1 },
        { "3.6 format", "%FSLAX36Y36*%", "X1500000Y-250000", 1.5, -0.25, 0.1 },
    };
    for (const FlashCase& c : cases) {
        const QByteArray file = QByteArray(c.header) + "%ADD10C,0.1*%D10*" + c.coordinates + "D03*M02*";
        const ImportResult r = ImportGerber(file);
        ASSERT_TRUE(r.group()) << c.label;
        const Rect2 b = LeafBounds(r);
        EXPECT_NEAR(Centre(b).x, c.x, 1e-3) << c.label;
        EXPECT_NEAR(Centre(b).y, c.y, 1e-3) << c.label;
        EXPECT_NEAR(b.width, c.diameter, 0.01) << c.label << " (aperture sized in the same unit)";
    }
}

TEST(GerberCommands, ArcsAndLines)
{
    // G02 without I or J is a straight draw.
    ImportResult r = ImportGerber("%ADD10C,0.2*%D10*X0Y0D02*G02X10000Y0D01*M02*");
    ASSERT_TRUE(r.group());
    Rect2 b = LeafBounds(r);
    // Round ends are chords within 0.005 mm of the circle.
    EXPECT_NEAR(b.width, 1.2, 0.011);
    EXPECT_NEAR(b.height, 0.2, 0.011);

    // A multi-quadrant arc whose end is its start is a full circle.
    r = ImportGerber("%ADD10C,0.1*%D10*G75*X0Y0D02*G02X0Y0I5000J0D01*M02*");
    ASSERT_TRUE(r.group());
    b = LeafBounds(r);
    EXPECT_NEAR(b.x, -0.05, 0.006);
    EXPECT_NEAR(b.width, 1.1, 0.011);
    EXPECT_NEAR(b.height, 1.1, 0.011);
    EXPECT_NEAR(OutlineArea(r), Pi * (0.55 * 0.55 - 0.45 * 0.45), 0.01) << "a ring, not a disc";

    // Single quadrant: a quarter arc counter-clockwise about the origin.
    GerberTranslator t;
    t.TokenizeGerber("G74*X10000Y0D02*G03X0Y10000I10000J0D01*", 39);
    GerberState& s = t.State();
    ASSERT_GT(s.openPath.size(), 4);
    for (const DPoint2& p : s.openPath)
        EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-6);
    EXPECT_EQ(s.arcsFlattened, 1);

    // No candidate centre fits: a chord, counted.
    GerberTranslator chord;
    const QByteArray text = "G74*X10000Y0D02*G03X0Y30000I10000J0D01*";
    chord.TokenizeGerber(text.constData(), size_t(text.size()));
    EXPECT_EQ(chord.State().arcsAsChords, 1);
    EXPECT_EQ(chord.State().openPath.size(), 2);
}

TEST(GerberCommands, GridConversionAndQuadrantChoice)
{
    GerberTranslator t;
    const ClipperLib::Path p
        = t.ToClipperPathRaw({ DPoint2(0.5, -0.5), DPoint2(1.5 / 4096, -1.5 / 4096) }, DPoint2(0, 0));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].X, 2048);
    EXPECT_EQ(p[0].Y, -2048);
    EXPECT_EQ(p[1].X, 2) << "halves round away from zero";
    EXPECT_EQ(p[1].Y, -2);
    EXPECT_EQ(p[0].Z, -1);

    // Of the four centres that I and J allow around (1, 1), only (0, 0) has
    // the end point on its circle.
    GerberTranslator q;
    const QByteArray text = "G74*X10000Y10000D02*G02X14142Y0I10000J10000D01*";
    q.TokenizeGerber(text.constData(), size_t(text.size()));
    ASSERT_EQ(q.State().arcsFlattened, 1);
    for (const DPoint2& v : q.State().openPath)
        EXPECT_NEAR(std::hypot(v.x, v.y), std::sqrt(2.0), 1e-3);
}

TEST(GerberCommands, OpenPathsAndMoves)
{
    GerberTranslator t;
    // A D02 to the current point keeps the open path; a coordinate-only
    // block moves without drawing.
    const QByteArray text = "%ADD10C,0.1*%D10*X0Y0D02*X10000Y0D01*X10000Y0D02*X10000Y10000D01*X30000Y30000*";
    t.TokenizeGerber(text.constData(), size_t(text.size()));
    EXPECT_EQ(t.State().openPath.size(), 3);
    EXPECT_NEAR(t.State().current.x, 3.0, 1e-6);
    EXPECT_TRUE(t.State().tracks.isEmpty());
}

TEST(GerberCommands, CommentAttributeSetsLayerKind)
{
    const ImportResult r = ImportGerber(
        "G04 #@! TF.FileFunction,Profile,NP*\n%ADD10C,0.1*%D10*X0Y0D02*X10000Y0D01*X10000Y10000D01*M02*");
    ASSERT_TRUE(r.group());
    const QList<PathShape*> paths = r.Paths();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0]->verts().size(), 3) << "a centre line, not an outline";
    EXPECT_EQ(paths[0]->prims().size(), 2);
}

TEST(GerberCommands, NothingDrawnGivesNull)
{
    for (const char* text : { "", "G04 only a comment*M02*", "%FSLAX24Y24*%%MOMM*%X100Y100D02*M02*",
             "%ADD10C,0*%D10*X0Y0D03*M02*" }) {
        LogCapture log;
        EXPECT_FALSE(ImportGerber(text).shape) << text;
    }
}

// --- Apertures and macros ---------------------------------------------------

GerberAperture& BuiltAperture(GerberTranslator& t, const QByteArray& definitions, int code)
{
    t.TokenizeGerber(definitions.constData(), size_t(definitions.size()));
    GerberAperture& a = t.State().apertures[code];
    t.BuildApertureOutline(a);
    return a;
}

TEST(GerberApertures, TemplateOutlines)
{
    struct Case
    {
        const char* definition;
        int polygons;
        int points;
        double area; // of all polygons, holes negative
    };
    const Case cases[] = {
        { "%ADD10C,0.01*%", 1, 8, -1 },
        { "%ADD10C,100*%", 1, 128, -1 },
        { "%ADD10C,1X0.4*%", 2, -1, Pi * (0.25 - 0.04) },
        { "%ADD10R,2X1*%", 1, 4, 2 },
        { "%ADD10R,2X1X0.5*%", 2, 4, 2 - Pi * 0.0625 },
        { "%ADD10O,1X1*%", 1, -1, Pi * 0.25 },
        { "%ADD10O,3X1*%", 1, -1, 2 + Pi * 0.25 },
        { "%ADD10O,1X3*%", 1, -1, 2 + Pi * 0.25 },
        { "%ADD10P,2X4*%", 1, 4, 2 },
        { "%ADD10R,0X1*%", 0, -1, 0 },
        { "%ADD10P,2X2*%", 0, -1, 0 },
    };
    for (const Case& c : cases) {
        GerberTranslator t;
        const GerberAperture& a = BuiltAperture(t, c.definition, 10);
        ASSERT_EQ(a.outline.size(), c.polygons) << c.definition;
        if (c.points >= 0) {
            EXPECT_EQ(a.outline[0].size(), c.points) << c.definition;
        }
        double area = 0;
        for (const QList<DPoint2>& p : a.outline)
            area += Area(p);
        if (c.area >= 0) {
            EXPECT_NEAR(area, c.area, 0.02 * std::max(1.0, c.area)) << c.definition;
        }
        if (c.polygons == 2) {
            EXPECT_LT(Area(a.outline[1]), 0) << "the hole runs clockwise: " << c.definition;
        }
    }
}

TEST(GerberApertures, PolygonRotationAndRedefinition)
{
    GerberTranslator t;
    const GerberAperture& p = BuiltAperture(t, "%ADD10P,2X3X90*%", 10);
    ASSERT_EQ(p.outline[0].size(), 3);
    EXPECT_NEAR(p.outline[0][0].x, 0, 1e-9);
    EXPECT_NEAR(p.outline[0][0].y, 1, 1e-9) << "first vertex straight up";

    const QByteArray redefine = "%ADD10C,2*%";
    t.TokenizeGerber(redefine.constData(), size_t(redefine.size()));
    EXPECT_FALSE(t.State().apertures[10].outlineBuilt) << "the built outline went with the old aperture";
    EXPECT_EQ(t.State().apertures[10].kind, GerberCircle);
}

TEST(GerberApertures, HoleStaysOpenInAFlash)
{
    const ImportResult r = ImportGerber("%ADD10C,1X0.4*%D10*X0Y0D03*M02*");
    ASSERT_TRUE(r.group());
    EXPECT_NEAR(OutlineArea(r), Pi * (0.25 - 0.04), 0.01);
    EXPECT_EQ(r.Paths().size(), 2);
}

TEST(GerberMacros, Expressions)
{
    const QMap<int, double> vars { { 1, 3.0 }, { 2, 0.5 } };
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        { "$1x2", 6 },
        { "$1X2", 6 },
        { "$7", 0 },
        { "1/0", 0 },
        { "$1/$3", 0 },
        { "2x-3", -6 },
        { "(1+2)x3", 9 },
        { "1+2x3", 7 },
        { "-$1+4", 1 },
        { " 1.5 - 0.25 ", 1.25 },
        { "(2+$2", 2.5 },
        { "10/4/5", 0.5 },
        { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MacroExpression(c.text, vars), c.value, 1e-12) << c.text;
}

TEST(GerberMacros, ExpressionsNestedDeepReadInALoop)
{
    const QMap<int, double> vars { { 1, 3.0 } };
    const QByteArray deep = QByteArray(100'000, '(') + "2" + QByteArray(100'000, ')');
    const struct
    {
        const char* label;
        QByteArray text;
        double value;
        bool tooDeep;
    } cases[] = {
        { "parentheses 100,000 deep", deep + "x$1", 6, false },
        { "100,001 minus signs", QByteArray(100'001, '-') + "4", -4, false },
        { "signs and parentheses in turn", QByteArray("-(").repeated(50'000) + "1" + QByteArray(50'000, ')'),
            1, false },
        { "parentheses never closed", QByteArray(100'000, '(') + "1+1", 2, false },
        { "parentheses at the bound", QByteArray(MaxMacroNesting, '(') + "5", 5, false },
        { "parentheses past the bound", QByteArray(MaxMacroNesting + 1, '(') + "5", 0, true },
    };
    for (const auto& c : cases) {
        bool tooDeep = !c.tooDeep;
        EXPECT_EQ(MacroExpression(c.text, vars, &tooDeep), c.value) << c.label;
        EXPECT_EQ(tooDeep, c.tooDeep) << c.label;
    }
}

TEST(GerberMacros, AStatementNestedPastTheBoundIsLeftOutAndSaid)
{
    // A circle whose diameter nests 100,000 deep is flashed; the statement
    // past the bound is left out, with the import's word, and the rest kept.
    const QByteArray nested = QByteArray(100'000, '(') + "1" + QByteArray(100'000, ')');
    const QByteArray past = QByteArray(MaxMacroNesting + 1, '(') + "1";
    const ImportResult kept = ImportGerber(
        "%FSLAX36Y36*%%MOMM*%%AMDEEP*$2=" + nested + "*1,1,$2,0,0*%%ADD10DEEP*%D10*X0Y0D03*M02*");
    ASSERT_TRUE(kept.group());
    EXPECT_NEAR(OutlineArea(kept), Pi * 0.25, 0.01);
    EXPECT_TRUE(kept.messages.isEmpty());

    const ImportResult left = ImportGerber("%FSLAX36Y36*%%MOMM*%%AMPAST*1,1," + past
        + ",0,0*%%ADD10PAST*%%ADD11C,1*%D10*X0Y0D03*D11*X10000000Y0D03*M02*");
    ASSERT_TRUE(left.group());
    EXPECT_NEAR(OutlineArea(left), Pi * 0.25, 0.01) << "the other flash stays";
    ASSERT_EQ(left.messages.size(), 1);
    EXPECT_TRUE(left.messages[0].warning);
    EXPECT_TRUE(left.messages[0].text.contains(QLocale().toString(MaxMacroNesting)))
        << left.messages[0].text.toStdString();

    const ImportResult nothing
        = ImportGerber("%FSLAX36Y36*%%MOMM*%%AMPAST*1,1," + past + ",0,0*%%ADD10PAST*%D10*X0Y0D03*M02*");
    EXPECT_FALSE(nothing.shape);
    ASSERT_EQ(nothing.messages.size(), 1);
    EXPECT_FALSE(nothing.messages[0].warning);
}

TEST(GerberMacros, PrimitivesAndSkips)
{
    struct Case
    {
        const char* label;
        const char* macro;
        const char* parameters;
        int skipped;
        double area;
    };
    const Case cases[] = {
        { "circle", "1,1,$1,0,0", "2", 0, Pi },
        { "thermal with gap 0 is a ring", "7,0,0,1,0.5,0,0", "", 0, Pi * (0.25 - 0.0625) },
        { "thermal with a gap", "7,0,0,1,0.5,0.1,0", "", 0, Pi * (0.25 - 0.0625) - 4 * 0.25 * 0.1 },
        { "vector line", "20,1,0.5,0,0,4,0,0", "", 0, 2 },
        { "centre line", "21,1,2,1,5,5,0", "", 0, 2 },
        { "lower-left line", "22,1,2,1,0,0,0", "", 0, 2 },
        { "outline square", "4,1,4,0,0,1,0,1,1,0,1,0,0,0", "", 0, 1 },
        { "outline with a wrong vertex count keeps the rest", "4,1,5,0,0,1,0,1,1,0,1,0,0*1,1,1,0,0", "", 1,
            Pi * 0.25 },
        { "polygon primitive", "5,1,4,0,0,2,0", "", 0, 2 },
        { "unknown primitive", "9,1,2*1,1,1,0,0", "", 1, Pi * 0.25 },
        { "comments pass", "0 a comment*1,1,1,0,0", "", 0, Pi * 0.25 },
        { "assignment", "$2=$1x2*1,1,$2,0,0", "1", 0, Pi },
        { "assignment without value", "$2*1,1,1,0,0", "", 1, Pi * 0.25 },
        { "an off circle then an on square keeps the square", "1,0,1,0,0*21,1,2,2,0,0", "", 0, 4 },
        { "an on square then an off circle cuts it", "21,1,2,2,0,0*1,0,1,0,0", "", 0, 4 - Pi * 0.25 },
        { "moire", "6,0,0,2,0.2,0.2,2,0,0,0", "", 0, Pi * (1 - 0.64 + 0.36 - 0.16) },
    };
    for (const Case& c : cases) {
        GerberTranslator t;
        const QByteArray defs
            = QByteArray("%AMM*") + c.macro + "*%%ADD10M" + (*c.parameters ? "," : "") + c.parameters + "*%";
        GerberAperture& a = BuiltAperture(t, defs, 10);
        EXPECT_TRUE(a.defined) << c.label;
        EXPECT_EQ(t.State().macroPrimitivesSkipped, c.skipped) << c.label;
        double area = 0;
        for (const QList<DPoint2>& p : a.outline)
            area += Area(p);
        EXPECT_NEAR(area, c.area, 0.01 * std::max(1.0, c.area)) << c.label;
    }
}

TEST(GerberMacros, UndefinedMacroFlashIsSkipped)
{
    LogCapture log;
    GerberTranslator t;
    const QByteArray text = "%ADD10NOPE,1*%D10*X0Y0D03*%ADD11C,1*%D11*X0Y0D03*M02*";
    std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
    ASSERT_TRUE(shape);
    EXPECT_EQ(t.State().flashesSkipped, 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("flashes skipped")));
}

// --- Drawing, regions and polarity ------------------------------------------

TEST(GerberComposition, PolarityAndRegions)
{
    struct Case
    {
        const char* label;
        const char* body;
        int outlines;
        double area;
    };
    const Case cases[] = {
        { "a later clear pad cuts a track in two",
            "%ADD10C,0.2*%%ADD11R,1X1*%D10*X0Y0D02*X100000Y0D01*%LPC*%D11*X50000Y0D03*", 2,
            2 * (4.5 * 0.2 + Pi * 0.01 / 2) },
        { "an earlier clear run does not cut",
            "%ADD10C,0.2*%%ADD11R,1X1*%%LPC*%D11*X50000Y0D03*%LPD*%D10*X0Y0D02*X100000Y0D01*", 1,
            10 * 0.2 + Pi * 0.01 },
        { "a region with an inner contour has a hole",
            "G36*X0Y0D02*X100000Y0D01*X100000Y100000D01*X0Y100000D01*X0Y0D01*"
            "X20000Y20000D02*X80000Y20000D01*X80000Y80000D01*X20000Y80000D01*X20000Y20000D01*G37*",
            1, 64 },
        { "a flash inside a region draws nothing",
            "%ADD10C,5*%D10*G36*X0Y0D02*X10000Y0D01*X10000Y10000D01*X0Y10000D01*X0Y0D01*X50000Y50000D02*"
            "X50000Y50000D03*G37*",
            1, 1 },
        { "a rectangle aperture is swept", "%ADD10R,1X1*%D10*X0Y0D02*X100000Y0D01*", 1, 11 },
        { "a zero-length draw of a rectangle paints it", "%ADD10R,1X2*%D10*X0Y0D02*X0Y0D01*", 1, 2 },
        { "a zero-length draw of a circle paints it", "%ADD10C,1*%D10*X0Y0D02*X0Y0D01*", 1, Pi * 0.25 },
        { "a short rectangle draw has no hole", "%ADD10R,2X2*%D10*X0Y0D02*X5000Y0D01*", 1, 5 },
        { "a swept rectangle along a diagonal", "%ADD10R,1X1*%D10*X0Y0D02*X30000Y40000D01*", 1, 1 + 5 * 1.4 },
        { "overlapping draws unite", "%ADD10C,1*%D10*X0Y0D02*X100000Y0D01*X50000Y-50000D02*X50000Y50000D01*",
            1, -1 },
        { "LP without a change keeps one run", "%ADD10C,1*%%LPD*%D10*X0Y0D03*%LPD*%X5000Y0D03*", 1, -1 },
        { "overlapping clear runs cut as one",
            "%ADD10R,4X4*%%ADD11R,1X1*%%ADD12R,0.2X0.2*%D10*X0Y0D03*%LPC*%D11*X0Y0D03*%LPD*%D12*X100000Y0D03*"
            "%LPC*%D11*X5000Y0D03*",
            2, 16 - 1.5 + 0.04 },
        { "a load rotation turns flashes", "%LR90*%%ADD10R,2X1*%D10*X0Y0D03*X0Y50000D03*", 2, 4 },
        { "dark over clear over dark",
            "%ADD10R,4X4*%%ADD11R,2X2*%%ADD12R,1X1*%D10*X0Y0D03*%LPC*%D11*X0Y0D03*%LPD*%D12*X0Y0D03*", 2,
            16 - 4 + 1 },
    };
    for (const Case& c : cases) {
        const ImportResult r = ImportGerber(QByteArray(c.body) + "M02*");
        ASSERT_TRUE(r.group()) << c.label;
        EXPECT_EQ(OuterOutlineCount(r), c.outlines) << c.label;
        if (c.area >= 0) {
            EXPECT_NEAR(OutlineArea(r), c.area, 0.02 * c.area + 0.002) << c.label;
        }
    }
}

TEST(GerberComposition, LoadAndImageTransformations)
{
    const struct
    {
        const char* label;
        const char* body;
        double x, y, width, height;
    } cases[] = {
        { "LR90 turns a rectangle", "%LR90*%%ADD10R,2X1*%D10*X0Y0D03*", -0.5, -1, 1, 2 },
        { "LS2 doubles a flash", "%LS2*%%ADD10R,2X1*%D10*X0Y0D03*", -2, -1, 4, 2 },
        { "LS2 widens a round track", "%LS2*%%ADD10C,1*%D10*X0Y0D02*X100000Y0D01*", -1, -1, 12, 2 },
        { "LMX mirrors about the flash point", "%LMX*%%ADD10R,2X1*%D10*X10000Y0D03*", 0, -0.5, 2, 1 },
        { "OF moves the image", "%OFA1B2*%%ADD10R,2X1*%D10*X0Y0D03*", 0, 1.5, 2, 1 },
        { "MI mirrors the image", "%MIA1B0*%%ADD10R,2X1*%D10*X50000Y0D03*", -6, -0.5, 2, 1 },
        { "AS swaps the axes", "%ASAYBX*%%ADD10R,2X1*%D10*X50000Y0D03*", -0.5, 4, 1, 2 },
    };
    for (const auto& c : cases) {
        const ImportResult r = ImportGerber(QByteArray(c.body) + "M02*");
        ASSERT_TRUE(r.group()) << c.label;
        const Rect2 b = LeafBounds(r);
        EXPECT_NEAR(b.x, c.x, 0.01) << c.label;
        EXPECT_NEAR(b.y, c.y, 0.01) << c.label;
        EXPECT_NEAR(b.width, c.width, 0.02) << c.label;
        EXPECT_NEAR(b.height, c.height, 0.02) << c.label;
    }
}

TEST(GerberComposition, CentrelineFlashesBlocksAndRepeats)
{
    const ImportResult r
        = ImportGerber("%TF.FileFunction,Profile,NP*%%ADD10C,1*%%ADD11O,2X1*%%ADD12P,1X5*%"
                       "%ABD20*%D10*X0Y0D03*%AB*%%SRX2Y1I10J0*%D20*X0Y0D03*D11*X0Y5000D03*%SR*%"
                       "D12*X0Y-50000D03*M02*");
    ASSERT_TRUE(r.group());
    int ellipses = 0, rects = 0, paths = 0;
    for (Shape* s : r.Leaves()) {
        ellipses += s->GetType() == ShapeType::Ellipse;
        rects += s->GetType() == ShapeType::Rect;
        paths += s->GetType() == ShapeType::Path;
    }
    EXPECT_EQ(ellipses, 2) << "the block's circle, repeated";
    EXPECT_EQ(rects, 2) << "the obround, repeated";
    EXPECT_EQ(paths, 1) << "the polygon outline, once";
    const Rect2 b = LeafBounds(r);
    EXPECT_NEAR(b.x + b.width, 11, 1e-3);
}

TEST(GerberComposition, MirrorPreferenceNegatesX)
{
    ScopedPreferences prefs;
    prefs->mirrorX = true;
    const ImportResult r = ImportGerber("%ADD10R,2X1*%D10*X50000Y0D03*M02*");
    ASSERT_TRUE(r.group());
    EXPECT_NEAR(LeafBounds(r).x, -6, 1e-3);
}

TEST(GerberComposition, CentrelineRegionClosesWithoutZeroLengthLine)
{
    const ImportResult r = ImportGerber(
        "%TF.FileFunction,Profile,NP*%G36*X0Y0D02*X10000Y0D01*X10000Y10000D01*X0Y0D01*G37*M02*");
    ASSERT_TRUE(r.group());
    const QList<PathShape*> paths = r.Paths();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0]->verts().size(), 3);
    EXPECT_EQ(paths[0]->prims().size(), 3);
    EXPECT_EQ(paths[0]->prims().last().p1, 0);
}

TEST(GerberComposition, CentrelineDrawsMeetingEndToEndAreJoined)
{
    const ImportResult r = ImportGerber("%TF.FileFunction,Profile,NP*%%ADD10C,0.1*%%ADD11C,0.2*%"
                                        "D10*X0Y0D02*X10000Y0D01*D11*X10000Y0D02*X10000Y10000D01*M02*");
    ASSERT_TRUE(r.group());
    EXPECT_EQ(r.Paths().size(), 1);
}

TEST(GerberComposition, ProgressRunsThroughBothHalves)
{
    QByteArray text = "%ADD10C,0.5*%D10*";
    for (int i = 0; i < 6000; ++i)
        text += "X" + QByteArray::number(i * 5000) + "Y0D03*";
    QList<int> seen;
    GerberTranslator t;
    t.setProgressCallback([&](int32_t done, int32_t total) {
        EXPECT_EQ(total, 1000);
        seen.append(done);
        return true;
    });
    std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
    ASSERT_TRUE(shape);
    ASSERT_GE(seen.size(), 2);
    EXPECT_LE(seen.first(), 500);
    EXPECT_EQ(seen.last(), 1000);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    GerberTranslator refusing;
    refusing.setProgressCallback([](int32_t, int32_t) { return false; });
    EXPECT_FALSE(refusing.Import(text.constData(), size_t(text.size())));
}

// --- File functions and layer colours ---------------------------------------

TEST(GerberLayers, FileFunctions)
{
    const struct
    {
        const char* value;
        int kind, side, number;
        QColor colour;
    } cases[] = {
        { "Copper,L2,Inr", LayerCopper, SideInner, 1, QColor(180, 180, 180) },
        { "Copper,L3,Inr", LayerCopper, SideInner, 2, QColor(128, 128, 128) },
        { "copper, L1, top", LayerCopper, SideTop, 0, QColor(0, 0, 0) },
        { "Copper,L4,Bot", LayerCopper, SideBottom, 0, QColor(255, 0, 0) },
        { "Soldermask,Bot", LayerSoldermask, SideBottom, 0, QColor(0, 0, 160) },
        { "SolderMask,Top", LayerSoldermask, SideTop, 0, QColor(0, 0, 255) },
        { "Legend,Top", LayerLegend, SideTop, 0, QColor(0, 224, 0) },
        { "SolderPaste,Bot", LayerPaste, SideBottom, 0, QColor(160, 160, 0) },
        { "AssemblyDrawing,Bot", LayerFab, SideBottom, 0, QColor(0, 160, 255) },
        { "Profile,NP", LayerProfile, 0, 0, QColor(255, 0, 255) },
        { "Drillmap", 0, 0, 0, QColor(160, 0, 0) },
        { "", 0, 0, 0, QColor(160, 0, 0) },
    };
    for (const auto& c : cases) {
        int kind = 9, side = 9, number = 9;
        EXPECT_EQ(GerberLayerFunction(c.value, kind, side, number), c.kind) << c.value;
        EXPECT_EQ(side, c.side) << c.value;
        EXPECT_EQ(number, c.number) << c.value;
        EXPECT_EQ(GerberLayerColor(kind, side, number), c.colour) << c.value;
    }
    EXPECT_EQ(GerberLayerColor(LayerCopper, SideInner, 5), QColor(180, 180, 180));
    EXPECT_EQ(GerberLayerColor(LayerCopper, SideInner, 0), QColor(180, 180, 180));
    EXPECT_EQ(DrillLayerColor(), QColor(255, 128, 0));
}

TEST(GerberLayers, NamesGiveLayers)
{
    const struct
    {
        const char* name;
        bool found;
        int kind, side, number;
    } cases[] = {
        { "board-F_Cu.gbr", true, LayerCopper, SideTop, 0 },
        { "board-B_Mask.gbr", true, LayerSoldermask, SideBottom, 0 },
        { "board-Edge_Cuts.gbr", true, LayerProfile, 0, 0 },
        { "board-In1_Cu.gbr", true, LayerCopper, SideInner, 1 },
        { "/some/dir/F_Cu-board.gbl", true, LayerCopper, SideBottom, 0 },
        { "board.GTS", true, LayerSoldermask, SideTop, 0 },
        { "board.g12", true, LayerCopper, SideInner, 1 },
        { "board-IN12-CU.gbr", true, LayerCopper, SideInner, 12 },
        { "board.g1l", true, LayerCopper, SideInner, 1 },
        { "board-F_SilkS.gbr", true, LayerLegend, SideTop, 0 },
        { "board-B_Fab.gbr", true, LayerFab, SideBottom, 0 },
        { "board-top.gbr", false, 0, SideTop, 0 },
        // pcb-rnd's names.
        { "board.global.boundary.uroute.5.gbr", true, LayerProfile, 0, 0 },
        { "board.top.silk.none.gbr", true, LayerLegend, SideTop, 0 },
        { "board.intern.copper.none.4.gbr", true, LayerCopper, SideInner, 0 },
        { "board.bottom.mask.none.gbr", true, LayerSoldermask, SideBottom, 0 },
        // Other outline names.
        { "board-outline.gbr", true, LayerProfile, 0, 0 },
        { "board_Profile.gbr", true, LayerProfile, 0, 0 },
        { "board.milling.gbr", true, LayerProfile, 0, 0 },
        { "board-Dimension.gbr", true, LayerProfile, 0, 0 },
        { "board-boundary.gbr", true, LayerProfile, 0, 0 },
        { "", false, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        int kind = 9, side = 9, number = 9;
        EXPECT_EQ(GuessGerberLayerFromName(c.name, kind, side, number), c.found) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(side, c.side) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

TEST(GerberLayers, ImportColourAndMode)
{
    ScopedLayerTable layers;
    const struct
    {
        const char* label;
        const char* text;
        QString path;
        QColor colour;
        bool closed;
    } cases[] = {
        { "name", "%ADD10C,1*%D10*X0Y0D03*", QStringLiteral("x-B_Cu.gbr"), QColor(255, 0, 0), true },
        { "attribute beats name", "%TF.FileFunction,Copper,L2,Inr*%%ADD10C,1*%D10*X0Y0D03*",
            QStringLiteral("x-B_Cu.gbr"), QColor(180, 180, 180), true },
        { "profile draws centre lines", "%TF.FileFunction,Profile,NP*%%ADD10C,1*%D10*X0Y0D02*X10000Y0D01*",
            QString(), QColor(255, 0, 255), false },
    };
    for (const auto& c : cases) {
        GerberTranslator t;
        t.filePath = c.path;
        const ImportResult r = ImportWith(t, QByteArray(c.text) + "M02*");
        ASSERT_TRUE(r.group()) << c.label;
        ASSERT_FALSE(t.layerMap.Entries().isEmpty()) << c.label;
        const ImportLayerEntry& e = t.layerMap.Entries().first();
        EXPECT_EQ(QColor(e.red, e.green, e.blue), c.colour) << c.label;
        const QList<PathShape*> paths = r.Paths();
        ASSERT_FALSE(paths.isEmpty()) << c.label;
        EXPECT_EQ(paths[0]->prims().size() == paths[0]->verts().size(), c.closed) << c.label;
    }
}

TEST(GerberLayers, ChosenRoleDecides)
{
    ScopedLayerTable layers;
    // A track drawn with a 0.2 mm aperture: a board outline comes in as its
    // centre line, any other layer as the outline of the track.
    const QByteArray track = "%FSLAX46Y46*%%MOMM*%%ADD10C,0.2*%D10*X0Y0D02*X10000000Y0D01*M02*";
    const QByteArray copperAttribute = "%TF.FileFunction,Copper,L1,Top*%";
    const struct
    {
        const char* label;
        QByteArray text;
        QString path;
        int role;
        QColor colour;
        bool centreLine;
    } cases[] = {
        { "pcb-rnd's outline name", track, QStringLiteral("board.global.boundary.uroute.5.gbr"), 0,
            QColor(255, 0, 255), true },
        { "a role over an unknown name", track, QStringLiteral("layer5.gbr"), LayerProfile,
            QColor(255, 0, 255), true },
        { "a role over the attribute", copperAttribute + track, QStringLiteral("x.gbr"), LayerProfile,
            QColor(255, 0, 255), true },
        { "a role over the name", track, QStringLiteral("board-Edge_Cuts.gbr"), LayerCopper, QColor(0, 0, 0),
            false },
        { "no role: the attribute", copperAttribute + track, QStringLiteral("board-Edge_Cuts.gbr"), 0,
            QColor(0, 0, 0), false },
    };
    for (const auto& c : cases) {
        GerberTranslator t;
        t.filePath = c.path;
        t.SetLayerRole(c.role, c.role == LayerCopper ? SideTop : 0, 0);
        const ImportResult r = ImportWith(t, c.text);
        ASSERT_TRUE(r.group()) << c.label;
        ASSERT_FALSE(t.layerMap.Entries().isEmpty()) << c.label;
        const ImportLayerEntry& e = t.layerMap.Entries().first();
        EXPECT_EQ(QColor(e.red, e.green, e.blue), c.colour) << c.label;
        const QList<PathShape*> paths = r.Paths();
        ASSERT_EQ(paths.size(), 1) << c.label;
        const Rect2 box = ExactBounds(paths[0]);
        if (c.centreLine) {
            EXPECT_EQ(paths[0]->prims().size(), 1) << c.label;
            EXPECT_NEAR(box.width, 10.0f, 1e-3f) << c.label;
            EXPECT_NEAR(box.height, 0.0f, 1e-3f) << c.label;
        } else {
            // The round ends are flattened outside the true arc, each by up
            // to the arc tolerance.
            EXPECT_NEAR(box.width, 10.2f, 1.5e-2f) << c.label;
            EXPECT_NEAR(box.height, 0.2f, 1e-2f) << c.label;
        }
    }
}

TEST(GerberLayers, PcbFiles)
{
    const struct
    {
        const char* name;
        bool pcb;
    } cases[] = {
        { "board.GBR", true },
        { "board.gtl", true },
        { "holes.DRL", true },
        { "x.xnc", true },
        { "board.svg", false },
        { "/work/my.boards/gbr", false },
        { "/work/my.gbr/board", false },
        { "gbr", true },
        { "board.g5l", true },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPcbFile(QString::fromLatin1(c.name)), c.pcb) << c.name;
}

// --- Blocks, step-and-repeat and knockout -----------------------------------

TEST(GerberBlocks, StepRepeatBlocksAndKnockouts)
{
    struct Case
    {
        const char* label;
        const char* body;
        int outlines;
        double area;
    };
    const Case cases[] = {
        { "SR X3 Y2 gives six pads", "%ADD10R,1X1*%%SRX3Y2I5J5*%D10*X0Y0D03*%SR*%", 6, 6 },
        { "drawing before the SR stays single", "%ADD10R,1X1*%D10*X-50000Y0D03*%SRX2Y1I5J0*%X0Y0D03*%SR*%", 3,
            3 },
        { "SR X1 Y1 only closes", "%ADD10R,1X1*%%SRX2Y1I5J0*%D10*X0Y0D03*%SRX1Y1*%X0Y50000D03*", 3, 3 },
        { "a block aperture is placed at each flash",
            "%ABD20*%%ADD10R,1X1*%D10*X0Y0D03*X20000Y0D03*%AB*%D20*X0Y0D03*X0Y50000D03*", 4, 4 },
        { "clear material in a block flashed under LPC adds dark",
            "%ADD11R,4X4*%D11*X0Y0D03*%ABD20*%%ADD10R,1X1*%%LPC*%D10*X0Y0D03*%AB*%%LPC*%D20*X0Y0D03*", 1,
            16 },
        { "a block flashed under LPC cuts",
            "%ADD11R,4X4*%D11*X0Y0D03*%ABD20*%%ADD10R,1X1*%D10*X0Y0D03*%AB*%%LPC*%D20*X0Y0D03*", 1, 15 },
        { "a nested block goes with the outer one",
            "%ABD20*%%ABD21*%%ADD10R,1X1*%D10*X0Y0D03*%AB*%D21*X0Y0D03*X20000Y0D03*%AB*%"
            "D20*X0Y0D03*X0Y50000D03*D21*X0Y-50000D03*",
            5, 5 },
        { "KOC cuts earlier copper, not later", "%ADD10R,10X2*%D10*X0Y0D03*%KOCX-1Y-2I2J4*%X0Y50000D03*%KO*%",
            3, 40 - 4 },
        { "KO border form is skipped", "%ADD10R,10X2*%D10*X0Y0D03*%KOCK0.1*%", 1, 20 },
        { "unterminated block is discarded", "%ADD10R,1X1*%D10*X0Y0D03*%ABD20*%X0Y50000D03*", 1, 1 },
    };
    for (const Case& c : cases) {
        LogCapture log;
        const ImportResult r = ImportGerber(QByteArray(c.body) + "M02*");
        ASSERT_TRUE(r.group()) << c.label;
        EXPECT_EQ(OuterOutlineCount(r), c.outlines) << c.label;
        EXPECT_NEAR(OutlineArea(r), c.area, 0.01 * c.area) << c.label;
    }
}

TEST(GerberBlocks, FirstStepRepeatCopyStaysInPlace)
{
    const ImportResult r = ImportGerber("%ADD10R,1X1*%%SRX3Y2I5J5*%D10*X20000Y10000D03*%SR*%M02*");
    ASSERT_TRUE(r.group());
    const Rect2 b = LeafBounds(r);
    EXPECT_NEAR(b.x, 1.5, 1e-3);
    EXPECT_NEAR(b.y, 0.5, 1e-3);
    EXPECT_NEAR(b.width, 11, 1e-3);
    EXPECT_NEAR(b.height, 6, 1e-3);
}

TEST(GerberBlocks, BlockKeepsTheCurrentPointAndLogs)
{
    LogCapture log;
    GerberTranslator t;
    const QByteArray text = "%ADD10R,1X1*%D10*X70000Y0D02*%ABD20*%X1000Y1000D03*%AB*%%KOCK0.1*%"
                            "%ABD21*%D10*X0Y0D03*";
    std::unique_ptr<Shape> shape(t.Import(text.constData(), size_t(text.size())));
    EXPECT_NEAR(t.State().current.x, 7.0, 1e-6);
    EXPECT_EQ(t.State().knockoutsSkipped, 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("unterminated %AB% block")));
}

// An outline macro primitive of n points on a circle of radius 0.5 mm, or
// on a zig-zag that crosses itself at nearly every edge.
QByteArray OutlineMacro(const char* name, int n, bool crossing)
{
    QByteArray m = "%AM" + QByteArray(name) + "*4,1," + QByteArray::number(n);
    for (int i = 0; i <= n; ++i) {
        const int k = i % n;
        const double a = 2 * Pi * k / n;
        const double r = crossing ? 0.5 * (0.3 + 0.7 * double((k * 7919) % n) / n) : 0.5;
        m += "," + QByteArray::number(r * std::cos(a), 'f', 4) + ","
            + QByteArray::number(r * std::sin(a), 'f', 4);
    }
    return m + ",0*%";
}

// The budget counts every point a flash, a repeat or a block flash places
// and every sweep of the clipping: a small file that multiplies its drawing
// past it ends with the budget's message, having asked the progress on the
// way, and holds no more than the budget.
TEST(GerberBlocks, DrawingsMultipliedPastTheBudgetEndWithItsMessage)
{
    const QByteArray circle
        = "%FSLAX26Y26*%%MOMM*%" + OutlineMacro("RING", 10000, false) + "%ADD11RING*%D11*";
    QByteArray blockFlashes = "%FSLAX26Y26*%%MOMM*%" + OutlineMacro("RING", 2000, false)
        + "%ADD11RING*%%ABD20*%D11*X0Y0D03*%AB*%D20*";
    for (qint64 i = 0; i < 3000; ++i)
        blockFlashes += "X" + QByteArray::number(i % 60 * 1500000) + "Y"
            + QByteArray::number(i / 60 * 1500000) + "D03*";
    const struct
    {
        const char* name;
        QByteArray file;
        ImportBudget::Stop bound;
        // Whether the progress is asked on the way: a repeat counted whole
        // before its first copy stops at once.
        bool asks;
    } cases[] = {
        { "ten thousand squared rectangles", "%ADD10R,1X1*%%SRX10000Y10000I1J1*%D10*X0Y0D03*%SR*%M02*",
            ImportBudget::Stop::Memory, false },
        { "a 10,000-point outline repeated 100 x 100", circle + "%SRX100Y100I1.5J1.5*%X0Y0D03*%SR*%M02*",
            ImportBudget::Stop::Memory, false },
        { "a block of a 2,000-point outline flashed 3,000 times", blockFlashes + "M02*",
            ImportBudget::Stop::Memory, true },
        { "a 10,000-point outline crossing itself, flashed once",
            "%FSLAX26Y26*%%MOMM*%" + OutlineMacro("Z", 10000, true) + "%ADD11Z*%D11*X0Y0D03*M02*",
            ImportBudget::Stop::Work, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GerberTranslator t;
        int asks = 0;
        ImportBudget budget([&](int32_t, int32_t) {
            ++asks;
            return true;
        });
        budget.SetLimits(qint64(64) << 20, 2'000'000);
        t.setBudget(&budget);
        const ImportResult r = ImportWith(t, c.file);
        EXPECT_FALSE(r.shape);
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_FALSE(r.messages[0].warning);
        EXPECT_EQ(r.messages[0].title, ImportBudget::Title());
        EXPECT_TRUE(r.messages[0].text.contains(QStringLiteral("Nothing was imported")))
            << r.messages[0].text.toStdString();
        EXPECT_EQ(budget.Reason(), c.bound);
        EXPECT_LE(budget.Work(), budget.WorkLimit() + ImportBudget::ProgressInterval);
        EXPECT_EQ(asks > 0, c.asks);
    }
    // Within the budget the repeat and the block flashes come in whole.
    const ImportResult tiled = ImportGerber(circle + "%SRX4Y3I1.5J1.5*%X0Y0D03*%SR*%M02*");
    ASSERT_TRUE(tiled.shape);
    EXPECT_EQ(tiled.Paths().size(), 12u);
    EXPECT_TRUE(tiled.messages.isEmpty());
}

// A stop asked for while a macro's outline is composed ends the import at
// once, with nothing and no message.
TEST(GerberBlocks, AStopIsHeardWhileAMacroOutlineIsComposed)
{
    const QByteArray file
        = "%FSLAX26Y26*%%MOMM*%" + OutlineMacro("Z", 10000, true) + "%ADD11Z*%D11*X0Y0D03*M02*";
    GerberTranslator t;
    int asks = 0;
    t.setProgressCallback([&](int32_t, int32_t) { return ++asks < 3; });
    const ImportResult r = ImportWith(t, file);
    EXPECT_FALSE(r.shape);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_EQ(asks, 3);
}

// --- Numbers and sizes that do not fit -------------------------------------

TEST(GerberLimits, CoordinatesThatDoNotFitFailTheFile)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QString message;
    };
    // Written by hand as Gerber writers lay a file out, one command a line;
    // the draw before the bad line does not come in either.
    const QByteArray head
        = "G04 by hand*\n%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D02*\nX10000Y0D01*\n";
    const Case cases[] = {
        { "20 digits", head + "X99999999999999999999Y0D01*\nM02*\n",
            QStringLiteral(
                "Line 8: the coordinate X99999999999999999999 has more digits than the file's number "
                "format (2.4) holds; nothing was imported.") },
        { "an arc's offset", head + "G75*\nG02X0Y0I9999999999J0D01*\nM02*\n",
            QStringLiteral("Line 9: the coordinate I9999999999 has more digits than the file's number format "
                           "(2.4) holds; nothing was imported.") },
        { "a decimal point, far away", head + "X99999999999.5Y0D01*\nM02*\n",
            QStringLiteral("Line 8: the coordinate X99999999999.5 lies farther from the origin than a board "
                           "reaches (5000 mm); nothing was imported.") },
        { "no format given, far away", "%ADD10C,0.1*%\nD10*\nX0Y0D02*\nX99999999999999999999Y0D01*\nM02*\n",
            QStringLiteral("Line 4: the coordinate X99999999999999999999 lies farther from the origin than a "
                           "board reaches (5000 mm); nothing was imported.") },
    };
    for (const Case& c : cases) {
        // Through the registry, as File > Import does; nothing is thrown.
        const ImportResult r = ImportAs(QStringLiteral("gbr"), c.file);
        EXPECT_FALSE(r.shape) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_FALSE(r.messages[0].warning) << c.name;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Gerber Import")) << c.name;
        EXPECT_EQ(r.messages[0].text, c.message) << c.name;
    }
    // Leading zeros are no digits too many.
    const ImportResult zeros = ImportAs(QStringLiteral("gbr"), head + "X000000012345Y0D01*\nM02*\n");
    EXPECT_TRUE(zeros.group());
    EXPECT_TRUE(zeros.messages.isEmpty());
}

TEST(GerberLimits, HugeAperturesAndBoardsAreRefusedQuickly)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        const char* message;
    };
    const Case cases[] = {
        { "a circle of 2^31 - 1 millimetres, stroked twice",
            "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,2147483647*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nX20000Y10000D01*"
            "\nM02*\n",
            "Line 3: aperture D10 is given a size of 2147483647 mm, larger than a board can be (5000 mm); "
            "nothing was imported." },
        { "inches", "%FSLAX24Y24*%\n%MOIN*%\n%ADD11R,0.5X300*%\nD11*\nX0Y0D03*\nM02*\n",
            "Line 3: aperture D11 is given a size of 7620 mm, larger than a board can be (5000 mm); nothing "
            "was "
            "imported." },
        { "a macro's outline",
            "%FSLAX24Y24*%\n%MOMM*%\n%AMBIG*1,1,$1,0,0*%\n%ADD12BIG,12000*%\nD12*\nX0Y0D03*\nM02*\n",
            "Line 4: aperture D12 reaches 6000 mm from its centre, larger than a board can be (5000 mm); "
            "nothing "
            "was imported." },
        { "a board six metres wide",
            "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX-3000000000Y0D03*\nX3000000000Y0D03*\nM02*\n",
            "The board is 6001 by 1 mm, larger than a board can be (5000 mm); nothing was imported." },
        { "a load scale that blows the drawing up",
            "%FSLAX24Y24*%\n%MOMM*%\n%LS1000000*%\n%ADD10R,1X1*%\nD10*\nX0Y0D03*\nM02*\n",
            "Line 6: the drawing reaches 500000 mm from the origin, farther than a board can (5000 mm); "
            "nothing "
            "was imported." },
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const ImportResult r = ImportAs(QStringLiteral("gbr"), c.file);
        // Drawing what the file asks would take minutes: refused at once.
        EXPECT_LT(timer.elapsed(), 15000) << c.name;
        EXPECT_FALSE(r.shape) << c.name;
        ASSERT_EQ(r.messages.size(), 1) << c.name;
        EXPECT_EQ(r.messages[0].title, QStringLiteral("Gerber Import")) << c.name;
        EXPECT_EQ(r.messages[0].text, QString::fromLatin1(c.message)) << c.name;
    }
}

TEST(GerberLimits, FlatteningStaysBounded)
{
    // A wide track's round ends get no more chords than a flashed circle,
    // and vertex counts from the file are held to a circle's.
    struct Case
    {
        const char* name;
        QByteArray file;
        qsizetype maxPoints;
    };
    const Case cases[] = {
        { "a four-metre track",
            "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,4000*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nM02*\n", 2 * 128 + 8 },
        { "a polygon of a billion vertices",
            "%FSLAX24Y24*%\n%MOMM*%\n%ADD10P,10X1000000000*%\nD10*\nX0Y0D03*\nM02*\n", 128 },
        { "a macro polygon of a billion vertices",
            "%FSLAX24Y24*%\n%MOMM*%\n%AMPOLY*5,1,1000000000,0,0,10,0*%\n%ADD10POLY*%\nD10*\nX0Y0D03*\nM02*\n",
            128 },
        { "moire rings that never shrink",
            "%FSLAX24Y24*%\n%MOMM*%\n%AMM*6,0,0,10,0.5,-0.5,2147483647,0.1,12,0*%\n%ADD10M*%\nD10*\nX0Y0D03*"
            "\nM02*\n",
            4096 },
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const ImportResult r = ImportAs(QStringLiteral("gbr"), c.file);
        // Drawing what the file asks would take minutes: refused at once.
        EXPECT_LT(timer.elapsed(), 15000) << c.name;
        ASSERT_TRUE(r.group()) << c.name;
        EXPECT_TRUE(r.messages.isEmpty()) << c.name;
        qsizetype points = 0;
        for (PathShape* p : r.Paths())
            points += p->verts().size();
        EXPECT_LE(points, c.maxPoints) << c.name;
        EXPECT_GT(points, 2) << c.name;
    }
}

} // namespace
