/*
 * Puts a single design view into a chosen state and checks how it answers: the cursor text, the
 * view rectangle and zoom, the animation ticks, the frozen frame, the deferred depth maps and the
 * widened outlines. A test sets shared globals (theApp, prefs) or the recording host's answers,
 * calls the view directly, then reads the result from the host's read-outs, the tool's log or the
 * renderer. The fixture's TearDown puts back the work area, the units and the project pointer, so
 * a test may leave those changed.
 */
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"
#include "editor/ToolMode.h"
#include "project/ProjectPage.h"
#include "shapes/model/ModelShape.h"

#include <QApplication>
#include <QLocale>

namespace {

using EditWindowState = EditWindowFixture;

TEST_F(EditWindowState, ReadOutInMillimetresOrInchesRelativeToTheOrigin)
{
    edit->UpdateCursorReadout(Point2(12.345f, -3.5f));
    EXPECT_EQ(host.readouts.last(),
        QStringLiteral("x: %1, y: %2 mm  ")
            .arg(QLocale().toString(12.345, 'f', 2), QLocale().toString(-3.5, 'f', 2)));
    // Only the text changes unit: scene points stay in millimetres, so 25.4 reads as 1.000 and
    // 50.8 as 2.000, with three decimals instead of two.
    theApp.designUnits.SetType(3);
    edit->UpdateCursorReadout(Point2(25.4f, 50.8f));
    EXPECT_EQ(host.readouts.last(),
        QStringLiteral("x: %1, y: %2 in  ")
            .arg(QLocale().toString(1.0, 'f', 3), QLocale().toString(2.0, 'f', 3)));
    theApp.designUnits.SetType(0);

    // Relative to the workpiece origin: here the top right corner.
    PageSetup setup = project.GetBaseSetup();
    setup.width = 200;
    setup.height = 100;
    // With a 200 x 100 page this corner is at (200, 100), so the point (150, 60) reads 150 - 200 =
    // -50 and 60 - 100 = -40.
    setup.origin = 4;
    project.SetBaseSetup(setup);
    edit->UpdateCursorReadout(Point2(150, 60));
    EXPECT_TRUE(host.readouts.last().startsWith(
        QStringLiteral("x: %1, y: %2 mm")
            .arg(QLocale().toString(-50.0, 'f', 2), QLocale().toString(-40.0, 'f', 2))));

    // The tool's text follows the coordinates, or stands alone.
    tool->status = QStringLiteral("W: 3");
    edit->UpdateCursorReadout(Point2(150, 60));
    EXPECT_TRUE(host.readouts.last().endsWith(QStringLiteral("mm  W: 3")));
    // Now StatusText sets replaceIt, and the coordinates drop out of the same read-out.
    tool->replace = true;
    edit->UpdateCursorReadout(Point2(150, 60));
    EXPECT_EQ(host.readouts.last(), QStringLiteral("W: 3"));
}

TEST_F(EditWindowState, TheReadOutSnapsOnlyNearAGridPointAndNotWithCtrl)
{
    prefs.GridSnapEnabled = true;
    prefs.GridSnap = 1.0f;
    // 0.01 mm per pixel: snapping within 1 x 0.01 x 5 = 0.05 mm.
    edit->SetViewRect(0, 0, 4, 2);
    // The pixel distances below rest on this scale: 4 mm across 400 pixels.
    ASSERT_NEAR(edit->ViewPixelSize(), 0.01f, 1e-6);
    // Rounding to a whole pixel shifts the point by at most 0.005 mm, so 1.04 stays inside the
    // 0.05 mm reach of the grid point at 1 and 1.07 stays outside it.
    const auto readout = [&](float x) {
        const QPointF w = edit->MapFromScene(Point2(x, 1.0f));
        edit->UpdateCursorReadoutAt(w.toPoint());
        return host.readouts.last();
    };
    const QString one = QLocale().toString(1.0, 'f', 2);
    EXPECT_TRUE(readout(1.04f).startsWith(QStringLiteral("x: %1,").arg(one)));
    EXPECT_FALSE(readout(1.07f).startsWith(QStringLiteral("x: %1,").arg(one)));
    // The read-out call carries no modifiers, so the view has to learn of Ctrl from the key event.
    QTest::keyPress(edit.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(readout(1.04f).startsWith(QStringLiteral("x: %1,").arg(one))) << "Ctrl shows the raw point";
    QTest::keyRelease(edit.get(), Qt::Key_Control, Qt::NoModifier);
    EXPECT_TRUE(readout(1.04f).startsWith(QStringLiteral("x: %1,").arg(one)));
}

TEST_F(EditWindowState, AWidgetOfNoWidthHasAnEmptyViewAndIgnoresViewRectangles)
{
    edit->resize(0, 200);
    const Rect2 r = edit->GetViewRect();
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
    EXPECT_EQ(r.x, 0);
    const float zoom = edit->Transform().zoom;
    // Cleared after the resize, so that only what SetViewRect sends can show up.
    log.clear();
    edit->SetViewRect(0, 0, 10, 10);
    EXPECT_FLOAT_EQ(edit->Transform().zoom, zoom);
    EXPECT_TRUE(log.isEmpty()) << "the tool is not told";
}

TEST_F(EditWindowState, ZoomTellsTheToolPanningDoesNot)
{
    log.clear();
    edit->Zoom(2);
    edit->ZoomToFit();
    // Two equal corners span an empty rectangle; the zoom ends at its limit of 5000 instead of
    // dividing by zero.
    edit->ZoomToRect(Point2(10, 10), Point2(10, 10));
    EXPECT_FLOAT_EQ(edit->Transform().zoom, 5000);
    edit->ZoomAtPoint(QPointF(10, 10), 1.5f); // at the limit: nothing
    EXPECT_EQ(log.count(QStringLiteral("ViewChanged")), 3);
    edit->PanByPixels(10, 10);
    EXPECT_EQ(log.count(QStringLiteral("ViewChanged")), 3);
    // The global scale has to agree with the view's own pixel size after all these changes.
    EXPECT_NEAR(ViewMillimetresPerPixel, edit->ViewPixelSize(), 1e-9);
}

TEST_F(EditWindowState, PagesKeepTheirViewRectangles)
{
    edit->BindProject(&project);
    project.AppendPage();
    // 40 x 20 has the widget's own 2:1 proportions, so it fills the 400 x 200 pixels exactly at 10
    // pixels a millimetre and can come back unchanged.
    edit->SetViewRect(10, 10, 40, 20);
    project.SetCurrentPage(1);
    edit->SetViewRect(-100, -50, 400, 200);
    project.SetCurrentPage(0);
    const Rect2 r = edit->GetViewRect();
    EXPECT_NEAR(r.x, 10, 1e-3);
    EXPECT_NEAR(r.width, 40, 1e-3);
}

TEST_F(EditWindowState, TheViewFollowsAMovedDeviceOrigin)
{
    theApp.workArea.useDeviceArea = true;
    theApp.workArea.SetDeviceOrigin(QPointF(10, 10));
    // In the starting view (-10, -10) lies at pixel (90, 160); following the origin moves the view
    // so that it lands on (100, 150).
    edit->FollowDeviceOrigin();
    // The work area's corner, now at (-10, -10), stays where (0, 0) was.
    EXPECT_NEAR(edit->MapFromScene(Point2(-10, -10)).x(), 100, 1e-3);
    EXPECT_NEAR(edit->MapFromScene(Point2(-10, -10)).y(), 150, 1e-3);
    edit->FollowDeviceOrigin(); // the same origin again: nothing
    EXPECT_NEAR(edit->MapFromScene(Point2(-10, -10)).x(), 100, 1e-3);
    theApp.workArea.SetDeviceOrigin(QPointF(0, 0));
}

TEST_F(EditWindowState, TicksMoveTheDashesAndCountDownAFlashingLayer)
{
    edit->Tick();
    EXPECT_EQ(edit->Renderer().antsPhase, 0) << "nothing selected";
    Select({ Square(10, 10, 10) });
    edit->Tick();
    EXPECT_EQ(edit->Renderer().antsPhase, 1);
    // Set by hand to reach the wrap without a hundred ticks.
    edit->Renderer().antsPhase = 100;
    edit->Tick();
    EXPECT_EQ(edit->Renderer().antsPhase, 0) << "past 100 it starts again";

    // A flash lasts ten ticks: the layer is still set after the ninth and cleared by the tenth.
    edit->FlashLayer(&layers[2]);
    for (int i = 0; i < 9; ++i)
        edit->Tick();
    EXPECT_EQ(edit->Renderer().flashingLayer, &layers[2]);
    edit->Tick();
    EXPECT_EQ(edit->Renderer().flashingLayer, nullptr);

    // The square is still selected, so a tick would advance the phase if neither the suspended
    // host nor the absent project held it back.
    const float phase = edit->Renderer().antsPhase;
    host.suspended = true;
    edit->Tick();
    EXPECT_EQ(edit->Renderer().antsPhase, phase);
    host.suspended = false;
    theApp.project = nullptr;
    edit->Tick();
    EXPECT_EQ(edit->Renderer().antsPhase, phase);
}

TEST_F(EditWindowState, FrozenShowsTheLastFrame)
{
    Square(23, 23, 24, 0);
    const QImage first = edit->grab().toImage();
    // Changed before freezing, so a frame painted at or after SetFrozen would differ from the
    // first; equality shows that the earlier picture is reused.
    prefs.DarkBackground = true;
    edit->SetFrozen(true);
    EXPECT_EQ(edit->grab().toImage(), first);
    edit->SetFrozen(false);
    EXPECT_NE(edit->grab().toImage(), first);
}

TEST_F(EditWindowState, DepthMapsAreComputedOnceAfterTheFrameForModelsStillThere)
{
    auto* model = new ModelShape;
    model->AddTriangle(Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 1), Point3(0, 0, 1), 0);
    Add(model, 0);
    // Not added to the page, and deleted while its pointer is still queued: the deferred call has
    // to drop it without reading through it.
    auto* gone = new ModelShape;
    QList<QList<ModelShape*>> batches;
    bool frozenDuring = false;
    edit->computeDepthMaps = [&](const QList<ModelShape*>& models) {
        batches << models;
        frozenDuring = edit->Frozen();
        for (ModelShape* m : models)
            m->DepthMapDirty = false; // as computing it would
        // Queued from inside the computation; if this were accepted, the second processEvents
        // below would deliver another batch.
        edit->QueueModelDepthMap(model); // ignored while frozen
    };
    edit->QueueModelDepthMap(model);
    // Queuing the same model twice still gives one entry in the batch.
    edit->QueueModelDepthMap(model);
    edit->QueueModelDepthMap(gone);
    delete gone; // deleted before the deferred call runs
    EXPECT_TRUE(batches.isEmpty()) << "deferred";
    QCoreApplication::processEvents();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], QList<ModelShape*> { model });
    EXPECT_TRUE(frozenDuring);
    EXPECT_FALSE(edit->Frozen());
    QCoreApplication::processEvents();
    EXPECT_EQ(batches.size(), 1);
}

TEST_F(EditWindowState, ShapesOfTheFocusedOperationAreDrawnWider)
{
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    auto* op = new Cut_Profile;
    registry.AddCut(op);
    PathShape* s = Square(23, 23, 24, 0);
    registry.AssignShape(s, op);
    // Counts the pixels of the layer's colour down column 135, which is scene x = 35. Rows 120 to
    // 134 cover scene y from 30 down to 16, so the scan crosses the square's bottom edge at y = 23
    // and misses its top edge at 47.
    const auto thickness = [&] {
        const QImage f = edit->grab().toImage();
        int n = 0;
        for (int y = 120; y < 135; ++y)
            n += f.pixelColor(135, y) == layers[0].colour ? 1 : 0;
        return n;
    };
    layers[0].colour = QColor(200, 0, 0);
    // Blended edge pixels would not equal the layer colour, and the count would no longer be the
    // line width.
    prefs.Antialiasing = false;
    const int thin = thickness();
    host.focused = op;
    const int wide = thickness();
    EXPECT_EQ(thin, 1);
    EXPECT_EQ(wide, 2);
    EXPECT_TRUE(edit->Renderer().highlightedShapes.contains(s));

    // An operation on a whole layer widens every shape of that layer.
    Shape* other = Square(63, 23, 24, 0);
    op->doAutoUseLayer = true;
    op->autoUseLayer = 0;
    // Painting is what brings the renderer's highlights up to date, so a grab has to come before
    // the check.
    edit->grab();
    EXPECT_EQ(edit->Renderer().highlightedLayer, &layers[0]);
    (void)other;
    // The focus goes before the registry is cleared, and the global pointer is reset because the
    // registry is a local of this test.
    host.focused = nullptr;
    registry.Clear();
    theApp.cutRegistry = nullptr;
}

} // namespace
