#include "cnc/undo/UndoChangeOperationFinalDepth.h"

#include "cnc/Cut_Cnc.h"

#include <QCoreApplication>

UndoChangeOperationFinalDepth::UndoChangeOperationFinalDepth(Cut_Cnc* operation, float depth, float percent)
    : UndoChangeOperationDepth(operation, depth, percent)
{
    oldDepth = operation->finalDepth;
    oldPercent = operation->finalDepth_pcnt;
    Redo();
}

QString UndoChangeOperationFinalDepth::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeOperationFinalDepth", "Change final depth");
}

qint32 UndoChangeOperationFinalDepth::TypeId() const
{
    return UndoTypeId::ChangeOperationFinalDepth;
}

void UndoChangeOperationFinalDepth::Write(float depth, float percent)
{
    operation->finalDepth = depth;
    operation->finalDepth_pcnt = percent;
    operation->ClearLinkedResults();
}
