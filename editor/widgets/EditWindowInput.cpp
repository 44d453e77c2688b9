// How mouse, wheel, key and text input reach the tool, and what the view
// does itself with what the tool leaves.
#include "editor/widgets/EditWindow.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/EditWindowHost.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolMode.h"
#include "editor/ToolModeTable.h"
#include "editor/ToolPreferences.h"
#include "editor/UITool.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtDebug>

#include <cmath>

namespace {

bool DebugLogging()
{
    // Relaxed order is enough, because the flag here decides only whether a log line is written.
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// Press and release of these keys both post LE_TOOL_NOTIFY when the tool has not taken the event.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
}

bool IsZoomKey(int key)
{
    // Equal counts as a zoom key because on many layouts plus is Shift with that key;
    // keyPressEvent treats the two alike.
    return key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Equal;
}

Point2 ScenePoint(const EditWindow& view, const QMouseEvent* event)
{
    // The position is rounded to a whole pixel before mapping, the same rounding the handlers use
    // for panning and the read-out.
    const QPoint p = event->position().toPoint();
    return view.MapToScene(p.x(), p.y());
}

} // namespace

void EditWindow::StartPan(const QPoint& position, Qt::MouseButton button)
{
    panning = true;
    lastPanPosition = position;
    // The cursor is saved and replaced under the same condition under which mouseReleaseEvent
    // restores it. The two tests must stay alike, or a stale savedCursor would be set.
    if (!leftClickViewDrag) {
        savedCursor = cursor();
        setCursor(Qt::ClosedHandCursor);
    }
    leftButtonPan = leftClickViewDrag && button == Qt::LeftButton;
}

void EditWindow::PanStep(const QPoint& position)
{
    // The delta covers one step, from the last move and not from the press. That is why
    // lastPanPosition moves along on each call; otherwise earlier steps would be added again.
    QPointF delta = position - lastPanPosition;
    delta = ToolPrefs().MirrorPoint(delta);
    lastPanPosition = position;
    // The tool is not told, and the read-out waits for the pan to end.
    transform.PanByPixels(float(delta.x()), float(delta.y()));
    update();
}

// Panning is decided before the project check, so the view can be panned with no project open,
// while a tool gets presses only with one.
void EditWindow::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const QPoint position = event->position().toPoint();
    switch (button) {
    case Qt::MiddleButton:
        StartPan(position, button);
        break;
    case Qt::LeftButton:
        if (leftClickViewDrag || toolMode == ToolMode_ViewDrag) {
            StartPan(position, button);
            break;
        }
        if (!theApp.project) break;
        if (tool) tool->MousePress(ScenePoint(*this, event));
        update();
        break;
    case Qt::RightButton:
        if (!theApp.project) break;
        // In these two modes a right press first cancels what is being drawn, and the tool then
        // still gets the press itself. The pointer is tested again because tool code has run in
        // between.
        if (tool && (toolMode == ToolMode_Line || toolMode == ToolMode_Freehand)) tool->Cancel();
        if (tool) tool->RightPress(ScenePoint(*this, event));
        update();
        break;
    default:
        break;
    }
}

void EditWindow::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint position = event->position().toPoint();
    // While panning, moves reach neither the tool nor the read-out.
    if (panning) {
        PanStep(position);
        return;
    }
    if (tool && theApp.project) {
        tool->MouseMove(ScenePoint(*this, event));
        // The tool asks for a redraw by setting the flag during MouseMove. It is turned into one
        // LE_REDRAW and cleared, so that the next move does not redraw again without a new
        // request. The tool is tested before each use because the calls between may replace it.
        if (tool && tool->redrawRequested) {
            sendLaserEvent(LE_REDRAW);
            if (tool) tool->redrawRequested = false;
        }
    }
    UpdateCursorReadoutAt(position);
}

void EditWindow::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    const QPoint position = event->position().toPoint();
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && leftButtonPan)) {
        panning = false;
        leftButtonPan = false;
        if (!leftClickViewDrag) setCursor(savedCursor);
    } else if (button == Qt::LeftButton) {
        if (!theApp.project) return;
        if (tool) {
            tool->MouseRelease(ScenePoint(*this, event));
            update();
            // Both checks come after MouseRelease, since the release is what completes a shape.
            // The mode is read at that moment, not as it was at the press.
            if (ToolPrefs().RevertToSelectModeAfterShape && RevertsToSelectAfterShape(toolMode))
                SwitchMode(ToolMode_Select);
            if (TangentCirclesSaved()) SwitchMode(ToolMode_Select);
        }
    } else if (button == Qt::RightButton) {
        if (!theApp.project) return;
        if (tool) {
            tool->RightRelease(ScenePoint(*this, event));
            update();
        }
    }
    // This also brings the read-out up to date after a pan, during which it stood still.
    UpdateCursorReadoutAt(position);
}

void EditWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so a tool sees press, release, double
    // click, release. For the same reason a second quick middle press frames the selection and
    // does not start a pan.
    if (event->button() == Qt::LeftButton) {
        if (!theApp.project) return;
        if (tool) tool->DoubleClick(ScenePoint(*this, event));
        update();
    } else if (event->button() == Qt::MiddleButton) {
        if (host) host->FrameSelection();
    }
}

// The tool is offered the wheel first; what it declines zooms about the pointer. A common wheel
// notch is 120 units: 3 steps, power 1, factor 1.1764705. A notch back gives 0.85, its reciprocal,
// so the zoom returns to where it was.
void EditWindow::wheelEvent(QWheelEvent* event)
{
    if (tool && tool->Wheel(event)) {
        event->accept();
        return;
    }
    int delta = event->angleDelta().y();
    if (ToolPrefs().InvertMouseZoom) delta = -delta;
    // Small steps of a fine wheel add up to whole steps of 40 units.
    wheelRemainder += delta;
    const int steps = wheelRemainder / 40;
    // Division and remainder both round toward zero, so this works in either direction: -50 gives
    // -1 step and leaves -10. A wheel sending 15 at a time zooms on the third event, at 45, and
    // keeps 5.
    wheelRemainder %= 40;
    // Accepted even when no whole step has been reached, so that a parent widget does not scroll
    // on the small ones.
    event->accept();
    if (steps == 0) return;
    const double power = steps / 3.0;
    const double factor = power >= 0 ? std::pow(1.1764705, power) : std::pow(0.85, -power);
    ZoomAtPoint(event->position(), float(factor));
}

// Keys pass through three stages: the block while a dialog is open in view-drag mode, which lets
// zoom keys by, then the tool, then the view's own shortcuts. A tool that returns true from
// KeyPress therefore hides a shortcut.
void EditWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (toolMode == ToolMode_ViewDrag && dialogOpen && !IsZoomKey(key)) {
        event->accept();
        return;
    }
    if (tool && tool->KeyPress(event)) {
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Space:
        if (DebugLogging()) qDebug() << "Space pressed";
        event->accept();
        // A held key repeats, and a second pass in view-drag mode would store ViewDrag as
        // previousToolMode, leaving the release nothing to return to. A busy tool is not
        // interrupted.
        if (event->isAutoRepeat() || toolMode == ToolMode_ViewDrag || !tool || tool->IsBusy()) return;
        if (DebugLogging()) qDebug() << "Capturing keyboard";
        // The grab makes sure that the release of Space arrives here even if the focus moves
        // meanwhile; keyReleaseEvent gives it back.
        grabKeyboard();
        keyboardGrabbed = true;
        previousToolMode = toolMode;
        SwitchMode(ToolMode_ViewDrag);
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // 1.25 and 0.8 are reciprocals, so one press of each key restores the zoom.
        Zoom(1.25f);
        event->accept();
        return;
    case Qt::Key_Minus:
        Zoom(0.8f);
        event->accept();
        return;
    case Qt::Key_Escape:
        // Escape works in stages. In select mode with a selection it deselects and stops there.
        // Otherwise the tool may cancel, and when Cancel returns false the view goes back to
        // select mode.
        event->accept();
        if (!tool) return;
        if (toolMode == ToolMode_Select && toolWindow && toolWindow->Selection().Count() > 0) {
            // Deselecting is a step of its own, so that it can be undone.
            UndoManager::Instance().Push(new UndoChangeSelection(QList<Shape*>()));
            return;
        }
        if (!tool->Cancel()) {
            SwitchMode(ToolMode_Select);
            if (host) host->UpdateSelectionInfo();
        }
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        event->accept();
        // The key is accepted but deletes no shapes while text is being typed.
        if (textEntryActive) return;
        if (host) host->DeleteSelection(false);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        Nudge(key);
        event->accept();
        return;
    default:
        if (IsModifierKey(key)) {
            postLaserEvent(LE_TOOL_NOTIFY);
        } else if (DebugLogging()) {
            qDebug().noquote() << QStringLiteral("key press: 0x%1 (%2)")
                                      .arg(QString::number(key, 16),
                                          QKeySequence(key).toString(QKeySequence::PortableText));
        }
        // Ignored events go on to the parent widget, so shortcuts unknown to the view still work
        // there.
        event->ignore();
        return;
    }
}

// Moves the selection by one undoable step. Directions are scene directions, with y growing
// upwards, and are flipped for mirrored axes so that the arrow matches the screen: with mirrorX,
// Left gives dx = 1.
void EditWindow::Nudge(int key)
{
    if (!toolWindow) return;
    ShapeSelection& selection = toolWindow->Selection();
    // Nothing selected, nothing to move: no empty step in the history.
    if (selection.Count() == 0) return;
    float dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Up:
        dy = 1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    default:
        dy = -1;
        break;
    }
    const Preferences& prefs = ToolPrefs();
    if (prefs.mirrorX) dx = -dx;
    if (prefs.mirrorY) dy = -dy;
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    const bool shift = m & Qt::ShiftModifier;
    const bool control = m & Qt::ControlModifier;
    float step = prefs.NormalMoveIncrement;
    // Shift with Ctrl must be tested first, as either key alone would match too. It gives the
    // finest step derived from the Ctrl one: an increment of 1 becomes 0.1.
    if (shift && control)
        step = prefs.ControlMoveIncrement / 10;
    else if (shift)
        step = prefs.ShiftMoveIncrement;
    else if (control)
        step = prefs.ControlMoveIncrement;
    UndoManager::Instance().Push(new UndoMoveShapes(selection.shapes, Point2(step * dx, step * dy)));
    // The bounds are read after the push, so the read-out shows the centre of the selection where
    // it now lies.
    const Rect2 b = selection.GetBounds();
    UpdateCursorReadout(Point2(b.x + b.width / 2, b.y + b.height / 2));
}

void EditWindow::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (toolMode == ToolMode_ViewDrag && dialogOpen) {
        event->accept();
        return;
    }
    if (tool && tool->KeyRelease(event)) {
        event->accept();
        if (TangentCirclesSaved()) SwitchMode(ToolMode_Select);
        return;
    }
    if (key == Qt::Key_Space) {
        if (DebugLogging()) qDebug() << "Space released";
        event->accept();
        // Auto-repeat can deliver releases while the key is still down; they must not end the view
        // drag.
        if (event->isAutoRepeat()) return;
        if (keyboardGrabbed) {
            if (DebugLogging()) qDebug() << "Keyboard released";
            releaseKeyboard();
            keyboardGrabbed = false;
        }
        // A mode other than view-drag, chosen while Space was down, is left as it is.
        if (toolMode == ToolMode_ViewDrag) SwitchMode(previousToolMode);
        return;
    }
    if (IsModifierKey(key)) postLaserEvent(LE_TOOL_NOTIFY);
    event->ignore();
}

bool EditWindow::event(QEvent* event)
{
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (DebugLogging())
            qDebug() << "input method: commit" << input->commitString() << "preedit"
                     << input->preeditString();
        // Only committed text goes to the tool; the preedit text is merely logged. An empty
        // commit, or one the tool declines, falls through to QWidget.
        if (!input->commitString().isEmpty() && tool && tool->TextInput(input->commitString())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// QWidget::event calls this for Tab before keyPressEvent. Returning false says that the focus did
// not move, and the key then goes on to keyPressEvent and so to the tool.
bool EditWindow::focusNextPrevChild(bool next)
{
    // Tab belongs to the text being typed.
    if (textEntryActive) return false;
    return QWidget::focusNextPrevChild(next);
}
