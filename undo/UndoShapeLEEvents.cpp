#include "undo/UndoShapeLEEvents.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

UndoShapeLEEvents::UndoShapeLEEvents()
{
    Send();
}

QString UndoShapeLEEvents::DisplayName() const
{
    return QString();
}

void UndoShapeLEEvents::Send()
{
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoShapeLEEvents::Undo()
{
    Send();
}

void UndoShapeLEEvents::Redo()
{
    Send();
}
