/*
 * Replaces the run between two edges by the point where their lines cross. The constructor works
 * out the result on a scratch path and keeps the complete arrays from before and after. Undo and
 * redo write one pair back through Set, and both pairs are equal when no crossing was found.
 */
#include "undo/path/UndoRemoveFillet.h"

#include "core/DMatrix2.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "undo/path/CornerArcs.h"

#include <QCoreApplication>

UndoRemoveFillet::UndoRemoveFillet(PathShape* path, int first, int last)
    : path(path)
{
    primsBefore = path->Prims.list;
    vertsBefore = path->Verts.list;
    primsAfter = primsBefore;
    vertsAfter = vertsBefore;
    const int n = int(primsBefore.size());
    if (first >= 0 && first < n && last >= 0 && last < n && first != last) {
        const DMatrix2 world = CornerArcs::WorldTransform(*path);
        auto at = [&](int v) {
            const Point2& p = vertsBefore[v].pos;
            return world.Map(DPoint2(p.x, p.y));
        };
        const Prim& i = primsBefore[first];
        const Prim& e = primsBefore[last];
        const DPoint2 p1 = at(i.p0), p2 = at(i.p1), p3 = at(e.p0), p4 = at(e.p1);
        const double ax = p2.x - p1.x, ay = p2.y - p1.y;
        const double bx = p4.x - p3.x, by = p4.y - p3.y;
        const double cross = ax * by - ay * bx;
        if (cross != 0.0) {
            // t counts lengths of the first edge from its start. For edges (10,0)-(10,8) and
            // (8,10)-(0,10), cross is 64 and t is 80 / 64 = 1.25, which puts the crossing at
            // (10,10).
            const double t = ((p3.x - p1.x) * by - (p3.y - p1.y) * bx) / cross;
            const DPoint2 meet = world.Inverted().Map(DPoint2(p1.x + ax * t, p1.y + ay * t));
            PathShape edited;
            edited.Prims.list = primsBefore;
            edited.Verts.list = vertsBefore;
            edited.StartV = path->StartV;
            QList<Prim>& P = edited.Prims.list;
            edited.Verts.list[i.p1] = Vert(Point2(float(meet.x), float(meet.y)));
            P[last].p0 = P[first].p1;
            QList<int> between;
            // The run may wrap past the end of the list: from 2 to 1 among four primitives it is
            // 3, 0.
            for (int k = (first + 1) % n; k != last; k = (k + 1) % n)
                between.append(k);
            std::sort(between.begin(), between.end());
            // Removing from the highest index down keeps the remaining indices valid, which is why
            // the list is sorted first.
            for (qsizetype k = between.size() - 1; k >= 0; --k)
                P.removeAt(between[k]);
            edited.Normalize(nullptr);
            primsAfter = edited.Prims.list;
            vertsAfter = edited.Verts.list;
            changed = true;
        }
    }
    Set(primsAfter, vertsAfter);
}

QString UndoRemoveFillet::DisplayName() const
{
    return QCoreApplication::translate("UndoRemoveFillet", "Remove Radiused Corner");
}

void UndoRemoveFillet::Set(const QList<Prim>& prims, const QList<Vert>& verts)
{
    path->Prims.list = prims;
    path->Verts.list = verts;
    path->InvalidateAll();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoRemoveFillet::Redo()
{
    Set(primsAfter, vertsAfter);
}

void UndoRemoveFillet::Undo()
{
    Set(primsBefore, vertsBefore);
}
