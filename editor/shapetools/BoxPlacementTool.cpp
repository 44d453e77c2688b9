/*
 * Lays out a box by dragging and hands it to the derived tool's Place when the button is released.
 * MousePress lets the selection tool act first and starts a box only if dragMode is still DragNone
 * afterwards; from then on Placing() sends moves, releases and painting either to the box code or
 * back to the selection tool. MouseMove stores the raw pointer position and ModifiersChanged turns
 * it into the snapped corner and the box, so a key pressed while the pointer rests updates the box
 * too.
 */
#include "editor/shapetools/BoxPlacementTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"

#include <QPainter>

BoxPlacementTool::BoxPlacementTool(ToolView* view, int cursor, const QString& hint, bool squareBox)
    : SelectionTool(view)
    , square(squareBox)
    , cursor(cursor)
    , hint(hint)
    , squareBox(squareBox)
{
    pressed = false;
    dragStarted = false;
    clickSelects = false;
    ShowHint();
    SetCursor(cursor);
}

BoxPlacementTool::~BoxPlacementTool()
{
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    // The selection tool's part must not clear the hint a second time.
    hintShown = false;
    SetArrowCursor();
}

bool BoxPlacementTool::EditorOpen() const
{
    const ToolMainWindow* window = MainWindow();
    return window && window->ModelessToolOpen();
}

void BoxPlacementTool::ShowHint()
{
    if (ToolMainWindow* window = MainWindow()) window->ShowHighlitMessage(hint, 0);
}

void BoxPlacementTool::MousePress(const Point2& point)
{
    if (EditorOpen()) return;
    if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    SelectionTool::MousePress(point);
    if (dragMode != DragNone || !theApp.project) return;
    Preferences& prefs = ToolPrefs();
    // The raw point is kept beside the snapped one because ModifiersChanged snaps afresh from it;
    // starting from an already snapped point would tie the box to its last snap target.
    rawCursorPoint = point;
    Point2 snapped = point;
    SnapResult pressResult;
    SnapPointWithFlags(snapped, prefs.GetObjSnapEnabled(), prefs.GetGridSnapEnabled(), nullptr, -1, -1,
        &pressResult, SnapFlagNoControls, false);
    SnapPointToGuides(bool(Modifiers() & Qt::AltModifier), false, pressResult, snapped, &rawCursorPoint);
    pressPoint = currentPoint = snapped;
    pressed = true;
    dragStarted = false;
    box = PlacementBox();
    ModifiersChanged();
}

void BoxPlacementTool::MouseMove(const Point2& point)
{
    if (EditorOpen()) return;
    if (!Placing()) {
        SelectionTool::MouseMove(point);
        return;
    }
    rawCursorPoint = point;
    snap.Reset();
    Point2 snapped = point;
    SnapPoint(snapped, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    // This snap result picks the cursor; the box takes its corner from a second snap in
    // ModifiersChanged.
    switch (snap.kind) {
    case SnapCentre:
    case SnapIntersection:
        SetIntersectionCursor();
        break;
    case SnapNode:
        SetPointCursor();
        break;
    case SnapOnSegment:
    case SnapMidpoint:
        SetLineCursor();
        break;
    default:
        SetCursor(cursor);
        break;
    }
    currentPoint = snapped;
    ModifiersChanged();
}

void BoxPlacementTool::ModifiersChanged()
{
    if (EditorOpen()) return;
    if (!Placing()) {
        TrackPointer(cursor);
        return;
    }
    const Qt::KeyboardModifiers modifiers = Modifiers();
    currentPoint = rawCursorPoint;
    snap.Reset();
    SnapPoint(currentPoint, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    square = squareBox;
    SnapPointToGuides(bool(modifiers & Qt::AltModifier), false, snap, currentPoint, &rawCursorPoint);
    // The threshold counts screen pixels, so it is the same at any zoom: with a PixelSize of 0.1 a
    // move of 0.5 is 5 pixels. Once passed, dragStarted stays set for the drag, and moving back
    // towards the press point still resizes the box.
    if (!dragStarted) {
        if ((currentPoint - pressPoint).Length() / PixelSize() < ToolPrefs().DragSelThreshold) return;
        dragStarted = true;
    }
    box = PlacementBox::FromDrag(pressPoint, currentPoint, square, modifiers & Qt::ControlModifier);
    redrawRequested = true;
}

void BoxPlacementTool::MouseRelease(const Point2& point)
{
    if (EditorOpen()) return;
    if (ignoreNextRelease || !Placing()) {
        SelectionTool::MouseRelease(point);
        if (!hintShown) ShowHint();
        return;
    }
    // Brings the box up to the release point. This call can itself pass the drag threshold, so a
    // quick drag without a move event in between still places a shape.
    MouseMove(point);
    if (!dragStarted || !theApp.project) {
        SelectionTool::MouseRelease(point);
        if (!hintShown) ShowHint();
        return;
    }
    // The placing state ends before Place runs, so Placing() is already false while the editor is
    // being opened. The box is left untouched because Place reads it.
    pressed = false;
    ShapeContext::SetLiveEditInProgress(false);
    clickedShape = nullptr;
    dragMode = DragIdle;
    Place();
    dragStarted = false;
    ShowHint();
    guidesVisible = false;
    redrawRequested = true;
    SetCursor(cursor);
}

void BoxPlacementTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!Placing()) {
        SelectionTool::Paint(painter, sceneToWidget);
        return;
    }
    if (!painter) return;
    PaintGuides(painter, sceneToWidget);
    if (!dragStarted || box.IsEmpty()) return;
    const Layer* layer = theApp.GetCurrentCutSetting();
    QPen pen(layer && layer->colour.isValid() ? layer->colour : QColor(Qt::black));
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The box is held by its centre: centre (10, 20), width 8 and height 4 give a rectangle
    // starting at (6, 18). Mapping it as a polygon keeps its shape right under a rotated view.
    const QRectF r(box.centre.x - box.width / 2, box.centre.y - box.height / 2, box.width, box.height);
    painter->drawPolygon(sceneToWidget.map(QPolygonF(r)));
    painter->restore();
}

bool BoxPlacementTool::StatusText(QString& text, bool& replace)
{
    // While a box is laid out dragMode is DragNone, so the box read-out shows; a selection-tool
    // drag under way may supply its own text first.
    if (dragMode != DragNone && dragMode != DragIdle && SelectionTool::StatusText(text, replace)) return true;
    replace = false;
    text = BoxStatus();
    return true;
}
