#include "StreamTestSupport.h"

#include "CoreGui/laser/Connection_WebApi.h"
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/ApiClient.h"

#include "LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

Reply Json(int status, const QByteArray& body)
{
    Reply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : status == 204 ? "No Content" : "Error";
    r.body = body;
    return r;
}

Reply Accepted()
{
    return Json(200, R"({"code": 0, "result": "ok"})");
}

QByteArray Path(const Request& r)
{
    return r.target.split('?').value(0);
}

QString Query(const Request& r, const char* name)
{
    return QUrlQuery(QString::fromLatin1(r.target.mid(r.target.indexOf('?') + 1))).queryItemValue(name);
}

// A job of n bytes that is not one repeated byte, so a misplaced slice shows.
QByteArray Job(qint64 n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        data[i] = char('A' + (i * 7 + i / 4096) % 26);
    return data;
}

QByteArray UpperMd5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper();
}

// The multipart layout the device takes, written out by hand.
QByteArray ExpectedChunkBody(const QByteArray& chunk, int index, int count, const QByteArray& md5)
{
    QByteArray b;
    for (const auto& [name, value] :
        { std::pair<QByteArray, QByteArray> { "totalNumber", QByteArray::number(count) },
            { "chunkSize", "2097152" }, { "chunkNumber", QByteArray::number(index) }, { "md5", md5 } })
        b += "--KestrixWeCreatBoundary\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n"
            + value + "\r\n";
    b += "--KestrixWeCreatBoundary\r\nContent-Disposition: form-data; name=\"file\"; "
         "filename=\"gcode.nc\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\n"
        + chunk + "\r\n--KestrixWeCreatBoundary--\r\n";
    return b;
}

// A WeCreat stand-in on loopback and a protocol bound to it as if this
// computer were on the device's network.
class FakeWeCreat
{
public:
    explicit FakeWeCreat(
        std::function<Reply(const Request&)> answer = [](const Request&) { return Accepted(); })
        : answer(std::move(answer))
        , server([this](const Request& r) { return this->answer(r); })
    {
        device.Settings = QJsonObject { { "GCodeFlavor", "wecreat_http" } };
        protocol.SetDevice(&device);
        protocol.SetConnection(&connection);
        protocol.msgCallback = &messages;
        protocol.deviceHost = QStringLiteral("127.0.0.1");
        protocol.devicePort = server.port();
        protocol.localAddresses = [] {
            return QList<QHostAddress> { QHostAddress::LocalHost,
                QHostAddress(QStringLiteral("192.168.42.100")) };
        };
        EXPECT_TRUE(protocol.Init());
    }
    ~FakeWeCreat() { protocol.Shutdown(); }

    QList<Request> Sent() const { return server.requests(); }
    QStringList Progress() const
    {
        QStringList out;
        for (const auto& m : messages.Messages())
            if (m.first == -1) out.append(m.second);
        return out;
    }

    std::function<Reply(const Request&)> answer;
    LoopbackHttpServer server;
    UserDeviceDef device;
    Connection_WebApi connection;
    RecordingCallback messages;
    Protocol_Flavor_WeCreat_Http protocol;
};

} // namespace

TEST(WeCreatUpload, JustBelowTheChunkLimitGoesAsOneRawRequest)
{
    FakeWeCreat fake;
    QByteArray data = Job(26214399);
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0) << fake.messages.Dump().toStdString();
    const QList<Request> sent = fake.Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(Path(sent[0]), "/process/upload");
    EXPECT_EQ(Query(sent[0], "md5"), UpperMd5(data));
    EXPECT_EQ(sent[0].headers.value("content-type"), "application/octet-stream");
    EXPECT_TRUE(sent[0].body == data);
    EXPECT_TRUE(fake.messages.Has(0, "Uploading 26214399 bytes"));
    EXPECT_TRUE(fake.messages.Has(-10, "Upload complete in ")) << fake.messages.Dump().toStdString();
    EXPECT_FALSE(fake.protocol.uploading);
}

TEST(WeCreatUpload, AtTheChunkLimitGoesInChunksWithTheWholeFilesMd5)
{
    FakeWeCreat fake;
    QByteArray data = Job(26214400);
    const QByteArray md5 = UpperMd5(data);
    fake.protocol.paused = true; // an upload starts unpaused
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0) << fake.messages.Dump().toStdString();
    EXPECT_FALSE(fake.protocol.paused);
    const QList<Request> sent = fake.Sent();
    ASSERT_EQ(sent.size(), 13);
    for (int i = 0; i < 13; ++i) {
        const qint64 length = i < 12 ? 2097152 : 1048576;
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].method, "POST");
        EXPECT_EQ(Path(sent[i]), "/process/multipart");
        EXPECT_EQ(Query(sent[i], "md5"), md5);
        EXPECT_EQ(
            sent[i].headers.value("content-type"), "multipart/form-data; boundary=KestrixWeCreatBoundary");
        EXPECT_TRUE(sent[i].body == ExpectedChunkBody(data.mid(i * 2097152, length), i, 13, md5));
    }

    // Progress runs once over the whole file, never backwards, to 100 %.
    const QStringList progress = fake.Progress();
    ASSERT_FALSE(progress.isEmpty());
    int last = -1;
    for (const QString& line : progress) {
        ASSERT_TRUE(line.startsWith("Uploading ") && line.endsWith("%...")) << line.toStdString();
        const int percent = line.mid(10, line.size() - 14).toInt();
        EXPECT_GT(percent, last) << line.toStdString();
        last = percent;
    }
    EXPECT_EQ(last, 100);
    const QString done = fake.messages.Messages().last().second;
    EXPECT_TRUE(done.startsWith("Upload complete in ") && done.endsWith(" s. Push device button to start."))
        << done.toStdString();
}

TEST(WeCreatUpload, LargestFileIsTakenOneByteMoreIsRefused)
{
    FakeWeCreat fake;
    QByteArray data = Job(83886080);
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0);
    const QList<Request> sent = fake.Sent();
    ASSERT_EQ(sent.size(), 40);
    EXPECT_TRUE(sent.last().body.contains("name=\"chunkNumber\"\r\n\r\n39\r\n"));
    EXPECT_TRUE(sent.last().body.contains("name=\"totalNumber\"\r\n\r\n40\r\n"));

    fake.messages.Clear();
    data.append('x');
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 2);
    EXPECT_EQ(fake.Sent().size(), 40) << "nothing more was sent";
    ASSERT_EQ(fake.messages.Messages().size(), 1);
    EXPECT_EQ(fake.messages.Messages()[0],
        qMakePair(1,
            QString("This job is 80 Mb. The device accepts files up to 80 Mb - reduce the job size and "
                    "send it again.")));
    EXPECT_EQ(data.size(), 83886081) << "the job is left as it was";
}

TEST(WeCreatUpload, EmptyJobIsOneEmptyRequestWithoutPercentages)
{
    FakeWeCreat fake;
    QByteArray data;
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0);
    const QList<Request> sent = fake.Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Path(sent[0]), "/process/upload");
    EXPECT_TRUE(sent[0].body.isEmpty());
    EXPECT_EQ(Query(sent[0], "md5"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_TRUE(fake.Progress().isEmpty());
}

TEST(WeCreatUpload, AChunkFailingThreeTimesEndsTheUpload)
{
    FakeWeCreat fake([](const Request& r) {
        return r.body.contains("name=\"chunkNumber\"\r\n\r\n1\r\n") ? Json(500, "") : Accepted();
    });
    QByteArray data = Job(26214400);
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 2);
    const QList<Request> sent = fake.Sent();
    ASSERT_EQ(sent.size(), 4) << "chunk 0 once, chunk 1 three times, no later chunk";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(sent[i].body == sent[1].body);
    EXPECT_TRUE(fake.messages.Has(1, "Upload failed on part 2 of 13 - error 500"))
        << fake.messages.Dump().toStdString();
    EXPECT_FALSE(fake.messages.Has(-10, "Upload complete"));
    EXPECT_FALSE(fake.protocol.uploading);
}

TEST(WeCreatUpload, AChunkSentAgainKeepsTheProgressRising)
{
    std::atomic<int> failures { 2 };
    FakeWeCreat fake([&failures](const Request& r) {
        if (r.body.contains("name=\"chunkNumber\"\r\n\r\n1\r\n") && failures.fetch_sub(1) > 0)
            return Json(500, "");
        return Accepted();
    });
    QByteArray data = Job(26214400);
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0) << fake.messages.Dump().toStdString();
    ASSERT_EQ(fake.Sent().size(), 15) << "chunk 1 three times";

    // Each attempt at chunk 1 starts over at its own offset; the user sees
    // one figure for it, not the same percentages again.
    const QStringList progress = fake.Progress();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(QStringList(progress).removeDuplicates(), 0) << progress.join(' ').toStdString();
    int last = -1;
    for (const QString& line : progress) {
        const int percent = line.mid(10, line.size() - 14).toInt();
        EXPECT_GT(percent, last) << progress.join(' ').toStdString();
        last = percent;
    }
    EXPECT_EQ(last, 100);
}

TEST(WeCreatReplies, HowTheDevicesAnswerIsJudged)
{
    struct Case
    {
        int status;
        const char* body;
        bool ok;
        const char* failure;
    } cases[] = {
        { 200, R"({"code": 0, "result": "OK"})", true, nullptr },
        { 200, R"({"code": 0, "result": "busy"})", false, "Pause failed - device reported 'busy'" },
        { 200, R"({"result": "ok"})", false, "Pause failed - code -1 and message ok" },
        { 200, R"({"code": 7, "result": "no job"})", false, "Pause failed - code 7 and message no job" },
        { 204, "", true, nullptr },
        { 500, "", false, "Pause failed - error 500" },
        { 200, "<html>", false, "Pause failed - response not understood (HTTP 200): " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        FakeWeCreat fake([&c](const Request&) { return Json(c.status, c.body); });
        EXPECT_EQ(fake.protocol.Pause(), c.ok);
        EXPECT_EQ(fake.protocol.IsPaused(), c.ok) << "only a confirmed pause counts";
        if (c.ok)
            EXPECT_TRUE(fake.messages.Has(0, "Paused"));
        else
            EXPECT_TRUE(fake.messages.Has(1, c.failure)) << fake.messages.Dump().toStdString();
    }
}

TEST(WeCreatControl, EachOperationSendsItsAction)
{
    struct Case
    {
        const char* name;
        std::function<bool(Protocol_Flavor_WeCreat_Http&)> run;
        const char* action;
        const char* done;
    } cases[] = {
        { "pause", [](auto& p) { return p.Pause(); }, "0", "Paused" },
        { "resume", [](auto& p) { return p.Resume(); }, "3", "Resumed" },
        { "stop", [](auto& p) { return p.Stop(0); }, "2", "Stopped" },
        { "home", [](auto& p) { return p.Home(1000); }, "4", "Homing X/Y" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWeCreat fake;
        EXPECT_TRUE(c.run(fake.protocol));
        const QList<Request> sent = fake.Sent();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].target, QByteArray("/process/control?action=") + c.action);
        EXPECT_EQ(sent[0].headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(sent[0].body.isEmpty());
        EXPECT_TRUE(fake.messages.Has(0, c.done));
    }

    // Pause, then resume and stop each clear the flag again.
    FakeWeCreat fake;
    ASSERT_TRUE(fake.protocol.Pause());
    EXPECT_TRUE(fake.protocol.IsPaused());
    ASSERT_TRUE(fake.protocol.Resume());
    EXPECT_FALSE(fake.protocol.IsPaused());
    ASSERT_TRUE(fake.protocol.Pause());
    ASSERT_TRUE(fake.protocol.Stop(0));
    EXPECT_FALSE(fake.protocol.IsPaused());
}

TEST(WeCreatControl, FailedPauseKeepsTheFlagAndStopEndsTheRunEvenUnanswered)
{
    FakeWeCreat fake;
    ASSERT_TRUE(fake.protocol.Pause());
    fake.answer = [](const Request&) { return Json(500, ""); };
    EXPECT_FALSE(fake.protocol.Pause());
    EXPECT_TRUE(fake.protocol.IsPaused());
    EXPECT_TRUE(fake.messages.Has(1, "Pause failed - error 500"));

    // A device that is gone: the request fails, the run is over all the same.
    // Bound and never listening: its port refuses connections, and no test
    // running beside this one can take it meanwhile.
    QTcpSocket closed;
    ASSERT_TRUE(closed.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 deadPort = closed.localPort();
    FakeWeCreat gone;
    gone.protocol.Shutdown();
    gone.protocol.devicePort = deadPort;
    ASSERT_TRUE(gone.protocol.Init());
    theApp.runType = 1;
    EXPECT_FALSE(gone.protocol.Stop(0));
    EXPECT_EQ(theApp.runType, 0);
    EXPECT_TRUE(gone.messages.Has(1, "Stop failed - ")) << gone.messages.Dump().toStdString();
}

TEST(WeCreatControl, OffTheDevicesNetworkNothingIsSent)
{
    FakeWeCreat fake;
    fake.protocol.localAddresses = [] {
        return QList<QHostAddress> { QHostAddress::LocalHost,
            QHostAddress(QStringLiteral("192.168.42.101")) };
    };
    EXPECT_FALSE(fake.protocol.IsOnDeviceNetwork());
    QByteArray data("G0 X1\n");
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 2);
    EXPECT_FALSE(fake.protocol.Pause());
    EXPECT_FALSE(fake.protocol.Resume());
    EXPECT_FALSE(fake.protocol.Stop(0));
    EXPECT_FALSE(fake.protocol.Home(1000));
    EXPECT_FALSE(fake.protocol.AutoFocus(100));
    EXPECT_EQ(fake.messages.Count(1, "WeCreat device not connecting via http."), 6);
    EXPECT_TRUE(fake.Sent().isEmpty());
}

TEST(WeCreatControl, AutofocusAnswers)
{
    FakeWeCreat fake;
    EXPECT_TRUE(fake.protocol.AutoFocus(100));
    ASSERT_EQ(fake.Sent().size(), 1);
    EXPECT_EQ(fake.Sent()[0].method, "GET");
    EXPECT_EQ(fake.Sent()[0].target, "/lumos/camera/start_autofocus");
    EXPECT_TRUE(fake.messages.Has(0, "Autofocus started"));

    const QByteArray page = QByteArray(150, 'a') + QByteArray(150, 'b');
    fake.answer = [&page](const Request&) { return Json(409, page); };
    EXPECT_FALSE(fake.protocol.AutoFocus(100));
    EXPECT_TRUE(
        fake.messages.Has(1, "Autofocus failed with error 409: " + QString(150, 'a') + QString(50, 'b')));
    EXPECT_FALSE(
        fake.messages.Has(1, "Autofocus failed with error 409: " + QString(150, 'a') + QString(51, 'b')));
}

TEST(WeCreatUpload, DuringAnUploadOnlyControlActionsGoOutAndAtOnce)
{
    // The device takes its time over the upload; controls answer at once.
    FakeWeCreat fake([](const Request& r) {
        Reply reply = Accepted();
        if (Path(r) == "/process/upload") reply.delayMs = 1500;
        return reply;
    });
    QByteArray other("G0 X2\n");
    int secondUpload = -1;
    bool focus = true, pause = false, stop = false;
    bool uploadingMeanwhile = false;
    QTimer::singleShot(200, [&] {
        uploadingMeanwhile = fake.protocol.uploading;
        secondUpload = fake.protocol.UploadLaserFile(other, false, false);
        focus = fake.protocol.AutoFocus(100);
        pause = fake.protocol.Pause();
        stop = fake.protocol.Stop(0);
    });
    QByteArray data = Job(1000);
    EXPECT_EQ(fake.protocol.UploadLaserFile(data, false, false), 0);
    EXPECT_TRUE(uploadingMeanwhile);
    EXPECT_EQ(secondUpload, 2);
    EXPECT_FALSE(focus);
    EXPECT_TRUE(pause);
    EXPECT_TRUE(stop);
    QStringList paths;
    for (const Request& r : fake.Sent())
        paths.append(QString::fromLatin1(r.target));
    // Both actions arrived, and were answered, while the upload was held.
    EXPECT_EQ(paths,
        QStringList({ "/process/upload?md5=" + QString::fromLatin1(UpperMd5(data)),
            "/process/control?action=0", "/process/control?action=2" }));
    EXPECT_EQ(fake.messages.Count(1, ""), 0) << fake.messages.Dump().toStdString();
}
