/*
 * Removes one primitive and reorders the rest around the gap. The constructor records, before the
 * first change, whether index arithmetic is enough, how far the vertices must turn and whether an
 * end vertex goes too. Redo then removes, reorders and renumbers; undo runs those steps backwards
 * or copies the snapshots back.
 */
#include "undo/path/UndoDeletePrim.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "undo/path/PathStepRules.h"

#include <QCoreApplication>

#include <algorithm>

UndoDeletePrim::UndoDeletePrim(PathShape* path, int primitive, int startV)
    : path(path)
    , primitive(primitive)
    , startV(startV)
{
    closed = path->IsClosed();
    deleted = path->Prims.list.value(primitive);
    if (closed) {
        if (PathStepRules::InLoopOrder(*path))
            vertRotation = -deleted.p1;
        else
            simple = false;
    } else if (PathStepRules::InChainOrder(*path)) {
        const bool startShared = path->CountVertexUses(deleted.p0) > 1;
        const bool endShared = path->CountVertexUses(deleted.p1) > 1;
        // An inner primitive shares both ends and drops nothing; a lone one shares neither and
        // drops only its start.
        if (!(startShared && endShared)) droppedVertex = startShared ? deleted.p1 : deleted.p0;
    } else {
        simple = false;
    }
    if (!simple) {
        primsBefore = path->Prims.list;
        vertsBefore = path->Verts.list;
    }
    Redo();
}

QString UndoDeletePrim::DisplayName() const
{
    return QCoreApplication::translate("UndoDeletePrim", "Delete Line");
}

void UndoDeletePrim::Redo()
{
    QList<Prim>& P = path->Prims.list;
    if (primitive < 0 || primitive >= P.size()) return;
    P.removeAt(primitive);
    const int count = int(P.size());
    primRotation = 0;
    if (primitive != 0 && primitive != count) {
        path->SetStartPrim(primitive);
        // The rest of a full turn, for undo: with three primitives left and a start at 1, it is 2.
        primRotation = count - primitive;
    }
    if (droppedVertex >= 0) {
        droppedCopy = path->Verts.list[droppedVertex];
        path->Verts.list.removeAt(droppedVertex);
        PathStepRules::ShiftFrom(P, droppedVertex + 1, -1);
        path->InvalidateAll();
    }
    if (simple)
        PathStepRules::RotateVerts(*path, vertRotation);
    else
        path->Normalize(nullptr);
    path->StartV = -1;
    path->GeometryChanged();
    if (droppedVertex >= 0) sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoDeletePrim::Undo()
{
    if (simple) {
        QList<Prim>& P = path->Prims.list;
        if (droppedVertex >= 0) {
            PathStepRules::ShiftFrom(P, droppedVertex, 1);
            path->Verts.list.insert(droppedVertex, droppedCopy);
            path->InvalidateAll();
        }
        path->SetStartPrim(primRotation);
        PathStepRules::RotateVerts(*path, -vertRotation);
        // Put in last, because the shift and rotation above would alter its original indices.
        P.insert(std::clamp(int(primitive), 0, int(P.size())), deleted);
    } else {
        path->Prims.list = primsBefore;
        path->Verts.list = vertsBefore;
    }
    path->StartV = startV;
    path->GeometryChanged();
    if (droppedVertex >= 0) sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
