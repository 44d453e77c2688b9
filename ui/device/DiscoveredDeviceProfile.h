#pragma once

#include "ui/device/DiscoveredDevice.h"

class UserDeviceDef;

// Turns a controller the discovery found into a new device profile.
namespace DiscoveredDeviceProfile {

// The G-code flavour key a firmware family is driven with: this program
// drives every G-code controller through its custom G-code protocol, so the
// family names the flavour rather than a protocol of its own.
QString FlavorKey(const QString& controllerName);

// Fills a fresh profile from the record; guid is the new device's identifier.
void Fill(const DiscoveredDevice& found, const QString& guid, UserDeviceDef& device);

} // namespace DiscoveredDeviceProfile
