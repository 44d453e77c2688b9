/*
 * Turns the arrange commands (align, distribute, move, resize, order, group, reverse, mirror) into
 * steps on the shared undo history. A command filters the selection, reads bounds or node
 * positions in world coordinates, works out offsets or factors and pushes undo objects; the shapes
 * are not written directly here. Aligning on an axis and distributing try the selected nodes first
 * and turn to whole shapes only when there are none. Several commands measure against a key shape,
 * which the list helpers put last. Moves of the machine head go straight to the machine and leave
 * no undo step.
 */
#include "mainwindow/commands/ArrangeCommands.h"

#include "core/Alignment.h"
#include "core/AxisPosition.h"
#include "core/BezierMath.h"
#include "core/GeometryMeasures.h"
#include "machine/Core_MachineControl.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "undo/UndoChangeDrawOrder.h"
#include "undo/UndoGroupShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoMirrorShapes.h"
#include "undo/UndoMoveShapes.h"
#include "undo/UndoScaleShapes.h"
#include "undo/UndoSetShapePositions.h"
#include "undo/UndoUngroupShapes.h"
#include "undo/path/UndoReversePath.h"

#include <QCoreApplication>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {

UndoManager& History()
{
    return UndoManager::Instance();
}

// Opens a group that the caller must close with EndGroup. Callers make their early returns before
// this call, so that no group is left open.
void BeginNamedGroup(const QString& name)
{
    History().BeginGroup();
    History().SetGroupName(name);
}

// In these helpers axis 0 means x and width, and any other value y and height.
float Low(const Rect2& r, int axis)
{
    return axis == 0 ? r.x : r.y;
}

float Extent(const Rect2& r, int axis)
{
    return axis == 0 ? r.width : r.height;
}

float High(const Rect2& r, int axis)
{
    return Low(r, axis) + Extent(r, axis);
}

float Centre(const Rect2& r, int axis)
{
    return Low(r, axis) + Extent(r, axis) * 0.5f;
}

// Code 0 is the low edge, 1 the centre and anything else the high edge.
float AnchorOf(const Rect2& r, int axis, int code)
{
    switch (code) {
    case 0:
        return Low(r, axis);
    case 1:
        return Centre(r, axis);
    default:
        return High(r, axis);
    }
}

Point2 OnAxis(int axis, float value)
{
    return axis == 0 ? Point2(value, 0.0f) : Point2(0.0f, value);
}

float Coordinate(const Point2& p, int axis)
{
    return axis == 0 ? p.x : p.y;
}

// The cast is unchecked: the node must belong to a PathShape and its index must be in range.
// Callers pass nodes that came through SelectedNodes.
Point2 NodeWorldPosition(const NodeRef& node)
{
    const auto* path = static_cast<const PathShape*>(node.shape);
    return node.shape->GetWorldTransform().Map(path->verts()[node.vertex].pos);
}

// Subtracts the offset, so a rectangle is expressed relative to the point given.
Rect2 Shifted(Rect2 r, const Point2& by)
{
    r.x -= by.x;
    r.y -= by.y;
    return r;
}

// The rectangle's centre plus (h, v) times its half extents, the offset
// mirrored with the view so that the anchor is the one the screen shows.
Point2 AnchorOfRect(const Rect2& r, float h, float v, const ArrangeContext& context)
{
    // With h and v from -1 to 1, -1 is the low edge, 0 the centre and 1 the high edge. A rectangle
    // at x 10 of width 40 has its anchor for h = 1 at 30 + 20 = 50; with mirrorX it is at 30 - 20
    // = 10.
    Point2 offset(h * r.width * 0.5f, v * r.height * 0.5f);
    if (context.mirrorX) offset.x = -offset.x;
    if (context.mirrorY) offset.y = -offset.y;
    return Point2(r.x + r.width * 0.5f + offset.x, r.y + r.height * 0.5f + offset.y);
}

// Writes the result only on success, which needs a machine, an answer from it and a known value on
// both axes.
bool HeadPosition(const ArrangeContext& context, Point2& at)
{
    if (!context.machine) return false;
    AxisPosition position;
    if (!context.machine->QueryMachinePosition(OT_WORKPIECE, position)) return false;
    if (!position.x.hasValue || !position.y.hasValue) return false;
    at = Point2(position.x.value, position.y.value);
    return true;
}

bool MoveHead(const ArrangeContext& context, const Point2& target)
{
    return context.machine && context.machine->SetLaserPosition(QPointF(target.x, target.y));
}

// Shared by MoveToAnchor and MoveToEdge. It moves either the head to the selection's anchor or the
// unlocked shapes to the page's anchor, and returns false when neither was done. With edge set, a
// zero in h or v means "leave this axis alone" instead of "centre on it".
bool AnchorMove(
    ShapeSelection& selection, float h, float v, bool head, bool edge, const ArrangeContext& context)
{
    // Both rectangles shift by the same amount. That cancels out in the shapes' offset below, but
    // counts for the head, whose target is an absolute position.
    const Rect2 sel = Shifted(selection.GetBounds(), context.originOffset);
    const Rect2 page = Shifted(context.page, context.originOffset);
    const Point2 selAnchor = AnchorOfRect(sel, h, v, context);
    const Point2 pageAnchor = AnchorOfRect(page, h, v, context);
    // Decided before the lock filter, so the head can be sent to a selection in which everything
    // is locked.
    if (head || context.modifiers.testFlag(Qt::ControlModifier)) {
        Point2 target = selAnchor;
        Point2 now;
        // If the head's position can't be read, the free axis keeps the selection's centre as its
        // target.
        if (edge && HeadPosition(context, now)) {
            if (h == 0.0f) target.x = now.x;
            if (v == 0.0f) target.y = now.y;
        }
        return MoveHead(context, target);
    }
    const QList<Shape*> shapes = UnlockedShapes(selection);
    if (shapes.isEmpty()) return false;
    Point2 offset = pageAnchor - selAnchor;
    // For h = 1, v = 0 the shapes go to the side edge and keep their height on the page.
    if (edge && h == 0.0f) offset.x = 0.0f;
    if (edge && v == 0.0f) offset.y = 0.0f;
    History().Push(new UndoMoveShapes(shapes, offset));
    return true;
}

void AlignOnAxis(ShapeSelection& selection, int axis, int code, const QString& key)
{
    // True means that nodes were selected, even if none had to move; the shapes must then stay as
    // they are.
    if (AlignNodes(selection, axis, code, key)) return;
    const QList<Shape*> shapes = ShapesWithKeyShape(selection);
    if (shapes.size() < 2) return;
    BeginNamedGroup(
        QCoreApplication::translate("MainWindow", "Align %1", "undo name for aligning shapes").arg(key));
    // Taken from the key once, before any step is pushed, so all shapes are measured against the
    // same value.
    const float target = AnchorOf(shapes.last()->GetBounds(), axis, code);
    for (Shape* s : shapes) {
        const float offset = target - AnchorOf(s->GetBounds(), axis, code);
        // Lefts, rights and vertical centres keep a step for every shape.
        if (axis == 1 && offset == 0.0f) continue;
        History().Push(new UndoMoveShapes(s, OnAxis(axis, offset)));
    }
    History().EndGroup();
}

// Scales every shape to the key's extent on one axis. With Shift held the other axis takes the
// same factor, which keeps the proportions.
void MakeSameSize(ShapeSelection& selection, int axis, const ArrangeContext& context)
{
    const QList<Shape*> shapes = ShapesWithKeyShape(selection);
    if (shapes.size() < 2) return;
    const bool proportional = context.modifiers.testFlag(Qt::ShiftModifier);
    const float ref = Extent(shapes.last()->GetBounds(), axis);
    // A key of no extent would flatten every other shape to nothing.
    if (ref < 0.0001f) return;
    BeginNamedGroup(axis == 0 ? QCoreApplication::translate("MainWindow", "Make same width")
                              : QCoreApplication::translate("MainWindow", "Make same height"));
    for (Shape* s : shapes) {
        const float extent = Extent(s->GetBounds(), axis);
        // A shape with no extent on this axis, such as a horizontal line when heights are matched,
        // can't be scaled to one and would divide by zero.
        if (extent < 0.0001f) continue;
        // A key 40 wide and a shape 20 wide give a factor of 2. The key's own factor is 1, so it
        // gets no step, which matters when it is locked.
        const float f = ref / extent;
        const float other = proportional ? f : 1.0f;
        const Point2 factors = axis == 0 ? Point2(f, other) : Point2(other, f);
        if (factors.x != 1.0f || factors.y != 1.0f) History().Push(new UndoScaleShapes(s, factors));
    }
    History().EndGroup();
}

} // namespace

QList<Shape*> UnlockedShapes(const ShapeSelection& selection)
{
    QList<Shape*> list;
    for (Shape* s : selection.shapes)
        if (s && !s->IsLocked()) list.append(s);
    return list;
}

// The last entry is the key. A single locked shape is moved to the end wherever it stood in the
// selection; with two or more locked shapes all of them are dropped, and the last unlocked shape
// is the key.
QList<Shape*> ShapesWithKeyShape(const ShapeSelection& selection)
{
    QList<Shape*> list;
    Shape* locked = nullptr;
    int lockedCount = 0;
    for (Shape* s : selection.shapes) {
        if (!s) continue;
        if (s->IsLocked()) {
            locked = s;
            ++lockedCount;
        } else {
            list.append(s);
        }
    }
    if (lockedCount == 1) list.append(locked);
    return list;
}

// Unlike ShapesWithKeyShape, this keeps the selection's order and admits a locked shape only if it
// stands at a requested end.
QList<Shape*> UnlockedShapesWithEnds(const ShapeSelection& selection, bool first, bool last)
{
    QList<Shape*> list;
    const QList<Shape*>& all = selection.shapes;
    if (all.isEmpty()) return list;
    if (first && all.first() && all.first()->IsLocked()) list.append(all.first());
    for (Shape* s : all)
        if (s && !s->IsLocked()) list.append(s);
    // The size test keeps a lone locked shape from being listed twice, as first and as last.
    if (last && all.size() > 1 && all.last() && all.last()->IsLocked()) list.append(all.last());
    return list;
}

NodeSelection SelectedNodes(const ShapeSelection& selection)
{
    return ValidNodeReferences(selection);
}

// Leaves bounds untouched when no node is selected.
bool GetNodeBounds(const ShapeSelection& selection, Rect2& bounds)
{
    const NodeSelection nodes = SelectedNodes(selection);
    if (nodes.isEmpty()) return false;
    // Starts at a real node, so that the origin is not drawn into the bounds.
    Rect2 r = Rect2::FromPoint(NodeWorldPosition(nodes.first()));
    for (const NodeRef& n : nodes)
        r.AddPoint(NodeWorldPosition(n));
    bounds = r;
    return true;
}

// Builds the vertex's complete new value, not a difference, for a move given in world units. The
// path itself is not changed.
UndoEditVerts::Record MakeVertexEdit(const NodeRef& node, const Point2& worldOffset)
{
    auto* path = static_cast<PathShape*>(node.shape);
    Matrix2 linear = node.shape->GetWorldTransform();
    // An offset has a direction and a length but no place, so only the linear part may act on it.
    // In a path scaled by 2, a world offset of 10 becomes 5 in the path's own units.
    linear.SetTranslation(Point2());
    const Point2 local = linear.Inverted().Map(worldOffset);
    const Vert& v = path->verts()[node.vertex];
    UndoEditVerts::Record r;
    // Both control points travel with the vertex, so the handles keep their length and direction.
    r.value = Vert(v.pos + local, v.c0 + local, v.c1 + local, v.flags);
    r.index = node.vertex;
    r.path = path;
    return r;
}

void AlignX(ShapeSelection& selection, int code, const QString& key)
{
    AlignOnAxis(selection, 0, code, key);
}

void AlignY(ShapeSelection& selection, int code, const QString& key)
{
    AlignOnAxis(selection, 1, code, key);
}

// Matches both axes in one step for each shape. The key is included, with an offset of zero.
void AlignCenters(ShapeSelection& selection)
{
    const QList<Shape*> shapes = ShapesWithKeyShape(selection);
    if (shapes.size() < 2) return;
    BeginNamedGroup(
        QCoreApplication::translate("MainWindow", "Align centers", "undo name for aligning shapes"));
    const Rect2 key = shapes.last()->GetBounds();
    for (Shape* s : shapes) {
        const Rect2 b = s->GetBounds();
        History().Push(
            new UndoMoveShapes(s, Point2(Centre(key, 0) - Centre(b, 0), Centre(key, 1) - Centre(b, 1))));
    }
    History().EndGroup();
}

// Returns whether the selected nodes claim the command, not whether anything moved. AlignOnAxis
// goes on to whole shapes only on false.
bool AlignNodes(ShapeSelection& selection, int axis, int code, const QString& key)
{
    const NodeSelection nodes = SelectedNodes(selection);
    if (nodes.isEmpty()) return false;
    // A single node is already aligned with itself, yet it still keeps the command from moving
    // shapes.
    if (nodes.size() == 1) return true;
    // No tool marks a key node, so the target is the nodes' own extreme or middle.
    float lo = Coordinate(NodeWorldPosition(nodes.first()), axis);
    float hi = lo;
    for (const NodeRef& n : nodes) {
        const float c = Coordinate(NodeWorldPosition(n), axis);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    // The middle is that of the range, not the average: nodes at 2, 5 and 10 meet at 6. Codes
    // other than 0 and 2 mean the middle here, while AnchorOf takes those above 1 as the high
    // edge, so pass only 0 to 2.
    const float target = code == 0 ? lo : code == 2 ? hi : (lo + hi) * 0.5f;
    QList<UndoEditVerts::Record> edits;
    for (const NodeRef& n : nodes) {
        const float offset = target - Coordinate(NodeWorldPosition(n), axis);
        if (offset != 0.0f) edits.append(MakeVertexEdit(n, OnAxis(axis, offset)));
    }
    if (edits.isEmpty()) return true;
    BeginNamedGroup(
        QCoreApplication::translate("MainWindow", "Align nodes %1", "undo name for aligning nodes").arg(key));
    History().Push(new UndoEditVerts(edits));
    History().EndGroup();
    return true;
}

// Mode 0 spaces the centres evenly; any other mode makes the gaps between neighbours equal. The
// two outer shapes stay put, so at least three are needed.
void Distribute(ShapeSelection& selection, int mode, const QString& key, int axis)
{
    if (DistributeNodes(selection, axis, key)) return;
    const QList<Shape*> shapes = UnlockedShapesWithEnds(selection, true, true);
    if (shapes.size() < 3) return;
    struct Entry
    {
        Shape* shape;
        Rect2 bounds;
        // The position to sort by, not the undo label that the parameter of the same name holds.
        float key;
    };
    QList<Entry> entries;
    for (Shape* s : shapes) {
        const Rect2 b = s->GetBounds();
        entries.append({ s, b, mode == 0 ? Centre(b, axis) : Low(b, axis) });
    }
    // Stable, so shapes at the same position keep their order in the selection.
    std::stable_sort(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const qsizetype n = entries.size();
    QList<Shape*> moved;
    QList<Point2> offsets;
    if (mode == 0) {
        const float first = Centre(entries.first().bounds, axis);
        const float last = Centre(entries.last().bounds, axis);
        // Centres at 0, 10 and 90 give a step of 45, so the middle shape moves by 35.
        const float step = (last - first) / float(n - 1);
        float target = first;
        for (qsizetype i = 1; i + 1 < n; ++i) {
            target += step;
            moved.append(entries[i].shape);
            offsets.append(OnAxis(axis, target - Centre(entries[i].bounds, axis)));
        }
    } else {
        float total = 0.0f;
        for (const Entry& e : entries)
            total += Extent(e.bounds, axis);
        // Widths of 10, 20 and 10 across 100 leave a gap of 30: the middle shape runs from 40 to
        // 60 and the last starts at 90. The gap is negative when the shapes together are longer
        // than the span, and they then overlap.
        const float gap = (Extent(selection.GetBounds(), axis) - total) / float(n - 1);
        float position = High(entries.first().bounds, axis);
        for (qsizetype i = 1; i + 1 < n; ++i) {
            position += gap;
            moved.append(entries[i].shape);
            offsets.append(OnAxis(axis, position - Low(entries[i].bounds, axis)));
            // Moves on to the far edge of the shape just placed, where the next gap begins.
            position += Extent(entries[i].bounds, axis);
        }
    }
    BeginNamedGroup(
        QCoreApplication::translate("MainWindow", "Distribute %1", "undo name for distributing shapes")
            .arg(key));
    // The two lists go together index by index.
    History().Push(new UndoSetShapePositions(moved, offsets));
    History().EndGroup();
}

// Keeps to the same return rule as AlignNodes: false only when no node is selected, so that
// Distribute may go on to shapes.
bool DistributeNodes(ShapeSelection& selection, int axis, const QString& key)
{
    NodeSelection nodes = SelectedNodes(selection);
    if (nodes.isEmpty()) return false;
    if (nodes.size() < 3) return true;
    // Sorted by world position, since nodes may come from paths with different transforms.
    std::stable_sort(nodes.begin(), nodes.end(), [axis](const NodeRef& a, const NodeRef& b) {
        return Coordinate(NodeWorldPosition(a), axis) < Coordinate(NodeWorldPosition(b), axis);
    });
    const qsizetype n = nodes.size();
    const float first = Coordinate(NodeWorldPosition(nodes.first()), axis);
    const float last = Coordinate(NodeWorldPosition(nodes.last()), axis);
    QList<UndoEditVerts::Record> edits;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        // Nodes at 0, 3 and 9 put the middle one at 4.5, an offset of 1.5. Each target is worked
        // out from the first node, so rounding does not add up along the row.
        const float offset = first + (last - first) / float(n - 1) * float(i)
            - Coordinate(NodeWorldPosition(nodes[i]), axis);
        if (offset != 0.0f) edits.append(MakeVertexEdit(nodes[i], OnAxis(axis, offset)));
    }
    if (edits.isEmpty()) return true;
    BeginNamedGroup(
        QCoreApplication::translate("MainWindow", "Distribute nodes %1", "undo name for distributing nodes")
            .arg(key));
    History().Push(new UndoEditVerts(edits));
    History().EndGroup();
    return true;
}

// A zero in h or v centres the selection on that axis.
bool MoveToAnchor(ShapeSelection& selection, float h, float v, bool head, const ArrangeContext& context)
{
    return AnchorMove(selection, h, v, head, false, context);
}

// A zero in h or v keeps the present position on that axis.
bool MoveToEdge(ShapeSelection& selection, float h, float v, bool head, const ArrangeContext& context)
{
    return AnchorMove(selection, h, v, head, true, context);
}

// Brings the chosen anchor of the selection to the head, or to the middle of the page when the
// head's position can't be read.
void MoveToMachinePosition(ShapeSelection& selection, int alignH, int alignV, const ArrangeContext& context)
{
    const Rect2 sel = Shifted(selection.GetBounds(), context.originOffset);
    const Rect2 page = Shifted(context.page, context.originOffset);
    // The origin selector names the corner the screen shows.
    auto flip = [](int code) { return code == 0 ? 2 : code == 2 ? 0 : code; };
    // A mirrored view swaps codes 0 and 2; the middle, 1, stays.
    const int h = context.mirrorX ? flip(alignH) : alignH;
    const int v = context.mirrorY ? flip(alignV) : alignV;
    const Point2 anchor = sel.AnchorPoint(ALIGN_H(h), ALIGN_V(v));
    Point2 target(page.x + page.width * 0.5f, page.y + page.height * 0.5f);
    Point2 head;
    if (HeadPosition(context, head)) target = head;
    const QList<Shape*> shapes = UnlockedShapes(selection);
    if (shapes.isEmpty()) return;
    History().Push(new UndoMoveShapes(shapes, target - anchor));
}

// Packs the shapes edge to edge against the last one in the list, on the side of it where their
// centres already lie. An axis name other than 'h' means vertical.
void MoveTogether(ShapeSelection& selection, char axisName)
{
    const int axis = axisName == 'h' ? 0 : 1;
    const QList<Shape*> list = UnlockedShapesWithEnds(selection, false, true);
    if (list.size() < 2) return;
    Shape* key = list.last();
    const Rect2 keyBounds = key->GetBounds();
    const float c = Centre(keyBounds, axis);
    QList<Shape*> low, high;
    QList<float> lowCentres, highCentres;
    for (Shape* s : list) {
        const float m = Centre(s->GetBounds(), axis);
        // Insertion keeps the list ordered outwards from the key, which the stacking below depends
        // on; equal centres keep the selection's order. A shape centred exactly on the key joins
        // neither side here.
        if (m < c) {
            // Nearest to the key first.
            qsizetype i = 0;
            while (i < lowCentres.size() && !(lowCentres[i] < m))
                ++i;
            low.insert(i, s);
            lowCentres.insert(i, m);
        } else if (m > c) {
            qsizetype i = 0;
            while (i < highCentres.size() && !(highCentres[i] > m))
                ++i;
            high.insert(i, s);
            highCentres.insert(i, m);
        }
    }
    if (low.isEmpty() && high.isEmpty()) {
        // Every centre on the key's: the list's first half goes below, the rest above.
        const qsizetype half = list.size() / 2;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i < half) low.append(list[i]);
            if (i > half) high.append(list[i]);
        }
    }
    BeginNamedGroup(axis == 0 ? QCoreApplication::translate("MainWindow", "Move together horizontally")
                              : QCoreApplication::translate("MainWindow", "Move together vertically"));
    // The length already stacked on this side. With the key's low edge at 100, a first shape 10
    // long ends at 100 and the next one ends at 90.
    float s = 0.0f;
    for (Shape* shape : low) {
        const Rect2 b = shape->GetBounds();
        History().Push(new UndoMoveShapes(shape, OnAxis(axis, Low(keyBounds, axis) - High(b, axis) - s)));
        s += Extent(b, axis);
    }
    s = 0.0f;
    for (Shape* shape : high) {
        const Rect2 b = shape->GetBounds();
        History().Push(new UndoMoveShapes(shape, OnAxis(axis, High(keyBounds, axis) - Low(b, axis) + s)));
        s += Extent(b, axis);
    }
    History().EndGroup();
}

void MakeSameWidth(ShapeSelection& selection, const ArrangeContext& context)
{
    MakeSameSize(selection, 0, context);
}

void MakeSameHeight(ShapeSelection& selection, const ArrangeContext& context)
{
    MakeSameSize(selection, 1, context);
}

void ChangeDrawOrder(ShapeSelection& selection, bool forward, bool toEnd)
{
    const QList<Shape*> shapes = UnlockedShapes(selection);
    if (shapes.isEmpty()) return;
    History().Push(new UndoChangeDrawOrder(shapes, forward, toEnd));
}

// Locked shapes are left out, and fewer than two others make no group.
void GroupSelection(ShapeSelection& selection)
{
    const QList<Shape*> shapes = UnlockedShapes(selection);
    if (shapes.size() < 2) return;
    History().Push(new UndoGroupShapes(shapes));
}

void UngroupSelection(ShapeSelection& selection)
{
    QList<Shape*> groups;
    for (Shape* s : selection.shapes)
        if (s && !s->IsLocked() && s->GetType() == ShapeType::Group) groups.append(s);
    if (groups.isEmpty()) return;
    History().Push(new UndoUngroupShapes(groups, true));
}

// Takes paths from the top level of the selection, locked ones included, and does not look inside
// groups.
void ReverseSelection(ShapeSelection& selection)
{
    QList<PathShape*> paths;
    for (Shape* s : selection.shapes)
        if (s && s->GetType() == ShapeType::Path) paths.append(static_cast<PathShape*>(s));
    if (paths.isEmpty()) return;
    // Unnamed: the group takes its first step's name.
    History().BeginGroup();
    for (PathShape* p : paths)
        History().Push(new UndoReversePath(p));
    History().EndGroup();
}

// The points must differ, because equal ones have no direction; MirrorAcrossLine checks this
// first. Swapping them gives the same mirror, since the doubled angle then changes by a full turn.
Matrix2 ReflectionAcross(const Point2& a, const Point2& b)
{
    const double angle = std::atan2(double(b.y - a.y), double(b.x - a.x));
    const float c = float(std::cos(2.0 * angle));
    const float s = float(std::sin(2.0 * angle));
    // Symmetric linear part: the same whether points are rows or columns.
    Matrix2 m(c, s, s, -c, 0.0f, 0.0f);
    const Point2 moved = m.Map(a);
    // Places the mirror so that a maps to itself. For a vertical line through x = 10 the linear
    // part sends 10 to -10, the translation is 20, and a point at 4 lands at 16.
    m.SetTranslation(Point2(a.x - moved.x, a.y - moved.y));
    return m;
}

// The last shape is the mirror line and is not itself mirrored, so it may be locked. Nothing
// happens unless it is a path of one primitive that is straight or nearly so.
void MirrorAcrossLine(ShapeSelection& selection)
{
    QList<Shape*> list = UnlockedShapesWithEnds(selection, false, true);
    if (list.isEmpty()) return;
    Shape* line = list.takeLast();
    if (list.isEmpty() || line->GetType() != ShapeType::Path) return;
    auto* path = static_cast<PathShape*>(line);
    if (path->prims().size() != 1) return;
    const Prim& prim = path->prims().first();
    const QList<Vert>& verts = path->verts();
    // The indices are checked before they are used to look up vertices.
    if (prim.p0 < 0 || prim.p1 < 0 || prim.p0 >= verts.size() || prim.p1 >= verts.size()) return;
    const Matrix2& own = line->Transform;
    const Point2 a = own.Map(verts[prim.p0].pos);
    const Point2 b = own.Map(verts[prim.p1].pos);
    if (a == b) return;
    // A curve serves as a line if it stays within 0.25 of its chord at three samples. The middle
    // alone would not do: a symmetric S crosses its chord there.
    if (prim.type == Prim::Bezier) {
        const Point2 c0 = own.Map(verts[prim.p0].c0);
        const Point2 c1 = own.Map(verts[prim.p1].c1);
        for (float t : { 0.25f, 0.5f, 0.75f })
            if (PointLineDistance(BezierPoint(a, c0, c1, b, t), a, b) > 0.25f) return;
    }
    History().Push(new UndoMirrorShapes(list, ReflectionAcross(a, b)));
}
