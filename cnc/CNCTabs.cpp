/*
 * Converts tab settings to and from JSON and XML. The two formats treat absent values differently:
 * FromJson starts from a new object and fills gaps with false and 0, while ReadXml changes only
 * the fields it finds. JSON stores the type as a number, XML as a name.
 */
#include "cnc/CNCTabs.h"

#include "project/XmlValues.h"

#include <QJsonValue>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {
// Indexed by TabType, so the order must follow the enum. The names are stored in project files.
const char* const tabTypeNames[] = { "FullRetract", "PartialRetract", "Ramp" };
}

QJsonObject CNCTabs::ToJson(const CNCTabs& tabs)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("Enabled"), tabs.enabled);
    obj.insert(QStringLiteral("Size"), double(tabs.size));
    obj.insert(QStringLiteral("Thickness"), double(tabs.thickness));
    obj.insert(QStringLiteral("Type"), tabs.tabType);
    return obj;
}

CNCTabs CNCTabs::FromJson(const QJsonObject& obj)
{
    CNCTabs tabs;
    const QJsonValue enabled = obj.value(QStringLiteral("Enabled"));
    tabs.enabled = enabled.isBool() && enabled.toBool();
    const QJsonValue size = obj.value(QStringLiteral("Size"));
    tabs.size = size.isDouble() ? float(size.toDouble()) : 0.0f;
    const QJsonValue thickness = obj.value(QStringLiteral("Thickness"));
    tabs.thickness = thickness.isDouble() ? float(thickness.toDouble()) : 0.0f;
    const QJsonValue type = obj.value(QStringLiteral("Type"));
    tabs.tabType = 0;
    if (type.isDouble()) {
        const double d = type.toDouble();
        // Accepts only whole numbers that fit an int: 2.5 becomes 0, while 7 is kept although no
        // tab type has that value.
        if (d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0) tabs.tabType = int(d);
    }
    return tabs;
}

// Values equal to the struct's defaults are left out, so they come back correctly only when
// ReadXml fills a new CNCTabs. A type outside 0 to 2 has no name and is not written.
void CNCTabs::WriteXml(QXmlStreamWriter& w) const
{
    if (enabled) WriteXmlValue(w, QStringLiteral("Enabled"), true);
    if (size != 5.0f) WriteXmlValue(w, QStringLiteral("Size"), size, 6);
    if (thickness != 0.0f) WriteXmlValue(w, QStringLiteral("Thickness"), thickness, 6);
    if (tabType >= 0 && tabType <= 2)
        WriteXmlValue(w, QStringLiteral("TabType"), QString::fromLatin1(tabTypeNames[tabType]));
}

void CNCTabs::ReadXml(QXmlStreamReader& reader)
{
    while (reader.readNextStartElement()) {
        const QString child = reader.name().toString();
        if (child == u"Enabled") {
            ReadXmlValueBool(reader, enabled);
        } else if (child == u"Size") {
            ReadXmlValueFloat(reader, size);
        } else if (child == u"Thickness") {
            ReadXmlValueFloat(reader, thickness);
        } else if (child == u"TabType") {
            QString text;
            ReadXmlValueString(reader, text);
            // A name that matches none of the three leaves tabType unchanged.
            for (int i = 0; i < 3; ++i)
                if (text == QLatin1StringView(tabTypeNames[i])) tabType = i;
        }
        if (!reader.isEndElement()) reader.skipCurrentElement();
    }
}

void CNCTabs::RegisterMetaType()
{
    // A local static is initialised once, even with several threads calling.
    static const int id = qRegisterMetaType<CNCTabs>("CNCTabs");
    Q_UNUSED(id);
}
