#include "cnc/undo/UndoChangeOperationDepth.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/undo/OperationStepRules.h"

UndoChangeOperationDepth::UndoChangeOperationDepth(Cut_Cnc* operation, float depth, float percent)
    : operation(operation)
    , newDepth(depth)
    , newPercent(percent)
{
}

void UndoChangeOperationDepth::Undo()
{
    Write(oldDepth, oldPercent);
    OperationStepRules::SendChanged(operation);
}

void UndoChangeOperationDepth::Redo()
{
    Write(newDepth, newPercent);
    OperationStepRules::SendChanged(operation);
}

bool UndoChangeOperationDepth::AbsorbPrevious(UndoNode* previous)
{
    if (previous->TypeId() != TypeId()) return false;
    auto* earlier = static_cast<UndoChangeOperationDepth*>(previous);
    if (earlier->operation != operation) return false;
    oldDepth = earlier->oldDepth;
    oldPercent = earlier->oldPercent;
    return true;
}
