#include "machine/widgets/MachineMessageBoxes.h"

#include "app/widgets/MessageBoxes.h"
#include "machine/Core_MachineControl.h"
#include "machine/widgets/CNCProbeLibraryDialog.h"

#include <QPointer>
#include <QWidget>

void UseMessageBoxes(Core_MachineControl& control, QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    control.showCritical = [owner](const QString& title, const QString& text) {
        ShowCritical(title, text, false, false, owner.data());
    };
    control.showWarning = [owner](const QString& title, const QString& text) {
        ShowWarning(title, text, false, false, owner.data());
    };
    control.probeLibraryEditor = [](QWidget* dialogParent) { return EditDeviceProbes(dialogParent); };
}
