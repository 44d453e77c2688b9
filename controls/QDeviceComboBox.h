#pragma once

#include <QComboBox>

class UserDeviceDef;

// A list of the configured devices. Each item's user-role data is the
// device's index in the preferences' device list, which can differ from the
// item's row because devices without a registered protocol are left out.
class QDeviceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDeviceComboBox(QWidget* parent = nullptr);

    // Selects the item of that device; a device not listed changes nothing.
    void setCurrentDevice(UserDeviceDef* device);
};

// Refills a device list: every device whose protocol is registered, with its
// icon (badged for labs protocols) and display name. The current item is the
// device last loaded from a profile file, else the current device, else the
// default device, else the last item.
void FillDeviceComboBox(QComboBox* combo);
