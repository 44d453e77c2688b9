/*
 * Manages user profiles: named settings folders, each with its own "prefs.ini", listed in one JSON
 * file. That map also carries two reserved keys, one for the default profile and one for the
 * show-at-start flag. Functions that change the map change only the caller's copy, which reaches
 * the disk through SaveProfiles. A key doubles as a folder name and is checked before a folder is
 * deleted, copied or switched to. Switching starts a new process with the other folder as an
 * argument.
 */
#include "app/Profiles.h"

#include "app/ProcessStart.h"

#include "app/JsonDocumentFile.h"
#include "app/SafeFileWriter.h"
#include "app/SettingsPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

const QString DefaultProfileKey = QStringLiteral("**default**");
const QString DefaultProfileIcon = QStringLiteral("profile_logo");
const QString ShowAtStartKey = QStringLiteral("**ShowAtStart**");

QString CurrentProfileKey;
QString CurrentProfileName;
QString CurrentProfileIcon;
bool UsingCoreProfile = false;

QString DefaultProfileName()
{
    return QObject::tr("Default");
}

// The key must name exactly one folder, so separators, dot names and null characters are refused.
// The reserved keys are refused because they are not profiles with a folder of their own.
bool IsUsableProfileKey(const QString& key)
{
    if (key.isEmpty() || key == QLatin1String(".") || key == QLatin1String("..")) return false;
    if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')) || key.contains(QChar(0)))
        return false;
    return key != DefaultProfileKey && key != ShowAtStartKey;
}

bool LoadProfiles(QVariantMap& profiles, QString& errorText)
{
    profiles.clear();
    JsonDocumentFile file;
    if (!file.Load(GetProfilesFilePath())) {
        // A file that cannot be opened counts as having no profiles. The map is then empty: the
        // two reserved entries below are not added, so callers must not count on them.
        if (!file.IsOpened()) return true;
        errorText = file.ErrorText();
        return false;
    }
    bool ok = true;
    if (file.Root().typeId() == QMetaType::QVariantMap) {
        profiles = file.Root().toMap();
    } else {
        errorText = QStringLiteral("Profile config is malformed");
        ok = false;
    }
    // Put in at every load, over anything stored, so the name follows the current language. A
    // malformed file still gets this entry, although the answer is false.
    profiles.insert(DefaultProfileKey,
        QVariantMap { { QStringLiteral("name"), DefaultProfileName() },
            { QStringLiteral("icon"), DefaultProfileIcon } });
    if (!profiles.contains(ShowAtStartKey)) profiles.insert(ShowAtStartKey, false);
    return ok;
}

bool SaveProfiles(QVariantMap profiles, QString& errorText)
{
    // The map is passed by value, so the caller's keeps its default entry.
    profiles.remove(DefaultProfileKey);
    JsonDocumentFile file;
    file.SetRoot(profiles);
    // A fresh installation has no configuration folder yet.
    SafeFileWriter::ensureFolder(GetProfilesFilePath());
    if (!file.Save(GetProfilesFilePath())) {
        errorText = file.ErrorText();
        return false;
    }
    return true;
}

// Finds out which profile the settings folder belongs to. The outputs describe the core profile
// from the start, so they are usable even when the answer is false.
bool ResolveProfileAtStartup(QString& key, QString& name, QString& icon, bool& core)
{
    key = DefaultProfileKey;
    name = DefaultProfileName();
    icon = DefaultProfileIcon;
    core = true;

    QVariantMap profiles;
    QString error;
    if (!LoadProfiles(profiles, error)) {
        qDebug() << "Error loading profiles:";
        qDebug() << error;
        return false;
    }
    const QString settings = GetSettingsDir();
    if (GetProfileDir(QString()) == settings) {
        qDebug() << "Using the core prefs dir";
        return true;
    }
    // A managed folder is named after its key: for ".../profiles/Ab12Cd34" the entry "Ab12Cd34" is
    // looked up.
    const QString last = QDir(settings).dirName();
    if (IsUsableProfileKey(last) && profiles.contains(last)) {
        const QVariantMap entry = profiles.value(last).toMap();
        key = last;
        name = entry.value(QStringLiteral("name")).toString();
        icon = entry.value(QStringLiteral("icon")).toString();
        core = false;
        return true;
    }
    qDebug() << "Not using a managed prefs dir:" << settings;
    return false;
}

namespace {

QString profilesRoot()
{
    return QDir::cleanPath(GetProfileDir(QString()) + QStringLiteral("/profiles"));
}

// The cleaned folder of a key, or empty when it would not be a direct child
// of the profiles folder.
QString profileFolderInside(const QString& key)
{
    // An empty key has to stop here, because GetProfileDir answers it with the core settings
    // folder.
    if (!IsUsableProfileKey(key)) return QString();
    const QString folder = QDir::cleanPath(GetProfileDir(key));
    const QString root = profilesRoot();
    if (QFileInfo(folder).absolutePath() != root) return QString();
    return folder;
}

} // namespace

// The entry is removed only once the folder is gone, so a profile that could not be deleted stays
// listed. A folder that does not exist counts as deleted.
bool DeleteProfileFolder(const QString& key, QVariantMap& profiles, QString& errorText)
{
    const QString folder = profileFolderInside(key);
    if (folder.isEmpty()) {
        errorText = QObject::tr("Error while removing profile directory!");
        return false;
    }
    QDir dir(folder);
    QFileInfo info(folder);
    // A link in the place of the folder is removed itself, never followed.
    if (info.isSymLink()) {
        if (!QFile::remove(folder)) {
            errorText = QObject::tr("Error while removing profile directory!");
            return false;
        }
    } else if (dir.exists() && !dir.removeRecursively()) {
        errorText = QObject::tr("Error while removing profile directory!");
        return false;
    }
    profiles.remove(key);
    return true;
}

// Only letters and digits remain, so the result passes IsUsableProfileKey. Uniqueness is left to
// NewProfileKey.
QString MakeProfileId()
{
    static const QRegularExpression notAlphanumeric(QStringLiteral("[^a-zA-Z0-9]+"));
    QString id = QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64());
    id.remove(notAlphanumeric);
    const qsizetype n = id.size();
    if (n > 8) {
        const quint64 r = QRandomGenerator::global()->generate();
        // The start lies between 0 and n - 9. With n = 51 and r = 3221225472, three quarters of
        // the 32-bit range, 43 * r >> 32 gives 32.
        id = id.mid(qsizetype((quint64(n - 8) * r) >> 32), 8);
    }
    return id;
}

QString NewProfileKey(const QVariantMap& profiles)
{
    for (;;) {
        const QString key = MakeProfileId();
        // The disk is checked as well, since a folder can exist without an entry in the map.
        if (!profiles.contains(key) && !QFileInfo::exists(GetProfileDir(key))) return key;
    }
}

// Creates the folder when it is missing; false when that fails, for example because a file has
// that name.
bool EnsureProfileDir(const QString& key)
{
    const QString folder = GetProfileDir(key);
    return QFileInfo(folder).isDir() || QDir().mkpath(QFileInfo(folder).absoluteFilePath());
}

bool DuplicateProfileFolder(const QString& key, QVariantMap& profiles, QString& newKey, QString& errorText)
{
    const bool core = key == DefaultProfileKey || key.isEmpty();
    // Keys become folder names: one that could leave the profiles folder is refused.
    if (!core && !IsUsableProfileKey(key)) {
        errorText = QObject::tr("Invalid profile key");
        return false;
    }
    const QString created = NewProfileKey(profiles);
    // Set before anything is created, so after a failure it may name a profile that is not in the
    // map. Callers must go by the returned value.
    newKey = created;
    const QString sourceKey = core ? QString() : key;
    if (!EnsureProfileDir(sourceKey)) {
        errorText = QObject::tr("Source profile directory does not exist!");
        return false;
    }
    if (!EnsureProfileDir(created)) {
        errorText = QObject::tr("Unable to create new profile directory!");
        return false;
    }
    const QString source = QDir(GetProfileDir(sourceKey)).filePath(QStringLiteral("prefs.ini"));
    // Only "prefs.ini" is copied. A source without one still gives a new profile, with an empty
    // folder.
    if (QFileInfo::exists(source)
        && !QFile::copy(source, QDir(GetProfileDir(created)).filePath(QStringLiteral("prefs.ini")))) {
        errorText = QObject::tr("Error while copying the preferences!");
        return false;
    }
    // The copy keeps the name and icon of its source; both are empty when the source has no entry
    // in the map.
    const QVariantMap record = profiles.value(core ? DefaultProfileKey : key).toMap();
    profiles.insert(created,
        QVariantMap { { QStringLiteral("name"), record.value(QStringLiteral("name")).toString() },
            { QStringLiteral("icon"), record.value(QStringLiteral("icon")).toString() } });
    return true;
}

// Builds the arguments of the new process. With "/b" as folder, "app --prefsdir /a --forcenew job"
// becomes "--forcenew --prefsdir /b job". The file is used only when the current arguments are not
// kept.
QStringList ProfileRestartArguments(
    const QString& folder, const QStringList& currentArguments, bool keepArguments, const QString& file)
{
    QStringList args { QStringLiteral("--forcenew") };
    if (!folder.isEmpty()) args << QStringLiteral("--prefsdir") << folder;
    if (keepArguments) {
        for (int i = 1; i < currentArguments.size(); ++i) {
            const QString& arg = currentArguments.at(i);
            // The old folder choice must not override the new one.
            if (arg == QLatin1String("--prefsdir")) {
                // Skips the folder that follows the option. If the option came last, the loop
                // simply ends.
                ++i;
                continue;
            }
            if (arg == QLatin1String("--forcenew")) continue;
            args << arg;
        }
    } else if (!file.isEmpty()) {
        // The program opens its last argument.
        args << file;
    }
    return args;
}

// True means the new process was started; this one keeps running until the caller ends it.
bool RestartWithProfile(const QString& folder, bool keepArguments, const QString& file)
{
    return StartDetachedProcess(QCoreApplication::applicationFilePath(),
        ProfileRestartArguments(folder, QCoreApplication::arguments(), keepArguments, file));
}

bool SwitchToProfile(const QString& key, bool keepArguments)
{
    const bool core = key.isEmpty() || key == DefaultProfileKey;
    if (!core && !IsUsableProfileKey(key)) return false;
    // The core profile is passed as an explicit folder too, so the new process always receives the
    // choice as an argument.
    return RestartWithProfile(GetProfileDir(core ? QString() : key), keepArguments);
}
