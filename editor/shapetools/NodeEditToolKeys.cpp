// The node tool's keys, which act at the pointer whatever the mode: the
// node and segment operations, extending an open end to the next crossing,
// trimming a segment and nudging the selected nodes.
#include "editor/shapetools/NodeEditTool.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/LineIntersections.h"
#include "editor/NodeTransforms.h"
#include "editor/RotateKeys.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "geometry/TrimSearch.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeCommands.h"
#include "undo/path/UndoDeleteVertex.h"
#include "undo/path/UndoEditVerts.h"
#include "undo/path/UndoSplitPrimitive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QtDebug>

#include <cmath>

namespace {

// Pick distance in pixels for the keys C, I, L and M. For E it is the distance up to which a node
// wins over a segment.
constexpr float KeyPixels = 4.0f;
// Counted in the path's own units, because the ray is laid out before the world transform: for a
// path scaled by 2 it covers 20000 scene units.
constexpr float RayLength = 10000.0f;

// Gives null for a null shape and for a shape of another type, even one that offers an outline
// through GetPath. Nudge and ExtendPathEnd leave such shapes alone.
PathShape* AsPath(Shape* s)
{
    return s && s->GetType() == ShapeType::Path ? static_cast<PathShape*>(s) : nullptr;
}

} // namespace

// Returns true for a key that belongs to the tool even when nothing was near enough to act on, so
// the key still counts as handled. The rotate keys get the first chance and return before the
// refresh at the end.
bool NodeEditTool::KeyPress(QKeyEvent* event)
{
    ToolMainWindow* window = MainWindow();
    if (!event) return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (HandleRotateKeys(event, modifiers, window)) return true;
    const float T = float(NodeMarkerSize());
    const float px = PixelSize();
    const Point2 at = hoverPoint;
    // The scan takes a squared radius in scene units, two marker sizes wide: with T = 6 and px =
    // 0.5 it is passed 36. The thresholds in the cases below then narrow the pick.
    auto nearestNode = [&](NodeRef& hit) { return ScanSelectedNodes(at, (2 * T * px) * (2 * T * px), hit); };
    // Turns the scene distance into pixels so that the cases can compare it with T or KeyPixels. A
    // miss is a huge value and is handed on unscaled; it fails those comparisons.
    auto nearestSegment = [&](SegmentHit& hit, bool groups) {
        const float d = FindNearestSegment(at, hit, T, true, groups);
        return d < 1e25f ? d / px : d;
    };

    NodeRef node;
    SegmentHit segment;
    switch (event->key()) {
    case Qt::Key_A:
        // Compared in scene units, hence T * px; the cases that use nearestSegment make the same
        // test in pixels.
        if (FindNearestSegment(at, segment, T, false, true) < T * px) AlignSelectionToLine(segment, at);
        break;
    case Qt::Key_B:
        if (nearestNode(node) < T) BreakAtNode(node);
        break;
    case Qt::Key_C:
        if (nearestNode(node) <= KeyPixels) MakeCornerNode(node);
        break;
    case Qt::Key_D:
        // Selected nodes take precedence wherever the pointer is. Only without a node selection
        // does the key look under the pointer, for a node first and then for a segment.
        if (window && !window->Selection().nodeSelections.isEmpty()) {
            DeleteSelectedNodes();
        } else if (nearestNode(node) < T) {
            PathShape* path = AsPath(node.shape);
            UndoManager::Instance().Push(new UndoDeleteVertex(path, node.vertex, path->StartV));
            DeselectNodesOf(path, -1);
        } else if (nearestSegment(segment, false) < T) {
            DeleteLine(segment);
        }
        break;
    case Qt::Key_E:
        ExtendAtPointer();
        break;
    case Qt::Key_I:
    case Qt::Key_M:
        if (nearestSegment(segment, false) <= KeyPixels) {
            PathShape* path = AsPath(segment.shape);
            // Node references hold vertex indices, and the split changes the path's vertices, so
            // the path's references are dropped before it.
            DeselectNodesOf(path, -1);
            const float t = event->key() == Qt::Key_M ? 0.5f : segment.t;
            UndoManager::Instance().Push(new UndoSplitPrimitive(path, segment.primitive, t));
        }
        break;
    case Qt::Key_L:
        if (nearestSegment(segment, false) <= KeyPixels) MakeLine(segment);
        break;
    case Qt::Key_S:
        if (nearestNode(node) < T)
            SmoothNode(node);
        else if (nearestSegment(segment, false) < T)
            ConvertSegmentToCurve(segment);
        break;
    case Qt::Key_T:
        if (nearestSegment(segment, false) < T) TrimSegmentAt(segment);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The arrows are consumed even when no node is selected; Nudge then returns without an
        // edit.
        Nudge(event->key());
        break;
    default:
        return false;
    }
    RefreshSelectionUi();
    redrawRequested = true;
    return true;
}

// Moves the selected nodes and control points by one step as a single undo entry. The new
// positions are computed from the snapshots in the node references, which are refreshed first so
// that they match the current vertices.
void NodeEditTool::Nudge(int key)
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    NodeSelection& nodes = window->Selection().nodeSelections;
    if (nodes.isEmpty()) return;
    const Preferences& prefs = ToolPrefs();
    const Qt::KeyboardModifiers m = Modifiers();
    const bool ctrl = m & Qt::ControlModifier;
    const bool shift = m & Qt::ShiftModifier;
    float step = prefs.NormalMoveIncrement;
    // Both modifiers together give the finest control: a Ctrl increment of 1 becomes 0.1.
    if (ctrl && shift)
        step = prefs.ControlMoveIncrement / 10.0f;
    else if (ctrl)
        step = prefs.ControlMoveIncrement;
    else if (shift)
        step = prefs.ShiftMoveIncrement;
    Point2 dir;
    switch (key) {
    case Qt::Key_Left:
        dir = Point2(-1, 0);
        break;
    case Qt::Key_Up:
        dir = Point2(0, 1);
        break;
    case Qt::Key_Right:
        dir = Point2(1, 0);
        break;
    default:
        dir = Point2(0, -1);
        break;
    }
    // The arrows follow the mirrored axes: with mirrorX set, Left steps towards positive x.
    if (prefs.mirrorX) dir.x = -dir.x;
    if (prefs.mirrorY) dir.y = -dir.y;
    const Point2 offset = dir * step;
    ::RefreshNodeSnapshots(nodes);
    QList<VertEdit> edits;
    for (const NodeRef& n : std::as_const(nodes)) {
        PathShape* path = AsPath(n.shape);
        // A reference may carry an index that no longer fits the path; it is skipped and the other
        // nodes still move.
        if (!path || n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        Matrix2 inverse = n.shape->GetWorldTransform().Inverted();
        // The offset is a direction, so only scale and rotation may act on it. For a path scaled
        // by 2 and placed at x = 100, an offset of 1 becomes 0.5 locally; with the translation
        // kept it would become -49.5 and the node would jump.
        inverse.dx = inverse.dy = 0.0f;
        const Point2 d = inverse.Map(offset);
        Vert v = path->verts()[n.vertex];
        // Moving the position carries both control points along, so the curve keeps its handles. A
        // selected control point moves by itself only when the position is not selected.
        if (n.parts & NodeRef::Position) {
            v.pos = n.pos + d;
            v.c0 = n.c0 + d;
            v.c1 = n.c1 + d;
        } else if (n.parts & NodeRef::FirstControl) {
            v.c0 = n.c0 + d;
            // On a node with flags set the other control point is turned to stay opposite while
            // keeping its own length. With pos (0, 0), c0 moved to (3, 4) and c1 at distance 10,
            // c1 becomes (-6, -8).
            if (v.flags) v.c1 = v.pos + (v.pos - v.c0).Normalized() * (v.pos - v.c1).Length();
        } else if (n.parts & NodeRef::SecondControl) {
            v.c1 = n.c1 + d;
            if (v.flags) v.c0 = v.pos + (v.pos - v.c1).Normalized() * (v.pos - v.c0).Length();
        }
        edits.append({ v, n.vertex, path });
    }
    // An empty list is not pushed, so a nudge that moved nothing leaves no undo entry.
    if (!edits.isEmpty()) UndoManager::Instance().Push(new UndoEditVerts(edits));
}

// Picks the end or ends to extend and gathers their steps, which are then pushed together under
// one name. If the nearest pick within KeyPixels is only a control point, nothing happens and no
// segment is tried.
void NodeEditTool::ExtendAtPointer()
{
    const float T = float(NodeMarkerSize());
    const float px = PixelSize();
    QList<UndoNode*> steps;
    NodeRef node;
    const float dn = ScanSelectedNodes(hoverPoint, (2 * T * px) * (2 * T * px), node);
    if (dn > KeyPixels) {
        SegmentHit segment;
        if (FindNearestSegment(hoverPoint, segment, T, true, false) < 1e25f) {
            auto* path = static_cast<PathShape*>(segment.shape);
            // Taken by value, since extending the first end can replace the path before p1 is
            // read.
            const Prim pr = path->prims()[segment.primitive];
            NodeRef end;
            end.shape = path;
            end.parts = NodeRef::WholeVertex;
            // The two ranges overlap, so the pointer's place on the segment chooses the ends: t =
            // 0.2 tries p0, t = 0.9 tries p1 and t = 0.5 tries both. Ends joined to another
            // segment are turned down in ExtendPathEnd.
            if (segment.t >= 0.0f && segment.t < 0.7f) {
                end.vertex = pr.p0;
                ExtendPathEnd(end, steps);
            }
            // A curve's end is extended in a replacement shape; the source's
            // other end is then no longer in the drawing.
            if (segment.t > 0.3f && segment.t <= 1.0f
                && (steps.isEmpty() || theApp.project->HasShape(path))) {
                end.vertex = pr.p1;
                ExtendPathEnd(end, steps);
            }
        }
    } else if (node.parts & NodeRef::Position) {
        ExtendPathEnd(node, steps);
    }
    if (!steps.isEmpty()) PushNamedSteps(QCoreApplication::translate("NodeEditTool", "Extend Path"), steps);
}

// Sends a ray outwards from an open end and takes the nearest crossing with a shape on the page. A
// line has its end vertex moved there; a curve gets a straight segment added in a replacement
// shape. Without a crossing, steps stays as it was.
void NodeEditTool::ExtendPathEnd(const NodeRef& node, QList<UndoNode*>& steps)
{
    PathShape* path = AsPath(node.shape);
    Project* project = theApp.project;
    if (!path || !project) return;
    const int v = node.vertex;
    const QList<Prim>& P = path->prims();
    const QList<Vert>& V = path->verts();
    // Only a vertex used once is an open end. Moving a shared one would also bend the neighbouring
    // segment.
    if (v < 0 || v >= V.size() || path->CountVertexUses(v) != 1) return;
    int k = -1;
    for (int i = 0; i < P.size(); ++i)
        if (P[i].p0 == v || P[i].p1 == v) k = i;
    if (k < 0) {
        if (DebugLogEnabled.load(std::memory_order_relaxed)) qDebug() << "Invalid vert!";
        return;
    }
    const Prim& pr = P[k];
    const Point2 pos = V[v].pos;
    Point2 from;
    if (pr.type == Prim::Bezier) {
        // The end at p1 is shaped by its c1 and the end at p0 by its c0, so the line from that
        // control point to the node is the curve's tangent.
        from = pr.p1 == v ? V[v].c1 : V[v].c0;
        // A retracted control point gives no direction; the chord does.
        if ((pos - from).Length() < 1e-6f) from = V[pr.p1 == v ? pr.p0 : pr.p1].pos;
    } else {
        from = V[pr.p1 == v ? pr.p0 : pr.p1].pos;
    }
    const Point2 dir = (pos - from).Normalized();
    // A unit direction has a squared length of 1 and passes; a zero direction is stopped, as it
    // would give a ray without length.
    if (dir.LengthSquared() < 0.5f) return;
    const Matrix2 world = path->GetWorldTransform();
    const Point2 start = world.Map(pos);
    const Point2 end = world.Map(pos + dir * RayLength);

    QList<Shape*> page;
    project->ListCurrentPageShapes(page, false);
    // The ray is dressed up as a path with a single line, so the trim search can intersect it like
    // any shape. That line is primitive 0, which is why the crossings are read from table entry 0.
    PathShape ray;
    ray.AddVert(start);
    ray.AddVert(end);
    ray.AddPrim(Prim::Line, 0, 1);
    ray.InvalidateAll();
    TrimSearch search;
    search.tolerance = 0.05f;
    TrimCrossingTable table;
    const Rect2 rayBox = Rect2::FromPoints(start, end);
    for (Shape* s : std::as_const(page)) {
        // Tests the ray itself, not its box, against the bounds: the box of a long diagonal ray
        // would let in far more shapes.
        if (!s->GetPath() || !SegmentIntersectsRect(start, end, s->GetBounds())) continue;
        search.CrossingsWithShape(s, s, &ray, 0, rayBox, table);
    }
    // Crossings on the ray lie between 0 and 1, so 2.0 stands for none found.
    double best = 2.0;
    Point2 crossing;
    for (const TrimCrossing& c : table.value(0)) {
        // The path being extended is not filtered out of the page, so its own end may show up at t
        // near 0. The limit drops crossings within 0.1 units of the start; of t = 0, 0.02 and 0.4
        // the crossing at 0.02 wins, 200 units away.
        if (c.t > 0.00001 && c.t < best) {
            best = c.t;
            crossing = c.point;
        }
    }
    if (best > 1.0) {
        if (!table.value(0).isEmpty() && DebugLogEnabled.load(std::memory_order_relaxed))
            qDebug() << "t should always be > 0 !";
        postLaserEvent(LE_REDRAW);
        return;
    }
    const Point2 local = world.Inverted().Map(crossing);
    if (pr.type != Prim::Bezier) {
        Vert moved = V[v];
        moved.pos = local;
        steps.append(new UndoEditVerts({ { moved, v, path } }));
    } else {
        // Moving the end of a curve would change its shape, so the curve is left as it is and a
        // line is appended to a clone.
        auto* copy = static_cast<PathShape*>(path->Clone(nullptr));
        QList<Vert>& CV = copy->Verts.list;
        QList<Prim>& CP = copy->Prims.list;
        const Vert added(local);
        // The new vertex goes to the front, so the indices all move up by one: segments (0, 1) and
        // (1, 2) become (1, 2) and (2, 3), with the line (0, 1) before them.
        if (v == 0) {
            CV.insert(0, added);
            for (Prim& p : CP) {
                ++p.p0;
                ++p.p1;
            }
            CP.insert(0, Prim { Prim::Line, 0, 1 });
        } else if (pr.p0 == v) {
            CV.insert(v + 1, added);
            for (Prim& p : CP) {
                // Only indices above v move up; v itself stays, and the new line joins it to the
                // inserted vertex.
                if (p.p0 > v) ++p.p0;
                if (p.p1 > v) ++p.p1;
            }
            CP.insert(k + 1, Prim { Prim::Line, v, v + 1 });
        } else {
            CV.append(added);
            CP.append(Prim { Prim::Line, v, int(CV.size()) - 1 });
        }
        copy->Normalize(nullptr);
        copy->InvalidateAll();
        copy->GeometryChanged();
        QList<Shape*> selection;
        // The selection is read before the delete step is created, and the copy takes the place of
        // the path in it.
        for (Shape* s : SelectedShapes())
            if (s != path) selection.append(s);
        selection.append(copy);
        steps.append(new UndoAddNewShapes(QList<Shape*> { copy }, nullptr, false));
        steps.append(new UndoDeleteShapes(QList<Shape*> { path }, false));
        // Comes after the add step, because the new selection refers to the copy.
        steps.append(new UndoChangeSelection(selection));
    }
    postLaserEvent(LE_REDRAW);
}

// Find works out what to cut, and only when it succeeds does Apply change the page through the
// undo commands. The timer serves the debug log alone.
void NodeEditTool::TrimSegmentAt(const SegmentHit& hit)
{
    Project* project = theApp.project;
    if (!project || !hit.shape) return;
    QElapsedTimer timer;
    timer.start();
    TrimSearch search;
    search.tolerance = 0.05f;
    // Lets the search ask for the shapes near a rectangle, so it need not know the project.
    search.shapesInRect = [project](const Rect2& r) {
        QList<Shape*> out;
        project->ShapesCrossingRect(r, out, false);
        return out;
    };
    if (search.Find(hit.shape, hit.primitive, hit.t)) {
        QList<Shape*> page;
        project->ListCurrentPageShapes(page, false);
        UndoShapeCommands undo(UndoManager::Instance());
        search.Apply(false, false, undo, page, nullptr, {});
    }
    if (DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug().noquote() << QStringLiteral("Trim: %1 ms").arg(timer.elapsed());
}
