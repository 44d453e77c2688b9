/*
 * Keeps a small set of Qt scaling variables as strings, loaded from a JSON file, corrected, and
 * exported to the process environment on request. Load fills defaults and allowed before it reads
 * the file, because ReadFile takes its known keys from defaults and IsValid checks values against
 * allowed. The setters change only current, so Save is needed to store a change and Apply to
 * export it.
 */
#include "app/EnvSettings.h"

#include "app/SettingsPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString highDpi = QStringLiteral("QT_ENABLE_HIGHDPI_SCALING");
const QString rounding = QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY");
const QString autoScreen = QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR");
const QString screenFactors = QStringLiteral("QT_SCREEN_SCALE_FACTORS");
const QString fontDpi = QStringLiteral("QT_FONT_DPI");

} // namespace

QString EnvSettings::FilePath()
{
    return GetEnvFolder() + QStringLiteral("/env.json");
}

EnvSettings EnvSettings::Load()
{
    EnvSettings env;
    env.defaults = {
        { highDpi, QStringLiteral("1") },
        { rounding, QStringLiteral("Passthrough") },
        { autoScreen, QStringLiteral("1") },
        { screenFactors, QStringLiteral("0") },
        { fontDpi, QStringLiteral("0") },
    };
    env.allowed = {
        { highDpi, { QStringLiteral("0"), QStringLiteral("1") } },
        { rounding, { QStringLiteral("Passthrough"), QStringLiteral("Round") } },
        { autoScreen, { QStringLiteral("0"), QStringLiteral("1") } },
        { screenFactors, { QStringLiteral("1"), QStringLiteral("0") } },
        { fontDpi, { QStringLiteral("96"), QStringLiteral("0") } },
    };

    // If the file cannot be opened for reading, current stays empty, the corrections below do
    // nothing and Apply has nothing to export.
    if (!QFileInfo::exists(FilePath())) env.WriteFile(env.defaults);
    env.ReadFile();

    for (auto it = env.current.begin(); it != env.current.end(); ++it) {
        if (!env.IsValid(it.key())) it.value() = env.defaults.value(it.key());
    }
    if (!env.current.isEmpty() && env.current.contains(highDpi)) {
        const bool on = env.HighDpiScalingEnabled();
        // The highDpi value decides the other three: a file with scaling "1" and font DPI "96"
        // ends up with font DPI "0". Rounding is reset separately, since SetHighDpiScaling does
        // not touch it.
        env.SetHighDpiScaling(on);
        if (!on) env.current.insert(rounding, QStringLiteral("Passthrough"));
    }
    return env;
}

void EnvSettings::ReadFile()
{
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Unable to open environment variable file for reading.";
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(QString::fromUtf8(file.readAll()).toUtf8()).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Other keys are dropped, so the file cannot add variables to what Apply exports. A value
        // that is not a JSON string, such as the number 1, becomes empty, and Load then replaces
        // it with its default.
        if (defaults.contains(it.key())) current.insert(it.key(), it.value().toString());
    }
    // Malformed JSON gives an empty object, so this loop then supplies every value.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (!current.contains(it.key())) current.insert(it.key(), it.value());
    }
}

void EnvSettings::WriteFile(const QMap<QString, QString>& values) const
{
    QFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Unable to open environment variable file for writing.";
        return;
    }
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void EnvSettings::Save() const
{
    WriteFile(current);
}

bool EnvSettings::IsValid(const QString& name) const
{
    if (!current.contains(name)) return false;
    if (!allowed.contains(name)) return true;
    // The match is exact: "Round" passes, "round" does not.
    return allowed.value(name).contains(current.value(name), Qt::CaseSensitive);
}

void EnvSettings::Apply() const
{
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        qputenv(it.key().toLatin1().constData(), it.value().toLatin1());
}

bool EnvSettings::HighDpiScalingEnabled() const
{
    return current.contains(highDpi) && current.value(highDpi) == QLatin1String("1");
}

bool EnvSettings::HasScaleRoundingPolicy() const
{
    return current.contains(rounding) && current.value(rounding) == QLatin1String("Round");
}

// In the order set below, on gives 1, 1, 0, 0 and off gives 0, 0, 1, 96.
void EnvSettings::SetHighDpiScaling(bool on)
{
    current.insert(highDpi, on ? QStringLiteral("1") : QStringLiteral("0"));
    current.insert(autoScreen, on ? QStringLiteral("1") : QStringLiteral("0"));
    current.insert(screenFactors, on ? QStringLiteral("0") : QStringLiteral("1"));
    current.insert(fontDpi, on ? QStringLiteral("0") : QStringLiteral("96"));
}

void EnvSettings::SetScaleRounding(bool on)
{
    current.insert(rounding, on ? QStringLiteral("Round") : QStringLiteral("Passthrough"));
}
