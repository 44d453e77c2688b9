/*
 * Turns a path round in place by reversing the primitives, swapping their ends and the handles of
 * each vertex, and renumbering the vertices. Nothing is recorded, because a second run restores
 * the first; the constructor performs the first run through Undo.
 */
#include "undo/path/UndoReversePath.h"

#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

#include <algorithm>

UndoReversePath::UndoReversePath(PathShape* path)
    : path(path)
{
    Undo();
}

QString UndoReversePath::DisplayName() const
{
    return QCoreApplication::translate("UndoReversePath", "Reverse path", "undo name for 'Reverse path'");
}

void UndoReversePath::Reverse()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const bool closed = P.size() >= 2 && P.last().p1 == P.first().p0;
    for (Vert& v : V)
        std::swap(v.c0, v.c1);
    std::reverse(P.begin(), P.end());
    for (Prim& p : P)
        std::swap(p.p0, p.p1);
    const int N = int(V.size());
    if (closed) {
        // Vertex k moves to N - k: of four vertices, 1 and 3 trade places while 0 and 2 stay.
        std::reverse(V.begin() + 1, V.end());
        for (Prim& p : P) {
            p.p0 = p.p0 == 0 ? 0 : N - p.p0;
            p.p1 = p.p1 == 0 ? 0 : N - p.p1;
        }
        if (path->StartV != 0 && path->StartV != -1) path->StartV = N - path->StartV;
    } else {
        // An open path mirrors completely, k to N - 1 - k, so its last vertex becomes 0.
        std::reverse(V.begin(), V.end());
        for (Prim& p : P) {
            p.p0 = N - 1 - p.p0;
            p.p1 = N - 1 - p.p1;
        }
        if (path->StartV != -1) path->StartV = N - 1 - path->StartV;
    }
    path->Direction = -path->Direction;
    PathStepRules::Changed(*path);
}

void UndoReversePath::Undo()
{
    Reverse();
}

void UndoReversePath::Redo()
{
    Reverse();
}
