#include "formats/svg/SvgTransform.h"

#include "formats/svg/SvgTree.h"

#include <QDomElement>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>

namespace {

constexpr float DegreesToRadians = 0.017453292f;

} // namespace

bool ParseSvgTransform(const QDomElement& element, Matrix2& out)
{
    return ParseSvgTransformText(element.attribute(QStringLiteral("transform")), out);
}

bool ParseSvgTransform(const SvgElement& element, Matrix2& out)
{
    return ParseSvgTransformText(element.attribute(QStringLiteral("transform")), out);
}

bool ParseSvgTransformText(const QString& text, Matrix2& out)
{
    out = Matrix2();
    if (text.isEmpty()) return true;
    static const QRegularExpression function(QStringLiteral("\\s*([a-zA-Z]+)\\s*\\(([^)]+)\\)"));
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));

    Matrix2 accumulated;
    auto it = function.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        const QStringList args = match.captured(2).split(separators, Qt::SkipEmptyParts);
        if (args.isEmpty()) return false;
        bool ok = false;
        const float first = args[0].toFloat(&ok);
        if (!ok) return false;
        auto optional = [&](int i, float fallback) { return i < args.size() ? args[i].toFloat() : fallback; };

        Matrix2 m;
        if (name == QLatin1String("translate")) {
            m.dx = first;
            m.dy = optional(1, 0.0f);
        } else if (name == QLatin1String("scale")) {
            m.m11 = first;
            m.m22 = optional(1, first);
        } else if (name == QLatin1String("rotate")) {
            const float a = first * DegreesToRadians;
            const float c = std::cos(a);
            const float s = std::sin(a);
            Matrix2 r(c, s, -s, c, 0.0f, 0.0f);
            if (args.size() >= 3) {
                const float cx = args[1].toFloat();
                const float cy = args[2].toFloat();
                m = Matrix2::Multiply(
                    Matrix2::Multiply(Matrix2(Point2(-cx, -cy)), r), Matrix2(Point2(cx, cy)));
            } else {
                m = r;
            }
        } else if (name == QLatin1String("matrix")) {
            if (args.size() < 6) return false;
            float v[6];
            v[0] = first;
            for (int i = 1; i < 6; ++i) {
                v[i] = args[i].toFloat(&ok);
                if (!ok) return false;
            }
            m = Matrix2(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == QLatin1String("skewX")) {
            m.m21 = std::tan(first * DegreesToRadians);
        } else if (name == QLatin1String("skewY")) {
            m.m12 = std::tan(first * DegreesToRadians);
        } else {
            return false;
        }
        accumulated = Matrix2::Multiply(m, accumulated);
    }
    out = accumulated;
    return true;
}

bool IsDegenerateTransform(const Matrix2& m)
{
    for (float v : { m.m11, m.m12, m.m21, m.m22 })
        if (!(std::fabs(v) < 1e6f)) return true;
    return !(std::fabs(double(m.m11) * m.m22 - double(m.m12) * m.m21) >= 1e-9);
}
