#include "shapes/ShapeValueReaders.h"

#include "core/DecimalConverter.h"
#include "shapes/PathShape.h"
#include "shapes/SharedPathTable.h"

#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace {

constexpr int MaxToken = 31;

bool EndsNumber(char c)
{
    return c == ' ' || c == 'S' || c == 'T' || c == 'V' || c == 'c';
}

void SkipOneBlank(const QByteArray& text, int& i)
{
    if (i < text.size() && text[i] == ' ')
        ++i;
}

// Reads the number token at i; false for a token too long to be a number.
bool ReadNumber(const QByteArray& text, int& i, float& value)
{
    const int start = i;
    while (i < text.size() && !EndsNumber(text[i]))
        ++i;
    const int length = i - start;
    if (length > MaxToken)
        return false;
    char token[MaxToken + 1];
    std::memcpy(token, text.constData() + start, size_t(length));
    token[length] = '\0';
    value = float(ParseLeadingNumber(token));
    return true;
}

float ToFiniteFloat(QStringView s)
{
    bool ok = false;
    const float v = s.toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

} // namespace

double ParseLeadingNumber(const char* text)
{
    return ConvertDecimal(text, nullptr);
}

bool ReadVertexListText(const QByteArray& text, PathShape& path)
{
    QList<Vert> read;
    Vert pending;
    bool havePending = false;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        const char c = text[i];
        if (c == 'V') {
            if (havePending) {
                read.append(pending);
                pending.c0 = Point2 {};
                pending.c1 = Point2 {};
                pending.flags = 0;
            }
            ++i;
            SkipOneBlank(text, i);
            if (!ReadNumber(text, i, pending.pos.x))
                return false;
            SkipOneBlank(text, i);
            if (!ReadNumber(text, i, pending.pos.y))
                return false;
            havePending = true;
        } else if (c == 'c') {
            const char which = i + 1 < n ? text[i + 1] : '\0';
            const char axis = i + 2 < n ? text[i + 2] : '\0';
            if ((which == '0' || which == '1') && (axis == 'x' || axis == 'y')) {
                i += 3;
                SkipOneBlank(text, i);
                Point2& point = which == '0' ? pending.c0 : pending.c1;
                if (!ReadNumber(text, i, axis == 'x' ? point.x : point.y))
                    return false;
            } else {
                ++i;
                if (which == '0' || which == '1')
                    ++i;
            }
        } else if (c == 'S') {
            pending.flags = 1;
            ++i;
        } else {
            ++i;
        }
    }
    if (havePending)
        read.append(pending);
    path.Verts.list.append(read);
    return true;
}

bool ReadPrimitiveListText(const QByteArray& text, PathShape& path)
{
    const int count = int(path.Verts.list.size());
    QList<Prim> read;
    if (text.startsWith("LineOpen") || text.startsWith("LineClosed")) {
        for (int i = 0; i + 1 < count; ++i)
            read.append(Prim {Prim::Line, i, i + 1});
        if (text.startsWith("LineClosed") && count > 0)
            read.append(Prim {Prim::Line, count - 1, 0});
    } else {
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            const char c = text[i];
            if (c != 'L' && c != 'B') {
                ++i;
                continue;
            }
            ++i;
            int a = 0;
            int b = 0;
            if (!ReadListInt(text, i, a) || !ReadListInt(text, i, b))
                return false;
            // Negative indices come through the integer conversion as well.
            if (a >= 0 && b >= 0 && a < count && b < count)
                read.append(Prim {c == 'B' ? Prim::Bezier : Prim::Line, a, b});
        }
    }
    path.Prims.list.append(read);
    return true;
}

void ReadVertexElement(QXmlStreamReader& reader, PathShape& path)
{
    Vert v;
    v.c0 = Point2 {1, 0};
    v.c1 = Point2 {1, 0};
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute& a : attributes) {
        const QStringView name = a.name();
        const QStringView value = a.value();
        if (name == u"vx")
            v.pos.x = ToFiniteFloat(value);
        else if (name == u"vy")
            v.pos.y = ToFiniteFloat(value);
        else if (name == u"c0x")
            v.c0.x = ToFiniteFloat(value);
        else if (name == u"c0y")
            v.c0.y = ToFiniteFloat(value);
        else if (name == u"c1x")
            v.c1.x = ToFiniteFloat(value);
        else if (name == u"c1y")
            v.c1.y = ToFiniteFloat(value);
        else if (name == u"sm") {
            bool ok = false;
            const int sm = value.toInt(&ok, 10);
            v.flags = ok && sm != 0 ? 1 : 0;
        }
    }
    path.AddVert(v);
    if (reader.isStartElement())
        reader.skipCurrentElement();
}

void ReadPointListText(QStringView text, QList<Point2>& points)
{
    for (QStringView piece : text.split(u' ', Qt::SkipEmptyParts)) {
        const QList<QStringView> parts = piece.split(u',');
        if (parts.size() == 2)
            points.append(Point2 {ToFiniteFloat(parts[0]), ToFiniteFloat(parts[1])});
    }
}

void ReadPointListElement(QXmlStreamReader& reader, QList<Point2>& points)
{
    const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    ReadPointListText(text, points);
}
