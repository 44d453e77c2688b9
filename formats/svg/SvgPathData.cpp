#include "formats/svg/SvgPathData.h"

#include "core/CurveFlattening.h"
#include "shapes/PathShape.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

bool IsSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(',');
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

bool IsNumberToken(const QString& t)
{
    if (t.isEmpty() || t.at(0).isLetter()) return false;
    bool ok = false;
    t.toFloat(&ok);
    return ok;
}

bool IsFlag(const QString& t)
{
    return t == QLatin1String("0") || t == QLatin1String("1");
}

Vert PlainVert(const Point2& p)
{
    return Vert(p);
}

} // namespace

void SplitSvgPathData(const QString& text, QStringList& tokens)
{
    const qsizetype n = text.size();
    qsizetype a = 0;
    bool dot = false;
    auto flushToken = [&](qsizetype i) {
        if (i > a) tokens.append(text.mid(a, i - a));
    };
    qsizetype i = 0;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            if (QStringView(text).mid(i, 8) == QLatin1String("nan(ind)")) {
                // What a C runtime prints for a not-a-number value: it and the
                // number it interrupts carry no coordinate.
                i += 8;
                if (i < n && IsSeparator(text.at(i))) ++i;
                a = i;
                dot = false;
                --i;
                continue;
            }
            flushToken(i);
            tokens.append(QString(c));
            dot = false;
            a = i + 1;
        } else if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
            || c == QLatin1Char('e') || c == QLatin1Char('E')) {
            if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i > a) {
                const QChar before = text.at(i - 1);
                if (before != QLatin1Char('e') && before != QLatin1Char('E')) {
                    flushToken(i);
                    dot = false;
                    a = i;
                }
            } else if (c == QLatin1Char('.')) {
                if (dot) {
                    flushToken(i);
                    a = i;
                }
                dot = true;
            }
        } else if (IsSeparator(c)) {
            flushToken(i);
            dot = false;
            a = i + 1;
        } else {
            break;
        }
    }
    flushToken(i);
}

void TrimPathTokens(QStringList& tokens)
{
    const qsizetype size = tokens.size();
    qsizetype cut = 0;
    qsizetype i = 0;
    while (i < size) {
        const QString& t = tokens.at(i);
        if (t.isEmpty()) {
            ++i;
            continue;
        }
        if (!t.at(0).isLetter()) break;
        const QChar letter = t.at(0).toUpper();
        const int k = ArgumentsOf(letter);
        if (k < 0) break;
        qsizetype n = 0;
        while (i + 1 + n < size && IsNumberToken(tokens.at(i + 1 + n)))
            ++n;
        qsizetype g = 0;
        if (k > 0) {
            if (n < k) break;
            g = n - n % k;
        }
        if (letter == QLatin1Char('A')) {
            qsizetype bad = -1;
            for (qsizetype j = 0; j < g / 7; ++j) {
                if (!IsFlag(tokens.at(i + 4 + 7 * j)) || !IsFlag(tokens.at(i + 5 + 7 * j))) {
                    bad = j;
                    break;
                }
            }
            if (bad >= 0) {
                if (bad > 0) cut = i + 7 * bad + 1;
                break;
            }
        }
        cut = i + g + 1;
        if (g < n) break;
        i += g + 1;
    }
    tokens.resize(cut);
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
