#include "net/ResponseBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace WebAPI {

ApiResponse buildResponse(const QString&, ResponseKind kind, const QList<ExtractEntry>& extract,
    const QByteArray& body, int httpStatus)
{
    ApiResponse r;
    r.raw = body;
    r.httpStatus = httpStatus;
    const QString statusKey = QStringLiteral("_httpStatus");
    switch (kind) {
    case ResponseKind::None:
        return r;
    case ResponseKind::Text:
        r.values.insert(QStringLiteral("_text"), QString::fromUtf8(body));
        r.values.insert(statusKey, httpStatus);
        return r;
    case ResponseKind::Json:
    case ResponseKind::JsonArray:
        break;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError && !body.isEmpty()) {
        r.error = QStringLiteral("Failed to parse JSON response");
        return r;
    }
    r.json = doc;
    r.values.insert(statusKey, httpStatus);
    if (kind == ResponseKind::JsonArray) {
        r.values.insert(
            QStringLiteral("_array"), doc.isArray() ? doc.array().toVariantList() : QVariantList());
        return r;
    }
    const QJsonObject top = doc.isObject() ? doc.object() : QJsonObject();
    for (const ExtractEntry& e : extract) {
        QVariant v = extractPath(top, e.path);
        if (!v.isValid() && e.defaultValue.isValid()) v = e.defaultValue;
        if (v.isValid() && e.hasValueMap) v = mapExtractedValue(v, e);
        if (v.isValid())
            r.values.insert(e.name, v);
        else if (e.defaultValue.isValid())
            r.values.insert(e.name, e.defaultValue);
    }
    return r;
}

QVariant extractPath(const QJsonObject& object, const QString& path)
{
    QJsonValue current(object);
    for (const QString& piece : path.split(QLatin1Char('.'))) {
        if (current.isObject()) {
            current = current.toObject().value(piece);
        } else if (current.isArray()) {
            bool ok = false;
            const qint64 index = piece.toLongLong(&ok, 10);
            if (!ok) return QVariant();
            const QJsonArray array = current.toArray();
            current
                = index >= 0 && index < array.size() ? array.at(index) : QJsonValue(QJsonValue::Undefined);
        } else {
            return QVariant();
        }
    }
    if (current.isUndefined()) return QVariant();
    return current.toVariant();
}

QVariant mapExtractedValue(const QVariant& found, const ExtractEntry& entry)
{
    const QString text = found.toString();
    const auto it = entry.valueMap.constFind(text);
    if (it != entry.valueMap.constEnd()) return *it;
    if (entry.hasFallback) return QVariant(entry.fallbackText);
    return found;
}

} // namespace WebAPI
