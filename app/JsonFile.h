#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// A JSON document kept as a variant map (top-level object) or variant list
// (top-level array), read from and written to one file.
class JsonFile
{
public:
    JsonFile() = default;
    explicit JsonFile(const QVariantMap& map);

    // A non-empty path replaces the record's path. Answers false when the file
    // cannot be opened (opened() stays false) or does not parse (opened() is true).
    bool Read(const QString& path = QString());
    // Writes the value as indented UTF-8 JSON, replacing the file safely.
    bool Write(const QString& path = QString());

    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& value) { m_value = value; }
    const QString& path() const { return m_path; }
    const QString& errorText() const { return m_error; }
    bool opened() const { return m_opened; }

private:
    QVariant m_value;
    QString m_path;
    QString m_error;
    bool m_opened = false;
};
