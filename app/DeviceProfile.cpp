/*
 * Converts a device record to and from the JSON object of a device profile. FromJson accepts older
 * layouts and moves their values to where the record keeps them now, while ToJson writes the
 * present layout only. Secrets are opened on reading and protected again on writing; one that
 * cannot be opened is carried along in its stored form. Keys that are not in the known list are
 * kept in OtherKeys and written back, so a profile keeps them through a read and a write.
 */
#include "app/DeviceProfile.h"

#include "app/DeviceProfileServices.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "core/JsonMembers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QtDebug>

namespace DeviceProfile {

namespace {

constexpr QLatin1StringView key(const char* name)
{
    return QLatin1StringView(name);
}

// Every top-level key this version reads or writes; others travel unchanged.
const QSet<QString>& knownKeys()
{
    // Built once, on first use. A key added to FromJson or ToJson belongs here too: otherwise it
    // also lands in OtherKeys, and where ToJson leaves the key out, the old value would be written
    // back. RestPendantSecret is listed although ToJson does not write it, so the old shared
    // secret disappears on the next write.
    static const QSet<QString> keys = [] {
        QSet<QString> s;
        for (const char* k : { "Name", "ProfilePath", "Type", "Info", "DisplayName", "GUID", "Width",
                 "Height", "Depth", "MirrorX", "MirrorY", "HomeOnStartup", "ProcessOffsetX", "ProcessOffsetY",
                 "Laser2OffsetX", "Laser2OffsetY", "EnableProcessOffset", "EnableLaser2Offset",
                 "MoveJogDistance", "MoveJogSpeed", "MoveJogZDistance", "MoveJogZSpeed", "ToolPower",
                 "MoveJogFromOrigin", "JogContinuous", "PositionTimerEnable", "RestPendantEnabled",
                 "RestPendantPort", "RestPendantSecret", "RestPendantAuths", "RestAppApiEnabled",
                 "RestAppApiPort", "RestAppApiAuths", "CustomErrorCodes", "CustomAlarmCodes", "XYOrigin",
                 "ZOrigin", "XDir", "YDir", "ZDir", "UserCoords", "LastCamera", "LastCameraName",
                 "LastDevLibraryPath", "LastMachineExportPath", "LastMachineExportFormat",
                 "ReverseIntervalCompensation", "Checklist", "ReverseIntervals", "ReverseIntervals2",
                 "ProbeList", "OperationsLibraries", "Settings", "Macros" })
            s.insert(QString::fromLatin1(k));
        return s;
    }();
    return keys;
}

// A secret as it is stored: protected with the user's key. A secret that could
// not be opened on reading goes back as it came.
QString storedSecret(const QString& secret, const QString& locked, const QString& owner)
{
    // An empty secret means that it was never set or could not be opened; locked is empty in the
    // first case and holds the stored text in the second.
    if (secret.isEmpty()) return locked;
    const QString stored = SecretBox::Default().protect(secret);
    // Without a key the secret is left out rather than written in the clear.
    if (stored.isEmpty())
        qWarning() << "Unable to protect the REST secret of" << owner << "; it must be paired again";
    return stored;
}

// The counterpart of storedSecret. On failure the stored text moves to locked and secret is
// emptied, which is the state storedSecret recognises.
void readSecret(const QString& stored, QString& secret, QString& locked)
{
    if (SecretBox::Default().unprotect(stored, secret)) {
        locked.clear();
    } else {
        secret.clear();
        locked = stored;
    }
}

const QLatin1StringView FerryloftTokenKey("FerryloftSecureToken");

// The receiver's link value is held as a number and stored protected; a
// plain number of an older file is read as it is (and stored protected next
// time), one protected with another key is kept as it came and links nothing.
void readFerryloftToken(QJsonObject& settings)
{
    const QJsonValue value = settings.value(FerryloftTokenKey);
    // A number is already in the form the record uses, so it needs no work.
    if (!value.isString()) return;
    QString text;
    // The string is replaced only when it opens and was in protected form; otherwise it stays a
    // string, which storedSettings passes through untouched.
    if (!SecretBox::Default().unprotect(value.toString(), text) || !SecretBox::IsProtected(value.toString()))
        return;
    bool ok = false;
    const int token = text.toInt(&ok);
    // Text that is not a whole number leaves the setting as the string it was.
    if (ok) settings.insert(FerryloftTokenKey, token);
}

// Works on a copy, because the record in memory must keep the number: 1234 is protected as the
// text "1234" for the file, and readFerryloftToken turns it back into 1234.
QJsonObject storedSettings(const QJsonObject& settings, const QString& owner)
{
    const QJsonValue value = settings.value(FerryloftTokenKey);
    if (!value.isDouble()) return settings;
    QJsonObject stored = settings;
    const QString secret = storedSecret(QString::number(value.toInt()), QString(), owner);
    // The key is removed when protection fails, so the plain number does not reach the file.
    if (secret.isEmpty())
        stored.remove(FerryloftTokenKey);
    else
        stored.insert(FerryloftTokenKey, secret);
    return stored;
}

// Anything but an array gives an empty list, and unusable elements are dropped singly without
// losing the rest.
QList<RestAppAuth> readAuths(const QJsonValue& value)
{
    QList<RestAppAuth> auths;
    if (!value.isArray()) return auths;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject o = element.toObject();
        RestAppAuth auth;
        const QString stored = o.value(key("secret")).toString();
        auth.appName = o.value(key("appName")).toString();
        auth.authorizedAt = QDateTime::fromString(o.value(key("authorizedAt")).toString(), Qt::ISODate);
        for (const QJsonValue& c : o.value(key("capabilities")).toArray())
            auth.capabilities.insert(c.toString());
        // A record without a secret or without capabilities could grant nothing. One whose secret
        // merely cannot be opened passes this test and is kept with its locked text.
        if (stored.isEmpty() || auth.capabilities.isEmpty()) continue;
        readSecret(stored, auth.secret, auth.lockedSecret);
        auths.append(auth);
    }
    return auths;
}

// When a secret cannot be protected its field is written empty, and readAuths drops that record on
// the next read.
QJsonArray writeAuths(const QList<RestAppAuth>& auths)
{
    QJsonArray array;
    for (const RestAppAuth& auth : auths) {
        QJsonArray caps;
        for (const QString& c : auth.capabilities)
            caps.append(c);
        array.append(QJsonObject {
            { QStringLiteral("secret"), storedSecret(auth.secret, auth.lockedSecret, auth.appName) },
            { QStringLiteral("appName"), auth.appName },
            { QStringLiteral("authorizedAt"), auth.authorizedAt.toString(Qt::ISODate) },
            { QStringLiteral("capabilities"), caps } });
    }
    return array;
}

// This and the two helpers below start from 0, false or empty text, so the result does not depend
// on what a record held before. Reading straight into a field instead lets the field's present
// value act as the default.
float number(const QJsonObject& o, const char* name)
{
    float v = 0.0f;
    ReadJsonFloat(o, key(name), v);
    return v;
}

bool flag(const QJsonObject& o, const char* name)
{
    bool v = false;
    ReadJsonBool(o, key(name), v);
    return v;
}

QString text(const QJsonObject& o, const char* name)
{
    QString v;
    ReadJsonString(o, key(name), v);
    return v;
}

// JSON numbers are doubles. Widening a float is exact, so converting it back on reading gives the
// same value.
QJsonArray writeIntervals(const QList<ReverseInterval>& table)
{
    QJsonArray array;
    for (const ReverseInterval& r : table)
        array.append(QJsonObject { { QStringLiteral("Speed"), double(r.Speed) },
            { QStringLiteral("LineShift"), double(r.LineShift) },
            { QStringLiteral("StartAdjust"), double(r.StartAdjust) } });
    return array;
}

void readCodes(const QJsonObject& object, const char* name, QVariantMap& codes)
{
    // Cleared first, so a profile without the entry empties the codes of a reused record.
    codes.clear();
    const QJsonValue v = object.value(key(name));
    if (v.isObject()) codes = v.toObject().toVariantMap();
}

} // namespace

// False means that there is no array under the name, and the table keeps its content. An empty
// array is a valid table: it empties the target and answers true.
bool ReadReverseIntervals(const QJsonObject& profile, QLatin1StringView name, QList<ReverseInterval>& table)
{
    const QJsonValue v = profile.value(name);
    if (!v.isArray()) return false;
    QList<ReverseInterval> read;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isObject()) continue;
        const QJsonObject o = element.toObject();
        // Written tables always carry all three; a missing one reads as 0.
        read.append({ number(o, "Speed"), number(o, "LineShift"), number(o, "StartAdjust") });
    }
    // Assigned only after the whole array has been read, so the table changes in one step.
    table = read;
    return true;
}

// The result tells FromJson whether the profile uses the present macro layout. An empty array
// answers true, so a device whose macros were all deleted is not searched for old ones.
bool ReadDeviceMacros(const QJsonObject& profile, QList<DeviceMacro>& macros)
{
    macros.clear();
    if (!profile.contains(key("Macros"))) return false;
    const QJsonValue v = profile.value(key("Macros"));
    if (!v.isArray()) {
        qDebug() << "Macros entry is not an array!";
        return false;
    }
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isObject()) {
            qDebug() << "item is not a json object";
            continue;
        }
        const QJsonObject o = element.toObject();
        macros.append({ text(o, "Label"), text(o, "Content"), text(o, "Shortcut") });
    }
    return true;
}

void WriteDeviceMacros(const QList<DeviceMacro>& macros, QJsonObject& profile)
{
    QJsonArray array;
    for (const DeviceMacro& m : macros) {
        QJsonObject o { { QStringLiteral("Label"), m.Label }, { QStringLiteral("Content"), m.Content } };
        // A missing shortcut reads back as empty text, so nothing is lost by leaving it out.
        if (!m.Shortcut.isEmpty()) o.insert(QStringLiteral("Shortcut"), m.Shortcut);
        array.append(o);
    }
    // Inserted even when empty, since the presence of the array is what marks the present layout
    // for ReadDeviceMacros.
    profile.insert(QStringLiteral("Macros"), array);
}

// Takes the numbered macros of older profiles out of the settings and answers whether there were
// any.
bool MigrateLegacyMacros(QJsonObject& settings, QList<DeviceMacro>& macros)
{
    macros.clear();
    // Six slots, 0 to 5. Empty slots are skipped and the others close up: with only slots 0 and 3
    // filled, the list has two macros at positions 0 and 1.
    for (int i = 0; i <= 5; ++i) {
        const QString labelKey = QStringLiteral("Macro%1_Label").arg(i);
        const QString contentKey = QStringLiteral("Macro%1_Content").arg(i);
        const QString label = settings.value(labelKey).toString();
        const QString content = settings.value(contentKey).toString();
        // Removed whether or not the slot held anything, so the next write of the settings no
        // longer carries the old keys.
        settings.remove(labelKey);
        settings.remove(contentKey);
        if (!label.isEmpty() || !content.isEmpty()) macros.append({ label, content, QString() });
    }
    return !macros.isEmpty();
}

// The result only says whether the connection type was recognised; the other fields are filled in
// either way. Fields are read into the record as it stands, so those without a reset keep their
// former value when the profile lacks them.
bool FromJson(UserDeviceDef& d, const QJsonObject& o)
{
    ReadJsonInt(o, key("XYOrigin"), d.XYOrigin);
    // The Z origin is not a per-device choice any more; stored values are ignored.
    d.ZOrigin = 0;
    ReadJsonInt(o, key("XDir"), d.XDir);
    ReadJsonInt(o, key("YDir"), d.YDir);
    ReadJsonInt(o, key("ZDir"), d.ZDir);

    ReadJsonString(o, key("Name"), d.Name);
    ReadJsonString(o, key("ProfilePath"), d.ProfilePath);
    // Needs the name read just above, and has to come before UpdatePathParts so that the parts are
    // not taken from an empty path.
    if (d.ProfilePath.isEmpty()) d.ProfilePath = d.Name;
    d.UpdatePathParts();

    const QString type = text(o, "Type");
    ReadJsonString(o, key("Info"), d.Info);

    // A default for profiles without a display name: name "Bench" and type "T" give "Bench - T",
    // and the name alone is used without a type. A stored DisplayName read below replaces it.
    d.DisplayName = d.Name;
    if (!type.isEmpty()) d.DisplayName += QStringLiteral(" - ") + type;
    // Profiles never switch mirroring on; every device read starts unmirrored.
    d.MirrorX = false;
    d.MirrorY = false;
    ReadJsonString(o, key("DisplayName"), d.DisplayName);

    ReadJsonString(o, key("GUID"), d.GUID);

    // Reset before reading, so a profile without a size gets 300 by 200 and not the size the
    // record had. Depth has no such default and keeps its value.
    d.Width = 300.0f;
    ReadJsonFloat(o, key("Width"), d.Width);
    d.Height = 200.0f;
    ReadJsonFloat(o, key("Height"), d.Height);
    ReadJsonFloat(o, key("Depth"), d.Depth);
    // Missing offsets become 0 here, as number does not look at the record.
    d.ProcessOffsetX = number(o, "ProcessOffsetX");
    d.ProcessOffsetY = number(o, "ProcessOffsetY");
    d.Laser2OffsetX = number(o, "Laser2OffsetX");
    d.Laser2OffsetY = number(o, "Laser2OffsetY");

    ReadJsonBool(o, key("HomeOnStartup"), d.HomeOnStartup);
    ReadJsonString(o, key("LastCamera"), d.LastCamera);
    ReadJsonString(o, key("LastCameraName"), d.LastCameraName);
    ReadJsonString(o, key("LastDevLibraryPath"), d.LastDevLibraryPath);
    ReadJsonString(o, key("LastMachineExportPath"), d.LastMachineExportPath);
    ReadJsonString(o, key("LastMachineExportFormat"), d.LastMachineExportFormat);
    ReadJsonBool(o, key("EnableProcessOffset"), d.EnableProcessOffset);
    ReadJsonBool(o, key("EnableLaser2Offset"), d.EnableLaser2Offset);
    ReadJsonBool(o, key("ReverseIntervalCompensation"), d.ReverseIntervalCompensation);
    ReadJsonString(o, key("Checklist"), d.Checklist);

    // Each table stays as it is when its array is missing, which is why the results can be
    // ignored.
    ReadReverseIntervals(o, key("ReverseIntervals"), d.ReverseIntervals);
    ReadReverseIntervals(o, key("ReverseIntervals2"), d.ReverseIntervals2);

    ReadJsonFloat(o, key("MoveJogDistance"), d.MoveJogDistance);
    ReadJsonFloat(o, key("MoveJogSpeed"), d.MoveJogSpeed);
    ReadJsonFloat(o, key("MoveJogZDistance"), d.MoveJogZDistance);
    ReadJsonFloat(o, key("MoveJogZSpeed"), d.MoveJogZSpeed);
    ReadJsonFloat(o, key("ToolPower"), d.ToolPower);

    ReadJsonBool(o, key("RestPendantEnabled"), d.RestPendantEnabled);
    ReadJsonInt(o, key("RestPendantPort"), d.RestPendantPort);
    // Replaces the whole list, and so has to run before the old shared secret is put in front of
    // it.
    d.RestPendantAuths = readAuths(o.value(key("RestPendantAuths")));
    // Earlier versions shared one secret between every phone: it becomes the
    // first phone's record, and is written as such from now on.
    QString pendantSecret;
    if (ReadJsonString(o, key("RestPendantSecret"), pendantSecret) && !pendantSecret.isEmpty()) {
        RestAppAuth first { QString(), RestAppAuth::PendantName(), QDateTime(),
            RestAppAuth::PendantCapabilities(), QString() };
        // If the shared secret cannot be opened, the phone's record is still made and carries the
        // stored text as its locked secret.
        readSecret(pendantSecret, first.secret, first.lockedSecret);
        d.RestPendantAuths.prepend(first);
    }
    ReadJsonBool(o, key("RestAppApiEnabled"), d.RestAppApiEnabled);
    ReadJsonInt(o, key("RestAppApiPort"), d.RestAppApiPort);
    d.RestAppApiAuths = readAuths(o.value(key("RestAppApiAuths")));

    ReadJsonBool(o, key("MoveJogFromOrigin"), d.MoveJogFromOrigin);
    ReadJsonBool(o, key("JogContinuous"), d.JogContinuous);
    ReadJsonBool(o, key("PositionTimerEnable"), d.PositionTimerEnable);

    const QJsonValue probes = o.value(key("ProbeList"));
    // Each probe is filed under its name but kept as a whole JSON object, so members this code
    // does not know survive a round trip.
    if (probes.isArray()) {
        // Probes the profile does not name stay.
        for (const QJsonValue& element : probes.toArray())
            if (element.isObject()) d.ProbeList.insert(text(element.toObject(), "Name"), element.toObject());
    }

    const QJsonValue libraries = o.value(key("OperationsLibraries"));
    // A missing array keeps the present libraries, while an empty one clears them.
    if (libraries.isArray()) {
        d.OperationsLibraries.clear();
        for (const QJsonValue& element : libraries.toArray())
            if (element.isString()) d.OperationsLibraries.append(element.toString());
    }

    // Collected in a separate list and assigned at the end, replacing the former coordinates only
    // when the profile has an array of them.
    const QJsonValue coords = o.value(key("UserCoords"));
    if (coords.isArray()) {
        QList<UserCoord> list;
        for (const QJsonValue& element : coords.toArray()) {
            if (!element.isObject()) continue;
            const QJsonObject c = element.toObject();
            list.append({ text(c, "Name"), number(c, "XPos"), number(c, "YPos"), number(c, "ZPos"),
                flag(c, "IncludeZ"), flag(c, "WorkpieceCoord") });
        }
        d.UserCoords = list;
    }

    readCodes(o, "CustomErrorCodes", d.CustomErrorCodes);
    readCodes(o, "CustomAlarmCodes", d.CustomAlarmCodes);

    const QJsonValue settings = o.value(key("Settings"));
    if (settings.isObject()) {
        // The settings are replaced as a whole and then edited in the record's own copy: values
        // that moved elsewhere are taken out and the link value is opened. An export folder found
        // here wins over the top-level one read earlier.
        d.Settings = settings.toObject();
        // Older versions kept the export folder and format among the settings.
        if (ReadJsonString(d.Settings, key("LastMachineExportPath"), d.LastMachineExportPath))
            d.Settings.remove(QStringLiteral("LastMachineExportPath"));
        if (ReadJsonString(d.Settings, key("LastMachineExportFormat"), d.LastMachineExportFormat))
            d.Settings.remove(QStringLiteral("LastMachineExportFormat"));
        readFerryloftToken(d.Settings);
    }

    // Has to follow the reading of the settings, because the old macros are taken out of them.
    if (!ReadDeviceMacros(o, d.Macros)) MigrateLegacyMacros(d.Settings, d.Macros);

    // Started afresh, so unknown keys of a profile read earlier into this record are not mixed
    // into this one.
    d.OtherKeys = QJsonObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!knownKeys().contains(it.key())) d.OtherKeys.insert(it.key(), it.value());

    // An unknown type answers false only after everything else has been read, so the caller still
    // has a filled record to work with.
    return DeviceProfileServices::ConnectionTypeByName(type, d.ConnectionType);
}

// Takes the device by non-const reference because an empty profile path is filled in from the name
// on the way. The target object is added to, not cleared.
bool ToJson(UserDeviceDef& d, QJsonObject& o)
{
    // Written first, so that a known key inserted later replaces an entry of the same name.
    for (auto it = d.OtherKeys.begin(); it != d.OtherKeys.end(); ++it)
        o.insert(it.key(), it.value());

    QString type;
    // The identity, geometry, jog and access fields depend on the connection type having a name.
    // Probes, libraries, settings and macros further down are written regardless.
    if (DeviceProfileServices::ConnectionTypeName(d.ConnectionType, type)) {
        o.insert(QStringLiteral("Name"), d.Name);
        if (d.ProfilePath.isEmpty()) d.ProfilePath = d.Name;
        o.insert(QStringLiteral("ProfilePath"), d.ProfilePath);
        o.insert(QStringLiteral("Type"), type);
        o.insert(QStringLiteral("DisplayName"), d.DisplayName);
        o.insert(QStringLiteral("Width"), double(d.Width));
        o.insert(QStringLiteral("Height"), double(d.Height));
        // A profile written without a depth leaves the record's depth unchanged when it is read
        // back.
        if (DeviceProfileServices::WritesDepth(d.Name)) o.insert(QStringLiteral("Depth"), double(d.Depth));
        o.insert(QStringLiteral("MirrorX"), d.MirrorX);
        o.insert(QStringLiteral("MirrorY"), d.MirrorY);
        o.insert(QStringLiteral("HomeOnStartup"), d.HomeOnStartup);
        o.insert(QStringLiteral("ProcessOffsetX"), double(d.ProcessOffsetX));
        o.insert(QStringLiteral("ProcessOffsetY"), double(d.ProcessOffsetY));
        o.insert(QStringLiteral("Laser2OffsetX"), double(d.Laser2OffsetX));
        o.insert(QStringLiteral("Laser2OffsetY"), double(d.Laser2OffsetY));
        o.insert(QStringLiteral("EnableProcessOffset"), d.EnableProcessOffset);
        o.insert(QStringLiteral("EnableLaser2Offset"), d.EnableLaser2Offset);
        o.insert(QStringLiteral("MoveJogDistance"), double(d.MoveJogDistance));
        o.insert(QStringLiteral("MoveJogSpeed"), double(d.MoveJogSpeed));
        o.insert(QStringLiteral("MoveJogZDistance"), double(d.MoveJogZDistance));
        o.insert(QStringLiteral("MoveJogZSpeed"), double(d.MoveJogZSpeed));
        o.insert(QStringLiteral("ToolPower"), double(d.ToolPower));
        o.insert(QStringLiteral("MoveJogFromOrigin"), d.MoveJogFromOrigin);
        o.insert(QStringLiteral("JogContinuous"), d.JogContinuous);
        o.insert(QStringLiteral("PositionTimerEnable"), d.PositionTimerEnable);
        o.insert(QStringLiteral("RestPendantEnabled"), d.RestPendantEnabled);
        o.insert(QStringLiteral("RestPendantPort"), d.RestPendantPort);
        // Unopened secrets are written back in their stored form, so saving under a different key
        // does not lose them.
        o.insert(QStringLiteral("RestPendantAuths"), writeAuths(d.RestPendantAuths));
        o.insert(QStringLiteral("RestAppApiEnabled"), d.RestAppApiEnabled);
        o.insert(QStringLiteral("RestAppApiPort"), d.RestAppApiPort);

        o.insert(QStringLiteral("RestAppApiAuths"), writeAuths(d.RestAppApiAuths));
        o.insert(QStringLiteral("CustomErrorCodes"), QJsonObject::fromVariantMap(d.CustomErrorCodes));
        o.insert(QStringLiteral("CustomAlarmCodes"), QJsonObject::fromVariantMap(d.CustomAlarmCodes));
        o.insert(QStringLiteral("XYOrigin"), d.XYOrigin);
        o.insert(QStringLiteral("ZOrigin"), d.ZOrigin);
        o.insert(QStringLiteral("XDir"), d.XDir);
        o.insert(QStringLiteral("YDir"), d.YDir);
        o.insert(QStringLiteral("ZDir"), d.ZDir);
        // Left out when empty, like the interval tables below; a reader then finds no array and
        // leaves its own list alone.
        if (!d.UserCoords.isEmpty()) {
            QJsonArray coords;
            for (const UserCoord& c : d.UserCoords)
                coords.append(QJsonObject { { QStringLiteral("Name"), c.Name },
                    { QStringLiteral("XPos"), double(c.XPos) }, { QStringLiteral("YPos"), double(c.YPos) },
                    { QStringLiteral("ZPos"), double(c.ZPos) }, { QStringLiteral("IncludeZ"), c.IncludeZ },
                    { QStringLiteral("WorkpieceCoord"), c.WorkpieceCoord } });
            o.insert(QStringLiteral("UserCoords"), coords);
        }

        o.insert(QStringLiteral("Info"), d.Info);
        o.insert(QStringLiteral("GUID"), d.GUID);
        o.insert(QStringLiteral("LastCamera"), d.LastCamera);
        o.insert(QStringLiteral("LastCameraName"), d.LastCameraName);
        o.insert(QStringLiteral("LastDevLibraryPath"), d.LastDevLibraryPath);
        o.insert(QStringLiteral("LastMachineExportPath"), d.LastMachineExportPath);
        o.insert(QStringLiteral("LastMachineExportFormat"), d.LastMachineExportFormat);
        o.insert(QStringLiteral("ReverseIntervalCompensation"), d.ReverseIntervalCompensation);
        o.insert(QStringLiteral("Checklist"), d.Checklist);
        if (!d.ReverseIntervals.isEmpty())
            o.insert(QStringLiteral("ReverseIntervals"), writeIntervals(d.ReverseIntervals));
        if (!d.ReverseIntervals2.isEmpty())
            o.insert(QStringLiteral("ReverseIntervals2"), writeIntervals(d.ReverseIntervals2));
    }

    if (!d.ProbeList.isEmpty()) {
        QJsonArray probes;
        // Only the values are written. That suffices, because FromJson takes the name for filing
        // from inside each object.
        for (const QJsonObject& probe : d.ProbeList)
            probes.append(probe);
        o.insert(QStringLiteral("ProbeList"), probes);
    }
    if (!d.OperationsLibraries.isEmpty())
        o.insert(QStringLiteral("OperationsLibraries"), QJsonArray::fromStringList(d.OperationsLibraries));
    // The display name serves only to identify the device in the warning about a secret that could
    // not be protected.
    o.insert(QStringLiteral("Settings"), storedSettings(d.Settings, d.DisplayName));
    WriteDeviceMacros(d.Macros, o);
    return true;
}

void DropFerryloftPairing(QJsonObject& settings)
{
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration. The match is on part of the name in either letter case, and so covers the
    // protected link value along with related settings.
    for (const QString& key : settings.keys()) {
        if (key.contains(QLatin1String("Ferryloft"), Qt::CaseInsensitive)) settings.remove(key);
    }
}

// Clearing the lists also discards locked secrets, since they live in the same records; switching
// the two services off alone would leave them to be written back. The port numbers stay.
void DropRestAccess(UserDeviceDef& device)
{
    device.RestAppApiEnabled = false;
    device.RestPendantEnabled = false;
    device.RestAppApiAuths.clear();
    device.RestPendantAuths.clear();
}

} // namespace DeviceProfile
