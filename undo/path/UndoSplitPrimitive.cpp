/*
 * Inserts a vertex into a primitive, and undoes that from copies of the primitive and its two end
 * vertices. Redo, which the constructor also calls, takes these copies afresh on each run that
 * splits. inserted stays -1 until a split has taken place, so Undo leaves the path alone before
 * that.
 */
#include "undo/path/UndoSplitPrimitive.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

namespace {
Point2 lerp(const Point2& a, const Point2& b, float t)
{
    return Point2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
}
} // namespace

UndoSplitPrimitive::UndoSplitPrimitive(PathShape* path, int primitive, float t)
    : path(path)
    , primitive(primitive)
    , t(t)
{
    Redo();
}

QString UndoSplitPrimitive::DisplayName() const
{
    return QCoreApplication::translate("UndoSplitPrimitive", "Insert shape vertex");
}

void UndoSplitPrimitive::Redo()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    if (primitive < 0 || primitive >= P.size()) return;
    before = P[primitive];
    const int p0 = before.p0;
    const int p1 = before.p1;
    startCopy = V[p0];
    endCopy = V[p1];

    Vert added;
    if (before.type == Prim::Bezier) {
        // de Casteljau: (P0, Q1, R1, S) and (S, R2, Q3, P3).
        const Point2 q1 = lerp(V[p0].pos, V[p0].c0, t);
        const Point2 q2 = lerp(V[p0].c0, V[p1].c1, t);
        const Point2 q3 = lerp(V[p1].c1, V[p1].pos, t);
        const Point2 r1 = lerp(q1, q2, t);
        const Point2 r2 = lerp(q2, q3, t);
        added = Vert(lerp(r1, r2, t), r2, r1, 1);
        V[p0].c0 = q1;
        V[p1].c1 = q3;
    } else {
        // On a line the new vertex copies everything but its position from the start vertex.
        added = V[p0];
        added.pos = lerp(V[p0].pos, V[p1].pos, t);
    }
    inserted = p1;
    // Splitting side 0 to 1 puts the new vertex at 1 and moves the old end to 2. Splitting a
    // closing side 3 to 0 puts it at 0, and the old vertex 0 becomes 1.
    V.insert(p1, added);
    PathStepRules::ShiftFrom(P, p1, 1);
    // This primitive already carries its final indices, so it goes in after the shift.
    P.insert(primitive + 1, Prim { before.type, p1, p1 + 1 });
    P[primitive].p1 = p1;
    path->InvalidateAll();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoSplitPrimitive::Undo()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    if (inserted < 0 || inserted >= V.size() || primitive + 1 >= P.size()) return;
    PathStepRules::ShiftFrom(P, inserted + 1, -1);
    V.removeAt(inserted);
    P.removeAt(primitive + 1);
    P[primitive] = before;
    V[before.p0] = startCopy;
    V[before.p1] = endCopy;
    path->InvalidateAll();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
