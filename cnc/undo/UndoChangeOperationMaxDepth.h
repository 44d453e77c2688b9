#pragma once

#include "cnc/undo/UndoChangeOperationDepth.h"

class Cut_VCarve;

// A V-carving's depth limit, the value its final-depth field in the
// operations list shows; the operation's results go stale. The percentage
// has no meaning for the limit and is not stored.
class UndoChangeOperationMaxDepth : public UndoChangeOperationDepth
{
public:
    // Outside the shared table of step kinds, whose ids stay below 100.
    static constexpr qint32 TypeIdValue = 115;

    UndoChangeOperationMaxDepth(Cut_VCarve* operation, float depth);
    QString DisplayName() const override;
    qint32 TypeId() const override;

protected:
    void Write(float depth, float percent) override;
};
