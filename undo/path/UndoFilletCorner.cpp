/*
 * Rounds a corner by splicing one Bezier per four points into the path's arrays, and takes them
 * out again with saved copies of the corner vertex and its two primitives. The constructor applies
 * the step at once. If it rejects the primitive, corner stays -1, and undo and redo do nothing.
 */
#include "undo/path/UndoFilletCorner.h"

#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

UndoFilletCorner::UndoFilletCorner(PathShape* path, int primA, const QList<Point2>& segments)
    : path(path)
    , primA(primA)
    , segments(segments)
{
    const QList<Prim>& P = path->Prims.list;
    const int n = int(P.size());
    if (n == 0 || primA < 0 || primA >= n) return;
    primB = (primA + 1) % n;
    corner = P[primA].p1;
    added = int(segments.size()) / 4;
    cornerCopy = path->Verts.list[corner];
    copyA = P[primA];
    copyB = P[primB];
    Redo();
}

QString UndoFilletCorner::DisplayName() const
{
    return QCoreApplication::translate("UndoFilletCorner", "Radius corner");
}

void UndoFilletCorner::Redo()
{
    if (corner < 0) return;
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const int h = corner;
    PathStepRules::ShiftFrom(P, h + 1, added);
    // Both ends are set before the inserts below, which move primB, and primA too when the corner
    // is the closing one.
    P[primA].p1 = h;
    P[primB].p0 = h + added;
    if (added > 0) {
        V[h] = Vert(segments.first());
        // With corner 2 and one segment, primA ends at vertex 2, the curve runs from 2 to 3 and
        // primB starts at 3.
        for (int s = 0; s < added; ++s) {
            const int at = 4 * s;
            V[h + s].c0 = segments[at + 1];
            if (s > 0) V[h + s].flags = 1;
            Vert end(segments[at + 3]);
            end.c1 = segments[at + 2];
            V.insert(h + s + 1, end);
            P.insert(primB + s, Prim { Prim::Bezier, h + s, h + s + 1 });
        }
    }
    path->UpdateBounds(path->Flags);
    PathStepRules::Changed(*path);
}

void UndoFilletCorner::Undo()
{
    if (corner < 0) return;
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const int h = corner;
    P.remove(primB, added);
    V.remove(h, added);
    V[h] = cornerCopy;
    PathStepRules::ShiftFrom(P, h + 1, -added);
    P[primA] = copyA;
    P[primB] = copyB;
    path->UpdateBounds(path->Flags);
    PathStepRules::Changed(*path);
}
