/*
 * Imports HPGL and G-code text and checks the shapes that come out against points worked out by
 * hand in millimetres. The text is written in the test, read from a stored plot or emitted by the
 * program's own Grbl templates, and a new translator takes each one through ImportWith. HPGL gives
 * a separate path for each run of the pen, so ExpectPaths compares path by path; G-code gathers
 * its runs in one path, which the tests split before comparing. Preferences and the layer table
 * are shared state, so each test sets up its scoped objects before it imports.
 */
#include "FormatsTestSupport.h"
#include "FuzzHarness.h"

#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "formats/plot/GCodeTranslator.h"
#include "formats/plot/HPGLTranslator.h"
#include "shapes/parametric/EllipseShape.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Points = QList<Point2>;

// A file that does not open fails the test without stopping it, since ASSERT cannot be used in a
// function that returns a value. The caller then goes on with an empty array, so a second failure
// further down may only follow from the first.
QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(QM_TEST_DATA_DIR "/plot/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Used in failure messages only. A path from the origin to (25.4, 0) reads "[(0, 0)(25.4, 0)] ",
// and no paths at all give an empty string.
QString Describe(const QList<Points>& paths)
{
    QString out;
    for (const Points& path : paths) {
        out += QLatin1Char('[');
        for (const Point2& p : path)
            out += QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
        out += QStringLiteral("] ");
    }
    return out;
}

// Each path's points along its primitives, in world coordinates.
QList<Points> PathPoints(const ImportResult& result)
{
    QList<Points> out;
    for (PathShape* path : result.Paths())
        out.append(PrimitivePoints(path));
    return out;
}

// Compares in order, path by path and point by point, with the tolerance applied to x and y
// separately. The sizes are compared before the elements and the first difference ends both loops,
// so no index runs past the shorter list. A mismatch is reported once with both lists in full, and
// the calling test goes on.
void ExpectPaths(const ImportResult& result, const QList<Points>& expected, float tolerance, const char* name)
{
    const QList<Points> actual = PathPoints(result);
    bool same = actual.size() == expected.size();
    for (qsizetype i = 0; same && i < actual.size(); ++i) {
        same = actual[i].size() == expected[i].size();
        for (qsizetype j = 0; same && j < actual[i].size(); ++j)
            same = std::abs(actual[i][j].x - expected[i][j].x) <= tolerance
                && std::abs(actual[i][j].y - expected[i][j].y) <= tolerance;
    }
    EXPECT_TRUE(same) << name << ": got " << Describe(actual).toStdString() << " expected "
                      << Describe(expected).toStdString();
}

// Picks out the leaves that are ellipses, the form in which the dots of HPGL and the plunge
// markers of G-code arrive. The pointers still belong to the result, so it has to outlive the
// list.
QList<EllipseShape*> Ellipses(const ImportResult& result)
{
    QList<EllipseShape*> out;
    for (Shape* s : result.Leaves())
        if (auto* e = dynamic_cast<EllipseShape*>(s)) out.append(e);
    return out;
}

// One program and the runs it should draw. For HPGL each inner list is a path of its own; for
// G-code it is one sub-path of the single path.
struct PathCase
{
    const char* name;
    const char* text;
    QList<Points> paths;
};

TEST(HpglImport, PenCommandsDrawTheRunsOfThePen)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // 1016 plotter units are one inch, so a unit is 0.025 mm and 1016 of them come to 25.4 mm.
    const float u = 25.4f;
    // Only pen-down moves leave points. In the PA case the pen goes to (1016, 0) while up, so the
    // path starts there and not at the origin. In "PD1016,0 1016" the third number has no partner
    // and adds no point. With a blank after PU the pairs shift by one field, the last of them is 0
    // 0, and the line therefore starts at the origin.
    const PathCase cases[] = {
        { "two lines", "IN;SP1;PU0,0;PD1016,0;PD1016,1016;PU;", { { { 0, 0 }, { u, 0 }, { u, u } } } },
        { "pen up moves one pending start", "PU10,10;PU20,20;PU0,0;PD1016,0;PU", { { { 0, 0 }, { u, 0 } } } },
        { "PA moves up and draws down", "PA0,0;PA1016,0;PD;PA1016,1016;PU", { { { u, 0 }, { u, u } } } },
        { "ending pen down", "PU0,0\nPD1016,0\r\nPD1016,1016", { { { 0, 0 }, { u, 0 }, { u, u } } } },
        { "PR, CI and SP do nothing", "PU0,0;PR1016,0;CI100;SP2;PD1016,0;PU", { { { 0, 0 }, { u, 0 } } } },
        { "blank fields", "PU1016 0;PD1016 1016;PU", { { { u, 0 }, { u, u } } } },
        { "blank after the letters shifts the pairs", "PU 1016 0 0;PD1016 1016;PU",
            { { { 0, 0 }, { u, u } } } },
        { "commas and blanks mixed", "PU0,0;PD1016,0 1016;PU", { { { 0, 0 }, { u, 0 } } } },
        { "pen down without a path starts at the pen", "PD1016,0;PU", { { { 0, 0 }, { u, 0 } } } },
        { "a second run starts a second path", "PU0,0;PD1016,0;PU0,1016;PD1016,1016;PU",
            { { { 0, 0 }, { u, 0 } }, { { 0, u }, { u, u } } } },
    };
    for (const PathCase& c : cases) {
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, c.text);
        // Without a group there are no paths to compare, so the whole test stops here and the
        // cases after this one do not run.
        ASSERT_TRUE(result.group()) << c.name;
        ExpectPaths(result, c.paths, 1e-4f, c.name);
        // HPGL paths go to the current cut setting, and the SP2 in one of the cases does not
        // change that. G-code paths are expected on cut setting 0 instead.
        for (PathShape* path : result.Paths())
            EXPECT_EQ(path->GetLayer(), theApp.GetCurrentCutSetting()) << c.name;
    }
}

TEST(HpglImport, UnitsMirrorArcsAndDots)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    const QByteArray square = "IN;SP1;PU0,0;PD1016,0;PD1016,1016;PU;";
    {
        // At 1000 units to the inch a unit is 0.0254 mm, so 1016 units become 1016 * 0.0254 =
        // 25.8064 mm.
        prefs->Hpgl_1000 = true;
        HPGLTranslator translator;
        ExpectPaths(ImportWith(translator, square), { { { 0, 0 }, { 25.8064f, 0 }, { 25.8064f, 25.8064f } } },
            1e-4f, "Hpgl_1000");
        // The preferences object lives until the end of the test, so each block switches its
        // setting off again. Left on, it would also apply to the imports in the blocks below.
        prefs->Hpgl_1000 = false;
    }
    {
        prefs->mirrorY = true;
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, square);
        ExpectPaths(result, { { { 0, 0 }, { 25.4f, 0 }, { 25.4f, -25.4f } } }, 1e-4f, "mirror-Y");
        prefs->mirrorY = false;
    }
    {
        HPGLTranslator translator;
        // The pen goes down and does not move, which leaves a dot instead of a path. Position 100
        // * 0.025 gives 2.5 mm, and the radius of 0.025 mm is one plotter unit.
        const ImportResult result = ImportWith(translator, "PU100,100;PD100,100;PU");
        ASSERT_TRUE(result.group());
        EXPECT_TRUE(result.Paths().isEmpty());
        const QList<EllipseShape*> dots = Ellipses(result);
        ASSERT_EQ(dots.size(), 1);
        EXPECT_FLOAT_EQ(dots[0]->Rx, 0.025f);
        EXPECT_FLOAT_EQ(dots[0]->Ry, 0.025f);
        EXPECT_NEAR(dots[0]->Transform.dx, 2.5f, 1e-5f);
        EXPECT_NEAR(dots[0]->Transform.dy, 2.5f, 1e-5f);
    }
    {
        // A quarter turn counter-clockwise about the origin, from the pen.
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, "PU1016,0;PD;AA0,0,90;PU");
        ASSERT_EQ(result.Paths().size(), 1);
        PathShape* arc = result.Paths()[0];
        ASSERT_FALSE(arc->prims().isEmpty());
        // The arc has to stay a curve: a chain of short lines could pass the checks on end points
        // and bounds below.
        for (const Prim& p : arc->prims())
            EXPECT_EQ(p.type, Prim::Bezier);
        const Points points = PrimitivePoints(arc);
        EXPECT_NEAR(points.first().x, 25.4f, 1e-4f);
        EXPECT_NEAR(points.last().x, 0.0f, 1e-3f);
        EXPECT_NEAR(points.last().y, 25.4f, 1e-3f);
        // End points alone would not show an arc that bulges the wrong way. A quarter turn from
        // (25.4, 0) to (0, 25.4) about the origin reaches no further than its radius on either
        // axis.
        const Rect2 bounds = ExactBounds(arc);
        EXPECT_NEAR(bounds.x + bounds.width, 25.4f, 1e-2f);
        EXPECT_NEAR(bounds.height, 25.4f, 1e-2f);
    }
    // Text that draws nothing gives a null shape, not an empty group, and pen-up moves alone count
    // as nothing.
    for (const char* nothing : { "", "IN;SP1;PU;", "PU100,100;PU" }) {
        HPGLTranslator translator;
        EXPECT_FALSE(ImportWith(translator, nothing).shape) << nothing;
    }
}

TEST(HpglImport, ScalingPointsUserUnitsAndWindow)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    const float u = 25.4f;
    // Expected points are P1 plus the scaled user distance. For the point factor, SC10,4,0,4,2
    // puts user x 10 on P1 at 508 units with 4 units to each user unit, so x 20 lands on 508 + 40.
    // For the centred isotropic case, 100 user units fill the height of 1016; the width of 2032
    // leaves 1016 over, half of it on each side, so x runs from 508 to 1524 units, or u / 2 to 1.5
    // * u.
    const PathCase cases[] = {
        { "SC maps user units onto P1 and P2", "IN;IP0,0,1016,1016;SC0,100,0,100;PU0,0;PD100,0;PU",
            { { { 0, 0 }, { u, 0 } } } },
        { "user units may start anywhere", "IN;IP1016,1016,2032,2032;SC-50,50,-50,50;PU-50,0;PD50,0;PU",
            { { { u, 1.5f * u }, { 2 * u, 1.5f * u } } } },
        { "IP with two fields moves P2 along", "IN;IP0,0,1016,1016;IP1016,0;SC0,100,0,100;PU0,0;PD100,100;PU",
            { { { u, 0 }, { 2 * u, u } } } },
        { "IP after SC rescales", "IN;SC0,100,0,100;IP0,0,2032,2032;PU0,0;PD100,0;PU",
            { { { 0, 0 }, { 2 * u, 0 } } } },
        { "point factor", "IN;IP508,0,1016,1016;SC10,4,0,4,2;PU10,0;PD20,10;PU",
            { { { u / 2, 0 }, { u / 2 + 40 * u / 1016, 40 * u / 1016 } } } },
        { "isotropic, centred", "IN;IP0,0,2032,1016;SC0,100,0,100,1;PU0,0;PD100,100;PU",
            { { { u / 2, 0 }, { 1.5f * u, u } } } },
        { "isotropic, placed left", "IN;IP0,0,2032,1016;SC0,100,0,100,1,0,0;PU0,0;PD100,100;PU",
            { { { 0, 0 }, { u, u } } } },
        { "SC without fields turns scaling off", "IN;IP0,0,1016,1016;SC0,100,0,100;SC;PU0,0;PD100,0;PU",
            { { { 0, 0 }, { 2.5f, 0 } } } },
        { "IN restores the defaults", "IP0,0,1016,1016;SC0,100,0,100;IW0,0,1,1;IN;PU0,0;PD1016,0;PU",
            { { { 0, 0 }, { u, 0 } } } },
        { "IW clips", "IN;IW0,0,1016,1016;PU-1016,508;PD2032,508;PU", { { { 0, u / 2 }, { u, u / 2 } } } },
        { "IW in user units stays put", "IN;IP0,0,1016,1016;SC0,100,0,100;IW0,0,50,100;SC;PU0,0;PD1016,0;PU",
            { { { 0, 0 }, { u / 2, 0 } } } },
        { "leaving the window and coming back", "IN;IW0,0,1016,1016;PU0,0;PD2032,0,2032,508,0,508;PU",
            { { { 0, 0 }, { u, 0 } }, { { u, u / 2 }, { 0, u / 2 } } } },
        { "IW without fields ends the window", "IN;IW0,0,10,10;IW;PU0,0;PD1016,0;PU",
            { { { 0, 0 }, { u, 0 } } } },
    };
    for (const PathCase& c : cases) {
        // A translator for each case keeps the scaling points, user units and window of one
        // program from reaching the next.
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, c.text);
        ASSERT_TRUE(result.group()) << c.name;
        ExpectPaths(result, c.paths, 1e-3f, c.name);
    }
    {
        HPGLTranslator translator;
        // The line runs from x 2032 to 3048 while the window ends at 1016, so clipping leaves
        // nothing and the result is the same null shape as for an empty file.
        EXPECT_FALSE(ImportWith(translator, "IN;IW0,0,1016,1016;PU2032,0;PD3048,0;PU").shape)
            << "nothing inside the window";
    }
    {
        // A circle in user units becomes an ellipse under unequal scales.
        HPGLTranslator translator;
        const ImportResult result
            = ImportWith(translator, "IN;IP0,0,2032,1016;SC-1,1,-1,1;PU1,0;PD;AA0,0,360;PU");
        ASSERT_EQ(result.Paths().size(), 1);
        // The user range of 2 by 2 is spread over 2032 by 1016 units, so the radius of 1 becomes
        // 1016 units across and 508 up. That gives a box of 50.8 by 25.4 mm with its corner at the
        // origin.
        const Rect2 box = ExactBounds(result.Paths()[0]);
        EXPECT_NEAR(box.x, 0.0f, 1e-2f);
        EXPECT_NEAR(box.width, 2 * u, 1e-2f);
        EXPECT_NEAR(box.y, 0.0f, 1e-2f);
        EXPECT_NEAR(box.height, u, 1e-2f);
    }
    {
        // Half a circle about the origin, of which the window keeps the
        // quarter right of the y axis.
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, "IN;IW0,-1016,1016,1016;PU1016,0;PD;AA0,0,180;PU");
        ASSERT_EQ(result.Paths().size(), 1);
        // The full half circle would reach x = -25.4. Bottom() is the larger y here, so the box
        // spans 0 to 25.4 on both axes.
        const Rect2 box = ExactBounds(result.Paths()[0]);
        EXPECT_NEAR(box.x, 0.0f, 1e-2f);
        EXPECT_NEAR(box.Right(), u, 1e-2f);
        EXPECT_NEAR(box.y, 0.0f, 1e-2f);
        EXPECT_NEAR(box.Bottom(), u, 1e-2f);
    }
}

TEST(HpglImport, PlotsOfOtherProgramsMatchTheirDrawing)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // drawing.svg at 1016 units per inch: a 12.7 mm square from 6.35 mm and
    // a line 3.528 mm above the bottom of the page.
    const float a = 6.35f, b = 19.05f, line = 10.0f * 25.4f / 72.0f;
    // The square names its first corner twice because the points are read along the primitives,
    // and the last one leads back to the start.
    const QList<Points> expected
        = { { { a, b }, { b, b }, { b, a }, { a, a }, { a, b } }, { { a, line }, { b, line } } };
    for (const char* name : { "drawing_pstoedit.plt", "drawing_inkscape.hpgl", "drawing_scaled.plt" }) {
        HPGLTranslator translator;
        const ImportResult result = ImportWith(translator, Fixture(name));
        ASSERT_TRUE(result.group()) << name;
        // The tolerance is a little more than one plotter unit of 0.025 mm, so a coordinate
        // rounded to whole units still matches.
        ExpectPaths(result, expected, 0.03f, name);
        // ExpectPaths does not stop the test when the number of paths is wrong, so the size is
        // asserted before the first path is indexed.
        ASSERT_EQ(result.Paths().size(), 2u) << name;
        EXPECT_TRUE(result.Paths()[0]->IsClosed()) << name;
    }
}

TEST(GCodeImport, LaserFeedMovesBecomeLines)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // Several power values divide a move into equal parts: S0:1:1:0 over 10 mm gives four parts of
    // 2.5 mm, and the lit ones run from 2.5 to 7.5. Only 16 values count, so the 17 over 16 mm
    // still make parts of 1 mm, of which the first 8 draw. G2 and G3 are passed over without
    // moving the position, so the G1 Y10 after them starts from (10, 0).
    const PathCase cases[] = {
        { "two connected lines", "G21\nM3 S1000\nG1 X10 Y0\nG1 X10 Y10\n",
            { { { 0, 0 }, { 10, 0 }, { 10, 10 } } } },
        { "millimetres until G20", "M3 S1000\nG1 X10 Y0\nG1 X10 Y10\n",
            { { { 0, 0 }, { 10, 0 }, { 10, 10 } } } },
        { "inches after G20", "G20\nM3 S1000\nG1 X1\n", { { { 0, 0 }, { 25.4f, 0 } } } },
        { "power 0 moves without drawing", "G21\nM3 S1000\nG1 X10 S0\nG1 X20 S1000\n",
            { { { 10, 0 }, { 20, 0 } } } },
        { "power values split the move", "G21\nM3\nG1 X10 Y0 S0:1:1:0\n", { { { 2.5f, 0 }, { 7.5f, 0 } } } },
        { "beyond 16 power values is ignored", "G21\nM3\nG1 X16 S1:1:1:1:1:1:1:1:0:0:0:0:0:0:0:0:1\n",
            { { { 0, 0 }, { 8, 0 } } } },
        { "arcs leave the position", "G21\nM3 S1000\nG1 X10\nG2 X20 Y10 I5\nG3 X0 Y20 J5\nG1 Y10\n",
            { { { 0, 0 }, { 10, 0 }, { 10, 10 } } } },
        { "relative moves", "G21\nG91\nM3 S1000\nG1 X5\nG1 X1\n", { { { 0, 0 }, { 5, 0 }, { 6, 0 } } } },
        { "laser off draws nothing", "G21\nM3 S1000\nG1 X5\nM5\nG1 X8\nM4\nG1 X9\n",
            { { { 0, 0 }, { 5, 0 } }, { { 8, 0 }, { 9, 0 } } } },
        { "parenthesised comments and lower case end a line",
            "G21\nM3 S1000\n(move) G1 X10\nG1 X5 g1 x100\n   G1 Y5 ; Y1\n",
            { { { 0, 0 }, { 5, 0 }, { 5, 5 } } } },
        { "M106 after a Marlin comment", "; for Marlin\nG21\nM106 S255\nG1 X10\nM107\nG1 X20\n",
            { { { 0, 0 }, { 10, 0 } } } },
        { "M106 after a LinuxCNC comment", ";LinuxCNC\nM106\nG1 X10 S1\n", { { { 0, 0 }, { 10, 0 } } } },
    };
    for (const PathCase& c : cases) {
        GCodeTranslator translator;
        const ImportResult result = ImportWith(translator, c.text);
        ASSERT_TRUE(result.group()) << c.name;
        // Every run lies in the one path, gaps between them.
        ASSERT_EQ(result.Paths().size(), 1) << c.name;
        // ExpectPaths would see one path here, so the runs are split out and compared in place.
        QList<Points> runs;
        PathShape* path = result.Paths()[0];
        EXPECT_EQ(path->GetLayer(), theApp.GetCutSetting(0)) << c.name;
        QList<PathShape*> parts;
        path->SplitSubPaths(parts);
        // SplitSubPaths hands over new shapes that the test has to delete, each after its points
        // have been taken.
        for (PathShape* part : parts) {
            runs.append(PrimitivePoints(part));
            delete part;
        }
        const QList<Points> expected = c.paths;
        bool same = runs.size() == expected.size();
        for (qsizetype i = 0; same && i < runs.size(); ++i) {
            same = runs[i].size() == expected[i].size();
            for (qsizetype j = 0; same && j < runs[i].size(); ++j)
                same = std::abs(runs[i][j].x - expected[i][j].x) < 1e-4f
                    && std::abs(runs[i][j].y - expected[i][j].y) < 1e-4f;
        }
        EXPECT_TRUE(same) << c.name << ": " << Describe(runs).toStdString();
    }
}

TEST(GCodeImport, PlungesLeaveOneMarkerAndOtherFilesNothing)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    {
        GCodeTranslator translator;
        // Two plunges at the same spot leave a single marker, a circle 1 mm across at the XY
        // position the rapid move reached.
        const ImportResult result = ImportWith(translator, "G21\nG0 X5 Y5\nG0 Z-1\nG0 Z5\nG0 Z-1\nG0 Z5\n");
        ASSERT_TRUE(result.group());
        EXPECT_TRUE(result.Paths().isEmpty()) << "a path without lines is dropped";
        const QList<EllipseShape*> markers = Ellipses(result);
        ASSERT_EQ(markers.size(), 1);
        EXPECT_FLOAT_EQ(markers[0]->Rx * 2, 1.0f);
        EXPECT_FLOAT_EQ(markers[0]->Ry * 2, 1.0f);
        EXPECT_FLOAT_EQ(markers[0]->Transform.dx, 5.0f);
        EXPECT_FLOAT_EQ(markers[0]->Transform.dy, 5.0f);
        EXPECT_EQ(markers[0]->GetLayer(), theApp.GetCutSetting(0));
    }
    // Each of these lacks one thing that the drawing cases have. Feed moves without M3, M4 or M106
    // draw nothing. M106 does not switch the laser on without a comment naming the dialect, nor
    // when Marlin is named only in the second comment. A move in X between lowering and raising Z
    // leaves no marker.
    const char* nothing[] = {
        "",
        "G21\nG0 X10 Y10\nG1 X20\n",
        "G21\nM106\nG1 X10 S1\n",
        "; Bounds: X0 Y0\n; Marlin\nM106\nG1 X10 S1\n",
        "G21\nG0 Z-1\nG0 X5\nG0 Z5\n",
    };
    for (const char* text : nothing) {
        GCodeTranslator translator;
        EXPECT_FALSE(ImportWith(translator, text).shape) << text;
    }
    GCodeTranslator translator;
    EXPECT_FALSE(ImportWith(translator, Fixture("drawing_pstoedit.gcode")).shape)
        << "parameter expressions are no coordinates";
}

TEST(GCodeImport, HandWrittenFiles)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    struct Case
    {
        const char* name;
        QList<Points> runs;
        int markers;
    };
    const Case cases[] = {
        { "marlin.gcode",
            { { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 }, { 0, 0 } }, { { 40, 0 }, { 40, 5 } } }, 0 },
        { "linuxcnc.gcode", { { { 5, 5 }, { 15, 5 }, { 15, 15 }, { 5, 15 }, { 5, 5 } } }, 1 },
    };
    for (const Case& c : cases) {
        GCodeTranslator translator;
        const ImportResult result = ImportWith(translator, Fixture(c.name));
        ASSERT_TRUE(result.group()) << c.name;
        ASSERT_EQ(result.Paths().size(), 1) << c.name;
        QList<PathShape*> parts;
        result.Paths()[0]->SplitSubPaths(parts);
        QList<Points> runs;
        for (PathShape* part : parts) {
            runs.append(PrimitivePoints(part));
            delete part;
        }
        // Compared for equality, without a tolerance: the expected coordinates are whole
        // millimetres, which a float holds exactly.
        EXPECT_EQ(runs, c.runs) << c.name << ": " << Describe(runs).toStdString();
        EXPECT_EQ(Ellipses(result).size(), c.markers) << c.name;
    }
}

// A job as the program's own Grbl output writes it.
QByteArray GrblJob(const QList<Points>& runs, float power)
{
    // The definition is given a pointer to the engine, so the engine is declared first and
    // destroyed last.
    GCodeTemplateEngine engine;
    CustomGCodeDefinition definition(&engine);
    definition.SetFlavor(Flavor_Grbl);
    definition.LoadCustomGCodeDefaults();
    definition.LoadDefaults(true);
    GCodeEmitState state;
    QByteArray out;
    engine.EmitBlock(QStringLiteral("header"), out, state, true);
    engine.EmitBlock(QStringLiteral("metric_modal"), out, state, true);
    // Power and feed are set once, before the first run, and serve every block emitted from here
    // on.
    state.SetPower(power);
    state.SetFeed(20);
    for (const Points& run : runs) {
        // Value 0 is x and value 1 is y. A run needs at least one point, since first() is called
        // without a check.
        state.SetValue(0, run.first().x);
        state.SetValue(1, run.first().y);
        engine.EmitBlock(QStringLiteral("move_rapid"), out, state, true);
        engine.EmitBlock(QStringLiteral("tool_on"), out, state, true);
        // Starts at 1 because the rapid move has already gone to point 0 with the tool off.
        for (qsizetype i = 1; i < run.size(); ++i) {
            state.SetValue(0, run[i].x);
            state.SetValue(1, run[i].y);
            engine.EmitBlock(QStringLiteral("move_cut"), out, state, false);
        }
        // Turning the tool off after each run keeps the rapid move to the next one from being
        // drawn, so two runs come back as two sub-paths.
        engine.EmitBlock(QStringLiteral("tool_off"), out, state, true);
    }
    engine.EmitBlock(QStringLiteral("end_cmd"), out, state, true);
    return out;
}

TEST(GCodeImport, TheProgramsOwnGrblOutput)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // The fractions 35.5 and 7.25 have exact binary values, so the points can be compared for
    // equality after the trip through text, as long as the templates write at least two decimals.
    const QList<Points> runs = { { { 1, 1 }, { 21, 1 }, { 21, 11 } }, { { 30, 2 }, { 35.5f, 7.25f } } };
    const QByteArray job = GrblJob(runs, 800);
    GCodeTranslator translator;
    const ImportResult result = ImportWith(translator, job);
    ASSERT_TRUE(result.group()) << job.toStdString();
    ASSERT_EQ(result.Paths().size(), 1);
    QList<PathShape*> parts;
    result.Paths()[0]->SplitSubPaths(parts);
    QList<Points> got;
    for (PathShape* part : parts) {
        got.append(PrimitivePoints(part));
        delete part;
    }
    EXPECT_EQ(got, runs) << job.toStdString();
}

TEST(PlotFuzz, DamagedPlotsComeThroughWhole)
{
    ScopedPreferences prefs;
    ScopedLayerTable layers;
    // The factory builds a translator on each call and passes its ownership to the caller, so a
    // damaged input need not share state with the one before.
    FuzzHarness hpgl([] { return std::make_unique<HPGLTranslator>(); }, {});
    // Damage can leave a plot with nothing to draw, and these translators answer that with a null
    // shape, as the tests above expect. The flag is set before the first run.
    hpgl.silentNull = true;
    hpgl.Run(QStringLiteral("drawing_pstoedit.plt"), Fixture("drawing_pstoedit.plt"), 71);
    hpgl.Run(QStringLiteral("drawing_inkscape.hpgl"), Fixture("drawing_inkscape.hpgl"), 72);
    hpgl.Run(QStringLiteral("drawing_scaled.plt"), Fixture("drawing_scaled.plt"), 75);
    FuzzHarness gcode([] { return std::make_unique<GCodeTranslator>(); }, {});
    gcode.silentNull = true;
    for (const char* name : { "marlin.gcode", "linuxcnc.gcode", "drawing_pstoedit.gcode" })
        gcode.Run(QString::fromLatin1(name), Fixture(name), 73);
    // Adds a job with the program's own header, modal and end blocks to the stored files, built
    // from one run of two lines.
    gcode.Run(QStringLiteral("grbl"), GrblJob({ { { 1, 1 }, { 21, 1 }, { 21, 11 } } }, 800), 74);
}

} // namespace
