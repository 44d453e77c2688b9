/*
 * Exchanges recorded vertex values with those in the paths. Construction, undo and redo all go
 * through Apply, so after an odd number of runs the records hold the old values and after an even
 * number the new ones. AbsorbPrevious folds an earlier step over the same vertices into this one.
 */
#include "undo/path/UndoEditVerts.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "undo/UndoClock.h"

#include <QCoreApplication>

UndoEditVerts::UndoEditVerts(const QList<Record>& records)
    : records(records)
    , stamp(UndoClock::Stamp())
{
    Apply();
}

QString UndoEditVerts::DisplayName() const
{
    return QCoreApplication::translate("UndoEditVerts", "Edit Vertices");
}

qint32 UndoEditVerts::TypeId() const
{
    return UndoTypeId::EditVerts;
}

bool UndoEditVerts::KeepsToolState() const
{
    return true;
}

void UndoEditVerts::Apply()
{
    for (Record& r : records) {
        QList<Vert>& V = r.path->Verts.list;
        // A record whose index no longer fits its path is skipped and keeps its value.
        if (r.index < 0 || r.index >= V.size()) continue;
        std::swap(V[r.index], r.value);
        r.path->InvalidateAll();
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoEditVerts::Undo()
{
    Apply();
}

void UndoEditVerts::Redo()
{
    Apply();
}

bool UndoEditVerts::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != UndoTypeId::EditVerts) return false;
    auto* earlier = static_cast<UndoEditVerts*>(previous);
    // The merged step keeps its own, later stamp, so a long drag goes on merging while each gap
    // stays short.
    if (!UndoClock::FollowsClosely(earlier->stamp, stamp)) return false;
    if (earlier->records.size() != records.size()) return false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Records are compared position by position, so the same vertices in another order do not
        // merge.
        if (records[i].path != earlier->records[i].path || records[i].index != earlier->records[i].index)
            return false;
    }
    // The earlier records hold the values from before the whole drag.
    records = earlier->records;
    return true;
}
