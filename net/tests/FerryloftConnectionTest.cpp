#include "net/FerryloftConnection.h"

#include "LoopbackHttpServer.h"

#include <QAtomicInt>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// A receiver app on loopback. The status of each endpoint can be changed
// while the server runs; the rest of the answers are fixed.
class FakeReceiver {
public:
    FakeReceiver() : server([this](const Request& r) { return answer(r); }) {}

    void setStatus(const QByteArray& target, int status)
    {
        if (target == "/link")
            linkStatus.storeRelaxed(status);
        else if (target == "/list")
            listStatus.storeRelaxed(status);
        else if (target == "/upload")
            uploadStatus.storeRelaxed(status);
    }
    QList<Request> requests() const { return server.requests(); }
    quint16 port() const { return server.port(); }

private:
    Reply answer(const Request& r)
    {
        Reply reply;
        if (r.target == "/link")
            reply.status = linkStatus.loadRelaxed();
        else if (r.target == "/list") {
            reply.status = listStatus.loadRelaxed();
            reply.body = R"({"files":[{"Path":"jobs/","Name":"a.gc","Size":2047},{"Name":"empty.gc","Size":0},)"
                         R"({"Path":"jobs/","Name":"b.gc","Size":1024}]})";
        } else if (r.target == "/info") {
            reply.headers.append(qMakePair(QByteArray("X-API-Version"), QByteArray("3")));
            reply.body = R"({"api_version":4})";
        } else if (r.target == "/upload")
            reply.status = uploadStatus.loadRelaxed();
        else if (r.target != "/check")
            reply.status = 404;
        if (reply.status != 200)
            reply.reason = "Other";
        return reply;
    }

    QAtomicInt linkStatus{200};
    QAtomicInt listStatus{200};
    QAtomicInt uploadStatus{200};
    LoopbackHttpServer server;
};

class FerryloftConnectionTest : public ::testing::Test {
protected:
    FerryloftConnectionTest() { connection.setPort(receiver.port()); }

    void choose(const QString& name, int linkValue, const QString& host = QStringLiteral("127.0.0.1"))
    {
        connection.selectReceiver({name, host, linkValue, 1});
    }

    // Runs one request to its end; true for requestSuccess.
    template <typename Send>
    bool run(Send send)
    {
        QSignalSpy success(&connection, &FerryloftConnection::requestSuccess);
        QSignalSpy fail(&connection, &FerryloftConnection::requestFail);
        send();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, 10000));
        EXPECT_EQ(success.size() + fail.size(), 1);
        return !success.isEmpty();
    }

    FakeReceiver receiver;
    FerryloftConnection connection;
};

// The names this program adds, as the server sees them (lower-cased).
const QList<QByteArray> OwnHeaders = {"content-type", "authorization", "hash", "name", "extension", "application", "path"};

// "name: value" lines in the order of OwnHeaders, readable when a test fails.
std::string headerText(const QHash<QByteArray, QByteArray>& headers)
{
    QByteArray text;
    for (const QByteArray& h : OwnHeaders)
        if (headers.contains(h))
            text += h + ": " + headers.value(h) + '\n';
    return text.toStdString();
}

} // namespace

TEST_F(FerryloftConnectionTest, EachRequestCarriesItsOwnHeaders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString job = dir.filePath(QStringLiteral("part.gc"));
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray gcode = QByteArrayLiteral("G21\nG0 X1 Y2\r\n\0M2\n");
    file.write(gcode);
    file.close();

    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    const QByteArray auth = FerryloftConnection::authorization(0x2A0F31, QDate::currentDate()).toLatin1();
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    EXPECT_TRUE(run([&] { connection.requestList(); }));
    EXPECT_TRUE(run([&] { connection.upload(job, QStringLiteral("0cc175b9c0f1b6a831c399e269772661"),
                                            QStringLiteral("part"), QStringLiteral("gc"), QStringLiteral("jobs/front/")); }));
    EXPECT_TRUE(run([&] { connection.upload(job, QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f"),
                                            QStringLiteral("top"), QStringLiteral("nc"), QString()); }));
    EXPECT_TRUE(run([&] { connection.requestInfo(); }));
    EXPECT_TRUE(run([&] { connection.requestLink(); }));

    struct Row {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    const QByteArray json = "application/json";
    const QByteArray octets = "application/octet-stream";
    const Row rows[] = {
        {"GET", "/check", {{"content-type", json}, {"authorization", auth}}, {}},
        {"GET", "/list", {{"content-type", json}, {"authorization", auth}}, {}},
        {"POST", "/upload",
         {{"content-type", octets}, {"authorization", auth}, {"hash", "0cc175b9c0f1b6a831c399e269772661"},
          {"name", "part"}, {"extension", "gc"}, {"application", "Quenmark"}, {"path", "jobs/front/"}},
         gcode},
        {"POST", "/upload",
         {{"content-type", octets}, {"authorization", auth}, {"hash", "92eb5ffee6ae2fec3ad71c777531578f"},
          {"name", "top"}, {"extension", "nc"}, {"application", "Quenmark"}},
         gcode},
        // Info clears the upload set; link sends whatever is left, so nothing.
        {"GET", "/info", {}, {}},
        {"POST", "/link", {}, {}},
    };
    const QList<Request> seen = receiver.requests();
    ASSERT_EQ(seen.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].target.toStdString() + " #" + std::to_string(i));
        EXPECT_EQ(seen[i].method, rows[i].method);
        EXPECT_EQ(seen[i].target, rows[i].target);
        EXPECT_EQ(headerText(seen[i].headers), headerText(rows[i].headers));
        EXPECT_EQ(seen[i].body, rows[i].body);
    }
}

TEST_F(FerryloftConnectionTest, ReceiverAddressesAndPorts)
{
    connection.setPort(5066);
    const struct {
        QString host;
        QString url;
    } rows[] = {
        {QStringLiteral("192.168.1.20"), QStringLiteral("http://192.168.1.20:5066/check")},
        {QStringLiteral("fe80::1"), QStringLiteral("http://[fe80::1]:5066/check")},
    };
    for (const auto& row : rows) {
        choose(QStringLiteral("PC"), 0x123456, row.host);
        EXPECT_EQ(connection.endpointUrl(QStringLiteral("check")), row.url);
    }
    EXPECT_EQ(FerryloftConnection().port(), FerryloftConnection::DefaultHttpPort);
}

TEST_F(FerryloftConnectionTest, LinkedNeedsOurOwnSuccessfulLinkAndASixDigitValue)
{
    const struct {
        int value;
        bool linked;
    } rows[] = {
        {0x0FFFFF, false}, {0x100000, true}, {0xFFFFFF, true}, {0x1000000, false}, {0, false}, {-0x100000, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        choose(QStringLiteral("PC %1").arg(row.value), row.value);
        // Whatever value the search answer gave, it is not yet a link.
        EXPECT_FALSE(connection.isLinked());
        EXPECT_TRUE(run([&] { connection.requestLink(); }));
        EXPECT_EQ(connection.isLinked(), row.linked);
    }
}

TEST_F(FerryloftConnectionTest, ALinkCountsOnlyForTheReceiverItWasMadeWith)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    EXPECT_FALSE(connection.isLinked()) << "a check is no link";

    receiver.setStatus("/link", 403);
    EXPECT_FALSE(run([&] { connection.requestLink(); }));
    EXPECT_FALSE(connection.isLinked());

    receiver.setStatus("/link", 200);
    EXPECT_TRUE(run([&] { connection.requestLink(); }));
    EXPECT_TRUE(connection.isLinked());

    // Another host under the same name, or the same host with another value, is not that receiver.
    choose(QStringLiteral("Shop PC"), 0x2A0F31, QStringLiteral("localhost"));
    EXPECT_FALSE(connection.isLinked());
    choose(QStringLiteral("Shop PC"), 0x2A0F32);
    EXPECT_FALSE(connection.isLinked());
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(connection.isLinked());

    // The receiver took the link back.
    receiver.setStatus("/link", 401);
    EXPECT_FALSE(run([&] { connection.requestLink(); }));
    EXPECT_FALSE(connection.isLinked());
}

TEST_F(FerryloftConnectionTest, ALinkAnsweredAfterAnotherReceiverWasChosenIsForTheFirst)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    QSignalSpy success(&connection, &FerryloftConnection::requestSuccess);
    connection.requestLink();
    choose(QStringLiteral("Office PC"), 0x3B1042);
    ASSERT_TRUE(success.wait(10000));
    EXPECT_FALSE(connection.isLinked());
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(connection.isLinked());
}

TEST_F(FerryloftConnectionTest, RepliesAreReadByRequestKind)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(run([&] { connection.requestList(); }));
    EXPECT_EQ(connection.requestKind(), FerryloftConnection::List);
    const QStringList lines = {QStringLiteral("jobs/a.gc\tSize: 2kB"), QStringLiteral("empty.gc\tSize: 1kB"),
                               QStringLiteral("jobs/b.gc\tSize: 2kB")};
    EXPECT_EQ(connection.fileList(), lines);

    // 201..299 succeed without touching the list; anything else fails.
    receiver.setStatus("/list", 204);
    EXPECT_TRUE(run([&] { connection.requestList(); }));
    EXPECT_EQ(connection.fileList(), lines);
    receiver.setStatus("/list", 500);
    EXPECT_FALSE(run([&] { connection.requestList(); }));

    // The body's version wins over the header's.
    EXPECT_TRUE(run([&] { connection.requestInfo(); }));
    EXPECT_EQ(connection.requestKind(), FerryloftConnection::Info);
    EXPECT_EQ(connection.receiverApiVersion(), 4);

    receiver.setStatus("/upload", 507);
    EXPECT_FALSE(run([&] { connection.upload(QStringLiteral("/nonexistent/file.gc"), QString(), QStringLiteral("x"),
                                             QStringLiteral("gc"), QString()); }));
    EXPECT_EQ(connection.requestKind(), FerryloftConnection::Upload);
    EXPECT_EQ(receiver.requests().last().body, QByteArray()) << "a file that does not open posts an empty body";
}

TEST_F(FerryloftConnectionTest, NoReceiverAtTheAddressFails)
{
    connection.setPort(1); // nothing listens there
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_FALSE(run([&] { connection.requestCheck(); }));
    EXPECT_FALSE(run([&] { connection.requestLink(); }));
    EXPECT_FALSE(connection.isLinked());

    // Nothing chosen yet: the address has no host.
    connection.setPort(receiver.port());
    choose(QString(), 0x2A0F31, QString());
    EXPECT_FALSE(run([&] { connection.requestCheck(); }));
    EXPECT_TRUE(receiver.requests().isEmpty());
}

TEST(FerryloftAuthorization, DependsOnValueAndDay)
{
    const QDate day(2026, 12, 27);
    const QString a = FerryloftConnection::authorization(0x2A0F31, day);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_LE(a.size(), 20);
    bool ok = false;
    a.toULongLong(&ok);
    EXPECT_TRUE(ok) << a.toStdString();
    EXPECT_EQ(FerryloftConnection::authorization(0x2A0F31, day), a);
    EXPECT_NE(FerryloftConnection::authorization(0x2A0F32, day), a);
    EXPECT_NE(FerryloftConnection::authorization(0x2A0F31, day.addDays(1)), a);
    EXPECT_FALSE(a.contains(QString::number(0x2A0F31))) << "the link value itself is not sent";
}

namespace {

// Stands for the discovery code: counts the searches and answers with what a test lays out.
struct FakeSearch {
    explicit FakeSearch(FerryloftConnection& c) : connection(c)
    {
        connection.sendSearch = [this] {
            ++searches;
            if (!answers.isEmpty())
                connection.receiversAnswered(answers);
        };
    }
    FerryloftConnection& connection;
    QList<FerryloftReceiver> answers;
    int searches = 0;
};

} // namespace

TEST(FerryloftSearch, FoundReceiversSearchesAtMostOncePerSecondWhileNothingAnswers)
{
    FerryloftConnection connection;
    FakeSearch search(connection);
    QMap<QString, QString> names;
    connection.foundReceivers(names);
    connection.foundReceivers(names);
    EXPECT_EQ(search.searches, 1);
    EXPECT_TRUE(names.isEmpty());

    QTest::qWait(FerryloftConnection::SearchRepeatMs + 100);
    search.answers = {{QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5"), 0, 0}};
    connection.foundReceivers(names);
    EXPECT_EQ(search.searches, 2);
    EXPECT_EQ(names.value(QStringLiteral("Shop PC")), QStringLiteral("10.0.0.5"));

    // Someone answered: no new search however late.
    QTest::qWait(FerryloftConnection::SearchRepeatMs + 100);
    connection.foundReceivers(names);
    EXPECT_EQ(search.searches, 2);
}

TEST(FerryloftSearch, FirstAddressOfANameWinsAndIncompleteRecordsAreSkipped)
{
    FerryloftConnection connection;
    FakeSearch search(connection);
    QSignalSpy foundSignal(&connection, &FerryloftConnection::FerryloftFound);
    search.answers = {
        {QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5"), 0, 0},
        {QStringLiteral("Shop PC"), QStringLiteral("192.168.1.5"), 0, 0},
        {QStringLiteral("Laptop"), QString(), 0, 0},
        {QString(), QStringLiteral("10.0.0.9"), 0, 0},
        {QStringLiteral("Office"), QStringLiteral("10.0.0.7"), 0, 0},
        {QStringLiteral("Kept"), QStringLiteral("10.0.0.8"), 0, 0},
    };
    QMap<QString, QString> names{{QStringLiteral("Kept"), QStringLiteral("10.0.0.1")}};
    connection.startSearch();
    EXPECT_EQ(foundSignal.size(), 1);
    connection.foundReceivers(names);
    EXPECT_EQ(search.searches, 1);
    const QMap<QString, QString> expected{{QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5")},
                                          {QStringLiteral("Office"), QStringLiteral("10.0.0.7")},
                                          {QStringLiteral("Kept"), QStringLiteral("10.0.0.1")}};
    EXPECT_EQ(names, expected);

    // A new search starts from nothing.
    search.answers.clear();
    connection.startSearch();
    EXPECT_TRUE(connection.found().isEmpty());
}
