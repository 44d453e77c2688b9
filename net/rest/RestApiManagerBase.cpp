#include "net/rest/RestApiManagerBase.h"

#include "app/Preferences.h"
#include "app/RestAppAuth.h"
#include "core/AppContext.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestConnectApprover.h"

#include <QDebug>
#include <QThread>

RestApiManagerBase::RestApiManagerBase(RestServerKind kind, RestBridge* bridge, QObject* parent)
    : QObject(parent)
    , serverKind(kind)
    , restBridge(bridge)
{
}

RestApiManagerBase::~RestApiManagerBase()
{
    stop();
}

void RestApiManagerBase::configureServer(RestServer&) { }

namespace {

QList<RestAppGrant> GrantsOf(const QList<RestAppAuth>& records)
{
    QList<RestAppGrant> grants;
    for (const RestAppAuth& record : records)
        grants.append(RestAppGrant { record.secret, FilterGrantableCaps(record.capabilities) });
    return grants;
}

} // namespace

void RestApiManagerBase::configureAppServer(RestServer& server, const QList<RestAppAuth>& records)
{
    server.setNetworkAccess(theApp.preferences && theApp.preferences->RestAllowNetwork);
    server.setAppAuths(GrantsOf(records));
    server.setConnectApprover(connectApprover);
}

void RestApiManagerBase::refreshGrants(const QList<RestAppAuth>& records)
{
    pushGrants(GrantsOf(records));
}

void RestApiManagerBase::pushGrants(const QList<RestAppGrant>& grants)
{
    if (!server) return;
    RestServer* running = server.get();
    QMetaObject::invokeMethod(
        running, [running, grants] { running->setAppAuths(grants); }, Qt::QueuedConnection);
}

void RestApiManagerBase::triggerBind()
{
    if (server) QMetaObject::invokeMethod(server.get(), &RestServer::triggerBind, Qt::QueuedConnection);
}

void RestApiManagerBase::connectSignals(RestServer& server)
{
    if (restBridge) {
        connect(restBridge, &RestBridge::positionChanged, &server, &RestServer::onPositionChanged,
            Qt::QueuedConnection);
        connect(restBridge, &RestBridge::settingsChanged, &server, &RestServer::onSettingsChanged,
            Qt::QueuedConnection);
        connect(restBridge, &RestBridge::overridesChanged, &server, &RestServer::onOverridesChanged,
            Qt::QueuedConnection);
        connect(
            restBridge, &RestBridge::auxChanged, &server, &RestServer::onAuxChanged, Qt::QueuedConnection);
        connect(restBridge, &RestBridge::connectionChanged, &server, &RestServer::onConnectionChanged,
            Qt::QueuedConnection);
        connect(
            restBridge, &RestBridge::jobChanged, &server, &RestServer::onJobChanged, Qt::QueuedConnection);
        connect(restBridge, &RestBridge::savedPositionsChanged, &server, &RestServer::onSavedPositionsChanged,
            Qt::QueuedConnection);
        connect(restBridge, &RestBridge::fileImportCompleted, &server, &RestServer::onFileImportCompleted,
            Qt::QueuedConnection);
    }
    // Each kind's server emits only its own notifications.
    connect(
        &server, &RestServer::appConnected, this, &RestApiManagerBase::appConnected, Qt::QueuedConnection);
    connect(&server, &RestServer::standbyRequested, this, &RestApiManagerBase::standbyRequested,
        Qt::QueuedConnection);
    connect(
        &server, &RestServer::bindRequested, this, &RestApiManagerBase::bindRequested, Qt::QueuedConnection);
}

bool RestApiManagerBase::start(int newPort)
{
    stop();
    port = newPort;
    std::unique_ptr<RestServer> made = CreateRestServer(serverKind, restBridge);
    if (!made) {
        emit startFailed(tr("no REST server in this build"));
        return false;
    }
    configureServer(*made);
    connectSignals(*made);

    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("RestServer%1").arg(int(serverKind)));
    made->moveToThread(thread.get());
    thread->start();
    server = std::move(made);

    bool listening = false;
    QString reason;
    int bound = 0;
    QMetaObject::invokeMethod(
        server.get(),
        [&] {
            listening = server->listen(newPort, &reason);
            bound = server->port();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        endThread();
        qDebug().noquote() << "REST server on port" << newPort << "did not listen:" << reason;
        emit startFailed(tr("Port %1 is already in use. The REST API could not be started.").arg(newPort));
        return false;
    }
    boundPort = bound;
    if (restBridge) {
        const bool first = !restBridge->isPolling();
        restBridge->retainPolling();
        holdsPolling = true;
        // The first retain polled and reached this server already.
        if (!first) restBridge->sendCurrentState(server.get());
    }
    return true;
}

void RestApiManagerBase::stop()
{
    if (holdsPolling && restBridge) restBridge->releasePolling();
    holdsPolling = false;
    boundPort = 0;
    if (!server) return;
    // A question to the user is answered no before the server stops, and
    // calls of the server thread to this thread give up: the server thread
    // never waits for this one while this one waits for it.
    server->requestStop();
    if (connectApprover) connectApprover->declineAll(server.get());
    QMetaObject::invokeMethod(
        server.get(), [this] { server->close(); }, Qt::BlockingQueuedConnection);
    endThread();
}

void RestApiManagerBase::endThread()
{
    // Back to this thread before its own ends, so that it is deleted here.
    if (server) {
        RestServer* moving = server.get();
        QThread* home = QThread::currentThread();
        QMetaObject::invokeMethod(
            moving, [moving, home] { moving->moveToThread(home); }, Qt::BlockingQueuedConnection);
    }
    if (thread) {
        thread->quit();
        thread->wait();
        thread.reset();
    }
    server.reset();
}
