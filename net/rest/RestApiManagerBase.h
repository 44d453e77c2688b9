#pragma once

#include "net/rest/RestServer.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QThread;
class RestBridge;
class RestConnectApprover;
struct RestAppAuth;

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
    // The port the running server listens on: the one it was started on,
    // or the system's choice when that was 0; 0 while none runs.
    int listeningPort() const { return boundPort; }
    bool isRunning() const { return server != nullptr; }
    RestServerKind kind() const { return serverKind; }
    RestBridge* bridge() const { return restBridge; }
    // Asks the user about "/api/connect" on application servers; not owned.
    void setConnectApprover(RestConnectApprover* approver) { connectApprover = approver; }
    // A running pendant server makes and reports its pairing address.
    void triggerBind();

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
    // What both application kinds hand their server: the bridge's approver,
    // network access from the preferences and the records' grants.
    void configureAppServer(RestServer& server, const QList<RestAppAuth>& records);
    // The running server checks tokens against these records from now on.
    void refreshGrants(const QList<RestAppAuth>& records);
    void pushGrants(const QList<RestAppGrant>& grants);
    RestServer* runningServer() const { return server.get(); }

private:
    void endThread();

    RestServerKind serverKind;
    RestBridge* restBridge;
    RestConnectApprover* connectApprover = nullptr;
    int port = 0;
    int boundPort = 0;
    std::unique_ptr<RestServer> server;
    std::unique_ptr<QThread> thread;
    // One polling retain on the bridge while the server listens.
    bool holdsPolling = false;
};
