/*
 * Opens a path at one vertex, either by rotating a plain loop or by splitting the vertex in two.
 * The constructor picks the way while the path is still intact, and both redo and undo follow that
 * choice. A loop is undone by reversing the rotation; other paths are restored from copies taken
 * before the first change.
 */
#include "undo/path/UndoBreakPath.h"

#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

UndoBreakPath::UndoBreakPath(PathShape* path, int vertex)
    : path(path)
    , vertex(vertex)
{
    // Tested before Redo, because a broken loop no longer passes the test.
    loop = PathStepRules::InLoopOrder(*path);
    if (!loop) {
        primsBefore = path->Prims.list;
        vertsBefore = path->Verts.list;
    }
    Redo();
}

QString UndoBreakPath::DisplayName() const
{
    return QCoreApplication::translate("UndoBreakPath", "Break path");
}

void UndoBreakPath::Redo()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    const int N = int(V.size());
    const int n = int(P.size());
    if (loop) {
        // Breaking a four-vertex loop at 1 stores vertices 1, 2, 3, 0 and a copy of 1, joined by
        // primitives 0-1 to 3-4.
        const int k = ((vertex % N) + N) % N;
        QList<Vert> verts;
        verts.reserve(N + 1);
        for (int i = 0; i < N; ++i)
            verts.append(V[(i + k) % N]);
        const Vert end = verts.first();
        verts.append(end);
        QList<Prim> prims;
        prims.reserve(n);
        for (int i = 0; i < n; ++i)
            prims.append(Prim { P[(i + k) % n].type, i, i + 1 });
        V = verts;
        P = prims;
    } else {
        // Only the first primitive found at the vertex moves to index N, where the copy is
        // appended. A chain 0-1, 1-2 broken at 1 becomes 0-3, 1-2, which renumbering turns into
        // 0-1, 2-3.
        bool replaced = false;
        for (Prim& p : P) {
            if (replaced) break;
            if (p.p0 == vertex) {
                p.p0 = N;
                replaced = true;
            } else if (p.p1 == vertex) {
                p.p1 = N;
                replaced = true;
            }
        }
        if (replaced) {
            const Vert copy = V[vertex];
            V.append(copy);
        }
        // Renumber in order of first use; vertices no primitive uses go.
        QList<int> newIndex(V.size(), -1);
        QList<Vert> verts;
        verts.reserve(V.size());
        auto renumber = [&](int& i) {
            if (newIndex[i] < 0) {
                newIndex[i] = int(verts.size());
                verts.append(V[i]);
            }
            i = newIndex[i];
        };
        for (Prim& p : P) {
            renumber(p.p0);
            renumber(p.p1);
        }
        V = verts;
    }
    PathStepRules::Changed(*path);
}

void UndoBreakPath::Undo()
{
    if (loop) {
        QList<Prim>& P = path->Prims.list;
        QList<Vert>& V = path->Verts.list;
        if (V.size() < 2) return;
        // The last vertex is the copy Redo appended; with it gone, rotating by k puts the rest
        // back.
        V.removeLast();
        const int N = int(V.size());
        const int n = int(P.size());
        const int k = ((vertex % N) + N) % N;
        QList<Vert> verts(N);
        for (int i = 0; i < N; ++i)
            verts[(i + k) % N] = V[i];
        QList<Prim> prims(n);
        for (int j = 0; j < n; ++j)
            prims[(j + k) % n] = Prim { P[j].type, (j + k) % n, (j + k + 1) % n };
        V = verts;
        P = prims;
    } else {
        path->Prims.list = primsBefore;
        path->Verts.list = vertsBefore;
    }
    PathStepRules::Changed(*path);
}
