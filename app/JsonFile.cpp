#include "app/JsonFile.h"

#include "app/SafeFileWriter.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

JsonFile::JsonFile(const QVariantMap& map) : m_value(map) { }

bool JsonFile::Read(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    m_error.clear();
    m_opened = false;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Unable to open file: %1\n%2").arg(m_path, file.errorString());
        return false;
    }
    m_opened = true;
    const QByteArray bytes = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_error = parseError.errorString();
        qDebug().noquote() << m_error;
        return false;
    }
    if (doc.isObject())
        m_value = doc.object().toVariantMap();
    else if (doc.isArray())
        m_value = doc.array().toVariantList();
    else
        m_value = QVariant();
    return true;
}

bool JsonFile::Write(const QString& path)
{
    if (!path.isEmpty())
        m_path = path;
    m_error.clear();

    QByteArray bytes = QByteArrayLiteral("null\n");
    if (m_value.typeId() == QMetaType::QVariantMap)
        bytes = QJsonDocument(QJsonObject::fromVariantMap(m_value.toMap())).toJson(QJsonDocument::Indented);
    else if (m_value.typeId() == QMetaType::QVariantList)
        bytes = QJsonDocument(QJsonArray::fromVariantList(m_value.toList())).toJson(QJsonDocument::Indented);

    QString why;
    if (!SafeFileWriter::write(m_path, bytes, &why)) {
        m_error = QStringLiteral("Unable to open file: %1").arg(m_path);
        qDebug().noquote() << why;
        return false;
    }
    return true;
}
