/*
 * Edits the nodes and segments of the selected shapes with the mouse, in the mode picked on the
 * tool's bar. MousePress decides what was grabbed and sets dragKind, MouseMove carries the drag,
 * and MouseRelease turns the result into undo steps or, for a click that grabbed nothing, into a
 * shape selection. The selected nodes live in the main window's selection and not in the tool, so
 * most methods first ask for the window. A drag keeps its change in pending, which has to be
 * either pushed or reverted, and the live edit flag set at its start has to be cleared at its end.
 */
#include "editor/shapetools/NodeEditTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/EditorResources.h"
#include "editor/NodeTransforms.h"
#include "editor/ToolBarMaker.h"
#include "editor/ToolCursors.h"
#include "editor/ToolHandles.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "editor/ToolView.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/parametric/UndoConvertToPath.h"
#include "undo/path/UndoClosePath.h"
#include "undo/path/UndoSplitPrimitive.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>

#include <cmath>

namespace {

// Stands for the distance when nothing was hit. It is far above the tolerances in use, so tests
// such as dn <= T fail without a separate flag.
constexpr float NoHit = 1e26f;

// The tooltip is stored untranslated and is translated when the constructor creates the action.
struct ModeAction
{
    const char* objectName;
    const char* icon;
    const char* tooltip;
};

// In mode order.
const ModeAction ModeActions[10] = {
    { "actionSelectNodes", "cursor-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to select shapes or nodes") },
    { "actionInsertNode", "add-node-128.png",
        QT_TRANSLATE_NOOP(
            "NodeEditTool", "Click on a line or curve to insert a new node (or press the I key)") },
    { "actionDeleteNode", "del-node-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to delete an existing node (or press the D key)") },
    { "actionDeleteLine", "del-line-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to delete an existing line or curve (or press the D key)") },
    { "actionMakeSmoothNode", "corner-to-smooth-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to smooth an existing node (or press the S key)") },
    { "actionMakeCornerNode", "smooth-to-corner-128.png",
        QT_TRANSLATE_NOOP(
            "NodeEditTool", "Click to convert a smooth node to a corner (or press the C key)") },
    { "actionMakeCurve", "line-to-curve-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to convert a line to a curve (or press the S key)") },
    { "actionMakeLine", "curve-to-line-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to convert a curve to a line (or press the L key)") },
    { "actionBreakNode", "break-node-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool", "Click to break a shape at a node (or press the B key)") },
    { "actionAlignSelection", "align-to-axis-128.png",
        QT_TRANSLATE_NOOP("NodeEditTool",
            "Click to align the currently selected shapes to the closest axis to the clicked line (or press "
            "the A key)") },
};

// The toolbar shows break before the two segment conversions.
const int ToolBarOrder[10] = { 0, 1, 2, 3, 4, 5, 8, 6, 7, 9 };

// Tests the type itself. GetPath() can also return a path for shapes of other types, which
// FindNearestSegment makes use of.
bool IsPath(const Shape* s)
{
    return s && s->GetType() == ShapeType::Path;
}

// A path the node tool may edit: not locked, not on a hidden layer.
bool EditablePath(const Shape* s)
{
    return IsPath(s) && !s->IsLocked() && !s->IsHidden();
}

// The bend weight of a grab at t: the share of the drag the segment's
// second control point takes.
float BendWeight(float t)
{
    // A grab in the first sixth moves the first control point alone, and one in the last sixth the
    // second alone. Between them the weight rises along two cubic pieces that meet at 0.5: t = 1/3
    // gives 0.0625, t = 1/2 gives 0.5 and t = 2/3 gives 0.9375.
    if (t <= 1.0f / 6.0f) return 0.0f;
    if (t <= 0.5f) return 0.5f * std::pow((6.0f * t - 1.0f) / 2.0f, 3.0f);
    if (t <= 5.0f / 6.0f) return 0.5f + 0.5f * (1.0f - std::pow((6.0f * (1.0f - t) - 1.0f) / 2.0f, 3.0f));
    return 1.0f;
}

} // namespace

NodeEditTool::NodeEditTool(ToolView* view)
    : UITool(view)
{
    InitEditorResources();
    BuildRotateHandlePictures(DevicePixelRatio());
    markerHalf = NodeMarkerHalfSizeFor(ToolPrefs().NodeCursorSize);
    using Slot = void (NodeEditTool::*)(bool);
    // Indexed by mode, so this list must stay in the same order as ModeActions and the Mode
    // values.
    const Slot handlers[10]
        = { &NodeEditTool::actionSelectNodes_triggered, &NodeEditTool::actionInsertNode_triggered,
              &NodeEditTool::actionDeleteNode_triggered, &NodeEditTool::actionDeleteLine_triggered,
              &NodeEditTool::actionMakeSmoothNode_triggered, &NodeEditTool::actionMakeCornerNode_triggered,
              &NodeEditTool::actionMakeCurve_triggered, &NodeEditTool::actionMakeLine_triggered,
              &NodeEditTool::actionBreakNode_triggered, &NodeEditTool::actionAlignSelection_triggered };
    for (int i = 0; i < 10; ++i) {
        const ModeAction& m = ModeActions[i];
        auto* action = new QAction(QIcon(QStringLiteral(":/res/icons/") + QLatin1String(m.icon)),
            QCoreApplication::translate("NodeEditTool", m.tooltip), this);
        action->setObjectName(QLatin1String(m.objectName));
        action->setToolTip(QCoreApplication::translate("NodeEditTool", m.tooltip));
        action->setCheckable(true);
        actions[size_t(i)] = action;
        connect(action, &QAction::triggered, this, handlers[i]);
    }
    QList<QAction*> ordered;
    for (int i : ToolBarOrder)
        ordered.append(actions[size_t(i)]);
    // Without a maker the tool has no bar, but its actions exist and can still be triggered.
    const ToolBarMaker& maker = CurrentToolBarMaker();
    if (maker.make) {
        toolBar = maker.make(QStringLiteral("tbNodeTools"), ordered);
        if (ToolMainWindow* window = MainWindow()) window->AddToolToolBar(toolBar);
    }
    SetCheckedAction(ModeSelect);
    mode = ModeSelect;
}

NodeEditTool::~NodeEditTool()
{
    // A drag cut short leaves nothing half applied.
    RevertPending();
    // The flag belongs to ShapeContext and not to this tool, so left set it would outlast the
    // drag.
    if (mouseDown) ShapeContext::SetLiveEditInProgress(false);
    // From here on a triggered action can no longer reach the handlers of a tool that is being
    // destroyed.
    for (QAction* a : actions)
        if (a) a->disconnect(this);
    if (NodeSelection* nodes = Nodes()) {
        nodes->clear();
        MainWindow()->Selection().nodeSelectionValid = false;
    }
    const ToolBarMaker& maker = CurrentToolBarMaker();
    if (toolBar && maker.dispose) maker.dispose(toolBar);
}

const char* NodeEditTool::ToolName() const
{
    return "NodeEdit";
}

QToolBar* NodeEditTool::GetToolBar()
{
    return toolBar;
}

// Points straight into the window's selection, so changes made through it are seen there too. Null
// without a main window.
NodeSelection* NodeEditTool::Nodes() const
{
    ToolMainWindow* window = MainWindow();
    return window ? &window->Selection().nodeSelections : nullptr;
}

QList<Shape*> NodeEditTool::SelectedShapes() const
{
    ToolMainWindow* window = MainWindow();
    return window ? window->Selection().shapes : QList<Shape*>();
}

void NodeEditTool::RefreshSelectionUi()
{
    if (ToolMainWindow* window = MainWindow()) window->RefreshSelectionUi();
}

float NodeEditTool::Tolerance() const
{
    // The marker size is in pixels; a size of 8 at 0.1 scene units per pixel gives 0.8.
    return float(NodeMarkerSize()) * PixelSize();
}

// --- Modes ---------------------------------------------------------------

void NodeEditTool::SetCheckedAction(int index)
{
    // setChecked does not emit triggered, so updating the buttons here does not run their handlers
    // again.
    for (int i = 0; i < 10; ++i)
        if (actions[size_t(i)]) actions[size_t(i)]->setChecked(i == index);
}

void NodeEditTool::actionSelectNodes_triggered(bool)
{
    SetCheckedAction(ModeSelect);
    mode = ModeSelect;
}

void NodeEditTool::actionInsertNode_triggered(bool)
{
    SetCheckedAction(ModeInsertNode);
    mode = ModeInsertNode;
}

void NodeEditTool::actionDeleteNode_triggered(bool)
{
    SetCheckedAction(ModeDeleteNode);
    mode = ModeDeleteNode;
    NodeSelection* nodes = Nodes();
    // Two or more selected nodes are deleted as soon as the mode is chosen. With one or none, the
    // tool waits for a click on a node.
    if (nodes && nodes->size() > 1) DeleteSelectedNodes();
}

void NodeEditTool::actionDeleteLine_triggered(bool)
{
    SetCheckedAction(ModeDeleteLine);
    mode = ModeDeleteLine;
}

void NodeEditTool::actionMakeSmoothNode_triggered(bool)
{
    SetCheckedAction(ModeMakeSmooth);
    mode = ModeMakeSmooth;
}

void NodeEditTool::actionMakeCornerNode_triggered(bool)
{
    SetCheckedAction(ModeMakeCorner);
    mode = ModeMakeCorner;
}

void NodeEditTool::actionMakeCurve_triggered(bool)
{
    SetCheckedAction(ModeMakeCurve);
    mode = ModeMakeCurve;
}

void NodeEditTool::actionMakeLine_triggered(bool)
{
    SetCheckedAction(ModeMakeLine);
    mode = ModeMakeLine;
}

void NodeEditTool::actionBreakNode_triggered(bool)
{
    SetCheckedAction(ModeBreak);
    mode = ModeBreak;
}

void NodeEditTool::actionAlignSelection_triggered(bool)
{
    SetCheckedAction(ModeAlign);
    mode = ModeAlign;
}

// --- Hit tests -------------------------------------------------------------

bool NodeEditTool::FindNearestNode(const Point2& point, Shape* shape, NodeRef& best, float& bestSquared)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path) return false;
    // bestSquared goes in as the search radius and comes out as the best distance found, both
    // squared, so the root is needed for this quick rejection. Passing the same variable on to the
    // next shape means that shape has to be closer to win.
    if (!shape->GetBounds().ContainsNear(point, std::sqrt(bestSquared))) return false;
    const Matrix2 m = shape->GetWorldTransform();
    const QList<Vert>& V = path->verts();
    bool found = false;
    auto consider = [&](int vertex, int parts, const Point2& local) {
        const float d = (m.Map(local) - point).LengthSquared();
        // An equal distance does not replace the earlier find. As node positions are tried before
        // handles, a corner whose handles lie on the node is hit as a whole vertex.
        if (!(d < bestSquared)) return;
        bestSquared = d;
        const Vert& v = V[vertex];
        best.vertex = vertex;
        best.parts = parts;
        best.shape = shape;
        best.pos = v.pos;
        best.c0 = v.c0;
        best.c1 = v.c1;
        found = true;
    };
    for (int i = 0; i < V.size(); ++i)
        consider(i, NodeRef::WholeVertex, V[i].pos);
    // Handles count only where a curve uses them: c0 at its start vertex and c1 at its end vertex.
    for (const Prim& pr : path->prims()) {
        if (pr.type != Prim::Bezier || pr.p0 >= V.size() || pr.p1 >= V.size()) continue;
        consider(pr.p0, NodeRef::FirstControl, V[pr.p0].c0);
        consider(pr.p1, NodeRef::SecondControl, V[pr.p1].c1);
    }
    return found;
}

float NodeEditTool::ScanSelectedNodes(const Point2& point, float radiusSquared, NodeRef& hit) const
{
    // The radius is squared and in scene units, while the result is in pixels. The hit is left
    // untouched when nothing lies within the radius.
    float best = radiusSquared;
    bool found = false;
    for (Shape* s : SelectedShapes()) {
        if (!EditablePath(s)) continue;
        // The call has to come before found in the expression; the other way round, the first hit
        // would stop the remaining shapes from being searched.
        found = FindNearestNode(point, s, hit, best) || found;
    }
    return found ? std::sqrt(best) / PixelSize() : NoHit;
}

float NodeEditTool::FindNearestSegment(
    const Point2& point, SegmentHit& hit, float tolerancePixels, bool pathsOnly, bool groups) const
{
    // Starts as the search limit in scene units and ends as the distance of the best hit. The
    // return value stays in scene units, so callers divide by the pixel size, unlike with
    // ScanSelectedNodes.
    float tolerance = (tolerancePixels > 0 ? tolerancePixels : float(NodeMarkerSize())) * PixelSize();
    bool found = false;
    QList<Shape*> setAside;
    auto search = [&](Shape* s) {
        if (s->GetType() == ShapeType::Bitmap || s->IsHidden() || s->IsLocked()) return;
        if (pathsOnly && !IsPath(s)) return;
        PathShape* path = s->GetPath();
        if (!path || path->prims().isEmpty()) return;
        found = FindNearestPrimitive(point, s, hit, tolerance) || found;
    };
    for (Shape* s : SelectedShapes()) {
        if (!s) continue;
        if (s->GetType() == ShapeType::Group) {
            // Groups wait until the other selected shapes have been searched, and are left out
            // altogether unless the caller asks for them.
            if (groups) setAside.append(s);
            continue;
        }
        search(s);
    }
    // A std::function because the lambda calls itself for nested groups.
    std::function<void(GroupShape*)> descend = [&](GroupShape* g) {
        for (MinNode* n = g->Children.head; n; n = n->next) {
            auto* child = static_cast<Shape*>(n);
            if (child->GetType() == ShapeType::Group)
                descend(static_cast<GroupShape*>(child));
            else
                search(child);
        }
    };
    for (Shape* g : std::as_const(setAside))
        descend(static_cast<GroupShape*>(g));
    return found ? tolerance : NoHit;
}

Point2 NodeEditTool::HitWorldPosition(const NodeRef& hit) const
{
    // Uses the local positions copied into the hit, not the path's present vertices. The node
    // position is tested first, so a hit on the whole vertex gives the node and not one of its
    // handles.
    const Point2 local = (hit.parts & NodeRef::Position) ? hit.pos
        : (hit.parts & NodeRef::FirstControl)            ? hit.c0
                                                         : hit.c1;
    return hit.shape ? hit.shape->GetWorldTransform().Map(local) : local;
}

void NodeEditTool::RebuildHandles()
{
    // Emptied before the early returns, so with fewer than two valid nodes no old handle is left
    // to be grabbed.
    handles.clear();
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    const NodeSelection valid = ValidNodeReferences(window->Selection());
    if (valid.size() < 2) return;
    const Preferences& prefs = ToolPrefs();
    int flags = 0;
    if (prefs.ShowScaleHandles) flags |= HandleFlagScale;
    if (prefs.ShowRotateHandles) flags |= HandleFlagRotate;
    if (prefs.ShowShearHandles) flags |= HandleFlagShear;
    BuildHandleMarkers(SelectedNodesBounds(valid), flags, PixelSize(), prefs.mirrorX, prefs.mirrorY, handles);
}

void NodeEditTool::SelectNodesInRect(const Rect2& rect, NodeSelection& out) const
{
    for (Shape* s : SelectedShapes()) {
        if (!EditablePath(s)) continue;
        auto* path = static_cast<PathShape*>(s);
        const Matrix2 m = s->GetWorldTransform();
        const QList<Vert>& V = path->verts();
        // A node counts by its own position; handles inside the rectangle do not select it. Nodes
        // are appended without looking for ones already in the list.
        for (int i = 0; i < V.size(); ++i) {
            if (!rect.Contains(m.Map(V[i].pos))) continue;
            NodeRef n;
            n.vertex = i;
            n.parts = NodeRef::WholeVertex;
            n.shape = s;
            n.pos = V[i].pos;
            n.c0 = V[i].c0;
            n.c1 = V[i].c1;
            out.append(n);
        }
    }
}

void NodeEditTool::RefreshNodeSnapshots()
{
    // The member hides the free function of the same name, so the qualifier is needed to reach it.
    if (NodeSelection* nodes = Nodes()) ::RefreshNodeSnapshots(*nodes);
}

void NodeEditTool::DeselectNodesOf(Shape* shape, int vertex)
{
    NodeSelection* nodes = Nodes();
    if (!nodes || !IsPath(shape)) return;
    // Runs backwards so that a removal does not shift the entries still to be visited. A negative
    // vertex stands for all nodes of the shape.
    for (qsizetype i = nodes->size() - 1; i >= 0; --i) {
        const NodeRef& n = (*nodes)[i];
        if (n.shape == shape && (vertex < 0 || n.vertex == vertex)) nodes->removeAt(i);
    }
}

// --- Pending step ------------------------------------------------------------

void NodeEditTool::RevertPending()
{
    if (!pending) return;
    // The pending step is already applied to the shapes, so it must be undone before it is
    // dropped.
    pending->Undo();
    pending.reset();
}

void NodeEditTool::PushPending()
{
    // The history takes over ownership and pending becomes null, so a second call does nothing.
    if (pending) UndoManager::Instance().Push(pending.release());
}

// --- Press, release, double-click ----------------------------------------------

void NodeEditTool::MousePress(const Point2& point)
{
    dragKind = DragNone;
    // pressPoint may later move onto the exact position of the grabbed node, while rawPressPoint
    // keeps the place of the pointer.
    rawPressPoint = pressPoint = currentPoint = point;
    mouseDown = true;
    dragStarted = false;
    joinShape = nullptr;
    joinVertex = -1;
    axisConstrained = false;
    RevertPending();
    const Qt::KeyboardModifiers modifiers = Modifiers();
    const float px = PixelSize();
    const float T = float(NodeMarkerSize());
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    NodeSelection& nodes = window->Selection().nodeSelections;

    // Transform handles come before nodes and segments, but only in select mode. A plain marker
    // among them is not grabbed.
    if (mode == ModeSelect) {
        RebuildHandles();
        const int h = HitTestHandles(handles, point, px);
        if (h >= 0 && handles[h].kind != HandleMarker::Marker) {
            // The drag works from this copy of the nodes, so their stored positions are brought up
            // to date first.
            RefreshNodeSnapshots();
            handleNodes = ValidNodeReferences(window->Selection());
            handleBounds = SelectedNodesBounds(handleNodes);
            grabbedHandle = handles[h];
            statusText.clear();
            dragKind = DragHandle;
            ShapeContext::SetLiveEditInProgress(true);
            return;
        }
    }

    NodeRef node;
    // The search reaches 2T although a node counts as hit only up to T, because the segment test
    // below needs to know how near a node is. With T = 8, a node 6 pixels away is hit, one at 10
    // blocks the segment so that a band starts, and one at 14 lets the segment be taken.
    const float dn = ScanSelectedNodes(point, (2 * T * px) * (2 * T * px), node);
    SegmentHit segment;
    const float segmentMm = FindNearestSegment(point, segment, T, false, true);
    const float ds = segmentMm < NoHit ? segmentMm / px : NoHit;

    if (dn <= T) {
        switch (mode) {
        case ModeSelect: {
            const bool shift = modifiers & Qt::ShiftModifier;
            const bool ctrl = modifiers & Qt::ControlModifier;
            qsizetype at = -1;
            for (qsizetype i = 0; i < nodes.size(); ++i)
                if (nodes[i].SameNode(node)) at = i;
            // Pressing an unselected node drops the others. Pressing one that is already selected
            // keeps them, so the whole set can be dragged.
            if (!shift && !ctrl && at < 0) nodes.clear();
            if (ctrl) {
                if (at >= 0) {
                    nodes.removeAt(at);
                    window->Selection().nodeSelectionValid = false;
                } else {
                    nodes.append(node);
                    window->Selection().nodeSelectionValid = true;
                }
            } else {
                // Removing and appending again makes the pressed node the last in the list and
                // replaces its stored parts and positions with those of this hit.
                if (at >= 0) nodes.removeAt(at);
                nodes.append(node);
                window->Selection().nodeSelectionValid = true;
            }
            RefreshNodeSnapshots();
            // The drag is measured from the node and not from the pointer, so the few pixels
            // between them do not enter into it.
            pressPoint = currentPoint = HitWorldPosition(node);
            dragKind = DragNodes;
            ShapeContext::SetLiveEditInProgress(true);
            break;
        }
        case ModeDeleteNode:
            // The pressed node replaces the selection, so exactly this one is deleted.
            nodes = { node };
            DeleteSelectedNodes();
            break;
        case ModeMakeSmooth:
            SmoothNode(node);
            break;
        case ModeMakeCorner:
            MakeCornerNode(node);
            break;
        case ModeBreak:
            BreakAtNode(node);
            break;
        default:
            break;
        }
        return;
    }

    if (dn > 1.5f * T && ds < T) {
        Shape* s = segment.shape;
        const bool topLevelPath = IsPath(s) && !s->Parent;
        // Requires Ctrl with no other modifier. It works from any mode, as long as the press is on
        // a segment of a shape outside groups.
        if ((modifiers == Qt::ControlModifier || mode == ModeInsertNode) && s && !s->Parent) {
            InsertNodeAt(point);
            return;
        }
        // Tested before the path check below, because aligning does not edit the clicked shape as
        // a path and so also accepts group members and shapes of other types.
        if (mode == ModeAlign) {
            AlignSelectionToLine(segment, point);
            return;
        }
        if (!topLevelPath) return;
        switch (mode) {
        case ModeSelect:
            StartBend(segment);
            break;
        case ModeDeleteLine:
            DeleteLine(segment);
            break;
        case ModeMakeCurve:
            if (ConvertLineToCurve(static_cast<PathShape*>(s), segment.primitive, nullptr))
                postLaserEvent(LE_REDRAW);
            // Runs whether or not a line was converted, so in this mode a segment that is already
            // a curve can be bent straight away.
            StartBend(segment);
            break;
        case ModeMakeLine:
            MakeLine(segment);
            break;
        default:
            break;
        }
        return;
    }
    dragKind = DragBand;
}

void NodeEditTool::InsertNodeAt(Point2 point)
{
    Preferences& prefs = ToolPrefs();
    snap.Reset();
    Point2 snapped = point;
    // The snapped position replaces the point for the searches below, so the split is made where
    // the snapped point meets the outline.
    if (SnapPointWithFlags(snapped, prefs.GetObjSnapEnabled(), prefs.GetGridSnapEnabled(), nullptr, -1, -1,
            &snap, SnapFlagNoGroupMembers | SnapFlagSkipLocked, false))
        point = snapped;
    const float px = PixelSize();
    const float T = float(NodeMarkerSize());
    // The segment is searched again because snapping may have moved the point away from the one
    // that was pressed. The value shrinks with each closer hit.
    float tolerance = T * px;
    SegmentHit hit;
    bool found = false;
    for (Shape* s : SelectedShapes()) {
        if (!EditablePath(s) || static_cast<PathShape*>(s)->prims().isEmpty()) continue;
        found = FindNearestPrimitive(point, s, hit, tolerance) || found;
    }
    if (found && tolerance / px <= T && IsPath(hit.shape))
        UndoManager::Instance().Push(
            new UndoSplitPrimitive(static_cast<PathShape*>(hit.shape), hit.primitive, hit.t));
    // Looks for the node again after the split, so the same press goes on as a drag of the new
    // node. Without a split, an existing node within reach is picked up instead.
    NodeRef node;
    if (ScanSelectedNodes(point, (T * px) * (T * px), node) <= T) {
        ToolMainWindow* window = MainWindow();
        window->Selection().nodeSelections = { node };
        window->Selection().nodeSelectionValid = true;
        pressPoint = currentPoint = HitWorldPosition(node);
        dragKind = DragNodes;
        ShapeContext::SetLiveEditInProgress(true);
    }
}

void NodeEditTool::StartBend(const SegmentHit& hit)
{
    dragKind = DragBend;
    bendHit = hit;
    // The control point factors divide by t (1 - t); a grab right on a node
    // bends from just inside the segment.
    bendHit.t = std::clamp(hit.t, 0.001f, 0.999f);
    // Fixed at the press, so the share of both control points stays the same throughout the drag.
    bendWeight = BendWeight(bendHit.t);
    ShapeContext::SetLiveEditInProgress(true);
}

void NodeEditTool::MouseRelease(const Point2& point)
{
    ToolMainWindow* window = MainWindow();
    const float px = PixelSize();
    const Preferences& prefs = ToolPrefs();
    if (mouseDown && dragKind == DragBand && (pressPoint - point).Length() / px < prefs.DragSelThreshold) {
        // A band shorter than the drag threshold is a click.
        mouseDown = false;
    }
    if (mouseDown) {
        // Called while mouseDown is still set, so the drag takes in the release position before
        // its step is pushed.
        MouseMove(point);
        mouseDown = false;
        ShapeContext::SetLiveEditInProgress(false);
        switch (dragKind) {
        case DragNodes: {
            PathShape* target = IsPath(joinShape) ? static_cast<PathShape*>(joinShape) : nullptr;
            // TryJoin pushes the pending step itself, inside its own group; the other branch
            // pushes it alone.
            if (dragStarted && target && joinVertex >= 0 && joinVertex < target->verts().size())
                TryJoin();
            else
                PushPending();
            pending.reset();
            // Inserting leaves no node selected, so the next click starts afresh.
            if (mode == ModeInsertNode && window) {
                window->Selection().nodeSelections.clear();
                window->Selection().nodeSelectionValid = false;
            }
            break;
        }
        case DragBend:
            PushPending();
            break;
        case DragHandle:
            // A handle that ends exactly where it was pressed adds no undo step.
            if (currentPoint.x != pressPoint.x || currentPoint.y != pressPoint.y)
                PushPending();
            else
                RevertPending();
            handleNodes.clear();
            statusText.clear();
            break;
        case DragBand:
            if (window) {
                NodeSelection inside;
                SelectNodesInRect(Rect2::FromPoints(pressPoint, point), inside);
                NodeSelection& nodes = window->Selection().nodeSelections;
                // Shift adds to the selected nodes and skips those already present; otherwise the
                // nodes inside the band replace them, even when there are none.
                if (Modifiers() & Qt::ShiftModifier) {
                    for (const NodeRef& n : std::as_const(inside)) {
                        bool have = false;
                        for (const NodeRef& m : std::as_const(nodes))
                            have = have || m.SameNode(n);
                        if (!have) nodes.append(n);
                    }
                } else {
                    nodes = inside;
                }
                window->Selection().nodeSelectionValid = false;
            }
            break;
        default:
            break;
        }
    } else {
        ShapeContext::SetLiveEditInProgress(false);
        SelectByClick(point);
    }
    dragKind = DragNone;
    pending.reset();
    RefreshSelectionUi();
    redrawRequested = true;
}

void NodeEditTool::SelectByClick(const Point2& point)
{
    ToolMainWindow* window = MainWindow();
    Project* project = theApp.project;
    if (!window || !project) return;
    const Preferences& prefs = ToolPrefs();
    const float px = PixelSize();
    QList<Shape*> picked;
    // A short movement picks at the press point within the click tolerance, a longer one takes the
    // shapes in the rectangle.
    if ((point - pressPoint).Length() / px < prefs.DragSelThreshold)
        project->ShapesAtPoint(pressPoint, ToolPrefs().GetClickSelTolerance() * px, picked, false, true);
    else
        project->ShapesInRect(Rect2::FromPoints(pressPoint, point), picked, false);
    dragKind = DragNone;
    ShapeSelection& selection = window->Selection();
    const Qt::KeyboardModifiers m = Modifiers();
    const bool shift = m & Qt::ShiftModifier;
    const bool ctrl = m & Qt::ControlModifier;
    if (!shift && !ctrl) {
        selection.nodeSelections.clear();
        selection.nodeSelectionValid = false;
        // A click on empty space drops the node selection but keeps the shapes selected, and
        // picking the same shapes again adds no undo step.
        if (picked.isEmpty() || picked == selection.shapes) return;
        UndoManager::Instance().Push(new UndoChangeSelection(picked));
        return;
    }
    if (picked.isEmpty()) return;
    // With A and B selected and B and C picked, Ctrl gives A and C, Shift gives A, B and C, and
    // both together give A. A change that would leave no shape selected is not pushed.
    QList<Shape*> copy = selection.shapes;
    if (ctrl && !shift) {
        for (Shape* s : std::as_const(picked)) {
            if (copy.removeOne(s)) {
                if (IsPath(s)) selection.DropNodeSelections(s);
            } else {
                copy.append(s);
            }
        }
        if (!copy.isEmpty()) UndoManager::Instance().Push(new UndoChangeSelection(copy));
    } else if (ctrl && shift) {
        bool removed = false;
        for (Shape* s : std::as_const(picked)) {
            if (copy.removeOne(s)) {
                removed = true;
                selection.DropNodeSelections(s);
            }
        }
        if (removed && !copy.isEmpty()) UndoManager::Instance().Push(new UndoChangeSelection(copy));
    } else {
        bool added = false;
        for (Shape* s : std::as_const(picked)) {
            if (copy.contains(s)) continue;
            copy.append(s);
            added = true;
        }
        if (added) UndoManager::Instance().Push(new UndoChangeSelection(copy));
    }
}

void NodeEditTool::TryJoin()
{
    ToolMainWindow* window = MainWindow();
    auto* target = static_cast<PathShape*>(joinShape);
    const Point2 targetPos = target->GetWorldTransform().Map(target->verts()[joinVertex].pos);
    UndoManager& history = UndoManager::Instance();
    // The node move and the join form one group, so a single undo takes back both.
    history.BeginGroup();
    history.SetGroupName(QCoreApplication::translate("NodeEditTool", "Edit Vertices"));
    // The move is pushed before the search below, which compares the positions the dragged nodes
    // have now.
    PushPending();
    NodeSelection& nodes = window->Selection().nodeSelections;
    PathShape* dragged = nullptr;
    for (const NodeRef& n : std::as_const(nodes)) {
        if (!IsPath(n.shape) || n.shape->GetFirstOperation() != target->GetFirstOperation()) continue;
        auto* path = static_cast<PathShape*>(n.shape);
        if (n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        const Point2 p = path->GetWorldTransform().Map(path->verts()[n.vertex].pos);
        // Both points are in world coordinates. The dragged node counts as lying on the target
        // when they are at most 0.005 apart.
        if ((p - targetPos).Length() <= 0.005f) {
            dragged = path;
            break;
        }
    }
    // No dragged node lies on the target, so the group ends with the move alone.
    if (!dragged) {
        history.EndGroup();
        return;
    }
    // Closing or joining can renumber the vertices, so the node references are dropped first.
    nodes.clear();
    window->Selection().nodeSelectionValid = false;
    // Both nodes belong to one path, so it is closed rather than joined with another. A step that
    // changed nothing is deleted here, as the history has not taken it over.
    if (dragged == target) {
        auto* close = new UndoClosePath(target, 0.006f);
        if (close->ChangedPath())
            history.Push(close);
        else
            delete close;
        history.EndGroup();
        return;
    }
    // Join gives a new path or null. On null both originals stay and the move is kept; otherwise
    // the new path goes onto the dragged path's layer, becomes the selection and replaces them.
    if (PathShape* joined = dragged->Join(target, 0.0025f, 0.0025f)) {
        joined->SetLayer(dragged->GetLayer());
        history.Push(new UndoChangeSelection(joined));
        history.Push(new UndoAddNewShapes(QList<Shape*> { joined }, nullptr, false));
        history.Push(new UndoDeleteShapes(QList<Shape*> { dragged, target }, false));
    }
    history.EndGroup();
}

bool NodeEditTool::DoubleClick(const Point2& point)
{
    // Unless simple mode is on, a shape that is not yet a path is converted first, using the same
    // distance limits as MousePress. The press that follows then works on its nodes.
    if (!ToolPrefs().SimpleMode) {
        const float px = PixelSize();
        const float T = float(NodeMarkerSize());
        NodeRef node;
        const float dn = ScanSelectedNodes(point, (2 * T * px) * (2 * T * px), node);
        SegmentHit segment;
        const float segmentMm = FindNearestSegment(point, segment, T, false, true);
        const float ds = segmentMm < NoHit ? segmentMm / px : NoHit;
        Shape* candidate = nullptr;
        if (dn <= T)
            candidate = node.shape;
        else if (dn > 1.5f * T && ds < T)
            candidate = segment.shape;
        if (candidate && !IsPath(candidate)) UndoManager::Instance().Push(new UndoConvertToPath(candidate));
    }
    MousePress(point);
    return true;
}

bool NodeEditTool::Cancel()
{
    ToolMainWindow* window = MainWindow();
    // False tells the caller that there was no node selection to cancel.
    if (!window || window->Selection().nodeSelections.isEmpty()) return false;
    window->Selection().nodeSelections.clear();
    window->Selection().nodeSelectionValid = false;
    RefreshSelectionUi();
    return true;
}

void NodeEditTool::UndoApplied()
{
    // An undo may change the vertices that the selected nodes refer to, so they are dropped unless
    // the step is marked as keeping the tool's state.
    if (!UndoManager::Instance().lastKeepsToolState) Cancel();
}

bool NodeEditTool::IsBusy()
{
    return mouseDown;
}

bool NodeEditTool::AllowSelectionActions()
{
    return !mouseDown;
}

bool NodeEditTool::StatusText(QString& text, bool& replace)
{
    replace = false;
    // MousePress clears the text when a handle is grabbed, so nothing is shown until the drag has
    // set a new one.
    if (!mouseDown || dragKind != DragHandle || statusText.isEmpty()) return false;
    text = statusText;
    return true;
}
