/*
 * Builds the relieved path on a linked list of vertex nodes and flattens that into arrays, all in
 * the constructor. Undo and redo then only write the stored arrays from before or after. Rejected
 * input clears valid, and the path stays as it was.
 */
#include "undo/path/UndoTboneCorner.h"

#include "shapes/PathShape.h"
#include "shapes/VertList.h"
#include "undo/path/CornerArcs.h"

#include <QCoreApplication>

UndoTboneCorner::UndoTboneCorner(PathShape* path, int primitive, bool atEnd, const QList<Point2>& segments,
    bool addExtra, const Point2& extra)
    : path(path)
    , primitive(primitive)
    , atEnd(atEnd)
{
    primsBefore = path->Prims.list;
    vertsBefore = path->Verts.list;
    const int n = int(primsBefore.size());
    VertList list;
    bool closed = false;
    if (n == 0 || primitive < 0 || primitive >= n || segments.size() < 4 || !list.FromPath(*path, closed)) {
        valid = false;
        return;
    }
    QList<MinNode*> nodes;
    for (MinNode* node = list.head; node; node = node->next)
        nodes.append(node);
    // Nodes are numbered like the primitives that start at them. For the end of primitive 1 of
    // four, node 2 goes and the arc follows node 1; for its start, node 1 goes and the arc follows
    // node 0.
    const int doomed = atEnd ? (primitive + 1) % n : primitive;
    const int after = atEnd ? primitive : (primitive + n - 1) % n;
    if (doomed == after || doomed >= nodes.size() || after >= nodes.size()) {
        valid = false;
        return;
    }
    MinNode* anchor = nodes[after];
    delete list.Remove(nodes[doomed]);
    // In both cases the extra point ends up between the chosen primitive and the arc.
    if (addExtra && atEnd) anchor = NewVertNode(list, anchor, Vert(extra), Prim::Line);
    anchor = CornerArcs::InsertArcNodes(list, anchor, segments, 0, CornerArcs::SegmentCount(segments, 0));
    if (addExtra && !atEnd) NewVertNode(list, anchor, Vert(extra), Prim::Line);
    list.ToPathArrays(closed, primsAfter, vertsAfter);
    Redo();
}

QString UndoTboneCorner::DisplayName() const
{
    return QCoreApplication::translate("UndoTboneCorner", "T-bone corner");
}

void UndoTboneCorner::Redo()
{
    if (valid) CornerArcs::SetArrays(*path, primsAfter, vertsAfter);
}

void UndoTboneCorner::Undo()
{
    if (valid) CornerArcs::SetArrays(*path, primsBefore, vertsBefore);
}
