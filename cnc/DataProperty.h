#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class CutSetting;
class QJsonObject;
class QXmlStreamReader;
class QXmlStreamWriter;

// One named setting of an operation in all its forms: a JSON member, an XML
// element, a variant and a (name, variant) visit. Immutable once built; the
// operation is handed in and passed to the getter or setter. A property only
// serves operations of the class whose schema holds it.
class DataProperty
{
public:
    using Visitor = std::function<void(const QString&, const QVariant&)>;

    explicit DataProperty(const QString& name);
    virtual ~DataProperty();
    DataProperty(const DataProperty&) = delete;
    DataProperty& operator=(const DataProperty&) = delete;

    const QString& Name() const { return m_name; }

    virtual void WriteJson(const CutSetting* owner, QJsonObject& obj) const = 0;
    // A defaulted property writes nothing while the value equals its default.
    virtual void WriteXml(const CutSetting* owner, QXmlStreamWriter& writer) const = 0;
    // Nothing happens when the object has no member of this name.
    virtual void ReadJson(CutSetting* owner, const QJsonObject& obj) const = 0;
    // Reader on the property's start tag; left on its end tag.
    virtual void ReadXml(CutSetting* owner, QXmlStreamReader& reader) const = 0;
    virtual QVariant GetValue(const CutSetting* owner) const = 0;
    // An inconvertible variant changes nothing.
    virtual void SetValue(CutSetting* owner, const QVariant& value) const = 0;
    void VisitValue(const CutSetting* owner, const Visitor& visit) const;

    // Defaulted properties: the default decides only whether XML is written.
    virtual bool HasDefault() const { return false; }
    virtual QVariant DefaultValue() const { return QVariant(); }
    virtual void ApplyDefault(CutSetting* owner) const { }

private:
    QString m_name;
};
