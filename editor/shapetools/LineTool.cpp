/*
 * Draws straight and curved paths point by point, keeping the segment under the pointer as a real
 * step in the undo history. Pointer events snap and constrain the point, then call UpdatePreview,
 * which picks the preview for the current state. After the first segment, each preview undoes the
 * one before and pushes a fresh one; MouseRelease keeps the last by forgetting previewStep. An
 * open path can also be extended from either end, or joined to the line being drawn. Code that
 * abandons a line must call UndoPreview before Reset, because Reset only forgets the preview and
 * leaves it in the history.
 */
#include "editor/shapetools/LineTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/NodeTransforms.h"
#include "editor/ToolCursors.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "geometry/JoinShapes.h"
#include "project/Project.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "undo/UndoBakeTransform.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/UndoShapeCommands.h"
#include "undo/path/UndoAddLinePoint.h"
#include "undo/path/UndoClosePath.h"
#include "undo/path/UndoEditPrims.h"
#include "undo/path/UndoEditVerts.h"
#include "undo/path/UndoReversePath.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>

// A static member, so the choice made with the H key is shared by all instances and outlasts the
// tool.
bool LineTool::ShowLineNodes = true;

namespace {

// Pointer travel below which a press still counts as a click. MouseMove divides the scene distance
// by PixelSize() before comparing, so with a pixel size of 0.5 a drag begins 6 scene units from
// the press.
constexpr float DragPixels = 12.0f;

QString AddLineName()
{
    return QCoreApplication::translate("UndoAddLinePoint", "Add line", "undo name for 'Add line'");
}

// Both handles start on the point itself, so even a smooth vertex has no handle length until a
// drag or AutoSmoothControls supplies it.
Vert PointVert(const Point2& p, bool smooth)
{
    return Vert(p, p, p, smooth ? 1 : 0);
}

// Exact, with no tolerance. AppendVertex closes the line on this test, so the new point must carry
// the very coordinates of the first vertex; lying close to it is not enough.
bool SamePoint(const Point2& a, const Point2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Distance to the segment, not to the endless line through it: t is clamped to its ends. For a =
// (0, 0), b = (10, 0) and p = (12, 0), t is cut from 1.2 to 1 and the result is 2. A zero-length
// segment is handled first, as it would divide by zero.
float SegmentDistance(const Point2& p, const Point2& a, const Point2& b)
{
    const Point2 ab = b - a;
    const float len2 = ab.LengthSquared();
    if (len2 <= 0.0f) return (p - a).Length();
    const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2, 0.0f, 1.0f);
    return (p - (a + ab * t)).Length();
}

bool Near(const Point2& a, const Point2& b)
{
    return std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f;
}

} // namespace

LineTool::LineTool(ToolView* view)
    : UITool(view)
{
    markerHalf = NodeMarkerHalfSizeFor(ToolPrefs().NodeCursorSize);
    hintShown = true;
    if (ToolMainWindow* window = MainWindow())
        window->ShowHighlitMessage(QCoreApplication::translate("QObject",
                                       "Press the (S) key to toggle between smooth and corner point mode"),
            0);
}

LineTool::~LineTool()
{
    // The rubber band is an undo step; leaving the tool keeps the points
    // placed so far and drops it, as Escape does.
    if (theApp.project && (path || pointCount > 0)) {
        UndoPreview();
        Reset();
    }
    if (hintShown) {
        if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
    }
    SetArrowCursor();
}

const char* LineTool::ToolName() const
{
    return "Line";
}

bool LineTool::AllowSelectionActions()
{
    return !buttonDown;
}

// Turns the offset into a horizontal, vertical or 45 degree one by comparing m, the difference of
// its extents, with its length L. An axis wins when |m| exceeds half of L, which is within about
// 24 degrees of it. Offset (10, 3) gives L = 10.44, m = -7 and f = 3.44, so dy becomes 0. Offset
// (10, 6) gives m = -4 and f = 7.66, so it becomes (10, 10): the diagonal takes the larger extent
// and both signs. A zero offset passes through unchanged.
Point2 LineTool::ConstrainAngle(const Point2& point, const Point2& reference)
{
    float dx = point.x - reference.x;
    float dy = point.y - reference.y;
    const float L = std::sqrt(dx * dx + dy * dy);
    const float m = std::fabs(dy) - std::fabs(dx);
    const float e = std::fabs(m - L);
    const float f = std::fabs(-m - L);
    if (e > f && f < std::fabs(m)) {
        dy = 0.0f;
    } else if (e < f && e < std::fabs(m)) {
        dx = 0.0f;
    } else if (f > std::fabs(m) && e > std::fabs(m)) {
        const float big = std::max(std::fabs(dx), std::fabs(dy));
        dx = std::copysign(big, dx);
        dy = std::copysign(big, dy);
    }
    return Point2(reference.x + dx, reference.y + dy);
}

// Computes handles for a smooth vertex along the sum of its incoming and outgoing chords, each 35%
// as long as the chord on its side. With neighbours (0, 0) and (10, 20) around (10, 0), the
// direction is (10, 20) normalised; c0 lies 7 units ahead and c1 3.5 units behind. The longer
// chord therefore weighs more in the direction. A corner vertex gets both handles on its position.
// The path itself is not changed; callers push the result as an edit.
Vert LineTool::AutoSmoothControls(const PathShape& path, int vertex, bool closing)
{
    const QList<Vert>& V = path.verts();
    const QList<Prim>& P = path.prims();
    if (V.isEmpty() || vertex < 0 || vertex >= V.size())
        return Vert(Point2(0, 0), Point2(0, 0), Point2(0, 0));
    if (closing && P.isEmpty()) return V.first();
    Vert v = V[vertex];
    if (!v.flags) {
        v.c0 = v.c1 = v.pos;
        return v;
    }
    int prev = vertex - 1;
    int next = vertex + 1 < V.size() ? vertex + 1 : -1;
    // For the seam of a path about to close: the neighbours of the first vertex are the end of the
    // last segment and the end of the first one. It has to run before the closing vertex is
    // appended, or the last segment would end on the first vertex itself.
    if (closing) {
        prev = P.last().p1;
        next = P.first().p1;
    }
    Point2 incoming, outgoing, sum;
    if (prev >= 0 && prev < V.size()) {
        incoming = v.pos - V[prev].pos;
        if (incoming.LengthSquared() > 1e-6f) sum += incoming;
    }
    if (next >= 0 && next < V.size()) {
        outgoing = V[next].pos - v.pos;
        if (outgoing.LengthSquared() > 1e-6f) sum += outgoing;
    }
    const Point2 dir = sum.LengthSquared() > 0.0f ? sum.Normalized() : Point2(0, 0);
    v.c0 = v.pos + dir * (outgoing.Length() * 0.35f);
    v.c1 = v.pos - dir * (incoming.Length() * 0.35f);
    return v;
}

bool LineTool::SnapWithRule(Point2& point)
{
    Preferences& prefs = ToolPrefs();
    // Ctrl inverts the object snap preference for as long as it is held: it turns snapping off
    // when the preference is on, and on when it is off. MousePress repeats this test before it
    // accepts a node to join or extend.
    const bool objectSnap = bool(Modifiers() & Qt::ControlModifier) != prefs.GetObjSnapEnabled();
    return SnapPointWithFlags(point, objectSnap, prefs.GetGridSnapEnabled(), path, pointCount, pointCount - 1,
        &snap, SnapFlagNoControls, false);
}

// --- Press, move, release --------------------------------------------------------

void LineTool::MousePress(const Point2& point)
{
    lastPointer = point;
    joinPending = false;
    showGuide = false;
    // Set again by the release's preview when this point closes the path.
    closed = false;
    if (hintShown) {
        if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
        hintShown = false;
    }
    // With fewer than two points the press belongs to the first segment, whatever state was left
    // behind. An extension sets pointCount to the size of the existing path, so its second press
    // reaches the branches below instead.
    if (pointCount < 2) {
        state = FirstSegment;
    } else if (state == FirstSegment) {
        state = AddingPoints;
    } else if (state == ExtensionStarted) {
        state = Extending;
        // The drag on the end node is over, and dragging out the next point will overwrite
        // dragHandle and mirroredHandle. AddPointToExisting still needs the old pair for the end
        // node, so it is set aside here.
        savedHandle = dragHandle;
        savedMirrored = mirroredHandle;
    } else if (state == Extending) {
        state = AddingPoints;
    }

    Point2 p = point;
    snap.Reset();
    SnapWithRule(p);
    const bool objectSnap = bool(Modifiers() & Qt::ControlModifier) != ToolPrefs().GetObjSnapEnabled();
    Shape* target = snap.target;
    // Only a node of another open path on the current layer can be joined or extended. With a line
    // in progress, any such node starts a join; with none, just the two end nodes start an
    // extension, and a press on an inner node begins a new line there.
    if (objectSnap && snap.kind == SnapNode && target && target != path
        && target->GetType() == ShapeType::Path && !target->IsClosed()
        && target->GetLayer() == theApp.GetCurrentCutSetting()) {
        auto* other = static_cast<PathShape*>(target);
        if (!other->prims().isEmpty()) {
            if (pointCount > 0) {
                lastPoint = snap.position;
                savedState = state;
                state = JoinPending;
                joinTarget = other;
                joinPending = true;
            } else if (snap.index == other->prims().last().p1 || snap.index == other->prims().first().p0) {
                // New points are appended after the last vertex, so starting from the first node
                // means the path must be reversed beforehand. pointCount takes over the existing
                // vertices, and joinPending keeps the release from counting this press as one
                // more.
                extendAtStart = snap.index != other->prims().last().p1;
                pointCount = int(other->verts().size());
                lastPoint = snap.position;
                path = other;
                joinPending = true;
                state = ExtensionStarted;
            }
        }
    }
    if (Modifiers() & Qt::ShiftModifier) {
        p = ConstrainAngle(p, lastPoint);
        showGuide = true;
    }
    currentPoint = pressPoint = p;
    buttonDown = true;
    dragging = false;
    currentSmooth = smoothMode;
}

void LineTool::ModifiersChanged()
{
    // Replays the last pointer position, so pressing or releasing Shift or Ctrl changes the
    // preview without the mouse moving.
    MouseMove(lastPointer);
}

// With the button up this moves the rubber band's end; with it down the point stays at the press
// and the pointer shapes its handles. MouseRelease also calls it directly, so its side effects on
// the history count there too.
void LineTool::MouseMove(const Point2& point)
{
    lastPointer = point;
    const Qt::KeyboardModifiers modifiers = Modifiers();
    showGuide = false;
    Point2 p = point;
    if (buttonDown) {
        if (hintShown) {
            if (ToolMainWindow* window = MainWindow()) window->ClearHighlitMessage_Slot();
            hintShown = false;
        }
        if (!dragging) {
            if (modifiers & Qt::ShiftModifier) {
                p = ConstrainAngle(p, lastPoint);
                showGuide = true;
            }
            if ((p - pressPoint).Length() / PixelSize() < DragPixels) {
                SetArrowCursor();
                UpdatePreview();
                return;
            }
            // Stays set until the next press or a reset, so moving back inside the threshold still
            // edits the handle. A drag makes the point smooth even in corner mode.
            dragging = true;
            currentSmooth = true;
        }
        if (modifiers & Qt::ShiftModifier) {
            p = ConstrainAngle(p, pressPoint);
            showGuide = true;
        }
        dragHandle = p;
        // Reflects the pointer through the placed point, so the two handles are opposite and
        // equally long. A press at (10, 10) dragged to (14, 12) gives the mirrored handle (6, 8).
        mirroredHandle = pressPoint * 2.0f - p;
        SetFilletPointCursor();
        redrawRequested = true;
    } else {
        currentSmooth = smoothMode;
        if (!hintShown) {
            if (ToolMainWindow* window = MainWindow())
                window->ShowHighlitMessage(
                    QCoreApplication::translate(
                        "QObject", "Press the (S) key to toggle between smooth and corner point mode"),
                    0);
            hintShown = true;
        }
        snap.Reset();
        SnapWithRule(p);
        if (modifiers & Qt::ShiftModifier) {
            p = ConstrainAngle(p, lastPoint);
            showGuide = true;
        }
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
            if (currentSmooth)
                SetFilletPointCursor();
            else
                SetCornerPointCursor();
            break;
        }
        currentPoint = p;
    }
    UpdatePreview();
}

// Commits the point in two passes of MouseMove. The first runs with the button still down and
// brings the preview to its final shape; the second runs with it up and starts the rubber band for
// the next segment. The bookkeeping between them decides whether the first preview stays.
void LineTool::MouseRelease(const Point2& point)
{
    if (!buttonDown) return;
    // The first point's position and handles are saved here because the next press overwrites the
    // fields they come from. PreviewFirstSegment rebuilds the start vertex from them when
    // startVertexGiven says it was dragged.
    if (pointCount == 0) {
        firstPoint = currentPoint;
        firstSmooth = currentSmooth;
        firstC0 = dragHandle;
        firstC1 = mirroredHandle;
        startVertexGiven = dragging;
    }
    MouseMove(point);
    buttonDown = false;
    pointBeforeLast = lastPoint;
    lastPoint = pressPoint;
    // Up to this line lastDragged describes the previous vertex, which is what the preview just
    // made had to know. From here on it describes the one just placed.
    lastDragged = dragging;
    // Forgetting the step without undoing it is what makes the segment permanent. The first
    // segment waits until its second point is placed, and the press that starts an extension has
    // added no point yet, so both keep a replaceable preview.
    if (state != FirstSegment && state != ExtensionStarted) {
        previewStep = nullptr;
        // The kept step includes the reversal, so the path now ends where drawing goes on.
        // Reversing it again would append at the wrong end.
        if (state == Extending) extendAtStart = false;
    }
    if (closed) {
        Reset();
    } else {
        if (joinPending)
            startVertexGiven = true;
        else
            ++pointCount;
        joinPending = false;
    }
    if (state == FirstSegment && pointCount > 1) {
        previewStep = nullptr;
        state = AddingPoints;
    } else if (state == Extending) {
        state = AddingPoints;
    }
    MouseMove(point);
}

// --- Previews ------------------------------------------------------------------------

void LineTool::UpdatePreview()
{
    switch (state) {
    case FirstSegment:
        PreviewFirstSegment();
        break;
    case AddingPoints:
        UndoPreview();
        AddPoint();
        previewStep = static_cast<UndoNode*>(UndoManager::Instance().undoList.head);
        break;
    case ExtensionStarted:
        AddPointToExisting();
        break;
    case Extending:
        if (!closed) AddPointToExisting();
        break;
    case JoinPending:
        // A plain click waits for the second pass of MouseRelease, when the segment reaching the
        // target has already been kept. A drag joins at once, and the release that follows finds
        // the button up and returns.
        if (!buttonDown || dragging) JoinWithTarget();
        break;
    default:
        break;
    }
}

// Undoes only if the preview is still the newest step; otherwise the head is another command, and
// the preview is just forgotten. The flag makes a Cancel call that arrives during Undo return
// early, so the line in progress is not reset.
void LineTool::UndoPreview()
{
    UndoManager& history = UndoManager::Instance();
    if (previewStep && history.undoList.head == previewStep) {
        undoingPreview = true;
        history.Undo();
        undoingPreview = false;
    }
    previewStep = nullptr;
}

// The first call creates the two-vertex path and pushes it as one step; later calls change its
// vertices in place and add nothing to the history. Leaving after a single point therefore removes
// the whole path with one undo. While the first point is being dragged, the second vertex follows
// the handle.
void LineTool::PreviewFirstSegment()
{
    Vert v0 = PointVert(pressPoint, firstSmooth);
    if (startVertexGiven) v0 = Vert(firstPoint, firstC0, firstC1, firstSmooth ? 1 : 0);
    Vert v1 = PointVert(currentPoint, currentSmooth);
    if (buttonDown && dragging) {
        if (pointCount == 0) {
            v0 = Vert(pressPoint, dragHandle, mirroredHandle, currentSmooth ? 1 : 0);
            v1 = PointVert(dragHandle, false);
        } else {
            v1 = Vert(pressPoint, dragHandle, mirroredHandle, currentSmooth ? 1 : 0);
        }
    }
    const int type = (v0.flags || v1.flags) ? Prim::Bezier : Prim::Line;
    if (pointCount == 0 && !previewStep) {
        auto* line = new PathShape;
        line->SetLayer(theApp.GetCurrentCutSetting());
        line->AddVert(v0);
        line->AddVert(v1);
        line->AddPrim(type, 0, 1);
        line->InvalidateAll();
        path = line;
        auto* step = new UndoImportShape(
            QList<Shape*> { line }, QCoreApplication::translate("QObject", "New Line"), false);
        UndoManager::Instance().Push(step);
        previewStep = step;
    } else if (path && path->verts().size() >= 2 && !path->prims().isEmpty()) {
        QList<Vert>& V = path->Verts.list;
        // Once the first point is placed, vertex 0 is left alone and only the far end follows the
        // pointer.
        if (pointCount == 0) V[0] = v0;
        V[1] = v1;
        path->Prims.list[0].type = type;
        path->InvalidateAll();
        path->GeometryChanged();
    }
    redrawRequested = true;
}

// Pushes the new vertex, the handle changes it causes and, if it lands on the first vertex, the
// closing of the path. Both callers open an undo group first, so that these commands can be undone
// as one preview.
void LineTool::AppendVertex(Vert vertex, bool previousSmooth)
{
    UndoManager& history = UndoManager::Instance();
    QList<VertEdit> edits;
    const QList<Vert>& V = path->verts();
    // Closing on a smooth first vertex: the closing vertex copies its handles so that the curve
    // runs through the seam. Handles given by a drag are kept; otherwise they are computed from
    // the neighbours on both sides and the first vertex is edited as well.
    if (!V.isEmpty() && SamePoint(currentPoint, V.first().pos) && V.first().flags) {
        if (startVertexGiven) {
            vertex = V.first();
        } else {
            const Vert first = AutoSmoothControls(*path, 0, true);
            edits.append({ first, 0, path });
            vertex = first;
        }
        currentSmooth = true;
    }
    const bool curve = vertex.flags || previousSmooth || (!buttonDown && lastDragged);
    history.Push(new UndoAddLinePoint(path, vertex, curve ? Prim::Bezier : Prim::Line));
    // The former last vertex has only now gained an outgoing segment, so its automatic handles
    // must be worked out again. If it was dragged, its handles are left as they were.
    const int previous = int(path->verts().size()) - 2;
    if (previous >= 0) {
        const Vert automatic = AutoSmoothControls(*path, previous, false);
        if (automatic != path->verts()[previous] && !lastDragged) edits.append({ automatic, previous, path });
    }
    // The edits address vertices by the indices they had before closing, so they go in ahead of
    // UndoClosePath.
    if (!edits.isEmpty()) history.Push(new UndoEditVerts(edits));
    const QList<Vert>& after = path->verts();
    if (after.size() > 1 && SamePoint(after.last().pos, after.first().pos)) {
        history.Push(new UndoClosePath(path, 0.0001f));
        // Hovering over the first vertex sets this too, since previews also run with the button
        // up. MousePress clears it, and just the value found after the release's first pass ends
        // the line.
        closed = true;
    } else {
        closed = false;
    }
}

void LineTool::AddPoint()
{
    if (!path || !theApp.project || !theApp.project->HasShape(path)) return;
    Vert vertex = PointVert(currentPoint, currentSmooth);
    if (buttonDown && dragging) vertex = Vert(pressPoint, dragHandle, mirroredHandle, 1);
    const bool previousSmooth = !path->verts().isEmpty() && path->verts().last().flags;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(AddLineName());
    AppendVertex(vertex, previousSmooth);
    history.EndGroup();
    redrawRequested = true;
}

// Previews a segment added to a path that was already there. While the button is down without a
// drag it returns early and leaves the last hover preview in place; that is the step a plain click
// keeps.
void LineTool::AddPointToExisting()
{
    if (!path || (buttonDown && !dragging)) return;
    UndoPreview();
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(AddLineName());
    // Pointer positions are scene coordinates and go straight into the vertex list, so the path's
    // own transform is baked in first. Baking and reversal are part of the group, and each new
    // preview undoes them and applies them again.
    history.Push(new UndoBakeTransform(path));
    if (extendAtStart) history.Push(new UndoReversePath(path));
    Vert vertex = PointVert(currentPoint, currentSmooth);
    if (buttonDown && dragging) {
        if (state == ExtensionStarted)
            vertex = PointVert(dragHandle, false);
        else
            vertex = Vert(pressPoint, dragHandle, mirroredHandle, 1);
    }
    const QList<Vert>& V = path->verts();
    if (!V.isEmpty()) {
        const int endIndex = int(V.size()) - 1;
        Vert end = V[endIndex];
        bool edit = false;
        // Dragging on the end node shapes that node, with a temporary corner vertex at the
        // pointer. Dragging the next point shapes the new vertex instead, and the end node gets
        // the handles saved at the press.
        if (buttonDown && dragging) {
            if (state == ExtensionStarted) {
                end.c0 = dragHandle;
                end.c1 = mirroredHandle;
                end.flags = 1;
                edit = true;
            } else if (lastDragged) {
                end.c0 = savedHandle;
                end.c1 = savedMirrored;
                edit = true;
            }
        } else {
            bool incomingCurve = false;
            for (const Prim& pr : path->prims())
                if (pr.p1 == endIndex && pr.type == Prim::Bezier) incomingCurve = true;
            // A smooth end reached by a curve keeps its handle; otherwise the outgoing handle is
            // pulled back onto the node.
            if (!(end.flags && incomingCurve)) {
                end.c0 = end.pos;
                edit = true;
            }
        }
        if (edit && end != V[endIndex]) history.Push(new UndoEditVerts({ { end, endIndex, path } }));
    }
    const bool previousSmooth = !path->verts().isEmpty() && path->verts().last().flags;
    AppendVertex(vertex, previousSmooth);
    redrawRequested = true;
    history.EndGroup();
    previewStep = static_cast<UndoNode*>(history.undoList.head);
}

void LineTool::JoinWithTarget()
{
    Project* project = theApp.project;
    if (!path || !joinTarget || !project) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(AddLineName());
    Straighten();
    UndoShapeCommands undo(history);
    JoinShapes join;
    join.showProgress = false;
    join.undo = &undo;
    join.setShapes({ joinTarget, path });
    join.Run();
    // The job leaves out of the page what it joined.
    const bool joined = !project->HasShape(path) || !project->HasShape(joinTarget);
    // Reset skips FinishLine while a join target is set, so a failed join must clear it for the
    // line to be finished normally later.
    if (!joined) joinTarget = nullptr;
    history.EndGroup();
    previewStep = static_cast<UndoNode*>(history.undoList.head);
    if (joined) {
        // Merges the join with the step before it, the segment drawn to the target, so that one
        // undo takes back both.
        history.CombineLastTwo();
        // Back to idle; the release that follows sees a finished path.
        pointCount = 0;
        buttonDown = currentSmooth = false;
        joinPending = dragging = extendAtStart = startVertexGiven = lastDragged = showGuide = false;
        path = nullptr;
        previewStep = nullptr;
        joinTarget = nullptr;
        state = Idle;
        closed = true;
    } else {
        state = AddingPoints;
    }
    redrawRequested = true;
}

// --- Finishing ------------------------------------------------------------------------

void LineTool::Reset()
{
    // A line of two or more points is tidied before its path is forgotten. After a single point
    // there is no finished segment to tidy.
    if (!joinTarget && pointCount > 1) FinishLine();
    pointCount = 0;
    buttonDown = dragging = joinPending = false;
    closed = false;
    startVertexGiven = extendAtStart = lastDragged = false;
    path = nullptr;
    previewStep = nullptr;
    joinTarget = nullptr;
    state = Idle;
}

void LineTool::FinishLine()
{
    if (path && theApp.project && theApp.project->HasShape(path)) Straighten();
}

// Turns curves that are in fact straight into line segments and resets the handles beside them. It
// works on copies, compares them with the path and records just the differences. They are appended
// to the last history entry instead of being pushed as a step of their own.
void LineTool::Straighten()
{
    if (!path) return;
    QList<Prim> prims = path->prims();
    QList<Vert> verts = path->verts();
    const QList<Prim>& P0 = path->prims();
    const QList<Vert>& V0 = path->verts();
    for (Prim& pr : prims) {
        if (pr.p0 >= verts.size() || pr.p1 >= verts.size()) continue;
        const Vert& a = verts[pr.p0];
        const Vert& b = verts[pr.p1];
        if (pr.type == Prim::Bezier) {
            const bool retracted = Near(a.c0, a.pos) && Near(b.c1, b.pos);
            // Flat means that both handles lie on the chord between its ends. From (0, 0) to (10,
            // 0), handles at (3.5, 0) and (6.5, 0) make a line, while one at (12, 0) overshoots by
            // 2 and keeps the curve.
            const bool flat = SegmentDistance(a.c0, a.pos, b.pos) <= 1e-4f
                && SegmentDistance(b.c1, a.pos, b.pos) <= 1e-4f;
            if (retracted || flat) pr.type = Prim::Line;
        }
        if (pr.type == Prim::Line) {
            // Just the two handles facing this segment are overwritten, so the neighbouring
            // segments are still judged by their own. The smooth flag belongs to the whole vertex,
            // though, and is cleared even when a curve lies on its other side.
            verts[pr.p0].c0 = Point2(1.0f, 0.0f);
            verts[pr.p1].c1 = Point2(1.0f, 0.0f);
            verts[pr.p0].flags = 0;
            verts[pr.p1].flags = 0;
        }
    }
    QList<UndoEditPrims::Record> primEdits;
    for (int i = 0; i < prims.size(); ++i)
        if (!(prims[i] == P0[i])) primEdits.append({ prims[i], i, path });
    QList<VertEdit> vertEdits;
    for (int i = 0; i < verts.size(); ++i)
        if (verts[i] != V0[i]) vertEdits.append({ verts[i], i, path });
    UndoManager& history = UndoManager::Instance();
    if (!primEdits.isEmpty()) history.AppendToLast(new UndoEditPrims(primEdits));
    if (!vertEdits.isEmpty()) history.AppendToLast(new UndoEditVerts(vertEdits));
}

bool LineTool::Cancel()
{
    if (undoingPreview) return true;
    if (!path && pointCount == 0) return false;
    UndoPreview();
    Reset();
    sendLaserEvent(LE_REDRAW);
    redrawRequested = true;
    return true;
}

// --- Keys, paint, status -------------------------------------------------------------------

bool LineTool::KeyPress(QKeyEvent* event)
{
    if (!event) return false;
    switch (event->key()) {
    case Qt::Key_C:
        // Sets up what a plain press on the first node would leave and then runs the normal
        // release. Its first pass replaces the rubber band with a segment to that exact position,
        // which closes the path and resets the tool.
        if (path && pointCount > 1 && !buttonDown && !path->prims().isEmpty()) {
            const Point2 first = path->verts()[path->prims().first().p0].pos;
            // A click on the first node, which closes the path.
            currentPoint = pressPoint = first;
            buttonDown = true;
            dragging = false;
            currentSmooth = smoothMode;
            MouseRelease(first);
        }
        return true;
    case Qt::Key_H:
        ShowLineNodes = !ShowLineNodes;
        sendLaserEvent(LE_REDRAW);
        redrawRequested = true;
        return true;
    case Qt::Key_S:
        // Changes just the mode for points to come; currentSmooth picks it up at the next hover or
        // press.
        smoothMode = !smoothMode;
        sendLaserEvent(LE_TOOL_NOTIFY);
        return true;
    default:
        return false;
    }
}

void LineTool::Paint(QPainter* painter, const QTransform& sceneToWidget)
{
    if (!painter) return;
    const Preferences& prefs = ToolPrefs();
    markerHalf = NodeMarkerHalfSizeFor(prefs.NodeCursorSize);
    const int d = markerHalf;
    auto map = [&](const Point2& p) { return sceneToWidget.map(QPointF(p.x, p.y)); };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (showGuide) {
        static const int Offsets[8][2] = { { 0, 2000 }, { 2000, 2000 }, { 2000, 0 }, { 2000, -2000 },
            { 0, -2000 }, { -2000, -2000 }, { -2000, 0 }, { -2000, 2000 } };
        const QPointF c = map(pressPoint);
        painter->setPen(QPen(QColor(64, 0, 255, 64), 0));
        // The offsets are added after mapping, so the eight guide rays are 2000 widget pixels long
        // per axis at any zoom. They start at the last pressed point.
        for (const auto& o : Offsets)
            painter->drawLine(c, c + QPointF(o[0], o[1]));
    }
    if (buttonDown && currentSmooth && dragging && !closed) {
        painter->setPen(QPen(QColor(0, 128, 255, 128), 0));
        painter->drawLine(map(mirroredHandle), map(dragHandle));
        if (pointCount > 0 && (state == FirstSegment || state == AddingPoints || state == Extending)) {
            const Layer* layer = theApp.GetCurrentCutSetting();
            painter->setPen(QPen(layer && layer->colour.isValid() ? layer->colour : QColor(0, 0, 0), 0));
            painter->drawLine(map(pressPoint), map(mirroredHandle));
        }
    }
    if (path && ShowLineNodes) {
        // Vertices are stored in the path's own coordinates, and an extended path may carry a
        // transform, so it is combined with the view's.
        const QTransform t = path->GetWorldTransform().ToQTransform(sceneToWidget);
        const QList<Vert>& V = path->verts();
        painter->setPen(Qt::NoPen);
        for (const Vert& v : V) {
            const QPointF p = t.map(QPointF(v.pos.x, v.pos.y));
            if (v.flags) {
                painter->setBrush(QColor(0, 64, 64, 48));
                painter->drawEllipse(QRectF(p.x() - d - 1, p.y() - d - 1, 2 * d + 2, 2 * d + 2));
            } else {
                painter->setBrush(QColor(64, 0, 0, 48));
                painter->drawRect(QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d));
            }
        }
        const bool dark = prefs.DarkBackground;
        const QPen arm(dark ? QColor(0, 0, 192, 48) : QColor(0, 64, 255, 48), 0);
        const QColor fill = dark ? QColor(0, 0, 96, 48) : QColor(0, 0, 128, 48);
        for (const Prim& pr : path->prims()) {
            if (pr.type != Prim::Bezier || pr.p0 >= V.size() || pr.p1 >= V.size()) continue;
            const std::pair<Point2, Point2> ends[2]
                = { { V[pr.p0].pos, V[pr.p0].c0 }, { V[pr.p1].pos, V[pr.p1].c1 } };
            for (const auto& [node, control] : ends) {
                const QPointF a = t.map(QPointF(node.x, node.y));
                const QPointF c = t.map(QPointF(control.x, control.y));
                // qFuzzyCompare is unreliable near zero, hence the added 1. Handles resting on
                // their node are skipped.
                if (qFuzzyCompare(a.x() + 1, c.x() + 1) && qFuzzyCompare(a.y() + 1, c.y() + 1)) continue;
                painter->setPen(arm);
                painter->setBrush(Qt::NoBrush);
                painter->drawLine(a, c);
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRect(QRectF(c.x() - d, c.y() - d, 2 * d, 2 * d));
            }
        }
    }
    painter->restore();
}

bool LineTool::StatusText(QString& text, bool& replace)
{
    replace = true;
    const bool inches = theApp.designUnits.type > 1;
    const QLocale locale;
    auto len = [&](float mm) {
        // Lengths are held in millimetres: 25.4 is shown as 1.000 in inches or 25.40 in
        // millimetres.
        return inches ? locale.toString(double(mm) * 0.03937008, 'f', 3)
                      : locale.toString(double(mm), 'f', 2);
    };
    const Point2 origin = theApp.project ? theApp.project->GetOriginOffset() : Point2(0, 0);
    const QString pattern = QStringLiteral("x: %1,  y: %2  -  x: %3,  y: %4  (dx: %5,  dy: %6,  len: %7)");
    auto pair = [&](const Point2& a, const Point2& b) {
        const Point2 delta = b - a;
        return pattern.arg(len(a.x - origin.x), len(a.y - origin.y), len(b.x - origin.x), len(b.y - origin.y),
            len(delta.x), len(delta.y), len(delta.Length()));
    };
    if (buttonDown && currentSmooth && dragging && !closed)
        text = pair(currentPoint, dragHandle);
    else if (pointCount > 0)
        text = pair(lastPoint, currentPoint);
    else
        text = QStringLiteral("x: %1,  y: %2")
                   .arg(len(currentPoint.x - origin.x), len(currentPoint.y - origin.y));
    // The angle at the last point, from the previous segment to the one under the pointer, wrapped
    // to -180 to 180. With points (0, 0) and (10, 0) and the pointer at (10, -10), it is -90 - 180
    // = -270, shown as 90. Going straight on gives a magnitude of 180, not 0.
    if (pointCount > 1) {
        const Point2 a = currentPoint - lastPoint;
        const Point2 b = pointBeforeLast - lastPoint;
        double angle = (std::atan2(a.y, a.x) - std::atan2(b.y, b.x)) * 57.29578;
        while (angle > 180.0)
            angle -= 360.0;
        while (angle < -180.0)
            angle += 360.0;
        text += QStringLiteral(",  ") + locale.toString(angle, 'f', 3);
    }
    return true;
}
