/*
 * Turns presses, drags and releases on the outlines of the selected shapes into tab edits, and
 * presses elsewhere into a selection band. The press sorts the gesture into a state that the move,
 * release and paint code follow: 0 is idle, 1 is on an outline, 2 is a band and 3 is a finished
 * Ctrl-click. Picking works in world coordinates, while tabs and outline points are kept in the
 * coordinates of the shape they belong to. Lasting tab edits go through makeTabStep and the undo
 * history; a grabbed tab is only taken out temporarily while it is dragged.
 */
#include "editor/shapetools/AddTabsTool.h"

#include "core/BezierMath.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "editor/PrimitiveHits.h"
#include "editor/SelectionRules.h"
#include "editor/ToolMainWindow.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace {

// Walks groups down to their leaf shapes; a hidden group hides its children too. best and
// tolerance are shared by the whole walk, and a reported hit replaces best without comparing
// distances here, so the nearest outline wins only as far as FindNearestPrimitive tightens the
// tolerance with each hit.
void NearestOutline(Shape* s, const Point2& p, PrimitiveHit& best, float& tolerance)
{
    if (!s || s->IsHidden()) return;
    if (s->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            NearestOutline(static_cast<Shape*>(n), p, best, tolerance);
        return;
    }
    PrimitiveHit hit;
    if (FindNearestPrimitive(p, s, hit, tolerance)) best = hit;
}

bool HasCutOutline(const Shape* s)
{
    switch (s->GetType()) {
    case ShapeType::Bitmap:
    case ShapeType::BarCode:
    case ShapeType::Braille:
    case ShapeType::Model:
        return false;
    default:
        return true;
    }
}

// The maker returns a step that is already applied, so the order of calls to this function is the
// order in which the shape changes. With no maker installed, or when it returns null, nothing
// reaches the history.
void PushTabStep(Shape* shape, int edit, const Point2& position)
{
    if (!AddTabsTool::makeTabStep) return;
    if (UndoNode* step = AddTabsTool::makeTabStep(shape, edit, position)) UndoManager::Instance().Push(step);
}

// The tab mode decides which of the two flags counts. A shape in manual mode with only AutoTabsSet
// is therefore off and gets green markers.
bool TabsOn(const Shape* s)
{
    return s->HasFlag(Shape::ManualTabMode) ? s->HasFlag(Shape::ManualTabsSet)
                                            : s->HasFlag(Shape::AutoTabsSet);
}

} // namespace

std::function<UndoNode*(Shape*, int, const Point2&)> AddTabsTool::makeTabStep;

AddTabsTool::AddTabsTool(ToolView* view)
    : UITool(view)
{
}

const char* AddTabsTool::ToolName() const
{
    return "AddTabs";
}

float AddTabsTool::PressTabRadius() const
{
    // The 20 is in world units and the 15 in pixels. At 0.1 units per pixel the pixel part is only
    // 1.5, so 20 applies; zoomed out to 2 units per pixel it becomes 30 and takes over.
    return std::max(20.0f, 15.0f * PixelSize());
}

// Finds the outline point first and then looks for tabs around that point, not around the pointer.
// local is set only when a shape is returned, and tab only when tabFound is true, so callers must
// test those first.
Shape* AddTabsTool::PickOutlineAndTab(const Point2& point, float outlinePixels, float tabRadius,
    Point2& local, bool& tabFound, Point2& tab) const
{
    tabFound = false;
    ToolMainWindow* window = MainWindow();
    if (!window) return nullptr;
    float tolerance = outlinePixels * PixelSize();
    PrimitiveHit best;
    for (Shape* s : window->Selection().shapes)
        NearestOutline(s, point, best, tolerance);
    if (!best.shape) return nullptr;
    PathShape* path = best.shape->GetPath();
    if (!path || best.primitive < 0 || best.primitive >= path->prims().size()) return nullptr;
    const Prim& pr = path->prims()[best.primitive];
    const QList<Vert>& V = path->verts();
    // The hit gives a primitive and a parameter t along it. A curve leaves its first vertex by c0
    // and enters its second by c1; anything else is treated as a straight line.
    local = pr.type == Prim::Bezier
        ? BezierPoint(V[pr.p0].pos, V[pr.p0].c0, V[pr.p1].c1, V[pr.p1].pos, best.t)
        : Point2::Lerp(V[pr.p0].pos, V[pr.p1].pos, best.t);
    const Matrix2 world = best.shape->GetWorldTransform();
    const Point2 at = world.Map(local);
    QList<Point2> tabs = best.shape->GetTabs(false);
    // A tab being dragged has been taken out of its shape, so it is added to the candidates here
    // to remain findable.
    if (moving && best.shape == shape) tabs.append(movedTab);
    float nearest = tabRadius;
    for (const Point2& t : std::as_const(tabs)) {
        // Both points are compared in world coordinates, so the radius means the same on a scaled
        // shape. A radius of 0 accepts only a tab exactly at the point.
        const float d = (world.Map(t) - at).Length();
        if (d <= nearest) {
            nearest = d;
            tab = t;
            tabFound = true;
        }
    }
    return best.shape;
}

void AddTabsTool::MousePress(const Point2& point)
{
    state = 0;
    pressed = true;
    currentPoint = bandPoint = pressPoint = point;
    moving = false;
    shape = nullptr;
    Point2 local, tab;
    bool tabFound = false;
    Shape* hit = PickOutlineAndTab(point, 20.0f, PressTabRadius(), local, tabFound, tab);
    if (!hit || !hit->GetPath()) {
        state = 2;
        return;
    }
    state = 1;
    const Qt::KeyboardModifiers m = Modifiers();
    // Ctrl is tested before Shift and needs no tab nearby, so Ctrl with Shift also removes all
    // tabs. No branch of the release handles state 3, so letting go adds nothing.
    if (m & Qt::ControlModifier) {
        PushTabStep(hit, RemoveAllTabs, Point2());
        state = 3;
        return;
    }
    // Shift away from any tab falls through and places a tab like a plain press.
    if (tabFound && (m & Qt::ShiftModifier)) {
        PushTabStep(hit, RemoveTab, tab);
        state = 0;
        return;
    }
    outlinePoint = local;
    shape = hit;
    if (tabFound) {
        movedTab = tab;
        moving = true;
        // Out of the shape while dragged; every release puts it back first.
        shape->RemoveTabs(tab, false);
    }
}

void AddTabsTool::ModifiersChanged()
{
    // Only asks for a redraw; the modifiers themselves are read at press and release.
    sendLaserEvent(LE_REDRAW);
}

void AddTabsTool::MouseMove(const Point2& point)
{
    currentPoint = point;
    if (pressed && state == 1) {
        Point2 local, tab;
        bool tabFound = false;
        // Beyond 25 pixels from every selected outline, the last point found stays as the drop
        // point. outlinePoint and shape are updated together because the point is in that shape's
        // coordinates.
        if (Shape* hit = PickOutlineAndTab(point, 25.0f, 0.0f, local, tabFound, tab)) {
            outlinePoint = local;
            shape = hit;
        }
        SetCursor(12);
    } else if (pressed && state == 2) {
        bandPoint = point;
        SetArrowCursor();
    } else {
        // Whatever the pointer snaps to tells whether a tab could go there:
        // shapes of a tool layer carry none.
        Point2 snapped = point;
        snap.Reset();
        SnapPoint(snapped, nullptr, -1, -1, &snap, SnapFlagNoControls, false);
        const Layer* layer = snap.target ? snap.target->GetLayer() : nullptr;
        if (layer)
            SetCursor(layer->type == 2 ? 10 : 11);
        else
            SetArrowCursor();
    }
    ModifiersChanged();
}

void AddTabsTool::MouseRelease(const Point2& point)
{
    bandPoint = point;
    // A double-click has already done its work, so the release that follows it must not place a
    // new tab.
    if (ignoreNextRelease) {
        ignoreNextRelease = false;
        pressed = false;
        return;
    }
    UndoManager& history = UndoManager::Instance();
    if (state == 1 && moving && shape) {
        Point2 target, tab;
        bool tabFound = false;
        // The tab goes back in before the steps are made, so the history starts from the state
        // before the drag. moving is cleared before picking, or the tab would be counted twice.
        shape->AddTabs(movedTab, false);
        moving = false;
        // The release point counts only if it lies almost on an outline, within 0.1 pixel;
        // otherwise the last outline point of the drag is used.
        Shape* at = PickOutlineAndTab(point, 0.1f, 0.11f, target, tabFound, tab);
        if (!at) {
            const Point2 stored = shape->GetWorldTransform().Map(outlinePoint);
            at = PickOutlineAndTab(stored, 0.1f, 0.11f, target, tabFound, tab);
        }
        // Dropping within 0.11 mm of an existing tab, its own old place included, changes nothing.
        if (at && !tabFound) {
            // Removal and addition are grouped so that one undo reverses the whole move.
            history.BeginGroup();
            history.SetGroupName(QCoreApplication::translate("AddTabsTool", "Move tab"));
            PushTabStep(shape, RemoveTab, movedTab);
            PushTabStep(at, AddTab, target);
            history.EndGroup();
        }
    } else if (state == 1) {
        Point2 target, tab;
        bool tabFound = false;
        if (Shape* at = PickOutlineAndTab(point, 20.0f, 22.0f, target, tabFound, tab)) {
            PushTabStep(at, AddTab, target);
        } else if (shape) {
            // When the release is over 20 pixels from the outlines, the last outline point of the
            // drag is tried instead.
            const Point2 stored = shape->GetWorldTransform().Map(outlinePoint);
            at = PickOutlineAndTab(stored, 20.0f, 22.0f, target, tabFound, tab);
            if (at && !tabFound) PushTabStep(at, AddTab, target);
        }
    } else if (state == 2) {
        if (ToolMainWindow* window = MainWindow()) {
            QList<Shape*> picked, chosen;
            CollectClickOrBandShapes(*view, pressPoint, bandPoint, picked);
            if (ApplySelectionModifiers(picked, window->Selection().shapes, Modifiers(), chosen)) {
                // Runs backwards so that removing an entry does not shift those still to be
                // checked.
                for (int i = int(chosen.size()) - 1; i >= 0; --i) {
                    const ShapeType type = chosen[i]->GetType();
                    if (type == ShapeType::Bitmap || type == ShapeType::BarCode || type == ShapeType::Braille)
                        chosen.removeAt(i);
                }
                // An empty result leaves the current selection as it is.
                if (!chosen.isEmpty()) history.Push(new UndoChangeSelection(chosen));
            }
        }
    }
    state = 0;
    pressed = false;
    moving = false;
}

bool AddTabsTool::DoubleClick(const Point2& point)
{
    Point2 local, tab;
    bool tabFound = false;
    if (Shape* hit = PickOutlineAndTab(point, 20.0f, PressTabRadius(), local, tabFound, tab);
        hit && tabFound) {
        // The press of the double-click may have grabbed the tab.
        if (moving && hit == shape) {
            // The grabbed tab is put back first, so that the removal step finds it in the shape.
            shape->AddTabs(movedTab, false);
            moving = false;
        }
        PushTabStep(hit, RemoveTab, tab);
    }
    ignoreNextRelease = true;
    return true;
}

void AddTabsTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    ToolMainWindow* window = MainWindow();
    if (!painter || !window) return;
    painter->save();
    if (pressed && state == 1 && shape) {
        painter->setPen(QPen(Qt::black));
        painter->setBrush(QColor(0, 0, 255, 96));
        PaintTabMarker(painter, shape->GetWorldTransform().ToQTransform(sceneToWidget), outlinePoint);
    }
    if (state == 2) PaintDragRect(painter, pressPoint, bandPoint);
    for (Shape* s : window->Selection().shapes)
        PaintShapeTabs(painter, sceneToWidget, visibleSceneRect, s);
    painter->restore();
}

void PaintTabMarker(QPainter* painter, const QTransform& transform, const Point2& point)
{
    // Mapping only the centre keeps the circle round and the same size at any zoom or shape scale.
    const QPointF c = transform.map(QPointF(point.x, point.y));
    painter->drawEllipse(c, 5.0, 5.0);
}

void PaintShapeTabs(QPainter* painter, const QTransform& transform, const Rect2& visible, Shape* shape)
{
    // A group outside the visible rectangle is dropped here without visiting its children.
    if (!painter || !shape || !shape->GetBounds().Intersects(visible)) return;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            PaintShapeTabs(painter, transform, visible, static_cast<Shape*>(n));
        return;
    }
    if (!HasCutOutline(shape)) return;
    const QList<Point2> tabs = shape->GetTabs(false);
    if (tabs.isEmpty()) return;
    painter->save();
    painter->setPen(QPen(Qt::black));
    painter->setBrush(TabsOn(shape) ? QColor(255, 0, 0, 96) : QColor(0, 255, 0, 96));
    const QTransform world = shape->GetWorldTransform().ToQTransform(transform);
    for (const Point2& t : tabs)
        PaintTabMarker(painter, world, t);
    painter->restore();
}
