/*
 * Finds breaks between consecutive primitives and closes them with lines or one vertex merge. The
 * scan changes the path as it goes and records what it did, so redo repeats it without measuring
 * again. The merge comes after the lines in both scan and redo, and undo therefore reverses it
 * first.
 */
#include "undo/path/UndoClosePath.h"

#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

#include <cmath>

UndoClosePath::UndoClosePath(PathShape* path, float tolerance)
    : path(path)
    , tolerance(tolerance)
{
    Scan();
}

QString UndoClosePath::DisplayName() const
{
    return QCoreApplication::translate("UndoClosePath", "Close path");
}

void UndoClosePath::Scan()
{
    QList<Prim>& P = path->Prims.list;
    const QList<Vert>& V = path->Verts.list;
    if (P.size() < 2) return;
    const Matrix2 world = path->GetWorldTransform();
    auto distance = [&](int u, int v) {
        const Point2 a = world.Map(V[u].pos);
        const Point2 b = world.Map(V[v].pos);
        return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
    };
    int runStart = P[0].p0;
    int runFirst = 0;
    // The size is read afresh each turn because inserted lines lengthen the list; an inserted line
    // is itself visited next.
    for (int j = 0; j < int(P.size()); ++j) {
        const int n = int(P.size());
        const int c = (j + 1) % n;
        const int end = P[j].p1;
        if (P[c].p0 == end) continue;
        // The run has closed on itself, so the next primitive starts a new one.
        if (end == runStart) {
            runStart = P[c].p0;
            runFirst = c;
            continue;
        }
        const double toNext = distance(end, P[c].p0);
        const double toStart = distance(end, runStart);
        if (toNext < CoincidentDistance) {
            RecordMerge(j, P[c].p0);
            return;
        }
        if (toStart < CoincidentDistance) {
            RecordMerge(j, runStart);
            return;
        }
        int target = -1;
        // A line to the next run is preferred over one back to the start when both are within
        // tolerance.
        if (toNext <= tolerance)
            target = P[c].p0;
        else if (toStart <= tolerance)
            target = P[runFirst].p0;
        if (target < 0) continue;
        const InsertedLine line { Prim { Prim::Line, end, target }, j + 1 };
        P.insert(line.position, line.line);
        lines.append(line);
        path->GeometryChanged();
    }
}

void UndoClosePath::RecordMerge(int j, int kept)
{
    const QList<Prim>& P = path->Prims.list;
    merged = true;
    mergedPrim = j;
    removedIndex = P[j].p1;
    removedCopy = path->Verts.list[removedIndex];
    keptCopy = path->Verts.list[kept];
    mergedBefore = P[j];
    mergedAfter = Prim { P[j].type, P[j].p0, kept };
    ApplyMerge();
    PathStepRules::Changed(*path);
}

void UndoClosePath::ApplyMerge()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    P[mergedPrim] = mergedAfter;
    // The kept vertex takes over the incoming control point, as the primitive now arrives there.
    // This precedes the removal, while the recorded indices still hold.
    V[mergedAfter.p1].c1 = V[removedIndex].c1;
    // With primitives 0-1, 2-3 and vertex 1 merged into 2, primitive 0 becomes 0-2, and closing
    // the index gap gives 0-1, 1-2.
    PathStepRules::ShiftFrom(P, removedIndex + 1, -1);
    V.removeAt(removedIndex);
}

void UndoClosePath::Redo()
{
    QList<Prim>& P = path->Prims.list;
    for (const InsertedLine& line : std::as_const(lines))
        P.insert(line.position, line.line);
    if (merged) ApplyMerge();
    PathStepRules::Changed(*path);
}

void UndoClosePath::Undo()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    if (merged) {
        PathStepRules::ShiftFrom(P, removedIndex, 1);
        V.insert(removedIndex, removedCopy);
        P[mergedPrim] = mergedBefore;
        // mergedAfter uses the old numbering, so it fits only once the removed vertex is back.
        V[mergedAfter.p1] = keptCopy;
    }
    // Last first, since each position was recorded with the earlier lines in place.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        P.removeAt(lines[i].position);
    PathStepRules::Changed(*path);
}
