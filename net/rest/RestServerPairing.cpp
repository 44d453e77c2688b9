// How applications and pendants get their secrets: "/api/connect" with the
// user's approval, and the pendant's pairing address.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestConnectApprover.h"
#include "net/rest/RestDisplayText.h"
#include "net/rest/RestPairing.h"
#include "net/rest/RestPendingConnect.h"
#include "net/rest/RestResponses.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>

#include <memory>

namespace {

namespace Status = RestStatus;

// More connect or bind requests than this from one address within a minute
// are refused without asking the user.
constexpr int RequestsPerMinute = 5;

RestResponse TooMany()
{
    return JsonErrorResponse(QStringLiteral("Too many requests"), Status::TooManyRequests);
}

RestResponse Rejected()
{
    return JsonErrorResponse(QStringLiteral("Connection rejected by user"), Status::Forbidden);
}

} // namespace

bool RestServer::tooManyRequests(const QHostAddress& address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Addresses that went quiet are forgotten, so the table stays small.
    for (auto it = pairingRequests.begin(); it != pairingRequests.end();) {
        while (!it->isEmpty() && now - it->first() >= 60000)
            it->removeFirst();
        it = it->isEmpty() ? pairingRequests.erase(it) : std::next(it);
    }
    QList<qint64>& times = pairingRequests[address.toString()];
    times.append(now);
    return times.size() > RequestsPerMinute;
}

void RestServer::askApproval(const QString& appName, const QSet<QString>& capabilities)
{
    RestConnectApprover* approver = connectApprover;
    if (!approver || !restBridge) {
        finishConnect(false);
        return;
    }
    // The answer comes back queued; until then this thread serves other
    // requests. The manager declines the question before it stops the server.
    QMetaObject::invokeMethod(
        restBridge,
        [approver, link = approvalLink, appName, capabilities] {
            const QObject* asker = nullptr;
            {
                QMutexLocker lock(&link->mutex);
                if (!link->server || link->server->stopRequested()) return; // answered no already
                asker = link->server;
            }
            approver->ask(asker, appName, capabilities, [link](bool allowed) {
                QMutexLocker lock(&link->mutex);
                if (RestServer* server = link->server)
                    QMetaObject::invokeMethod(
                        server, [server, allowed] { server->finishConnect(allowed); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void RestServer::finishConnect(bool allowed)
{
    if (!pendingConnect) return;
    const std::unique_ptr<RestPendingConnect> pending = std::move(pendingConnect);
    // A client that gave up gets no secret.
    if (!pending->responder.isConnected()) return;
    if (!allowed) {
        pending->responder.write(Rejected());
        return;
    }
    const QString secret = GenerateRestSecret();
    // Usable at once; the program stores the record for the next start.
    grants.append(RestAppGrant { secret, pending->capabilities });
    emit appConnected(pending->appName, secret, pending->capabilities);
    pending->responder.write(JsonResponse(QJsonObject {
        { QStringLiteral("status"), QStringLiteral("ok") }, { QStringLiteral("secret"), secret } }));
}

void RestServer::connectApp(const RestRequest& request, RestResponder&& responder)
{
    const auto answer = [&responder](const QString& message, int status) {
        responder.write(JsonErrorResponse(message, status));
    };
    // A page in a browser sends "Origin": it may not pair itself with the
    // user's program any more than a client on another computer may.
    if (!isLocal(request) || !request.value(QByteArrayLiteral("Origin")).isEmpty())
        return answer(
            QStringLiteral("Forbidden: /api/connect is only available from localhost"), Status::Forbidden);
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
    const QString appName = body.value(QStringLiteral("application_name")).toString().trimmed();
    if (appName.isEmpty())
        return answer(QStringLiteral("Missing 'application_name' parameter"), Status::BadRequest);
    if (HasUnprintableNameCharacters(appName))
        return answer(QStringLiteral("'application_name' must not contain control or formatting characters"),
            Status::BadRequest);
    const QJsonValue capsValue = body.value(QStringLiteral("capabilities"));
    if (!capsValue.isArray())
        return answer(QStringLiteral("'capabilities' required (array of strings)"), Status::BadRequest);
    const QJsonArray caps = capsValue.toArray();
    if (caps.isEmpty())
        return answer(
            QStringLiteral("'capabilities' must contain at least one capability"), Status::BadRequest);
    QSet<QString> requested;
    for (const QJsonValue& value : caps) {
        const QString name = value.toString();
        const std::optional<RestCap> cap = FindRestCap(name);
        if (!cap || !RestCapInfoOf(*cap).grantable)
            return answer(QStringLiteral("Unknown capability: %1").arg(name), Status::BadRequest);
        requested.insert(name);
    }

    // One question at a time; only requests that would ask count.
    if (pendingConnect || tooManyRequests(request.remoteAddress())) return responder.write(TooMany());
    auto pending = std::make_unique<RestPendingConnect>();
    pending->responder = std::move(responder);
    pending->appName = appName;
    pending->capabilities = requested;
    pendingConnect = std::move(pending);
    askApproval(appName, requested);
}

RestResponse RestServer::bindPendant(const RestRequest& request)
{
    // A web page elsewhere could otherwise pop the pairing code up over the
    // user's work with a form that posts here.
    if (!isOwnOrigin(request)) return JsonErrorResponse(QStringLiteral("Forbidden"), Status::Forbidden);
    if (pairingPending || tooManyRequests(request.remoteAddress())) return TooMany();
    triggerBind();
    return OkResponse();
}

void RestServer::triggerBind()
{
    if (serverKind != RestServerKind::Pendant) {
        qDebug().noquote() << "RestServer::triggerBind called on non-pendant server — ignored";
        return;
    }
    if (pairingPending) return;
    // Every phone its own secret, so that each can be revoked alone.
    const QString secret = GenerateRestSecret();
    grants.append(RestAppGrant { secret, PendantCaps() });
    pairingPending = true;
    emit bindRequested(secret, PairingUrl(PairingHostAddress(), listenPort, secret));
}
