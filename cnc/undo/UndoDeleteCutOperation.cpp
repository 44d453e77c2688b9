#include "cnc/undo/UndoDeleteCutOperation.h"

#include "cnc/CutSetting.h"
#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"

#include <QCoreApplication>

UndoDeleteCutOperation::UndoDeleteCutOperation(CutSetting* operation)
    : operation(operation)
    , frontNeighbour(operation->frontLink)
    , backNeighbour(operation->backLink)
{
    primary = operation->LinkPrimary();
    // Callers delete a chain's primary last, alone; it has nothing to rejoin.
    if (primary == operation) primary = nullptr;
    behindPrimary = primary && primary == frontNeighbour;
    Redo();
}

UndoDeleteCutOperation::~UndoDeleteCutOperation()
{
    if (ownsOperation) delete operation;
}

QString UndoDeleteCutOperation::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoDeleteCutOperations", "Delete Operation", "undo name for 'Delete Operation'");
}

void UndoDeleteCutOperation::Redo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    index = OperationStepRules::PositionOf(operation);
    shapes = registry->ShapesOf(operation);
    if (frontNeighbour || backNeighbour) operation->Unlink();
    OperationStepRules::ClearShapes(operation);
    registry->RemoveCut(operation);
    ownsOperation = true;
    OperationStepRules::SendRemoved(operation);
}

void UndoDeleteCutOperation::Undo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    OperationStepRules::Insert(operation, index);
    registry->AssignShapes(shapes, operation);
    if (primary) {
        if (behindPrimary)
            primary->LinkAfter(operation);
        else
            primary->LinkBefore(operation);
        primary->isLinkPrimary = true;
    }
    ownsOperation = false;
    OperationStepRules::SendAdded(operation);
}
