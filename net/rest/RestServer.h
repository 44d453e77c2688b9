#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class RestBridge;

// The three local servers a manager can run.
enum class RestServerKind : int
{
    AppApi = 0,
    Pendant = 1,
    PerDeviceApi = 2,
};

// One REST server. Its manager creates it on the GUI thread, moves it to a
// thread of its own and calls listen and close there; the signals are
// emitted on that thread and reach the program through the manager.
class RestServer : public QObject
{
    Q_OBJECT
public:
    RestServer(RestServerKind kind, RestBridge* bridge);
    ~RestServer() override;

    RestServerKind kind() const { return serverKind; }
    RestBridge* bridge() const { return restBridge; }

    // The secret clients must present; empty for none. Set before listen.
    void setSecret(const QString& secret) { pairingSecret = secret; }
    const QString& secret() const { return pairingSecret; }

    // Starts listening on the port; false with the reason when it cannot.
    virtual bool listen(int port, QString* reason) = 0;
    // Stops listening and drops every client; the port is free afterwards.
    virtual void close() = 0;

signals:
    void appConnected(const QString& appName, const QString& secret, const QSet<QString>& capabilities);
    void standbyRequested();
    void bindRequested(const QString& secret, const QString& url);

private:
    RestServerKind serverKind;
    RestBridge* restBridge;
    QString pairingSecret;
};

// Makes the server of a kind. The REST protocol itself installs its factory
// at start-up; without one no server starts and each start reports so.
using RestServerFactory = std::function<std::unique_ptr<RestServer>(RestServerKind kind, RestBridge* bridge)>;
void SetRestServerFactory(RestServerFactory factory);
std::unique_ptr<RestServer> CreateRestServer(RestServerKind kind, RestBridge* bridge);
