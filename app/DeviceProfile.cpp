#include "app/DeviceProfile.h"

#include "app/UserDeviceDef.h"

namespace DeviceProfile {

namespace {

void takeString(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        out = v.toString();
}

} // namespace

bool FromJson(UserDeviceDef& device, const QJsonObject& object)
{
    device.Profile = object;
    takeString(object, "Name", device.Name);
    const QJsonValue type = object.value(QLatin1String("Type"));
    device.DisplayName = device.Name;
    if (type.isString() && !type.toString().isEmpty())
        device.DisplayName += QStringLiteral(" - ") + type.toString();
    takeString(object, "DisplayName", device.DisplayName);
    takeString(object, "GUID", device.GUID);
    // The mirror flags are device settings; the profile members are never read.
    device.MirrorX = false;
    device.MirrorY = false;
    if (object.value(QLatin1String("HomeOnStartup")).isBool())
        device.HomeOnStartup = object.value(QLatin1String("HomeOnStartup")).toBool();
    takeString(object, "LastDevLibraryPath", device.LastDevLibraryPath);
    if (object.value(QLatin1String("Settings")).isObject())
        device.Settings = object.value(QLatin1String("Settings")).toObject();
    return true;
}

void ToJson(const UserDeviceDef& device, QJsonObject& object, bool shortForm)
{
    for (auto it = device.Profile.begin(); it != device.Profile.end(); ++it)
        object.insert(it.key(), it.value());
    object.insert(QLatin1String("Name"), device.Name);
    object.insert(QLatin1String("DisplayName"), device.DisplayName);
    object.insert(QLatin1String("HomeOnStartup"), device.HomeOnStartup);
    object.insert(QLatin1String("Settings"), device.Settings);
    if (shortForm) {
        object.remove(QLatin1String("Info"));
        object.remove(QLatin1String("GUID"));
        object.remove(QLatin1String("LastDevLibraryPath"));
    } else {
        object.insert(QLatin1String("GUID"), device.GUID);
        object.insert(QLatin1String("LastDevLibraryPath"), device.LastDevLibraryPath);
    }
}

} // namespace DeviceProfile
