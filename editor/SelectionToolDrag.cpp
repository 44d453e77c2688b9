// The selection tool's pointer tracking: hover feedback, the drag updates
// of every mode and the auto-scroll of a drag that leaves the view.
#include "editor/SelectionTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "editor/SelectionTransforms.h"
#include "editor/ShapeControlSteps.h"
#include "editor/ToolHandles.h"
#include "editor/ToolHelpers.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoRotateShapes.h"
#include "undo/UndoScaleShapes.h"
#include "undo/UndoShearShapes.h"

#include <QTimerEvent>

#include <cmath>

namespace {

constexpr int AutoScrollMs = 30;
constexpr float HandleInsetPixels = 10.0f;

bool InchUnits()
{
    return theApp.designUnits.type > 1;
}

bool HiddenTarget(const SnapResult& r)
{
    return r.target && r.target->IsHidden();
}

} // namespace

void SelectionTool::SetSnapCursor(int kind, int fallback)
{
    switch (kind) {
    case SnapCentre:
    case SnapIntersection:
        SetIntersectionCursor();
        break;
    case SnapNode:
    case SnapControlOut:
    case SnapControlIn:
        SetPointCursor();
        break;
    case SnapOnSegment:
        SetLineCursor();
        break;
    case SnapMidpoint:
        SetLineCenterCursor();
        break;
    default:
        SetCursor(fallback);
        break;
    }
}

// Stores the pointer, starts the drag once it has gone far enough and leaves the rest to
// TrackPointer(). dragStarted stays set until the next press, so moving back near the press point
// continues the drag.
void SelectionTool::MouseMove(const Point2& point)
{
    if (!pressed) {
        // While hovering, pressPoint holds the pointer; TrackHover() reads it there.
        pressPoint = point;
        ModifiersChanged();
        return;
    }
    if (!dragStarted) {
        if ((point - pressPoint).Length() / PixelSize() < ToolPrefs().DragSelThreshold) return;
        dragStarted = true;
        if (clickedShape && clickSelects && ToolPrefs().ShowMoveHandles) {
            // The order matters: the selection changes first, UpdateHandles() then reads it, and
            // only then can the Move handle and the bounds be taken. Those from MousePress()
            // belonged to the former selection.
            UndoManager::Instance().Push(new UndoChangeSelection(clickedShape));
            UpdateHandles(false);
            dragMode = DragMove;
            for (const HandleMarker& h : std::as_const(handles)) {
                if (h.kind != HandleMarker::Move) continue;
                pressedHandle = h;
                break;
            }
            boundsAtPress = selectionBounds;
            UpdateShapeControlHint();
        }
    }
    currentPoint = point;
    if (view) cursorWidgetPosition = view->MapFromScene(point);
    const QRectF inside(QPointF(0, 0), view ? view->WidgetSize() : QSizeF());
    if (!inside.contains(cursorWidgetPosition)) {
        // Started only when none runs; a second timer would overwrite the id of the first, which
        // could then not be killed.
        if (!autoScrollTimer) autoScrollTimer = startTimer(AutoScrollMs, Qt::CoarseTimer);
    } else {
        StopAutoScroll();
    }
    ModifiersChanged();
    redrawRequested = true;
}

// Uses just the stored points, so it can repeat the last step without a new pointer event, as
// timerEvent() does.
void SelectionTool::ModifiersChanged()
{
    TrackPointer(17);
}

void SelectionTool::TrackPointer(int defaultCursor)
{
    if (!pressed) {
        TrackHover(defaultCursor);
        return;
    }
    constrained = false;
    // Undone ahead of the dragEnabled test and the updates: these compute from the state at press,
    // and one that returns without a step leaves the shapes as they were then.
    RevertLiveStep();
    if (hintShown) {
        if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
        hintShown = false;
    }
    if (!dragEnabled) return;
    const Qt::KeyboardModifiers modifiers = Modifiers();
    switch (dragMode) {
    case DragMove:
        DragMoveUpdate(modifiers);
        break;
    case DragScale:
        DragScaleUpdate(modifiers);
        break;
    case DragRotate:
        DragRotateUpdate(modifiers);
        break;
    case DragShear:
        DragShearUpdate();
        break;
    case DragTextBend:
    case DragCornerRadius:
    case DragPolygonSides:
        DragShapeControlUpdate();
        break;
    case DragGuide:
        DragGuideUpdate(modifiers);
        break;
    default:
        break;
    }
}

void SelectionTool::TrackHover(int defaultCursor)
{
    const int hit = HitTestHandles(handles, pressPoint, PixelSize());
    if (hit >= 0 && handles[hit].kind != HandleMarker::Marker) {
        SetHandleCursor(handles[hit]);
        return;
    }
    snap.Reset();
    Point2 p = pressPoint;
    SnapPoint(p, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
    if (HiddenTarget(snap)) snap.Reset();
    // A grid snap counts as free, or it would hide the guide cursor in the edge band.
    const bool free = !snap.HasSnap() || snap.kind == SnapGrid;
    if (free && InRulerBand(pressPoint))
        SetLineCursor();
    else
        SetSnapCursor(free ? SnapNone : snap.kind, defaultCursor);
}

// Shift restricts the move to axes and turns snapping off. Otherwise Ctrl inverts the object snap
// preference: with the preference off Ctrl snaps, and with it on Ctrl moves freely.
void SelectionTool::DragMoveUpdate(Qt::KeyboardModifiers modifiers)
{
    const QList<Shape*> selection = SelectedShapes();
    Preferences& prefs = ToolPrefs();
    Point2 offset = currentPoint - pressPoint;
    if (modifiers & Qt::ShiftModifier) {
        offset = ConstrainToAxes(offset);
        constrained = true;
        ClearGuide();
    } else if (bool(modifiers & Qt::ControlModifier) != prefs.GetObjSnapEnabled()) {
        // Once per drag the anchor jumps from the press point to the grabbed feature, so that the
        // feature itself lands on the target. Pressed at x = 10.3 on a node at 10, a move onto a
        // node at 40 gives 30 instead of 29.7.
        if (!pastClickTolerance
            && (currentPoint - pressPoint).Length() / PixelSize() >= prefs.GetClickSelTolerance()) {
            if (pressSnap.HasSnap() && pressSnap.kind != SnapGrid) pressPoint = pressSnap.position;
            pastClickTolerance = true;
        }
        snap.Reset();
        Point2 moved = currentPoint;
        if (pressSnap.HasSnap())
            SnapPointWithFlags(moved, true, prefs.GetGridSnapEnabled(), pressSnap.target, -1, -1, &snap,
                SnapFlagNoControls, true);
        if (HiddenTarget(snap)) snap.Reset();
        SnapMoveToGuides(bool(modifiers & Qt::AltModifier), snap, currentPoint - pressPoint, currentPoint);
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
        Point2 target = snap.HasSnap() ? snap.position : moved;
        // A guide replaces just its own axis: with only the vertical one on, x comes from the
        // guide and y from the snap or the pointer.
        if (guidesVisible) {
            if (verticalGuideOn) target.x = snap.position.x;
            if (horizontalGuideOn) target.y = snap.position.y;
        }
        offset = target - pressPoint;
    } else {
        ClearGuide();
    }
    const bool inches = InchUnits();
    auto number = [inches](float mm) {
        return inches ? QString::number(mm / 25.4f, 'f', 2) : QString::number(mm, 'f', 1);
    };
    statusText = QStringLiteral("%1x, %2y").arg(number(offset.x), number(offset.y));
    hasStatus = true;
    // Back at the start no step is built; TrackPointer() has already undone the last one, and a
    // release pushes nothing.
    if (offset.x != 0.0f || offset.y != 0.0f) liveStep.reset(new UndoMoveShapes(selection, offset));
}

void SelectionTool::SnapMoveToGuides(
    bool enabled, SnapResult& result, const Point2& offset, const Point2& pointer)
{
    const Rect2& b = boundsAtPress;
    // Start, middle and end of the bounds after the move: bounds from 20 to 40 moved by 5 give 25,
    // 35 and 45.
    const float xs[3] = { b.x + offset.x, b.x + b.width / 2 + offset.x, b.x + b.width + offset.x };
    const float ys[3] = { b.y + offset.y, b.y + b.height / 2 + offset.y, b.y + b.height + offset.y };
    SnapResult found;
    bool takeX = false, takeY = false;
    UpdateGuideState(enabled, true, result, pointer, xs, ys, found, takeX, takeY);
    // Codes 1, 2, 3 (x) and 4, 8, 12 (y) name the first, second and third
    // value of the moved bounds.
    const int xCandidate = (found.secondIndex >> 4) & 0x3;
    // Code 0 means no candidate, hence the tests for 1 before indexing. A secondIndex of 0x90
    // shifts to 9, which holds x code 1 and y code 8, that is candidate 2.
    const int yCandidate = ((found.secondIndex >> 4) & 0xC) >> 2;
    // Shifts the pointer's coordinate by the gap: with the pointer at 50, the edge at 32 and the
    // guide at 30 the result is 50 - 2 = 48, and the edge follows to 30.
    if (takeX && xCandidate >= 1) result.position.x = pointer.x - (xs[xCandidate - 1] - guideX);
    if (takeY && yCandidate >= 1) result.position.y = pointer.y - (ys[yCandidate - 1] - guideY);
}

void SelectionTool::DragScaleUpdate(Qt::KeyboardModifiers modifiers)
{
    Point2 current = currentPoint;
    SnapResult local;
    SnapPointToGuides(bool(modifiers & Qt::AltModifier), true, local, current);
    const Point2 fixed = ComputeScaleOrigin(pressedHandle, boundsAtPress, modifiers & Qt::ControlModifier);
    if (guidesVisible) {
        // The handle sits 10 pixels outside the bounds' edge; the edge is
        // what lands on the guide.
        const float inset = HandleInsetPixels * PixelSize();
        // Take an edge at 100 with an inset of 2, its handle at 102 pressed at 101 (offset 1), and
        // current on a guide at 120: 120 - 1 + 2 = 121 is 20 past the press point, just the
        // distance from edge to guide. The inset changes sign when the guide is on the other side
        // of the fixed point.
        if (horizontalGuideOn) current.y = current.y - handleOffset.y + (guideY > fixed.y ? inset : -inset);
        if (verticalGuideOn) current.x = current.x - handleOffset.x + (guideX > fixed.x ? inset : -inset);
    }
    const Point2 factors = ComputeScaleFactors(
        pressedHandle, boundsAtPress, fixed, current - pressPoint, modifiers & Qt::ShiftModifier);
    if (factors.x == 1.0f && factors.y == 1.0f) return;
    liveStep.reset(new UndoScaleShapes(SelectedShapes(), factors, fixed));
}

void SelectionTool::DragRotateUpdate(Qt::KeyboardModifiers modifiers)
{
    // The pivot comes from the bounds at press; the live rotation changes the bounds, and a pivot
    // taken from them would wander.
    const Point2 centre(
        boundsAtPress.x + boundsAtPress.width / 2, boundsAtPress.y + boundsAtPress.height / 2);
    const float angle = ComputeRotationAngle(
        centre, pressPoint, currentPoint, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
    statusText = QStringLiteral("%1 deg").arg(QString::number(DisplayDegrees(angle), 'f', 1));
    hasStatus = true;
    if (angle != 0.0f) liveStep.reset(new UndoRotateShapes(SelectedShapes(), angle, centre));
}

void SelectionTool::DragShearUpdate()
{
    const Point2 centre(
        boundsAtPress.x + boundsAtPress.width / 2, boundsAtPress.y + boundsAtPress.height / 2);
    Point2 shear;
    // Half the pointer's travel over the arm from the centre: centre 50, press at 100 and a move
    // of 10 give 0.5 * 10 / 50 = 0.1. An arm close to zero is skipped, as the division would blow
    // up.
    if ((pressedHandle.corner & 4) && std::fabs(pressPoint.x - centre.x) > 0.00001f)
        shear.x = 0.5f * (currentPoint.x - pressPoint.x) / (pressPoint.x - centre.x);
    if ((pressedHandle.corner & 2) && std::fabs(pressPoint.y - centre.y) > 0.0001f)
        shear.y = 0.5f * (currentPoint.y - pressPoint.y) / (pressPoint.y - centre.y);
    if (shear.x * shear.x + shear.y * shear.y > 0)
        liveStep.reset(new UndoShearShapes(SelectedShapes(), shear, centre));
}

// These steps go straight into the history instead of liveStep, so TrackPointer() does not undo
// them and each builds on the shape's present state. A null step is not pushed.
void SelectionTool::DragShapeControlUpdate()
{
    switch (dragMode) {
    case DragTextBend:
        if (auto* text = static_cast<TextShape*>(SingleSelected(int(ShapeType::Text)))) {
            const Point2 local = text->GetInverseTransform().Map(currentPoint);
            if (UndoNode* step = MakeTextBendStep(text, true, local)) UndoManager::Instance().Push(step);
        }
        break;
    case DragCornerRadius:
        if (auto* rect = static_cast<RectShape*>(SingleSelected(int(ShapeType::Rect)))) {
            const Point2 local = rect->GetInverseTransform().Map(currentPoint);
            const float radius = CornerRadiusForPoint(local, Point2(rect->Rx, rect->Ry));
            if (UndoNode* step = MakeRectCornerRadiusStep(rect, radius)) UndoManager::Instance().Push(step);
        }
        break;
    case DragPolygonSides:
        if (auto* polygon = static_cast<PolygonShape*>(SingleSelected(int(ShapeType::Polygon)))) {
            const Point2 local = polygon->GetInverseTransform().Map(currentPoint);
            // The side count is read in mirrored axes, in step with the mirror flags
            // UpdateHandles() uses to place the handle.
            const QPointF mirrored = ToolPrefs().MirrorPoint(QPointF(local.x, local.y));
            const int sides = PolygonSidesForPoint(Point2(float(mirrored.x()), float(mirrored.y())));
            if (UndoNode* step = MakePolygonSidesStep(polygon, sides)) UndoManager::Instance().Push(step);
        }
        break;
    default:
        break;
    }
}

void SelectionTool::DragGuideUpdate(Qt::KeyboardModifiers modifiers)
{
    Preferences& prefs = ToolPrefs();
    if (bool(modifiers & Qt::ControlModifier) == prefs.GetObjSnapEnabled() || !view) return;
    snap.Reset();
    // A snap overwrites currentPoint, so painting and AddGuideLine() both use the snapped
    // position.
    Point2 snapped = currentPoint;
    if (SnapPointWithFlags(
            snapped, true, prefs.GetGridSnapEnabled(), nullptr, -1, -1, &snap, SnapFlagNoControls, false)
        && !HiddenTarget(snap))
        currentPoint = snapped;
}

void SelectionTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != autoScrollTimer || !view) {
        UIToolWithGuides::timerEvent(event);
        return;
    }
    const QPointF signs = ToolPrefs().MirrorPoint(QPointF(1, 1));
    const QSizeF size = view->WidgetSize();
    const QPointF p = cursorWidgetPosition;
    float dx = 0, dy = 0;
    if (p.x() < 0)
        dx = float(std::min(-p.x(), 54.0));
    else if (p.x() > size.width())
        dx = -float(std::min(p.x() - size.width(), 50.0));
    // The view pans by a quarter of the overshoot per tick: 20 pixels above the top give 20 * 0.25
    // = 5, and 80 below are capped at 50 and give -12.5, before the mirror sign.
    if (p.y() < 0)
        dy = float(std::min(-p.y(), 50.0));
    else if (p.y() > size.height())
        dy = -float(std::min(p.y() - size.height(), 50.0));
    if (dx == 0 && dy == 0) return;
    view->PanByPixels(float(signs.x()) * dx * 0.25f, float(signs.y()) * dy * 0.25f);
    // The pan moved the scene under a still pointer, so the pointer's scene point is taken anew
    // before the drag is tracked again.
    currentPoint = view->MapToScene(QPointF(std::trunc(p.x()), std::trunc(p.y())));
    ModifiersChanged();
}
