#pragma once

#include "net/DescriptorRecords.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace WebAPI {

struct RequestContext;

enum class CorrelationStrategy
{
    Field = 0,
    Sequential = 1,
    None = 2
};

// Read exactly: anything but "sequential" or "none" matches by key field.
CorrelationStrategy correlationStrategyFromText(const QString& text);

// One request waiting for its answer on a WebSocket.
struct PendingReply
{
    QString requestId;
    QString endpointName;
    QString key;
};

// Decides which waiting request an incoming WebSocket message answers:
// by a key member that request and answer both carry, by the order the
// requests went out, or never. Messages that answer nothing are pushes.
class ReplyCorrelator
{
public:
    void configure(const ConnectionSettings& connection, const QHash<QString, EndpointConfig>& endpoints);

    CorrelationStrategy strategyFor(const QString& endpointName) const;
    // Numbers count as 32-bit whole numbers; one that is not whole or does
    // not fit gives 0. Strings as they are; anything else is no key.
    static QString keyOf(const QJsonValue& value);

    void registerRequest(const RequestContext& ctx);
    // The id of the request the message answers; empty for a push.
    QString matchReply(const QJsonObject& message) const;
    void complete(const QString& requestId);
    void clear();

    bool isWaiting(const QString& requestId) const { return byId.contains(requestId); }

private:
    CorrelationStrategy defaultStrategy = CorrelationStrategy::Field;
    QString keyField = QStringLiteral("requestId");
    QHash<QString, CorrelationStrategy> endpointStrategies;
    QHash<QString, PendingReply> byKey;
    QList<PendingReply> queue;
    QHash<QString, PendingReply> byId;
};

} // namespace WebAPI
