/*
 * Lets a drag lay out a shape's box while leaving handle drags and plain clicks to SelectionTool.
 * The press goes to the base class first, and only if that starts no drag does this class take
 * over, which Creating reports. Each move, modifier change and the release recompute the box from
 * the raw pointer, and derived classes supply the preview and the creation step.
 */
#include "editor/shapetools/BasicShapeTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QLocale>
#include <QPainter>

BasicShapeTool::BasicShapeTool(ToolView* view)
    : SelectionTool(view)
{
    pressed = false;
    clickSelects = false;
}

const char* BasicShapeTool::ToolName() const
{
    return "-basic-";
}

Layer* BasicShapeTool::CurrentLayer()
{
    return theApp.GetCurrentCutSetting();
}

void BasicShapeTool::MousePress(const Point2& point)
{
    SelectionTool::MousePress(point);
    if (dragMode != DragNone || !theApp.project) return;
    rawCursorPoint = point;
    Point2 adjusted = point;
    SnapResult pressResult;
    SnapPoint(adjusted, nullptr, -1, -1, &pressResult, SnapFlagNoControls, false);
    SnapPointToGuides(bool(Modifiers() & Qt::AltModifier), false, pressResult, adjusted, &rawCursorPoint);
    pressPoint = currentPoint = adjusted;
    square = false;
    pressed = true;
    dragStarted = false;
    // Resets the box so that the one from the previous drag is not previewed.
    box = PlacementBox();
    ModifiersChanged();
}

void BasicShapeTool::MouseMove(const Point2& point)
{
    if (!Creating()) {
        SelectionTool::MouseMove(point);
        return;
    }
    rawCursorPoint = point;
    // Runs before the switch because it refreshes the snap result that chooses the cursor.
    ModifiersChanged();
    switch (snap.kind) {
    case SnapCentre:
    case SnapIntersection:
        SetIntersectionCursor();
        break;
    case SnapNode:
        SetPointCursor();
        break;
    case SnapOnSegment:
        SetLineCursor();
        break;
    case SnapMidpoint:
        SetLineCenterCursor();
        break;
    default:
        SetArrowCursor();
        break;
    }
}

void BasicShapeTool::ModifiersChanged()
{
    if (!Creating()) {
        SelectionTool::ModifiersChanged();
        return;
    }
    const Qt::KeyboardModifiers modifiers = Modifiers();
    square = modifiers & Qt::ShiftModifier;
    // Starts again from the unsnapped pointer, so earlier snapping does not build up and changing
    // Alt takes effect without moving the mouse.
    currentPoint = rawCursorPoint;
    snap.Reset();
    SnapPoint(currentPoint, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    SnapPointToGuides(bool(modifiers & Qt::AltModifier), false, snap, currentPoint, &rawCursorPoint);
    if (!dragStarted) {
        // The distance is divided by the pixel size to compare in pixels: 0.3 units at 0.1 per
        // pixel is 3. Once the drag has started, moving back near the press point does not cancel
        // it.
        if ((currentPoint - pressPoint).Length() / PixelSize() < ToolPrefs().DragSelThreshold) return;
        dragStarted = true;
    }
    box = PlacementBox::FromDrag(pressPoint, currentPoint, square, modifiers & Qt::ControlModifier);
    redrawRequested = true;
}

void BasicShapeTool::MouseRelease(const Point2& point)
{
    if (ignoreNextRelease || !Creating()) {
        SelectionTool::MouseRelease(point);
        return;
    }
    // Takes in the final position, which may also be what first passes the drag threshold.
    MouseMove(point);
    if (!dragStarted || !theApp.project) {
        SelectionTool::MouseRelease(point);
        return;
    }
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    UndoNode* step = CreateUndoStep();
    const QString name = step ? step->DisplayName() : QString();
    history.Push(step);
    history.SetGroupName(name);
    // The step is already applied, so the page's last shape is the new one.
    if (Shape* created = theApp.project->LastShapeOfCurrentPage())
        history.Push(new UndoChangeSelection(created));
    history.EndGroup();

    // The base class release is not called on this path, so its drag state is reset here by hand.
    ShapeContext::SetLiveEditInProgress(false);
    pressed = false;
    dragStarted = false;
    clickedShape = nullptr;
    guidesVisible = false;
    dragMode = DragIdle;
    UpdateHandles(false);
    UpdateShapeControlHint();
    redrawRequested = true;
}

void BasicShapeTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!Creating()) {
        SelectionTool::Paint(painter, sceneToWidget);
        return;
    }
    if (!painter) return;
    PaintGuides(painter, sceneToWidget);
    if (box.IsEmpty()) return;
    painter->save();
    const Layer* layer = CurrentLayer();
    QPen pen(layer && layer->colour.isValid() ? layer->colour : QColor(Qt::black));
    // A cosmetic pen keeps its width at any zoom.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    PaintPreview(painter, sceneToWidget);
    painter->restore();
}

bool BasicShapeTool::StatusText(QString& text, bool& replace)
{
    // While the base class handles a drag, it supplies the text too.
    if (dragMode != DragNone) return SelectionTool::StatusText(text, replace);
    replace = false;
    const QLocale locale;
    if (square)
        text = QStringLiteral("s: %1").arg(locale.toString(box.width, 'f', 2));
    else
        text = QStringLiteral("w: %1,  h: %2")
                   .arg(locale.toString(box.width, 'f', 2), locale.toString(box.height, 'f', 2));
    return true;
}
