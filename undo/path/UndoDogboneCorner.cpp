/*
 * Replaces a corner with a line, an arc of cubic segments and another line. When B directly
 * follows A in the list, the arrays are edited in place and undo takes the same ranges out again.
 * Otherwise the constructor works out the new arrays once through a node list, and undo and redo
 * just set whole arrays. Input found invalid leaves the path untouched, and both directions then
 * do nothing.
 */
#include "undo/path/UndoDogboneCorner.h"

#include "shapes/PathShape.h"
#include "shapes/VertList.h"
#include "undo/path/CornerArcs.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

UndoDogboneCorner::UndoDogboneCorner(PathShape* path, int primA, int primB, const QList<Point2>& points)
    : path(path)
    , primA(primA)
    , primB(primB)
    , points(points)
{
    const QList<Prim>& P = path->Prims.list;
    const int n = int(P.size());
    if (n == 0 || primA < 0 || primA >= n || primB < 0 || primB >= n || points.size() < 2) {
        valid = false;
        return;
    }
    consecutive = primB == (primA + 1) % n;
    if (consecutive) {
        corner = P[primA].p1;
        // Two points are the outer ends and the rest come in fours: ten points give two segments
        // and four added vertices, as the corner's own is reused.
        added = int(points.size() - 2) / 4 + 2;
        cornerCopy = path->Verts.list[corner];
        copyA = P[primA];
        copyB = P[primB];
        Redo();
        return;
    }
    primsBefore = P;
    vertsBefore = path->Verts.list;
    VertList list;
    bool closed = false;
    if (!list.FromPath(*path, closed) || list.count == 0) {
        valid = false;
        return;
    }
    // Node i holds primitive i's start: the nodes after A up to B's start go.
    QList<MinNode*> nodes;
    for (MinNode* node = list.head; node; node = node->next)
        nodes.append(node);
    QList<MinNode*> doomed;
    if (primB > primA) {
        // With A at 1 and B at 4, nodes 2, 3 and 4 go; node 1 stays, as it holds A's start.
        for (int i = primA + 1; i <= primB; ++i)
            doomed.append(nodes[i]);
    } else {
        // With six nodes, A at 4 and B at 1, nodes 5, 0 and 1 go, which leaves A's node as the
        // tail.
        for (int i = primA + 1; i < nodes.size(); ++i)
            doomed.append(nodes[i]);
        for (int i = 0; i <= primB; ++i)
            doomed.append(nodes[i]);
    }
    MinNode* anchor = nodes[primA];
    for (MinNode* node : std::as_const(doomed))
        delete list.Remove(node);
    if (primB < primA) anchor = list.tail;
    MinNode* at = NewVertNode(list, anchor, Vert(points.first()), Prim::Line);
    at = CornerArcs::InsertArcNodes(list, at, points, 1, int(points.size() - 2) / 4);
    NewVertNode(list, at, Vert(points.last()), Prim::Line);
    list.ToPathArrays(closed, primsAfter, vertsAfter);
    Redo();
}

QString UndoDogboneCorner::DisplayName() const
{
    return QCoreApplication::translate("UndoDogboneCorner", "Dogbone corner");
}

void UndoDogboneCorner::Redo()
{
    if (!valid) return;
    if (!consecutive) {
        CornerArcs::SetArrays(*path, primsAfter, vertsAfter);
        return;
    }
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const int h = corner;
    PathStepRules::ShiftFrom(P, h + 1, added);
    // Both are set before any insertion, while primA and primB are still valid positions.
    P[primA].p1 = h;
    P[primB].p0 = h + added;
    V[h] = Vert(points.first());
    V.insert(h + 1, Vert(points[1]));
    // With corner 3 and ten points, the new primitives 3-4, 4-5, 5-6 and 6-7 go in before B, which
    // starts at 7.
    int position = primB;
    P.insert(position++, Prim { Prim::Line, h, h + 1 });
    const int segments = added - 2;
    int vertex = h + 2;
    for (int s = 0; s < segments; ++s, ++vertex) {
        const int at = 1 + 4 * s;
        V[vertex - 1].c0 = points[at + 1];
        // Only joints between two segments are flagged, not the arc's outer ends.
        if (s > 0) V[vertex - 1].flags = 1;
        Vert end(points[at + 3]);
        end.c1 = points[at + 2];
        V.insert(vertex, end);
        P.insert(position++, Prim { Prim::Bezier, vertex - 1, vertex });
    }
    V.insert(vertex, Vert(points.last()));
    P.insert(position, Prim { Prim::Line, vertex - 1, vertex });
    path->UpdateBounds(path->Flags);
    PathStepRules::Changed(*path);
}

void UndoDogboneCorner::Undo()
{
    if (!valid) return;
    if (!consecutive) {
        CornerArcs::SetArrays(*path, primsBefore, vertsBefore);
        return;
    }
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const int h = corner;
    P.remove(primB, added);
    // Leaves B's start vertex at the corner's index, to be overwritten by the saved corner.
    V.remove(h, added);
    V[h] = cornerCopy;
    PathStepRules::ShiftFrom(P, h + 1, -added);
    // The copies carry the old indices, so they must follow the shift.
    P[primA] = copyA;
    P[primB] = copyB;
    path->UpdateBounds(path->Flags);
    PathStepRules::Changed(*path);
}
