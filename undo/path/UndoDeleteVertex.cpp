/*
 * Leaves the change itself to the path and keeps what it reports, so undo can hand the same values
 * back. Redo fills these fields anew each time, while startV stays as given at construction.
 */
#include "undo/path/UndoDeleteVertex.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

UndoDeleteVertex::UndoDeleteVertex(PathShape* path, int vertex, int startV)
    : path(path)
    , vertex(vertex)
    , startV(startV)
{
    Redo();
}

QString UndoDeleteVertex::DisplayName() const
{
    return QCoreApplication::translate("UndoDeleteVertex", "Delete Vertex");
}

void UndoDeleteVertex::Redo()
{
    removed.clear();
    int in = -1, out = -1;
    path->DeleteVertex(vertex, in, out, deleted, removed);
    incoming = in;
    outgoing = out;
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoDeleteVertex::Undo()
{
    path->RestoreVertex(vertex, incoming, outgoing, deleted, removed, startV);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
