#include "net/rest/AppApiManager.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/BoundedNetworkAccessManager.h"
#include "net/ReplyLimit.h"
#include "net/rest/RestFirewall.h"
#include "net/rest/RestStandbyKey.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>

namespace {

constexpr int AcquireDelayMs = 200;
constexpr int TakeoverRetries = 60;
// The holder answers the standby with a few bytes, at once.
constexpr qint64 StandbyAnswerBytes = 64 * 1024;

} // namespace

AppApiManager::AppApiManager(RestBridge* bridge, QObject* parent)
    : RestApiManagerBase(RestServerKind::AppApi, bridge, parent)
    , firewallRuleExists(&RestFirewallRuleExists)
{
}

AppApiManager::~AppApiManager() = default;

void AppApiManager::checkFirewallPrompt()
{
    Preferences* prefs = theApp.preferences;
    if (firewallPromptShown || !prefs || !prefs->RestAllowNetwork || prefs->FirewallSetupDeclined) return;
    if (firewallRuleExists && firewallRuleExists()) return;
    if (!askFirewallSetup) return;
    firewallPromptShown = true;
    if (askFirewallSetup() == 1) {
        prefs->FirewallSetupDeclined = true;
        sendLaserEvent(LE_UNITS_CHANGED);
    }
}

void AppApiManager::configureServer(RestServer& server)
{
    configureAppServer(server, theApp.preferences ? theApp.preferences->RestAppAuths : QList<RestAppAuth>());
    server.setStandbyKey(RestStandbyKey());
}

void AppApiManager::refreshAppAuths()
{
    refreshGrants(theApp.preferences ? theApp.preferences->RestAppAuths : QList<RestAppAuth>());
}

void AppApiManager::scheduleAcquire()
{
    if (isRunning()) return;
    if (acquireTimerId != 0) killTimer(acquireTimerId);
    acquireTimerId = startTimer(AcquireDelayMs);
}

void AppApiManager::acquirePort()
{
    // A takeover under way goes on by itself.
    if (pendingPort != 0) return;
    pendingPort = fixedPort;
    if (start(fixedPort)) {
        qDebug() << "App API: took over port" << fixedPort << "(was free)";
        pendingPort = 0;
        return;
    }
    sendStandbyRequest();
}

void AppApiManager::sendStandbyRequest()
{
    auto* network = new WebAPI::BoundedNetworkAccessManager(this);
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/_internal/standby").arg(pendingPort)));
    request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + RestStandbyKey());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(standbyTimeoutMs);
    QNetworkReply* reply = network->post(request, QByteArray());
    // Whatever holds the port may not be a sibling: its answer is bounded.
    ReplyLimit::Watch(reply, StandbyAnswerBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, network] {
        standbyAnswered(reply);
        reply->deleteLater();
        network->deleteLater();
    });
}

void AppApiManager::standbyAnswered(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "App API: standby request failed —"
                           << (ReplyLimit::Exceeded(reply) ? ReplyLimit::ExceededText(StandbyAnswerBytes)
                                                           : reply->errorString());
        pendingPort = 0;
        return;
    }
    retriesLeft = TakeoverRetries;
    if (retryTimerId != 0) killTimer(retryTimerId);
    retryTimerId = startTimer(retryIntervalMs);
}

void AppApiManager::endTakeover()
{
    if (retryTimerId != 0) killTimer(retryTimerId);
    retryTimerId = 0;
    pendingPort = 0;
}

void AppApiManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == acquireTimerId) {
        killTimer(acquireTimerId);
        acquireTimerId = 0;
        if (!isRunning()) acquirePort();
        return;
    }
    if (event->timerId() == retryTimerId) {
        --retriesLeft;
        if (start(pendingPort)) {
            qDebug() << "App API: took over port" << pendingPort << "after sibling standby";
            endTakeover();
        } else if (retriesLeft <= 0) {
            qDebug() << "App API: gave up acquiring port" << pendingPort
                     << "(30 s window expired — sibling is hung?)";
            endTakeover();
        }
        return;
    }
    RestApiManagerBase::timerEvent(event);
}
