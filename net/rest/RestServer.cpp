#include "net/rest/RestServer.h"

#include "app/BuildInfo.h"
#include "core/ResourceBundles.h"
#include "net/rest/RestBridge.h"
#include "net/rest/RestHttpFront.h"
#include "net/rest/RestPendingConnect.h"
#include "net/rest/RestResponses.h"
#include "net/rest/RestTokens.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimerEvent>

namespace {

RestServerFactory& Factory()
{
    static RestServerFactory factory;
    return factory;
}

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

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
    http = new RestHttpFront([this](const QHttpServerRequest& request,
                                 QHttpServerResponder&& responder) { handle(request, std::move(responder)); },
        this);
    isLocalClient = [](const QHostAddress& address) {
        bool mapped = false;
        const QHostAddress v4(address.toIPv4Address(&mapped));
        return address.isLoopback() || (mapped && v4.isLoopback());
    };
    registerRoutes();
}

RestServer::~RestServer()
{
    {
        QMutexLocker lock(&approvalLink->mutex);
        approvalLink->server = nullptr;
    }
    close();
}

void RestServer::setAppAuths(const QList<RestAppGrant>& newGrants)
{
    grants = newGrants;
}

bool RestServer::listen(int port, QString* reason)
{
    auto* tcp = new QTcpServer(this);
    const QHostAddress address
        = networkAllowed ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (port < 0 || port > 65535 || !tcp->listen(address, quint16(port))) {
        if (reason) *reason = tcp->errorString();
        delete tcp;
        return false;
    }
    tcpServer = tcp;
    listenPort = tcp->serverPort();
    http->bind(tcp);
    keepaliveTimerId = startTimer(keepaliveIntervalMs, Qt::CoarseTimer);
    return true;
}

void RestServer::close()
{
    stopping = true;
    if (keepaliveTimerId != 0) {
        killTimer(keepaliveTimerId);
        keepaliveTimerId = 0;
    }
    if (uploadsInFlight.load() > 0) {
        QElapsedTimer waited;
        waited.start();
        while (uploadsInFlight.load() > 0 && waited.elapsed() < 5000)
            QThread::msleep(20);
        if (const int left = uploadsInFlight.load(); left > 0)
            qDebug().noquote() << "RestServer::stop: aborting" << left
                               << "in-flight upload(s) after 5 s drain timeout";
    }
    // The question still open is answered no, so its client is not left waiting.
    finishConnect(false);
    for (EventClient& client : eventClients) {
        if (client.socket && client.socket->state() == QAbstractSocket::ConnectedState) {
            // The last chunk: the client sees the stream end, not a broken connection.
            client.socket->write("0\r\n\r\n");
            client.socket->disconnectFromHost();
        }
    }
    eventClients.clear();
    if (tcpServer) {
        tcpServer->close();
        // Keep-alive connections would otherwise still reach the routes.
        for (QTcpSocket* socket : tcpServer->findChildren<QTcpSocket*>())
            socket->disconnectFromHost();
    }
}

RestServer::UploadScope::UploadScope(RestServer& server)
    : server(server)
{
    server.uploadsInFlight.fetch_add(1);
}

RestServer::UploadScope::~UploadScope()
{
    server.uploadsInFlight.fetch_sub(1);
}

void RestServer::route(const QString& path, Methods methods, Handler handler)
{
    routes.append(Route { path, methods, Gate::None, RestCap::State, std::move(handler), {}, {} });
}

void RestServer::gatedRoute(const QString& path, Methods methods, RestCap cap, Handler handler)
{
    routes.append(Route { path, methods, Gate::Capability, cap, std::move(handler), {}, {} });
}

void RestServer::registerRoutes()
{
    const bool pendant = serverKind == RestServerKind::Pendant;
    const bool appApi = serverKind == RestServerKind::AppApi;

    route(QStringLiteral("/"), Method::AnyKnown, [this](const QHttpServerRequest&) { return rootPage(); });
    routes.append(Route { QStringLiteral("/api/version"), Method::Get, Gate::NetworkOnly, RestCap::State,
        [this](const QHttpServerRequest& request) { return version(request); }, {}, {} });
    if (pendant)
        route(QStringLiteral("/api/bind"), Method::Post,
            [this](const QHttpServerRequest& request) { return bindPendant(request); });
    else
        routes.append(Route { QStringLiteral("/api/connect"), Method::Post, Gate::None, RestCap::State, {},
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                connectApp(request, std::move(responder));
            },
            {} });
    if (appApi)
        route(QStringLiteral("/api/_internal/standby"), Method::Post,
            [this](const QHttpServerRequest& request) { return standby(request); });
    gatedRoute(QStringLiteral("/api/status"), Method::Get, RestCap::State,
        [this](const QHttpServerRequest&) { return JsonResponse(cachedConnection); });
    gatedRoute(QStringLiteral("/api/position"), Method::Get, RestCap::State,
        [this](const QHttpServerRequest&) { return JsonResponse(cachedPosition); });
    registerMachineRoutes();

    gatedRoute(QStringLiteral("/api/file/upload"), Method::Post, RestCap::Upload,
        [this](const QHttpServerRequest& request) { return uploadFile(request, false); });
    if (!pendant)
        gatedRoute(QStringLiteral("/api/file/open"), Method::Post, RestCap::Upload,
            [this](const QHttpServerRequest& request) { return uploadFile(request, true); });
    registerProjectRoutes();
    for (const char* path : { "/api/overlay", "/api/overlay/metadata" })
        gatedRoute(QString::fromLatin1(path), Method::Get, RestCap::Project,
            [this](const QHttpServerRequest&) { return noOverlay(); });

    routes.append(Route { QStringLiteral("/api/events"), Method::Get, Gate::InHandler, RestCap::State, {},
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            openEventStream(request, std::move(responder));
        },
        {} });
    gatedRoute(QStringLiteral("/api/events/poll"), Method::Get, RestCap::State,
        [this](const QHttpServerRequest&) { return pollEvents(); });
}

void RestServer::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    if (!hostAllowed(request)) {
        JsonErrorResponse(QStringLiteral("Forbidden"), Status::Forbidden).write(std::move(responder));
        return;
    }
    const QString path = request.url().path();
    const Method method = request.method();
    for (const Route& candidate : routes) {
        if (!candidate.methods.testFlag(method)) continue;
        if (candidate.indexed) {
            int index = 0;
            const QString prefix = candidate.path + u'/';
            if (!path.startsWith(prefix) || !ParseIndex(path.mid(prefix.size()), index)) continue;
            candidate.indexed(request, index).write(std::move(responder));
            return;
        }
        if (path != candidate.path) continue;
        if (candidate.stream) {
            candidate.stream(request, std::move(responder));
            return;
        }
        if ((candidate.gate == Gate::NetworkOnly || candidate.gate == Gate::Capability)
            && !passesNetworkRule(request)) {
            JsonErrorResponse(QStringLiteral("Unauthorized"), Status::Unauthorized)
                .write(std::move(responder));
            return;
        }
        if (candidate.gate == Gate::Capability && !checkBearer(request, candidate.cap)) {
            JsonErrorResponse(QStringLiteral("Unauthorized"), Status::Unauthorized)
                .write(std::move(responder));
            return;
        }
        candidate.handler(request).write(std::move(responder));
        return;
    }
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

bool RestServer::hostAllowed(const QHttpServerRequest& request) const
{
    const QByteArray host = request.value(QByteArrayLiteral("Host")).trimmed().toLower();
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
    if (!portPart.isEmpty() && portPart != ':' + QByteArray::number(listenPort)) return false;
    if (name == "127.0.0.1" || name == "localhost" || name == "[::1]") return true;
    if (!networkAllowed) return false;
    const QByteArray machine = QHostInfo::localHostName().toLower().toUtf8();
    if (!machine.isEmpty() && (name == machine || name == machine + ".local")) return true;
    QByteArray literal = name;
    if (literal.startsWith('[') && literal.endsWith(']')) literal = literal.mid(1, literal.size() - 2);
    const QHostAddress address(QString::fromLatin1(literal));
    if (address.isNull()) return false;
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    return std::any_of(
        own.cbegin(), own.cend(), [&](const QHostAddress& mine) { return mine.isEqual(address); });
}

QHttpServerResponse RestServer::rootPage() const
{
    QFile page(QString::fromLatin1(RestIndexPage));
    if (!page.open(QIODevice::ReadOnly))
        return QHttpServerResponse(
            QByteArrayLiteral("text/plain"), QByteArrayLiteral("REST UI not available"), Status::NotFound);
    return QHttpServerResponse(QByteArrayLiteral("text/html"), page.readAll());
}

QHttpServerResponse RestServer::version(const QHttpServerRequest&) const
{
    return JsonResponse(QJsonObject {
        { QStringLiteral("api_version"), QStringLiteral("1.1") },
        { QStringLiteral("product"), QStringLiteral("quenmark") },
        { QStringLiteral("app_version"), AppVersionNumber() + BuildLabel(false) },
    });
}

QHttpServerResponse RestServer::standby(const QHttpServerRequest& request)
{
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

std::unique_ptr<RestServer> CreateRestServer(RestServerKind kind, RestBridge* bridge)
{
    return Factory() ? Factory()(kind, bridge) : nullptr;
}

std::unique_ptr<RestServer> MakeRestServer(RestServerKind kind, RestBridge* bridge)
{
    return std::make_unique<RestServer>(kind, bridge);
}
