/*
 * Turns the preferences record into JSON files and back, and copies the record. The members come
 * in the six groups of QM_PREFERENCE_ROWS, and each use of that macro passes one handler per
 * group, so reading, writing, copying and the key list work from the same rows. Load parses the
 * file and hands its object to FromJson, which takes plain values first, then lists and devices,
 * then paths that depend on them. Save goes the other way through ToJson and writeLists. The
 * telemetry id has a file of its own in the same folder.
 */
#include "app/Preferences.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/DeviceProfile.h"
#include "app/NormalizePath.h"
#include "app/SafeFileWriter.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonDocument>
#include <QLocale>
#include <QThread>
#include <QtDebug>

#include <limits>

namespace {

// Scalars are taken only when present, not null and of the member's JSON type.
void readScalar(const QJsonObject& json, const char* key, bool& out)
{
    ReadJsonBool(json, QLatin1StringView(key), out);
}
// The member's C++ type picks the overload, so one macro body serves bool, int, float and string
// rows.
void readScalar(const QJsonObject& json, const char* key, int& out)
{
    ReadJsonInt(json, QLatin1StringView(key), out);
}
void readScalar(const QJsonObject& json, const char* key, float& out)
{
    ReadJsonFloat(json, QLatin1StringView(key), out);
}
void readScalar(const QJsonObject& json, const char* key, QString& out)
{
    ReadJsonString(json, QLatin1StringView(key), out);
}

// Counterpart of readScalar, called with the same key and member, so that FromJson looks up what
// ToJson wrote.
void writeScalar(QJsonObject& json, const char* key, bool v)
{
    WriteJsonBool(json, QLatin1StringView(key), v);
}
void writeScalar(QJsonObject& json, const char* key, int v)
{
    WriteJsonInt(json, QLatin1StringView(key), v);
}
void writeScalar(QJsonObject& json, const char* key, float v)
{
    WriteJsonFloat(json, QLatin1StringView(key), v);
}
void writeScalar(QJsonObject& json, const char* key, const QString& v)
{
    WriteJsonString(json, QLatin1StringView(key), v);
}

QJsonArray toArray(const QStringList& list)
{
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return a;
}

QJsonArray fontsToJson(const QList<PreferenceFont>& fonts)
{
    QJsonArray a;
    for (const PreferenceFont& f : fonts)
        a.append(QJsonObject { { QStringLiteral("flags"), f.flags }, { QStringLiteral("name"), f.name } });
    return a;
}

void fontsFromJson(const QJsonValue& value, QList<PreferenceFont>& fonts)
{
    // A missing or wrongly typed value leaves the list as it was.
    if (!value.isArray()) return;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        PreferenceFont f;
        // An entry without numeric flags gets 0 and one without a name gets an empty name; neither
        // is dropped.
        if (!JsonGetInt(o, QStringLiteral("flags"), f.flags)) f.flags = 0;
        f.name = o.value(QLatin1String("name")).toString();
        if (!fonts.contains(f)) fonts.append(f);
    }
}

bool openWithRetries(QFile& file)
{
    // Sleeps 500 ms after each of up to 10 failures, so the calling thread can block for 5 seconds
    // before this returns false.
    for (int attempt = 0; attempt < Preferences::LoadAttempts; ++attempt) {
        if (file.open(QIODevice::ReadOnly)) return true;
        QThread::msleep(Preferences::LoadRetryMs);
    }
    return false;
}

bool inputLocaleIsRightToLeft()
{
    // Without a GUI application object there is no input method to ask, so the system locale
    // answers instead.
    if (qGuiApp && QGuiApplication::inputMethod())
        return QGuiApplication::inputMethod()->locale().textDirection() == Qt::RightToLeft;
    return QLocale::system().textDirection() == Qt::RightToLeft;
}

const QString TelemetryFileName = QStringLiteral("telemetry.json");
const QString TelemetryKey = QStringLiteral("TelemetryInstallId");

} // namespace

bool JsonGetInt(const QJsonObject& object, const QString& key, int& out)
{
    // The view holds no bytes of its own, so latin has to outlive the call that reads through it.
    const QByteArray latin = key.toLatin1();
    return ReadJsonInt(object, QLatin1StringView(latin.constData(), latin.size()), out);
}

Preferences::Preferences()
{
    // Translated once, at construction, so the text is in the language of the translators
    // installed at that moment.
    systemThemeName = QCoreApplication::translate(
        "QObject", "System Theme", "Match Operating System color theme / palette");
    ThemeName = systemThemeName;
}

// Delegating gives the members their defaults first; the assignment leaves some of them alone and
// calls ClearDevices on the list, which must be valid by then.
Preferences::Preferences(const Preferences& other)
    : Preferences()
{
    *this = other;
}

Preferences::~Preferences()
{
    ClearDevices();
}

Preferences& Preferences::operator=(const Preferences& other)
{
    // Self-assignment has to stop here: the device step empties this record's list before it reads
    // the other's, so the devices would be lost.
    if (this == &other) return *this;
#define QM_COPY(type, member, key, value) member = other.member;
// The handle switches are taken over only when the source record has them enabled; otherwise this
// record keeps its own.
#define QM_COPY_HANDLE(type, member, key, value)                                                             \
    if (other.SaveDragHandleStates) member = other.member;
// Devices are held by pointer and each destructor runs ClearDevices on its own list, so the copy
// gets new objects rather than shared pointers. Null entries are not copied.
#define QM_COPY_DEVICES(type, member, key, value)                                                            \
    ClearDevices();                                                                                          \
    for (const UserDeviceDef* device : other.member)                                                         \
        if (device) member.append(new UserDeviceDef(*device));
#define QM_NO_COPY(type, member, key, value)
    // The arguments follow the group order: plain scalars, handle switches, other stored values,
    // the device list, values copied but not stored, and values neither copied nor stored.
    QM_PREFERENCE_ROWS(QM_COPY, QM_COPY_HANDLE, QM_COPY, QM_COPY_DEVICES, QM_COPY, QM_NO_COPY)
#undef QM_COPY
#undef QM_COPY_HANDLE
#undef QM_COPY_DEVICES
#undef QM_NO_COPY
    themeNames = other.themeNames;
    themePaths = other.themePaths;
    themeChanged = other.themeChanged;
    return *this;
}

const QStringList& Preferences::StoredKeys()
{
// The first four groups have keys in the file; the last two exist in memory only and yield
// nothing. The list is built once, on the first call.
#define QM_KEY(type, member, key, value) QStringLiteral(key),
#define QM_NO_KEY(type, member, key, value)
    static const QStringList keys { QM_PREFERENCE_ROWS(
        QM_KEY, QM_KEY, QM_KEY, QM_KEY, QM_NO_KEY, QM_NO_KEY) };
#undef QM_KEY
#undef QM_NO_KEY
    return keys;
}

int Preferences::Load(const QString& path)
{
    // A missing file returns before anything is read, so the record keeps its values, the
    // telemetry id included.
    const QFileInfo info(path);
    if (!info.exists()) {
        qWarning() << "No preferences file found";
        return NoFile;
    }
    // Read before the main file, so the id is taken even when that file then fails to open or
    // parse.
    LoadTelemetryId(info.absolutePath());

    QFile file(path);
    if (!openWithRetries(file)) {
        qWarning() << "Couldn't open preferences file for reading";
        return Error;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Returning before FromJson means that text which does not parse changes no preference.
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << error.errorString();
        return Error;
    }
    FromJson(doc.object());
    return Loaded;
}

bool Preferences::Save(const QString& path)
{
    QString why;
    // The folder must exist before both writes, since the telemetry file goes into it as well.
    if (!SafeFileWriter::ensureFolder(path, &why)) {
        qWarning().noquote() << "Couldn't open preferences file for writing:" << why;
        return false;
    }
    // A failure in here is only logged and does not change the result of Save.
    SaveTelemetryId(QFileInfo(path).absolutePath());
    const QByteArray bytes = QJsonDocument(ToJson()).toJson(QJsonDocument::Indented);
    if (!SafeFileWriter::write(path, bytes, &why)) {
        qWarning().noquote() << "Couldn't open preferences file for writing:" << why;
        return false;
    }
    return true;
}

void Preferences::LoadTelemetryId(const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + TelemetryFileName;
    if (!QFileInfo::exists(path)) {
        qDebug() << "No telemetry file found";
        return;
    }
    QFile file(path);
    if (!openWithRetries(file)) {
        qDebug() << "Couldn't open telemetry file for reading";
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << error.errorString();
        return;
    }
    // The current id is replaced only by a string, so a file without a usable one leaves it as it
    // was.
    const QJsonValue v = doc.object().value(TelemetryKey);
    if (v.isString()) telemetryInstallId = v.toString();
}

void Preferences::SaveTelemetryId(const QString& folder) const
{
    const QString path = folder + QLatin1Char('/') + TelemetryFileName;
    const QJsonObject o { { TelemetryKey, telemetryInstallId } };
    QString why;
    if (!SafeFileWriter::write(path, QJsonDocument(o).toJson(QJsonDocument::Indented), &why))
        qWarning().noquote() << "Couldn't open telemetry file for writing:" << why;
}

bool Preferences::FromJson(const QJsonObject& json)
{
// Loading merges into the record rather than resetting it: a member whose key is absent keeps the
// value it had, apart from the cases handled further down.
#define QM_READ(type, member, key, value) readScalar(json, key, member);
#define QM_SKIP(type, member, key, value)
    QM_PREFERENCE_ROWS(QM_READ, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP)
    // The transform switches follow SaveDragHandleStates, read just above.
    if (SaveDragHandleStates) {
        QM_PREFERENCE_ROWS(QM_SKIP, QM_READ, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP)
    }
#undef QM_READ
#undef QM_SKIP

    // Keeps the value within 10 to 1000: 5000 becomes 1000, 3 becomes 10 and 500 stays.
    if (CameraOverlayMaxMB > 1000)
        CameraOverlayMaxMB = 1000;
    else if (CameraOverlayMaxMB < 11)
        CameraOverlayMaxMB = 10;

    const QJsonValue legacyLayers = json.value(QLatin1String("LoadDefaultLayers"));
    if (!legacyLayers.isUndefined() && !legacyLayers.isNull()) LoadDefaultCutLayers = false;

    // These three keys do not keep the old value when missing or of another type: EnableRTL
    // follows the input locale, SimpleProjectSetting becomes true and units becomes 0.
    if (!json.value(QLatin1String("EnableRTL")).isBool()) EnableRTL = inputLocaleIsRightToLeft();
    if (!json.value(QLatin1String("SimpleProjectSetting")).isBool()) SimpleProjectSetting = true;
    if (!json.value(QLatin1String("units")).isDouble()) units = 0;
    // Has to follow the fallback above, so that the settled value is passed on.
    theApp.designUnits.SetType(units);

    // Must run before the AddRecentPath calls below: readLists may clear ToolLibraries, and paths
    // added earlier would be lost.
    readLists(json);
    readDeviceList(json);

    // Normalized before the device loop, because devices without a library path of their own take
    // this value over.
    LastLibraryPath = NormalizePath(LastLibraryPath);
    if (!LastLibraryPath.isEmpty()) AddRecentPath(ToolLibraries, LastLibraryPath);
    for (UserDeviceDef* device : DeviceList) {
        if (!device) continue;
        if (!device->LastDevLibraryPath.isEmpty()) {
            device->LastDevLibraryPath = NormalizePath(device->LastDevLibraryPath);
            AddRecentPath(ToolLibraries, device->LastDevLibraryPath);
        } else {
            device->LastDevLibraryPath = LastLibraryPath;
        }
    }
    // The fiber default operations hold no place in any built operation list.
    for (const QList<CutSetting*>* list : { &theApp.fiberOperationsA, &theApp.fiberOperationsB })
        for (CutSetting* op : *list)
            CutSettingServices::SetBuildIndex(op, -1);
    return true;
}

void Preferences::readLists(const QJsonObject& json)
{
    // A present key replaces the pairings, and a value that is not an array leaves none; a missing
    // key keeps those in memory.
    if (json.contains(QLatin1String("RestAppAuths"))) {
        RestAppAuths.clear();
        const QJsonArray auths = json.value(QLatin1String("RestAppAuths")).toArray();
        for (const QJsonValue& v : auths) {
            const QJsonObject o = v.toObject();
            RestAppAuth auth;
            const QString stored = o.value(QLatin1String("secret")).toString();
            // A secret that cannot be unprotected stays in its stored form in lockedSecret, with
            // secret empty. writeLists puts that text back unchanged, so a load followed by a save
            // does not lose it.
            if (!SecretBox::Default().unprotect(stored, auth.secret)) {
                auth.secret.clear();
                auth.lockedSecret = stored;
            }
            auth.appName = o.value(QLatin1String("app_name")).toString();
            auth.authorizedAt
                = QDateTime::fromString(o.value(QLatin1String("authorized_at")).toString(), Qt::ISODate);
            // A pairing without the field is dropped, while one with an empty array is kept with
            // no capabilities.
            if (!o.contains(QLatin1String("capabilities"))) {
                qDebug() << "Dropping RestAppAuth for" << auth.appName
                         << "— missing capabilities field; re-pair required";
                continue;
            }
            bool keep = true;
            for (const QJsonValue& c : o.value(QLatin1String("capabilities")).toArray()) {
                const QString name = c.toString();
                // One unknown name drops the whole pairing instead of loading it with part of its
                // capabilities.
                if (!RestAppAuth::IsCapabilityName(name)) {
                    qDebug() << "Dropping RestAppAuth for" << auth.appName << "— unknown capability:" << name;
                    keep = false;
                    break;
                }
                auth.capabilities.insert(name);
            }
            if (keep) RestAppAuths.append(auth);
        }
    }

    // Entries already in the list count toward limit: with 20 present and a limit of 24, at most 4
    // are added. Values that are not strings are skipped and do not count. Callers that want a
    // replacement clear the list first.
    auto appendStrings = [&json](const char* key, QStringList& list, int limit) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (!v.isArray()) return;
        for (const QJsonValue& e : v.toArray()) {
            if (list.size() >= limit) break;
            if (e.isString()) list.append(e.toString());
        }
    };
    appendStrings("RecentFiles", RecentFiles, MaxRecentFiles);
    appendStrings("RecentTemplates", RecentTemplates, MaxRecentFiles);

    // Entries go through AddRecentPath, so paths that normalize to the same text collapse into
    // one.
    if (json.value(QLatin1String("ToolLibraries")).isArray()) {
        ToolLibraries.clear();
        for (const QJsonValue& e : json.value(QLatin1String("ToolLibraries")).toArray())
            if (e.isString()) AddRecentPath(ToolLibraries, e.toString());
    }
    if (json.value(QLatin1String("ArtLibraries")).isArray()) {
        ArtLibraries.clear();
        appendStrings("ArtLibraries", ArtLibraries, std::numeric_limits<int>::max());
    }
    // Cleared even when the key is missing, which matches writeLists: it omits the key when the
    // list is empty.
    SerialPortExcludes.clear();
    appendStrings("SerialPortExcludes", SerialPortExcludes, std::numeric_limits<int>::max());

    // The bytes are stored as hex text, since JSON has no binary type. A missing or null value
    // keeps the current state; any other type than a string clears it.
    const QJsonValue state = json.value(QLatin1String("WindowState"));
    if (state.isString())
        WindowState = QByteArray::fromHex(state.toString().toLatin1());
    else if (!state.isUndefined() && !state.isNull())
        WindowState.clear();

    fontsFromJson(json.value(QLatin1String("FontFavorites")), FontFavorites);
    fontsFromJson(json.value(QLatin1String("FontRecents")), FontRecents);
    fontsFromJson(json.value(QLatin1String("FontsHidden")), FontsHidden);

    if (json.value(QLatin1String("Misc")).isObject()) Misc = json.value(QLatin1String("Misc")).toObject();
    if (json.value(QLatin1String("UserWebTools")).isObject())
        UserWebTools = json.value(QLatin1String("UserWebTools")).toObject();
    if (json.value(QLatin1String("GerberLayerMap")).isObject())
        GerberLayerMap = json.value(QLatin1String("GerberLayerMap")).toObject();
    if (json.value(QLatin1String("Version")).isObject())
        VersionInfo = json.value(QLatin1String("Version")).toObject();
}

void Preferences::readDeviceList(const QJsonObject& json)
{
    const QJsonValue list = json.value(QLatin1String("DeviceList"));
    if (!list.isArray()) return;
    // Reached only with an array, so a file without the key keeps the current devices and an empty
    // array removes them.
    ClearDevices();
    DeviceList = DevicesFromJson(list);
    // Identifiers end up non-empty and distinct within the list: with "A", "A" and "", the first
    // keeps "A" and the other two get new ones.
    QSet<QString> used;
    for (UserDeviceDef* device : DeviceList) {
        if (device->GUID.isEmpty() || used.contains(device->GUID)) device->GUID = NewUniqueId();
        used.insert(device->GUID);
    }
}

QJsonObject Preferences::ToJson() const
{
    QJsonObject json;
#define QM_WRITE(type, member, key, value) writeScalar(json, key, member);
#define QM_SKIP(type, member, key, value)
    QM_PREFERENCE_ROWS(QM_WRITE, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP)
    if (SaveDragHandleStates) {
        // Written under the same condition as FromJson reads them; with the switch off, the keys
        // are absent from the file.
        QM_PREFERENCE_ROWS(QM_SKIP, QM_WRITE, QM_SKIP, QM_SKIP, QM_SKIP, QM_SKIP)
    }
#undef QM_WRITE
#undef QM_SKIP
    writeLists(json);
    json.insert(QLatin1String("DeviceList"), DevicesToJson(DeviceList));

    json.insert(QLatin1String("Version"), VersionInfo);
    if (Preferences* global = theApp.preferences) {
        global->VersionInfo.insert(QLatin1String("PrefFormat"), QStringLiteral("1.0"));
        global->VersionInfo.insert(QLatin1String("AppName"), ProductName);
        global->VersionInfo.insert(QLatin1String("AppVersion"), AppVersionNumber());
        global->VersionInfo.insert(QLatin1String("AppBuild"), GetAppVersion().text);
    }
    return json;
}

void Preferences::writeLists(QJsonObject& json) const
{
    QJsonArray auths;
    for (const RestAppAuth& auth : RestAppAuths) {
        QString stored;
        // A readable secret is protected anew on each save; otherwise the text kept by readLists
        // is written, which is empty if there was none.
        if (!auth.secret.isEmpty()) {
            stored = SecretBox::Default().protect(auth.secret);
            // Without a key the secret is left out rather than written in the clear.
            if (stored.isEmpty())
                qWarning() << "Unable to protect the REST pairing secret of" << auth.appName
                           << "; that pairing must be made again";
        } else {
            stored = auth.lockedSecret;
        }
        QJsonArray caps;
        for (const QString& c : auth.capabilities)
            caps.append(c);
        auths.append(
            QJsonObject { { QStringLiteral("secret"), stored }, { QStringLiteral("app_name"), auth.appName },
                { QStringLiteral("authorized_at"), auth.authorizedAt.toString(Qt::ISODate) },
                { QStringLiteral("capabilities"), caps } });
    }
    json.insert(QLatin1String("RestAppAuths"), auths);

    // Left out when empty. For ToolLibraries, ArtLibraries and GerberLayerMap, readLists takes a
    // missing key as no change, not as an empty value.
    if (!ToolLibraries.isEmpty()) json.insert(QLatin1String("ToolLibraries"), toArray(ToolLibraries));
    json.insert(QLatin1String("RecentFiles"), toArray(RecentFiles));
    json.insert(QLatin1String("RecentTemplates"), toArray(RecentTemplates));
    if (!ArtLibraries.isEmpty()) json.insert(QLatin1String("ArtLibraries"), toArray(ArtLibraries));
    if (!SerialPortExcludes.isEmpty())
        json.insert(QLatin1String("SerialPortExcludes"), toArray(SerialPortExcludes));
    json.insert(QLatin1String("WindowState"), QString::fromLatin1(WindowState.toHex()));
    json.insert(QLatin1String("FontFavorites"), fontsToJson(FontFavorites));
    json.insert(QLatin1String("FontRecents"), fontsToJson(FontRecents));
    json.insert(QLatin1String("FontsHidden"), fontsToJson(FontsHidden));
    json.insert(QLatin1String("Misc"), Misc);
    json.insert(QLatin1String("UserWebTools"), UserWebTools);
    if (!GerberLayerMap.isEmpty()) json.insert(QLatin1String("GerberLayerMap"), GerberLayerMap);
}

bool AddRecentPath(QStringList& list, const QString& path)
{
    // The comparison is case-sensitive, so two paths that still differ in case after normalizing
    // are both kept. A new path goes to the end, and no length limit applies here.
    const QString normalized = NormalizePath(path);
    if (normalized.isEmpty() || list.contains(normalized, Qt::CaseSensitive)) return false;
    list.append(normalized);
    return true;
}
