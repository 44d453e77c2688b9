#include "app/MachineBackupHandler.h"

#include "app/SettingsPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

MachineBackupHandler::MachineBackupHandler(const QString& deviceGuid)
    : BackupHandler(GetMachineSettingsBackupSubdir(deviceGuid), QLatin1String(Extension))
{
}

MachineBackupHandler::MachineBackupHandler(const QString& folder, bool)
    : BackupHandler(folder, QLatin1String(Extension))
{
}

QString MachineBackupHandler::ValueText(const QJsonValue& value)
{
    if (!value.isDouble()) return value.toVariant().toString();
    QString text = QString::number(value.toDouble(), 'f', 5);
    if (text.endsWith(QLatin1String(".00000"))) text.chop(6);
    return text;
}

QString MachineBackupHandler::Describe(const QFileInfo& file) const
{
    QString text
        = QObject::tr("<b>Backup Created:</b> %1\n\n", "status message in preferences backup browser")
              .arg(DateText(file));
    QFile in(file.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly)) return text;
    const QByteArray content = in.readAll();
    if (content.isEmpty()) return text;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return text
            + QStringLiteral("Machine settings parse error:\n%1 %2")
                  .arg(error.offset)
                  .arg(error.errorString());
    text += QObject::tr(
        "<h2>Settings:</h2>\n\n<ul>\n", "display header for backup browser settings for a device");
    const QJsonArray settings = doc.object().value(QStringLiteral("Settings")).toArray();
    for (const QJsonValue& element : settings) {
        const QJsonObject setting = element.toObject();
        if (!setting.contains(QStringLiteral("ID")) || !setting.contains(QStringLiteral("Value"))) continue;
        text += QStringLiteral("<li><b>%1:</b> %2</li>\n")
                    .arg(setting.value(QStringLiteral("Desc")).toString(),
                        ValueText(setting.value(QStringLiteral("Value"))));
    }
    return text + QStringLiteral("</ul>\n");
}

QString MachineBackupHandler::Title() const
{
    return QObject::tr("Load Machine Settings Backup", "load a machine settings backup file");
}
