#pragma once

#include "net/rest/RestServer.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QThread;
class RestBridge;

// Runs one REST server on a thread of its own. start creates the thread and
// the server and listens; stop ends both and frees the port. The server's
// notifications are re-emitted here, on the manager's (GUI) thread. While the
// server listens the manager holds a polling retain on the bridge, so that the
// bridge's state documents reach it.
class RestApiManagerBase : public QObject
{
    Q_OBJECT
public:
    RestApiManagerBase(RestServerKind kind, RestBridge* bridge, QObject* parent);
    ~RestApiManagerBase() override;

    // Stops a running server first. False, with startFailed, when no server
    // can be made or it cannot listen on the port.
    bool start(int port);
    void stop();

    // The port of the last start (0 before the first).
    int currentPort() const { return port; }
    bool isRunning() const { return server != nullptr; }
    RestServerKind kind() const { return serverKind; }
    RestBridge* bridge() const { return restBridge; }

signals:
    void startFailed(const QString& reason);
    void appConnected(const QString& appName, const QString& secret, const QSet<QString>& capabilities);
    void standbyRequested();
    void bindRequested(const QString& secret, const QString& url);

protected:
    // What a kind hands its server before it listens.
    virtual void configureServer(RestServer& server);
    // The bridge's state signals to the server, the server's notifications
    // to this manager; all queued.
    virtual void connectSignals(RestServer& server);

private:
    void endThread();

    RestServerKind serverKind;
    RestBridge* restBridge;
    int port = 0;
    std::unique_ptr<RestServer> server;
    std::unique_ptr<QThread> thread;
    // One polling retain on the bridge while the server listens.
    bool holdsPolling = false;
};
