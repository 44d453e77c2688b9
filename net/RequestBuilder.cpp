/*
 * Turns endpoint templates and parameters into requests that are ready to send. Text with
 * placeholders is scanned once by resolveInto, which hands each value to putValue to be encoded,
 * checked or refused according to where it lands. The HTTP builder works through path, query, id,
 * body and headers in that order, because the path may already create the request id; the
 * WebSocket builder resolves a single message. Failures travel in an error text while a context is
 * still returned, so callers must look at the error before they use the result.
 */
#include "net/RequestBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace WebAPI {

namespace {

// A brace followed by anything else is plain text, which lets JSON such as {"a":1} stand in a
// template without escaping.
bool startsName(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool continuesName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Follows the JSON grammar, so "-1.5e3" passes while "007", "+5" and ".5" do not; written without
// quotes, those would make the whole body invalid.
const QRegularExpression& jsonNumber()
{
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return re;
}

// Enough for a host name, a port and a bracketed IPv6 address. "/", "?", "#" and "@" are refused,
// so a value cannot add a path, a query or user info to the base URL.
bool allowedInBaseUrl(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c == QLatin1Char(':') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

QString jsonStringContent(const QString& value)
{
    // The array is there because a JSON document needs an array or object at its root. The value
    // a"b becomes ["a\"b"], and without two characters at each end a\"b is left.
    const QByteArray quoted = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // ["..."]: the brackets and quotes go.
    return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
}

// Appends literal template text to out, keeping track of whether a JSON
// string is open at its end.
void appendLiteral(QString& out, QStringView text, bool& inString, bool& escaped)
{
    // Both flags belong to the caller and outlast the call, since a placeholder can split a string
    // into two literals. In {"n":"{x}"} the text before {x} ends with inString true, and the text
    // after it closes the string. Inserted values are not scanned; inside strings they arrive
    // escaped and cannot close one.
    for (const QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == QLatin1Char('\\'))
                escaped = true;
            else if (c == QLatin1Char('"'))
                inString = false;
        } else if (c == QLatin1Char('"')) {
            inString = true;
        }
    }
    out += text;
}

// On false nothing has been added to out. inString matters to the Json case only.
bool putValue(ValueContext context, QString& out, const QString& value, bool inString, QString& error)
{
    switch (context) {
    case ValueContext::Text:
        out += value;
        return true;
    case ValueContext::UrlPart:
        // Reserved characters are encoded too: "a/b" becomes "a%2Fb" and stays one path segment.
        out += QString::fromLatin1(QUrl::toPercentEncoding(value));
        return true;
    case ValueContext::BaseUrl:
        for (const QChar c : value) {
            if (!allowedInBaseUrl(c)) {
                error = QStringLiteral("Value \"%1\" does not fit in the base URL").arg(value);
                return false;
            }
        }
        out += value;
        return true;
    case ValueContext::Header:
        // A line break would end the header and let the rest of the value pass as another one.
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
            error = QStringLiteral("Header value contains a line break");
            return false;
        }
        out += value;
        return true;
    case ValueContext::Json:
        if (inString) {
            out += jsonStringContent(value);
            return true;
        }
        // Outside a string the value must be a complete literal by itself. Objects, arrays, bare
        // words and the empty string are refused, so a value cannot change the structure around
        // it.
        if (value == QLatin1String("true") || value == QLatin1String("false")
            || value == QLatin1String("null") || jsonNumber().match(value).hasMatch()) {
            out += value;
            return true;
        }
        error = QStringLiteral("Value \"%1\" is not a JSON number, true, false or null").arg(value);
        return false;
    }
    return false;
}

// resolveTemplate without clearing the id slot or the marker, so that the
// pieces of one template share them.
QString resolveInto(ValueContext context, const QString& text, const QVariantMap& params, QString& idSlot,
    bool& binaryMarker, const PlaceholderResolver& resolver, QString& error)
{
    QString out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Start of the literal text not yet copied; it is flushed when a placeholder is found and once
    // more at the end.
    qsizetype literalFrom = 0;
    while (i < n) {
        if (text.at(i) == QLatin1Char('{') && i + 1 < n && startsName(text.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && continuesName(text.at(j)))
                ++j;
            // Without a closing brace right after the name, the scan moves on by one character. In
            // "{a{b}" the first brace stays text and {b} is still resolved.
            if (j < n && text.at(j) == QLatin1Char('}')) {
                appendLiteral(out, QStringView(text).mid(literalFrom, i - literalFrom), inString, escaped);
                const QString name = text.mid(i + 1, j - i - 1);
                if (name == QLatin1String("_requestId")) {
                    // Made at the first use and then reused, so repeated {_requestId} placeholders
                    // show one id.
                    if (idSlot.isEmpty()) idSlot = newRequestId();
                    out += idSlot;
                } else if (name == QLatin1String("_binary")) {
                    // Leaves no text behind; it only tells the caller that a binary payload
                    // belongs to the request.
                    binaryMarker = true;
                } else if (const auto it = params.constFind(name); it != params.constEnd()) {
                    // Parameters win over the resolver. After a failure the result is empty, which
                    // an empty template gives as well, so only error tells the two apart.
                    if (!putValue(context, out, parameterText(*it), inString, error)) return QString();
                } else if (resolver) {
                    if (!putValue(context, out, resolver(name), inString, error)) return QString();
                } else {
                    // With neither a parameter nor a resolver the placeholder stays as written,
                    // braces included.
                    appendLiteral(out, QStringView(text).mid(i, j - i + 1), inString, escaped);
                }
                i = j + 1;
                // Scanning goes on behind the placeholder, so a value that itself contains "{y}"
                // is not resolved again.
                literalFrom = i;
                continue;
            }
        }
        ++i;
    }
    appendLiteral(out, QStringView(text).mid(literalFrom), inString, escaped);
    return out;
}

// Leaves error as it is on success. A caller can therefore resolve several texts in a row and
// check once at the end.
QString resolveOwn(ValueContext context, const QString& text, const QVariantMap& params,
    const PlaceholderResolver& resolver, QString& error)
{
    QString id;
    bool binary = false;
    return resolveInto(context, text, params, id, binary, resolver, error);
}

// A query pair whose value arrives exactly: QUrlQuery leaves "+" as it is,
// which a server reads as a space, and takes "%2B" for an encoded "+".
void addExactItem(QUrlQuery& query, const QString& name, const QString& value)
{
    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
        QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

// A missing content type counts as JSON, and so do types like "application/problem+json".
bool isJsonType(const QString& contentType)
{
    return contentType.isEmpty() || contentType.contains(QLatin1String("json"), Qt::CaseInsensitive);
}

} // namespace

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A value with no text form, such as a map, gives an empty string.
QString parameterText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

QString resolveTemplate(const QString& text, const QVariantMap& params, QString& idSlot, bool& binaryMarker,
    const PlaceholderResolver& resolver)
{
    // Dropped, because the Text context accepts any value and never sets it.
    QString error;
    return resolveTemplateFor(ValueContext::Text, text, params, idSlot, binaryMarker, resolver, error);
}

QString resolveTemplateFor(ValueContext context, const QString& text, const QVariantMap& params,
    QString& idSlot, bool& binaryMarker, const PlaceholderResolver& resolver, QString& error)
{
    // All three are outputs: an id the caller passes in is discarded, not used.
    idSlot.clear();
    binaryMarker = false;
    error.clear();
    return resolveInto(context, text, params, idSlot, binaryMarker, resolver, error);
}

QString resolveBaseUrl(
    const QString& text, const QVariantMap& params, const PlaceholderResolver& resolver, QString& error)
{
    error.clear();
    const QString resolved = resolveOwn(ValueContext::BaseUrl, text, params, resolver, error);
    // An empty result passes without an error, so the caller has to handle the lack of a base URL.
    if (!error.isEmpty() || resolved.isEmpty()) return resolved;
    const QUrl url(resolved, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool knownScheme = scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
    // User info is accepted only where the template itself contains an "@".
    const bool userAdded = !url.userInfo().isEmpty() && !text.contains(QLatin1Char('@'));
    if (!url.isValid() || !knownScheme || url.host().isEmpty() || userAdded)
        error = QStringLiteral("Invalid base URL after template resolution: %1").arg(resolved);
    return resolved;
}

RequestContext buildHttpRequest(const EndpointConfig& endpoint, const QVariantMap& params,
    const QByteArray& binaryPayload, QString& requestId, const QString& resolvedBaseUrl,
    const QHash<QString, QString>& defaultHeaders, const PlaceholderResolver& resolver, QString* errorOut)
{
    RequestContext ctx;
    QString error;
    // Writes errorOut only on failure, so the caller must pass in an empty string to tell the
    // outcomes apart.
    auto failed = [&] {
        if (error.isEmpty()) return false;
        if (errorOut) *errorOut = QStringLiteral("%1: %2").arg(endpoint.name, error);
        return true;
    };
    bool binary = false;
    const QString path
        = resolveTemplateFor(ValueContext::UrlPart, endpoint.url, params, requestId, binary, resolver, error);
    if (failed()) return ctx;
    QUrl url(resolvedBaseUrl + path, QUrl::TolerantMode);

    const QString& method = endpoint.method;
    // Query items declared by the endpoint decide alone. Otherwise the methods listed below, which
    // get no body made from parameters, carry all parameters in the query, those already used in
    // the path included.
    if (!endpoint.queryParams.isEmpty()) {
        QUrlQuery query;
        for (auto it = endpoint.queryParams.constBegin(); it != endpoint.queryParams.constEnd(); ++it)
            addExactItem(
                query, it.key(), resolveOwn(ValueContext::Text, it.value(), params, resolver, error));
        url.setQuery(query);
    } else if (!params.isEmpty()
        && (method == QLatin1String("GET") || method == QLatin1String("HEAD")
            || method == QLatin1String("OPTIONS"))) {
        QUrlQuery query;
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            addExactItem(query, it.key(), parameterText(it.value()));
        url.setQuery(query);
    }

    // Comes after the path, whose {_requestId} may have set the id; a new one here would differ
    // from the one in the URL.
    if (requestId.isEmpty()) requestId = newRequestId();
    ctx.requestId = requestId;
    ctx.endpointName = endpoint.name;
    ctx.method = method;
    ctx.url = url.toString();
    ctx.contentType = endpoint.contentType;

    if (endpoint.body.isEmpty()) {
        // With no body template the parameters become one JSON object, whatever the content type
        // says. Their types survive: the number 5 is written as 5, not "5".
        if (!params.isEmpty()
            && (method == QLatin1String("POST") || method == QLatin1String("PUT")
                || method == QLatin1String("PATCH")))
            ctx.body = QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact);
    } else if (ctx.contentType == QLatin1String("application/x-www-form-urlencoded")) {
        // Split into pairs before values go in, so a value's "&" or "="
        // stays inside it.
        QString id;
        bool marker = false;
        QUrlQuery form;
        for (const QString& part : endpoint.body.split(QLatin1Char('&'))) {
            // Skips the gap in "a=1&&b=2".
            if (part.isEmpty()) continue;
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            // Covers a part without "=" and one that starts with it; the whole part then becomes a
            // name with an empty value.
            if (eq <= 0) {
                const QString name
                    = resolveInto(ValueContext::Text, part, params, id, marker, resolver, error);
                if (!name.isEmpty()) addExactItem(form, name, QString());
                continue;
            }
            const QString name
                = resolveInto(ValueContext::Text, part.left(eq), params, id, marker, resolver, error);
            // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
            const QString value
                = resolveInto(ValueContext::Text, part.mid(eq + 1), params, id, marker, resolver, error);
            // A name whose placeholder came out empty is treated like a part that starts with "=".
            if (name.isEmpty())
                addExactItem(form, QStringLiteral("=") + value, QString());
            else
                addExactItem(form, name, value);
        }
        ctx.body = form.query(QUrl::FullyEncoded).toUtf8();
    } else {
        const ValueContext context = isJsonType(ctx.contentType) ? ValueContext::Json : ValueContext::Text;
        ctx.body = resolveOwn(context, endpoint.body, params, resolver, error).toUtf8();
        if (failed()) return ctx;
    }

    // Comes after the body step because the payload replaces whatever was built there. A {_binary}
    // in the path has this effect even if the payload is empty.
    if (binary || !binaryPayload.isEmpty()) {
        ctx.hasBinary = true;
        ctx.body = binaryPayload;
    }

    for (auto it = defaultHeaders.constBegin(); it != defaultHeaders.constEnd(); ++it)
        ctx.headers.insert(it.key(), resolveOwn(ValueContext::Header, it.value(), params, resolver, error));
    for (auto it = endpoint.headers.constBegin(); it != endpoint.headers.constEnd(); ++it)
        ctx.headers.insert(it.key(), resolveOwn(ValueContext::Header, it.value(), params, resolver, error));
    // Reports a header value that was refused above. The context is returned with that value
    // empty, so errorOut is the only sign of it.
    failed();
    return ctx;
}

RequestContext buildWebSocketRequest(const EndpointConfig& endpoint, const QVariantMap& params,
    const QByteArray& binaryPayload, const PlaceholderResolver& resolver, QString* errorOut)
{
    RequestContext ctx;
    QString id;
    bool binary = false;
    QString error;
    // A message that is JSON keeps its shape whatever the values hold; any
    // other message is the device's own text and takes values as they are.
    const QString trimmed = endpoint.message.trimmed();
    const bool json = trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['));
    // In {"v":{x}} the value 5 goes in as a number, while "abc" is refused and leaves the message
    // empty.
    ctx.message = resolveTemplateFor(json ? ValueContext::Json : ValueContext::Text, endpoint.message, params,
        id, binary, resolver, error);
    if (!error.isEmpty() && errorOut) *errorOut = QStringLiteral("%1: %2").arg(endpoint.name, error);
    // An id written into the message has to be the request's own id, so that the answer can be
    // traced back to it.
    ctx.requestId = id.isEmpty() ? newRequestId() : id;
    ctx.endpointName = endpoint.name;
    if (binary || !binaryPayload.isEmpty()) {
        // Unlike the HTTP body, the message text is kept, and the payload travels beside it.
        ctx.hasBinary = true;
        ctx.binaryPayload = binaryPayload;
    }
    return ctx;
}

} // namespace WebAPI
