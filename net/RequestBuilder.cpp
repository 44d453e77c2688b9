#include "net/RequestBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace WebAPI {

namespace {

bool startsName(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString resolveOwn(const QString& text, const QVariantMap& params, const PlaceholderResolver& resolver)
{
    QString id;
    bool binary = false;
    return resolveTemplate(text, params, id, binary, resolver);
}

} // namespace

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString parameterText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString resolveTemplate(const QString& text, const QVariantMap& params, QString& idSlot, bool& binaryMarker,
                        const PlaceholderResolver& resolver)
{
    idSlot.clear();
    binaryMarker = false;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') && i + 1 < n && startsName(text.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && continuesName(text.at(j)))
                ++j;
            if (j < n && text.at(j) == QLatin1Char('}')) {
                const QString name = text.mid(i + 1, j - i - 1);
                if (name == QLatin1String("_requestId")) {
                    if (idSlot.isEmpty())
                        idSlot = newRequestId();
                    out += idSlot;
                } else if (name == QLatin1String("_binary")) {
                    binaryMarker = true;
                } else if (const auto it = params.constFind(name); it != params.constEnd()) {
                    out += parameterText(*it);
                } else if (resolver) {
                    out += resolver(name);
                } else {
                    out += text.mid(i, j - i + 1);
                }
                i = j + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

RequestContext buildHttpRequest(const EndpointConfig& endpoint, const QVariantMap& params,
                                const QByteArray& binaryPayload, QString& requestId, const QString& resolvedBaseUrl,
                                const QHash<QString, QString>& defaultHeaders, const PlaceholderResolver& resolver)
{
    RequestContext ctx;
    bool binary = false;
    const QString path = resolveTemplate(endpoint.url, params, requestId, binary, resolver);
    QUrl url(resolvedBaseUrl + path, QUrl::TolerantMode);

    const QString& method = endpoint.method;
    if (!endpoint.queryParams.isEmpty()) {
        QUrlQuery query;
        for (auto it = endpoint.queryParams.constBegin(); it != endpoint.queryParams.constEnd(); ++it)
            query.addQueryItem(it.key(), resolveOwn(it.value(), params, resolver));
        url.setQuery(query);
    } else if (!params.isEmpty()
               && (method == QLatin1String("GET") || method == QLatin1String("HEAD")
                   || method == QLatin1String("OPTIONS"))) {
        QUrlQuery query;
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            query.addQueryItem(it.key(), parameterText(it.value()));
        url.setQuery(query);
    }

    if (requestId.isEmpty())
        requestId = newRequestId();
    ctx.requestId = requestId;
    ctx.endpointName = endpoint.name;
    ctx.method = method;
    ctx.url = url.toString();
    ctx.contentType = endpoint.contentType;

    if (endpoint.body.isEmpty()) {
        if (!params.isEmpty()
            && (method == QLatin1String("POST") || method == QLatin1String("PUT") || method == QLatin1String("PATCH")))
            ctx.body = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
    } else {
        const QString text = resolveOwn(endpoint.body, params, resolver);
        if (ctx.contentType == QLatin1String("application/x-www-form-urlencoded")) {
            QUrlQuery form;
            for (const QString& part : text.split(QLatin1Char('&'))) {
                if (part.isEmpty())
                    continue;
                const qsizetype eq = part.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    form.addQueryItem(part, QString());
                else
                    form.addQueryItem(part.left(eq), part.mid(eq + 1));
            }
            ctx.body = form.query(QUrl::FullyEncoded).toUtf8();
        } else {
            ctx.body = text.toUtf8();
        }
    }

    if (binary || !binaryPayload.isEmpty()) {
        ctx.hasBinary = true;
        ctx.body = binaryPayload;
    }

    for (auto it = defaultHeaders.constBegin(); it != defaultHeaders.constEnd(); ++it)
        ctx.headers.insert(it.key(), resolveOwn(it.value(), params, resolver));
    for (auto it = endpoint.headers.constBegin(); it != endpoint.headers.constEnd(); ++it)
        ctx.headers.insert(it.key(), resolveOwn(it.value(), params, resolver));
    return ctx;
}

} // namespace WebAPI
