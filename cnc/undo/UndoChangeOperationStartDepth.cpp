#include "cnc/undo/UndoChangeOperationStartDepth.h"

#include "cnc/Cut_Cnc.h"

#include <QCoreApplication>

UndoChangeOperationStartDepth::UndoChangeOperationStartDepth(Cut_Cnc* operation, float depth, float percent)
    : UndoChangeOperationDepth(operation, depth, percent)
{
    oldDepth = operation->startDepth;
    oldPercent = operation->startDepth_pcnt;
    Redo();
}

QString UndoChangeOperationStartDepth::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeOperationStartDepth", "Change start depth");
}

qint32 UndoChangeOperationStartDepth::TypeId() const
{
    return UndoTypeId::ChangeOperationStartDepth;
}

void UndoChangeOperationStartDepth::Write(float depth, float percent)
{
    operation->startDepth = depth;
    operation->startDepth_pcnt = percent;
    operation->ClearResults();
}
