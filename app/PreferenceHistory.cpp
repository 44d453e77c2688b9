#include "app/PreferenceHistory.h"

#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/Version.h"
#include "core/AppContext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

bool ReadJsonFile(QJsonObject& object, const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject read = document.object();
    for (auto it = read.begin(); it != read.end(); ++it)
        object.insert(it.key(), it.value());
    return true;
}

bool SafeReplaceFile(const QJsonObject& object, const QString& path)
{
    if (object.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir()) return false;
    return SafeFileWriter::write(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool PrefsSavedBefore(const QString& savedVersion, const QString& version)
{
    if (savedVersion.isEmpty() || savedVersion == QLatin1String("0")) return true;
    return Version::Parse(savedVersion) < Version::Parse(version);
}

bool PrefsSavedBefore(const QString& version)
{
    const Preferences* prefs = theApp.preferences;
    const QString saved = prefs
        ? prefs->VersionInfo.value(QLatin1String("AppVersion")).toString(QStringLiteral("0"))
        : QStringLiteral("0");
    return PrefsSavedBefore(saved, version);
}
