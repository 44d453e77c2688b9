/*
 * Reshapes the selection through a grid of draggable points, showing the result as a live edit
 * outside the undo history. A press picks a point, moves write it into the current points, and
 * Update undoes the previous pending group and builds a new one from the original shapes. The
 * release fixes the mirrored points and pushes a point step, whose undo and redo come back through
 * ApplyPoints. The destructor trades those steps for the single pending group, so nothing else may
 * push or delete that group meanwhile.
 */
#include "editor/shapetools/ControlPointTool.h"

#include "app/KeyNames.h"
#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"

#include <QPainter>

namespace {

constexpr float PointHitPixels = 10.0f;
constexpr float HandleDiameterPixels = 10.0f;

} // namespace

ControlPointTool::ControlPointTool(ToolView* view, int gridSize, int stepType)
    : UITool(view)
    , n(gridSize)
    , stepType(stepType)
{
    if (ToolMainWindow* window = MainWindow()) bounds = window->Selection().GetBounds();
    // The grid needs at least two points a side, as the spacing divides by n - 1. With n = 4,
    // column 2 and row 1 land at index 9, two thirds across the width and one third up the height.
    for (int c = 0; c < n; ++c) {
        for (int r = 0; r < n; ++r) {
            home.append(Point2(bounds.x + bounds.width * float(c) / float(n - 1),
                bounds.y + bounds.height * float(r) / float(n - 1)));
        }
    }
    current = dragStart = home;
}

ControlPointTool::~ControlPointTool()
{
    UndoManager& history = UndoManager::Instance();
    // Read before the loop below removes the steps: an own step on top of the undo list means that
    // at least one point move is still in effect and the result is to be kept.
    const bool keep = IsOwnStepType(history.undoList.head);
    while (IsOwnStepType(history.undoList.head) || IsOwnStepType(history.redoList.head)) {
        // Stops when nothing could be discarded, since the list heads would then stay the same and
        // the loop would not end.
        if (!history.DiscardNewestOfType(stepType)) break;
    }
    if (pending) {
        // The point steps are gone by now, so the group lands directly on the history from before
        // the tool's moves. It is already applied; dropping it therefore needs an Undo before the
        // delete.
        UndoGroup* group = pending;
        pending = nullptr;
        if (keep) {
            history.Push(group);
        } else {
            group->Undo();
            delete group;
        }
    }
}

bool ControlPointTool::IsOwnStepType(MinNode* node) const
{
    return node && static_cast<UndoNode*>(node)->TypeId() == stepType;
}

bool ControlPointTool::AllowUndo()
{
    // Undo is offered only for the tool's own steps. Going further back would change older history
    // underneath the pending group, which is applied but not listed there.
    return IsOwnStepType(UndoManager::Instance().undoList.head);
}

bool ControlPointTool::AllowRedo()
{
    return IsOwnStepType(UndoManager::Instance().redoList.head);
}

bool ControlPointTool::StatusText(QString& text, bool& replace)
{
    text = ExpandKeyNames(Hint());
    replace = false;
    return true;
}

int ControlPointTool::HitTest(const Point2& point) const
{
    int best = -1;
    float bestDistance = 0.0f;
    // Visited row by row, each row from the left; the storage is by column.
    for (int i = 0; i < n * n; ++i) {
        // With n = 4, visit 6 is column 2, row 1, stored at index 2 * 4 + 1 = 9.
        const int index = (i % n) * n + i / n;
        const Point2 d = current[index] - point;
        const float distance = d.x * d.x + d.y * d.y;
        if (best < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    // The pixel limit is turned into scene units and squared, to match the squared distances and
    // spare the square roots.
    const float limit = PointHitPixels * PixelSize();
    return best >= 0 && bestDistance <= limit * limit ? best : -1;
}

QList<Point2> ControlPointTool::ApplySymmetry(const QList<Point2>& points) const
{
    QList<Point2> out = points;
    if (active < 0 || active >= out.size()) return out;
    const Qt::KeyboardModifiers modifiers = Modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const int c = active / n;
    const int r = active % n;
    // The move is measured from the home position, not from the start of the drag, so a partner
    // takes the mirrored total offset and loses any offset of its own.
    const Point2 d = points[active] - home[active];
    auto set = [&](int column, int row, float dx, float dy) {
        const int index = column * n + row;
        // With an odd grid a point on a centre line is its own partner (n = 3, column 1 gives 3 -
        // 1 - 1 = 1); the check keeps its dragged position from being overwritten.
        if (index != active) out[index] = home[index] + Point2(dx, dy);
    };
    // For n = 4 and point 9 (column 2, row 1) moved by (3, 2), Shift moves point 5 by (-3, 2), Alt
    // moves point 10 by (3, -2), and both together also move point 6 by (-3, -2).
    if (shift) set(n - 1 - c, r, -d.x, d.y);
    if (alt) set(c, n - 1 - r, d.x, -d.y);
    if (shift && alt) set(n - 1 - c, n - 1 - r, -d.x, -d.y);
    return out;
}

void ControlPointTool::Update(bool fullQuality)
{
    // The old group must be undone before the selection is read. That brings back the original
    // shapes; otherwise each update would map the copies made by the last one and the distortion
    // would pile up.
    if (pending) {
        pending->Undo();
        delete pending;
        pending = nullptr;
    }
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    inputs = window->Selection().shapes;
    const QList<Point2> points = dragging ? ApplySymmetry(current) : current;
    QList<Shape*> made, replaced, selection;
    for (Shape* shape : std::as_const(inputs)) {
        Shape* mapped = MapShape(shape, points, fullQuality);
        if (mapped) {
            made.append(mapped);
            replaced.append(shape);
            selection.append(mapped);
        } else {
            // Nothing to show for it (a cropped bitmap at full quality): it
            // stays in place rather than vanishing.
            selection.append(shape);
        }
    }
    if (made.isEmpty()) return;
    pending = new UndoGroup(GroupName());
    auto add = [this](UndoNode* step) { pending->children.InsertAfter(nullptr, step); };
    add(new UndoAddNewShapes(made, nullptr, false));
    add(new UndoChangeSelection(selection));
    add(new UndoDeleteShapes(replaced, false));
}

void ControlPointTool::ApplyPoints(const QList<Point2>& points)
{
    // A list of another size would break the column and row arithmetic on the indices, so it is
    // refused.
    if (points.size() != current.size()) return;
    current = points;
    Update(true);
}

void ControlPointTool::MousePress(const Point2& point)
{
    pressPoint = currentPoint = point;
    active = HitTest(point);
    dragStart = current;
    // Every drag waits for the threshold again; until the pointer has gone
    // that far the grabbed point stays where it is.
    moved = false;
    if (active >= 0) {
        SetPointCursor();
        dragging = true;
    } else {
        SetArrowCursor();
        dragging = false;
    }
}

void ControlPointTool::MouseMove(const Point2& point)
{
    if (!dragging) {
        // Without a drag the press point follows the pointer, because ModifiersChanged does its
        // hover test there. During a drag it stays put as the origin for the threshold.
        pressPoint = currentPoint = point;
    } else {
        if (!moved) {
            if ((point - pressPoint).Length() / PixelSize() < ToolPrefs().DragSelThreshold) return;
            moved = true;
        }
        currentPoint = point;
    }
    ModifiersChanged();
}

void ControlPointTool::ModifiersChanged()
{
    if (!dragging) {
        if (HitTest(pressPoint) >= 0)
            SetPointCursor();
        else
            SetArrowCursor();
    } else if (active >= 0) {
        Preferences& prefs = ToolPrefs();
        if (bool(Modifiers() & Qt::ControlModifier) != prefs.GetObjSnapEnabled()) {
            snap.Reset();
            SnapPointWithFlags(currentPoint, prefs.GetObjSnapEnabled(), prefs.GetGridSnapEnabled(), nullptr,
                -1, -1, &snap, SnapFlagNoControls | SnapFlagNoWideMode, true);
            // A midpoint shows the plain line cursor here.
            SetSnapCursor(snap.kind == SnapMidpoint ? int(SnapOnSegment) : snap.kind);
        }
        current[active] = currentPoint;
        Update(false);
    }
    sendLaserEvent(LE_REDRAW);
}

void ControlPointTool::MouseRelease(const Point2& point)
{
    if (!dragging) return;
    MouseMove(point);
    dragging = false;
    // The mirrored moves become permanent here. This has to come before active is cleared, as
    // ApplySymmetry returns the points unchanged without an active point.
    current = ApplySymmetry(current);
    active = -1;
    // A click on a point that moved nothing is no step.
    if (current != dragStart) PushPointStep(dragStart, current);
}

bool ControlPointTool::DoubleClick(const Point2& point)
{
    pressPoint = currentPoint = point;
    dragStart = current;
    active = HitTest(point);
    if (active < 0) return false;
    // At home the point's offset is zero, so with Shift or Alt held its partners go home as well.
    current[active] = home[active];
    current = ApplySymmetry(current);
    active = -1;
    PushPointStep(dragStart, current);
    return true;
}

void ControlPointTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    // Uses the same mirroring as Update, so the handles agree with the shapes shown. Mapping the
    // points first keeps the handles at a fixed pixel size at any zoom.
    const QList<Point2> points = dragging ? ApplySymmetry(current) : current;
    QList<QPointF> widget;
    for (const Point2& p : points)
        widget.append(sceneToWidget.map(QPointF(p.x, p.y)));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int a = ToolPrefs().DarkBackground ? 255 : 0;
    painter->setPen(QPen(QColor(a, a, a, 64), 1));
    painter->setBrush(Qt::NoBrush);
    PaintFrame(painter, widget);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 128, 255, 192));
    const qreal radius = HandleDiameterPixels / 2.0;
    for (const QPointF& p : std::as_const(widget))
        painter->drawEllipse(p, radius, radius);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    painter->restore();
}
