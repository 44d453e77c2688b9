#include "cnc/undo/UndoReorderLinkedOps.h"

#include "cnc/CutSetting.h"
#include "cnc/undo/OperationStepRules.h"
#include "core/CutRegistry.h"

#include <QCoreApplication>

UndoReorderLinkedOps::UndoReorderLinkedOps(
    const QList<int>& positions, const QList<CutSetting*>& oldChain, const QList<CutSetting*>& newChain)
    : positions(positions)
    , oldChain(oldChain)
    , newChain(newChain)
{
    Redo();
}

QString UndoReorderLinkedOps::DisplayName() const
{
    return QCoreApplication::translate("UndoReorderLinkedOps", "Reorder linked operations");
}

void UndoReorderLinkedOps::Apply(const QList<CutSetting*>& chain)
{
    for (qsizetype i = 0; i < chain.size(); ++i) {
        chain[i]->SetPrevLink(i > 0 ? chain[i - 1] : nullptr);
        chain[i]->SetNextLink(i + 1 < chain.size() ? chain[i + 1] : nullptr);
    }
    if (CutRegistry* registry = OperationStepRules::Registry()) registry->PlaceCuts(positions, chain);
    OperationStepRules::SendReload();
}

void UndoReorderLinkedOps::Undo()
{
    Apply(oldChain);
}

void UndoReorderLinkedOps::Redo()
{
    Apply(newChain);
}
