#pragma once

#include <QLatin1StringView>
#include <QList>

class QJsonObject;
class UserDeviceDef;
struct DeviceMacro;
struct ReverseInterval;

// The JSON form of a device, used by "prefs.ini" ("DeviceList"), ".qndev"
// files and bundles. Readers find members by key and treat a value of the
// wrong JSON type as missing.
namespace DeviceProfile {

// Reads every profile key into the record. True when "Type" names a
// registered transport; otherwise everything else has still been read.
bool FromJson(UserDeviceDef& device, const QJsonObject& object);
// Sets the profile keys into object (normally empty). Changes the record only
// by filling an empty ProfilePath with Name. A record whose transport is not
// registered gets only "ProbeList", "OperationsLibraries", "Settings" and
// "Macros". Secrets are written in protected form.
bool ToJson(UserDeviceDef& device, QJsonObject& object);

// "Macros": false when the key is missing or not an array.
bool ReadDeviceMacros(const QJsonObject& profile, QList<DeviceMacro>& macros);
void WriteDeviceMacros(const QList<DeviceMacro>& macros, QJsonObject& profile);
// Replaces the table when the key holds an array; false (table kept) otherwise.
bool ReadReverseIntervals(const QJsonObject& profile, QLatin1StringView key, QList<ReverseInterval>& table);
// Moves the "Macro0_Label"/"Macro0_Content" .. "Macro5_*" settings of older
// profiles into the list; true when the list is not empty afterwards.
bool MigrateLegacyMacros(QJsonObject& settings, QList<DeviceMacro>& macros);

// Removes the Ferryloft switch and pairing (receiver, address, link value)
// from a device's settings: an exported profile or bundle must not carry them.
void DropFerryloftPairing(QJsonObject& settings);

// A profile from outside (an imported file or bundle) must not bring REST
// access with it: both servers off, no authorised applications, no pendant
// secret.
void DropRestAccess(UserDeviceDef& device);

} // namespace DeviceProfile
