// The event streams ("/api/events") and the cached state documents they send.
#include "net/rest/RestServer.h"

#include "net/rest/RestResponses.h"

#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimerEvent>

namespace {

// One chunk of a chunked body.
QByteArray Chunk(const QByteArray& bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

void RestServer::openEventStream(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    if (!passesNetworkRule(request) || !checkBearer(request, RestCap::State)) {
        responder.write(QHttpServerResponder::StatusCode::Unauthorized);
        return;
    }
    auto kept = std::make_unique<QHttpServerResponder>(std::move(responder));
    kept->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    kept->writeHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/event-stream"));
    kept->writeHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    kept->writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive"));
    kept->writeHeader(QByteArrayLiteral("Access-Control-Allow-Origin"), QByteArrayLiteral("*"));
    // The HTTP layer has no chunked writes: the chunks are framed here.
    kept->writeHeader(QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked"));
    kept->writeBody(Chunk(QByteArrayLiteral(":connected\n\n")));
    QPointer<QTcpSocket> socket = kept->socket();
    eventClients.push_back({ std::move(kept), socket });
}

void RestServer::pruneEventClients()
{
    for (auto it = eventClients.end(); it != eventClients.begin();) {
        --it;
        // A closed connection's socket is deleted by the HTTP layer.
        if (!it->responder || !it->socket || it->socket->state() != QAbstractSocket::ConnectedState)
            it = eventClients.erase(it);
    }
}

void RestServer::writeToClients(const QByteArray& bytes)
{
    const QByteArray chunk = Chunk(bytes);
    for (const EventClient& client : eventClients)
        client.socket->write(chunk);
}

void RestServer::broadcastEvent(const QString& name, const QJsonObject& payload)
{
    pruneEventClients();
    writeToClients("event: " + name.toUtf8()
        + "\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n");
}

void RestServer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != keepaliveTimerId) return;
    pruneEventClients();
    writeToClients(QByteArrayLiteral(":keepalive\n\n"));
}

QHttpServerResponse RestServer::pollEvents() const
{
    return JsonResponse(QJsonObject {
        { QStringLiteral("position"), cachedPosition },
        { QStringLiteral("job"), cachedJob },
        { QStringLiteral("overrides"), cachedOverrides },
        { QStringLiteral("aux"), cachedAux },
        { QStringLiteral("connection"), cachedConnection },
        { QStringLiteral("settings"), cachedSettings },
    });
}

void RestServer::onPositionChanged(const QJsonObject& machine, const QJsonObject& workpiece)
{
    cachedPosition
        = QJsonObject { { QStringLiteral("machine"), machine }, { QStringLiteral("workpiece"), workpiece } };
    broadcastEvent(QStringLiteral("position"), cachedPosition);
}

void RestServer::onSettingsChanged(const QJsonObject& settings)
{
    cachedSettings = settings;
    broadcastEvent(QStringLiteral("settings"), settings);
}

void RestServer::onOverridesChanged(const QJsonObject& overrides)
{
    cachedOverrides = overrides;
    broadcastEvent(QStringLiteral("overrides"), overrides);
}

void RestServer::onAuxChanged(const QJsonObject& aux)
{
    cachedAux = aux;
    broadcastEvent(QStringLiteral("aux"), aux);
}

void RestServer::onConnectionChanged(const QJsonObject& connection)
{
    cachedConnection = connection;
    broadcastEvent(QStringLiteral("connection"), connection);
}

void RestServer::onJobChanged(const QJsonObject& job)
{
    cachedJob = job;
    broadcastEvent(QStringLiteral("job"), job);
}

void RestServer::onSavedPositionsChanged(const QJsonArray& positions)
{
    cachedSavedPositions = positions;
}

void RestServer::onFileImportCompleted(bool success, const QString& error)
{
    QJsonObject payload { { QStringLiteral("success"), success } };
    if (!error.isEmpty()) payload.insert(QStringLiteral("error"), error);
    broadcastEvent(QStringLiteral("file_imported"), payload);
}
