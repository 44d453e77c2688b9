#pragma once

class QJsonObject;
class UserDeviceDef;

// Reading and writing of device profile objects, limited to the members the
// preferences use; everything else of the object travels unchanged.
namespace DeviceProfile {

// Answers true when the object was taken.
bool FromJson(UserDeviceDef& device, const QJsonObject& object);
// Writes the full profile (with "Info" and "GUID") into object.
void ToJson(const UserDeviceDef& device, QJsonObject& object, bool shortForm = false);

} // namespace DeviceProfile
