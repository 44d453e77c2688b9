// The node tool's edits of paths: deleting nodes and segments, smooth and
// corner nodes, lines and curves, breaking a path and aligning the selection
// to a segment.
#include "editor/shapetools/NodeEditTool.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/NodeTransforms.h"
#include "editor/ToolHelpers.h"
#include "editor/ToolMainWindow.h"
#include "shapes/PathShape.h"
#include "undo/UndoAddNewShapes.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoDeleteShapes.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoRotateShapes.h"
#include "undo/path/UndoBreakPath.h"
#include "undo/path/UndoDeletePrim.h"
#include "undo/path/UndoDeleteVertex.h"
#include "undo/path/UndoEditPrims.h"
#include "undo/path/UndoEditVerts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Applies edits to a path's vertices and primitives through the undo history. Methods that take a
// hit check its shape and index first, then change copies of the affected Vert or Prim values and
// push steps that carry those copies. Where an open path has to become two, CopyWithPrims builds
// the pieces and ReplaceByPieces swaps them for the original in a single group. Deleting, and
// splitting an open path, also drop the path's node references, which hold plain vertex indices
// that would no longer fit.
PathShape* AsPath(Shape* s)
{
    return s && s->GetType() == ShapeType::Path ? static_cast<PathShape*>(s) : nullptr;
}

// The first primitive of a path's chain: the first whose start is not the
// end of the primitive before it, cyclically; 0 for a loop.
int FirstChainPrim(const PathShape& path)
{
    // A closed square 0-1, 1-2, 2-3, 3-0 has no gap, so the loop falls through to 0. An open chain
    // stored as 2-3, 0-1, 1-2 gives 1, because primitive 1 starts at vertex 0 while primitive 0
    // ends at 3.
    const QList<Prim>& P = path.prims();
    const qsizetype n = P.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative; for i = 0 this is the last primitive.
        const Prim& before = P[(i + n - 1) % n];
        if (P[i].p0 != before.p1) return int(i);
    }
    return 0;
}

// A copy of the path holding only the primitives the predicate keeps,
// compacted; null when none is kept.
PathShape* CopyWithPrims(const PathShape& path, const std::function<bool(int)>& keep)
{
    QList<Prim> kept;
    for (int i = 0; i < path.prims().size(); ++i)
        if (keep(i)) kept.append(path.prims()[i]);
    if (kept.isEmpty()) return nullptr;
    auto* copy = static_cast<PathShape*>(path.Clone(nullptr));
    // The clone's start vertex belongs to the full path, so it is reset before Normalize works on
    // the shorter primitive list. The caller owns the returned copy.
    copy->StartV = -1;
    copy->Prims.list = kept;
    copy->Normalize(nullptr);
    copy->InvalidateAll();
    copy->Rebuild();
    return copy;
}

// The selection with the shape's place taken by the replacements.
QList<Shape*> SelectionReplacing(
    const QList<Shape*>& selection, Shape* old, const QList<Shape*>& replacements)
{
    // With a selection of A, old, B and the pieces X, Y the result is A, X, Y, B. If old was not
    // selected, the pieces go to the end, so they end up selected either way.
    QList<Shape*> out;
    for (Shape* s : selection) {
        if (s == old)
            out.append(replacements);
        else
            out.append(s);
    }
    if (!selection.contains(old)) out.append(replacements);
    return out;
}

// Replaces the path by the pieces as one named group.
void ReplaceByPieces(
    PathShape* path, const QList<Shape*>& pieces, const QList<Shape*>& selection, const QString& name)
{
    // The selection moves to the pieces before the path is deleted, so it does not refer to a
    // shape that has left the document. The pieces must not be null.
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(name);
    history.Push(new UndoAddNewShapes(pieces, nullptr, false));
    history.Push(new UndoChangeSelection(SelectionReplacing(selection, path, pieces)));
    history.Push(new UndoDeleteShapes(QList<Shape*> { path }, false));
    history.EndGroup();
}

} // namespace

void NodeEditTool::DeleteSelectedNodes()
{
    ToolMainWindow* window = MainWindow();
    if (!window) return;
    NodeSelection& nodes = window->Selection().nodeSelections;
    QList<NodeRecord> order;
    for (const NodeRef& n : std::as_const(nodes))
        if (AsPath(n.shape)) order.append({ n.shape, n.vertex });
    // Vertices are deleted by index, so the order of the deletions matters. The stable sort leaves
    // records that compare equal in the order they were selected.
    std::stable_sort(order.begin(), order.end(), NodeDeletionOrder);
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    for (const NodeRecord& r : std::as_const(order)) {
        PathShape* path = AsPath(r.shape);
        // The range is tested against the path as it stands at this turn of the loop, after the
        // deletions already pushed, and not as it was when the nodes were selected.
        if (r.node < 0 || r.node >= path->verts().size()) continue;
        history.Push(new UndoDeleteVertex(path, r.node, path->StartV));
    }
    history.EndGroup();
    nodes.clear();
    window->Selection().nodeSelectionValid = false;
    RefreshSelectionUi();
}

void NodeEditTool::DeleteLine(const SegmentHit& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path) return;
    const int n = int(path->prims().size());
    const int k = hit.primitive;
    if (k < 0 || k >= n) return;
    DeselectNodesOf(path, -1);
    // An inner primitive of an open path leaves two pieces: with five primitives and k = 2 they
    // hold 0-1 and 3-4. Excluding k = 0 and k = n - 1 ensures that neither piece is empty, so
    // CopyWithPrims cannot return null here. Otherwise one primitive is taken out of the path, or
    // the whole shape goes when it was the last one.
    if (!path->IsClosed() && k != 0 && k != n - 1) {
        PathShape* before = CopyWithPrims(*path, [k](int i) { return i < k; });
        PathShape* after = CopyWithPrims(*path, [k](int i) { return i > k; });
        ReplaceByPieces(path, { before, after }, SelectedShapes(),
            QCoreApplication::translate("NodeEditTool", "Delete line"));
    } else if (n != 1) {
        UndoManager::Instance().Push(new UndoDeletePrim(path, k, path->StartV));
    } else {
        UndoManager::Instance().Push(new UndoDeleteShapes(QList<Shape*> { path }, false));
    }
    RefreshSelectionUi();
}

void NodeEditTool::SmoothNode(const NodeRef& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path || !(hit.parts & NodeRef::Position)) return;
    const QList<Vert>& V = path->verts();
    const QList<Prim>& P = path->prims();
    const int v = hit.vertex;
    if (v < 0 || v >= V.size()) return;
    int in = -1, out = -1;
    // Takes the first primitive that ends at the node and the first that starts there. One that
    // begins and ends at the node itself has no neighbour to aim a handle at and is passed over.
    for (int i = 0; i < P.size(); ++i) {
        if (in < 0 && P[i].p1 == v && P[i].p0 != v) in = i;
        if (out < 0 && P[i].p0 == v && P[i].p1 != v) out = i;
    }
    QList<VertEdit> verts;
    QList<UndoEditPrims::Record> prims;
    const Point2 pos = V[v].pos;
    Vert node = V[v];
    // Turns a straight neighbour into a curve and puts its far handle 15% of the way towards the
    // node: from (0,0) to a node at (10,0) that is (1.5,0). A segment that is already a curve
    // keeps its far handle. A primitive uses c0 of its start vertex and c1 of its end vertex,
    // hence farIsStart.
    auto curveFrom = [&](int prim, int far, bool farIsStart) {
        if (P[prim].type != Prim::Line) return;
        Prim changed = P[prim];
        changed.type = Prim::Bezier;
        prims.append({ changed, prim, path });
        Vert f = V[far];
        const Point2 c = f.pos + (pos - f.pos) * 0.15f;
        if (farIsStart)
            f.c0 = c;
        else
            f.c1 = c;
        verts.append({ f, far, path });
    };
    if (in >= 0 && out >= 0) {
        const Point2 A = V[P[in].p0].pos;
        const Point2 B = V[P[out].p1].pos;
        // The tangent averages the directions of both sides, and the two handles lie on it in
        // opposite directions, each 35% as long as its own segment. For A (0,0), the node at
        // (10,0) and B (10,10), u is about (-0.71,-0.71), so c0 becomes about (12.5,2.5) and c1
        // about (7.5,-2.5).
        const Point2 u = ((pos - B).Normalized() + (A - pos).Normalized()).Normalized();
        node.c0 = pos - u * ((pos - B).Length() * 0.35f);
        node.c1 = pos + u * ((A - pos).Length() * 0.35f);
        node.flags = 1;
        verts.append({ node, v, path });
        curveFrom(in, P[in].p0, true);
        curveFrom(out, P[out].p1, false);
    } else if (in >= 0) {
        const Point2 A = V[P[in].p0].pos;
        // An end node has one neighbour, so its handle points straight at it and the node is not
        // flagged smooth, there being no second handle to keep in line.
        node.c1 = pos + (A - pos).Normalized() * ((A - pos).Length() * 0.35f);
        node.flags = 0;
        verts.append({ node, v, path });
        curveFrom(in, P[in].p0, true);
    } else if (out >= 0) {
        const Point2 B = V[P[out].p1].pos;
        node.c0 = pos - (pos - B).Normalized() * ((pos - B).Length() * 0.35f);
        node.flags = 0;
        verts.append({ node, v, path });
        curveFrom(out, P[out].p1, false);
    }
    if (!verts.isEmpty()) {
        QList<UndoNode*> steps { new UndoEditVerts(verts) };
        if (!prims.isEmpty()) steps.append(new UndoEditPrims(prims));
        PushNamedSteps(QCoreApplication::translate("NodeEditTool", "Smooth Point"), steps);
        path->InvalidateAll();
        path->Rebuild();
    }
    postLaserEvent(LE_REDRAW);
}

void NodeEditTool::MakeCornerNode(const NodeRef& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path || !(hit.parts & NodeRef::Position)) return;
    if (hit.vertex < 0 || hit.vertex >= path->verts().size()) return;
    Vert v = path->verts()[hit.vertex];
    // Clearing the flag leaves both handles where they are, so the curve keeps its shape. A node
    // that is already a corner adds no undo step.
    if (v.flags != 0) {
        v.flags = 0;
        UndoManager::Instance().Push(new UndoEditVerts({ { v, hit.vertex, path } }));
    }
    postLaserEvent(LE_REDRAW);
}

// Both handles are placed on the line itself, a quarter in from each end, so the outline does not
// change: from (0,0) to (8,0) they are (2,0) and (6,0). With a group pointer nothing is pushed;
// the steps are handed back in an UndoGroup that the caller must push or delete. Without one they
// go to the history at once. It returns false, with a null group, for a bad index or an existing
// curve.
bool NodeEditTool::ConvertLineToCurve(PathShape* path, int primitive, UndoNode** group)
{
    if (group) *group = nullptr;
    if (!path || primitive < 0 || primitive >= path->prims().size()) return false;
    Prim pr = path->prims()[primitive];
    if (pr.type == Prim::Bezier) return false;
    Vert a = path->verts()[pr.p0];
    Vert b = path->verts()[pr.p1];
    const Point2 d = (b.pos - a.pos) * 0.25f;
    a.c0 = a.pos + d;
    b.c1 = b.pos - d;
    pr.type = Prim::Bezier;
    QList<VertEdit> verts { { a, pr.p0, path } };
    // When the primitive starts and ends at the same vertex, a and b are two copies of it. Two
    // edits would overwrite each other's handle, so both handles go into one.
    if (pr.p1 != pr.p0)
        verts.append({ b, pr.p1, path });
    else
        verts[0].value.c1 = b.c1;
    if (group) {
        auto* g = new UndoGroup(QCoreApplication::translate("NodeEditTool", "Edit Line"));
        g->children.InsertAfter(nullptr, new UndoEditPrims({ { pr, primitive, path } }));
        g->children.InsertAfter(nullptr, new UndoEditVerts(verts));
        *group = g;
        return true;
    }
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(QCoreApplication::translate("NodeEditTool", "Smooth Line"));
    history.Push(new UndoEditPrims({ { pr, primitive, path } }));
    history.Push(new UndoEditVerts(verts));
    history.EndGroup();
    return true;
}

bool NodeEditTool::ConvertSegmentToCurve(const SegmentHit& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path || !ConvertLineToCurve(path, hit.primitive, nullptr)) return false;
    postLaserEvent(LE_REDRAW);
    return true;
}

void NodeEditTool::MakeLine(const SegmentHit& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path || hit.primitive < 0 || hit.primitive >= path->prims().size()) return;
    Prim pr = path->prims()[hit.primitive];
    if (pr.type == Prim::Bezier) {
        // The vertices are not edited, so their handle positions stay stored in the path.
        pr.type = Prim::Line;
        UndoManager::Instance().Push(new UndoEditPrims({ { pr, hit.primitive, path } }));
    }
    postLaserEvent(LE_REDRAW);
}

void NodeEditTool::BreakAtNode(const NodeRef& hit)
{
    PathShape* path = AsPath(hit.shape);
    if (!path || hit.vertex < 0 || hit.vertex >= path->verts().size() || path->prims().isEmpty()) return;
    if (path->IsClosed()) {
        UndoManager::Instance().Push(new UndoBreakPath(path, hit.vertex));
        RefreshSelectionUi();
        return;
    }
    const int first = FirstChainPrim(*path);
    // Stays 0 when no primitive starts at the node, as at the last node of an open path.
    int b = 0;
    for (int i = 0; i < path->prims().size(); ++i) {
        if (path->prims()[i].p0 == hit.vertex) {
            b = i;
            break;
        }
    }
    // The cut lies between the chain's first primitive and the one starting at the node. With
    // primitives 2-3, 0-1, 1-2 and a break at vertex 2, first is 1 and b is 0, so inside holds 2-3
    // and outside holds 0-1 and 1-2.
    const int lo = std::min(first, b);
    const int hi = std::max(first, b);
    PathShape* outside = CopyWithPrims(*path, [lo, hi](int i) { return i < lo || i >= hi; });
    PathShape* inside = CopyWithPrims(*path, [lo, hi](int i) { return i >= lo && i < hi; });
    // At the path's first or last node one piece would be the whole path and
    // the other empty: there is nothing to break.
    if (!outside || !inside) {
        delete outside;
        delete inside;
        return;
    }
    // Done after the test above, so a break that is refused leaves the node selection as it was.
    DeselectNodesOf(path, -1);
    ReplaceByPieces(path, { outside, inside }, SelectedShapes(),
        QCoreApplication::translate("NodeEditTool", "Break Shape"));
    RefreshSelectionUi();
}

void NodeEditTool::AlignSelectionToLine(const SegmentHit& hit, const Point2& centre)
{
    Shape* shape = hit.shape;
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path || hit.primitive < 0 || hit.primitive >= path->prims().size()) return;
    const Prim& pr = path->prims()[hit.primitive];
    if (pr.type != Prim::Line) return;
    // The angle is measured between world positions, so a rotation in the shape's own transform
    // counts as well.
    const Matrix2 m = shape->GetWorldTransform();
    const Point2 d = m.Map(path->verts()[pr.p1].pos) - m.Map(path->verts()[pr.p0].pos);
    const float a = std::atan2(d.y, d.x) * 57.29578f;
    // Halves go away from zero; a line drawn at 67.5 degrees reads a hair
    // less in floats and still turns to 90.
    const float nearest = 45.0f * std::round(a / 45.0f + std::copysign(1e-5f, a));
    const QList<Shape*> selection = SelectedShapes();
    if (selection.isEmpty()) return;
    // The whole selection turns about the given centre, not just the clicked shape. A line at 50
    // degrees has 45 as its nearest multiple, so 5 degrees, about 0.087 radians, are passed.
    UndoManager::Instance().Push(new UndoRotateShapes(selection, (a - nearest) * 0.017453292f, centre));
}
