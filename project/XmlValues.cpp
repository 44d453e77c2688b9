/*
 * Converts single settings between typed values and XML elements, reading and writing through Qt's
 * stream classes. The int, bool and float readers share one template that is given a parser and a
 * warning text, while the string, strict, quiet and colour readers each have their own rule for
 * the element forms they accept. Numeric and colour outputs are assigned only once the text has
 * parsed, so a caller's default survives a failure. Most failures also add a translated line to
 * the global warning list. The writers each emit one complete element in the attribute form the
 * readers prefer, or a text element for transforms and vertex lists.
 */
#include "project/XmlValues.h"

#include "core/FloatText.h"

#include <QColor>
#include <QCoreApplication>
#include <QObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cfloat>
#include <charconv>
#include <cmath>

QStringList ProjectLoadWarnings;

namespace {

// One pass over the translated text, so a value that itself contains "%1"
// or "%2" is never substituted again.
void AddWarning(
    const char* text, const QXmlStreamReader& reader, const QString& name, const QString& value = {})
{
    const QString pattern = QObject::tr(text);
    QString result;
    result.reserve(pattern.size() + name.size() + value.size() + 8);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' at the very end, or before any other character, falls through and is copied as it
        // stands.
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar d = pattern.at(i + 1);
            if (d == u'0') {
                result += QString::number(reader.lineNumber());
                ++i;
                continue;
            }
            if (d == u'1') {
                result += name;
                ++i;
                continue;
            }
            if (d == u'2') {
                result += value;
                ++i;
                continue;
            }
        }
        result += c;
    }
    ProjectLoadWarnings.append(result);
}

bool ParseInt(const QString& text, int& out)
{
    bool ok = false;
    // Empty text, trailing letters and values outside the range of int all clear ok. Callers pass
    // their own output straight in, so out must stay untouched then.
    const int v = text.toInt(&ok, 10);
    if (ok) out = v;
    return ok;
}

// Goes through ParseInt, so "2" and "-1" are true, while the word "true" is no number and fails.
bool ParseBool(const QString& text, bool& out)
{
    int v = 0;
    if (!ParseInt(text, v)) return false;
    out = v != 0;
    return true;
}

bool ParseFloat(const QString& text, float& out)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) return false;
    // Infinities and NaN written by the writers read back; finite values too
    // large for a float do not.
    if (std::isfinite(v) && std::fabs(v) > double(FLT_MAX)) return false;
    // "1e39" was refused above because it exceeds FLT_MAX, about 3.4e38. A value too small for a
    // float, such as "1e-50", becomes 0 here and counts as read.
    out = float(v);
    return true;
}

// Tries the attribute form first and falls back to element text only when the element has no
// attributes at all. The return value does not tell the two apart, though the reader stands on the
// start tag after the first and on the end tag after the second.
template<typename T, typename Parse>
bool ReadNumeric(QXmlStreamReader& reader, T& out, Parse parse, const char* conversionWarning)
{
    const QXmlStreamAttributes attrs = reader.attributes();
    // Copied into a QString because name() is a view into the reader, which readElementText moves
    // on.
    const QString name = reader.name().toString();
    if (!attrs.isEmpty()) {
        const QXmlStreamAttribute& first = attrs.first();
        // Only the first attribute counts: another name there fails without a warning, even if a
        // "Value" follows it.
        if (first.name() != u"Value") return false;
        const QString text = first.value().toString();
        T v {};
        if (parse(text, v)) {
            out = v;
            return true;
        }
        AddWarning(conversionWarning, reader, name, text);
        return false;
    }
    // A child element makes this raise an error on the reader itself, which stops the rest of the
    // document too.
    const QString text = reader.readElementText();
    T v {};
    if (parse(text, v)) {
        out = v;
        // The value is used, yet the old form is still reported. The reader is at the end tag by
        // now, so the line given is that tag's.
        AddWarning(QT_TR_NOOP("Line %0 : Unsupported XML tag format for '%1'"), reader, name);
        return true;
    }
    AddWarning(QT_TR_NOOP("Line %0 : Unsupported XML format and value for '%1' = '%2'"), reader, name, text);
    return false;
}

} // namespace

bool ReadXmlValueInt(QXmlStreamReader& reader, int& out)
{
    // QT_TR_NOOP only marks the text for the translation tools; AddWarning looks the translation
    // up when a warning is made.
    return ReadNumeric(
        reader, out, ParseInt, QT_TR_NOOP("Line %0 : Could not convert XML Attrib '%1' = '%2' to Int"));
}

bool ReadXmlValueBool(QXmlStreamReader& reader, bool& out)
{
    return ReadNumeric(
        reader, out, ParseBool, QT_TR_NOOP("Line %0 : Could not convert XML Attrib '%1' = '%2' to Bool"));
}

bool ReadXmlValueFloat(QXmlStreamReader& reader, float& out)
{
    return ReadNumeric(
        reader, out, ParseFloat, QT_TR_NOOP("Line %0 : Could not convert XML Attrib '%1' = '%2' to Float"));
}

bool ReadXmlValueString(QXmlStreamReader& reader, QString& out)
{
    const QXmlStreamAttributes attrs = reader.attributes();
    if (!attrs.isEmpty()) {
        if (attrs.first().name() == u"Value") out = attrs.first().value().toString();
        return true;
    }
    const QString name = reader.name().toString();
    // Any text is a valid string, so this form cannot fail to convert: an empty element without
    // attributes sets out to an empty string and warns.
    out = reader.readElementText();
    AddWarning(QT_TR_NOOP("Line %0 : Unsupported XML tag format for '%1'"), reader, name);
    return true;
}

bool ReadXmlValueStrictInt(QXmlStreamReader& reader, int& out)
{
    const QXmlStreamAttributes attrs = reader.attributes();
    // Warns without calling readElementText, so the reader stays on the start tag, unlike in
    // ReadNumeric.
    if (attrs.isEmpty()) {
        AddWarning(
            QT_TR_NOOP("Line %0 : Unsupported XML tag format for '%1'"), reader, reader.name().toString());
        return false;
    }
    const QXmlStreamAttribute& first = attrs.first();
    if (first.name() != u"Value") return false;
    const QString text = first.value().toString();
    if (ParseInt(text, out)) return true;
    AddWarning(QT_TR_NOOP("Line %0 : Could not convert XML Attrib '%1' = '%2'"), reader,
        reader.name().toString(), text);
    return false;
}

bool ReadXmlValueIntQuiet(QXmlStreamReader& reader, int& out)
{
    const QXmlStreamAttributes attrs = reader.attributes();
    // A missing attribute, another first attribute and a bad number all give the same plain false.
    if (attrs.isEmpty() || attrs.first().name() != u"Value") return false;
    return ParseInt(attrs.first().value().toString(), out);
}

bool ReadXmlColor(QXmlStreamReader& reader, QColor& out)
{
    // Starts from white, so r="10" b="20" without a "g" gives (10, 255, 20).
    int rgb[3] = { 255, 255, 255 };
    bool failed = false;
    for (const QXmlStreamAttribute& a : reader.attributes()) {
        int* target = nullptr;
        if (a.name() == u"r")
            target = &rgb[0];
        else if (a.name() == u"g")
            target = &rgb[1];
        else if (a.name() == u"b")
            target = &rgb[2];
        if (!target) continue;
        // Goes on after a bad component, so that an element with several of them still gives one
        // warning.
        if (!ParseInt(a.value().toString(), *target)) failed = true;
    }
    if (failed) {
        AddWarning(QT_TR_NOOP("Line %0 : Could not convert XML tag '%1' to rgb color"), reader,
            reader.name().toString());
        return false;
    }
    out = QColor(rgb[0], rgb[1], rgb[2], 255);
    return true;
}

QString TextTooLongWarning(qint64 line, qsizetype length, qsizetype limit)
{
    // Each arg() fills the lowest marker left, so the calls must stay in the order line, length,
    // limit. The L in %L2 and %L3 formats those numbers by the locale.
    return QCoreApplication::translate("Project",
        "Line %1 : the text of %L2 characters is longer than a text may be (%L3); the text was left out")
        .arg(line)
        .arg(length)
        .arg(limit);
}

QString FormatXmlFloat(float value, int significantDigits)
{
    return FormatExactFloat(value, significantDigits);
}

void AppendXmlFloat(std::string& out, float value, int significantDigits)
{
    AppendExactFloat(out, value, significantDigits);
}

void AppendXmlInt(std::string& out, int value)
{
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check. It writes no terminator; the length comes from r.ptr.
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(r.ptr - buffer));
}

void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, int value)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("Value"), QString::number(value));
    writer.writeEndElement();
}

void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, bool value)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("Value"), value ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeEndElement();
}

void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, float value, int significantDigits)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("Value"), FormatXmlFloat(value, significantDigits));
    writer.writeEndElement();
}

// Text must arrive as a QString: a plain string literal would convert to bool and pick that
// overload.
void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, const QString& value)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("Value"), value);
    writer.writeEndElement();
}

// Alpha is not written, which matches ReadXmlColor setting it to 255.
void WriteXmlColor(QXmlStreamWriter& writer, const QString& name, const QColor& color)
{
    writer.writeStartElement(name);
    writer.writeAttribute(QStringLiteral("r"), QString::number(color.red()));
    writer.writeAttribute(QStringLiteral("g"), QString::number(color.green()));
    writer.writeAttribute(QStringLiteral("b"), QString::number(color.blue()));
    writer.writeEndElement();
}

void WriteXmlTransform3d(QXmlStreamWriter& writer, const QString& name, const std::array<float, 12>& values)
{
    QString text;
    // Room for about 14 characters a number with its space; longer numbers only make the string
    // grow.
    text.reserve(12 * 14);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += u' ';
        text += FormatXmlFloat(values[i], 6);
    }
    writer.writeTextElement(name, text);
}

void WriteXmlVert3List(QXmlStreamWriter& writer, int vertexCount, const float* xyz)
{
    QString text;
    // A negative count must not reach reserve as a size. With a count of 0 or less the loop is
    // skipped and an empty element is still written.
    text.reserve(qsizetype(vertexCount > 0 ? vertexCount : 0) * 25);
    for (int i = 0; i < vertexCount; ++i) {
        const float* v = xyz + 3 * i;
        // The letter is the only separator between vertices: (0, 0, 0) and (1.5, 2, 0) give "V0 0
        // 0V1.5 2 0".
        text += u'V';
        text += FormatXmlFloat(v[0], 8);
        text += u' ';
        text += FormatXmlFloat(v[1], 8);
        text += u' ';
        text += FormatXmlFloat(v[2], 8);
    }
    writer.writeTextElement(QStringLiteral("Vert3List"), text);
}
