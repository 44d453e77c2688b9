#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string>

class QColor;
class QXmlStreamReader;
class QXmlStreamWriter;

// Single settings in the XML documents are elements with one "Value"
// attribute. Readers take the reader standing on the element's start tag and
// change their output only on success. With the attribute form the reader is
// left on the start tag for the caller to skip; with the older element-text
// form the element has been consumed up to its end tag.

// Every warning of a load, in order; the opener empties it before a load and
// shows it afterwards. Touched on the GUI thread only.
extern QStringList ProjectLoadWarnings;

// The note of a text longer than a text may be (TextShape::MaxLength), left
// out by the reader that met it on the line: the project reader's words,
// which the file readers give too.
QString TextTooLongWarning(qint64 line, qsizetype length, qsizetype limit);

bool ReadXmlValueInt(QXmlStreamReader& reader, int& out);
bool ReadXmlValueBool(QXmlStreamReader& reader, bool& out);
bool ReadXmlValueFloat(QXmlStreamReader& reader, float& out);
// Always true; a first attribute other than "Value" leaves out unchanged.
bool ReadXmlValueString(QXmlStreamReader& reader, QString& out);
// Accepts only the attribute form; an element without attributes is left
// for the caller to skip.
bool ReadXmlValueStrictInt(QXmlStreamReader& reader, int& out);
// Attribute form only, and never warns.
bool ReadXmlValueIntQuiet(QXmlStreamReader& reader, int& out);
// Attributes "r", "g", "b"; missing ones count as 255, alpha is always 255.
bool ReadXmlColor(QXmlStreamReader& reader, QColor& out);

// General format with the given number of significant digits, as printf's
// %g prints the float widened to double, or with more where those would read
// back as another float (core/FloatText.h); locale independent.
QString FormatXmlFloat(float value, int significantDigits);
// The same text appended to a buffer, for writers that put many numbers
// into one value.
void AppendXmlFloat(std::string& out, float value, int significantDigits);
void AppendXmlInt(std::string& out, int value);

void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, int value);
void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, bool value);
void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, float value, int significantDigits);
void WriteXmlValue(QXmlStreamWriter& writer, const QString& name, const QString& value);

void WriteXmlColor(QXmlStreamWriter& writer, const QString& name, const QColor& color);
void WriteXmlTransform3d(QXmlStreamWriter& writer, const QString& name, const std::array<float, 12>& values);
// xyz holds three floats per vertex.
void WriteXmlVert3List(QXmlStreamWriter& writer, int vertexCount, const float* xyz);
