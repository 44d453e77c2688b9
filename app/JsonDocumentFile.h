#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// The content of a JSON file as a tree of variants (maps, lists, plain values).
class JsonDocumentFile
{
public:
    JsonDocumentFile() = default;
    explicit JsonDocumentFile(const QString& path);
    // Holds the map as its root, with no file behind it yet.
    explicit JsonDocumentFile(const QVariantMap& map);

    bool Load(const QString& path = QString());
    bool Parse(const QByteArray& bytes);
    bool Save(const QString& path = QString());

    QVariant& Root() { return root; }
    const QVariant& Root() const { return root; }
    void SetRoot(const QVariant& value) { root = value; }
    QString Path() const { return path; }
    QString ErrorText() const { return errorText; }
    bool IsOpened() const { return opened; }

private:
    QVariant root;
    QString path;
    QString errorText;
    bool opened = false;
};

QVariant JsonValueToVariant(const QJsonValue& value);
QVariantList JsonArrayToVariantList(const QJsonArray& array);
QVariantMap JsonObjectToVariantMap(const QJsonObject& object);
// False for a variant type JSON cannot hold, out then null; such values are
// left out of their container.
bool VariantToJsonValue(const QVariant& value, QJsonValue& out);
QJsonArray VariantListToJsonArray(const QVariantList& list);
QJsonObject VariantMapToJsonObject(const QVariantMap& map);
