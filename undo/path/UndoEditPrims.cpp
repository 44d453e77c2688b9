/*
 * Exchanges each recorded primitive with the one in its path, so a record holds the new value
 * before the swap and the old one after it. Undo and redo are therefore the same call.
 */
#include "undo/path/UndoEditPrims.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

UndoEditPrims::UndoEditPrims(const QList<Record>& records)
    : records(records)
{
    Apply();
}

QString UndoEditPrims::DisplayName() const
{
    return QCoreApplication::translate("UndoEditPrims", "Edit Prims");
}

void UndoEditPrims::Apply()
{
    for (Record& r : records) {
        QList<Prim>& P = r.path->Prims.list;
        // A record whose index is out of range is skipped and keeps its value.
        if (r.index < 0 || r.index >= P.size()) continue;
        std::swap(P[r.index], r.value);
        r.path->InvalidateAll();
    }
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoEditPrims::Undo()
{
    Apply();
}

void UndoEditPrims::Redo()
{
    Apply();
}
