// The REST server's routes, the "Host" rule, the root page, the version and
// the stop, through curl against a real server on 127.0.0.1.

#include "net/tests/RestTestSupport.h"

#include "core/AppContext.h"
#include "net/rest/RestBridge.h"

#include <QHostInfo>
#include <QTcpServer>

namespace {

const QString Secret = QStringLiteral("pendant-secret");

// Every kind with a credential that opens every route it may.
void Credentials(RestServer& server)
{
    if (server.kind() == RestServerKind::Pendant) {
        server.setAppAuths(PendantGrant(Secret));
        return;
    }
    server.setAppAuths({ { Secret, { "state", "project", "upload", "project_write" } } });
}

} // namespace

TEST(RestServer, EachKindHasItsRoutesAndAnAbsentRouteIsAnEmpty404)
{
    RestBridge bridge;
    struct Case
    {
        const char* method;
        const char* path;
        bool app, pendant, device; // the route exists on that kind
    };
    const Case cases[] = {
        { "POST", "/api/bind", false, true, false },
        { "POST", "/api/connect", true, false, true },
        { "POST", "/api/file/open", true, false, true },
        { "POST", "/api/_internal/standby", true, false, false },
        { "POST", "/api/file/upload", true, true, true },
        { "GET", "/api/status", true, true, true },
        { "PUT", "/api/status", false, false, false },
        { "POST", "/api/version", false, false, false },
        { "GET", "/api/cuts/abc", false, false, false },
        { "GET", "/api/cuts/1.5", false, false, false },
        { "GET", "/api/nothing", false, false, false },
        { "DELETE", "/api/jog", false, false, false },
    };
    for (RestServerKind kind :
        { RestServerKind::AppApi, RestServerKind::Pendant, RestServerKind::PerDeviceApi }) {
        RunningServer server(kind, &bridge, Credentials);
        for (const Case& c : cases) {
            SCOPED_TRACE(
                QStringLiteral("%1 %2 on kind %3").arg(c.method, c.path).arg(int(kind)).toStdString());
            const bool exists = kind == RestServerKind::AppApi ? c.app
                : kind == RestServerKind::Pendant              ? c.pendant
                                                               : c.device;
            const CurlReply reply = RunCurl(
                { "-X", c.method, "-H", MinuteAuth(Secret), server.url(QString::fromLatin1(c.path)) });
            ASSERT_TRUE(reply.finished);
            if (exists) {
                EXPECT_FALSE(reply.status == 404 && reply.body.isEmpty()) << reply.status;
            } else {
                EXPECT_EQ(reply.status, 404);
                EXPECT_TRUE(reply.body.isEmpty()) << reply.body.toStdString();
            }
        }
    }
}

TEST(RestServer, TheRootPageAnswersEveryMethodWithoutAToken)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::Pendant, &bridge);
    for (const char* method : { "GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS" }) {
        SCOPED_TRACE(method);
        const CurlReply reply = RunCurl({ "-X", method, server.url("/") });
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.header("Content-Type"), "text/html");
        EXPECT_TRUE(reply.body.startsWith("<!DOCTYPE html>"));
    }
}

TEST(RestServer, TheVersionNeedsNoToken)
{
    RestBridge bridge;
    const bool releaseBefore = theApp.releaseMode;
    theApp.releaseMode = true;
    RunningServer server(RestServerKind::AppApi, &bridge);
    const CurlReply reply = RunCurl({ server.url("/api/version") });
    theApp.releaseMode = releaseBefore;
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    EXPECT_EQ(reply.body, R"({"api_version":"1.1","app_version":"1.0.00","product":"quenmark"})");
}

// A web page that renames its own site to 127.0.0.1 sends its own name.
TEST(RestServer, ARequestForAnotherHostIsRefused)
{
    RestBridge bridge;
    const QString machine = QHostInfo::localHostName();
    for (bool network : { false, true }) {
        RunningServer server(RestServerKind::Pendant, &bridge, [network](RestServer& s) {
            Credentials(s);
            s.setNetworkAccess(network);
        });
        const QString port = QString::number(server.port());
        struct Case
        {
            QString host;
            bool allowed;
        };
        const QList<Case> cases {
            { "127.0.0.1:" + port, true },
            { "localhost:" + port, true },
            { "LOCALHOST:" + port, true },
            { "[::1]:" + port, true },
            { "127.0.0.1", true },
            { "127.0.0.1:1", false },
            { "attacker.example:" + port, false },
            { "localhost.attacker.example:" + port, false },
            { "", false },
            { machine + ':' + port, network && !machine.isEmpty() },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, network %2").arg(c.host).arg(network).toStdString());
            const CurlReply reply
                = RunCurl({ "-H", "Host: " + c.host, "-H", MinuteAuth(Secret), server.url("/api/status") });
            if (c.allowed) {
                EXPECT_EQ(reply.status, 200);
            } else {
                EXPECT_EQ(reply.status, 403);
                EXPECT_EQ(reply.body, R"({"error":"Forbidden"})");
            }
        }
    }
}

TEST(RestServer, EveryKindListensOnLoopbackOnlyUnlessAllowedTheNetwork)
{
    RestBridge bridge;
    for (RestServerKind kind :
        { RestServerKind::AppApi, RestServerKind::Pendant, RestServerKind::PerDeviceApi }) {
        for (bool network : { false, true }) {
            SCOPED_TRACE(QStringLiteral("kind %1, network %2").arg(int(kind)).arg(network).toStdString());
            RunningServer server(kind, &bridge, [network](RestServer& s) { s.setNetworkAccess(network); });
            const QHostAddress address = server.call([&] {
                const QList<QTcpServer*> tcp = server->findChildren<QTcpServer*>();
                return tcp.isEmpty() ? QHostAddress() : tcp.first()->serverAddress();
            });
            EXPECT_EQ(
                address, network ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost));
        }
    }
}

TEST(RestServer, AStandbyRequestNeedsTheExactKeyFromThisComputer)
{
    RestBridge bridge;
    const QByteArray key(64, 'a');
    struct Case
    {
        const char* name;
        QStringList headers;
        bool local;
        bool taken;
    };
    const QList<Case> cases {
        { "exact key", { "Authorization: Bearer " + QString::fromLatin1(key) }, true, true },
        { "no header", {}, true, false },
        { "other key", { "Authorization: Bearer " + QString(64, u'b') }, true, false },
        { "key with a space more", { "Authorization: Bearer  " + QString::fromLatin1(key) }, true, false },
        { "other computer", { "Authorization: Bearer " + QString::fromLatin1(key) }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningServer server(RestServerKind::AppApi, &bridge, [&](RestServer& s) {
            s.setStandbyKey(key);
            s.isLocalClient = [local = c.local](const QHostAddress&) { return local; };
        });
        std::atomic<int> requested { 0 };
        QObject::connect(
            server.get(), &RestServer::standbyRequested, server.get(), [&] { ++requested; },
            Qt::DirectConnection);
        QStringList arguments { "-X", "POST" };
        for (const QString& header : c.headers)
            arguments << "-H" << header;
        const CurlReply reply = RunCurl(arguments << server.url("/api/_internal/standby"));
        if (c.taken) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, R"({"status":"ok"})");
        } else {
            EXPECT_EQ(reply.status, 404);
            EXPECT_EQ(reply.body, R"({"error":"Not Found"})");
        }
        EXPECT_EQ(requested.load(), c.taken ? 1 : 0);
    }
    // Without a key of this user nothing opens the route.
    RunningServer keyless(RestServerKind::AppApi, &bridge);
    EXPECT_EQ(RunCurl({ "-X", "POST", "-H", "Authorization: Bearer ", keyless.url("/api/_internal/standby") })
                  .status,
        404);
}

TEST(RestServer, StopWaitsAboutFiveSecondsForAnUploadBeingStored)
{
    RestBridge bridge;
    RunningServer server(RestServerKind::AppApi, &bridge);
    LogCapture log;
    {
        QElapsedTimer clock;
        clock.start();
        server.call([&] { server->close(); });
        EXPECT_LT(clock.elapsed(), 1000);
    }
    RunningServer busy(RestServerKind::AppApi, &bridge);
    RestServer::UploadScope upload(*busy.get());
    QElapsedTimer clock;
    clock.start();
    busy.call([&] { busy->close(); });
    EXPECT_GE(clock.elapsed(), 4900);
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_TRUE(log.contains("RestServer::stop: aborting 1 in-flight upload(s) after 5 s drain timeout"));
    // The port is free again.
    EXPECT_EQ(RunCurl({ "--connect-timeout", "2", busy.url("/api/version") }).status, 0);
}
