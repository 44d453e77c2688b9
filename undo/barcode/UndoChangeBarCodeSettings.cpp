#include "undo/barcode/UndoChangeBarCodeSettings.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCoreApplication>

UndoChangeBarCodeSettings::UndoChangeBarCodeSettings(BarCodeShape* barCode, const QByteArray& newContent,
    int newEvaluationType, int newVariableOffset, const BarCodeSettings& newSettings)
    : barCode(barCode)
    , oldState { barCode->Content, barCode->VariableMode, barCode->VariableOffset, barCode->GetSettings() }
    , newState { newContent, newEvaluationType, newVariableOffset, newSettings }
{
    Apply(newState);
}

QString UndoChangeBarCodeSettings::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeBarCodeSettings", "Edit BarCode Settings");
}

void UndoChangeBarCodeSettings::Apply(const State& state)
{
    auto changed = [this] {
        barCode->GeometryChanged();
        barCode->InvalidateAll();
    };
    barCode->Content = state.content;
    changed();
    barCode->VariableMode = state.evaluationType;
    changed();
    barCode->VariableOffset = state.variableOffset;
    changed();
    barCode->SetSettings(state.settings);
    changed();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoChangeBarCodeSettings::Undo()
{
    Apply(oldState);
}

void UndoChangeBarCodeSettings::Redo()
{
    Apply(newState);
}
