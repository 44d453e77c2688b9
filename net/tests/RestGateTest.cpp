// The gate through curl: which authorizations open which routes, on this
// computer and from others.

#include "net/tests/RestTestSupport.h"

#include "net/rest/RestBridge.h"

namespace {

// curl takes a header as two arguments, the option and its text. Returning both lets a case with
// no header use an empty list.
QStringList Header(const QString& header)
{
    return { QStringLiteral("-H"), header };
}

// Shared by two tests. Each has a server of its own, so the use in one is not a replay in the
// other.
const QByteArray Nonce = "0123456789abcdef0123";

} // namespace

// A caller must not learn from the reply why it was refused: a malformed header, an unknown
// secret, an old token and a missing capability all give the same status and body.
TEST(RestGate, EveryWrongAuthorizationLooksTheSame)
{
    RestBridge bridge;
    const QString secret = QStringLiteral("app-secret");
    const QString token = QString::fromLatin1(RestMinuteToken(secret, QDateTime::currentSecsSinceEpoch()));
    RunningServer server(RestServerKind::AppApi, &bridge, [&](RestServer& s) {
        // The grant that fits is the second in the list, so a valid token is found only if the
        // search goes on past the first.
        s.setAppAuths({ { QStringLiteral("other-secret"), { "project" } }, { secret, { "state" } } });
    });
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool passes;
    };
    // "Authorization;" is how curl sends a header with an empty value. Header names ignore case,
    // but the scheme must be exactly "Bearer" with one space after it. A token 121 seconds old
    // lies at least two minutes back, whatever the second at which the test runs.
    const QList<Case> cases {
        { "valid", Header("Authorization: Bearer " + token), true },
        { "header name in lower case", Header("authorization: Bearer " + token), true },
        { "no header", {}, false },
        { "empty header", Header("Authorization;"), false },
        { "lower-case scheme", Header("Authorization: bearer " + token), false },
        { "no space", Header("Authorization: Bearer" + token), false },
        { "two spaces", Header("Authorization: Bearer  " + token), false },
        { "other scheme", Header("Authorization: Basic " + token), false },
        { "another secret's token", Header(MinuteAuth("unknown-secret")), false },
        { "token two minutes old", Header(MinuteAuth(secret, QDateTime::currentSecsSinceEpoch() - 121)),
            false },
        { "grant without the capability", Header(MinuteAuth("other-secret")), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurlReply reply = RunCurl(QStringList(c.arguments) << server.url("/api/status"));
        if (c.passes) {
            EXPECT_EQ(reply.status, 200);
            EXPECT_EQ(reply.body, "{}");
        } else {
            EXPECT_EQ(reply.status, 401);
            EXPECT_EQ(reply.body, R"({"error":"Unauthorized"})");
        }
    }
    // Each grant is judged by its own capabilities.
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth("other-secret"), server.url("/api/project") }).status, 200);
    // The counterpart to the request above: this secret may read the state but not the project.
    // Capabilities are not pooled over the grants.
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(secret), server.url("/api/project") }).status, 401);
}

// The pendant's grant covers state, jogging and uploads, while whatever would reveal the project
// is refused, reading and writing alike.
TEST(RestGate, APendantTokenDrivesTheMachineButNeverSeesTheProject)
{
    RestBridge bridge;
    const QString secret = QStringLiteral("pendant");
    RunningServer server(
        RestServerKind::Pendant, &bridge, [&](RestServer& s) { s.setAppAuths(PendantGrant(secret)); });
    struct Case
    {
        const char* method;
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        { "GET", "/api/status", true },
        { "GET", "/api/events/poll", true },
        { "POST", "/api/jog/stop", true },
        { "POST", "/api/file/upload", true },
        { "GET", "/api/project", false },
        { "GET", "/api/layers", false },
        { "GET", "/api/cuts", false },
        { "GET", "/api/cuts/0", false },
        { "POST", "/api/cuts/0", false },
        { "GET", "/api/overlay", false },
        { "GET", "/api/overlay/metadata", false },
        { "GET", "/api/material-library", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CurlReply reply = RunCurl({ "-X", c.method, "-H", MinuteAuth(secret), server.url(c.path) });
        // An allowed route just has to get past the gate. The upload without a body, for instance,
        // may still be answered with 400, which is no concern of this test.
        if (c.allowed)
            EXPECT_NE(reply.status, 401);
        else
            EXPECT_EQ(reply.status, 401);
    }
    // An unpaired pendant server opens nothing, "state" included.
    RunningServer unpaired(RestServerKind::Pendant, &bridge);
    // No grants were set on this server, so there is nothing a token could match.
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(QString()), unpaired.url("/api/status") }).status, 401);
}

// Control depends on the kind of server and not on the grant alone, so both kinds made for
// applications are tried with every capability named.
TEST(RestGate, NoApplicationDrivesTheMachine)
{
    RestBridge bridge;
    const QString secret = QStringLiteral("app");
    // Method and path are kept in one text and split at the space below. A new route that moves
    // the machine belongs in this list.
    const QStringList controlRoutes { "POST /api/jog", "POST /api/jog/stop", "PUT /api/jog/settings",
        "POST /api/home", "POST /api/zero", "PUT /api/zero/edit", "POST /api/goto", "POST /api/goto/saved/go",
        "POST /api/goto/saved/add", "POST /api/spindle/toggle", "PUT /api/spindle/speed",
        "POST /api/coolant/toggle", "POST /api/vacuum/toggle", "POST /api/aux/stop",
        "POST /api/override/speed", "POST /api/override/power", "PUT /api/units", "POST /api/job/start",
        "POST /api/job/pause", "POST /api/job/stop" };
    for (RestServerKind kind : { RestServerKind::AppApi, RestServerKind::PerDeviceApi }) {
        // Even a grant that names "control" does not open the routes.
        RunningServer server(kind, &bridge, [&](RestServer& s) {
            s.setAppAuths({ { secret, { "state", "control", "project", "upload", "project_write" } } });
        });
        for (const QString& route : controlRoutes) {
            SCOPED_TRACE(route.toStdString());
            const QStringList parts = route.split(u' ');
            EXPECT_EQ(
                RunCurl({ "-X", parts[0], "-H", MinuteAuth(secret), server.url(parts[1]) }).status, 401);
        }
        // The status alone would not show whether a command had slipped through. Both queues of
        // the bridge must still be empty after all the refusals.
        EXPECT_EQ(bridge.queuedCommands() + bridge.queuedSimpleCommands(), 0);
    }
}

// A minute token can be used repeatedly while it lasts, so from another computer it is not
// accepted. A one-time token is bound to a time, a nonce, a method and a path.
TEST(RestGate, OtherComputersNeedOneTimeTokensThatWorkOnce)
{
    RestBridge bridge;
    const QString secret = QStringLiteral("pendant");
    RunningServer server(RestServerKind::Pendant, &bridge, [&](RestServer& s) {
        s.setAppAuths(PendantGrant(secret));
        s.setNetworkAccess(true);
        // curl runs on this computer, so the server is told to regard every client as a remote
        // one.
        s.isLocalClient = [](const QHostAddress&) { return false; };
    });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The secret is fixed, so each case varies just the time, the nonce, the method or the path.
    const auto oneTime
        = [&](qint64 at, const QByteArray& nonce, const QByteArray& method, const QByteArray& path) {
              return "Authorization: Bearer "
                  + QString::fromLatin1(MakeRestOneTimeToken(secret, at, nonce, method, path));
          };
    // The same form of token opens this route for a local client, so the refusal is due to where
    // the caller is.
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(secret), server.url("/api/status") }).status, 401);

    const QString fresh = oneTime(now, Nonce, "GET", "/api/status");
    EXPECT_EQ(RunCurl({ "-H", fresh, server.url("/api/status") }).status, 200);
    EXPECT_EQ(RunCurl({ "-H", fresh, server.url("/api/status") }).status, 401); // replayed

    struct Case
    {
        const char* name;
        QString header;
        bool passes;
    };
    // Each case has a nonce of its own, so a refusal cannot be due to a replay. The ages count
    // from the start of the test and grow while it runs: 55 seconds leaves room for that below the
    // limit of a minute, and 61 can only get older.
    const QList<Case> cases {
        { "other nonce", oneTime(now, "00000000000000000001", "GET", "/api/status"), true },
        { "made for another path", oneTime(now, "00000000000000000002", "GET", "/api/position"), false },
        { "made for another method", oneTime(now, "00000000000000000003", "POST", "/api/status"), false },
        { "61 s old", oneTime(now - 61, "00000000000000000004", "GET", "/api/status"), false },
        { "55 s old", oneTime(now - 55, "00000000000000000005", "GET", "/api/status"), true },
        { "55 s ahead", oneTime(now + 55, "00000000000000000006", "GET", "/api/status"), true },
        { "another secret's",
            "Authorization: Bearer "
                + QString::fromLatin1(
                    MakeRestOneTimeToken("x", now, "00000000000000000007", "GET", "/api/status")),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCurl({ "-H", c.header, server.url("/api/status") }).status, c.passes ? 200 : 401);
    }

    // With the network flag off another computer gets nothing at all.
    RunningServer closed(RestServerKind::PerDeviceApi, &bridge, [&](RestServer& s) {
        // The grant is in order and the token below is fresh and made for this request. What
        // differs from the server above is that setNetworkAccess is not called.
        s.setAppAuths({ { secret, { "state" } } });
        s.isLocalClient = [](const QHostAddress&) { return false; };
    });
    EXPECT_EQ(RunCurl({ "-H", oneTime(now, "00000000000000000008", "GET", "/api/status"),
                          closed.url("/api/status") })
                  .status,
        401);
    EXPECT_EQ(RunCurl({ closed.url("/api/version") }).status, 401);
}

// For a local client both forms are valid, but each keeps its own rule: the one-time token fails
// on its second use, the minute token works again.
TEST(RestGate, AClientOnThisComputerMayUseEitherForm)
{
    RestBridge bridge;
    const QString secret = QStringLiteral("app");
    RunningServer server(RestServerKind::AppApi, &bridge, [&](RestServer& s) {
        // isLocalClient is left alone here, so the server judges curl's connection by its own
        // rule.
        s.setAppAuths({ { secret, { "state" } } });
    });
    const QString oneTime = "Authorization: Bearer "
        + QString::fromLatin1(
            MakeRestOneTimeToken(secret, QDateTime::currentSecsSinceEpoch(), Nonce, "GET", "/api/status"));
    EXPECT_EQ(RunCurl({ "-H", oneTime, server.url("/api/status") }).status, 200);
    EXPECT_EQ(RunCurl({ "-H", oneTime, server.url("/api/status") }).status, 401);
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(secret), server.url("/api/status") }).status, 200);
    EXPECT_EQ(RunCurl({ "-H", MinuteAuth(secret), server.url("/api/status") }).status, 200);
}
