#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace WebAPI {

// The "connection" section of a descriptor.
struct ConnectionSettings
{
    QString baseUrl;
    QString transport;
    QString correlationStrategy = QStringLiteral("field");
    QString correlationField = QStringLiteral("requestId");
    QString resolvedBaseUrl;
    QHash<QString, QString> defaultHeaders;
    int stallTimeoutMs = 5000;
    bool ignoreSslErrors = false;
    bool allowRedirect = false;
    QString firstText;
    QByteArray firstBinary;
    int connectTimeoutMs = 0;
    bool suppressLog = false;
};

struct QueueConfig
{
    QString name;
    int maxConcurrency = 1;
    QStringList waitsFor;
};

enum class MergeMode
{
    None = 0,
    Sequential = 1,
    Queued = 2,
    Inflight = 3
};

struct PolicyConfig
{
    QString name;
    QString queue;
    int maxConcurrency = 1;
    int minIntervalMs = 0;
    int requestTimeoutMs = 10000;
    int responseTimeoutMs = 10000;
    int stallTimeoutMs = -1;
    MergeMode mergeWith = MergeMode::None;
    qint64 maxTransferSize = 1048576;
    // Requests that act on the device ("send_once"): written once, never
    // again by the transport, and a failure says whether they may have
    // reached it.
    bool sendOnce = false;
};

enum class ResponseKind
{
    None = 0,
    Json = 1,
    JsonArray = 2,
    Text = 3
};

// One value to pull out of a JSON answer.
struct ExtractEntry
{
    QString name;
    QString path;
    QVariant defaultValue;
    QMap<QString, QVariant> valueMap;
    bool hasValueMap = false;
    QString fallbackText;
    bool hasFallback = false;
};

struct ResponseConfig
{
    ResponseKind kind = ResponseKind::None;
    QList<ExtractEntry> extract;
};

struct EndpointConfig
{
    QString name;
    QString method;
    QString url;
    QHash<QString, QString> queryParams;
    QString contentType;
    QString body;
    QHash<QString, QString> headers;
    QString message;
    QString correlation;
    QString policy;
    ResponseConfig response;
    qint64 maxTransferSize = -1;
    int stallTimeoutMs = -1;
    bool redactLog = false;
};

} // namespace WebAPI
