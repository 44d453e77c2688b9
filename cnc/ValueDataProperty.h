#pragma once

#include "cnc/DataProperty.h"

#include <functional>

// The per-type half of a property: how a value of type T travels in every
// form, whatever class owns the member. Instantiated in ValueDataProperty.cpp
// for bool, int, float, QString, QColor, cncToolDef and CNCTabs only.
template<typename T> class ValueDataProperty : public DataProperty
{
public:
    using Getter = std::function<T(const CutSetting*)>;
    using Setter = std::function<void(CutSetting*, T)>;

    ValueDataProperty(const QString& name, Getter getter, Setter setter);

    void WriteJson(const CutSetting* owner, QJsonObject& obj) const override;
    void WriteXml(const CutSetting* owner, QXmlStreamWriter& writer) const override;
    void ReadJson(CutSetting* owner, const QJsonObject& obj) const override;
    void ReadXml(CutSetting* owner, QXmlStreamReader& reader) const override;
    QVariant GetValue(const CutSetting* owner) const override;
    void SetValue(CutSetting* owner, const QVariant& value) const override;

    T Get(const CutSetting* owner) const { return m_getter(owner); }
    void Set(CutSetting* owner, T value) const { m_setter(owner, std::move(value)); }

private:
    Getter m_getter;
    Setter m_setter;
};

// Adds the default that leaves the XML element out; only for bool, int and
// float.
template<typename T> class DefaultedValueDataProperty : public ValueDataProperty<T>
{
public:
    DefaultedValueDataProperty(const QString& name, T defaultValue,
        typename ValueDataProperty<T>::Getter getter, typename ValueDataProperty<T>::Setter setter);

    void WriteXml(const CutSetting* owner, QXmlStreamWriter& writer) const override;
    bool HasDefault() const override { return true; }
    QVariant DefaultValue() const override { return QVariant::fromValue(m_default); }
    void ApplyDefault(CutSetting* owner) const override { this->Set(owner, m_default); }

    T Default() const { return m_default; }

private:
    T m_default;
};
