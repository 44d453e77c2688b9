// Pointer tracking and the three drags of the node tool: nodes, a bent
// segment and the transform handles of a multi-node selection.
#include "editor/shapetools/NodeEditTool.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/NodeTransforms.h"
#include "editor/SelectionTransforms.h"
#include "editor/ToolHandles.h"
#include "editor/ToolHelpers.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "shapes/PathShape.h"
#include "undo/UndoGroup.h"
#include "undo/path/UndoEditVerts.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The control point on the other side of a smooth node, turned to lie
// opposite the moved one at its own distance.
Point2 Opposite(const Point2& node, const Point2& moved, const Point2& other)
{
    // For example, with the node at (0, 0), the moved point at (3, 4) and the other at (-10, 0),
    // the unit direction is (-0.6, -0.8) and the length 10, which gives (-6, -8).
    return node + (node - moved).Normalized() * (node - other).Length();
}

} // namespace

void NodeEditTool::ModifiersChanged()
{
    // Replays the stored position, so that pressing or releasing Ctrl or Shift changes a drag or
    // the hover state without a mouse movement.
    TrackPointer(mouseDown ? currentPoint : hoverPoint);
}

void NodeEditTool::MouseMove(const Point2& point)
{
    TrackPointer(point);
}

// Stores the pointer and passes it on to the running drag. Band, handle and bend drags take the
// raw point and return early; node drags and hovering go on to the snapping below.
void NodeEditTool::TrackPointer(const Point2& point)
{
    const Qt::KeyboardModifiers modifiers = Modifiers();
    const Preferences& prefs = ToolPrefs();
    const float px = PixelSize();
    NodeSelection* nodes = Nodes();
    Shape* excluded = nullptr;
    int excludedVertex = -1;
    int flags = 0;
    bool controlDragged = false;
    if (mouseDown) {
        switch (dragKind) {
        case DragBand:
        case DragHandle:
            currentPoint = point;
            UpdateDrag();
            return;
        case DragBend:
            if (!dragStarted) {
                // The distance is divided by the pixel size, so the threshold is in screen pixels
                // at any zoom: a DragSelThreshold of 3 needs 6 pixels. It is measured from the raw
                // press, since pressPoint may have moved to the exact node and would count the
                // picking error as movement. Once started, the drag goes on even if the pointer
                // returns.
                if ((point - rawPressPoint).Length() / px < 2 * prefs.DragSelThreshold) return;
                dragStarted = true;
            }
            currentPoint = point;
            UpdateDrag();
            return;
        case DragNodes:
            if (nodes && !nodes->isEmpty()) {
                // The last reference of the selection is the one handed to SnapPoint as excluded,
                // so that the dragged vertex does not attract itself.
                const NodeRef& last = nodes->last();
                excluded = last.shape;
                excludedVertex = last.vertex;
                flags = SnapFlagSkipExcludedVertexSegments;
                if (last.parts == NodeRef::FirstControl) flags |= SnapFlagSkipExcludedControlOut;
                if (last.parts == NodeRef::SecondControl) flags |= SnapFlagSkipExcludedControlIn;
                // True when a control point is dragged without its node; snapping then also gets
                // SnapFlagNoOnSegment.
                controlDragged = !(last.parts & NodeRef::Position);
            }
            if (!dragStarted) {
                if ((point - rawPressPoint).Length() / px < 2 * prefs.DragSelThreshold) return;
                dragStarted = true;
            }
            currentPoint = point;
            break;
        default:
            break;
        }
    } else {
        hoverPoint = point;
        if (mode == ModeSelect) {
            // Rebuilt before the hit test so that it sees handles for the present selection. A
            // handle under the pointer, unless it is a plain Marker, wins over snapping: the
            // tooltip is cleared and the raw hover point stays.
            RebuildHandles();
            const int h = HitTestHandles(handles, point, px);
            if (h >= 0 && handles[h].kind != HandleMarker::Marker) {
                if (view) view->SetToolTipText(QString());
                SetHandleCursor(handles[h]);
                return;
            }
        }
        flags = SnapFlagNoGroupMembers;
    }

    // Done before the Ctrl test, so that with snapping held off no earlier target remains for
    // UpdateNodeDrag to take as a join.
    snap.Reset();
    Point2 snapped = point;
    if (!(modifiers & Qt::ControlModifier)) {
        if (mouseDown) {
            if (controlDragged) flags |= SnapFlagNoOnSegment;
        } else {
            flags |= SnapFlagSkipLocked | SnapFlagNoCentres;
        }
        SnapPoint(snapped, excluded, excludedVertex, -1, &snap, flags, false);
        // Both the snap result and the moved point are dropped; keeping either would pull the
        // pointer to, or offer a join with, a shape that is hidden or locked.
        if (snap.target && (snap.target->IsHidden() || snap.target->IsLocked())) {
            snap.Reset();
            snapped = point;
        }
    }
    if (!mouseDown && view) view->SetToolTipText(ObjectHintAt(point, snap.target));
    if (mouseDown)
        currentPoint = snapped;
    else
        hoverPoint = snapped;
    // A grid snap still moves the point but gets no snap cursor.
    SetSnapCursor(snap.HasSnap() && snap.kind != SnapGrid ? snap.kind : SnapNone);
    if (mouseDown) UpdateDrag();
    redrawRequested = true;
}

QString NodeEditTool::ObjectHintAt(const Point2& point, Shape* snapped) const
{
    // Without snapping (switched off, or Ctrl held) the outline under the
    // pointer tells which shape a press would reach.
    Shape* target = snapped;
    if (!target) {
        SegmentHit segment;
        // A miss returns 1e26, so comparing with 1e25 separates it from a real distance.
        if (FindNearestSegment(point, segment, 0, false, true) < 1e25f) target = segment.shape;
    }
    if (!target || target->GetType() == ShapeType::Path) return QString();
    return ToolPrefs().SimpleMode
        ? QCoreApplication::translate("NodeEditTool",
            "This is an object, like a rectangle or text.\nIt needs to be converted to a path to edit.")
        : QCoreApplication::translate("NodeEditTool",
            "This is an object, like a rectangle or text.\nDouble-click it to convert to an editable path.");
}

void NodeEditTool::UpdateDrag()
{
    if (!mouseDown) return;
    switch (dragKind) {
    case DragNodes:
        UpdateNodeDrag();
        break;
    case DragBend:
        UpdateBend();
        break;
    case DragHandle:
        UpdateHandleDrag();
        break;
    default:
        break;
    }
    redrawRequested = true;
    postLaserEvent(LE_REDRAW);
}

void NodeEditTool::UpdateNodeDrag()
{
    NodeSelection* nodes = Nodes();
    if (!nodes || nodes->isEmpty()) return;
    // Must come before the vertices are read: the edits below start from the vertices as they were
    // at the press, so movement does not add up from update to update.
    RevertPending();
    Point2 p = currentPoint;
    axisConstrained = false;
    if (Modifiers() & Qt::ShiftModifier) {
        const NodeRef& only = nodes->first();
        // With Shift, a lone control point is constrained about its own node rather than about the
        // press point, so it is the handle's direction that is limited.
        if (nodes->size() == 1 && !(only.parts & NodeRef::Position) && only.shape) {
            const Point2 base = only.shape->GetWorldTransform().Map(only.pos);
            p = base + ConstrainToAxes(p - base);
        } else {
            p = pressPoint + ConstrainToAxes(p - pressPoint);
        }
        axisConstrained = true;
    }
    QList<VertEdit> edits;
    const Shape* lastShape = nullptr;
    Point2 d;
    for (const NodeRef& n : std::as_const(*nodes)) {
        if (!n.shape || n.shape->GetType() != ShapeType::Path) continue;
        auto* path = static_cast<PathShape*>(n.shape);
        if (n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        if (n.shape != lastShape) {
            const Matrix2 inverse = n.shape->GetWorldTransform().Inverted();
            // Subtracting two mapped points cancels the translation and leaves the movement in
            // shape coordinates. With a scale of 2 and a shift of 100, a drag from x = 110 to 114
            // maps to 5 and 7, so d.x is 2. It is kept while successive references share a shape.
            d = inverse.Map(p) - inverse.Map(pressPoint);
            lastShape = n.shape;
        }
        Vert v = path->verts()[n.vertex];
        const bool smooth = v.flags != 0;
        // A moved node carries both control points along, so this case comes first; otherwise a
        // reference that also has control bits would not move as a whole.
        if (n.parts & NodeRef::Position) {
            v.pos = n.pos + d;
            v.c0 = n.c0 + d;
            v.c1 = n.c1 + d;
        } else if (n.parts & NodeRef::FirstControl) {
            v.c0 = n.c0 + d;
            if (smooth) v.c1 = Opposite(v.pos, v.c0, v.c1);
        } else if (n.parts & NodeRef::SecondControl) {
            v.c1 = n.c1 + d;
            if (smooth) v.c0 = Opposite(v.pos, v.c1, v.c0);
        }
        edits.append({ v, n.vertex, path });
    }
    // The join target is set again on each update that gets this far, and cleared as soon as the
    // single dragged reference no longer snaps to a node.
    if (nodes->size() == 1 && snap.kind == SnapNode && snap.target) {
        joinShape = snap.target;
        joinVertex = snap.index;
    } else {
        joinShape = nullptr;
        joinVertex = -1;
    }
    if (!edits.isEmpty()) pending.reset(new UndoEditVerts(edits));
}

void NodeEditTool::UpdateBend()
{
    RevertPending();
    auto* path = bendHit.shape ? bendHit.shape->GetPath() : nullptr;
    if (!path || bendHit.shape->GetType() != ShapeType::Path) return;
    if (bendHit.primitive < 0 || bendHit.primitive >= path->prims().size()) return;
    UndoNode* group = nullptr;
    // A line has to become a curve first, to have control points to pull. The group stays null if
    // the segment was a curve already, and the primitive is read after this call.
    ConvertLineToCurve(path, bendHit.primitive, &group);
    const Prim pr = path->prims()[bendHit.primitive];
    const float t = bendHit.t;
    const float w = bendWeight;
    // The weights make the curve point at t follow the pointer exactly: 3(1-t)²t·k1 + 3(1-t)t²·k2
    // = (1-w) + w = 1. With t = w = 0.5 both are 4/3, and 0.375·4/3 twice gives 1. Requires t
    // strictly between 0 and 1, or the divisions break down.
    const float k1 = (1.0f - w) / (3.0f * (1.0f - t) * (1.0f - t) * t);
    const float k2 = w / (3.0f * t * t * (1.0f - t));
    const Point2 offset = currentPoint - pressPoint;
    const Matrix2 world = path->GetWorldTransform();
    const Matrix2 inverse = world.Inverted();
    Vert a = path->verts()[pr.p0];
    Vert b = path->verts()[pr.p1];
    // The offset is in world units, so it is added in world space and the result mapped back into
    // the shape.
    const Point2 c0 = inverse.Map(world.Map(a.c0) + offset * k1);
    const Point2 c1 = inverse.Map(world.Map(b.c1) + offset * k2);
    a.c0 = c0;
    if (a.flags) a.c1 = Opposite(a.pos, a.c0, a.c1);
    QList<VertEdit> edits;
    // A segment that starts and ends at the same vertex has both control points in that one
    // vertex. Two edits of the same index would each carry one stale control point, so a single
    // edit holds both.
    if (pr.p0 == pr.p1) {
        a.c1 = c1;
        edits.append({ a, pr.p0, path });
    } else {
        b.c1 = c1;
        if (b.flags) b.c0 = Opposite(b.pos, b.c1, b.c0);
        edits.append({ a, pr.p0, path });
        edits.append({ b, pr.p1, path });
    }
    auto* bend = new UndoEditVerts(edits);
    if (group) {
        // The conversion and the bend share one group, so the next update or the release treats
        // them as one step.
        static_cast<UndoGroup*>(group)->children.InsertAfter(nullptr, bend);
        pending.reset(group);
    } else {
        pending.reset(bend);
    }
}

void NodeEditTool::UpdateHandleDrag()
{
    const Qt::KeyboardModifiers modifiers = Modifiers();
    const Rect2& b = handleBounds;
    const Point2 centre(b.x + b.width / 2, b.y + b.height / 2);
    Matrix2 m;
    bool any = false;
    switch (grabbedHandle.kind) {
    case HandleMarker::Scale: {
        const Point2 fixed = ComputeScaleOrigin(grabbedHandle, b, modifiers & Qt::ControlModifier);
        const Point2 factors = ComputeScaleFactors(
            grabbedHandle, b, fixed, currentPoint - pressPoint, modifiers & Qt::ShiftModifier);
        m = ScaleAbout(fixed, factors);
        any = true;
        break;
    }
    case HandleMarker::Rotate: {
        const float angle = ComputeRotationAngle(
            centre, pressPoint, currentPoint, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier);
        statusText = QStringLiteral("%1 deg").arg(QString::number(DisplayDegrees(angle), 'f', 1));
        m = RotateAbout(centre, angle);
        any = true;
        break;
    }
    case HandleMarker::Shear: {
        Point2 shear;
        // Half the pointer movement relative to the press point's distance from the centre: centre
        // 50, press 100 and pointer 110 give 0.5·10/50 = 0.1. A press almost level with the centre
        // skips the axis, as the divisor would be near zero.
        if ((grabbedHandle.corner & 4) && std::fabs(pressPoint.x - centre.x) > 0.00001f)
            shear.x = 0.5f * (currentPoint.x - pressPoint.x) / (pressPoint.x - centre.x);
        if ((grabbedHandle.corner & 2) && std::fabs(pressPoint.y - centre.y) > 0.0001f)
            shear.y = 0.5f * (currentPoint.y - pressPoint.y) / (pressPoint.y - centre.y);
        Matrix2 s;
        s.SetShear(shear);
        // Moves the centre to the origin, shears, and moves it back, so the centre of the bounds
        // stays in place.
        m = Matrix2(Point2(-centre.x, -centre.y)) * s * Matrix2(centre);
        any = true;
        break;
    }
    default:
        break;
    }
    // Reverts even when no transform was built, so an unhandled handle kind leaves no earlier
    // result showing.
    RevertPending();
    if (!any || handleNodes.isEmpty()) return;
    const QList<VertEdit> edits = TransformNodeRefs(handleNodes, m);
    if (!edits.isEmpty()) pending.reset(new UndoEditVerts(edits));
}
