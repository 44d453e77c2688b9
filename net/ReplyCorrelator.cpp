/*
 * Keeps the requests that wait for an answer and finds the one an incoming message belongs to.
 * registerRequest files a request by its key or at the end of the queue, depending on its
 * endpoint's strategy; matchReply only looks it up, and complete removes it. Until complete is
 * called, the same request can be matched again.
 */
#include "net/ReplyCorrelator.h"

#include "net/RequestContext.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace WebAPI {

CorrelationStrategy correlationStrategyFromText(const QString& text)
{
    if (text == QLatin1String("sequential")) return CorrelationStrategy::Sequential;
    if (text == QLatin1String("none")) return CorrelationStrategy::None;
    return CorrelationStrategy::Field;
}

// Waiting requests are not refiled. complete looks the strategy up anew, so a change of strategy
// in between would make it search the wrong table; clear belongs before a new configuration.
void ReplyCorrelator::configure(
    const ConnectionSettings& connection, const QHash<QString, EndpointConfig>& endpoints)
{
    defaultStrategy = correlationStrategyFromText(connection.correlationStrategy);
    keyField = connection.correlationField;
    endpointStrategies.clear();
    for (const EndpointConfig& e : endpoints) {
        if (!e.correlation.isEmpty())
            endpointStrategies.insert(e.name, correlationStrategyFromText(e.correlation));
    }
}

CorrelationStrategy ReplyCorrelator::strategyFor(const QString& endpointName) const
{
    return endpointStrategies.value(endpointName, defaultStrategy);
}

QString ReplyCorrelator::keyOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull()) return QString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        const bool whole = std::isfinite(d) && std::trunc(d) == d;
        const bool fits = d >= double(std::numeric_limits<qint32>::min())
            && d <= double(std::numeric_limits<qint32>::max());
        // 7 gives "7", the same key as the string "7", while 7.5 and 3000000000 give "0". The
        // range is checked first because casting a double that does not fit is undefined.
        return QString::number(whole && fits ? qint32(d) : 0);
    }
    return value.isString() ? value.toString() : QString();
}

void ReplyCorrelator::registerRequest(const RequestContext& ctx)
{
    QString key;
    if (!keyField.isEmpty()) {
        // The key is read from the finished message text, so it is what the device really
        // receives. A message that is not a JSON object has no key.
        const QJsonDocument doc = QJsonDocument::fromJson(ctx.message.toUtf8());
        if (doc.isObject()) key = keyOf(doc.object().value(keyField));
    }
    const PendingReply entry { ctx.requestId, ctx.endpointName, key };
    byId.insert(ctx.requestId, entry);
    switch (strategyFor(ctx.endpointName)) {
    case CorrelationStrategy::Sequential:
        queue.append(entry);
        break;
    case CorrelationStrategy::Field:
        // A repeated key now points to the newer request; the older one remains in byId. Without a
        // key the request is known by id only.
        if (!key.isEmpty()) byKey.insert(key, entry);
        break;
    case CorrelationStrategy::None:
        break;
    }
}

QString ReplyCorrelator::matchReply(const QJsonObject& message) const
{
    // The key goes first, even where the default is another strategy but some endpoint filed a
    // key. If it finds nothing, the oldest sequential request takes the message.
    if (defaultStrategy == CorrelationStrategy::Field || !byKey.isEmpty()) {
        const QString key = keyOf(message.value(keyField));
        if (!key.isEmpty()) {
            const auto it = byKey.constFind(key);
            if (it != byKey.constEnd()) return it->requestId;
        }
    }
    return queue.isEmpty() ? QString() : queue.first().requestId;
}

void ReplyCorrelator::complete(const QString& requestId)
{
    const auto it = byId.constFind(requestId);
    if (it == byId.constEnd()) return;
    const PendingReply entry = *it;
    byId.erase(it);
    switch (strategyFor(entry.endpointName)) {
    case CorrelationStrategy::Field: {
        // A later request with the same key may own the entry by now; its
        // answer must still find it.
        const auto k = byKey.constFind(entry.key);
        if (k != byKey.constEnd() && k->requestId == requestId) byKey.erase(k);
        break;
    }
    case CorrelationStrategy::Sequential:
        // Searched by id, since a request may be completed out of turn, before those ahead of it.
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (queue.at(i).requestId == requestId) {
                queue.removeAt(i);
                break;
            }
        }
        break;
    case CorrelationStrategy::None:
        break;
    }
}

void ReplyCorrelator::clear()
{
    byKey.clear();
    queue.clear();
    byId.clear();
}

} // namespace WebAPI
