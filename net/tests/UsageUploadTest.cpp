/*
 * Runs the usage uploader against an HTTP server on loopback and a telemetry database in a
 * temporary folder. Events go into the store, Upload packs up to 500 of them as gzipped JSON, and
 * they leave the store once the server has accepted them. The flag given to Upload tells quitting
 * (true) from the daily tick (false), which decides whether events that cannot be sent are dropped
 * or kept. The fixture swaps the global preferences and release mode for its own and puts them
 * back afterwards.
 */
#include "net/UsageUpload.h"

#include "app/BuildInfo.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "net/Core_NetworkRequest.h"
#include "net/TelemetryStore.h"

#include "LoopbackHttpServer.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Returns an empty array when the stream is broken or cut short, which is also the result for a
// packed empty input.
QByteArray gunzip(const QByteArray& data)
{
    z_stream stream {};
    // 31 is 15, the largest window, plus 16, which makes zlib expect the gzip header and trailer
    // instead of its own.
    inflateInit2(&stream, 31);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out counts the unused rest of the chunk, so the difference is what this pass
        // produced.
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

class UsageUploadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPrefs = theApp.preferences;
        savedMode = theApp.releaseMode;
        theApp.preferences = &prefs;
        theApp.releaseMode = true;
        prefs.TelemetryEnabled = true;
        store.Open(dir.filePath(QStringLiteral("telemetry.db")));
    }
    void TearDown() override
    {
        theApp.preferences = savedPrefs;
        theApp.releaseMode = savedMode;
    }
    void addEvents(int n)
    {
        for (int i = 0; i < n; ++i)
            store.AddEvent(QStringLiteral("ui"), QStringLiteral("e%1").arg(i));
    }
    int stored() { return int(store.FullReport().value(QStringLiteral("events")).toArray().size()); }
    // One upload, waited for the way the program waits at quit.
    void upload(UsageUploader& uploader) { uploader.Upload(true); }

    // Declared before the store, so it is destroyed after it and the database is closed before its
    // folder is removed.
    QTemporaryDir dir;
    Preferences prefs;
    Preferences* savedPrefs = nullptr;
    bool savedMode = false;
    TelemetryStore store;
    int status = 200;
    // Reads status at the time of the request, so a test can change the reply between two uploads.
    LoopbackHttpServer server { [this](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.reason = "Canned";
        return reply;
    } };
    QString url() const
    {
        return QString::fromLatin1(server.baseUrl()) + QStringLiteral("/submit/quenmark/1.0.00/");
    }
};

} // namespace

TEST(GzipTest, RoundTrips)
{
    for (const QByteArray& data : { QByteArray(), QByteArray("{}"), QByteArray(100000, 'x') }) {
        const QByteArray packed = GzipCompress(data);
        // A gzip header takes 10 bytes and the trailer 8, so even empty input cannot pack to less.
        ASSERT_GE(packed.size(), 18);
        EXPECT_EQ(packed.left(2), QByteArray("\x1f\x8b"));
        EXPECT_EQ(gunzip(packed), data);
    }
}

TEST(ServiceAddressTest, Patterns)
{
    // Empty unless the build names the service.
    const QString submit = UsageSubmitUrl();
    EXPECT_TRUE(submit.isEmpty()
        || submit.endsWith(QStringLiteral("/submit/quenmark/") + AppVersionNumber() + QLatin1Char('/')));
    const QString report = ProblemReportUrl();
    EXPECT_TRUE(report.isEmpty()
        || report.endsWith(QStringLiteral("/report/quenmark/") + AppVersionNumber() + QLatin1Char('/')));
}

TEST_F(UsageUploadTest, BatchesOfFiveHundredLeaveOnlyWhenAccepted)
{
    addEvents(1200);
    UsageUploader uploader(&store, url());
    upload(uploader);
    // One call sends one batch, even with 1200 events stored and the quit flag set.
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/submit/quenmark/1.0.00/");
    EXPECT_EQ(first.headers.value("content-type"), "application/json+gzip");
    const QJsonArray events
        = QJsonDocument::fromJson(gunzip(first.body)).object().value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 500);
    EXPECT_EQ(events.first().toObject().value(QStringLiteral("type")), QStringLiteral("e0"));
    EXPECT_FALSE(uploader.isPending());
    EXPECT_EQ(stored(), 700);

    struct Row
    {
        int status;
        int left;
    };
    // The rows share one store, so their order matters. The three refusals, the redirect among
    // them, leave 700 events; 204 takes 500 and leaves 200, and the last 200 takes the rest.
    const Row rows[] = { { 500, 700 }, { 302, 700 }, { 404, 700 }, { 204, 200 }, { 200, 0 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        status = row.status;
        upload(uploader);
        EXPECT_FALSE(uploader.isPending());
        EXPECT_EQ(stored(), row.left);
    }
    const qsizetype sent = server.requests().size();
    upload(uploader); // empty store: nothing is sent
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_FALSE(uploader.isPending());
}

TEST_F(UsageUploadTest, SendingOffEmptiesTheStoreAtQuitOnly)
{
    prefs.TelemetryEnabled = false;
    addEvents(3);
    UsageUploader uploader(&store, url());
    uploader.Upload(false); // the daily tick
    // With sending switched off, the tick keeps the events, so they are still there if the user
    // switches it on before quitting.
    EXPECT_EQ(stored(), 3);
    uploader.Upload(true); // quit
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UsageUploadTest, NoServiceSendsNothingAndKeepsNothingPastQuit)
{
    addEvents(3);
    // An empty address means that no service is set. The outcome is the same as with sending
    // switched off.
    UsageUploader uploader(&store, QString());
    uploader.Upload(false);
    EXPECT_FALSE(uploader.isPending());
    EXPECT_EQ(stored(), 3);
    uploader.Upload(true);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UsageUploadTest, OneBatchInFlight)
{
    addEvents(2);
    UsageUploader uploader(&store, url());
    // Attached before the upload starts, so the completion cannot be missed.
    QSignalSpy done(uploader.request(), &Core_NetworkRequest::requestComplete);
    uploader.Upload(false);
    EXPECT_TRUE(uploader.isPending());
    // Ignored while the first batch is pending, hence the single request below.
    uploader.Upload(false);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(stored(), 0);
}
