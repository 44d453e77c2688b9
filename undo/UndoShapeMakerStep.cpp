#include "undo/UndoShapeMakerStep.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "undo/UndoGroup.h"
#include "undo/UndoToolState.h"

#include <QObject>

UndoShapeMakerStep::UndoShapeMakerStep(UndoGroup* group, int toolId, int stateIndex)
    : toolId(toolId)
    , stateIndex(stateIndex)
    , group(group)
{
}

UndoShapeMakerStep::~UndoShapeMakerStep()
{
    delete group;
}

QString UndoShapeMakerStep::DisplayName() const
{
    return QObject::tr("Shape Maker");
}

qint32 UndoShapeMakerStep::TypeId() const
{
    return UndoTypeId::ShapeMakerStep;
}

void UndoShapeMakerStep::Redo()
{
    if (group) group->Redo();
    UndoToolState::RestoreStateOf(toolId, stateIndex);
    sendLaserEvent(LE_REDRAW);
}

void UndoShapeMakerStep::Undo()
{
    if (group) group->Undo();
    UndoToolState::RestoreStateOf(toolId, stateIndex - 1);
    sendLaserEvent(LE_REDRAW);
}
