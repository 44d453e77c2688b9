/*
 * Decides what a press grabs, commits the outcome on release and draws the feedback between the
 * two. A press tests the handles, then the band along the view's edges, then the shapes, and
 * leaves its choice in dragMode; pointer updates act on that mode, and the release pushes the
 * resulting step, guide line or selection change. UpdateHandles() derives the bounds, status text
 * and handle list that pressing and painting read, so it has to run after a change of selection or
 * zoom. The bounds are copied at press, because a live step keeps changing the shapes during the
 * drag.
 */
#include "editor/SelectionTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/ShapeSelection.h"
#include "editor/SelectionRules.h"
#include "editor/SelectionTransforms.h"
#include "editor/ShapeControlSteps.h"
#include "editor/ToolCursors.h"
#include "editor/ToolHandles.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr float RulerBandPixels = 8.0f;
constexpr float GuideHalfLength = 40000.0f;
constexpr int GuideLayer = 30;

bool InchUnits()
{
    return theApp.designUnits.type > 1;
}

// Pushes a step of a single-shape control, when the history has one.
void PushControlStep(UndoNode* step)
{
    if (step) UndoManager::Instance().Push(step);
}

} // namespace

SelectionTool::SelectionTool(ToolView* view)
    : UIToolWithGuides(view)
{
    pressSnap.Reset();
    BuildRotateHandlePictures(DevicePixelRatio());
    UpdateShapeControlHint();
}

SelectionTool::~SelectionTool()
{
    StopAutoScroll();
    // A drag cut short leaves nothing half applied.
    RevertLiveStep();
    if (hintShown) {
        if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    }
}

const char* SelectionTool::ToolName() const
{
    return "Selection";
}

QList<Shape*> SelectionTool::SelectedShapes() const
{
    ToolMainWindow* window = MainWindow();
    return window ? window->Selection().shapes : QList<Shape*>();
}

// Callers convert the result with static_cast, so the type test here is what makes that cast
// valid. Null for an empty or multiple selection as well as for another type.
Shape* SelectionTool::SingleSelected(int type) const
{
    const QList<Shape*> selection = SelectedShapes();
    if (selection.size() != 1 || int(selection.first()->GetType()) != type) return nullptr;
    return selection.first();
}

bool SelectionTool::InRulerBand(const Point2& scenePoint) const
{
    if (!view) return false;
    const QPointF w = view->MapFromScene(scenePoint);
    return w.x() < RulerBandPixels || w.y() < RulerBandPixels;
}

void SelectionTool::SetDragEnabled(bool enabled)
{
    dragEnabled = enabled;
}

// Has to run before another live step is built, so that each step starts from the shapes as they
// were at press; without a live step it does nothing.
void SelectionTool::RevertLiveStep()
{
    if (!liveStep) return;
    liveStep->Undo();
    liveStep.reset();
}

void SelectionTool::StopAutoScroll()
{
    if (autoScrollTimer) killTimer(autoScrollTimer);
    autoScrollTimer = 0;
}

// The early returns leave dragMode at DragNone or DragGuide with pressed already set, so the
// release can still finish the gesture as a click, a band or a guide.
void SelectionTool::MousePress(const Point2& point)
{
    dragMode = DragNone;
    guidesVisible = false;
    pressPoint = currentPoint = point;
    pressed = true;
    pastClickTolerance = dragStarted = constrained = false;
    ignoreNextRelease = false;
    clickedShape = nullptr;
    ShapeContext::SetLiveEditInProgress(true);

    const float px = PixelSize();
    int hit = HitTestHandles(handles, point, px);
    // Plain corner marks only show the extent.
    if (hit >= 0 && handles[hit].kind == HandleMarker::Marker) hit = -1;
    // Frozen here because UpdateHandles() rewrites selectionBounds; the drag updates measure from
    // this copy.
    boundsAtPress = selectionBounds;
    Preferences& prefs = ToolPrefs();
    const Qt::KeyboardModifiers modifiers = Modifiers();
    // The preferences are in pixels, the hit test in scene units. With Alt, an object snap
    // distance of 5 and 0.2 units per pixel, the reach is 3 * 5 * 0.2 = 3 units.
    const float tolerance
        = (modifiers & Qt::AltModifier ? 3 * prefs.GetObjSnap() : prefs.GetClickSelTolerance()) * px;
    pressSnap.Reset();

    HandleMarker handle;
    if (hit < 0) {
        Project* project = theApp.project;
        // With Shift or Ctrl held, a press off the handles stays DragNone even over a shape, so
        // that the release can add, toggle or remove it.
        if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) || !project) return;
        if (InRulerBand(point)) {
            const QPointF w = view->MapFromScene(point);
            SetLineCursor();
            dragMode = DragGuide;
            // The nearer edge decides: a press at (40, 3) is in the top band and pulls a
            // horizontal guide, (3, 40) a vertical one, and a tie gives horizontal.
            guideIsHorizontal = w.x() >= w.y();
            return;
        }
        QList<Shape*> under;
        if (!project->ShapesAtPoint(point, tolerance, under, false, true)) return;
        Shape* shape = under.first();
        // An already selected shape is not remembered, so a drag that starts on it moves the whole
        // selection instead of reducing it to that shape.
        if (!shape->IsSelected()) clickedShape = shape;
        // The feature grabbed, found with object snapping on whatever the
        // preference: Ctrl may turn snapping on during the move.
        Point2 snapped = point;
        SnapPointWithFlags(snapped, true, prefs.GetGridSnapEnabled(), nullptr, -1, -1, &pressSnap,
            SnapFlagNoControls, false);
        // Without a press snap the move neither re-anchors nor looks for features, and just the
        // guides can still align it.
        if (pressSnap.target && (pressSnap.target->IsLocked() || pressSnap.target->IsHidden()))
            pressSnap.Reset();
        // Grabbing a shape's body counts as grabbing the Move handle of the present selection,
        // which may not include that shape yet; MouseMove() then swaps in the handle of the new
        // one.
        bool taken = false;
        if (clickSelects && prefs.ShowMoveHandles) {
            for (const HandleMarker& h : std::as_const(handles)) {
                if (h.kind != HandleMarker::Move) continue;
                handle = h;
                taken = true;
                break;
            }
        }
        // With nothing selected there is no such handle and the mode stays DragNone, yet
        // MouseMove() can still turn the gesture into DragMove through clickedShape.
        if (!taken) return;
    } else {
        handle = handles[hit];
        if (handle.kind == HandleMarker::Move) {
            // A move by the centre handle carries the selection's centre onto
            // the snap targets.
            pressSnap.kind = SnapCentre;
            pressSnap.position = Point2(
                boundsAtPress.x + boundsAtPress.width / 2, boundsAtPress.y + boundsAtPress.height / 2);
            pressSnap.target = nullptr;
            pressSnap.index = -1;
        }
    }
    // Points from the pointer to the handle: a handle at (10, 0) pressed at (11, 1) gives (-1,
    // -1). DragScaleUpdate() takes it out again when a guide replaces the pointer.
    handleOffset = handle.position - pressPoint;
    pressedHandle = handle;
    // The cast holds as long as HandleMarker's kinds and DragMode keep equal numbers.
    dragMode = DragMode(handle.kind);
    if (handle.kind == HandleMarker::Rotate) SetArrowCursor();
}

// Selects a clicked shape first, replays the release as a last MouseMove(), then commits by mode
// and rebuilds the handles from what the shapes have become.
void SelectionTool::MouseRelease(const Point2& point)
{
    ShapeContext::SetLiveEditInProgress(false);
    if (!dragStarted && clickedShape && clickSelects) {
        // When the pick below lands on this same shape alone, ApplySelectionModifiers() reports no
        // change and no second step is pushed.
        UndoManager::Instance().Push(new UndoChangeSelection(clickedShape));
        UpdateHandles(false);
        UpdateShapeControlHint();
    }
    clickedShape = nullptr;
    guidesVisible = false;
    // This release ends a double-click that was already handled without going through
    // MousePress(), so there is no drag to finish.
    if (ignoreNextRelease) {
        ignoreNextRelease = false;
        pressed = false;
        return;
    }
    // pressed must still be set, or MouseMove() would take this for hovering and overwrite
    // pressPoint. Short of the drag threshold it returns early and currentPoint stays at the
    // press.
    MouseMove(point);
    pressed = false;
    StopAutoScroll();

    const Qt::KeyboardModifiers modifiers = Modifiers();
    switch (dragMode) {
    case DragNone:
    case DragIdle:
        if (theApp.project && view) {
            QList<Shape*> picked, selection;
            CollectClickOrBandShapes(*view, pressPoint, currentPoint, picked);
            if (ApplySelectionModifiers(picked, SelectedShapes(), modifiers, selection)) {
                UndoManager::Instance().Push(new UndoChangeSelection(selection));
                UpdateShapeControlHint();
            }
        }
        break;
    case DragMove:
    case DragScale:
    case DragRotate:
    case DragShear:
        // No live step means the drag changed nothing, and the history gets nothing. Otherwise
        // release() gives up ownership, so a later RevertLiveStep() cannot undo a step already in
        // the history.
        if (liveStep) UndoManager::Instance().Push(liveStep.release());
        break;
    case DragGuide:
        AddGuideLine();
        break;
    // The text bend, corner radius and side count drags have pushed their steps while moving.
    default:
        break;
    }
    // Masked so that other bits, such as the keypad's, don't matter: the rectangle and polygon
    // controls stay up for Ctrl alone, not for Ctrl with Shift.
    const Qt::KeyboardModifiers keys
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    UpdateHandles(keys == Qt::ControlModifier);
    dragMode = DragIdle;
}

void SelectionTool::AddGuideLine()
{
    if (!view) return;
    // A release back in the left band drops the guide, whichever way it runs.
    if (view->MapFromScene(currentPoint).x() < RulerBandPixels) return;
    auto* line = new PathShape;
    if (guideIsHorizontal) {
        line->AddVert(Point2(-GuideHalfLength, currentPoint.y));
        line->AddVert(Point2(GuideHalfLength, currentPoint.y));
    } else {
        line->AddVert(Point2(currentPoint.x, -GuideHalfLength));
        line->AddVert(Point2(currentPoint.x, GuideHalfLength));
    }
    line->AddPrim(Prim::Line, 0, 1);
    line->SetLayer(theApp.GetCutSetting(GuideLayer));
    UndoManager::Instance().Push(
        new UndoImportShape(line, QCoreApplication::translate("SelectionTool", "Add Guide Line"), false));
}

bool SelectionTool::IsBusy()
{
    return pressed;
}

// What no case claims is passed to MousePress() and starts an ordinary gesture. The branches that
// return early never set pressed, so they set ignoreNextRelease instead.
bool SelectionTool::DoubleClick(const Point2& point)
{
    StopAutoScroll();
    const QList<Shape*> selection = SelectedShapes();
    // The editors are the window's command half.
    ToolCommandHost* window = MainWindow();
    // The 1 ms timer lets this event return before a dialog opens. With the tool as its context,
    // the call is dropped if the tool is destroyed first.
    auto openLater = [this, window](void (ToolCommandHost::*open)()) {
        ignoreNextRelease = true;
        if (window) QTimer::singleShot(1, this, [window, open] { (window->*open)(); });
    };
    if (selection.size() == 1) {
        Shape* shape = selection.first();
        const int hit = HitTestHandles(handles, point, PixelSize());
        const int kind = hit >= 0 ? handles[hit].kind : -1;
        switch (shape->GetType()) {
        case ShapeType::Text: {
            auto* text = static_cast<TextShape*>(shape);
            if (kind == HandleMarker::TextBend && text->ArcActive) {
                PushControlStep(MakeTextBendStep(text, false, Point2(text->BendChord, text->BendSagitta)));
                ignoreNextRelease = true;
                return true;
            }
            openLater(ToolPrefs().AlwaysTextDlg ? &ToolCommandHost::ShowEditTextDialog
                                                : &ToolCommandHost::on_actionEditText_triggered);
            return true;
        }
        case ShapeType::Rect: {
            auto* rect = static_cast<RectShape*>(shape);
            if (kind == HandleMarker::CornerRadius && rect->CornerRadius != 0.0f) {
                ignoreNextRelease = true;
                PushControlStep(MakeRectCornerRadiusStep(rect, 0.0f));
                return true;
            }
            break;
        }
        case ShapeType::BarCode:
            openLater(&ToolCommandHost::on_actionEdit_BarCode_triggered);
            return true;
        case ShapeType::Braille:
            openLater(&ToolCommandHost::EditBraille);
            return true;
        case ShapeType::Model:
            openLater(&ToolCommandHost::on_actionEdit_Model_3D_triggered);
            return true;
        default:
            break;
        }
    }
    MousePress(point);
    return true;
}

void SelectionTool::ViewChanged()
{
    UpdateHandles(false);
}

void SelectionTool::DocumentChanged()
{
    // A rebuild now would replace the drag's status text with the extent, and the handle list of
    // the press with a new one.
    if (pressed && hasStatus) return;
    UpdateHandles(false);
}

bool SelectionTool::Cancel()
{
    UpdateHandles(false);
    return true;
}

bool SelectionTool::StatusText(QString& text, bool& replace)
{
    replace = false;
    text = statusText;
    return hasStatus;
}

void SelectionTool::UpdateShapeControlHint()
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    QString hint;
    if (SingleSelected(int(ShapeType::Rect)))
        hint = QObject::tr("Hold the {ctrl} key to show the corner radius control");
    else if (SingleSelected(int(ShapeType::Polygon)))
        hint = QObject::tr("Hold the {ctrl} key to show the polygon sides control");
    if (!hint.isEmpty()) {
        window->ShowHighlitMessage(hint, 0);
        hintShown = true;
    } else if (hintShown) {
        window->ClearHighlitMessage_Slot();
        hintShown = false;
    }
}

void SelectionTool::UpdateHandles(bool shapeControls)
{
    const QList<Shape*> selection = SelectedShapes();
    ToolMainWindow* window = MainWindow();
    selectionBounds = window ? window->Selection().GetBounds() : Rect2();
    handles.clear();
    if (selection.isEmpty()) {
        statusText.clear();
        hasStatus = false;
        return;
    }
    const Point2 origin = window ? window->ProjectOriginOffset() : Point2();
    // Only the text is relative to the project origin; selectionBounds stays in scene coordinates.
    // With the origin at x = 10, bounds from 30 to 50 read 20 to 40.
    const Point2 low(selectionBounds.x - origin.x, selectionBounds.y - origin.y);
    const Point2 high(low.x + selectionBounds.width, low.y + selectionBounds.height);
    const bool inches = InchUnits();
    auto number = [inches](float mm) {
        return inches ? QString::number(mm * 0.03937008f, 'f', 3) : QString::number(mm, 'f', 1);
    };
    statusText = QStringLiteral("  Min (%1x, %2y) to Max (%3x, %4y)  %5 objects")
                     .arg(number(low.x), number(low.y), number(high.x), number(high.y))
                     .arg(selection.size());
    if (selection.size() == 1) {
        Shape* only = selection.first();
        if (only->GetType() == ShapeType::Model)
            statusText += QStringLiteral(" (3D Model)");
        else if (only->GetType() == ShapeType::Bitmap)
            statusText += static_cast<BitmapShape*>(only)->Is16BitImage() ? QStringLiteral(" (16 bit)")
                                                                          : QStringLiteral(" (8 bit)");
    }
    hasStatus = true;

    Preferences& prefs = ToolPrefs();
    int flags = 0;
    if (prefs.ShowMoveHandles) flags |= HandleFlagCentre;
    if (prefs.ShowRotateHandles) flags |= HandleFlagRotate;
    if (prefs.ShowScaleHandles) flags |= HandleFlagScale;
    if (prefs.ShowShearHandles) flags |= HandleFlagShear;
    if (selection.size() == 1 && selection.first()->GetType() == ShapeType::Model) flags |= HandleFlagModel;

    // One shape that is neither locked nor a text linked to another shape is enough to give the
    // whole selection handles.
    bool eligible = false;
    if (flags != 0 || dragEnabled) {
        for (Shape* s : selection) {
            const bool onPath = s->GetType() == ShapeType::Text && s->LinkedShape();
            if (!s->IsLocked() && !onPath) {
                eligible = true;
                break;
            }
        }
    }
    handleFlags = eligible ? flags : 0;
    if (!eligible) {
        for (const Point2& c : selectionBounds.Corners())
            handles.append({ c, HandleMarker::Marker, 0 });
        return;
    }
    BuildHandleMarkers(selectionBounds, flags, PixelSize(), prefs.mirrorX, prefs.mirrorY, handles);
    if (selection.size() != 1) return;
    Shape* shape = selection.first();
    const Matrix2 world = shape->GetWorldTransform();
    switch (shape->GetType()) {
    case ShapeType::Text: {
        auto* text = static_cast<TextShape*>(shape);
        if (text->BendAvailable)
            handles.append(
                { world.Map(Point2(text->BendChord, text->BendSagitta)), HandleMarker::TextBend, 0 });
        break;
    }
    case ShapeType::Rect:
        if (shapeControls) {
            auto* rect = static_cast<RectShape*>(shape);
            const Point2 local = CornerRadiusHandlePoint(rect->CornerRadius, Point2(rect->Rx, rect->Ry));
            handles.append({ world.Map(local), HandleMarker::CornerRadius, 0 });
        }
        break;
    case ShapeType::Polygon:
        if (shapeControls) {
            auto* polygon = static_cast<PolygonShape*>(shape);
            // The mirror preferences go in here, and DragShapeControlUpdate() mirrors the pointer
            // before reading a side count from it.
            const Point2 local = PolygonSidesHandlePoint(
                polygon->Sides, Point2(polygon->Rx, polygon->Ry), prefs.mirrorX, prefs.mirrorY);
            handles.append({ world.Map(local), HandleMarker::PolygonSides, 0 });
        }
        break;
    default:
        break;
    }
}

void SelectionTool::PaintLiveHandles(QPainter* painter, const QTransform& sceneToWidget) const
{
    // The handles follow the selection while a move or scale shows its
    // result, without the single-shape controls.
    ToolMainWindow* window = MainWindow();
    if (!window || handleFlags == 0 || !dragStarted) return;
    const Preferences& prefs = ToolPrefs();
    HandleList live;
    BuildHandleMarkers(
        window->Selection().GetBounds(), handleFlags, PixelSize(), prefs.mirrorX, prefs.mirrorY, live);
    PaintHandleMarkers(painter, sceneToWidget, live);
}

void SelectionTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    if (!pressed) {
        if (dragMode == DragNone || dragMode == DragIdle) PaintHandleMarkers(painter, sceneToWidget, handles);
        return;
    }
    switch (dragMode) {
    case DragGuide: {
        const QPointF c = sceneToWidget.map(QPointF(currentPoint.x, currentPoint.y));
        painter->save();
        painter->setPen(QColor(243, 105, 38));
        if (guideIsHorizontal)
            painter->drawLine(QPointF(0, c.y()), QPointF(10000, c.y()));
        else
            painter->drawLine(QPointF(c.x(), 0), QPointF(c.x(), 10000));
        painter->restore();
        break;
    }
    case DragNone:
    case DragIdle:
        PaintDragRect(painter, pressPoint, currentPoint);
        break;
    case DragMove:
    case DragScale:
        PaintLiveHandles(painter, sceneToWidget);
        PaintGuides(painter, sceneToWidget);
        if (dragMode == DragMove && constrained) {
            const QPointF c = sceneToWidget.map(QPointF(pressPoint.x, pressPoint.y));
            painter->save();
            painter->setPen(QColor(64, 0, 255, 64));
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) painter->drawLine(c, c + QPointF(dx * 2000, dy * 2000));
            painter->restore();
        }
        break;
    case DragTextBend:
        if (auto* text = static_cast<TextShape*>(SingleSelected(int(ShapeType::Text)))) {
            const float a = text->BendChord, b = text->BendSagitta;
            if (b == 0.0f) break;
            // The circle passes through the local origin with its centre at (0, r), so r follows
            // from the handle (a, b): a = 3 and b = 1 give (9 + 1) / 2 = 5, and (3, 1) is indeed 5
            // away from (0, 5). A negative b puts the centre on the other side.
            const float r = (a * a + b * b) / (2 * b);
            // Rejects nearly flat and degenerate arcs, and NaN too, because the comparison is
            // negated. It leaves before save(), so no painter state is left behind.
            if (!(std::fabs(r) > 0.001f && std::fabs(r) < 10000000.0f)) break;
            painter->save();
            painter->setTransform(text->GetWorldTransform().ToQTransform(sceneToWidget));
            QPen pen(QColor(0, 0, 255, 96));
            // Cosmetic, so the shape's scale does not thicken the line.
            pen.setCosmetic(true);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QPointF(0, r), std::fabs(r), std::fabs(r));
            painter->restore();
        }
        break;
    default:
        break;
    }
}
