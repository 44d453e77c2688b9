/*
 * Packs mesh faces into one text element, and reads a 3-D transform from an element's
 * space-separated numbers.
 */
#include "project/ModelXml.h"

#include "project/ShapeAttributeValues.h"
#include "project/XmlValues.h"
#include "shapes/model/ModelShape.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void WriteFaceList(QXmlStreamWriter& writer, const QList<ModelFace>& faces)
{
    QString text;
    text.reserve(faces.size() * 40);
    for (const ModelFace& f : faces) {
        // No separator is needed between faces, since the letters end the number before them. The
        // vertex indices 0, 1 and 2 begin a face as "T0 1 2N".
        text += u'T';
        text += QString::number(f.i0);
        text += u' ';
        text += QString::number(f.i1);
        text += u' ';
        text += QString::number(f.i2);
        text += u'N';
        text += FormatXmlFloat(f.normal.x, 8);
        text += u' ';
        text += FormatXmlFloat(f.normal.y, 8);
        text += u' ';
        text += FormatXmlFloat(f.normal.z, 8);
        if (f.attributes & 0x8000) {
            text += u'c';
            text += QString::number(f.attributes);
        }
    }
    writer.writeTextElement(QStringLiteral("FaceList"), text);
}

void ReadXForm3dElement(QXmlStreamReader& reader, std::array<float, 12>& values)
{
    const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    const QList<QStringView> parts = QStringView(text).split(u' ');
    // Bounded by both sizes: "2 0 0" sets the first three values and keeps the other nine, while a
    // thirteenth number is ignored.
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(values.size()); ++i)
        values[size_t(i)] = ReadShapeFloat(parts.at(i));
}
