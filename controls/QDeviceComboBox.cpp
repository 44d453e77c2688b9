/*
 * Fills combo boxes with the configured devices and finds the row that belongs to a given device.
 * Items carry an index into the preferences' device list rather than a pointer, and rowOfDevice
 * resolves that index against the list as it is now. Both the initial selection in
 * FillDeviceComboBox and setCurrentDevice go through that lookup, so the box has to be filled
 * again after the list changes.
 */
#include "controls/QDeviceComboBox.h"

#include "CoreGui/laser/DeviceIcon.h"
#include "CoreGui/laser/ProtocolDescriptor.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/AddIconBadge.h"
#include "controls/ControlsResources.h"
#include "controls/MainWindowPanelHost.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QFontMetrics>

namespace {

const Preferences::DevicePtrList& deviceList()
{
    // Static, because the function returns a reference that must outlive the call when there are
    // no preferences.
    static const Preferences::DevicePtrList none;
    return theApp.preferences ? theApp.preferences->DeviceList : none;
}

// The row whose item stands for the device, -1 when none does.
int rowOfDevice(const QComboBox* combo, const UserDeviceDef* device)
{
    if (!device) return -1;
    const Preferences::DevicePtrList& devices = deviceList();
    for (int row = 0; row < combo->count(); ++row) {
        bool ok = false;
        const int index = combo->itemData(row).toInt(&ok);
        // The index may date from an earlier fill, so it is checked against the present list
        // before use. Devices are matched by address, not by name.
        if (ok && index >= 0 && index < devices.size() && devices.at(index) == device) return row;
    }
    return -1;
}

} // namespace

QDeviceComboBox::QDeviceComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void QDeviceComboBox::setCurrentDevice(UserDeviceDef* device)
{
    const int row = rowOfDevice(this, device);
    if (row >= 0 && row != currentIndex()) setCurrentIndex(row);
}

void FillDeviceComboBox(QComboBox* combo)
{
    InitControlsResources();
    combo->clear();
    // Square icons, one text line high, follow the font of the box.
    const int side = QFontMetrics(combo->font()).lineSpacing();
    combo->setIconSize(QSize(side, side));

    const Preferences::DevicePtrList& devices = deviceList();
    for (int i = 0; i < devices.size(); ++i) {
        const UserDeviceDef* device = devices.at(i);
        if (!device) continue;
        const ProtocolDescriptor* descriptor = FindProtocolDescriptor(device->Name);
        if (!descriptor) continue;
        QIcon icon = DeviceIcon(*device);
        if (descriptor->IsLabs()) AddIconBadge(icon, QStringLiteral(":/res/icons/labs_outlined_128.png"));
        // Stores i, not the row: if device 1 of 0, 1, 2 is skipped, rows 0 and 1 carry 0 and 2.
        combo->addItem(icon, device->DisplayName, i);
    }

    if (combo->count() > 0) {
        const MainWindowPanelHost* host = MainWindowPanelHost::instance();
        const int defaultIndex = theApp.preferences ? theApp.preferences->DefaultDevice : -1;
        const UserDeviceDef* candidates[] = {
            host ? host->lastLoadedProfileDevice() : nullptr,
            theApp.currentDevice,
            defaultIndex >= 0 && defaultIndex < devices.size() ? devices.at(defaultIndex) : nullptr,
        };
        // Stays in force when no candidate has a row, for instance because the default device was
        // skipped above.
        int row = combo->count() - 1;
        for (const UserDeviceDef* candidate : candidates) {
            const int found = rowOfDevice(combo, candidate);
            if (found >= 0) {
                row = found;
                break;
            }
        }
        combo->setCurrentIndex(row);
    }
    combo->setToolTip(combo->count() > 0 ? QString()
                                         : QCoreApplication::translate("QDeviceComboBox",
                                             "No active devices - click the Devices button to configure"));
}
