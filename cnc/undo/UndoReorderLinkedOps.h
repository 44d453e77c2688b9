#pragma once

#include "undo/UndoNode.h"

#include <QList>

class CutSetting;

// A link chain put into another order; its members keep the list positions
// they held, taken in the new order.
class UndoReorderLinkedOps : public UndoNode
{
public:
    UndoReorderLinkedOps(
        const QList<int>& positions, const QList<CutSetting*>& oldChain, const QList<CutSetting*>& newChain);

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    QList<int> positions;
    QList<CutSetting*> oldChain;
    QList<CutSetting*> newChain;

private:
    void Apply(const QList<CutSetting*>& chain);
};
