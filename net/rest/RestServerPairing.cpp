// How applications and pendants get their secrets: "/api/connect" with the
// user's approval, and the pendant's pairing address.
#include "net/rest/RestServer.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestConnectApprover.h"
#include "net/rest/RestGuiCall.h"
#include "net/rest/RestPairing.h"
#include "net/rest/RestResponses.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

namespace {

using Status = QHttpServerResponse::StatusCode;

// More connect or bind requests than this from one address within a minute
// are refused without asking the user.
constexpr int RequestsPerMinute = 5;
// The dialog declines by itself after 30 s; a little more for it to answer.
constexpr int ApprovalWaitMs = 40000;

struct Approval
{
    QMutex mutex;
    QWaitCondition answered;
    bool done = false;
    bool allowed = false;
};

QHttpServerResponse TooMany()
{
    return JsonErrorResponse(QStringLiteral("Too many requests"), Status::TooManyRequests);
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

bool RestServer::askApproval(const QString& appName, const QSet<QString>& capabilities)
{
    RestConnectApprover* approver = connectApprover;
    if (!approver || !restBridge) return false;
    auto approval = std::make_shared<Approval>();
    const bool asked = RunOnThreadOf(
        restBridge,
        [approver, approval, appName, capabilities, asker = static_cast<const QObject*>(this)] {
            approver->ask(asker, appName, capabilities, [approval](bool allowed) {
                QMutexLocker lock(&approval->mutex);
                if (approval->done) return;
                approval->done = true;
                approval->allowed = allowed;
                approval->answered.wakeAll();
            });
        },
        [this] { return stopRequested(); });
    if (!asked) return false;
    QElapsedTimer waited;
    waited.start();
    QMutexLocker lock(&approval->mutex);
    // The manager declines the question before it stops the server; the
    // stop flag is the last resort, so that stop never waits for the user.
    while (!approval->done && !stopRequested() && waited.elapsed() < ApprovalWaitMs)
        approval->answered.wait(&approval->mutex, 50);
    return approval->done && approval->allowed;
}

QHttpServerResponse RestServer::connectApp(const QHttpServerRequest& request)
{
    // A page in a browser sends "Origin": it may not pair itself with the
    // user's program any more than a client on another computer may.
    if (!isLocal(request) || !request.value(QByteArrayLiteral("Origin")).isEmpty())
        return JsonErrorResponse(QStringLiteral("Forbidden: /api/connect is only available from localhost"),
                                 Status::Forbidden);
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    const QJsonObject body = document.isObject() ? document.object() : QJsonObject();
    const QString appName = body.value(QStringLiteral("application_name")).toString().trimmed();
    if (appName.isEmpty())
        return JsonErrorResponse(QStringLiteral("Missing 'application_name' parameter"), Status::BadRequest);
    const QJsonValue capsValue = body.value(QStringLiteral("capabilities"));
    if (!capsValue.isArray())
        return JsonErrorResponse(QStringLiteral("'capabilities' required (array of strings)"), Status::BadRequest);
    const QJsonArray caps = capsValue.toArray();
    if (caps.isEmpty())
        return JsonErrorResponse(QStringLiteral("'capabilities' must contain at least one capability"),
                                 Status::BadRequest);
    QSet<QString> requested;
    for (const QJsonValue& value : caps) {
        const QString name = value.toString();
        const std::optional<RestCap> cap = FindRestCap(name);
        if (!cap || !RestCapInfoOf(*cap).grantable)
            return JsonErrorResponse(QStringLiteral("Unknown capability: %1").arg(name), Status::BadRequest);
        requested.insert(name);
    }

    // Only requests that would put a question to the user count.
    if (approvalPending || tooManyRequests(request.remoteAddress())) return TooMany();
    approvalPending = true;
    const bool allowed = askApproval(appName, requested);
    approvalPending = false;
    if (!allowed) return JsonErrorResponse(QStringLiteral("Connection rejected by user"), Status::Forbidden);

    const QString secret = GenerateRestSecret();
    // Usable at once; the program stores the record for the next start.
    grants.append(RestAppGrant { secret, requested });
    emit appConnected(appName, secret, requested);
    return JsonResponse(QJsonObject { { QStringLiteral("status"), QStringLiteral("ok") },
                                      { QStringLiteral("secret"), secret } });
}

QHttpServerResponse RestServer::bindPendant(const QHttpServerRequest& request)
{
    if (tooManyRequests(request.remoteAddress())) return TooMany();
    triggerBind();
    return OkResponse();
}

void RestServer::triggerBind()
{
    if (serverKind != RestServerKind::Pendant) {
        qDebug().noquote() << "RestServer::triggerBind called on non-pendant server — ignored";
        return;
    }
    if (pendantSecretText.isEmpty()) pendantSecretText = GenerateRestSecret();
    emit bindRequested(pendantSecretText, PairingUrl(PairingHostAddress(), listenPort, pendantSecretText));
}
