#include "net/beacon/BeaconJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace Beacon {

QJsonValue jsonAtPath(const QJsonValue& root, QStringView path)
{
    if (path.isEmpty()) return root;
    QJsonValue current = root;
    for (QStringView part : path.split(u'.')) {
        if (current.isObject()) {
            current = current.toObject().value(part);
        } else if (current.isArray()) {
            const QJsonArray array = current.toArray();
            bool ok = false;
            const qlonglong index = part.toLongLong(&ok, 10);
            current = ok && index >= 0 && index < array.size() ? array.at(qsizetype(index))
                                                               : QJsonValue(QJsonValue::Undefined);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
        if (current.isUndefined()) return current;
    }
    return current;
}

QString jsonToText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // 2^63 itself does not fit a qint64, so the range ends below it.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(d) && d >= -limit && d < limit) {
            const auto whole = static_cast<qint64>(d);
            if (static_cast<double>(whole) == d) return QString::number(whole);
        }
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

namespace {

bool sameFolded(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool wildcardMatch(QStringView text, QStringView pattern)
{
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starPattern = -1; // pattern position after the latest "*"
    qsizetype starText = 0; // text position that star was tried at
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar c = pattern[p];
            if (c == u'*') {
                starPattern = ++p;
                starText = t;
                continue;
            }
            if (c == u'?') {
                ++p;
                ++t;
                continue;
            }
            qsizetype width = 1;
            QChar literal = c;
            if (c == u'\\' && p + 1 < pattern.size()) {
                literal = pattern[p + 1];
                width = 2;
            }
            if (sameFolded(literal, text[t])) {
                p += width;
                ++t;
                continue;
            }
        }
        if (starPattern < 0) return false;
        p = starPattern;
        t = ++starText;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace Beacon
