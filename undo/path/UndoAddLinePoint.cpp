#include "undo/path/UndoAddLinePoint.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>

UndoAddLinePoint::UndoAddLinePoint(PathShape* path, const Vert& vertex, int segmentType)
    : path(path)
    , vertex(vertex)
    , segmentType(segmentType)
{
    Redo();
}

QString UndoAddLinePoint::DisplayName() const
{
    return QCoreApplication::translate("UndoAddLinePoint", "Add line", "undo name for 'Add line'");
}

namespace {
void notify(PathShape* path)
{
    path->UpdateBounds(path->Flags);
    path->GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}
} // namespace

void UndoAddLinePoint::Redo()
{
    const int n = path->AddVert(vertex);
    // The first point of a path has no segment before it.
    if (n > 0) path->AddPrim(segmentType, n - 1, n);
    notify(path);
}

void UndoAddLinePoint::Undo()
{
    QList<Prim>& P = path->Prims.list;
    QList<Vert>& V = path->Verts.list;
    // A segment that closed the path ends at the first point, which stays.
    if (!V.isEmpty() && (P.isEmpty() || P.last().p1 != 0)) V.removeLast();
    if (!P.isEmpty()) P.removeLast();
    notify(path);
}
