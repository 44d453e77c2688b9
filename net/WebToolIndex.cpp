#include "net/WebToolIndex.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

QJsonObject ReadWebToolsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "WebTools file parse error:" << path << error.errorString() << error.offset;
        return {};
    }
    return document.object();
}

QStringList HiddenOfficialTools(const QJsonObject& userList)
{
    QStringList names;
    for (const QJsonValue& value : userList.value(QLatin1String("HiddenOfficialTools")).toArray())
        names << value.toString();
    return names;
}

QList<WebToolDescription> ParseWebTools(
    const QJsonObject& object, bool userTools, const QStringList& hiddenNames, QJsonObject* officialTools)
{
    QList<WebToolDescription> tools;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isObject()) continue;
        const QJsonObject tool = it->toObject();
        const QString name = it.key();
        const QString url = tool.value(QLatin1String("URL")).toString();
        if (name.isEmpty() || url.isEmpty()) continue;
        if (!userTools) {
            if (officialTools && !officialTools->contains(name)) officialTools->insert(name, tool);
            if (hiddenNames.contains(name)) continue;
        }
        WebToolDescription d;
        d.name = name;
        d.url = QUrl(url);
        for (const QJsonValue& domain : tool.value(QLatin1String("AllowedDomains")).toArray())
            d.allowedDomains << domain.toString();
        d.userAgentSuffix = tool.value(QLatin1String("UserAgentSuffix")).toString();
        d.icon = tool.value(QLatin1String("Icon")).toString();
        d.allowAll = tool.value(QLatin1String("AllowAll")).toBool();
        d.category = tool.value(QLatin1String("Category")).toString();
        d.userTool = userTools;
        tools << d;
    }
    return tools;
}
