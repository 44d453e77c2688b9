#include "cnc/undo/UndoChangeOperationMaxDepth.h"

#include "cnc/Cut_VCarve.h"

#include <QCoreApplication>

UndoChangeOperationMaxDepth::UndoChangeOperationMaxDepth(Cut_VCarve* operation, float depth)
    : UndoChangeOperationDepth(operation, depth, -1.0f)
{
    oldDepth = operation->maxDepth;
    Redo();
}

QString UndoChangeOperationMaxDepth::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeOperationMaxDepth", "Change final depth");
}

qint32 UndoChangeOperationMaxDepth::TypeId() const
{
    return TypeIdValue;
}

void UndoChangeOperationMaxDepth::Write(float depth, float)
{
    static_cast<Cut_VCarve*>(operation)->maxDepth = depth;
    operation->ClearResults();
}
