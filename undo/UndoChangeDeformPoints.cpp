/*
 * Applies the new or the old set of deform points to a tool and asks for a redraw. The tool is
 * looked up by id on each undo and redo, so the step keeps no reference to it.
 */
#include "undo/UndoChangeDeformPoints.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "undo/UndoToolState.h"

#include <QCoreApplication>

UndoChangeDeformPoints::UndoChangeDeformPoints(
    UndoToolState& tool, const QList<Point2>& oldPoints, const QList<Point2>& newPoints)
    : newPoints(newPoints)
    , oldPoints(oldPoints)
    , toolId(tool.ToolId())
{
    // Applies the new points at once, so the caller need not have set them.
    Redo();
}

QString UndoChangeDeformPoints::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeDeformPoints", "Move Deform Points");
}

qint32 UndoChangeDeformPoints::TypeId() const
{
    return UndoTypeId::ChangeDeformPoints;
}

void UndoChangeDeformPoints::Undo()
{
    UndoToolState::ApplyPointsOf(toolId, oldPoints);
    sendLaserEvent(LE_REDRAW);
}

void UndoChangeDeformPoints::Redo()
{
    UndoToolState::ApplyPointsOf(toolId, newPoints);
    sendLaserEvent(LE_REDRAW);
}
