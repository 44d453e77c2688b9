#include "cnc/undo/UndoChangeCutSetting_cnc.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/undo/OperationStepRules.h"

#include <QDebug>
#include <QObject>

UndoChangeCutSetting_cnc::UndoChangeCutSetting_cnc(CutSetting* operation, Property property, bool value)
    : operation(operation)
    , property(property)
    , newValue(value)
{
    if (property == Output)
        oldValue = operation->doOutput;
    else if (property == TabsEnabled)
        oldValue = operation->TabsEnabled();
    else
        qDebug() << "UndoCutSetting_cnc constructor invalid bool of type" << property;
    Redo();
}

UndoChangeCutSetting_cnc::UndoChangeCutSetting_cnc(
    const QList<Cut_Cnc*>& operations, Property property, const cncToolDef& tool)
    : property(property)
    , operations(operations)
    , newTool(tool)
{
    if (property == Tool) {
        for (const Cut_Cnc* op : operations)
            oldTools.append(op->ToolDef);
    } else {
        qDebug() << "UndoCutSetting_cnc constructor invalid type for ToolDef" << property;
    }
    Redo();
}

QString UndoChangeCutSetting_cnc::DisplayName() const
{
    switch (property) {
    case Output:
        return QObject::tr("Set cut output flag");
    case TabsEnabled:
        return QObject::tr("Set tabs enabled flag");
    case Tool:
        return QObject::tr("Set cut Tool");
    default:
        return QObject::tr("Set cut ???");
    }
}

void UndoChangeCutSetting_cnc::SetFlag(bool value)
{
    if (property == Output) {
        // The output flag leaves the toolpath as it is.
        operation->doOutput = value;
    } else {
        operation->SetTabsEnabled(value);
        operation->ClearResults();
    }
    OperationStepRules::SendChanged(operation);
}

void UndoChangeCutSetting_cnc::Redo()
{
    if (operation && (property == Output || property == TabsEnabled)) {
        SetFlag(newValue);
    } else if (property == Tool && !operation) {
        for (Cut_Cnc* op : std::as_const(operations)) {
            op->ToolDef = newTool;
            op->ClearLinkedResults();
        }
        OperationStepRules::SendReload();
    }
}

void UndoChangeCutSetting_cnc::Undo()
{
    if (operation && (property == Output || property == TabsEnabled)) {
        SetFlag(oldValue);
    } else if (property == Tool && !operation) {
        for (qsizetype i = 0; i < operations.size() && i < oldTools.size(); ++i) {
            operations[i]->ToolDef = oldTools[i];
            operations[i]->ClearLinkedResults();
        }
        OperationStepRules::SendReload();
    }
}
