#include "formats/svg/SvgPathData.h"

#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

bool IsSpace(char16_t c);

bool IsSeparator(char16_t c)
{
    return IsSpace(c) || c == u',';
}

int ArgumentsOf(QChar upper)
{
    switch (upper.unicode()) {
    case 'A':
        return 7;
    case 'C':
        return 6;
    case 'H':
    case 'V':
        return 1;
    case 'L':
    case 'M':
    case 'T':
        return 2;
    case 'Q':
    case 'S':
        return 4;
    case 'Z':
        return 0;
    default:
        return -1;
    }
}

// A letter in upper case: quickly for the letters of path commands.
QChar Upper(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return QChar(char16_t(u - u'a' + u'A'));
    return u < 0x80 ? c : c.toUpper();
}

bool IsFlag(QStringView t)
{
    return t == QLatin1String("0") || t == QLatin1String("1");
}

// The character classes of path data, told apart at once for ASCII, which
// path data is written in, and as QChar tells them apart beyond it.
bool IsLetter(char16_t c)
{
    return c < 0x80 ? (c | 0x20) >= u'a' && (c | 0x20) <= u'z' : QChar::isLetter(c);
}

bool IsDigit(char16_t c)
{
    return c < 0x80 ? c >= u'0' && c <= u'9' : QChar::isDigit(c);
}

bool IsSpace(char16_t c)
{
    return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : QChar::isSpace(c);
}

bool IsNumberChar(char16_t c)
{
    return IsDigit(c) || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
}

Vert PlainVert(const Point2& p)
{
    return Vert(p);
}

} // namespace

bool SvgPathTokens::Next(QStringView& token)
{
    if (letter >= 0) {
        token = text.mid(letter, 1);
        letter = -1;
        return true;
    }
    if (ended) return false;
    const char16_t* const chars = text.utf16();
    const qsizetype n = text.size();
    // Gives the pending token up to at; the next one starts at next.
    const auto give = [&](qsizetype at, qsizetype next) {
        token = text.mid(start, at - start);
        start = next;
        return true;
    };
    for (; i < n; ++i) {
        const char16_t c = chars[i];
        if (c >= u'0' && c <= u'9') continue;
        if (IsLetter(c) && c != u'e' && c != u'E') {
            if (c == u'n' && text.mid(i, 8) == QLatin1String("nan(ind)")) {
                // What a C runtime prints for a not-a-number value: it and the
                // number it interrupts carry no coordinate.
                i += 8;
                if (i < n && IsSeparator(chars[i])) ++i;
                start = i;
                dot = false;
                --i;
                continue;
            }
            const qsizetype at = i++;
            dot = false;
            if (at > start) {
                letter = at;
                return give(at, at + 1);
            }
            start = at + 1;
            token = text.mid(at, 1);
            return true;
        }
        if (IsNumberChar(c)) {
            if ((c == u'-' || c == u'+') && i > start) {
                const char16_t before = chars[i - 1];
                if (before != u'e' && before != u'E') {
                    dot = false;
                    const qsizetype at = i++;
                    return give(at, at);
                }
            } else if (c == u'.') {
                const bool split = dot;
                dot = true;
                if (split) {
                    const qsizetype at = i++;
                    return give(at, at);
                }
            }
            continue;
        }
        if (IsSeparator(c)) {
            dot = false;
            if (i > start) {
                const qsizetype at = i++;
                return give(at, at + 1);
            }
            start = i + 1;
            continue;
        }
        break;
    }
    ended = true;
    return i > start && give(i, i);
}

bool ReadSvgNumber(QStringView text, float& value)
{
    // Decimal digits with a point and an exponent of a few digits, whose
    // significant digits fit a double's mantissa exactly and whose power of
    // ten a double holds exactly: their product (or quotient) is then the
    // correctly rounded double the general reader finds, and well inside a
    // float's range. Everything else goes to the general reader.
    static constexpr double Powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    const char16_t* const chars = text.utf16();
    const qsizetype n = text.size();
    qsizetype k = 0;
    const bool negative = n > 0 && chars[0] == u'-';
    if (n > 0 && (negative || chars[0] == u'+')) ++k;
    const auto isDigit = [&] { return k < n && chars[k] >= u'0' && chars[k] <= u'9'; };
    quint64 mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool any = false;
    bool general = false;
    const auto digit = [&](bool fraction) {
        const int d = chars[k++] - u'0';
        any = true;
        if (mantissa == 0 && d == 0) {
            scale -= int(fraction);
            return;
        }
        if (++digits > 17) {
            general = true;
            return;
        }
        mantissa = mantissa * 10 + quint64(d);
        scale -= int(fraction);
    };
    while (!general && isDigit())
        digit(false);
    if (k < n && chars[k] == u'.') {
        ++k;
        while (!general && isDigit())
            digit(true);
    }
    if (any && !general && k < n && (chars[k] == u'e' || chars[k] == u'E')) {
        ++k;
        const bool down = k < n && chars[k] == u'-';
        if (k < n && (down || chars[k] == u'+')) ++k;
        int exponent = 0;
        int exponentDigits = 0;
        while (isDigit() && exponentDigits < 4) {
            exponent = exponent * 10 + (chars[k++] - u'0');
            ++exponentDigits;
        }
        if (exponentDigits == 0) general = true;
        scale += down ? -exponent : exponent;
    }
    if (!general && any && k == n && mantissa <= (quint64(1) << 53) && scale >= -22 && scale <= 22) {
        double d = double(mantissa);
        d = scale < 0 ? d / Powers[-scale] : d * Powers[scale];
        value = float(negative ? -d : d);
        return true;
    }
    bool ok = false;
    value = text.toFloat(&ok);
    return ok;
}

bool IsSvgNumberToken(QStringView token, float& value)
{
    return !token.isEmpty() && !token.at(0).isLetter() && ReadSvgNumber(token, value);
}

bool SvgPathReader::Take(QStringView& token)
{
    if (holding) {
        holding = false;
        token = held;
        return true;
    }
    return tokens.Next(token);
}

bool SvgPathReader::Next(SvgPathGroup& group)
{
    if (ended) return false;
    QStringView token;
    if (!inCommand) {
        if (!Take(token) || token.isEmpty() || !token.at(0).isLetter()) {
            ended = true;
            return false;
        }
        letter = token.at(0);
        command = Upper(letter);
        arguments = ArgumentsOf(command);
        if (arguments < 0) {
            ended = true;
            return false;
        }
        inCommand = true;
        group.first = true;
    } else {
        group.first = false;
    }
    group.letter = letter;
    group.command = command;
    group.count = arguments;
    if (arguments == 0) {
        // A close takes no numbers: what follows it is the next command, or
        // the end of the data.
        inCommand = false;
        return true;
    }
    for (int k = 0; k < arguments; ++k) {
        token = QStringView();
        if (!Take(token) || !IsSvgNumberToken(token, group.values[k])) {
            // A command ends where its numbers end on a whole group; the
            // letter after it starts the next one. Anything else ends the data.
            if (k == 0 && !group.first && !token.isEmpty() && token.at(0).isLetter()) {
                inCommand = false;
                held = token;
                holding = true;
                return Next(group);
            }
            ended = true;
            return false;
        }
        group.texts[k] = token;
    }
    if (command == QLatin1Char('A') && (!IsFlag(group.texts[3]) || !IsFlag(group.texts[4]))) {
        ended = true;
        return false;
    }
    return true;
}

void AppendSvgLine(const Point2& p, const Matrix2& m, PathShape& path)
{
    const Point2 q = m.Map(p);
    QList<Vert>& verts = path.Verts.list;
    const Point2& end = verts.last().pos;
    if (q.x == end.x && q.y == end.y) return;
    const int from = int(verts.size()) - 1;
    verts.append(PlainVert(q));
    path.Prims.list.append(Prim { Prim::Line, from, from + 1 });
}

void AppendSvgCubic(const Point2& c1, const Point2& c2, const Point2& end, const Matrix2& m, PathShape& path)
{
    const Point2 a = m.Map(c1);
    const Point2 b = m.Map(c2);
    const Point2 e = m.Map(end);
    QList<Vert>& verts = path.Verts.list;
    const int from = int(verts.size()) - 1;
    const bool straight = (a - verts.last().pos).Length() <= 1e-4f && (b - e).Length() <= 1e-4f;
    Vert v = PlainVert(e);
    if (straight) {
        verts.append(v);
        path.Prims.list.append(Prim { Prim::Line, from, from + 1 });
        return;
    }
    verts[from].c0 = a;
    v.c1 = b;
    verts.append(v);
    path.Prims.list.append(Prim { Prim::Bezier, from, from + 1 });
}

double SvgVectorAngle(const DPoint2& u, const DPoint2& v)
{
    if (std::fabs(u.x + v.x) < 1e-8 && std::fabs(u.y + v.y) < 1e-8) return M_PI;
    const double lengths = u.Length() * v.Length();
    double q = (u.x * v.x + u.y * v.y) / lengths;
    // A zero vector has no direction; it counts as no turn.
    if (std::isnan(q)) q = 1.0;
    q = std::clamp(q, -1.0, 1.0);
    const double angle = std::acos(q);
    return u.x * v.y - u.y * v.x < 0 ? -angle : angle;
}

void AppendSvgArc(const Point2& start, const Point2& end, Point2 radii, float rotation, float largeArc,
    float sweep, const Matrix2& m, PathShape& path)
{
    if (start.x == end.x && start.y == end.y) return;
    const float chord = (m.Map(start) - m.Map(end)).Length();
    float rx = radii.x;
    float ry = radii.y;
    if (rx == 0.0f || ry == 0.0f || chord < 0.01f
        || (largeArc == 0.0f && std::fabs(rx) > 10000.0f * chord && std::fabs(ry) > 10000.0f * chord)) {
        AppendSvgLine(end, m, path);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double pi = 2.0 * std::acos(0.0);
    const double phi = double(rotation) * pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (double(start.x) - end.x) / 2.0;
    const double dy = (double(start.y) - end.y) / 2.0;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = cosPhi * dy - sinPhi * dx;

    auto lambdaOf = [&] {
        const float rx2 = rx * rx;
        const float ry2 = ry * ry;
        return y1 * y1 / double(ry2) + x1 * x1 / double(rx2);
    };
    double lambda = lambdaOf();
    for (int i = 0; i < 4 && lambda > 1.0; ++i) {
        const float s = float(std::sqrt(lambda));
        rx *= s;
        ry *= s;
        lambda = lambdaOf();
    }

    const double rx2 = double(rx) * rx;
    const double ry2 = double(ry) * ry;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    double k = std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den));
    if (!((largeArc != 0.0f) != (sweep != 0.0f))) k = -k;
    const double cxp = k * rx * y1 / ry;
    const double cyp = -k * ry * x1 / rx;

    const DPoint2 u((x1 - cxp) / rx, (y1 - cyp) / ry);
    const DPoint2 v((-x1 - cxp) / rx, (-y1 - cyp) / ry);
    const double theta = SvgVectorAngle(DPoint2(1.0, 0.0), u);
    double delta = SvgVectorAngle(u, v);
    if (sweep == 0.0f && delta >= 0.0)
        delta -= 2.0 * pi;
    else if (sweep != 0.0f && delta <= 0.0)
        delta += 2.0 * pi;

    QList<Point2> points;
    const int n = AppendArcBeziers(Point2(0.0f, 0.0f), 1.0f, float(theta), float(theta + delta), points);
    if (n < 1) {
        qDebug() << "Zero length arc encountered during SVG import";
        qDebug() << "c:" << 0 << 0 << "as:" << theta << "dlt:" << delta;
        return;
    }

    const double tx = cosPhi * cxp - sinPhi * cyp + (double(start.x) + end.x) / 2.0;
    const double ty = sinPhi * cxp + cosPhi * cyp + (double(start.y) + end.y) / 2.0;
    const Matrix2 t(float(rx * cosPhi), float(rx * sinPhi), float(-ry * sinPhi), float(ry * cosPhi),
        float(tx), float(ty));
    for (Point2& p : points)
        p = t.Map(p);
    points.last() = end;
    for (int j = 0; j < n; ++j)
        AppendSvgCubic(points[4 * j + 1], points[4 * j + 2], points[4 * j + 3], m, path);
}
