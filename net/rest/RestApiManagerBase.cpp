#include "net/rest/RestApiManagerBase.h"

#include "net/rest/RestBridge.h"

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

void RestApiManagerBase::configureServer(RestServer&)
{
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
        connect(restBridge, &RestBridge::auxChanged, &server, &RestServer::onAuxChanged, Qt::QueuedConnection);
        connect(restBridge, &RestBridge::connectionChanged, &server, &RestServer::onConnectionChanged,
                Qt::QueuedConnection);
        connect(restBridge, &RestBridge::jobChanged, &server, &RestServer::onJobChanged, Qt::QueuedConnection);
        connect(restBridge, &RestBridge::savedPositionsChanged, &server, &RestServer::onSavedPositionsChanged,
                Qt::QueuedConnection);
        connect(restBridge, &RestBridge::fileImportCompleted, &server, &RestServer::onFileImportCompleted,
                Qt::QueuedConnection);
    }
    // Each kind's server emits only its own notifications.
    connect(&server, &RestServer::appConnected, this, &RestApiManagerBase::appConnected, Qt::QueuedConnection);
    connect(&server, &RestServer::standbyRequested, this, &RestApiManagerBase::standbyRequested,
            Qt::QueuedConnection);
    connect(&server, &RestServer::bindRequested, this, &RestApiManagerBase::bindRequested, Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(
        server.get(), [&] { listening = server->listen(newPort, &reason); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        endThread();
        emit startFailed(reason);
        return false;
    }
    if (restBridge) {
        restBridge->retainPolling();
        holdsPolling = true;
    }
    return true;
}

void RestApiManagerBase::stop()
{
    if (holdsPolling && restBridge) restBridge->releasePolling();
    holdsPolling = false;
    if (!server) return;
    // Calls of the server thread to this thread give up first.
    server->requestStop();
    QMetaObject::invokeMethod(server.get(), [this] { server->close(); }, Qt::BlockingQueuedConnection);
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
