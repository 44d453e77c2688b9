#include "app/JsonDocumentFile.h"

#include "app/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

JsonDocumentFile::JsonDocumentFile(const QString& p)
{
    Load(p);
}

JsonDocumentFile::JsonDocumentFile(const QVariantMap& map)
    : root(map)
{
}

bool JsonDocumentFile::Load(const QString& p)
{
    opened = false;
    errorText.clear();
    if (!p.isEmpty()) path = p;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QCoreApplication::translate("JsonDocumentFile", "Unable to open file: %1\n%2")
                        .arg(path, file.errorString());
        return false;
    }
    opened = true;
    const QString text = QString::fromUtf8(file.readAll());
    return Parse(text.toUtf8());
}

bool JsonDocumentFile::Parse(const QByteArray& bytes)
{
    errorText.clear();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        errorText = err.errorString();
        qDebug().noquote() << "JSON parse error:" << errorText;
        return false;
    }
    root = QVariant();
    if (doc.isObject())
        root = JsonObjectToVariantMap(doc.object());
    else if (doc.isArray())
        root = JsonArrayToVariantList(doc.array());
    return true;
}

bool JsonDocumentFile::Save(const QString& p)
{
    errorText.clear();
    if (!p.isEmpty()) path = p;
    QJsonDocument doc;
    if (root.typeId() == QMetaType::QVariantList)
        doc = QJsonDocument(VariantListToJsonArray(root.toList()));
    else if (root.typeId() == QMetaType::QVariantMap)
        doc = QJsonDocument(VariantMapToJsonObject(root.toMap()));
    const QByteArray bytes = doc.isNull() ? QByteArray() : doc.toJson(QJsonDocument::Indented);
    // Settings files such as "profiles.json" must survive a failed or
    // interrupted save, so the file is never truncated in place. A missing
    // folder is the caller's to make: a wrong path must not create folders.
    QString why;
    if (!QFileInfo(path).absoluteDir().exists() || !SafeFileWriter::write(path, bytes, &why)) {
        errorText = QCoreApplication::translate("JsonDocumentFile", "Unable to open file: %1").arg(path);
        qDebug().noquote() << why;
        return false;
    }
    return true;
}

QVariant JsonValueToVariant(const QJsonValue& value)
{
    if (value.isObject()) return JsonObjectToVariantMap(value.toObject());
    if (value.isArray()) return JsonArrayToVariantList(value.toArray());
    return value.toVariant();
}

QVariantList JsonArrayToVariantList(const QJsonArray& array)
{
    QVariantList list;
    list.reserve(array.size());
    for (const QJsonValue& v : array)
        list.append(JsonValueToVariant(v));
    return list;
}

QVariantMap JsonObjectToVariantMap(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), JsonValueToVariant(it.value()));
    return map;
}

bool VariantToJsonValue(const QVariant& value, QJsonValue& out)
{
    out = QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out = value.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        out = value.toDouble();
        return true;
    case QMetaType::QString:
        out = value.toString();
        return true;
    case QMetaType::Nullptr:
        out = QJsonValue(QJsonValue::Null);
        return true;
    case QMetaType::QVariantMap:
        out = VariantMapToJsonObject(value.toMap());
        return true;
    case QMetaType::QVariantList:
        out = VariantListToJsonArray(value.toList());
        return true;
    default:
        // A default-constructed variant is how a JSON null comes back from a map.
        if (!value.isValid()) {
            out = QJsonValue(QJsonValue::Null);
            return true;
        }
        return false;
    }
}

QJsonArray VariantListToJsonArray(const QVariantList& list)
{
    QJsonArray array;
    for (const QVariant& v : list) {
        QJsonValue j;
        if (VariantToJsonValue(v, j)) array.append(j);
    }
    return array;
}

QJsonObject VariantMapToJsonObject(const QVariantMap& map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QJsonValue j;
        if (VariantToJsonValue(it.value(), j)) object.insert(it.key(), j);
    }
    return object;
}
