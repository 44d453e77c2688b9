#include "app/InstanceOptions.h"

#include "app/SafeFileWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

bool InstanceOptions::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject o = doc.object();
    if (o.value(QLatin1String("UseProxyServer")).isBool())
        UseProxyServer = o.value(QLatin1String("UseProxyServer")).toBool();
    if (o.value(QLatin1String("ProxyAddress")).isString())
        ProxyAddress = o.value(QLatin1String("ProxyAddress")).toString();
    if (o.value(QLatin1String("ReuseSingleInstance")).isBool())
        ReuseSingleInstance = o.value(QLatin1String("ReuseSingleInstance")).toBool();
    return true;
}

bool InstanceOptions::Save(const QString& path) const
{
    QJsonObject o;
    o.insert(QLatin1String("UseProxyServer"), UseProxyServer);
    o.insert(QLatin1String("ProxyAddress"), ProxyAddress);
    o.insert(QLatin1String("ReuseSingleInstance"), ReuseSingleInstance);
    QString why;
    if (!SafeFileWriter::write(path, QJsonDocument(o).toJson(QJsonDocument::Indented), &why)) {
        qWarning() << "Couldn't open preferences file for writing" << why;
        return false;
    }
    return true;
}
