/*
 * Runs one REST server from start to shutdown and decides on each request from its head alone. The
 * constructor fills the route table for the server's kind. After that, admit takes each head
 * through the stopping flag, the host check, the route match, the gate and the size limit, and
 * returns either a refusal or a function to run on the full request. Closing depends on order: new
 * requests are refused first, uploads drain next, and then the open question, the streams and the
 * connections end. The factory functions at the end let the program choose which implementation is
 * created.
 */
#include "net/rest/RestServer.h"

#include "app/BuildInfo.h"
#include "core/ResourceBundles.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestPendingConnect.h"
#include "net/rest/RestResponses.h"
#include "net/rest/RestTokens.h"
#include "net/rest/http/RestHttpServer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QThread>
#include <QTimerEvent>

namespace {

RestServerFactory& Factory()
{
    // Built on first use, so a factory can be installed during static initialization, whatever
    // order the source files are initialized in.
    static RestServerFactory factory;
    return factory;
}

using Method = RestMethod;
namespace Status = RestStatus;

// Reads a route index made of ASCII digits with an optional leading sign: "12" gives 12, "-3"
// gives -3, and a lone "-" or "1a" is refused. The scan comes first because toInt ignores
// surrounding white space, which a path must not contain. A number too large for int, such as
// 99999999999, passes the scan but fails in toInt, so the result is false.
bool ParseIndex(const QString& text, int& index)
{
    if (text.isEmpty()) return false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+') && text.size() > 1))
            return false;
    }
    bool ok = false;
    index = text.toInt(&ok);
    return ok;
}

} // namespace

RestServer::RestServer(RestServerKind kind, RestBridge* bridge)
    : serverKind(kind)
    , restBridge(bridge)
{
    approvalLink = std::make_shared<RestApprovalLink>();
    approvalLink->server = this;
    http = new RestHttpServer([this](const RestRequest& head) { return admit(head); }, this);
    isLocalClient = [](const QHostAddress& address) {
        bool mapped = false;
        const QHostAddress v4(address.toIPv4Address(&mapped));
        return address.isLoopback() || (mapped && v4.isLoopback());
    };
    // The HTTP layer's caps see the same clients as local as the routes do.
    http->isLocalPeer
        = [this](const QHostAddress& address) { return isLocalClient && isLocalClient(address); };
    registerRoutes();
}

RestServer::~RestServer()
{
    {
        // The link is shared and can outlive the server. Once the pointer is cleared under the
        // mutex, a late answer finds null instead of a destroyed object, so this comes before any
        // other teardown.
        QMutexLocker lock(&approvalLink->mutex);
        approvalLink->server = nullptr;
    }
    close();
    // Its connections go while this server's members still exist.
    delete http;
    http = nullptr;
}

// Swaps the list in before comparing: dropRevoked looks for each old secret in the new grants, so
// calling it earlier would find nothing revoked.
void RestServer::setAppAuths(const QList<RestAppGrant>& newGrants)
{
    const QList<RestAppGrant> before = grants;
    grants = newGrants;
    dropRevoked(before);
}

void RestServer::dropRevoked(const QList<RestAppGrant>& before)
{
    // True when a current grant has this secret and, unless capability is null, also holds that
    // capability.
    const auto granted = [this](const QString& secret, const char* capability) {
        return std::any_of(grants.cbegin(), grants.cend(), [&](const RestAppGrant& grant) {
            return grant.secret == secret
                && (!capability || grant.capabilities.contains(QLatin1String(capability)));
        });
    };
    for (const RestAppGrant& grant : before) {
        if (!grant.secret.isEmpty() && !granted(grant.secret, nullptr))
            http->closeConnectionsOf(grant.secret);
    }
    // A stream that may no longer read the state ends as well.
    for (EventClient& client : eventClients) {
        if (!client.credential.isEmpty() && !granted(client.credential, "state"))
            http->closeConnectionsOf(client.credential);
    }
    // Pruning waits until the loop is over, because erasing entries inside it would invalidate the
    // iteration.
    pruneEventClients();
}

RestHttpLimits& RestServer::httpLimits()
{
    return http->limits;
}

int RestServer::connectionCount() const
{
    return http->connectionCount();
}

bool RestServer::listen(int port, QString* reason)
{
    const QHostAddress address
        = networkAllowed ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    // The range is checked before the cast to quint16, which would otherwise wrap: 70000 would
    // become port 4464. Port 0 is accepted and leaves the choice to the system.
    if (port < 0 || port > 65535) {
        if (reason) *reason = QStringLiteral("invalid port %1").arg(port);
        return false;
    }
    if (!http->listen(address, quint16(port), reason)) return false;
    // Read back from the socket because a request for port 0 gets a real number only now. The host
    // and origin checks compare against this value.
    listenPort = http->port();
    // Timers belong to the thread that starts them, so listen and close have to run on the same
    // thread.
    keepaliveTimerId = startTimer(keepaliveIntervalMs, Qt::CoarseTimer);
    return true;
}

// Can run twice, once from the manager and again from the destructor: the timer id is reset to 0,
// so the second call does not kill it again.
void RestServer::close()
{
    // Set before the drain below, because processEvents can deliver new requests from inside that
    // loop and admit has to turn them away with 503.
    stopping = true;
    if (keepaliveTimerId != 0) {
        killTimer(keepaliveTimerId);
        keepaliveTimerId = 0;
    }
    http->stopListening();
    if (uploadsInFlight.load() > 0) {
        // Uploads arrive on this thread: it keeps serving them meanwhile, and
        // new requests are refused.
        QElapsedTimer waited;
        waited.start();
        while (uploadsInFlight.load() > 0 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (const int left = uploadsInFlight.load(); left > 0)
            qDebug().noquote() << "RestServer::stop: aborting" << left
                               << "in-flight upload(s) after 5 s drain timeout";
    }
    // The question still open is answered no, so its client is not left waiting.
    finishConnect(false);
    // The streams end with their last chunk; keep-alive connections close.
    eventClients.clear();
    http->closeAll();
}

// The count is raised for the lifetime of the object, so it falls on every way out of the storing
// code, early returns included. close waits for it to reach zero.
RestServer::UploadScope::UploadScope(RestServer& server)
    : server(server)
{
    server.uploadsInFlight.fetch_add(1);
}

RestServer::UploadScope::~UploadScope()
{
    server.uploadsInFlight.fetch_sub(1);
}

// Adds a route with no gate and the default JSON body limit. A caller that wants a gate sets it on
// routes.back() straight afterwards.
void RestServer::route(const QString& path, Methods methods, Handler handler)
{
    Route entry;
    entry.path = path;
    entry.methods = methods;
    entry.handler = std::move(handler);
    routes.push_back(std::move(entry));
}

void RestServer::gatedRoute(const QString& path, Methods methods, RestCap cap, Handler handler)
{
    Route entry;
    entry.path = path;
    entry.methods = methods;
    entry.gate = Gate::Capability;
    entry.cap = cap;
    entry.handler = std::move(handler);
    routes.push_back(std::move(entry));
}

// Fills the table once, from the constructor. The kind decides the pairing route: a pendant gets
// "/api/bind", the others "/api/connect", and only the application server takes the standby
// request. Handlers capture this and read the cached documents when they run, so they answer with
// the latest state.
void RestServer::registerRoutes()
{
    const bool pendant = serverKind == RestServerKind::Pendant;
    const bool appApi = serverKind == RestServerKind::AppApi;

    route(QStringLiteral("/"), Method::AnyKnown, [this](const RestRequest&) { return rootPage(); });
    route(QStringLiteral("/api/version"), Method::Get,
        [this](const RestRequest& request) { return version(request); });
    // Changes the entry just added, so it must directly follow the version route. The version
    // needs no token, but a remote client still needs network access to be on.
    routes.back().gate = Gate::NetworkOnly;
    if (pendant) {
        route(QStringLiteral("/api/bind"), Method::Post,
            [this](const RestRequest& request) { return bindPendant(request); });
    } else {
        Route connect;
        connect.path = QStringLiteral("/api/connect");
        connect.methods = Method::Post;
        connect.stream = [this](const RestRequest& request, RestResponder&& responder) {
            connectApp(request, std::move(responder));
        };
        routes.push_back(std::move(connect));
    }
    if (appApi)
        route(QStringLiteral("/api/_internal/standby"), Method::Post,
            [this](const RestRequest& request) { return standby(request); });
    gatedRoute(QStringLiteral("/api/status"), Method::Get, RestCap::State,
        [this](const RestRequest&) { return JsonResponse(cachedConnection); });
    gatedRoute(QStringLiteral("/api/position"), Method::Get, RestCap::State,
        [this](const RestRequest&) { return JsonResponse(cachedPosition); });
    registerMachineRoutes();

    for (const bool open : { false, true }) {
        // A pendant can store files but gets no route that opens one as a project.
        if (open && pendant) continue;
        Route upload;
        upload.path = open ? QStringLiteral("/api/file/open") : QStringLiteral("/api/file/upload");
        upload.methods = Method::Post;
        upload.gate = Gate::Capability;
        upload.cap = RestCap::Upload;
        // Raises the limit from 64 KiB to 256 MiB. These routes have no handler: admit passes them
        // to admitUpload instead.
        upload.bodyLimit = UploadLimit;
        upload.upload = true;
        upload.openAsProject = open;
        routes.push_back(std::move(upload));
    }
    registerProjectRoutes();
    for (const char* path : { "/api/overlay", "/api/overlay/metadata" })
        gatedRoute(QString::fromLatin1(path), Method::Get, RestCap::Project,
            [this](const RestRequest&) { return noOverlay(); });

    Route events;
    events.path = QStringLiteral("/api/events");
    events.methods = Method::Get;
    events.gate = Gate::Capability;
    events.cap = RestCap::State;
    events.bareRefusal = true;
    events.stream = [this](const RestRequest& request, RestResponder&& responder) {
        openEventStream(request, std::move(responder));
    };
    routes.push_back(std::move(events));
    gatedRoute(QStringLiteral("/api/events/poll"), Method::Get, RestCap::State,
        [this](const RestRequest&) { return pollEvents(); });
}

// Judges a request by its head. The first route that fits both method and path decides, and the
// later steps refuse or accept without trying another route.
RestAdmission RestServer::admit(const RestRequest& head)
{
    RestAdmission admission;
    if (stopping) {
        admission.refusal
            = JsonErrorResponse(QStringLiteral("The server is stopping"), Status::ServiceUnavailable);
        return admission;
    }
    if (!hostAllowed(head)) {
        admission.refusal = JsonErrorResponse(QStringLiteral("Forbidden"), Status::Forbidden);
        return admission;
    }
    const QString path = head.url().path();
    for (const Route& candidate : routes) {
        if (!candidate.methods.testFlag(head.method())) continue;
        int index = 0;
        if (candidate.indexed) {
            const QString prefix = candidate.path + u'/';
            // For an indexed route, the rest after "path/" must be a whole integer: "/12" yields
            // index 12, while "/abc" or "/12/x" moves on to the next route.
            if (!path.startsWith(prefix) || !ParseIndex(path.mid(prefix.size()), index)) continue;
        } else if (path != candidate.path) {
            continue;
        }
        // Who may send it is known from the head: nobody else's body is read.
        const auto unauthorized = [&candidate] {
            return candidate.bareRefusal
                ? RestResponse(Status::Unauthorized)
                : JsonErrorResponse(QStringLiteral("Unauthorized"), Status::Unauthorized);
        };
        if (candidate.gate != Gate::None && !passesNetworkRule(head)) {
            admission.refusal = unauthorized();
            return admission;
        }
        // Checked once per request: a one-time token's nonce is taken here, so a second check of
        // the same request would count as a replay. The nonce stays used even if the body size is
        // refused below.
        if (candidate.gate == Gate::Capability && !checkBearer(head, candidate.cap, &admission.credential)) {
            admission.refusal = unauthorized();
            return admission;
        }
        admission.bodyLimit = candidate.bodyLimit;
        // A body of exactly the limit passes: a JSON route accepts 65536 bytes and refuses 65537.
        if (head.contentLength() > candidate.bodyLimit) {
            admission.refusal = JsonErrorResponse(
                QStringLiteral("Request body too large (at most %1 bytes)").arg(candidate.bodyLimit),
                Status::PayloadTooLarge);
            return admission;
        }
        if (candidate.upload) {
            admitUpload(head, candidate.openAsProject, admission);
            return admission;
        }
        // A pointer into the route table, kept until the body has arrived. Adding routes after
        // construction could move the entries and leave it dangling.
        const Route* chosen = &candidate;
        admission.run = [chosen, index](const RestRequest& request, RestResponder&& responder) {
            if (chosen->stream)
                chosen->stream(request, std::move(responder));
            else if (chosen->indexed)
                responder.write(chosen->indexed(request, index));
            else
                responder.write(chosen->handler(request));
        };
        return admission;
    }
    // A known path with the wrong method also ends here, so it gets 404 and not 405.
    admission.refusal = RestResponse(Status::NotFound);
    return admission;
}

// The port may be missing here: "localhost" is accepted even when the server listens on 8080, but
// a port that is written must match.
bool RestServer::hostAllowed(const RestRequest& request) const
{
    return isOwnAuthority(request.authority(), false);
}

// Splits the authority into name and port, then checks the port before the name. "[::1]:8080"
// becomes "[::1]" and ":8080"; the brackets are handled first because an IPv6 address has colons
// of its own. Loopback names pass in either mode, the computer's other names and addresses only
// with network access.
bool RestServer::isOwnAuthority(const QByteArray& authority, bool portRequired) const
{
    const QByteArray host = authority.trimmed().toLower();
    QByteArray name = host;
    QByteArray portPart;
    if (host.startsWith('[')) {
        const qsizetype end = host.indexOf(']');
        if (end < 0) return false;
        name = host.left(end + 1);
        portPart = host.mid(end + 1);
    } else if (const qsizetype colon = host.lastIndexOf(':'); colon >= 0) {
        name = host.left(colon);
        portPart = host.mid(colon);
    }
    if (name.isEmpty()) return false;
    // A missing port means 80, the HTTP default, so when the port is required it may be left out
    // only if the server listens on 80.
    if (portPart.isEmpty() ? portRequired && listenPort != 80
                           : portPart != ':' + QByteArray::number(listenPort))
        return false;
    if (name == "127.0.0.1" || name == "localhost" || name == "[::1]") return true;
    if (!networkAllowed) return false;
    const QByteArray machine = QHostInfo::localHostName().toLower().toUtf8();
    if (!machine.isEmpty() && (name == machine || name == machine + ".local")) return true;
    QByteArray literal = name;
    if (literal.startsWith('[') && literal.endsWith(']')) literal = literal.mid(1, literal.size() - 2);
    // QHostAddress parses literal addresses and resolves no names, so a foreign domain gives a
    // null address and is refused, even if its DNS entry points at this computer.
    const QHostAddress address(QString::fromLatin1(literal));
    if (address.isNull()) return false;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(
        own.cbegin(), own.cend(), [&](const QHostAddress& mine) { return mine.isEqual(address); });
}

bool RestServer::isOwnOrigin(const RestRequest& request) const
{
    // Browsers add this header to cross-origin requests, while other programs usually send none,
    // so its absence is accepted.
    if (!request.hasHeader(QByteArrayLiteral("Origin"))) return true;
    // A page served by this server: "http://" and this server's own address.
    const QByteArray origin = request.value(QByteArrayLiteral("Origin")).trimmed();
    const QByteArray scheme = QByteArrayLiteral("http://");
    if (!origin.toLower().startsWith(scheme)) return false;
    const QByteArray authority = origin.mid(scheme.size());
    // An origin is only a scheme and an authority; a path or a user part means it is not one.
    if (authority.isEmpty() || authority.contains('/') || authority.contains('@')) return false;
    return isOwnAuthority(authority, true);
}

RestResponse RestServer::rootPage() const
{
    QFile page(QString::fromLatin1(RestIndexPage));
    if (!page.open(QIODevice::ReadOnly))
        return RestResponse(
            QByteArrayLiteral("text/plain"), QByteArrayLiteral("REST UI not available"), Status::NotFound);
    return RestResponse(QByteArrayLiteral("text/html"), page.readAll());
}

RestResponse RestServer::version(const RestRequest&) const
{
    return JsonResponse(QJsonObject {
        { QStringLiteral("api_version"), QStringLiteral("1.1") },
        { QStringLiteral("product"), QStringLiteral("quenmark") },
        { QStringLiteral("app_version"), AppVersionNumber() + BuildLabel(false) },
    });
}

RestResponse RestServer::standby(const RestRequest& request)
{
    // The route has no gate, so the handler checks the caller itself. A remote client, an unset
    // key and a wrong bearer all get the same 404, which does not tell which check failed.
    if (!isLocal(request) || standbyKey.isEmpty())
        return JsonErrorResponse(QStringLiteral("Not Found"), Status::NotFound);
    const QByteArray expected = QByteArrayLiteral("Bearer ") + standbyKey;
    if (!RestConstantTimeEquals(request.value(QByteArrayLiteral("Authorization")), expected))
        return JsonErrorResponse(QStringLiteral("Not Found"), Status::NotFound);
    emit standbyRequested();
    return OkResponse();
}

void SetRestServerFactory(RestServerFactory factory)
{
    Factory() = std::move(factory);
}

// Returns null when no factory is installed, so callers have to check the result.
std::unique_ptr<RestServer> CreateRestServer(RestServerKind kind, RestBridge* bridge)
{
    return Factory() ? Factory()(kind, bridge) : nullptr;
}

std::unique_ptr<RestServer> MakeRestServer(RestServerKind kind, RestBridge* bridge)
{
    return std::make_unique<RestServer>(kind, bridge);
}
