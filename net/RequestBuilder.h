#pragma once

#include "net/DescriptorRecords.h"
#include "net/RequestContext.h"

#include <QVariantMap>

#include <functional>

namespace WebAPI {

// Answers a placeholder that the call's parameters do not supply.
using PlaceholderResolver = std::function<QString(const QString&)>;

// Fills the {name} placeholders of a descriptor template. "{_requestId}"
// takes the id slot (a new UUID at its first use), "{_binary}" only sets the
// binary marker. Unknown placeholders stay as written unless the resolver
// answers them.
QString resolveTemplate(const QString& text, const QVariantMap& params, QString& idSlot, bool& binaryMarker,
    const PlaceholderResolver& resolver = PlaceholderResolver());

// Where a template's values end up, which decides how each is put in.
enum class ValueContext
{
    Text, // as it is
    UrlPart, // percent-encoded, so it cannot add a path, query or fragment
    BaseUrl, // host, address or port characters only
    Header, // no line breaks
    Json, // string content inside quotes, else a number, true, false or null
};

// resolveTemplate for a context: a value that cannot be put in safely
// leaves error set (and the result is not to be sent).
QString resolveTemplateFor(ValueContext context, const QString& text, const QVariantMap& params,
    QString& idSlot, bool& binaryMarker, const PlaceholderResolver& resolver, QString& error);

// The connection's base URL with its values filled in. It must stay an
// http, https, ws or wss URL with a host; a value may not add a user,
// path or query. Otherwise error is set.
QString resolveBaseUrl(
    const QString& text, const QVariantMap& params, const PlaceholderResolver& resolver, QString& error);

// The text form of a parameter inside a template or a query.
QString parameterText(const QVariant& value);

// Builds the HTTP request of one call; requestId comes back filled in. Values
// are percent-encoded in the URL and escaped in a JSON body; one that would
// still change the request (a line break in a header, a bare word where a
// JSON number stands) leaves *error set, and the request must not go out.
RequestContext buildHttpRequest(const EndpointConfig& endpoint, const QVariantMap& params,
    const QByteArray& binaryPayload, QString& requestId, const QString& resolvedBaseUrl,
    const QHash<QString, QString>& defaultHeaders,
    const PlaceholderResolver& resolver = PlaceholderResolver(), QString* error = nullptr);

// Builds the WebSocket message of one call: the id is the message's
// "{_requestId}" when it has one, else a new one.
RequestContext buildWebSocketRequest(const EndpointConfig& endpoint, const QVariantMap& params,
    const QByteArray& binaryPayload, const PlaceholderResolver& resolver = PlaceholderResolver(),
    QString* error = nullptr);

QString newRequestId();

} // namespace WebAPI
