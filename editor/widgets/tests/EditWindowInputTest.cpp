/*
 * Sends synthetic mouse, key, wheel and input method events to the design view and checks where
 * each one ends up: in the tool's log, in the view's transform, in the requests made to the host
 * or in the undo history. The tool is a recording one whose switches, such as cancels, busy,
 * consumedKeys and takesWheel, choose the answer the view gets and so the branch it takes. SetMode
 * replaces the tool and writes to the log itself, so switches are set and logs cleared after it.
 * Preferences are changed in place, and several tests put them back before they end.
 */
#include "editor/widgets/tests/EditWindowTestSupport.h"

#include "core/LaserEventType.h"
#include "editor/ToolMode.h"
#include "undo/UndoChangeSelection.h"

#include <QApplication>

#include <cmath>

namespace {

using EditWindowInput = EditWindowFixture;

TEST_F(EditWindowInput, MouseEventsReachTheToolAsScenePoints)
{
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 30));
    QTest::mouseMove(edit.get(), Pixel(40, 30));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(40, 30));
    QTest::mouseDClick(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(40, 30));
    QTest::mousePress(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(5, 5));
    QTest::mouseRelease(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(5, 5));
    // A simulated double click brings presses and releases of its own. So only the first three
    // entries and the last two are compared exactly, and the double click is just looked for in
    // between.
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log.mid(0, 3),
        (QStringList { "MousePress 20.0,30.0", "MouseMove 40.0,30.0", "MouseRelease 40.0,30.0" }));
    EXPECT_TRUE(log.contains(QStringLiteral("DoubleClick 40.0,30.0")));
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList { "RightPress 5.0,5.0", "RightRelease 5.0,5.0" }));
    EXPECT_FALSE(host.readouts.isEmpty());
    // The read-out follows the last event, the right button's release at (5, 5).
    EXPECT_TRUE(host.readouts.last().startsWith(QStringLiteral("x: 5.00, y: 5.00 mm")));
}

TEST_F(EditWindowInput, PenAndFreehandCancelBeforeARightPress)
{
    for (int mode : { ToolMode_Line, ToolMode_Freehand, ToolMode_Rect }) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        // Setting the mode logs a view change, which would otherwise be the first entry and hide
        // whether Cancel comes first.
        log.clear();
        QTest::mousePress(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(5, 5));
        QTest::mouseRelease(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(5, 5));
        // The rectangle mode is the counter-example: its log must start with something other than
        // Cancel.
        const bool cancels = mode != ToolMode_Rect;
        EXPECT_EQ(log.first() == QLatin1String("Cancel"), cancels) << log.join(", ").toStdString();
    }
}

TEST_F(EditWindowInput, WithoutAProjectClicksReachNoToolButTheMiddleButtonPans)
{
    theApp.project = nullptr;
    // The count is taken after the project is gone, so that any later read-out must come from the
    // clicks below.
    const int readouts = int(host.readouts.size());
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 30));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, Pixel(20, 30));
    QTest::mousePress(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(20, 30));
    QTest::mouseRelease(edit.get(), Qt::RightButton, Qt::NoModifier, Pixel(20, 30));
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_EQ(host.readouts.size(), readouts) << "a release refreshes no read-out";

    const float centreX = edit->Transform().centreX;
    QTest::mousePress(edit.get(), Qt::MiddleButton, Qt::NoModifier, Pixel(20, 30));
    QTest::mouseMove(edit.get(), Pixel(50, 30));
    QTest::mouseRelease(edit.get(), Qt::MiddleButton, Qt::NoModifier, Pixel(50, 30));
    // The drawing follows the pointer: a drag of 30 pixels to the right, at a pixel a millimetre,
    // lowers the scene x at the view's centre by 30.
    EXPECT_FLOAT_EQ(edit->Transform().centreX, centreX - 30);
    EXPECT_TRUE(log.isEmpty()) << "a pan is nothing for the tool";
}

TEST_F(EditWindowInput, MirrorXTurnsADragToTheRightIntoAMoveToTheLeft)
{
    Square(30, 30, 10);
    // Both positions are measured with the mirror off, since it is on only during the drag. The
    // difference is then the pan alone and not the change of mapping.
    const QPointF before = edit->MapFromScene(Point2(30, 30));
    prefs.mirrorX = true;
    QTest::mousePress(edit.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(edit.get(), QPoint(140, 100));
    QTest::mouseRelease(edit.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(140, 100));
    prefs.mirrorX = false;
    // The pointer went from 100 to 140, so without the mirror the point would have ended 40
    // further right instead of 40 further left.
    EXPECT_DOUBLE_EQ(edit->MapFromScene(Point2(30, 30)).x(), before.x() - 40);
}

// Escape works down a list, one thing per press: clear the selection, else let the tool cancel,
// else ask for the select mode.
TEST_F(EditWindowInput, EscapeDeselectsInOneStepThenCancelsOrReturnsToSelect)
{
    Shape* a = Square(10, 10, 10);
    Select({ a });
    // Selecting may itself add to the history, so the step of the Escape is counted from here.
    const int steps = UndoCount();
    Key(Qt::Key_Escape);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(UndoText(), QStringLiteral("Clear selection"));
    EXPECT_EQ(window.selection.Count(), 0);
    EXPECT_TRUE(host.modes.isEmpty()) << "the tool stays";
    EXPECT_FALSE(log.contains(QStringLiteral("Cancel")));

    // Nothing selected, nothing to cancel: back to mode 1 (which it is).
    Key(Qt::Key_Escape);
    // The host is asked for mode 1 even though the view is already in it, and the selection info
    // is refreshed once.
    EXPECT_EQ(host.modes, QList<int> { 1 });
    EXPECT_EQ(host.selectionInfoUpdates, 1);
    EXPECT_EQ(edit->ToolMode(), 1);

    // A tool that cancels something stays; one that does not is replaced.
    SetMode(ToolMode_Rect);
    // Set after SetMode, because the switch belongs to the tool just made.
    tool->cancels = true;
    host.modes.clear();
    Key(Qt::Key_Escape);
    EXPECT_TRUE(host.modes.isEmpty());
    tool->cancels = false;
    Key(Qt::Key_Escape);
    EXPECT_EQ(host.modes, QList<int> { 1 });
}

TEST_F(EditWindowInput, KeysGoToTheToolFirst)
{
    SetMode(ToolMode_Text);
    tool->consumedKeys = { Qt::Key_Space, Qt::Key_Delete };
    log.clear();
    Key(Qt::Key_Space);
    Key(Qt::Key_Delete);
    // The log writes key codes in hexadecimal; Qt::Key_Space is 0x20.
    EXPECT_TRUE(log.contains(QStringLiteral("KeyPress 20")));
    EXPECT_EQ(edit->ToolMode(), ToolMode_Text) << "a space typed, no pan";
    EXPECT_TRUE(host.deletes.isEmpty());

    // From here the tool refuses every key, so what holds Backspace back is the view's text entry
    // flag alone.
    tool->consumedKeys.clear();
    edit->SetTextEntryActive(true);
    Key(Qt::Key_Backspace);
    EXPECT_TRUE(host.deletes.isEmpty()) << "Backspace belongs to the text";
    edit->SetTextEntryActive(false);
    Key(Qt::Key_Delete);
    // With text entry over, the refused key falls through to the host as exactly one delete
    // request.
    EXPECT_EQ(host.deletes, QList<bool> { false });
}

TEST_F(EditWindowInput, HeldSpacePansInViewDragAndItsReleaseRestoresTheMode)
{
    SetMode(ToolMode_Rect);
    host.modes.clear();
    SendKey(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(edit->ToolMode(), ToolMode_ViewDrag);
    EXPECT_TRUE(edit->LeftClickViewDrag());
    // A held key repeats as pairs of release and press marked as auto-repeat. If the release were
    // taken as real, the view would drop back to the rectangle mode and enter the pan again, and
    // the list below would hold three modes instead of one.
    SendKey(QEvent::KeyRelease, Qt::Key_Space, true);
    SendKey(QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_EQ(host.modes, QList<int> { ToolMode_ViewDrag }) << "auto-repeat does not enter again";

    const float centreX = edit->Transform().centreX;
    QTest::mousePress(edit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(edit.get(), QPoint(120, 100));
    QTest::mouseRelease(edit.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 100));
    // While space is held the left button pans as the middle one does: 20 pixels right, centre 20
    // lower.
    EXPECT_FLOAT_EQ(edit->Transform().centreX, centreX - 20);
    EXPECT_FALSE(edit->Panning());

    SendKey(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(host.modes, (QList<int> { ToolMode_ViewDrag, ToolMode_Rect }));
    EXPECT_FALSE(edit->LeftClickViewDrag());

    // A busy tool keeps the keyboard: no pan.
    tool->busy = true;
    SendKey(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(edit->ToolMode(), ToolMode_Rect);
}

TEST_F(EditWindowInput, ArrowsNudgeTheSelectionByTheModifierStep)
{
    PathShape* a = Square(10, 10, 10);
    Select({ a });
    // Three different steps, so that a mixed-up modifier shows in the distance moved.
    prefs.ControlMoveIncrement = 2.0f;
    prefs.ShiftMoveIncrement = 7.0f;
    prefs.NormalMoveIncrement = 3.0f;
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool mirrorX;
        Point2 move;
    } cases[] = {
        { Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, false, { 0.2f, 0 } },
        { Qt::Key_Up, Qt::ShiftModifier, false, { 0, 7 } },
        { Qt::Key_Left, Qt::ControlModifier, false, { -2, 0 } },
        { Qt::Key_Down, Qt::NoModifier, false, { 0, -3 } },
        { Qt::Key_Right, Qt::NoModifier, true, { -3, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        prefs.mirrorX = c.mirrorX;
        // The moves add up from case to case, so each is measured from the bounds just before it.
        const Rect2 before = a->GetBounds();
        Key(c.key, c.modifiers);
        const Rect2 after = a->GetBounds();
        EXPECT_NEAR(after.x - before.x, c.move.x, 1e-4);
        EXPECT_NEAR(after.y - before.y, c.move.y, 1e-4);
    }
    prefs.mirrorX = false;
    // The read-out shows the selection's centre.
    const Rect2 b = a->GetBounds();
    EXPECT_TRUE(host.readouts.last().startsWith(
        QStringLiteral("x: %1").arg(QLocale().toString(b.x + b.width / 2, 'f', 2))));
}

TEST_F(EditWindowInput, ModifierKeysArePostedAndTheToolHearsOfThemThroughItsRefresh)
{
    SendKey(QEvent::KeyPress, Qt::Key_Control);
    // The key press only posts a notification, so the tool has heard nothing until the event loop
    // has run.
    EXPECT_FALSE(log.contains(QStringLiteral("ModifiersChanged")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.types().contains(LE_TOOL_NOTIFY));
    // The test plays the receiver of the notification here: it is this call that passes the change
    // on to the tool.
    edit->NotifyModifiersChanged();
    EXPECT_TRUE(log.contains(QStringLiteral("ModifiersChanged")));
}

TEST_F(EditWindowInput, ARedrawRequestOfAMoveIsSentAtOnce)
{
    // A move onto the pointer's last position (another test's, say) is no
    // move: come from elsewhere.
    QTest::mouseMove(edit.get(), Pixel(21, 20));
    // Switched on after the positioning move, so that only the next move asks for a redraw.
    tool->requestRedraw = true;
    QTest::mouseMove(edit.get(), Pixel(20, 20));
    // No event loop has run since the move, so an event that was merely posted would not be
    // counted yet.
    EXPECT_EQ(events.types().count(LE_REDRAW), 1);
    EXPECT_FALSE(tool->redrawRequested);
}

TEST_F(EditWindowInput, WheelStepsOfFortyUnits)
{
    const float zoom = edit->Transform().zoom;
    Wheel(40);
    // One notch of 120 units is three steps of 40 and zooms by 1.1764705, which is 1 / 0.85. A
    // single step is therefore its cube root, about 1.0557.
    const double step = std::pow(1.1764705, 1.0 / 3);
    EXPECT_NEAR(edit->Transform().zoom / zoom, step, 1e-5);
    EXPECT_NEAR(step, 1.0557, 1e-4);
    // Units short of a step are kept, not lost: 20 does nothing, and the next 20 completes the
    // step.
    Wheel(20);
    EXPECT_NEAR(edit->Transform().zoom / zoom, step, 1e-5) << "half a step waits";
    Wheel(20);
    EXPECT_NEAR(edit->Transform().zoom / zoom, step * step, 1e-5);
    // Three steps down at once, a factor of 0.85. Every total so far is a whole number of steps,
    // so no remainder reaches the checks that follow.
    Wheel(-120);
    EXPECT_NEAR(edit->Transform().zoom / zoom, step * step * 0.85, 1e-5);

    prefs.InvertMouseZoom = true;
    const float before = edit->Transform().zoom;
    Wheel(120);
    EXPECT_NEAR(edit->Transform().zoom / before, 0.85, 1e-5);
    prefs.InvertMouseZoom = false;

    // A tool that takes the wheel for itself leaves the view's zoom untouched.
    tool->takesWheel = true;
    const float kept = edit->Transform().zoom;
    Wheel(120);
    EXPECT_FLOAT_EQ(edit->Transform().zoom, kept);
}

TEST_F(EditWindowInput, ZoomKeysAndTheMiddleDoubleClick)
{
    const float zoom = edit->Transform().zoom;
    Key(Qt::Key_Plus);
    EXPECT_FLOAT_EQ(edit->Transform().zoom, zoom * 1.25f);
    // Minus divides by the same 1.25 that Plus multiplies by, so the pair comes back to the start.
    Key(Qt::Key_Minus);
    EXPECT_NEAR(edit->Transform().zoom, zoom, 1e-6);
    // Equal counts as Plus, which on many keyboards is the same key with Shift.
    Key(Qt::Key_Equal);
    EXPECT_FLOAT_EQ(edit->Transform().zoom, zoom * 1.25f);
    QTest::mouseDClick(edit.get(), Qt::MiddleButton, Qt::NoModifier, Pixel(20, 20));
    EXPECT_EQ(host.frames, 1);
}

TEST_F(EditWindowInput, ADialogOverViewDragLeavesOnlyTheZoomKeys)
{
    SetMode(ToolMode_ViewDrag);
    // The mode is set first and the dialog opened afterwards, so the checks below see only what
    // the open dialog changes.
    edit->SetDialogOpen(true);
    log.clear();
    Key(Qt::Key_Escape);
    Key(Qt::Key_A);
    EXPECT_TRUE(log.isEmpty()) << "dropped before the tool";
    // Escape would otherwise have asked for the select mode.
    EXPECT_EQ(edit->ToolMode(), ToolMode_ViewDrag);
    const float zoom = edit->Transform().zoom;
    Key(Qt::Key_Plus);
    EXPECT_FLOAT_EQ(edit->Transform().zoom, zoom * 1.25f);
    edit->SetDialogOpen(false);
}

TEST_F(EditWindowInput, PastedTextReachesOnlyTheTextTool)
{
    for (int mode = 1; mode <= 37; ++mode) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        EXPECT_EQ(edit->PasteTextToTool(QStringLiteral("abc")), mode == ToolMode_Text);
    }
    // The loop ends in mode 37, not the text mode, yet the committed text is logged. Input method
    // text goes to the current tool without the test of the mode that pasting has.
    QInputMethodEvent input;
    input.setCommitString(QStringLiteral("é"));
    log.clear();
    QApplication::sendEvent(edit.get(), &input);
    EXPECT_EQ(log, QStringList { QStringLiteral("TextInput é") });
}

} // namespace
