#include "net/Core_Downloader.h"
#include "net/Core_NetworkRequest.h"

#include "LoopbackHttpServer.h"
#include "UntrustedTlsServer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

Reply canned(const Request& r)
{
    Reply reply;
    const QByteArray path = r.target;
    if (path == "/empty") {
        reply.status = 204;
        reply.reason = "No Content";
    } else if (path == "/missing") {
        reply.status = 404;
        reply.reason = "Not Found";
        reply.body = "no such page";
    } else if (path == "/v3") {
        reply.headers.append(qMakePair(QByteArray("X-API-Version"), QByteArray("3")));
        reply.body = "three";
    } else if (path == "/beta") {
        reply.headers.append(qMakePair(QByteArray("X-API-Version"), QByteArray("beta")));
        reply.body = "beta";
    } else if (path == "/moved") {
        reply.status = 302;
        reply.reason = "Found";
        reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/v3")));
    } else if (path == "/ping" || path == "/pong") {
        reply.status = 302;
        reply.reason = "Found";
        reply.headers.append(
            qMakePair(QByteArray("Location"), QByteArray(path == "/ping" ? "/pong" : "/ping")));
    } else if (path == "/cut") {
        reply.headers.append(qMakePair(QByteArray("X-API-Version"), QByteArray("3")));
        reply.body = QByteArray(33, 'c');
        reply.announcedLength = 100;
    } else if (path == "/cut-chunks") {
        reply.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
    } else if (path == "/bad-chunks") {
        reply.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n";
    } else if (path == "/bare") {
        reply.status = 302;
        reply.reason = "Found";
    } else {
        reply.body = "hello " + r.body;
    }
    return reply;
}

// Runs until requestComplete and records the order of the two signals.
struct RequestRun
{
    explicit RequestRun(Core_NetworkRequest& request)
    {
        QObject::connect(&request, &Core_NetworkRequest::requestError, [this](QNetworkReply::NetworkError e) {
            order += 'e';
            error = e;
        });
        QObject::connect(&request, &Core_NetworkRequest::requestComplete, [this](int s) {
            order += 'c';
            status = s;
        });
    }
    bool wait(Core_NetworkRequest& request)
    {
        QSignalSpy done(&request, &Core_NetworkRequest::requestComplete);
        return done.wait(10000);
    }
    QByteArray order;
    int status = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// A finished reply handed in directly, for addresses the loopback server cannot serve.
class CannedReply : public QNetworkReply
{
public:
    CannedReply(const QUrl& url, int status, const QUrl& location)
    {
        setUrl(url);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, location);
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override { }
    void finish() { emit finished(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class NetworkRequestTest : public ::testing::Test
{
protected:
    QString url(const char* path) const
    {
        return QString::fromLatin1(server.baseUrl()) + QLatin1String(path);
    }
    LoopbackHttpServer server { canned };
};

} // namespace

// The status, text and version each answer gives. One whose framing broke
// after its head is no answer: an error, then status 0, nothing of it taken
// (not even its head's version), and the reason in errorText.
TEST_F(NetworkRequestTest, StatusTextAndApiVersion)
{
    struct Row
    {
        const char* path;
        int status;
        const char* order;
        QString text;
        int apiVersion;
        const char* why = nullptr; // errorText, where it matters
    };
    const Row rows[] = {
        { "/plain", 200, "c", QStringLiteral("hello "), 0, "" },
        { "/empty", 204, "c", QString(), 0 },
        { "/missing", 404, "ec", QString(), 0 },
        { "/v3", 200, "c", QStringLiteral("three"), 3 },
        { "/beta", 200, "c", QStringLiteral("beta"), 0 },
        { "/moved", 200, "c", QStringLiteral("three"), 3 },
        { "/bare", 302, "c", QString(), 0 },
        { "/cut", 0, "ec", QString(), 0, "Incomplete response: received 33 bytes of 100 (HTTP 200)" },
        { "/cut-chunks", 0, "ec", QString(), 0,
            "Incomplete response: the connection closed inside the body (HTTP 200)" },
        { "/bad-chunks", 0, "ec", QString(), 0, "The answer's chunked body is not valid" },
    };
    Core_NetworkRequest request;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        RequestRun run(request);
        request.Get(url(row.path));
        ASSERT_TRUE(run.wait(request));
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.order, QByteArray(row.order));
        EXPECT_EQ(request.responseText(), row.text);
        EXPECT_EQ(request.apiVersion(), row.apiVersion);
        if (row.why) {
            EXPECT_EQ(request.errorText(), row.why);
        }
        request.disconnect();
    }
}

TEST_F(NetworkRequestTest, HeadersGoToTheRequestButNotToItsRedirect)
{
    Core_NetworkRequest request;
    request.headers.insert(QStringLiteral("X-Token-Kind"), QStringLiteral("desk"));
    RequestRun run(request);
    request.Get(url("/moved"));
    ASSERT_TRUE(run.wait(request));
    const QList<Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].headers.value("x-token-kind"), "desk");
    EXPECT_FALSE(seen[1].headers.contains("x-token-kind"));
    EXPECT_EQ(seen[1].target, "/v3");
}

TEST_F(NetworkRequestTest, PostsCarryBodyAndContentType)
{
    Core_NetworkRequest request;
    {
        RequestRun run(request);
        request.Post(url("/post"), "{\"a\":1}", "application/json+gzip");
        ASSERT_TRUE(run.wait(request));
        EXPECT_EQ(request.responseText(), QStringLiteral("hello {\"a\":1}"));
    }
    {
        request.disconnect();
        RequestRun run(request);
        request.PostForm(url("/form"),
            { { QStringLiteral("b"), QStringLiteral("x y&z") },
                { QStringLiteral("a"), QStringLiteral("1") } });
        ASSERT_TRUE(run.wait(request));
    }
    {
        request.disconnect();
        RequestRun run(request);
        request.PostMultipart(url("/multi"),
            { { QStringLiteral("product"), QString(), "Quenmark", {} },
                { QStringLiteral("log"), QStringLiteral("a.txt"), "line", "text/plain" } });
        ASSERT_TRUE(run.wait(request));
    }
    const QList<Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].headers.value("content-type"), "application/json+gzip");
    EXPECT_EQ(seen[0].body, "{\"a\":1}");
    EXPECT_EQ(seen[1].body, "a=1&b=x%20y%26z");
    EXPECT_TRUE(seen[2].headers.value("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(seen[2].body.contains("Content-Disposition: form-data; name=\"product\"\r\n\r\nQuenmark"));
    EXPECT_TRUE(seen[2].body.contains("form-data; name=\"log\"; filename=\"a.txt\""));
}

TEST_F(NetworkRequestTest, AnEmptyAddressSendsNothingAndEndsWithStatusZero)
{
    Core_NetworkRequest request;
    const std::function<void()> calls[] = {
        [&] { request.Get(QString()); },
        [&] { request.Post(QString(), "body", "text/plain"); },
        [&] {
            request.PostForm(QString(), { { QStringLiteral("a"), QStringLiteral("1") } });
        },
        [&] {
            request.PostMultipart(QString(), { { QStringLiteral("product"), QString(), "Quenmark", {} } });
        },
    };
    for (const auto& call : calls) {
        RequestRun run(request);
        call();
        EXPECT_EQ(run.status, -1); // from the event loop, not within the call
        ASSERT_TRUE(run.wait(request));
        EXPECT_EQ(run.status, 0);
        request.disconnect();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetworkRequestTest, RedirectFromHttpsToHttpIsNotFollowed)
{
    Core_NetworkRequest request;
    RequestRun run(request);
    auto* reply = new CannedReply(QUrl(QStringLiteral("https://127.0.0.1:1/secure")), 301,
        QUrl(QString::fromLatin1(server.baseUrl()) + QStringLiteral("/v3")));
    request.AttachReply(reply);
    reply->finish();
    EXPECT_EQ(run.status, 301);
    EXPECT_EQ(run.order, "c");
    QTimer::singleShot(200, [] {});
    QSignalSpy idle(reply, &QObject::destroyed);
    EXPECT_TRUE(idle.wait(10000));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NetworkRequestTest, LateSignalsOfAReplacedReplyAreNotTakenForTheNewOne)
{
    Core_NetworkRequest request;
    RequestRun run(request);
    QPointer<CannedReply> first = new CannedReply(QUrl(url("/missing")), 404, QUrl());
    request.AttachReply(first);
    auto* second = new CannedReply(QUrl(url("/empty")), 204, QUrl());
    request.AttachReply(second);
    ASSERT_TRUE(first);
    emit first->errorOccurred(QNetworkReply::ContentNotFoundError);
    first->finish();
    EXPECT_EQ(run.order, "");
    second->finish();
    EXPECT_EQ(run.order, "c");
    EXPECT_EQ(run.status, 204);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
}

TEST_F(NetworkRequestTest, RedirectLoopEndsWithItsLastStatus)
{
    Core_NetworkRequest request;
    RequestRun run(request);
    request.Get(url("/ping"));
    ASSERT_TRUE(run.wait(request));
    EXPECT_EQ(run.status, 302);
    EXPECT_EQ(server.requests().size(), 1 + Core_NetworkRequest::MaxRedirects);
}

TEST_F(NetworkRequestTest, UntrustedCertificateFailsTheRequest)
{
    UntrustedTlsServer tls;
    Core_NetworkRequest request;
    RequestRun run(request);
    request.Get(tls.url("/secure"));
    ASSERT_TRUE(run.wait(request));
    EXPECT_EQ(run.order, "ec");
    EXPECT_EQ(run.status, 0);
    // The certificate error aborts the reply before the handshake gives up.
    EXPECT_EQ(run.error, QNetworkReply::OperationCanceledError);
}

namespace {

// A reply still running, which notes being aborted.
class RunningReply : public QNetworkReply
{
public:
    RunningReply()
    {
        setUrl(QUrl(QStringLiteral("https://127.0.0.1/secure")));
        open(QIODevice::ReadOnly);
    }
    void abort() override { ++aborts; }
    void reportSslErrors(const QList<QSslError>& errors) { emit sslErrors(errors); }
    int aborts = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

} // namespace

TEST_F(NetworkRequestTest, AnyTlsErrorAbortsTheReply)
{
    const QList<QList<QSslError>> cases = {
        {},
        { QSslError(QSslError::SelfSignedCertificate) },
        { QSslError(QSslError::HostNameMismatch), QSslError(QSslError::CertificateExpired) },
    };
    for (const QList<QSslError>& errors : cases) {
        SCOPED_TRACE(errors.size());
        Core_NetworkRequest request;
        auto* reply = new RunningReply;
        reply->setParent(&request);
        request.AttachReply(reply);
        reply->reportSslErrors(errors);
        EXPECT_EQ(reply->aborts, 1);
    }
}

namespace {

Reply pages(const Request& r, const QByteArray& base)
{
    Reply reply;
    if (r.target == "/index")
        reply.body = "<html><body><A HREF=\"" + base + "/doc\">here</A></body></html>";
    else if (r.target == "/lower")
        reply.body = "<a href=\"" + base + "/doc\">here</a>";
    else if (r.target == "/loop")
        reply.body = "<A HREF=\"" + base + "/loop\">again</A>";
    else if (r.target == "/file-link")
        reply.body = "<A HREF=\"file:///etc/hostname\">local</A>";
    else if (r.target == "/bare") {
        reply.status = 302;
        reply.reason = "Found";
        reply.body = "moved";
    } else if (r.target == "/gone") {
        reply.status = 404;
        reply.reason = "Not Found";
        reply.body = "error page";
    } else if (r.target == "/broken") {
        reply.status = 500;
        reply.reason = "Internal Server Error";
        reply.body = "error page";
    } else if (r.target == "/cut") {
        reply.body = "part";
        reply.announcedLength = 1000;
    } else
        reply.body = "the document";
    return reply;
}

class DownloaderTest : public ::testing::Test
{
protected:
    DownloaderTest()
        : server([this](const Request& r) { return pages(r, base); })
    {
        base = server.baseUrl();
    }
    bool run(const QString& address)
    {
        QSignalSpy done(&downloader, &Core_Downloader::complete);
        downloader.Download(address);
        if (!done.wait(10000)) return false;
        // A second complete would show up while deferred deletions run.
        QSignalSpy more(&downloader, &Core_Downloader::complete);
        more.wait(100);
        completions = done.size() + more.size();
        return true;
    }
    QByteArray base;
    LoopbackHttpServer server;
    Core_Downloader downloader;
    int completions = 0;
};

} // namespace

TEST_F(DownloaderTest, UpperCaseAnchorIsFollowedOnce)
{
    ASSERT_TRUE(run(QString::fromLatin1(base + "/index")));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(downloader.success());
    EXPECT_EQ(downloader.data(), "the document");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(DownloaderTest, LowerCaseAnchorsAreDeliveredAsTheyAre)
{
    ASSERT_TRUE(run(QString::fromLatin1(base + "/lower")));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(downloader.success());
    EXPECT_EQ(downloader.data(), "<a href=\"" + base + "/doc\">here</a>");
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(DownloaderTest, LinksAreFollowedAtMostFiveTimes)
{
    ASSERT_EQ(Core_Downloader::MaxLinks, 5);
    ASSERT_TRUE(run(QString::fromLatin1(base + "/loop")));
    EXPECT_EQ(server.requests().size(), 6);
}

TEST_F(DownloaderTest, FailuresEndWithSuccessFalse)
{
    UntrustedTlsServer tls;
    struct Row
    {
        QString address;
        QString error; // empty: any description
        int requests;
    };
    const Row rows[] = {
        { QString::fromLatin1(base + "/loop"), QStringLiteral("Too many redirects"),
            1 + Core_Downloader::MaxLinks },
        { QString::fromLatin1(base + "/cut"), QString(), 1 },
        { tls.url("/doc"), QString(), 0 },
        { QString::fromLatin1(base + "/gone"), QString(), 1 },
        { QString::fromLatin1(base + "/broken"), QString(), 1 },
        // A redirect to nowhere is not the document either.
        { QString::fromLatin1(base + "/bare"), QString(), 1 },
        // Links lead to web addresses only; the local file is never read.
        { QString::fromLatin1(base + "/file-link"),
            QStringLiteral("Refused an address that is not HTTP or HTTPS: file:///etc/hostname"), 1 },
        { QStringLiteral("file:///etc/hostname"),
            QStringLiteral("Refused an address that is not HTTP or HTTPS: file:///etc/hostname"), 0 },
        { QString(), QStringLiteral("No address is set for this service"), 0 },
    };
    int sent = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address.toStdString());
        ASSERT_TRUE(run(row.address));
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(downloader.success());
        EXPECT_TRUE(downloader.data().isEmpty());
        EXPECT_FALSE(downloader.errorText().isEmpty());
        if (!row.error.isEmpty()) {
            EXPECT_EQ(downloader.errorText(), row.error);
        }
        sent += row.requests;
        EXPECT_EQ(server.requests().size(), sent);
    }
}
