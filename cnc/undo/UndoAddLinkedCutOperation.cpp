/*
 * Adds an operation that is linked into another's chain, and reverses this on undo. Redo links
 * first, since the new links decide the place in the list; Undo removes the operation from the
 * list before unlinking it. Ownership passes to the step while it is undone.
 */
#include "cnc/undo/UndoAddLinkedCutOperation.h"

#include "cnc/CutSetting.h"
#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"

#include <QCoreApplication>

UndoAddLinkedCutOperation::UndoAddLinkedCutOperation(
    CutSetting* operation, CutSetting* linkTarget, bool makePrimary, const QList<Shape*>& shapes)
    : operation(operation)
    , linkTarget(linkTarget)
    , shapes(shapes)
    , makePrimary(makePrimary)
    , targetWasPrimary(linkTarget->isLinkPrimary)
{
    Redo();
}

UndoAddLinkedCutOperation::~UndoAddLinkedCutOperation()
{
    if (ownsOperation) delete operation;
}

QString UndoAddLinkedCutOperation::DisplayName() const
{
    return QCoreApplication::translate(
        "UndoAddLinkedCutOperations", "Add LinkedOperation", "undo name for 'Add Linked Operation'");
}

void UndoAddLinkedCutOperation::Redo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    if (makePrimary) linkTarget->isLinkPrimary = true;
    linkTarget->LinkTo(operation);
    // Next to its neighbour in the chain: behind the one in front of it, else
    // before the one behind it; appended when neither is listed.
    int position = -1;
    if (CutSetting* front = operation->frontLink) {
        const int at = OperationStepRules::PositionOf(front);
        // A front link at 2 gives 3; one that is not listed gives 0, the head of the list.
        position = at < 0 || registry->Cuts().isEmpty() ? 0 : at + 1;
    } else if (CutSetting* back = operation->backLink) {
        // Taking the back link's own index pushes it one place down; if it is not listed, -1
        // appends.
        position = OperationStepRules::PositionOf(back);
    }
    OperationStepRules::Insert(operation, position);
    registry->AssignShapes(shapes, operation);
    operation->ClearLinkedResults();
    ownsOperation = false;
    OperationStepRules::SendAdded(operation);
}

void UndoAddLinkedCutOperation::Undo()
{
    CutRegistry* registry = OperationStepRules::Registry();
    if (!registry) return;
    // The whole chain's results, while the operation still belongs to it.
    operation->ClearLinkedResults();
    OperationStepRules::ClearShapes(operation);
    registry->RemoveCut(operation);
    operation->Unlink();
    // Puts back the saved flag, so a target that was primary before the step stays primary.
    if (makePrimary) linkTarget->isLinkPrimary = targetWasPrimary;
    ownsOperation = true;
    OperationStepRules::SendRemoved(operation);
}
