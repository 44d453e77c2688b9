// The event streams ("/api/events") and the cached state documents they send.
#include "net/rest/RestServer.h"

#include "net/rest/RestResponses.h"

#include <QJsonDocument>
#include <QTimerEvent>

// The gate (a "state" token) was passed on the head.
void RestServer::openEventStream(const RestRequest&, RestResponder&& responder)
{
    // Taken before the responder is moved away. It stays with the client so that dropRevoked can
    // end the stream when the grant goes.
    const QString credential = responder.credential();
    responder.beginStream(RestStatus::Ok,
        {
            { QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/event-stream") },
            { QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache") },
            { QByteArrayLiteral("Connection"), QByteArrayLiteral("keep-alive") },
            { QByteArrayLiteral("Access-Control-Allow-Origin"), QByteArrayLiteral("*") },
        });
    // A line starting with a colon is a comment in the event-stream format, which clients ignore.
    // If this first write fails, the client is not added. The cached documents are not sent here,
    // so a new client gets the current state from pollEvents.
    if (!responder.writeChunk(QByteArrayLiteral(":connected\n\n"))) return;
    eventClients.push_back({ std::move(responder), credential });
}

// Walks from the back: erase returns the position after the removed entry, and the next decrement
// lands on the one before it, so no client is skipped.
void RestServer::pruneEventClients()
{
    for (auto it = eventClients.end(); it != eventClients.begin();) {
        --it;
        // A closed connection is gone, or going, in the HTTP layer.
        if (!it->responder.isConnected()) it = eventClients.erase(it);
    }
}

void RestServer::writeToClients(const QByteArray& bytes)
{
    // A client that fell behind is closed by its write and pruned next time.
    for (EventClient& client : eventClients)
        client.responder.writeChunk(bytes);
}

// Sends one event as a name line, a data line and the blank line that ends it. The JSON has to be
// compact: indented output contains line breaks, which would split the data line.
void RestServer::broadcastEvent(const QString& name, const QJsonObject& payload)
{
    pruneEventClients();
    writeToClients("event: " + name.toUtf8()
        + "\ndata: " + QJsonDocument(payload).toJson(QJsonDocument::Compact) + "\n\n");
}

void RestServer::timerEvent(QTimerEvent* event)
{
    // The id is 0 once close has run, so a timer event still on its way is ignored.
    if (event->timerId() != keepaliveTimerId) return;
    pruneEventClients();
    writeToClients(QByteArrayLiteral(":keepalive\n\n"));
}

// Returns the documents under the names their events use. One that has not been reported yet is an
// empty object.
RestResponse RestServer::pollEvents() const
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
    // Both coordinate sets go into one document, so a stream event, a poll and "/api/position"
    // have the same shape.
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
    // Also the answer of "/api/status", so it is stored even when no stream is open.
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

// Sent once and not cached, so a client that is only polling does not see it. The error key is
// present only when there is a text.
void RestServer::onFileImportCompleted(bool success, const QString& error)
{
    QJsonObject payload { { QStringLiteral("success"), success } };
    if (!error.isEmpty()) payload.insert(QStringLiteral("error"), error);
    broadcastEvent(QStringLiteral("file_imported"), payload);
}
