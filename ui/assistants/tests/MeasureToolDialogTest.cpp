// The measurement readout: shape statistics, segment and drag rows, units,
// the origin offset, and the chord length that must end for any curve.
#include "ui/assistants/MeasureToolDialog.h"

#include "AssistantTestSupport.h"

#include "project/PageSetup.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Feeds the measurement dialog small shapes of known size and compares the text of its labels with
// lengths, angles and counts worked out by hand. SetUp builds a new dialog on the fixture's host
// for each test, after the locale and the unit type are settled, because the expected strings
// depend on both. Shapes go in through SetShape, SetSegment or SetPoints, and Text reads the
// result back by label name. The unit type lives in the global theApp, so TearDown sets it back
// for the tests that follow. ChordLength is static and is tested on bare points.
class MeasureReadout : public AssistantFixture
{
protected:
    void SetUp() override
    {
        // The host comes from the base fixture, so the base set-up has to run before a dialog is
        // built on it.
        AssistantFixture::SetUp();
        // The expected strings are written with a decimal point, so the default locale is pinned
        // instead of being taken from the machine.
        QLocale::setDefault(QLocale::c());
        theApp.designUnits.SetType(0);
        dialog = std::make_unique<MeasureToolDialog>(host);
        // Replaces the dialog's modifier query with one that reports no keys, so a key held down
        // during the run cannot reach the dialog through it.
        dialog->keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    }
    void TearDown() override
    {
        // The dialog refers to the host, so it is destroyed before the base fixture takes its own
        // state down.
        dialog.reset();
        theApp.designUnits.SetType(0);
        AssistantFixture::TearDown();
    }
    QString Text(const char* name) const { return dialog->findChild<QLabel*>(QLatin1String(name))->text(); }
    // A quarter circle of radius 10 about the origin as one Bezier, from
    // (10, 0) to (0, 10).
    PathShape* QuarterArc()
    {
        // With k = 5.5228 the curve's middle has x = (10 + 3 * 10 + 3 * 5.5228 + 0) / 8 = 7.071
        // and the same y, which is 10 from the origin as on a true circle.
        const float k = 0.5522847f * 10.0f;
        auto* p = new PathShape;
        // The curve takes its handles from the second argument of the start vertex, (10, k), and
        // the third of the end vertex, (k, 10). The (1, 0) arguments belong to sides that no
        // primitive here uses.
        p->AddVert(Vert(Point2(10, 0), Point2(10, k), Point2(1, 0)));
        p->AddVert(Vert(Point2(0, 10), Point2(1, 0), Point2(k, 10)));
        p->AddPrim(Prim::Bezier, 0, 1);
        Add(p);
        return p;
    }

    std::unique_ptr<MeasureToolDialog> dialog;
};

} // namespace

TEST_F(MeasureReadout, AnOpenPathHasNoAreaAndTheCountsOfItsParts)
{
    // The sides are 30 and 40, so the perimeter is 70. Counting a closing side of 50 as well would
    // give 120.
    PathShape* path = AddPolyline({ Point2(0, 0), Point2(30, 0), Point2(30, 40) });
    dialog->SetShape(path);
    EXPECT_EQ(Text("lblArea"), QStringLiteral("0.00 mm^2"));
    EXPECT_EQ(Text("lblClosedOpen"), QStringLiteral("Open"));
    EXPECT_EQ(Text("lblPerimeter"), QStringLiteral("70.00 mm"));
    EXPECT_EQ(Text("lblWidth"), QStringLiteral("30.00 mm"));
    EXPECT_EQ(Text("lblHeight"), QStringLiteral("40.00 mm"));
    EXPECT_EQ(Text("lblNodes"), QStringLiteral("3"));
    EXPECT_EQ(Text("lblLines"), QStringLiteral("2"));
    EXPECT_EQ(Text("lblCurves"), QStringLiteral("0"));

    // A side of 25.4 mm is one inch: 25.4 * 25.4 = 645.16 mm^2 reads as 1 in^2 and the perimeter
    // of 101.6 mm as 4 in.
    PathShape* square
        = AddPolyline({ Point2(0, 0), Point2(25.4f, 0), Point2(25.4f, 25.4f), Point2(0, 25.4f) }, true);
    dialog->SetShape(square);
    EXPECT_EQ(Text("lblArea"), QStringLiteral("645.16 mm^2"));
    EXPECT_EQ(Text("lblClosedOpen"), QStringLiteral("Closed"));
    dialog->findChild<QPushButton*>(QStringLiteral("pbUnits"))->click();
    EXPECT_EQ(Text("lblArea"), QStringLiteral("1.0000 in^2")) << "switching units reformats the same shape";
    EXPECT_EQ(Text("lblPerimeter"), QStringLiteral("4.0000 in"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("pbUnits"))->text(), QStringLiteral("in"));
}

TEST_F(MeasureReadout, LineDirectionsAndTheMirror)
{
    // The second line is 0.0005 long, under the 0.001 limit for having a direction, while the
    // first is long enough to show one.
    PathShape* path = AddPolyline({ Point2(0, 0), Point2(20, 0), Point2(20, 0.0005f) });
    dialog->SetSegment(path, 0);
    EXPECT_EQ(Text("lblStartPt"), QStringLiteral("0.00x, 0.00y"));
    EXPECT_EQ(Text("lblEndPt"), QStringLiteral("20.00x, 0.00y"));
    EXPECT_EQ(Text("lblLength"), QStringLiteral("20.00 mm"));
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("0.0\u00b0"));
    // The segment is set again after the preference changes, so that the rows are worked out anew.
    // The mirror turns the direction (20, 0) into (-20, 0), which is 180 degrees.
    prefs.mirrorX = true;
    dialog->SetSegment(path, 0);
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("180.0\u00b0"));
    prefs.mirrorX = false;

    dialog->SetSegment(path, 1);
    EXPECT_EQ(Text("lblLength"), QStringLiteral("0.00 mm"));
    EXPECT_TRUE(Text("lblAngle").isEmpty()) << "a line of 0.001 mm or less has no direction";

    // Segment 0 goes back in first because segment 1 left a zero length and an empty angle. The
    // path has primitives 0 and 1, so 2 is the first index past the end.
    dialog->SetSegment(path, 0);
    dialog->SetSegment(path, 2);
    EXPECT_EQ(Text("lblLength"), QStringLiteral("20.00 mm"))
        << "an index past the primitives leaves the rows";
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("0.0\u00b0"));

    dialog->SetPoints(Point2(5, 5), Point2(5, 15));
    EXPECT_EQ(Text("lblDifference"), QStringLiteral("0.00x, 10.00y"));
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("90.0\u00b0"));
    EXPECT_TRUE(Text("lblArea").isEmpty()) << "a drag measures no shape";
}

TEST_F(MeasureReadout, CirclesFromEllipsesAndFromTheArcFit)
{
    auto* circle = new EllipseShape;
    circle->Rx = 10.0f;
    circle->Ry = 10.0f;
    circle->Transform = Matrix2(Point2(50, 40));
    Add(circle);
    // Segment 0 of the ellipse is measured on this outline, so the test first makes sure that it
    // is a curve and not a line.
    PathShape* outline = circle->GetPath();
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->prims()[0].type, Prim::Bezier);
    // The segment is a quarter of the circle: 90 degrees, and a length of 10 * pi / 2 = 15.708,
    // shown as 15.71.
    dialog->SetSegment(circle, 0);
    EXPECT_EQ(Text("lblArcCenter"), QStringLiteral("50.00x, 40.00y"));
    EXPECT_EQ(Text("lblArcRadius"), QStringLiteral("10.00 mm"));
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("90.0\u00b0"));
    EXPECT_EQ(Text("lblLength"), QStringLiteral("15.71 mm"));
    dialog->show();
    SavePicture(dialog.get(), "MeasureToolDialog.png");

    // This path is a bare curve with no Rx or Ry to read, so centre and radius have to come from
    // the curve itself.
    PathShape* arc = QuarterArc();
    dialog->SetSegment(arc, 0);
    EXPECT_EQ(Text("lblArcCenter"), QStringLiteral("0.00x, 0.00y"));
    EXPECT_EQ(Text("lblArcRadius"), QStringLiteral("10.00 mm"));
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("90.0\u00b0"));
}

TEST_F(MeasureReadout, ATurnedCircleKeepsItsExactCentre)
{
    auto* circle = new EllipseShape;
    circle->Rx = 10.0f;
    circle->Ry = 10.0f;
    circle->Transform.Rotate(0.7f);
    // The translation is set after the turn, so the centre belongs at (20, 20) whatever the angle
    // is.
    circle->Transform.SetTranslation(Point2(20, 20));
    Add(circle);
    dialog->SetSegment(circle, 0);
    EXPECT_EQ(Text("lblArcCenter"), QStringLiteral("20.00x, 20.00y"));
    EXPECT_EQ(Text("lblArcRadius"), QStringLiteral("10.00 mm"));
    EXPECT_EQ(Text("lblAngle"), QStringLiteral("90.0\u00b0"));
}

TEST_F(MeasureReadout, TheOriginOffsetMovesPointsNotLengths)
{
    // This is a copy, so the new origin counts only once it is written back with SetPageSetupAt.
    PageSetup setup = project.GetPageSetup(0);
    setup.origin = 3; // upper left: the offset is (0, height)
    project.SetPageSetupAt(0, setup);
    const Point2 offset = project.GetOriginOffset();
    // With an offset of zero the start point would read the same with or without the subtraction,
    // and the test would prove nothing.
    ASSERT_GT(offset.y, 0.0f);
    PathShape* path = AddPolyline({ Point2(10, 10), Point2(40, 50) });
    dialog->SetSegment(path, 0);
    EXPECT_EQ(Text("lblStartPt"), QStringLiteral("10.00x, %1y").arg(10.0 - offset.y, 0, 'f', 2));
    // Both ends move by the same offset, which cancels in the difference: 40 - 10 = 30 and 50 - 10
    // = 40, giving a length of 50.
    EXPECT_EQ(Text("lblDifference"), QStringLiteral("30.00x, 40.00y"));
    EXPECT_EQ(Text("lblLength"), QStringLiteral("50.00 mm"));
}

TEST_F(MeasureReadout, ChordLengthEndsForEveryCurve)
{
    // A negative length marks a row with no exact expectation; such a row is checked for a finite
    // result above zero. The row with equal ends has a chord of 0 though the curve leaves the
    // point and comes back, so stopping at that first chord would fail it. In the cusp row the
    // speed, 90 * (2t - 1)^2, drops to zero at t = 0.5.
    struct Row
    {
        const char* what;
        Point2 p0, p1, p2, p3;
        double length;
    } rows[] = {
        { "all four points equal", { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 }, 0.0 },
        { "a straight curve", { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 }, 30.0 },
        { "ends equal, controls apart", { 0, 0 }, { 10, 10 }, { -10, 10 }, { 0, 0 }, -1.0 },
        { "a cusp", { 0, 0 }, { 30, 0 }, { 0, 0 }, { 30, 0 }, -1.0 },
    };
    for (const Row& r : rows) {
        const double length = MeasureToolDialog::ChordLength(r.p0, r.p1, r.p2, r.p3);
        if (r.length >= 0.0) {
            EXPECT_NEAR(length, r.length, 1e-3) << r.what;
        } else {
            EXPECT_TRUE(std::isfinite(length)) << r.what;
            EXPECT_GT(length, 0.0) << r.what;
        }
    }
}

TEST_F(MeasureReadout, ClosingStoresThePlaceAndReturnsToSelection)
{
    dialog->show();
    dialog->move(140, 90);
    dialog->accept();
    // The expected place is read from the dialog and not taken as (140, 90), since the window
    // system may put a window elsewhere than asked.
    EXPECT_FLOAT_EQ(prefs.MeasurePosX, float(dialog->pos().x()));
    EXPECT_FLOAT_EQ(prefs.MeasurePosY, float(dialog->pos().y()));
    EXPECT_EQ(host.toolModes, QList<int> { 1 });
    dialog->done(QDialog::Rejected);
    EXPECT_EQ(host.toolModes, QList<int> { 1 }) << "finishing twice asks once";
}
