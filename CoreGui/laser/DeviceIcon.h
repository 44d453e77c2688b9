#pragma once

#include <QIcon>

class UserDeviceDef;

// The icon shown for a device: its own "DeviceIcon" picture, else the vendor's
// "VendorInfo" "device_png", else the icon of its protocol descriptor (loaded
// once per descriptor for the program's life). Null when none applies.
QIcon DeviceIcon(const UserDeviceDef& device);
