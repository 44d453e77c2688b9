#pragma once

#include "net/rest/RestAppGrant.h"
#include "net/rest/RestCap.h"
#include "net/rest/RestCommand.h"
#include "net/rest/RestMachineSnapshot.h"
#include "net/rest/RestNonceStore.h"
#include "net/rest/http/RestAdmission.h"
#include "net/rest/http/RestHttpLimits.h"
#include "net/rest/http/RestRequest.h"
#include "net/rest/http/RestResponder.h"
#include "net/rest/http/RestResponse.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RestBridge;
class RestConnectApprover;
class RestHttpServer;
struct RestApprovalLink;
struct RestPendingConnect;

// The three local servers a manager can run.
enum class RestServerKind : int
{
    AppApi = 0,
    Pendant = 1,
    PerDeviceApi = 2,
};

// One HTTP server of the local REST interface: its route table behind the
// network rule and the bearer check, the latest state documents of the bridge
// (answered from here, without the GUI thread) and the event streams.
//
// Its manager creates it on the GUI thread, configures it, moves it to a
// thread of its own and calls listen and close there; from then on the server
// is touched only on that thread (configuration changes arrive as queued
// calls). Handlers that change something post a command to the bridge and
// answer at once; handlers that need a document wait for the GUI thread, and
// give up when the server is being stopped (requestStop).
//
// Every kind listens on 127.0.0.1 only, unless its network flag is set.
// Requests whose "Host" is not this computer are refused (403), so a web page
// that renames its own site to this address cannot reach the routes.
// Clients on this computer may send minute tokens; clients elsewhere only the
// one-time tokens, which a listener on the network cannot replay.
//
// Each request is judged on its head: route, network rule, token and body
// size are checked before any of the body is read, and uploads go straight
// into the private upload store as they arrive. Revoking a credential ends
// the connections and event streams it opened.
class RestServer : public QObject
{
    Q_OBJECT
public:
    RestServer(RestServerKind kind, RestBridge* bridge);
    ~RestServer() override;

    RestServerKind kind() const { return serverKind; }
    RestBridge* bridge() const { return restBridge; }

    // Credentials: the paired phones' grants on a pendant server, the
    // approved applications' on the others. A secret that is no longer
    // granted loses its connections and streams at once.
    void setAppAuths(const QList<RestAppGrant>& grants);
    const QList<RestAppGrant>& appAuths() const { return grants; }

    // Listen on every address and admit clients of other computers. Before listen.
    void setNetworkAccess(bool allowed) { networkAllowed = allowed; }
    bool networkAccess() const { return networkAllowed; }

    // Asks the user about "/api/connect" on the bridge's thread; not owned,
    // it must outlive the server. Without one every request is declined.
    void setConnectApprover(RestConnectApprover* approver) { connectApprover = approver; }

    // The bearer of the standby request of a sibling instance (application
    // server only); empty refuses every such request.
    void setStandbyKey(const QByteArray& key) { standbyKey = key; }

    // A pendant server makes a new phone's secret, grants it and reports the
    // pairing address (bindRequested), as "/api/bind" does; other kinds only
    // log. While one pairing is being shown no other starts.
    Q_INVOKABLE void triggerBind();
    // The pairing reported last has been shown and closed.
    Q_INVOKABLE void pairingFinished() { pairingPending = false; }
    bool isPairingPending() const { return pairingPending; }

    // Starts listening on the port; false with the reason when it cannot.
    virtual bool listen(int port, QString* reason);
    // Ends every event stream and stops listening; the port is free
    // afterwards. Waits up to 5 s for uploads still being stored.
    virtual void close();
    // Any thread: calls to the GUI thread that have not started give up from
    // now on. The manager calls it before close.
    void requestStop() { stopping = true; }
    bool stopRequested() const { return stopping.load(); }

    int port() const { return listenPort; }
    int eventClientCount() const { return int(eventClients.size()); }
    int connectionCount() const;
    // The caps and time-outs of the connections; set before listen.
    RestHttpLimits& httpLimits();
    // Bodies of the JSON routes, and uploads, may be this large.
    static constexpr qint64 JsonBodyLimit = 64 * 1024;
    static constexpr qint64 UploadLimit = qint64(256) << 20;
    int inFlightUploads() const { return uploadsInFlight.load(); }
    // Counts one upload being stored while it lives; any thread.
    class UploadScope
    {
    public:
        explicit UploadScope(RestServer& server);
        ~UploadScope();
        UploadScope(const UploadScope&) = delete;
        UploadScope& operator=(const UploadScope&) = delete;

    private:
        RestServer& server;
    };

    // Tests: which clients count as this computer's, and the keepalive period.
    std::function<bool(const QHostAddress& address)> isLocalClient;
    int keepaliveIntervalMs = 30000;

signals:
    void appConnected(const QString& appName, const QString& secret, const QSet<QString>& capabilities);
    void standbyRequested();
    void bindRequested(const QString& secret, const QString& url);

public slots:
    void onPositionChanged(const QJsonObject& machine, const QJsonObject& workpiece);
    void onSettingsChanged(const QJsonObject& settings);
    void onOverridesChanged(const QJsonObject& overrides);
    void onAuxChanged(const QJsonObject& aux);
    void onConnectionChanged(const QJsonObject& connection);
    void onJobChanged(const QJsonObject& job);
    // Kept for "/api/goto/saved"; sent to no stream.
    void onSavedPositionsChanged(const QJsonArray& positions);
    void onFileImportCompleted(bool success, const QString& error);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Methods = RestMethods;
    using Handler = std::function<RestResponse(const RestRequest& request)>;
    using StreamHandler = std::function<void(const RestRequest& request, RestResponder&& responder)>;
    using IndexHandler = std::function<RestResponse(const RestRequest& request, int index)>;
    enum class Gate
    {
        None, // no check at all
        NetworkOnly, // the network rule
        Capability, // the network rule and the bearer check for the route's capability
    };
    struct Route
    {
        QString path;
        Methods methods;
        Gate gate = Gate::None;
        RestCap cap = RestCap::State;
        Handler handler;
        StreamHandler stream; // instead of handler
        IndexHandler indexed; // instead of handler: path + "/<integer>"
        // Refused by the gate with 401 and no body (the event stream).
        bool bareRefusal = false;
        qint64 bodyLimit = JsonBodyLimit;
        // The body goes into the upload store as it arrives: the handler
        // is the upload's own (admitUpload).
        bool upload = false;
        bool openAsProject = false;
    };
    struct EventClient
    {
        RestResponder responder;
        QString credential;
    };

    // RestServer.cpp: the route table and the admission of a request head.
    void registerRoutes();
    void route(const QString& path, Methods methods, Handler handler);
    void gatedRoute(const QString& path, Methods methods, RestCap cap, Handler handler);
    RestAdmission admit(const RestRequest& head);
    bool hostAllowed(const RestRequest& request) const;
    // "host[:port]" names this server: a loopback name, or with network
    // access one of this computer's names or addresses; the port is this
    // server's (and must be written out when portRequired).
    bool isOwnAuthority(const QByteArray& authority, bool portRequired) const;
    // No "Origin", or the origin of a page this server served.
    bool isOwnOrigin(const RestRequest& request) const;
    RestResponse rootPage() const;
    RestResponse version(const RestRequest& request) const;
    RestResponse standby(const RestRequest& request);
    // Ends what a credential opened that it no longer may.
    void dropRevoked(const QList<RestAppGrant>& before);

    // RestServerAuth.cpp: the network rule and the bearer check.
    bool isLocal(const RestRequest& request) const;
    bool passesNetworkRule(const RestRequest& request) const;
    // True when the request's token grants the capability; the secret it
    // was made from goes to credential.
    bool checkBearer(const RestRequest& request, RestCap cap, QString* credential = nullptr);
    // The grant the token was made from, or none.
    const RestAppGrant* credentialOf(const QByteArray& token, const RestRequest& request);

    // RestServerEvents.cpp: the event streams.
    void openEventStream(const RestRequest& request, RestResponder&& responder);
    void broadcastEvent(const QString& name, const QJsonObject& payload);
    void pruneEventClients();
    void writeToClients(const QByteArray& bytes);
    RestResponse pollEvents() const;

    // RestServerPairing.cpp: "/api/connect" and "/api/bind".
    // The request waits for the user's answer without holding the server's
    // thread, so other requests are served meanwhile.
    void connectApp(const RestRequest& request, RestResponder&& responder);
    RestResponse bindPendant(const RestRequest& request);
    // Counts the request; true when its address asked too often this minute.
    bool tooManyRequests(const QHostAddress& address);
    // Puts the pending request's question to the user on the bridge's thread.
    void askApproval(const QString& appName, const QSet<QString>& capabilities);
    // Answers the pending request: a new grant on yes.
    void finishConnect(bool allowed);

    // RestServerFiles.cpp: uploads and the overlay. An upload's headers are
    // checked and its file made before the body is read.
    void admitUpload(const RestRequest& head, bool openAsProject, RestAdmission& admission);
    RestResponse noOverlay() const;

    // RestServerProject.cpp: the project documents and the cut update, run
    // on the bridge's thread while this one waits.
    void registerProjectRoutes();
    RestResponse projectDocument(const std::function<QJsonObject(const RestBridge& bridge)>& build);
    RestResponse updateCut(const RestRequest& request, int index);

    // RestServerMachine.cpp: the machine-control routes.
    void registerMachineRoutes();
    // The machine as the bridge's last poll saw it.
    RestMachineSnapshot machine() const;
    // Posts the command when the machine takes it now; else why not.
    RestResponse postChecked(const RestCommand& command);
    RestResponse postChecked(const RestSimpleCommand& command);

    RestHttpServer* http = nullptr; // a child
    int listenPort = 0;
    RestServerKind serverKind;
    QList<RestAppGrant> grants;
    RestNonceStore nonces;
    std::vector<EventClient> eventClients;
    int keepaliveTimerId = 0;
    bool networkAllowed = false;
    QByteArray standbyKey;
    RestConnectApprover* connectApprover = nullptr;
    // The one "/api/connect" waiting for the user, and the way the answer
    // finds this server while it lives.
    std::unique_ptr<RestPendingConnect> pendingConnect;
    std::shared_ptr<RestApprovalLink> approvalLink;
    bool pairingPending = false;
    // Per client address, the times of its recent connect and bind requests.
    QHash<QString, QList<qint64>> pairingRequests;
    RestBridge* restBridge;
    std::atomic<int> uploadsInFlight { 0 };
    std::atomic<bool> stopping { false };
    // Never changed after construction: admitted requests point into it.
    std::vector<Route> routes;

    QJsonObject cachedPosition;
    QJsonObject cachedJob;
    QJsonObject cachedOverrides;
    QJsonObject cachedAux;
    QJsonObject cachedConnection;
    QJsonObject cachedSettings;
    QJsonArray cachedSavedPositions;
};

// Makes the server of a kind. The program installs its factory at start-up
// (the real server); tests install fakes. Without one no server starts and
// each start reports so.
using RestServerFactory = std::function<std::unique_ptr<RestServer>(RestServerKind kind, RestBridge* bridge)>;
void SetRestServerFactory(RestServerFactory factory);
std::unique_ptr<RestServer> CreateRestServer(RestServerKind kind, RestBridge* bridge);
// The factory of the real server.
std::unique_ptr<RestServer> MakeRestServer(RestServerKind kind, RestBridge* bridge);
