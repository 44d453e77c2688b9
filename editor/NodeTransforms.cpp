/*
 * Moves selected path nodes by a transform given in world coordinates and records the result as
 * undo steps. FlipSelection builds a mirror from the nodes' bounds and hands it to
 * TransformSelectedNodes, which refreshes the snapshots, turns them into vertex edits and pushes
 * those as one named group. The edits are computed from the snapshots, not from the live vertices,
 * so the snapshots must be current before TransformNodeRefs runs. Without editable nodes, a flip
 * scales whole shapes instead.
 */
#include "editor/NodeTransforms.h"

#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoScaleShapes.h"

namespace {

PathShape* PathOf(const NodeRef& n)
{
    if (!n.shape || n.shape->GetType() != ShapeType::Path) return nullptr;
    return static_cast<PathShape*>(n.shape);
}

} // namespace

Matrix2 ScaleAbout(const Point2& centre, const Point2& factors)
{
    // The translation centre - factor * centre keeps the centre fixed: with centre.x 10 and factor
    // -1 it is 20, so x = 10 stays at 10 and x = 12 goes to 8.
    return Matrix2(
        factors.x, 0.0f, 0.0f, factors.y, centre.x - factors.x * centre.x, centre.y - factors.y * centre.y);
}

Matrix2 RotateAbout(const Point2& centre, float radians)
{
    // The centre is brought to the origin first and put back last, since the turn itself is about
    // the origin.
    Matrix2 m(Point2(-centre.x, -centre.y));
    m.Rotate(radians);
    m.Translate(centre);
    return m;
}

Rect2 SelectedNodesBounds(const NodeSelection& nodes)
{
    Rect2 r;
    bool have = false;
    for (const NodeRef& n : nodes) {
        PathShape* path = PathOf(n);
        // A reference may outlive its vertex, so the index is checked against the path before it
        // is used.
        if (!path || n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        const Point2 p = n.shape->GetWorldTransform().Map(path->verts()[n.vertex].pos);
        if (have) {
            r.AddPoint(p);
        } else {
            // The first point replaces the default rectangle rather than being added to it, so
            // that only node positions count in the union.
            r = Rect2::FromPoint(p);
            have = true;
        }
    }
    return r;
}

void RefreshNodeSnapshots(NodeSelection& nodes)
{
    for (NodeRef& n : nodes) {
        PathShape* path = PathOf(n);
        if (!path || n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        const Vert& v = path->verts()[n.vertex];
        n.pos = v.pos;
        n.c0 = v.c0;
        n.c1 = v.c1;
    }
}

QList<VertEdit> TransformNodeRefs(const NodeSelection& nodes, const Matrix2& transform)
{
    QList<VertEdit> edits;
    edits.reserve(nodes.size());
    const Shape* lastShape = nullptr;
    Matrix2 local;
    for (const NodeRef& n : nodes) {
        PathShape* path = PathOf(n);
        if (!path || n.vertex < 0 || n.vertex >= path->verts().size()) continue;
        if (n.shape != lastShape) {
            const Matrix2 world = n.shape->GetWorldTransform();
            // Read from left to right: path to world, the transform, then back to the path's
            // coordinates, in which the snapshots are kept. It is worked out again only when the
            // shape differs from the previous reference's, so references grouped by shape cost one
            // inversion per path.
            local = world * transform * world.Inverted();
            lastShape = n.shape;
        }
        VertEdit e;
        // Positions come from the snapshot but flags from the live vertex, so calling this again
        // with the same snapshots does not add one transform to another.
        e.value = Vert(local.Map(n.pos), local.Map(n.c0), local.Map(n.c1), path->verts()[n.vertex].flags);
        e.index = n.vertex;
        e.path = path;
        edits.append(e);
    }
    return edits;
}

void PushNamedSteps(const QString& name, const QList<UndoNode*>& steps)
{
    if (steps.isEmpty()) return;
    // A group of one keeps the command's name in the history.
    auto* group = new UndoGroup(name);
    for (UndoNode* step : steps)
        group->children.InsertAfter(nullptr, step);
    UndoManager::Instance().Push(group);
}

bool TransformSelectedNodes(ShapeSelection& selection, const Matrix2& transform, const QString& stepName)
{
    RefreshNodeSnapshots(selection.nodeSelections);
    const NodeSelection valid = ValidNodeReferences(selection);
    if (valid.isEmpty()) return false;
    PushNamedSteps(stepName, { new UndoEditVerts(TransformNodeRefs(valid, transform)) });
    return true;
}

bool FlipSelection(ShapeSelection& selection, bool horizontal)
{
    const Point2 factors = horizontal ? Point2(-1.0f, 1.0f) : Point2(1.0f, -1.0f);
    const NodeSelection valid = ValidNodeReferences(selection);
    if (!valid.isEmpty()) {
        const Rect2 b = SelectedNodesBounds(valid);
        const Point2 centre(b.x + b.width / 2, b.y + b.height / 2);
        return TransformSelectedNodes(selection, ScaleAbout(centre, factors),
            horizontal ? QStringLiteral("Flip nodes horizontally") : QStringLiteral("Flip nodes vertically"));
    }
    QList<Shape*> unlocked;
    for (Shape* s : selection.shapes)
        if (s && !s->IsLocked()) unlocked.append(s);
    if (unlocked.isEmpty()) return false;
    // Locked shapes stay put yet still shift the centre: with an unlocked shape over x 0 to 10 and
    // a locked one over 20 to 30, the centre is 15 and the unlocked shape lands on 20 to 30.
    const Rect2 b = selection.GetBounds();
    UndoManager::Instance().Push(
        new UndoScaleShapes(unlocked, factors, Point2(b.x + b.width / 2, b.y + b.height / 2)));
    return true;
}
