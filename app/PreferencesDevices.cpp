/*
 * Turns the JSON form of laser devices into owned records and back, imports single device
 * profiles, and keeps the device list consistent. Everything read from JSON passes through
 * DevicesFromJson, which renames outdated types and replaces unusable identifiers; ImportDevices
 * then settles clashes with the devices already present. The entries of DeviceList are raw
 * pointers the list owns, so whatever takes one out must delete it. DefaultDevice is an index into
 * that list and has to move along when entries go.
 */
#include "app/DeviceProfile.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QDateTime>

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>
#include <QtDebug>

// Replaces an outdated type name by its current one; the match is exact and case-sensitive, and
// unknown names stay as they are. No new name is itself an old one, so a single lookup is enough
// and a second call changes nothing.
void NormalizeDeviceTypeName(QString& name)
{
    static const QHash<QString, QString> renamed {
        { QStringLiteral("Smoothie"), QStringLiteral("Smoothieware") },
        { QStringLiteral("Cohesion3D (Smoothie)"), QStringLiteral("Smoothieware") },
        { QStringLiteral("Cohesion3D (GRBL)"), QStringLiteral("GRBL-LPC") },
        { QStringLiteral("Gerbil (GRBL)"), QStringLiteral("GRBL") },
        { QStringLiteral("Gistroy (GRBL)"), QStringLiteral("GRBL") },
        { QStringLiteral("Due (GRBL)"), QStringLiteral("GRBL") },
        { QStringLiteral("LaserLine NX-01"), QStringLiteral("GRBL") },
        { QStringLiteral("Kent Lasers Solo-SE"), QStringLiteral("Trocen-AWC") },
        { QStringLiteral("Boss Laser - HP"), QStringLiteral("Trocen-AWC") },
        { QStringLiteral("LaserUp (Ruida)"), QStringLiteral("Ruida") },
        { QStringLiteral("Boss Laser"), QStringLiteral("Ruida") },
        { QStringLiteral("Rureredi 2"), QStringLiteral("Rureredi 2 / Core") },
    };
    const auto it = renamed.constFind(name);
    if (it != renamed.constEnd()) name = it.value();
}

bool IsPlainDeviceId(const QString& id)
{
    if (id.isEmpty()) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) return false;
    }
    return true;
}

void Preferences::ClearDevices()
{
    for (UserDeviceDef*& device : DeviceList) {
        delete device;
        device = nullptr;
    }
    DeviceList.clear();
}

// Elements that are not objects, or that DeviceProfile refuses, are skipped without an error. The
// caller owns the returned devices; they are not in DeviceList yet.
Preferences::DevicePtrList Preferences::DevicesFromJson(const QJsonValue& value) const
{
    DevicePtrList result;
    if (!value.isArray()) return result;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) continue;
        UserDeviceDef device;
        if (!DeviceProfile::FromJson(device, element.toObject())) continue;
        NormalizeDeviceTypeName(device.Name);
        // Tested after the renaming, so that a device stored under the older "Rureredi 2" is
        // caught too.
        if (device.Name == QLatin1String("Rureredi 2 / Core")) device.HomeOnStartup = false;
        // The identifier names the device's backup folder: anything but
        // letters and digits could lead that path elsewhere.
        if (!IsPlainDeviceId(device.GUID)) device.GUID = NewUniqueId();
        result.append(new UserDeviceDef(device));
    }
    return result;
}

// Draws ten letters and digits out of a base64-encoded UUID and starts over while a device in
// DeviceList already has them. Devices still outside the list are not compared.
QString Preferences::NewUniqueId() const
{
    for (;;) {
        const QByteArray encoded = QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64();
        QString id;
        for (const char c : encoded)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                id.append(QLatin1Char(c));
        if (id.size() > 10) {
            const quint64 r = QRandomGenerator::global()->generate();
            // Scales a 32-bit random number to a start between 0 and size - 11, so ten characters
            // always remain. With 51 characters and r = 2147483648, 41 * r >> 32 gives 20. The
            // 64-bit product cannot overflow.
            const qsizetype start = qsizetype((r * quint64(id.size() - 10)) >> 32);
            id = id.mid(start, 10);
        }
        bool taken = false;
        for (const UserDeviceDef* device : DeviceList)
            if (device && !device->GUID.isEmpty() && device->GUID == id) taken = true;
        if (!taken) return id;
    }
}

// Appends the devices of a profile file to the list and returns the last one, or null when the
// file brings none. The list takes ownership.
UserDeviceDef* Preferences::ImportDevices(const QJsonObject& profileFile)
{
    if (!profileFile.contains(QLatin1String("DeviceList"))) return nullptr;
    const DevicePtrList imported = DevicesFromJson(profileFile.value(QLatin1String("DeviceList")));
    if (imported.isEmpty()) return nullptr;

    QSet<QString> names;
    QSet<QString> ids;
    for (const UserDeviceDef* device : DeviceList) {
        if (!device) continue;
        names.insert(device->DisplayName);
        ids.insert(device->GUID);
    }
    for (UserDeviceDef* device : imported) {
        // A profile from elsewhere must not pre-authorise anyone here.
        DeviceProfile::DropRestAccess(*device);
        // Each device joins DeviceList before the next is looked at, so a new identifier also
        // differs from those imported just before.
        if (ids.contains(device->GUID)) device->GUID = NewUniqueId();
        ids.insert(device->GUID);
        if (names.contains(device->DisplayName)) {
            QString renamed;
            // Takes the first free number: with "Laser" present, two imported devices called
            // "Laser" become "Laser (1)" and "Laser (2)".
            for (int n = 1;; ++n) {
                renamed = QStringLiteral("%1 (%2)").arg(device->DisplayName).arg(n);
                if (!names.contains(renamed)) break;
            }
            device->PreviousDisplayName = device->DisplayName;
            device->DisplayName = renamed;
        }
        names.insert(device->DisplayName);
        DeviceList.append(device);
    }
    return DeviceList.last();
}

UserDeviceDef* Preferences::LoadDeviceProfile(const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (bytes.isEmpty()) return nullptr;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Device profile parse error:" << error.errorString() << error.offset;
        return nullptr;
    }
    // A document whose root is an array gives an empty object here, which ImportDevices answers
    // with null.
    return ImportDevices(doc.object());
}

// Removes null entries and devices whose type is not registered. An empty isRegistered counts as
// nothing registered and empties the list.
void Preferences::RemoveUnsupportedDevices(
    const std::function<bool(const QString& protocolName)>& isRegistered)
{
    // Runs from the end, so that removeAt does not shift entries still to be visited.
    for (qsizetype i = DeviceList.size() - 1; i >= 0; --i) {
        UserDeviceDef* device = DeviceList.at(i);
        if (device && isRegistered && isRegistered(device->Name)) continue;
        delete device;
        DeviceList.removeAt(i);
        // The default keeps naming the same device when an earlier one goes.
        if (i < DefaultDevice)
            --DefaultDevice;
        else if (i == DefaultDevice)
            DefaultDevice = 0;
    }
}

QJsonArray Preferences::DevicesToJson(const DevicePtrList& devices)
{
    QJsonArray result;
    for (UserDeviceDef* device : devices) {
        if (!device) continue;
        QJsonObject o;
        DeviceProfile::ToJson(*device, o);
        result.append(o);
    }
    return result;
}

void AddDeviceAppAuthorization(
    const QString& appName, const QString& secret, const QSet<QString>& capabilities)
{
    UserDeviceDef* device = theApp.currentDevice;
    if (!device) return;
    // The secret comes before the name here, the reverse of the parameters. Both are strings, so
    // swapping them would still compile.
    device->RestAppApiAuths.append(
        { secret, appName, QDateTime::currentDateTime(), capabilities, QString() });
    sendLaserEvent(LE_UNITS_CHANGED);
}

// Same as above, but the entry goes into the global record instead of the current device.
void AddAppAuthorization(const QString& appName, const QString& secret, const QSet<QString>& capabilities)
{
    Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    prefs->RestAppAuths.append({ secret, appName, QDateTime::currentDateTime(), capabilities, QString() });
    sendLaserEvent(LE_UNITS_CHANGED);
}
