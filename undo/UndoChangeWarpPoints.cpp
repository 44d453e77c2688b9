#include "undo/UndoChangeWarpPoints.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "undo/UndoToolState.h"

#include <QCoreApplication>

UndoChangeWarpPoints::UndoChangeWarpPoints(
    UndoToolState& tool, const QList<Point2>& oldPoints, const QList<Point2>& newPoints)
    : newPoints(newPoints)
    , oldPoints(oldPoints)
    , toolId(tool.ToolId())
{
    Redo();
}

QString UndoChangeWarpPoints::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeWarpPoints", "Move Warp Points");
}

qint32 UndoChangeWarpPoints::TypeId() const
{
    return UndoTypeId::ChangeWarpPoints;
}

void UndoChangeWarpPoints::Undo()
{
    UndoToolState::ApplyPointsOf(toolId, oldPoints);
    sendLaserEvent(LE_REDRAW);
}

void UndoChangeWarpPoints::Redo()
{
    UndoToolState::ApplyPointsOf(toolId, newPoints);
    sendLaserEvent(LE_REDRAW);
}
