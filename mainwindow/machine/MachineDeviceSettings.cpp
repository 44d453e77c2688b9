// The device settings and machine (controller) settings commands.

#include "mainwindow/machine/MachineSession.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/device/widgets/MachineSettings.h"

#include <QCoreApplication>

// Runs the modal dialogs for the device record and for the controller's own settings, and spreads
// an accepted device edit to the work area, preferences, tool model, protocol and window.
// RunDeviceSettings only shows the dialog and reports whether it was accepted; copying the record
// onward is left to EditDeviceSettings. A missing device or protocol also gives false, so a caller
// that must tell this from a cancel has to check first, as EditDeviceSettings does with its
// warning.
bool MachineSession::RunDeviceSettings(QWidget* parent, bool customPage)
{
    UserDeviceDef* device = theApp.currentDevice;
    Protocol* protocol = theApp.protocol;
    if (!device || !protocol) return false;
    DeviceSettingsDialog dialog(parent);
    dialog.setDevice(device);
    dialog.setProtocol(protocol);
    if (customPage) dialog.setStartPage(DeviceSettingsDialog::CustomGCodePage);
    return dialog.exec() == QDialog::Accepted;
}

void MachineSession::EditDeviceSettings(QWidget* parent)
{
    if (!theApp.protocol || !theApp.currentDevice) {
        ShowWarning(QCoreApplication::translate("MainWindow", "No device selected"),
            QCoreApplication::translate(
                "MainWindow", "You cannot change device settings without a device selected"),
            false, false, parent);
        return;
    }
    if (RunDeviceSettings(parent, false)) {
        UserDeviceDef* device = theApp.currentDevice;
        theApp.workArea.SetDeviceSize({ device->Width, device->Height });
        if (Preferences* prefs = host.machinePreferences()) {
            // MakeFrameSettings reads the mirror flags from the preferences, not from the device,
            // so without this copy a frame would keep the old orientation.
            prefs->mirrorX = device->MirrorX;
            prefs->mirrorY = device->MirrorY;
        }
        theApp.toolModel.settings().LoadFromDevice(device->ToolSettingsValues());
        if (theApp.protocol) theApp.protocol->LoadDeviceSettings();
        host.deviceSettingsApplied(device);
    }
    // The views follow the units and tools whatever the answer.
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
}

void MachineSession::EditMachineSettings(QWidget* parent)
{
    MachineSettings dialog(parent);
    dialog.setProtocol(theApp.protocol);
    // The dialog's answer is dropped: nothing is copied back here and no events follow.
    dialog.exec();
}
