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

// The text form of a parameter inside a template or a query.
QString parameterText(const QVariant& value);

// Builds the HTTP request of one call; requestId comes back filled in.
RequestContext buildHttpRequest(const EndpointConfig& endpoint, const QVariantMap& params,
                                const QByteArray& binaryPayload, QString& requestId, const QString& resolvedBaseUrl,
                                const QHash<QString, QString>& defaultHeaders,
                                const PlaceholderResolver& resolver = PlaceholderResolver());

QString newRequestId();

} // namespace WebAPI
