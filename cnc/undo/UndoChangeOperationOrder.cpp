#include "cnc/undo/UndoChangeOperationOrder.h"

#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"

#include <QCoreApplication>

UndoChangeOperationOrder::UndoChangeOperationOrder(int from, int to)
    : from(from)
    , to(to)
{
    Redo();
}

QString UndoChangeOperationOrder::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeOperationOrder", "Change operation order");
}

void UndoChangeOperationOrder::Move(int a, int b)
{
    if (CutRegistry* registry = OperationStepRules::Registry()) registry->MoveCut(a, b);
    OperationStepRules::SendReload();
}

void UndoChangeOperationOrder::Undo()
{
    Move(to, from);
}

void UndoChangeOperationOrder::Redo()
{
    Move(from, to);
}
