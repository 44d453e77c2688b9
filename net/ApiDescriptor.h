#pragma once

#include "net/DescriptorRecords.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace WebAPI {

// A loaded and validated web-API descriptor. Loading stops at the first
// fault and leaves its message in errorText.
class ApiDescriptor
{
public:
    ConnectionSettings connection;
    QHash<QString, QueueConfig> queues;
    QStringList queueOrder;
    QHash<QString, PolicyConfig> policies;
    QHash<QString, EndpointConfig> endpoints;
    QString errorText;

    bool loadFile(const QString& path);
    bool loadJson(const QJsonDocument& document);

    const PolicyConfig* policyOfEndpoint(const QString& endpointName) const;
    const EndpointConfig* endpoint(const QString& name) const;
    // The endpoint's own stall time-out, else its policy's, else the connection's.
    int stallTimeoutOf(const EndpointConfig& endpoint) const;

private:
    bool parseConnection(const QJsonObject& root);
    bool parseQueues(const QJsonObject& root);
    bool parsePolicies(const QJsonObject& root);
    bool parseEndpoints(const QJsonObject& root);
    bool parseEndpoint(const QString& name, const QJsonObject& object);
    bool parseResponse(const QJsonObject& object, ResponseConfig& out);
    bool parseExtractEntry(const QJsonObject& object, ExtractEntry& out);
    bool orderQueues();
    bool setError(const QString& section, const QString& message);
};

} // namespace WebAPI
