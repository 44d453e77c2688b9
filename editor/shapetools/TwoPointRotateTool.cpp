/*
 * Turns, and with Shift also scales, a fixed list of shapes about a picked centre while the mouse
 * is dragged. Step 0 waits for the centre and step 1 for the reference point and its drag. During
 * the drag Refresh discards the live steps and builds new ones from the three stored points. A
 * release hands the live steps to the undo history, while Cancel and the destructor revert them
 * through DropPreviews.
 */
#include "editor/shapetools/TwoPointRotateTool.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "undo/UndoManager.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"

#include <QCoreApplication>
#include <QPainter>

#include <cmath>

namespace {

constexpr float MarkerRadiusPixels = 5.0f;

} // namespace

TwoPointRotateTool::TwoPointRotateTool(ToolView* view)
    : UITool(view)
{
    if (ToolMainWindow* window = MainWindow()) shapes = window->Selection().shapes;
    ShowHint("Select the first point - the center of rotation");
}

TwoPointRotateTool::~TwoPointRotateTool()
{
    // A drag cut off by the tool's end is reverted, so the shapes do not stay turned without a
    // step in the history.
    DropPreviews();
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
}

const char* TwoPointRotateTool::ToolName() const
{
    return "Two Point Rotate";
}

void TwoPointRotateTool::ShowHint(const char* text)
{
    if (ToolMainWindow* window = MainWindow())
        window->ShowHighlitMessage(QCoreApplication::translate("TwoPointRotate", text), 0);
}

Point2 TwoPointRotateTool::Picked(const Point2& point)
{
    Point2 p = point;
    // Ctrl places the point where the pointer is, without snapping.
    if (!(Modifiers() & Qt::ControlModifier)) SnapPoint(p, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    return p;
}

void TwoPointRotateTool::MousePress(const Point2& point)
{
    snap.Reset();
    const Point2 p = Picked(point);
    if (step == 0) {
        centre = reference = current = p;
    } else {
        // Both points start together, so the turn begins at zero.
        reference = current = p;
        ShowHint("Drag the 2nd point to rotate, hold {shift} to also scale");
    }
    pressed = true;
}

void TwoPointRotateTool::MouseMove(const Point2& point)
{
    snap.Reset();
    Point2 p = point;
    Preferences& prefs = ToolPrefs();
    // Ctrl inverts the object snap preference: with it on, Ctrl stops the snapping, and with it
    // off, Ctrl starts it.
    if (bool(Modifiers() & Qt::ControlModifier) != prefs.GetObjSnapEnabled()) {
        SnapPointWithFlags(p, true, prefs.GetGridSnapEnabled(), nullptr, -1, -1, &snap, SnapFlagNoControls,
            step == 1 && pressed);
    }
    SetSnapCursor(snap.kind, 9);
    if (step != 0 && pressed) {
        current = p;
        Refresh();
    }
}

void TwoPointRotateTool::ModifiersChanged()
{
    Refresh();
}

void TwoPointRotateTool::DropPreviews()
{
    // The scale was applied to the turned shapes, so it has to be undone before the turn.
    for (UndoNode** live : { &scalePreview, &rotatePreview }) {
        if (!*live) continue;
        (*live)->Undo();
        delete *live;
        *live = nullptr;
    }
}

void TwoPointRotateTool::Refresh()
{
    if (pressed && step == 1) {
        DropPreviews();
        const Point2 a = reference - centre;
        const Point2 b = current - centre;
        // Always from the picked point, so a long drag gathers no error.
        const float angle = std::atan2(a.y, a.x) - std::atan2(b.y, b.x);
        // A reference at (10, 0) and a pointer at (0, 10) from the centre give 0 - pi/2. Across
        // the half-turn line the difference can pass pi, for example 170 - (-170) = 340 degrees,
        // which is the same turn as -20.
        rotatePreview = new UndoRotateShapes(shapes, angle, centre);
        // A reference point on the centre has no distance to scale by, and
        // the pointer on the centre would flatten the shapes to a point.
        if ((Modifiers() & Qt::ShiftModifier) && a.Length() > 1e-6f) {
            const float k = b.Length() / a.Length();
            // The same factor serves both axes: distances of 10 and 15 give 1.5.
            if (k > 1e-6f) scalePreview = new UndoScaleShapes(shapes, Point2(k, k), centre);
        }
    }
    sendLaserEvent(LE_REDRAW);
}

void TwoPointRotateTool::MouseRelease(const Point2&)
{
    pressed = false;
    if (step == 0) {
        step = 1;
        ShowHint("Click and drag the 2nd point, where you will rotate from");
        return;
    }
    step = 0;
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    // Without a live step there is nothing to push, and the tool waits for a new centre.
    if (!rotatePreview) return;
    UndoManager& history = UndoManager::Instance();
    if (scalePreview) {
        // Grouped in the order they were applied, so that one undo takes back both.
        history.BeginGroup();
        history.Push(rotatePreview);
        history.Push(scalePreview);
        history.EndGroup();
    } else {
        history.Push(rotatePreview);
    }
    // The history holds the steps now; a pointer left here would make DropPreviews undo and delete
    // them.
    rotatePreview = nullptr;
    scalePreview = nullptr;
    postLaserEvent(LE_SELECT_TOOL);
}

bool TwoPointRotateTool::Cancel()
{
    // Only a running drag can be cancelled. The step stays 1 until the button's release sets it to
    // 0, with nothing left to push.
    if (step != 1 || !pressed) return false;
    pressed = false;
    DropPreviews();
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    return true;
}

void TwoPointRotateTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (step != 1) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const float r = MarkerRadiusPixels;
    // Points are mapped before drawing, so the marker radius stays in widget pixels at any zoom.
    auto at = [&](const Point2& p) { return sceneToWidget.map(QPointF(p.x, p.y)); };
    painter->setPen(QPen(Qt::red, 1));
    painter->drawEllipse(at(centre), r, r);
    painter->drawEllipse(at(reference), r, r);
    if (pressed) {
        painter->setPen(QPen(Qt::blue, 2));
        painter->drawLine(at(centre), at(reference));
        painter->setPen(QPen(Qt::red, 2));
        painter->drawLine(at(centre), at(current));
        painter->setPen(QPen(Qt::red, 1));
        painter->drawEllipse(at(current), r, r);
    }
    painter->restore();
}
