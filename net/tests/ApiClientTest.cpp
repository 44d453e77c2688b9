#include "net/ApiClient.h"
#include "net/ApiError.h"

#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace WebAPI;

namespace {

// A small device: a state poll with extraction, a slow command, a JSON post
// and an upload; the command queue yields to the stop queue.
const char* const kDescriptor = R"({
  "connection": {"base_url": "{scheme}://{host}:{port}", "transport": "http",
                 "default_headers": {"Authorization": "Bearer {token}"}},
  "queues": {"cmd": {"max_concurrency": 1, "waits_for": ["stop"]}, "stop": {"max_concurrency": 4}},
  "policies": {
    "query": {"queue": "cmd", "merge_with": "inflight"},
    "slow": {"queue": "cmd", "request_timeout_ms": 2000, "response_timeout_ms": 300},
    "urgent": {"queue": "stop", "max_concurrency": 0},
    "small": {"queue": "stop", "max_transfer_size": 100},
    "patient": {"queue": "cmd", "request_timeout_ms": 0, "response_timeout_ms": 0},
    "upload": {"queue": "stop", "request_timeout_ms": 300, "response_timeout_ms": 5000}
  },
  "endpoints": {
    "state": {"policy": "query", "url": "/state",
              "response": {"type": "json", "extract": [
                {"name": "code", "path": "machine.state", "lacuna": -1},
                {"name": "name", "path": "machine.state", "value_map": {"2": "idle", "default": "busy"}}]}},
    "wait": {"policy": "slow", "url": "/hold"},
    "move": {"policy": "urgent", "method": "POST", "url": "/move", "response": {"type": "text"}},
    "big": {"policy": "small", "url": "/big"},
    "missing": {"policy": "urgent", "url": "/missing", "response": {"type": "json"}},
    "partial": {"policy": "urgent", "url": "/partial"},
    "moved": {"policy": "urgent", "url": "/old"},
    "stall": {"policy": "urgent", "url": "/hold", "stall_timeout_ms": 200},
    "forever": {"policy": "patient", "url": "/hold", "stall_timeout_ms": 0},
    "push": {"policy": "upload", "method": "POST", "url": "/push", "stall_timeout_ms": 0}
  }
})";

LoopbackHttpServer::Reply answer(const LoopbackHttpServer::Request& r)
{
    LoopbackHttpServer::Reply reply;
    const QByteArray path = r.target.split('?').value(0);
    if (path == "/state") {
        reply.body = R"({"machine": {"state": 2}})";
        reply.delayMs = 200;
    } else if (path == "/hold") {
        reply.hold = true;
    } else if (path == "/move") {
        reply.body = "moved " + r.body;
    } else if (path == "/big") {
        reply.body = QByteArray(150, 'b');
    } else if (path == "/partial") {
        reply.body = QByteArray(10, 'p');
        reply.announcedLength = 100;
    } else if (path == "/old") {
        reply.status = 302;
        reply.reason = "Found";
        reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/state")));
    } else {
        reply.status = 404;
        reply.reason = "Not Found";
        reply.body = R"({"error": "no"})";
    }
    return reply;
}

class ApiClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("device.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDescriptor);
        f.close();
        client = std::make_unique<ApiClient>();
        client->setLogFlag(1);
        ASSERT_TRUE(client->loadDescriptor(path));
    }

    void connectClient()
    {
        QSignalSpy spy(client.get(), &ApiClient::connected);
        client->connectToServer(
            { { "scheme", "http" }, { "host", "127.0.0.1" }, { "port", QString::number(server.port()) } });
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_TRUE(client->isConnected());
    }

    static std::string failure(const RequestHandle& h)
    {
        try {
            h.resultFuture().get();
        } catch (const ApiError& e) {
            return e.message.toStdString();
        }
        return std::string();
    }

    LoopbackHttpServer server { answer };
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ApiClient> client;
};

} // namespace

TEST_F(ApiClientTest, CallExtractsValuesAndWaitsOnTheCallersThread)
{
    connectClient();
    client->setDefaultParams({ { "token", "s3cret" } });
    const RequestHandle h = client->call("state");
    EXPECT_FALSE(h.isFinished());
    EXPECT_EQ(h.endpointName(), "state");
    ASSERT_TRUE(h.waitFor(10000));
    EXPECT_TRUE(h.isFinished());
    EXPECT_TRUE(h.succeeded());
    EXPECT_FALSE(h.failed());
    EXPECT_EQ(h.value("code").toInt(), 2);
    EXPECT_EQ(h.value("name"), QVariant("idle"));
    EXPECT_EQ(h.value("absent", 9), QVariant(9));
    EXPECT_EQ(h.response().httpStatus, 200);
    EXPECT_TRUE(h.isUploadDone());
    EXPECT_GE(h.totalTimeMs(), h.responseTimeMs());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer s3cret");
    // GET parameters, the defaults among them, travel in the query.
    EXPECT_EQ(server.requests()[0].target, "/state?token=s3cret");

    // A POST without a body template sends its parameters as JSON; a call's
    // parameter wins over a default of the same name.
    const RequestHandle m = client->call("move", { { "x", 1 }, { "token", "t2" } });
    ASSERT_TRUE(m.wait());
    EXPECT_EQ(m.value("_text").toString(), R"(moved {"token":"t2","x":1})");
    EXPECT_TRUE(m.isUploadDone());
    EXPECT_EQ(m.bytesSent(), 20); // kept after the reply finished
    EXPECT_FLOAT_EQ(m.uploadProgress(), 100.0f);
    EXPECT_EQ(server.requests().last().headers.value("content-type"), "application/json");

    // An error status is an answer, not a failure.
    const RequestHandle nf = client->call("missing");
    ASSERT_TRUE(nf.wait());
    EXPECT_EQ(nf.response().httpStatus, 404);
    EXPECT_EQ(nf.value("_httpStatus").toInt(), 404);
}

TEST_F(ApiClientTest, FailuresArriveThroughTheFuture)
{
    connectClient();
    // Unknown endpoints complete with an error text and no values.
    QSignalSpy finished(client.get(), &ApiClient::requestFinished);
    const RequestHandle unknown = client->call("nope");
    ASSERT_TRUE(unknown.waitFor(10000));
    EXPECT_EQ(unknown.response().error, "Unknown endpoint: nope");
    EXPECT_TRUE(finished.wait(10000));

    // The response phase times out after 300 ms.
    QElapsedTimer t;
    t.start();
    const RequestHandle slow = client->call("wait");
    EXPECT_FALSE(slow.wait());
    while (!slow.isFinished() && t.elapsed() < 15000)
        slow.waitFor(50);
    EXPECT_TRUE(slow.failed());
    EXPECT_EQ(failure(slow), "Response timeout after 300 ms");
    // Its own time-out ended it, not a later one.
    EXPECT_LT(t.elapsed(), 10000);

    const RequestHandle big = client->call("big");
    big.waitFor(10000);
    EXPECT_TRUE(big.failed());
    EXPECT_EQ(failure(big), "Download aborted: transfer size limit exceeded");
}

TEST_F(ApiClientTest, TransportOutcomesOfBrokenAnswers)
{
    connectClient();
    const RequestHandle partial = client->call("partial");
    const RequestHandle stall = client->call("stall");
    const RequestHandle moved = client->call("moved");
    partial.waitFor(10000);
    EXPECT_EQ(failure(partial), "Incomplete response: received 10 bytes of 100 (HTTP 200)");
    // Redirects are not followed unless the descriptor allows them.
    ASSERT_TRUE(moved.waitFor(10000));
    EXPECT_EQ(moved.response().httpStatus, 302);
    stall.waitFor(10000);
    EXPECT_EQ(failure(stall), "Network stall timeout (no data transfer)");
}

TEST_F(ApiClientTest, CancelBeforeAndAfterTheEngineSawTheCall)
{
    // Before the first connect the engine still lives in this thread, so it
    // sees the call only when the event loop runs: no id is assigned yet.
    const RequestHandle early = client->call("wait");
    early.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return early.isFinished(); }, 10000));
    EXPECT_EQ(failure(early), "Cancelled before dispatch");

    connectClient();

    const RequestHandle late = client->call("wait");
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    late.cancel();
    late.waitFor(10000);
    EXPECT_TRUE(late.failed());
    EXPECT_EQ(failure(late), "Cancelled by caller");
}

TEST_F(ApiClientTest, ShutdownFailsOpenRequestsAndRefusesNewOnes)
{
    connectClient();
    const RequestHandle open = client->call("wait");
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    client->shutdown();
    EXPECT_TRUE(open.isFinished());
    EXPECT_EQ(failure(open), "Connection closed");
    client->shutdown(); // a second time does nothing

    const RequestHandle refused = client->call("state");
    EXPECT_TRUE(refused.isFinished());
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(failure(refused), "Client is shut down");
    EXPECT_EQ(refused.totalTimeMs(), 0);
    EXPECT_FALSE(client->loadDescriptor(path));
}

TEST_F(ApiClientTest, QueuedRequestsAreTimedOnlyOnceSent)
{
    connectClient();
    QElapsedTimer t;
    t.start();
    const RequestHandle first = client->call("wait");
    const RequestHandle second = client->call("wait");
    const RequestHandle third = client->call("forever");
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    // Not sent yet and both time-outs off: the wait is the 100 ms minimum.
    QElapsedTimer w;
    w.start();
    EXPECT_FALSE(third.wait());
    EXPECT_GE(w.elapsed(), 90);
    // Not until it is sent, which is past 550 ms.
    EXPECT_LT(w.elapsed(), 500);

    first.waitFor(10000);
    EXPECT_EQ(failure(first), "Response timeout after 300 ms");
    // The second waited its turn, then had its own 300 ms.
    second.waitFor(10000);
    EXPECT_EQ(failure(second), "Response timeout after 300 ms");
    EXPECT_GE(t.elapsed(), 550);
    EXPECT_GE(second.queueTimeMs(), 250);

    // Sent, with no time-out at all: it stays open.
    ASSERT_TRUE(server.waitForRequests(3, 10000));
    EXPECT_FALSE(third.waitFor(500));
    EXPECT_FALSE(third.isFinished());
    EXPECT_GT(third.queueTimeMs(), 0);
}

TEST_F(ApiClientTest, UploadThatNeverCompletesFailsInTheRequestPhase)
{
    // A peer that never reads: the kernel accepts the link and its buffers
    // fill, so the body cannot all go out.
    QTcpServer sink;
    ASSERT_TRUE(sink.listen(QHostAddress::LocalHost));
    ApiClient stuck;
    ASSERT_TRUE(stuck.loadDescriptor(path));
    QSignalSpy up(&stuck, &ApiClient::connected);
    stuck.connectToServer(
        { { "scheme", "http" }, { "host", "127.0.0.1" }, { "port", QString::number(sink.serverPort()) } });
    ASSERT_TRUE(up.wait(10000));
    const RequestHandle h = stuck.call("push", {}, QByteArray(64 << 20, 'x'));
    h.waitFor(5000);
    ASSERT_TRUE(h.failed());
    EXPECT_EQ(failure(h), "Request timeout after 300 ms");
    EXPECT_FALSE(h.isUploadDone());
}

TEST_F(ApiClientTest, DisconnectFailsQueuedAndSentRequestsAndFreesTheQueue)
{
    connectClient();
    const RequestHandle sent = client->call("forever");
    const RequestHandle queued = client->call("forever");
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    QSignalSpy gone(client.get(), &ApiClient::disconnected);
    client->requestDisconnect();
    ASSERT_TRUE(gone.wait(10000));
    for (const RequestHandle& h : { sent, queued }) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.isFinished(); }, 10000));
        EXPECT_EQ(failure(h), "Connection closed");
    }
    EXPECT_EQ(server.requests().size(), 1);

    // Nothing of the old flight holds the queue back after reconnecting.
    connectClient();
    const RequestHandle again = client->call("state");
    ASSERT_TRUE(again.waitFor(10000));
    EXPECT_EQ(again.value("code"), QVariant(2));
}

TEST_F(ApiClientTest, MergedPollSharesTheFirstAnswer)
{
    connectClient();
    QSignalSpy finished(client.get(), &ApiClient::requestFinished);
    const RequestHandle first = client->call("state");
    const RequestHandle second = client->call("state", { { "other", 1 } });
    ASSERT_TRUE(second.waitFor(10000));
    EXPECT_TRUE(first.succeeded());
    EXPECT_EQ(second.value("name"), QVariant("idle"));
    second.cancel(); // a follower never cancels the request it shares
    EXPECT_TRUE(second.succeeded());
    EXPECT_EQ(server.requests().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
}

TEST_F(ApiClientTest, CallBeforeConnectFailsAsNotConnected)
{
    const RequestHandle h = client->call("move");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.isFinished(); }, 10000));
    EXPECT_EQ(failure(h), "Transport not connected");
}

TEST(RequestHandle, EmptyHandleIsSafe)
{
    const RequestHandle h;
    EXPECT_TRUE(h.isFinished());
    EXPECT_FALSE(h.succeeded());
    EXPECT_FALSE(h.failed());
    EXPECT_TRUE(h.isUploadDone());
    EXPECT_EQ(h.value("x", 5), QVariant(5));
    EXPECT_FALSE(h.wait());
    EXPECT_FALSE(h.waitFor(10));
    h.cancel();
    EXPECT_FALSE(h.resultFuture().valid());
}

TEST(ApiClient, NeverConnectedClientShutsDownAtOnce)
{
    ApiClient client;
    client.shutdown();
    EXPECT_TRUE(client.isShutDown());
    EXPECT_TRUE(client.call("x").failed());
}
