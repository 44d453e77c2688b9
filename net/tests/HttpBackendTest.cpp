/*
 * Drives HttpBackend against a loopback HTTP server and checks three things: the request that
 * arrives, the signals that report its outcome, and the text that reaches the log. The fixture
 * connects the backend to the server before each of its tests, and the server picks its reply from
 * the request target. Signal spies record the outcomes. Where a count is checked right after a
 * call with no wait between, the signal has to be emitted inside that call.
 */
#include "net/HttpBackend.h"

#include "app/DebugLog.h"

#include "LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

// Target prefixes are tested before the method, so "/session" yields JSON for any method. HEAD
// gets no body, since an HTTP answer to HEAD carries none. The four bytes of "fine" are the size
// the log test expects for a redacted answer.
LoopbackHttpServer::Reply answer(const LoopbackHttpServer::Request& r)
{
    LoopbackHttpServer::Reply reply;
    if (r.target.startsWith("/hold")) {
        // Leaves the request unanswered, which gives the cancel test something still in flight.
        reply.hold = true;
    } else if (r.target.startsWith("/session")) {
        reply.body = R"({"sessionKey": "s3ss10n", "ok": 1})";
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    } else if (r.method != "HEAD") {
        reply.body = "fine";
    }
    return reply;
}

class HttpBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConnectionSettings settings;
        settings.resolvedBaseUrl = QString::fromLatin1(server.baseUrl());
        // The spy has to exist before connectToServer, because the signal is expected by the time
        // that call returns. A failed assertion here makes gtest skip the test body.
        QSignalSpy connected(&backend, &ITransportBackend::connected);
        backend.connectToServer(settings);
        ASSERT_EQ(connected.size(), 1);
    }

    RequestContext context(const QString& id, const QString& method, const QString& path) const
    {
        RequestContext ctx;
        ctx.requestId = id;
        ctx.method = method;
        ctx.url = QString::fromLatin1(server.baseUrl()) + path;
        return ctx;
    }

    // Members are destroyed in reverse order, so the backend goes first, while the server it talks
    // to still exists.
    LoopbackHttpServer server { answer };
    HttpBackend backend;
};

} // namespace

TEST_F(HttpBackendTest, MethodsBodiesAndContentTypes)
{
    struct Row
    {
        const char* method;
        QByteArray body;
        const char* contentType;
        const char* sentAs;
        const char* sentType; // empty: no Content-Type header
    };
    // TRACE is the one method expected to go out as another, GET. A body without a stated type is
    // sent as application/json for POST and PATCH, but DELETE sends its body with no type, and a
    // stated type is kept, as in the PUT row.
    const Row rows[] = {
        { "GET", "", "", "GET", "" },
        { "TRACE", "", "", "GET", "" },
        { "POST", "", "", "POST", "" },
        { "POST", "{}", "", "POST", "application/json" },
        { "PUT", "a=1", "application/x-www-form-urlencoded", "PUT", "application/x-www-form-urlencoded" },
        { "PATCH", "{}", "", "PATCH", "application/json" },
        { "DELETE", "", "", "DELETE", "" },
        { "DELETE", "{}", "", "DELETE", "" },
        { "OPTIONS", "", "", "OPTIONS", "" },
        { "HEAD", "", "", "HEAD", "" },
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " body=" + row.body.toStdString());
        // A new spy for each row keeps at(0) pointing at this row's answer.
        QSignalSpy answered(&backend, &ITransportBackend::responseReceived);
        RequestContext ctx
            = context(QString::number(n), QString::fromLatin1(row.method), QStringLiteral("/m"));
        ctx.body = row.body;
        ctx.contentType = QString::fromLatin1(row.contentType);
        backend.send(ctx);
        ASSERT_TRUE(answered.wait(3000));
        // The server's list grows over the whole test, so the count awaited is cumulative: 1 for
        // the first row, 10 for the last. The last entry is then this row's request.
        ASSERT_TRUE(server.waitForRequests(++n, 0));
        const LoopbackHttpServer::Request got = server.requests().constLast();
        EXPECT_EQ(got.method, QByteArray(row.sentAs));
        EXPECT_EQ(got.headers.value("content-type"), QByteArray(row.sentType));
        EXPECT_EQ(got.body, row.body);
        EXPECT_EQ(answered.at(0).at(1).value<RawResponse>().statusCode, 200);
    }
}

TEST_F(HttpBackendTest, BodilessRequestIsOutAtOnceWithoutCounts)
{
    std::atomic<float> uploadProgress { 0.0f };
    std::atomic<qint64> bytesSent { 0 };
    std::atomic<bool> uploadDone { false };
    std::atomic<qint64> uploadDoneAtMs { 0 };
    RequestContext ctx = context(QStringLiteral("g"), QStringLiteral("GET"), QStringLiteral("/m"));
    // The backend reports through pointers to the caller's atomics, so these must outlive the
    // request.
    ctx.uploadProgress = &uploadProgress;
    ctx.bytesSent = &bytesSent;
    ctx.uploadDone = &uploadDone;
    ctx.uploadDoneAtMs = &uploadDoneAtMs;
    QSignalSpy uploaded(&backend, &ITransportBackend::uploadCompleted);
    QSignalSpy answered(&backend, &ITransportBackend::responseReceived);
    backend.send(ctx);
    // Checked before events run again: with no body to write, send() itself reports the upload as
    // done.
    EXPECT_EQ(uploaded.size(), 1);
    EXPECT_TRUE(uploadDone.load());
    EXPECT_GT(uploadDoneAtMs.load(), 0);
    ASSERT_TRUE(answered.wait(3000));
    // Even after the answer, completion is shown by the flag and time alone; the byte count and
    // progress stay at zero.
    EXPECT_EQ(bytesSent.load(), 0);
    EXPECT_EQ(uploadProgress.load(), 0.0f);
}

TEST_F(HttpBackendTest, CancelReportsOnceAndOnlyForARequestInFlight)
{
    QSignalSpy failed(&backend, &ITransportBackend::requestFailed);
    QSignalSpy answered(&backend, &ITransportBackend::responseReceived);
    backend.cancel(QStringLiteral("unknown"));
    EXPECT_EQ(failed.size(), 0);

    backend.send(context(QStringLiteral("h"), QStringLiteral("GET"), QStringLiteral("/hold")));
    // The request goes out on this thread's events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() >= 1; }, 10000));
    backend.cancel(QStringLiteral("h"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), "Cancelled");
    backend.cancel(QStringLiteral("h"));
    // Runs events for a while so that a late second failure, or an answer, would be counted.
    QTest::qWait(100);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(answered.size(), 0);
}

TEST(HttpBackend, NotConnectedUntilABaseUrlIsGiven)
{
    HttpBackend backend;
    QSignalSpy failed(&backend, &ITransportBackend::requestFailed);
    QSignalSpy error(&backend, &ITransportBackend::connectionError);
    RequestContext ctx;
    ctx.requestId = QStringLiteral("x");
    ctx.method = QStringLiteral("GET");
    // The URL is complete in itself, yet the send is refused: what counts is whether the backend
    // was connected.
    ctx.url = QStringLiteral("http://127.0.0.1:1/");
    backend.send(ctx);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(1).toString(), "Not connected");
    backend.connectToServer(ConnectionSettings());
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error.at(0).at(0).toString(), "Empty base URL after template resolution");
    EXPECT_FALSE(backend.isConnected());
}

namespace {

// A Qt message handler is a plain function and can't capture, so it reaches the test's list
// through this pointer. Null drops the message.
QStringList* capturedLines = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines) capturedLines->append(message);
}

} // namespace

// Credentials stay out of the traffic log: a redacted request and its answer
// show only sizes, secret-looking headers and body members are masked.
TEST_F(HttpBackendTest, TrafficLogKeepsCredentialsOut)
{
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const bool wasOn = DebugLogEnabled.exchange(true);
    backend.logAsText = true;

    std::atomic<bool> uploadDone { false };
    RequestContext login
        = context(QStringLiteral("login1"), QStringLiteral("POST"), QStringLiteral("/login"));
    // These are 24 bytes, the size the redacted log line must show in place of the text.
    login.body = "user=me&password=hunter2";
    login.contentType = QStringLiteral("application/x-www-form-urlencoded");
    login.uploadDone = &uploadDone;
    login.redactLog = true;
    // Not marked for redaction, so its answer is logged in full, while the key in the query and
    // the Authorization header must still be masked.
    RequestContext poll
        = context(QStringLiteral("poll1"), QStringLiteral("GET"), QStringLiteral("/state?sessionKey=k3y"));
    poll.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer t0ken"));
    RequestContext session
        = context(QStringLiteral("session1"), QStringLiteral("POST"), QStringLiteral("/session"));
    session.body = R"({"user": "me", "auth": {"password": "pw0rd", "mode": "plain"}})";
    std::atomic<bool> sessionUploaded { false };
    session.uploadDone = &sessionUploaded;
    QSignalSpy answered(&backend, &ITransportBackend::responseReceived);
    backend.send(login);
    backend.send(poll);
    backend.send(session);
    // Answers are logged too, so all three must be in before the handler is taken out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 3; }, 3000));

    DebugLogEnabled.store(wasOn);
    qInstallMessageHandler(previous);
    // Cleared last, once the handler that uses it is no longer installed; the list is local to
    // this test.
    capturedLines = nullptr;

    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QLatin1String("hunter2"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("t0ken"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("k3y"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("O:#login1 [redacted"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("Authorization: ***"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("I:#login1 [redacted 4 bytes]"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("O:#login1 [redacted 24 bytes]"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("pw0rd"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QLatin1String("s3ss10n"))) << all.toStdString();
    // The body was sent with a space after the colon; the log holds it as compact JSON, with
    // members that aren't secret left readable.
    EXPECT_TRUE(all.contains(QLatin1String(R"("mode":"plain")"))) << all.toStdString();
    // The log shows at most six characters of the id here: "session1" becomes "sessio", while
    // "login1" fits whole. Members come out sorted by name, so "ok" precedes "sessionKey" although
    // the server sent them the other way round.
    EXPECT_TRUE(all.contains(QLatin1String(R"(I:#sessio {"ok":1,"sessionKey":"***"})"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("I:#poll1 fine"))) << all.toStdString();
}
