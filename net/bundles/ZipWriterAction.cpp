#include "net/bundles/ZipWriterAction.h"

#include "net/bundles/ZipWriter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QVariantMap WriterProperties(
    const QString& id, const QString& name, const QString& fileName, const QString& description, qint64 size)
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("class"), QStringLiteral("writer") },
        { QStringLiteral("name"), name },
        { QStringLiteral("source"), fileName },
        { QStringLiteral("filename"), fileName },
        { QStringLiteral("size"), size },
        { QStringLiteral("desc"), description },
        { QStringLiteral("checkable"), true },
        { QStringLiteral("checked"), true },
    };
}

QString EntryName(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("filename")).toString();
}

} // namespace

ZipWriterAction* ZipWriterFileAction(const QString& path, const QString& description)
{
    const QFileInfo info(path);
    auto* item = new ZipWriterAction([path](ZipWriter& writer, const QVariantMap& properties) {
        return writer.AddFile(EntryName(properties), path);
    });
    item->properties = WriterProperties(
        QStringLiteral("file:") + path, info.baseName(), info.fileName(), description, info.size());
    item->set(QStringLiteral("path"), path);
    item->set(QStringLiteral("modified"), info.lastModified());
    return item;
}

ZipWriterAction* ZipWriterDataAction(const QString& id, const QString& name, const QString& fileName,
    const QString& description, const QByteArray& bytes)
{
    auto* item = new ZipWriterAction([bytes](ZipWriter& writer, const QVariantMap& properties) {
        return writer.AddData(EntryName(properties), bytes);
    });
    item->properties
        = WriterProperties(QStringLiteral("data:") + id, name, fileName, description, bytes.size());
    return item;
}

QJsonObject WrapDeviceList(const QJsonObject& profile)
{
    return { { QStringLiteral("DeviceList"), QJsonArray { profile } } };
}

ZipWriterAction* ZipWriterDeviceAction(const QString& id, const QString& name, const QString& fileName,
    const QString& description, const QJsonObject& profile)
{
    auto* item = new ZipWriterAction([](ZipWriter& writer, const QVariantMap& properties) {
        const QJsonObject json = properties.value(QStringLiteral("json")).toJsonObject();
        return writer.AddData(
            EntryName(properties), QJsonDocument(WrapDeviceList(json)).toJson(QJsonDocument::Indented));
    });
    const qint64 size = QJsonDocument(profile).toJson(QJsonDocument::Indented).size();
    item->properties = WriterProperties(QStringLiteral("data:") + id, name, fileName, description, size);
    item->set(QStringLiteral("json"), profile);
    return item;
}
