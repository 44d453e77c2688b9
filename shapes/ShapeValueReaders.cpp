#include "shapes/ShapeValueReaders.h"

#include "core/DecimalConverter.h"
#include "shapes/PathShape.h"
#include "shapes/SharedPathTable.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Number tokens of the compact lists are at most this long; a longer one
// cannot come from a valid list.
constexpr size_t MaxListToken = 31;

bool endsVertexNumber(char c)
{
    return c == ' ' || c == 'S' || c == 'T' || c == 'V' || c == 'c';
}

bool endsListInt(char c)
{
    return c == ' ' || c == 'B' || c == 'L' || c == 'N' || c == 'V';
}

void skipOneBlank(std::string_view text, size_t& i)
{
    if (i < text.size() && text[i] == ' ') ++i;
}

// The token is copied out to end it: the converters read up to a byte that
// cannot belong to a number, and a blank after the token would not stop them.
template<typename Ends>
bool takeToken(std::string_view text, size_t& i, Ends ends, char (&token)[MaxListToken + 1])
{
    const size_t start = i;
    while (i < text.size() && !ends(text[i]))
        ++i;
    const size_t length = i - start;
    if (length > MaxListToken) return false;
    std::memcpy(token, text.data() + start, length);
    token[length] = '\0';
    return true;
}

bool readVertexNumber(std::string_view text, size_t& i, float& value)
{
    char token[MaxListToken + 1];
    if (!takeToken(text, i, endsVertexNumber, token)) return false;
    value = float(ConvertDecimal(token, nullptr));
    return true;
}

bool readListInt(std::string_view text, size_t& i, int& value)
{
    skipOneBlank(text, i);
    char token[MaxListToken + 1];
    if (!takeToken(text, i, endsListInt, token)) return false;
    value = std::atoi(token);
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

bool ReadVertexList(std::string_view text, PathShape& path)
{
    QList<Vert>& list = path.Verts.list;
    const qsizetype kept = list.size();
    list.reserve(kept + qsizetype(std::count(text.begin(), text.end(), 'V')));
    const auto refuse = [&] {
        list.resize(kept);
        return false;
    };
    Vert pending;
    bool havePending = false;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == 'V') {
            if (havePending) {
                list.append(pending);
                pending.c0 = Point2 {};
                pending.c1 = Point2 {};
                pending.flags = 0;
            }
            ++i;
            skipOneBlank(text, i);
            if (!readVertexNumber(text, i, pending.pos.x)) return refuse();
            skipOneBlank(text, i);
            if (!readVertexNumber(text, i, pending.pos.y)) return refuse();
            havePending = true;
        } else if (c == 'c') {
            const char which = i + 1 < n ? text[i + 1] : '\0';
            const char axis = i + 2 < n ? text[i + 2] : '\0';
            if ((which == '0' || which == '1') && (axis == 'x' || axis == 'y')) {
                i += 3;
                skipOneBlank(text, i);
                Point2& point = which == '0' ? pending.c0 : pending.c1;
                if (!readVertexNumber(text, i, axis == 'x' ? point.x : point.y)) return refuse();
            } else {
                ++i;
                if (which == '0' || which == '1') ++i;
            }
        } else if (c == 'S') {
            pending.flags = 1;
            ++i;
        } else {
            ++i;
        }
    }
    if (havePending) list.append(pending);
    return true;
}

bool ReadPrimitiveList(std::string_view text, PathShape& path)
{
    const int count = int(path.verts().size());
    QList<Prim>& list = path.Prims.list;
    const qsizetype kept = list.size();
    const bool open = text.substr(0, 8) == "LineOpen";
    const bool closed = text.substr(0, 10) == "LineClosed";
    if (open || closed) {
        list.reserve(kept + count);
        for (int i = 0; i + 1 < count; ++i)
            list.append(Prim { Prim::Line, i, i + 1 });
        if (closed && count > 0) list.append(Prim { Prim::Line, count - 1, 0 });
        return true;
    }
    list.reserve(kept
        + qsizetype(std::count(text.begin(), text.end(), 'L') + std::count(text.begin(), text.end(), 'B')));
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        ++i;
        if (c != 'L' && c != 'B') continue;
        int a = 0;
        int b = 0;
        if (!readListInt(text, i, a) || !readListInt(text, i, b)) {
            list.resize(kept);
            return false;
        }
        if (a >= 0 && b >= 0 && a < count && b < count)
            list.append(Prim { c == 'B' ? Prim::Bezier : Prim::Line, a, b });
    }
    return true;
}

void ReadPointListText(QStringView text, QList<Point2>& points)
{
    for (QStringView piece : text.split(u' ', Qt::SkipEmptyParts)) {
        const QList<QStringView> parts = piece.split(u',');
        if (parts.size() == 2) points.append(Point2 { ToFiniteFloat(parts[0]), ToFiniteFloat(parts[1]) });
    }
}

void ReadPointListElement(QXmlStreamReader& reader, QList<Point2>& points)
{
    const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
    ReadPointListText(text, points);
}
