/*
 * Holds the base protocol's shared defaults, most of which keep per-device options in the bound
 * device's JSON settings. Getters and setters use the same keys and need a device: without one
 * they return false, nothing or an empty string, and setters write nothing. The position helpers
 * all rest on the virtual GetPosition, so they work once a concrete protocol overrides it.
 */
#include "CoreGui/laser/Protocol.h"

#include "cnc/cncProbeDef.h"
#include <QJsonObject>

#include "CoreGui/laser/Connection.h"

#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"

namespace {
// Indexed by axis, 0 to 2 for X to Z; the order must match the numbers callers pass.
const char* const kParkKeys[3] = { "RotaryParkBeforeX", "RotaryParkBeforeY", "RotaryParkBeforeZ" };
}

Protocol::Protocol()
    : QObject(nullptr)
{
}

Protocol::~Protocol() = default;

bool Protocol::ConnectionPortAvailable() const
{
    return connection && connection->IsPortAvailable();
}

// Tells a park position of 0 from one that was never set: the has flag, not the value, decides
// whether anything is returned.
std::optional<float> Protocol::GetRotaryParkPosition(int axis)
{
    if (!device || axis < 0 || axis > 2) return std::nullopt;
    float value = 0;
    bool has = false;
    ReadJsonOptionalFloat(device->Settings, QLatin1StringView(kParkKeys[axis]), value, has);
    return has ? std::optional<float>(value) : std::nullopt;
}

// An empty value is passed on as 0 with a false flag, so the flag alone marks it as unset.
void Protocol::SetRotaryParkPosition(int axis, std::optional<float> value)
{
    if (!device || axis < 0 || axis > 2) return;
    WriteJsonOptionalFloat(
        device->Settings, QLatin1StringView(kParkKeys[axis]), value.value_or(0), value.has_value());
}

QString Protocol::GetDeviceClassModel()
{
    QString s;
    if (device) ReadJsonString(device->Settings, QLatin1StringView("DeviceClassModel"), s);
    return s;
}

// The notify argument has no effect here; it exists for overrides.
void Protocol::SetDeviceClassModel(const QString& model, bool)
{
    if (device) WriteJsonString(device->Settings, QLatin1StringView("DeviceClassModel"), model);
}

QString Protocol::GetDeviceClassSource()
{
    QString s;
    if (device) ReadJsonString(device->Settings, QLatin1StringView("DeviceClassSource"), s);
    return s;
}

void Protocol::SetDeviceClassSource(const QString& source, bool)
{
    if (device) WriteJsonString(device->Settings, QLatin1StringView("DeviceClassSource"), source);
}

// Axis 0 has no letter here and gives "Invalid", like any number above 4.
QString Protocol::AxisLetter(int axis)
{
    switch (axis) {
    case 1:
        return QStringLiteral("Y");
    case 2:
        return QStringLiteral("Z");
    case 3:
        return QStringLiteral("A");
    case 4:
        return QStringLiteral("B");
    default:
        return QStringLiteral("Invalid");
    }
}

// The mode comes from this object while the other four values come from the device settings.
// Without a device the outputs are left untouched.
bool Protocol::GetCCSettings(quint8& mode, int& axis, float& diameter, float& focus, bool& convex)
{
    if (!device) return false;
    mode = ccMode;
    // The defaults go in before the reads, so a value that a read does not fill in still has a
    // usable setting.
    axis = 0;
    diameter = 50;
    focus = 100;
    convex = true;
    ReadJsonInt(device->Settings, QLatin1StringView("ccAxis"), axis);
    ReadJsonFloat(device->Settings, QLatin1StringView("ccDiameter"), diameter);
    ReadJsonFloat(device->Settings, QLatin1StringView("ccFocus"), focus);
    ReadJsonBool(device->Settings, QLatin1StringView("ccConvex"), convex);
    return true;
}

bool Protocol::SetCCSettings(quint8 mode, int axis, float diameter, float focus, bool convex)
{
    if (!device) return false;
    // Kept in memory only, so the mode is not part of what the device settings store.
    ccMode = mode;
    WriteJsonInt(device->Settings, QLatin1StringView("ccAxis"), axis);
    WriteJsonFloat(device->Settings, QLatin1StringView("ccDiameter"), diameter);
    WriteJsonFloat(device->Settings, QLatin1StringView("ccFocus"), focus);
    WriteJsonBool(device->Settings, QLatin1StringView("ccConvex"), convex);
    return true;
}

bool Protocol::GetCCMode(quint8& mode)
{
    // A device is required even though the mode is not read from it, which keeps the result in
    // line with GetCCSettings.
    if (!device) return false;
    mode = ccMode;
    return true;
}

bool Protocol::SetCCMode(quint8 mode)
{
    if (!device) return false;
    ccMode = mode;
    return true;
}

// Z and A are fetched and dropped, because GetPosition delivers all axes at once.
bool Protocol::GetPositionXY(float& x, float& y)
{
    float z = 0, a = 0;
    bool zValid = false, aValid = false;
    return GetPosition(x, y, z, zValid, a, aValid);
}

// position is written only on success, so a caller keeps its old value when the query fails.
bool Protocol::GetToolPosition(AxisPosition& position)
{
    float x = 0, y = 0, z = 0, a = 0;
    bool zValid = false, aValid = false;
    if (!GetPosition(x, y, z, zValid, a, aValid)) return false;
    // Starting from a blank position leaves no stale axis behind. X and Y are marked valid
    // outright, while Z and A carry the flags GetPosition gave; A lands in the u member.
    position = AxisPosition();
    position.x = { x, true };
    position.y = { y, true };
    position.z = { z, zValid };
    position.u = { a, aValid };
    return true;
}

// Discards the coordinates; only whether they could be obtained is returned.
bool Protocol::QueryPosition()
{
    float x = 0, y = 0;
    return GetPositionXY(x, y);
}

bool Protocol::GetRotarySettings(bool& mode, int& axis, float& steps, float& diameter)
{
    if (!device) return false;
    // Until something is stored, a device reads as rotary off, axis 1 (Y), 360 steps and diameter
    // 50.
    mode = false;
    axis = 1;
    steps = 360;
    diameter = 50;
    ReadJsonBool(device->Settings, QLatin1StringView("rotaryMode"), mode);
    ReadJsonInt(device->Settings, QLatin1StringView("rotaryAxis"), axis);
    ReadJsonFloat(device->Settings, QLatin1StringView("rotarySteps"), steps);
    ReadJsonFloat(device->Settings, QLatin1StringView("rotaryDiameter"), diameter);
    return true;
}

bool Protocol::SetRotarySettings(bool mode, int axis, float steps, float diameter)
{
    if (!device) return false;
    WriteJsonBool(device->Settings, QLatin1StringView("rotaryMode"), mode);
    WriteJsonInt(device->Settings, QLatin1StringView("rotaryAxis"), axis);
    WriteJsonFloat(device->Settings, QLatin1StringView("rotarySteps"), steps);
    WriteJsonFloat(device->Settings, QLatin1StringView("rotaryDiameter"), diameter);
    return true;
}

bool Protocol::GetRotaryMode(bool& mode)
{
    if (!device) return false;
    mode = false;
    ReadJsonBool(device->Settings, QLatin1StringView("rotaryMode"), mode);
    return true;
}

// Changes the one key, so axis, steps and diameter survive switching the rotary off and on.
bool Protocol::SetRotaryMode(bool mode)
{
    if (!device) return false;
    WriteJsonBool(device->Settings, QLatin1StringView("rotaryMode"), mode);
    return true;
}

bool Protocol::GetToolLengthProbe(cncProbeDef& out) const
{
    if (!device) return false;
    // The list is keyed by probe name, so the first match is the first by name.
    for (auto it = device->ProbeList.cbegin(); it != device->ProbeList.cend(); ++it) {
        const QJsonObject& obj = it.value();
        // A new object for each entry keeps fields of a skipped probe from showing up in the next
        // one. out is assigned only on a match and stays as it was when no tool probe exists.
        cncProbeDef probe;
        probe.FromJson(&obj);
        if (probe.Type() == PT_TOOL) {
            out = probe;
            return true;
        }
    }
    return false;
}
