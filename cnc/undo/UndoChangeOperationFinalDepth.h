#pragma once

#include "cnc/undo/UndoChangeOperationDepth.h"

// An operation's final depth; the results of its whole link chain go stale.
class UndoChangeOperationFinalDepth : public UndoChangeOperationDepth
{
public:
    UndoChangeOperationFinalDepth(Cut_Cnc* operation, float depth, float percent);

    QString DisplayName() const override;
    qint32 TypeId() const override;

protected:
    void Write(float depth, float percent) override;
};
