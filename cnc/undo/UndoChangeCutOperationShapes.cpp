#include "cnc/undo/UndoChangeCutOperationShapes.h"

#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCoreApplication>

UndoChangeCutOperationShapes::UndoChangeCutOperationShapes(CutSetting* operation, const QList<Shape*>& shapes)
    : operation(operation)
    , newShapes(shapes)
{
    if (const CutRegistry* registry = OperationStepRules::Registry())
        oldShapes = registry->ShapesOf(operation);
    Redo();
}

QString UndoChangeCutOperationShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeCutOperationShapes", "Change Operation Shapes",
        "undo name for 'Change Cut Operation Shapes'");
}

void UndoChangeCutOperationShapes::Apply(const QList<Shape*>& shapes)
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    OperationStepRules::ClearShapes(operation);
    registry->AssignShapes(shapes, operation);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void UndoChangeCutOperationShapes::Undo()
{
    Apply(oldShapes);
}

void UndoChangeCutOperationShapes::Redo()
{
    Apply(newShapes);
}
