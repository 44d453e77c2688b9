#include "net/ApiDescriptor.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <limits>

namespace WebAPI {

namespace {

// Values of the wrong JSON type read as absent and take the default.
QString readString(const QJsonObject& o, const QString& key, const QString& def = QString())
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) return def;
    return v.isString() ? v.toString() : QString();
}

int readInt(const QJsonObject& o, const QString& key, int def)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) return def;
    const double d = v.toDouble();
    if (std::trunc(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return def;
    return int(d);
}

bool readBool(const QJsonObject& o, const QString& key, bool def)
{
    const QJsonValue v = o.value(key);
    return v.isBool() ? v.toBool() : def;
}

qint64 readSize(const QJsonObject& o, const QString& key, qint64 def)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) return def;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return def;
    return qint64(d);
}

QHash<QString, QString> readStringMap(const QJsonObject& o, const QString& key)
{
    QHash<QString, QString> out;
    const QJsonObject map = o.value(key).toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), it.value().isString() ? it.value().toString() : QString());
    return out;
}

// Map sections: every member is an entry, except the remark "_comment".
QStringList entryNames(const QJsonObject& map)
{
    QStringList names = map.keys(); // ascending order
    names.removeAll(QStringLiteral("_comment"));
    return names;
}

QStringList sortedKeys(const QStringList& keys)
{
    QStringList out = keys;
    out.sort();
    return out;
}

} // namespace

bool ApiDescriptor::setError(const QString& section, const QString& message)
{
    errorText = QStringLiteral("[%1] %2").arg(section, message);
    return false;
}

bool ApiDescriptor::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("Cannot open config file: %1").arg(path);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        errorText
            = QStringLiteral("JSON parse error at offset %1: %2").arg(error.offset).arg(error.errorString());
        return false;
    }
    return loadJson(doc);
}

bool ApiDescriptor::loadJson(const QJsonDocument& document)
{
    errorText.clear();
    queues.clear();
    queueOrder.clear();
    policies.clear();
    endpoints.clear();
    if (!document.isObject()) {
        errorText = QStringLiteral("Config root must be a JSON object");
        return false;
    }
    const QJsonObject root = document.object();
    return parseConnection(root) && parseQueues(root) && parsePolicies(root) && parseEndpoints(root);
}

const PolicyConfig* ApiDescriptor::policyOfEndpoint(const QString& endpointName) const
{
    const auto ep = endpoints.constFind(endpointName);
    if (ep == endpoints.constEnd()) return nullptr;
    const auto p = policies.constFind(ep->policy);
    return p == policies.constEnd() ? nullptr : &*p;
}

const EndpointConfig* ApiDescriptor::endpoint(const QString& name) const
{
    const auto ep = endpoints.constFind(name);
    return ep == endpoints.constEnd() ? nullptr : &*ep;
}

int ApiDescriptor::stallTimeoutOf(const EndpointConfig& ep) const
{
    if (ep.stallTimeoutMs >= 0) return ep.stallTimeoutMs;
    const PolicyConfig* p = policyOfEndpoint(ep.name);
    return p && p->stallTimeoutMs >= 0 ? p->stallTimeoutMs : connection.stallTimeoutMs;
}

bool ApiDescriptor::parseConnection(const QJsonObject& root)
{
    if (!root.contains(QStringLiteral("connection")))
        return setError(QStringLiteral("connection"), QStringLiteral("missing required section"));
    const QJsonObject c = root.value(QStringLiteral("connection")).toObject();
    connection = ConnectionSettings();
    connection.baseUrl = readString(c, QStringLiteral("base_url"));
    if (connection.baseUrl.isEmpty())
        return setError(QStringLiteral("connection.base_url"), QStringLiteral("missing or empty"));
    connection.transport = readString(c, QStringLiteral("transport")).toLower();
    if (connection.transport != QLatin1String("http") && connection.transport != QLatin1String("websocket"))
        return setError(QStringLiteral("connection.transport"),
            QStringLiteral("must be 'http' or 'websocket', got '%1'").arg(connection.transport));
    if (connection.transport == QLatin1String("websocket") && c.contains(QStringLiteral("correlation"))) {
        const QJsonObject corr = c.value(QStringLiteral("correlation")).toObject();
        connection.correlationStrategy
            = readString(corr, QStringLiteral("strategy"), QStringLiteral("field"));
        connection.correlationField = readString(corr, QStringLiteral("field"), QStringLiteral("requestId"));
    }
    if (c.contains(QStringLiteral("default_headers")))
        connection.defaultHeaders = readStringMap(c, QStringLiteral("default_headers"));
    connection.stallTimeoutMs = readInt(c, QStringLiteral("stall_timeout_ms"), 5000);
    connection.ignoreSslErrors = readBool(c, QStringLiteral("ignore_ssl_errors"), false);
    connection.allowRedirect = readBool(c, QStringLiteral("allow_redirect"), false);
    connection.connectTimeoutMs = readInt(c, QStringLiteral("connect_timeout_ms"), 0);
    connection.suppressLog = readBool(c, QStringLiteral("suppress_log"), false);
    if (c.contains(QStringLiteral("first_text")))
        connection.firstText = readString(c, QStringLiteral("first_text"));
    if (c.contains(QStringLiteral("first_binary")))
        connection.firstBinary
            = QByteArray::fromBase64(readString(c, QStringLiteral("first_binary")).toLatin1());
    return true;
}

bool ApiDescriptor::parseQueues(const QJsonObject& root)
{
    if (!root.contains(QStringLiteral("queues")))
        return setError(QStringLiteral("queues"), QStringLiteral("missing required section"));
    const QJsonObject map = root.value(QStringLiteral("queues")).toObject();
    const QStringList names = entryNames(map);
    for (const QString& name : names) {
        const QJsonObject q = map.value(name).toObject();
        QueueConfig queue;
        queue.name = name;
        queue.maxConcurrency = readInt(q, QStringLiteral("max_concurrency"), 1);
        for (const QJsonValue& w : q.value(QStringLiteral("waits_for")).toArray())
            queue.waitsFor.append(w.isString() ? w.toString() : QString());
        queues.insert(name, queue);
    }
    if (queues.isEmpty())
        return setError(QStringLiteral("queues"), QStringLiteral("at least one queue must be defined"));
    for (const QString& name : names) {
        const QString section = QStringLiteral("queues.%1.waits_for").arg(name);
        for (const QString& w : queues.value(name).waitsFor) {
            if (!queues.contains(w))
                return setError(section, QStringLiteral("references undefined queue '%1'").arg(w));
            if (w == name) return setError(section, QStringLiteral("queue cannot wait for itself"));
        }
    }
    return orderQueues();
}

bool ApiDescriptor::orderQueues()
{
    queueOrder.clear();
    QStringList remaining = sortedKeys(queues.keys());
    QSet<QString> done;
    while (!remaining.isEmpty()) {
        QStringList ready;
        for (const QString& name : remaining) {
            bool ok = true;
            for (const QString& w : queues.value(name).waitsFor)
                ok = ok && done.contains(w);
            if (ok) ready.append(name);
        }
        if (ready.isEmpty()) break;
        for (const QString& name : ready) {
            queueOrder.append(name);
            done.insert(name);
            remaining.removeOne(name);
        }
    }
    if (remaining.isEmpty()) return true;
    const QString list = remaining.join(QStringLiteral(", "));
    qDebug().noquote() << "[WebAPI] Cyclic waits_for dependency detected among queues:" << list;
    return setError(
        QStringLiteral("queues"), QStringLiteral("cyclic waits_for dependency among: %1").arg(list));
}

bool ApiDescriptor::parsePolicies(const QJsonObject& root)
{
    if (!root.contains(QStringLiteral("policies")))
        return setError(QStringLiteral("policies"), QStringLiteral("missing required section"));
    const QJsonObject map = root.value(QStringLiteral("policies")).toObject();
    for (const QString& name : entryNames(map)) {
        const QJsonObject p = map.value(name).toObject();
        PolicyConfig policy;
        policy.name = name;
        policy.queue = readString(p, QStringLiteral("queue"));
        policy.maxConcurrency = readInt(p, QStringLiteral("max_concurrency"), 1);
        policy.minIntervalMs = readInt(p, QStringLiteral("min_interval_ms"), 0);
        policy.requestTimeoutMs = readInt(p, QStringLiteral("request_timeout_ms"), 10000);
        policy.responseTimeoutMs = readInt(p, QStringLiteral("response_timeout_ms"), 10000);
        if (p.contains(QStringLiteral("stall_timeout_ms")))
            policy.stallTimeoutMs = readInt(p, QStringLiteral("stall_timeout_ms"), -1);
        const QString merge = readString(p, QStringLiteral("merge_with"), QStringLiteral("none")).toLower();
        if (merge == QLatin1String("sequential"))
            policy.mergeWith = MergeMode::Sequential;
        else if (merge == QLatin1String("queued"))
            policy.mergeWith = MergeMode::Queued;
        else if (merge == QLatin1String("inflight"))
            policy.mergeWith = MergeMode::Inflight;
        policy.maxTransferSize = readSize(p, QStringLiteral("max_transfer_size"), 1048576);
        policy.sendOnce = readBool(p, QStringLiteral("send_once"), false);
        const QString section = QStringLiteral("policies.%1.queue").arg(name);
        if (policy.queue.isEmpty())
            return setError(section, QStringLiteral("missing required 'queue' field"));
        if (!queues.contains(policy.queue))
            return setError(section, QStringLiteral("references undefined queue '%1'").arg(policy.queue));
        policies.insert(name, policy);
    }
    if (policies.isEmpty())
        return setError(QStringLiteral("policies"), QStringLiteral("at least one policy must be defined"));
    return true;
}

bool ApiDescriptor::parseEndpoints(const QJsonObject& root)
{
    if (!root.contains(QStringLiteral("endpoints")))
        return setError(QStringLiteral("endpoints"), QStringLiteral("missing required section"));
    const QJsonObject map = root.value(QStringLiteral("endpoints")).toObject();
    for (const QString& name : entryNames(map)) {
        if (!parseEndpoint(name, map.value(name).toObject())) return false;
    }
    if (endpoints.isEmpty())
        return setError(QStringLiteral("endpoints"), QStringLiteral("at least one endpoint must be defined"));
    return true;
}

bool ApiDescriptor::parseEndpoint(const QString& name, const QJsonObject& o)
{
    EndpointConfig ep;
    ep.name = name;
    ep.policy = readString(o, QStringLiteral("policy"));
    const QString policySection = QStringLiteral("endpoints.%1.policy").arg(name);
    if (ep.policy.isEmpty()) return setError(policySection, QStringLiteral("missing"));
    if (!policies.contains(ep.policy))
        return setError(policySection,
            QStringLiteral("references undefined policy '%1'. Defined policies: %2")
                .arg(ep.policy, sortedKeys(policies.keys()).join(QStringLiteral(", "))));
    if (connection.transport == QLatin1String("http")) {
        static const QStringList methods = { QStringLiteral("GET"), QStringLiteral("POST"),
            QStringLiteral("PUT"), QStringLiteral("DELETE"), QStringLiteral("PATCH"), QStringLiteral("HEAD"),
            QStringLiteral("OPTIONS") };
        ep.method = readString(o, QStringLiteral("method"), QStringLiteral("GET")).toUpper();
        if (!methods.contains(ep.method))
            return setError(QStringLiteral("endpoints.%1.method").arg(name),
                QStringLiteral("unsupported HTTP method '%1'").arg(ep.method));
        ep.url = readString(o, QStringLiteral("url"));
        if (ep.url.isEmpty())
            return setError(QStringLiteral("endpoints.%1.url").arg(name), QStringLiteral("missing or empty"));
        ep.queryParams = readStringMap(o, QStringLiteral("query_params"));
        ep.contentType = readString(o, QStringLiteral("content_type"));
        ep.body = readString(o, QStringLiteral("body"));
        ep.headers = readStringMap(o, QStringLiteral("headers"));
        if (o.contains(QStringLiteral("message")))
            return setError(QStringLiteral("endpoints.%1").arg(name),
                QStringLiteral(
                    "'message' field is for WebSocket transport, but connection transport is 'http'"));
    } else {
        ep.message = readString(o, QStringLiteral("message"));
        if (ep.message.isEmpty())
            return setError(
                QStringLiteral("endpoints.%1.message").arg(name), QStringLiteral("missing or empty"));
        const QString corr = readString(o, QStringLiteral("correlation"));
        const QString lower = corr.toLower();
        if (!corr.isEmpty() && lower != QLatin1String("field") && lower != QLatin1String("sequential")
            && lower != QLatin1String("none"))
            return setError(QStringLiteral("endpoints.%1.correlation").arg(name),
                QStringLiteral("must be 'field', 'sequential', or 'none', got '%1'").arg(corr));
        ep.correlation = lower;
        if (o.contains(QStringLiteral("method")) || o.contains(QStringLiteral("url")))
            return setError(QStringLiteral("endpoints.%1").arg(name),
                QStringLiteral(
                    "'method'/'url' fields are for HTTP transport, but connection transport is 'websocket'"));
    }
    if (o.contains(QStringLiteral("max_transfer_size")))
        ep.maxTransferSize = readSize(o, QStringLiteral("max_transfer_size"), -1);
    if (o.contains(QStringLiteral("stall_timeout_ms")))
        ep.stallTimeoutMs = readInt(o, QStringLiteral("stall_timeout_ms"), -1);
    ep.redactLog = readBool(o, QStringLiteral("redact_log"), false);
    if (o.contains(QStringLiteral("response"))
        && !parseResponse(o.value(QStringLiteral("response")).toObject(), ep.response))
        return false;
    endpoints.insert(name, ep);
    return true;
}

bool ApiDescriptor::parseResponse(const QJsonObject& o, ResponseConfig& out)
{
    const QString kind = readString(o, QStringLiteral("type"), QStringLiteral("none")).toLower();
    if (kind == QLatin1String("json"))
        out.kind = ResponseKind::Json;
    else if (kind == QLatin1String("json_array"))
        out.kind = ResponseKind::JsonArray;
    else if (kind == QLatin1String("text"))
        out.kind = ResponseKind::Text;
    else
        out.kind = ResponseKind::None;
    if (o.contains(QStringLiteral("extract"))) {
        for (const QJsonValue& v : o.value(QStringLiteral("extract")).toArray()) {
            ExtractEntry entry;
            if (!parseExtractEntry(v.toObject(), entry)) return false;
            out.extract.append(entry);
        }
    }
    return true;
}

bool ApiDescriptor::parseExtractEntry(const QJsonObject& o, ExtractEntry& out)
{
    out.name = readString(o, QStringLiteral("name"));
    out.path = readString(o, QStringLiteral("path"));
    if (out.name.isEmpty() || out.path.isEmpty()) {
        errorText = QStringLiteral("extract entry requires both 'name' and 'path'");
        return false;
    }
    if (o.contains(QStringLiteral("lacuna")))
        out.defaultValue = o.value(QStringLiteral("lacuna")).toVariant();
    if (o.contains(QStringLiteral("value_map"))) {
        out.hasValueMap = true;
        const QJsonObject map = o.value(QStringLiteral("value_map")).toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.key() == QLatin1String("default")) {
                out.hasFallback = true;
                out.fallbackText = it.value().isString() ? it.value().toString() : QString();
            } else {
                out.valueMap.insert(it.key(), it.value().toVariant());
            }
        }
    }
    return true;
}

} // namespace WebAPI
