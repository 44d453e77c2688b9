#include "cnc/undo/UndoReplaceCutSetting_CNC.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/undo/OperationStepRules.h"

#include <QCoreApplication>

UndoReplaceCutSetting_CNC::UndoReplaceCutSetting_CNC(Cut_Cnc* operation, CutSetting* edited)
    : operation(operation)
    , before(operation->Clone())
    , after(edited)
{
    Redo();
}

UndoReplaceCutSetting_CNC::~UndoReplaceCutSetting_CNC() = default;

QString UndoReplaceCutSetting_CNC::DisplayName() const
{
    return QCoreApplication::translate("UndoReplaceCutSetting_CNC", "Change cut settings");
}

void UndoReplaceCutSetting_CNC::Apply(const CutSetting& values)
{
    operation->CopyValuesFrom(values);
    operation->ClearLinkedResults();
    OperationStepRules::SendChanged(operation);
}

void UndoReplaceCutSetting_CNC::Undo()
{
    Apply(*before);
}

void UndoReplaceCutSetting_CNC::Redo()
{
    Apply(*after);
}
