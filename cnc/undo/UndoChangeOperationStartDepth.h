#pragma once

#include "cnc/undo/UndoChangeOperationDepth.h"

// An operation's start depth; only this operation's results go stale.
class UndoChangeOperationStartDepth : public UndoChangeOperationDepth
{
public:
    UndoChangeOperationStartDepth(Cut_Cnc* operation, float depth, float percent);

    QString DisplayName() const override;
    qint32 TypeId() const override;

protected:
    void Write(float depth, float percent) override;
};
