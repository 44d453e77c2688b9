/*
 * Carries a property's value between its owner and JSON, XML or a QVariant. Each method of the
 * templates joins Get or Set to a family of overloads above it, and the value's type picks the
 * overload. Reads from JSON and variants call Set only when the conversion succeeds, whereas a
 * read from XML calls it every time. A new value type therefore needs an overload in every family
 * its methods use, and an instantiation at the end.
 */
#include "cnc/ValueDataProperty.h"

#include "cnc/CNCTabs.h"
#include "cnc/cncToolDef.h"
#include "project/XmlValues.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Scalars and texts convert under the variant rules; the structured values
// travel as their JSON objects.
template<typename T> bool ScalarFromVariant(const QVariant& in, T& out)
{
    if (!in.isValid()) return false;
    QVariant v = in;
    // convert changes the variant in place, hence the copy. On failure out keeps its old value,
    // which tells the caller's false apart from a real zero.
    if (!v.convert(QMetaType::fromType<T>())) return false;
    out = v.value<T>();
    return true;
}

bool FromVariant(const QVariant& in, bool& out)
{
    return ScalarFromVariant(in, out);
}
bool FromVariant(const QVariant& in, int& out)
{
    return ScalarFromVariant(in, out);
}
bool FromVariant(const QVariant& in, float& out)
{
    return ScalarFromVariant(in, out);
}
bool FromVariant(const QVariant& in, QString& out)
{
    return ScalarFromVariant(in, out);
}
bool FromVariant(const QVariant& in, QColor& out)
{
    return ScalarFromVariant(in, out);
}

// The type is tested first because toJsonObject and toMap return an empty object for a foreign
// type, which would pass for a real but empty value.
bool JsonObjectOf(const QVariant& in, QJsonObject& out)
{
    if (in.metaType() == QMetaType::fromType<QJsonObject>()) {
        out = in.toJsonObject();
        return true;
    }
    if (in.metaType() == QMetaType::fromType<QVariantMap>()) {
        out = QJsonObject::fromVariantMap(in.toMap());
        return true;
    }
    return false;
}

bool FromVariant(const QVariant& in, cncToolDef& out)
{
    QJsonObject obj;
    if (JsonObjectOf(in, obj)) {
        // Filled from a fresh tool, so nothing that out held before can survive where the object
        // lacks a key.
        cncToolDef tool;
        tool.FromJson(obj);
        out = tool;
        return true;
    }
    if (in.metaType() == QMetaType::fromType<cncToolDef>()) {
        out = in.value<cncToolDef>();
        return true;
    }
    return false;
}

bool FromVariant(const QVariant& in, CNCTabs& out)
{
    QJsonObject obj;
    if (JsonObjectOf(in, obj)) {
        out = CNCTabs::FromJson(obj);
        return true;
    }
    if (in.metaType() == QMetaType::fromType<CNCTabs>()) {
        out = in.value<CNCTabs>();
        return true;
    }
    return false;
}

QVariant VariantOf(bool v)
{
    return QVariant::fromValue(v);
}
QVariant VariantOf(int v)
{
    return QVariant::fromValue(v);
}
QVariant VariantOf(float v)
{
    return QVariant::fromValue(v);
}
QVariant VariantOf(const QString& v)
{
    return QVariant::fromValue(v);
}
QVariant VariantOf(const QColor& v)
{
    return QVariant::fromValue(v);
}
// The variant holds a JSON object, not a cncToolDef; FromVariant takes either, so a value from
// GetValue can go straight back through SetValue.
QVariant VariantOf(const cncToolDef& v)
{
    QJsonObject obj;
    v.ToJson(obj);
    return QVariant::fromValue(obj);
}
QVariant VariantOf(const CNCTabs& v)
{
    return QVariant::fromValue(CNCTabs::ToJson(v));
}

QJsonValue JsonOf(bool v)
{
    return v;
}
QJsonValue JsonOf(int v)
{
    return v;
}
QJsonValue JsonOf(float v)
{
    // Widening to double is exact, so narrowing it again gives the same float, though 0.1f appears
    // in the JSON as about 0.100000001.
    return double(v);
}
QJsonValue JsonOf(const QString& v)
{
    return v;
}
QJsonValue JsonOf(const QColor& v)
{
    // Alpha is not part of the JSON form; the reader sets it to 255.
    return QJsonArray { v.red(), v.green(), v.blue() };
}
QJsonValue JsonOf(const cncToolDef& v)
{
    QJsonObject obj;
    v.ToJson(obj);
    return obj;
}
QJsonValue JsonOf(const CNCTabs& v)
{
    return CNCTabs::ToJson(v);
}

template<typename T> bool ScalarFromJson(const QJsonValue& in, T& out)
{
    return FromVariant(in.toVariant(), out);
}
bool FromJson(const QJsonValue& in, bool& out)
{
    return ScalarFromJson(in, out);
}
bool FromJson(const QJsonValue& in, int& out)
{
    return ScalarFromJson(in, out);
}
bool FromJson(const QJsonValue& in, float& out)
{
    return ScalarFromJson(in, out);
}
bool FromJson(const QJsonValue& in, QString& out)
{
    return ScalarFromJson(in, out);
}

// Gives 0 for anything but a whole number in int range: 12.5, 1e10 and a text all become 0. The
// range is tested before the cast, since converting a double that does not fit an int is
// undefined.
int IntegralOrZero(const QJsonValue& v)
{
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0) return 0;
    return int(d);
}

bool FromJson(const QJsonValue& in, QColor& out)
{
    // Takes a colour text or an array of exactly three numbers; any other form returns false and
    // leaves out alone.
    if (in.isString()) {
        const QColor c = QColor::fromString(in.toString());
        if (c.isValid()) {
            out = c;
            return true;
        }
        return false;
    }
    if (in.isArray()) {
        const QJsonArray a = in.toArray();
        if (a.size() != 3) return false;
        out = QColor(IntegralOrZero(a.at(0)), IntegralOrZero(a.at(1)), IntegralOrZero(a.at(2)), 255);
        return true;
    }
    return false;
}

bool FromJson(const QJsonValue& in, cncToolDef& out)
{
    cncToolDef tool;
    // A value that is not an object arrives as an empty one and still counts as read, unlike in
    // FromVariant, which refuses it.
    tool.FromJson(in.toObject());
    out = tool;
    return true;
}

bool FromJson(const QJsonValue& in, CNCTabs& out)
{
    out = CNCTabs::FromJson(in.toObject());
    return true;
}

void WriteElement(QXmlStreamWriter& w, const QString& name, bool v)
{
    WriteXmlValue(w, name, v);
}
void WriteElement(QXmlStreamWriter& w, const QString& name, int v)
{
    WriteXmlValue(w, name, v);
}
void WriteElement(QXmlStreamWriter& w, const QString& name, float v)
{
    WriteXmlValue(w, name, v, 6);
}
void WriteElement(QXmlStreamWriter& w, const QString& name, const QString& v)
{
    WriteXmlValue(w, name, v);
}
void WriteElement(QXmlStreamWriter& w, const QString& name, const QColor& v)
{
    WriteXmlColor(w, name, v);
}
// The property name is not passed on, so the tool's own WriteXml decides what is written.
void WriteElement(QXmlStreamWriter& w, const QString&, const cncToolDef& v)
{
    v.WriteXml(w);
}
void WriteElement(QXmlStreamWriter& w, const QString&, const CNCTabs& v)
{
    // The tag is fixed: renaming the property changes its JSON key but not this element.
    w.writeStartElement(QStringLiteral("Tabs"));
    v.WriteXml(w);
    w.writeEndElement();
}

// Each leaves the reader on the element's end tag, whichever form the
// value came in, so the element is consumed exactly once.
void FinishElement(QXmlStreamReader& r)
{
    // Skipping while already on the end tag would run on through the following siblings to the end
    // of the parent.
    if (!r.isEndElement()) r.skipCurrentElement();
}

void ReadElement(QXmlStreamReader& r, bool& v)
{
    // Cleared first, so v is defined even if the call below stores nothing.
    v = false;
    ReadXmlValueBool(r, v);
    FinishElement(r);
}
void ReadElement(QXmlStreamReader& r, int& v)
{
    v = 0;
    ReadXmlValueInt(r, v);
    FinishElement(r);
}
void ReadElement(QXmlStreamReader& r, float& v)
{
    v = 0.0f;
    ReadXmlValueFloat(r, v);
    FinishElement(r);
}
void ReadElement(QXmlStreamReader& r, QString& v)
{
    v.clear();
    ReadXmlValueString(r, v);
    FinishElement(r);
}
void ReadElement(QXmlStreamReader& r, QColor& v)
{
    v = QColor();
    ReadXmlColor(r, v);
    FinishElement(r);
}
void ReadElement(QXmlStreamReader& r, cncToolDef& v)
{
    cncToolDef tool;
    // No FinishElement here: the tool's ReadXml has to consume its element itself, as the one of
    // CNCTabs does.
    tool.ReadXml(r);
    v = tool;
}
void ReadElement(QXmlStreamReader& r, CNCTabs& v)
{
    v = CNCTabs();
    v.ReadXml(r);
}

} // namespace

template<typename T>
ValueDataProperty<T>::ValueDataProperty(const QString& name, Getter getter, Setter setter)
    : DataProperty(name)
    , m_getter(std::move(getter))
    , m_setter(std::move(setter))
{
}

template<typename T> void ValueDataProperty<T>::WriteJson(const CutSetting* owner, QJsonObject& obj) const
{
    obj.insert(Name(), JsonOf(Get(owner)));
}

template<typename T>
void ValueDataProperty<T>::WriteXml(const CutSetting* owner, QXmlStreamWriter& writer) const
{
    WriteElement(writer, Name(), Get(owner));
}

template<typename T> void ValueDataProperty<T>::ReadJson(CutSetting* owner, const QJsonObject& obj) const
{
    const auto it = obj.constFind(Name());
    // A missing key leaves the owner's current value as it is.
    if (it == obj.constEnd()) return;
    T value {};
    if (FromJson(it.value(), value)) Set(owner, std::move(value));
}

template<typename T> void ValueDataProperty<T>::ReadXml(CutSetting* owner, QXmlStreamReader& reader) const
{
    T value {};
    ReadElement(reader, value);
    // Set without a success test, so an element with no usable value can still replace what the
    // owner had.
    Set(owner, std::move(value));
}

template<typename T> QVariant ValueDataProperty<T>::GetValue(const CutSetting* owner) const
{
    return VariantOf(Get(owner));
}

template<typename T> void ValueDataProperty<T>::SetValue(CutSetting* owner, const QVariant& value) const
{
    T v {};
    if (FromVariant(value, v)) Set(owner, std::move(v));
}

template<typename T>
DefaultedValueDataProperty<T>::DefaultedValueDataProperty(const QString& name, T defaultValue,
    typename ValueDataProperty<T>::Getter getter, typename ValueDataProperty<T>::Setter setter)
    : ValueDataProperty<T>(name, std::move(getter), std::move(setter))
    , m_default(defaultValue)
{
}

template<typename T>
void DefaultedValueDataProperty<T>::WriteXml(const CutSetting* owner, QXmlStreamWriter& writer) const
{
    // IEEE equality for floats: a NaN is always written.
    const T value = this->Get(owner);
    // Leaving the element out means no ReadXml call for it later, so a reader needs ApplyDefault
    // to get the value back. Only the XML form does this; WriteJson is inherited and writes
    // defaults too.
    if (value == m_default) return;
    WriteElement(writer, this->Name(), value);
}

// The member templates are defined only in this file, so other files can link just the types
// listed here.
template class ValueDataProperty<bool>;
template class ValueDataProperty<int>;
template class ValueDataProperty<float>;
template class ValueDataProperty<QString>;
template class ValueDataProperty<QColor>;
template class ValueDataProperty<cncToolDef>;
template class ValueDataProperty<CNCTabs>;
// These types also need operator== for the comparison with the default.
template class DefaultedValueDataProperty<bool>;
template class DefaultedValueDataProperty<int>;
template class DefaultedValueDataProperty<float>;
