// The device settings and machine (controller) settings commands.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "machine/widgets/JobControlWidget.h"
#include "ui/device/widgets/DeviceSettingsDialog.h"
#include "ui/device/widgets/MachineSettings.h"
#include "ui/operations/widgets/OperationsView.h"

#include <QPointer>

bool MainWindow::RunDeviceSettings(QWidget* parent, bool customPage)
{
    UserDeviceDef* device = theApp.currentDevice;
    Protocol* protocol = theApp.protocol;
    if (!device || !protocol) return false;
    DeviceSettingsDialog dialog(parent ? parent : this);
    dialog.setDevice(device);
    dialog.setProtocol(protocol);
    if (customPage) dialog.setStartPage(DeviceSettingsDialog::CustomGCodePage);
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::on_actionDevice_Management_triggered()
{
    jobControlDock()->onPbDevicesClicked();
}

void MainWindow::on_actionDevice_Settings_triggered()
{
    if (!theApp.protocol || !theApp.currentDevice) {
        ShowWarning(tr("No device selected"),
            tr("You cannot change device settings without a device selected"), false, false, this);
        return;
    }
    if (RunDeviceSettings(this, false)) {
        UserDeviceDef* device = theApp.currentDevice;
        theApp.workArea.SetDeviceSize({ device->Width, device->Height });
        m_preferences->mirrorX = device->MirrorX;
        m_preferences->mirrorY = device->MirrorY;
        theApp.toolModel.settings().LoadFromDevice(device->Settings);
        if (theApp.protocol) theApp.protocol->LoadDeviceSettings();
        if (m_controlDock) {
            CNCControlWidget* panel = m_controlDock->controlWidget();
            panel->UpdateForDevice(device);
            panel->UpdateUnitLabels();
        }
        if (OperationsView* view = operationsView()) view->UpdateColumns();
        ApplySimpleMode(m_preferences->SimpleMode);
    }
    // The views follow the units and tools whatever the answer.
    sendLaserEvent(LE_CONTROL_UNITS_CHANGED);
    sendLaserEvent(LE_UNITS_CHANGED);
    sendLaserEvent(LE_REDRAW);
    sendLaserEvent(LE_TOOL_SETTINGS_CHANGED);
}

void MainWindow::on_actionMachine_Settings_triggered()
{
    MachineSettings dialog(this);
    dialog.setProtocol(theApp.protocol);
    dialog.exec();
}
