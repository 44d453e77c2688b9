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
    connect(made.get(), &RestServer::appConnected, this, &RestApiManagerBase::appConnected);
    connect(made.get(), &RestServer::standbyRequested, this, &RestApiManagerBase::standbyRequested);
    connect(made.get(), &RestServer::bindRequested, this, &RestApiManagerBase::bindRequested);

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
    return true;
}

void RestApiManagerBase::stop()
{
    if (!server) return;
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
