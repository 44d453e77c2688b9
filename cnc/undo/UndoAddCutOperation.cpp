/*
 * Adds an operation with its shapes to the list and takes it out again, passing ownership back and
 * forth: the list holds the operation while the step is done, the step while it is undone.
 */
#include "cnc/undo/UndoAddCutOperation.h"

#include "cnc/CutSetting.h"
#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"

#include <QCoreApplication>

UndoAddCutOperation::UndoAddCutOperation(CutSetting* operation, const QList<Shape*>& shapes, int index)
    : operation(operation)
    , shapes(shapes)
    , index(index)
{
    // Building the step already performs it. Without a registry Redo returns early and
    // ownsOperation stays true, so the destructor deletes the operation.
    Redo();
}

UndoAddCutOperation::~UndoAddCutOperation()
{
    if (ownsOperation) delete operation;
}

QString UndoAddCutOperation::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoAddCutOperations", "Add Operation", "undo name for 'Add Operation'");
}

void UndoAddCutOperation::Redo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    OperationStepRules::Insert(operation, index);
    registry->AssignShapes(shapes, operation);
    ownsOperation = false;
    OperationStepRules::SendAdded(operation);
}

void UndoAddCutOperation::Undo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    OperationStepRules::ClearShapes(operation);
    registry->RemoveCut(operation);
    // Set only once the operation has left the list, otherwise the destructor could delete a
    // listed one.
    ownsOperation = true;
    OperationStepRules::SendRemoved(operation);
}
