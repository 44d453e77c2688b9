#include "ui/device/DiscoveredDeviceProfile.h"

#include "app/DeviceProfile.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/JobTimeEstimator.h"
#include "core/JsonMembers.h"

namespace DiscoveredDeviceProfile {

QString FlavorKey(const QString& controllerName)
{
    if (controllerName == QLatin1String("GRBL-M3 (1.1e or earlier)")) return QStringLiteral("grbl_m3");
    if (controllerName == QLatin1String("Gerbil-STM")) return QStringLiteral("gerbil_stm");
    if (controllerName == QLatin1String("Smoothieware") || controllerName == QLatin1String("Rureredi Pro"))
        return QStringLiteral("smoothie");
    return QStringLiteral("grbl");
}

void Fill(const DiscoveredDevice& found, const QString& guid, UserDeviceDef& device)
{
    // The reader keeps some keys only for a protocol that uses them.
    device.Name = QStringLiteral("Custom GCode");
    if (!found.profileJson.isEmpty()) {
        DeviceProfile::FromJson(device, found.profileJson);
        device.Name = QStringLiteral("Custom GCode");
        // The reader starts every profile unmirrored; a controller whose
        // origin lies elsewhere (an xTool's) says so in its own profile.
        ReadJsonBool(found.profileJson, QLatin1StringView("MirrorX"), device.MirrorX);
        ReadJsonBool(found.profileJson, QLatin1StringView("MirrorY"), device.MirrorY);
    }
    // The partial profile carries no transport of its own; the record's holds.
    device.ConnectionType = found.connectionType;
    device.GUID = guid;
    device.HomeOnStartup = found.homingEnabled;
    device.Width = found.workWidth;
    device.Height = found.workHeight;
    device.DisplayName = found.displayName;
    WriteJsonString(device.Settings, QLatin1StringView("GCodeFlavor"), FlavorKey(found.controllerName));
    JobTimeEstimator::WriteSimSettings(found.motionLimits, &device.Settings);
    if (found.maxSpindle > 0)
        WriteJsonFloat(device.Settings, QLatin1StringView("S_Scale"), float(found.maxSpindle));
    if (found.baudRate != 0) WriteJsonInt(device.Settings, QLatin1StringView("BaudRate"), found.baudRate);
    if (found.isDsp)
        device.MirrorY = true;
    else if (found.needsDtr)
        WriteJsonBool(device.Settings, QLatin1StringView("EnableDTR"), true);
}

} // namespace DiscoveredDeviceProfile
