/*
 * Tests FerryloftConnection from both sides: its HTTP requests against a fake receiver on
 * loopback, and its UDP search against sockets that answer like one. An HTTP request ends in
 * requestSuccess or requestFail, and the tests then read the connection's state (link, file list,
 * version, error) and compare the requests the server saw. The search tests either replace the
 * sending through the sendSearch hook or send real datagrams between loopback addresses. One
 * connection keeps state from request to request and from receiver to receiver, so the order of
 * calls within a test is part of what is checked.
 */
#include "net/FerryloftConnection.h"

#include "LoopbackHttpServer.h"

#include <QAtomicInt>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// A receiver app on loopback. The status of each endpoint can be changed
// while the server runs; the rest of the answers are fixed.
class FakeReceiver
{
public:
    // The handler keeps a pointer to this object, so a FakeReceiver must stay where it was built.
    FakeReceiver()
        : server([this](const Request& r) { return answer(r); })
    {
    }

    // On, /check answers 302 with the location /checked, and the status set for "/check" is then
    // the one /checked gives.
    void redirectCheck(bool on) { checkRedirects.storeRelaxed(on ? 1 : 0); }
    // On: every answer claims 100 bytes more than it sends, and the
    // connection closes after what it sent.
    void cutAnswers(bool on) { cut.storeRelaxed(on ? 1 : 0); }
    // Targets not listed here are ignored; /info in particular keeps its default status.
    void setStatus(const QByteArray& target, int status)
    {
        if (target == "/link")
            linkStatus.storeRelaxed(status);
        else if (target == "/list")
            listStatus.storeRelaxed(status);
        else if (target == "/upload")
            uploadStatus.storeRelaxed(status);
        else if (target == "/check")
            checkStatus.storeRelaxed(status);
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
            // The sizes sit on the edges of the kB rounding (0, 1024 and 2047 bytes), and one
            // entry has no "Path".
            reply.body
                = R"({"files":[{"Path":"jobs/","Name":"a.gc","Size":2047},{"Name":"empty.gc","Size":0},)"
                  R"({"Path":"jobs/","Name":"b.gc","Size":1024}]})";
        } else if (r.target == "/info") {
            // Header and body name different versions, so a test can tell which of the two was
            // used.
            reply.headers.append(qMakePair(QByteArray("X-API-Version"), QByteArray("3")));
            reply.body = R"({"api_version":4})";
        } else if (r.target == "/upload") {
            // This branch has to stand before the plain /check one, and it tests for /check alone:
            // if /checked redirected as well, the redirects would never end.
            reply.status = uploadStatus.loadRelaxed();
        } else if (r.target == "/check" && checkRedirects.loadRelaxed()) {
            reply.status = 302;
            reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/checked")));
        } else if (r.target == "/check" || r.target == "/checked") {
            reply.status = checkStatus.loadRelaxed();
        } else {
            reply.status = 404;
        }
        if (reply.status != 200) reply.reason = "Other";
        // An empty body, as for /link, is announced as 100 bytes with none sent. The status is
        // left as it is, so the missing bytes are the only sign of trouble.
        if (cut.loadRelaxed()) reply.announcedLength = reply.body.size() + 100;
        return reply;
    }

    // Atomic, because a test changes these while the server may be reading them in a handler.
    QAtomicInt linkStatus { 200 };
    QAtomicInt listStatus { 200 };
    QAtomicInt uploadStatus { 200 };
    QAtomicInt checkStatus { 200 };
    QAtomicInt checkRedirects { 0 };
    QAtomicInt cut { 0 };
    // Declared last: it is built after the flags its handler reads and destroyed before them.
    LoopbackHttpServer server;
};

class FerryloftConnectionTest : public ::testing::Test
{
protected:
    // receiver is declared before connection, so it already has its port here. Tests that need
    // another address set the port again.
    FerryloftConnectionTest() { connection.setPort(receiver.port()); }

    // Selects a receiver without sending anything; the host defaults to the fake receiver's
    // address.
    void choose(const QString& name, int linkValue, const QString& host = QStringLiteral("127.0.0.1"))
    {
        connection.selectReceiver({ name, host, linkValue, 1 });
    }

    // Runs one request to its end; true for requestSuccess.
    template<typename Send> bool run(Send send)
    {
        // New spies for each call, so signals of earlier requests are not counted. Both are
        // connected before send runs.
        QSignalSpy success(&connection, &FerryloftConnection::requestSuccess);
        QSignalSpy fail(&connection, &FerryloftConnection::requestFail);
        send();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !success.isEmpty() || !fail.isEmpty(); }, 10000));
        // Exactly one signal may come: a request that reported both success and failure would give
        // 2. A timeout returns false like a failure, but by then the expectation above has already
        // failed the test.
        EXPECT_EQ(success.size() + fail.size(), 1);
        return !success.isEmpty();
    }

    FakeReceiver receiver;
    FerryloftConnection connection;
};

// The names this program adds, as the server sees them (lower-cased).
const QList<QByteArray> OwnHeaders
    = { "content-type", "authorization", "hash", "name", "extension", "application", "path" };

// "name: value" lines in the order of OwnHeaders, readable when a test fails.
std::string headerText(const QHash<QByteArray, QByteArray>& headers)
{
    QByteArray text;
    // A header that was not sent leaves out its line, so a header too many makes the texts differ
    // just as a missing one does. Headers the network stack adds itself, such as the host, are not
    // in the list and do not disturb the comparison.
    for (const QByteArray& h : OwnHeaders)
        if (headers.contains(h)) text += h + ": " + headers.value(h) + '\n';
    return text.toStdString();
}

} // namespace

// Sends eight requests over one connection and compares each with a fixed row. The sequence
// matters: headers could carry over from one request to the next, so an upload is followed by one
// without a path, then by info, link, check and link again.
TEST_F(FerryloftConnectionTest, EachRequestCarriesItsOwnHeaders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString job = dir.filePath(QStringLiteral("part.gc"));
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Holds a CRLF and a zero byte, so the body must go out byte for byte. QByteArrayLiteral keeps
    // what follows the zero; a plain C string would end there.
    const QByteArray gcode = QByteArrayLiteral("G21\nG0 X1 Y2\r\n\0M2\n");
    file.write(gcode);
    file.close();

    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    const QByteArray auth = FerryloftConnection::authorization(0x2A0F31, QDate::currentDate()).toLatin1();
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    EXPECT_TRUE(run([&] { connection.requestList(); }));
    EXPECT_TRUE(run([&] {
        connection.upload({ job, QStringLiteral("0cc175b9c0f1b6a831c399e269772661"), QStringLiteral("part"),
            QStringLiteral("gc"), QStringLiteral("jobs/front/") });
    }));
    // The empty path must leave out the "path" header altogether, even though the upload before
    // has just set it to "jobs/front/".
    EXPECT_TRUE(run([&] {
        connection.upload({ job, QStringLiteral("92eb5ffee6ae2fec3ad71c777531578f"), QStringLiteral("top"),
            QStringLiteral("nc"), QString() });
    }));
    EXPECT_TRUE(run([&] { connection.requestInfo(); }));
    EXPECT_TRUE(run([&] { connection.requestLink(); }));
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    EXPECT_TRUE(run([&] { connection.requestLink(); }));

    struct Row
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    const QByteArray json = "application/json";
    const QByteArray octets = "application/octet-stream";
    const Row rows[] = {
        { "GET", "/check", { { "content-type", json }, { "authorization", auth } }, {} },
        { "GET", "/list", { { "content-type", json }, { "authorization", auth } }, {} },
        { "POST", "/upload",
            { { "content-type", octets }, { "authorization", auth },
                { "hash", "0cc175b9c0f1b6a831c399e269772661" }, { "name", "part" }, { "extension", "gc" },
                { "application", "Quenmark" }, { "path", "jobs/front/" } },
            gcode },
        { "POST", "/upload",
            { { "content-type", octets }, { "authorization", auth },
                { "hash", "92eb5ffee6ae2fec3ad71c777531578f" }, { "name", "top" }, { "extension", "nc" },
                { "application", "Quenmark" } },
            gcode },
        // Info clears the upload set; link sends whatever is left, so nothing.
        { "GET", "/info", {}, {} },
        { "POST", "/link", {}, {} },
        // After a check the link keeps the content type but never the
        // authorisation meant for the receiver before.
        { "GET", "/check", { { "content-type", json }, { "authorization", auth } }, {} },
        { "POST", "/link", { { "content-type", json } }, {} },
    };
    const QList<Request> seen = receiver.requests();
    // ASSERT, because the loop indexes seen by row; a missing or extra request would shift the
    // comparison.
    ASSERT_EQ(seen.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The index is part of the trace since /check, /upload and /link each occur twice.
        SCOPED_TRACE(rows[i].target.toStdString() + " #" + std::to_string(i));
        EXPECT_EQ(seen[i].method, rows[i].method);
        EXPECT_EQ(seen[i].target, rows[i].target);
        EXPECT_EQ(headerText(seen[i].headers), headerText(rows[i].headers));
        EXPECT_EQ(seen[i].body, rows[i].body);
    }
}

// Reads the address without sending. An IPv6 host needs brackets, or its colons could not be told
// from the one before the port. The last check uses a new object, because the port of this one has
// been changed.
TEST_F(FerryloftConnectionTest, ReceiverAddressesAndPorts)
{
    connection.setPort(5066);
    const struct
    {
        QString host;
        QString url;
    } rows[] = {
        { QStringLiteral("192.168.1.20"), QStringLiteral("http://192.168.1.20:5066/check") },
        { QStringLiteral("fe80::1"), QStringLiteral("http://[fe80::1]:5066/check") },
    };
    for (const auto& row : rows) {
        choose(QStringLiteral("PC"), 0x123456, row.host);
        EXPECT_EQ(connection.endpointUrl(QStringLiteral("check")), row.url);
    }
    EXPECT_EQ(FerryloftConnection().port(), FerryloftConnection::DefaultHttpPort);
}

// The server answers 200 to each check, so the value alone decides. It must lie between 1 and
// 0xFFFFFF, six hex digits: 0x1000000 is one above, and zero and negative values are no codes. The
// check itself still succeeds for them.
TEST_F(FerryloftConnectionTest, LinkedNeedsOurOwnSuccessfulCheckAndALinkCodeValue)
{
    const struct
    {
        int value;
        bool linked;
    } rows[] = {
        // A code with leading zeros is a code too.
        { 0x000001, true },
        { 0x0FFFFF, true },
        { 0x100000, true },
        { 0xFFFFFF, true },
        { 0x1000000, false },
        { 0, false },
        { -0x100000, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // The value goes into the name, so each row is a receiver of its own and no link from an
        // earlier row can count for it.
        choose(QStringLiteral("PC %1").arg(row.value), row.value);
        // Whatever value the settings or the user gave, it is not yet a link.
        EXPECT_FALSE(connection.isLinked());
        EXPECT_TRUE(run([&] { connection.requestCheck(); }));
        EXPECT_EQ(connection.isLinked(), row.linked);
    }
}

// Walks one link through its life: asking for a code does not link, a refused check does not, a
// successful one does, and a later 401 takes it away. In between, the selection changes without
// any request, so isLinked compares the current selection with the one that was checked.
TEST_F(FerryloftConnectionTest, ALinkCountsOnlyForTheReceiverItWasCheckedWith)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(run([&] { connection.requestLink(); }));
    EXPECT_FALSE(connection.isLinked()) << "asking for a code is no link";

    receiver.setStatus("/check", 403);
    EXPECT_FALSE(run([&] { connection.requestCheck(); }));
    EXPECT_FALSE(connection.isLinked());

    receiver.setStatus("/check", 200);
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    EXPECT_TRUE(connection.isLinked());

    // Another host under the same name, or the same host with another value, is not that receiver.
    choose(QStringLiteral("Shop PC"), 0x2A0F31, QStringLiteral("localhost"));
    EXPECT_FALSE(connection.isLinked());
    choose(QStringLiteral("Shop PC"), 0x2A0F32);
    EXPECT_FALSE(connection.isLinked());
    // Choosing the checked receiver again brings the link back without a new check, so switching
    // away did not delete it.
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    EXPECT_TRUE(connection.isLinked());

    // The receiver took the link back.
    receiver.setStatus("/check", 401);
    EXPECT_FALSE(run([&] { connection.requestCheck(); }));
    EXPECT_FALSE(connection.isLinked());
}

// No event is handled between requestCheck and the second choose, so the answer surely arrives
// with the other receiver selected. The result must be booked for the receiver the request was
// sent to.
TEST_F(FerryloftConnectionTest, ACheckAnsweredAfterAnotherReceiverWasChosenIsForTheFirst)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    // run() is not used here, because the selection has to change between sending and waiting.
    QSignalSpy success(&connection, &FerryloftConnection::requestSuccess);
    connection.requestCheck();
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
    // Sizes are whole kB plus one: 2047 / 1024 is 1, shown as 2kB; 0 is shown as 1kB; 1024 / 1024
    // is 1, shown as 2kB. The path is put before the name as it stands, and an entry without one
    // shows the bare name.
    const QStringList lines = { QStringLiteral("jobs/a.gc\tSize: 2kB"), QStringLiteral("empty.gc\tSize: 1kB"),
        QStringLiteral("jobs/b.gc\tSize: 2kB") };
    EXPECT_EQ(connection.fileList(), lines);

    // 201..299 succeed without touching the list; anything else fails.
    receiver.setStatus("/list", 204);
    // 204 counts as success but has no list to read, so the lines from before must still be there.
    EXPECT_TRUE(run([&] { connection.requestList(); }));
    EXPECT_EQ(connection.fileList(), lines);
    receiver.setStatus("/list", 500);
    EXPECT_FALSE(run([&] { connection.requestList(); }));

    // The body's version wins over the header's.
    EXPECT_TRUE(run([&] { connection.requestInfo(); }));
    EXPECT_EQ(connection.requestKind(), FerryloftConnection::Info);
    EXPECT_EQ(connection.receiverApiVersion(), 4);

    receiver.setStatus("/upload", 507);
    EXPECT_FALSE(run([&] {
        // The file does not exist, yet the request is sent. The failure comes from the 507 and not
        // from the unopened file.
        connection.upload({ QStringLiteral("/nonexistent/file.gc"), QString(), QStringLiteral("x"),
            QStringLiteral("gc"), QString() });
    }));
    EXPECT_EQ(connection.requestKind(), FerryloftConnection::Upload);
    EXPECT_EQ(receiver.requests().last().body, QByteArray())
        << "a file that does not open posts an empty body";
}

// An answer cut short after its head is no answer, whatever its status: each
// request fails, and nothing of the cut text is read (the list, the version,
// the link).
TEST_F(FerryloftConnectionTest, AnAnswerCutShortFailsAndIsNotRead)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    // Fills the list from a whole answer first, so the check at the end can tell "kept" from
    // "never read".
    ASSERT_TRUE(run([&] { connection.requestList(); }));
    const QStringList lines = connection.fileList();
    ASSERT_EQ(lines.size(), 3);
    receiver.setStatus("/list", 200);
    receiver.cutAnswers(true);
    // The statuses are all 200 here, so the failures come from the missing bytes alone.
    // std::function gives the lambdas, which each have a type of their own, one type for the
    // table.
    const struct
    {
        const char* name;
        std::function<void()> send;
    } requests[] = {
        { "list", [&] { connection.requestList(); } },
        { "info", [&] { connection.requestInfo(); } },
        { "check", [&] { connection.requestCheck(); } },
        { "link", [&] { connection.requestLink(); } },
        { "upload",
            [&] {
                connection.upload({ QStringLiteral("/nonexistent/file.gc"), QString(), QStringLiteral("x"),
                    QStringLiteral("gc"), QString() });
            } },
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(run(r.send));
        EXPECT_TRUE(connection.errorText().startsWith("Incomplete response: received"))
            << connection.errorText().toStdString();
        // The part that did arrive must not be offered as the response.
        EXPECT_TRUE(connection.responseText().isEmpty());
    }
    EXPECT_EQ(connection.fileList(), lines) << "the list is not read from a cut answer";
    EXPECT_EQ(connection.receiverApiVersion(), 1) << "neither its head's version nor its body's";
    EXPECT_FALSE(connection.isLinked());
}

// Both ways of having no receiver, a refused connection and an address without a host, must end in
// requestFail like any other failure, so a waiting caller is not left hanging.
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

// The text must be a decimal number that fits an unsigned 64-bit value, hence at most 20 digits.
// Equal inputs give equal text, and changing the value by one or the day by one changes it.
// 0x2A0F31 is 2756401, and those digits must not appear in it.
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
struct FakeSearch
{
    // Takes over the sendSearch hook, so no socket is used. The hook keeps a pointer to this
    // object: no search may start once it is gone. With no answers set it stays silent, as if
    // nobody had replied; otherwise the answers arrive before the search call returns.
    explicit FakeSearch(FerryloftConnection& c)
        : connection(c)
    {
        connection.sendSearch = [this] {
            ++searches;
            if (!answers.isEmpty()) connection.receiversAnswered(answers);
        };
    }
    FerryloftConnection& connection;
    QList<FerryloftReceiver> answers;
    int searches = 0;
};

} // namespace

// foundReceivers starts a search itself while no receiver is known. The second call falls inside
// the repeat time and sends nothing; after the wait the next call searches again. Once a receiver
// has answered, time no longer matters and the count stays at 2.
TEST(FerryloftSearch, FoundReceiversSearchesAtMostOncePerSecondWhileNothingAnswers)
{
    FerryloftConnection connection;
    FakeSearch search(connection);
    QMap<QString, QString> names;
    connection.foundReceivers(names);
    connection.foundReceivers(names);
    EXPECT_EQ(search.searches, 1);
    EXPECT_TRUE(names.isEmpty());

    // The repeat time passes (the wait lasts at least that long).
    QTest::qWait(FerryloftConnection::SearchRepeatMs + 100);
    // The answer comes in during the search call, so the same foundReceivers call already fills
    // the map.
    search.answers = { { QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5"), 0, 0 } };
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
        { QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5"), 0, 0 },
        { QStringLiteral("Shop PC"), QStringLiteral("192.168.1.5"), 0, 0 },
        { QStringLiteral("Laptop"), QString(), 0, 0 },
        { QString(), QStringLiteral("10.0.0.9"), 0, 0 },
        { QStringLiteral("Office"), QStringLiteral("10.0.0.7"), 0, 0 },
        { QStringLiteral("Kept"), QStringLiteral("10.0.0.8"), 0, 0 },
    };
    QMap<QString, QString> names { { QStringLiteral("Kept"), QStringLiteral("10.0.0.1") } };
    connection.startSearch();
    // One signal for the whole batch of six records, not one for each.
    EXPECT_EQ(foundSignal.size(), 1);
    connection.foundReceivers(names);
    // The receivers are known from startSearch, so foundReceivers does not search again.
    EXPECT_EQ(search.searches, 1);
    const QMap<QString, QString> expected { { QStringLiteral("Shop PC"), QStringLiteral("10.0.0.5") },
        { QStringLiteral("Office"), QStringLiteral("10.0.0.7") },
        { QStringLiteral("Kept"), QStringLiteral("10.0.0.1") } };
    EXPECT_EQ(names, expected);

    // A new search starts from nothing.
    search.answers.clear();
    // With no answers the fake stays silent, so it must be startSearch itself that empties the
    // list.
    connection.startSearch();
    EXPECT_TRUE(connection.found().isEmpty());
}

TEST_F(FerryloftConnectionTest, ARedirectIsFollowedByAGetOfItsTarget)
{
    choose(QStringLiteral("Shop PC"), 0x2A0F31);
    receiver.redirectCheck(true);
    EXPECT_TRUE(run([&] { connection.requestCheck(); }));
    const QList<Request> seen = receiver.requests();
    // One run gives two requests at the server, but requestSuccess or requestFail comes once, for
    // the final answer; run() checks that.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].method, QByteArray("GET"));
    EXPECT_EQ(seen[1].target, QByteArray("/checked"));
}

// The lengths cover the ends of a file read in pieces of 10240 bytes: none, less than one, exactly
// one, and 25000 = 2 * 10240 + 4520.
TEST(FerryloftFileHash, Md5OfTheWholeFileInLowerCaseHex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes repeatable content without a stored file: 7, 38, 69 and so on. The array starts
    // uninitialised, so the loop has to set each byte.
    const auto bytes = [](int n) {
        QByteArray data(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            data[i] = char((i * 31 + 7) % 256);
        return data;
    };
    const struct
    {
        const char* what;
        QByteArray content;
        const char* md5;
    } rows[] = {
        { "empty", QByteArray(), "d41d8cd98f00b204e9800998ecf8427e" },
        { "one byte", QByteArray("a"), "0cc175b9c0f1b6a831c399e269772661" },
        { "exactly one piece", bytes(10240), "4087a37f68ca9356b6c619fdb669a288" },
        { "several pieces and a rest", bytes(25000), "b64721490553f1a2d13eccf5c957a9eb" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(QString::fromLatin1(row.what));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.content);
        file.close();
        // Starts from a text that is no hash, so a call that wrote nothing would be noticed, also
        // for the empty file, which has a hash of its own.
        QString hash = QStringLiteral("previous");
        FerryloftConnection::fileHash(path, hash);
        EXPECT_EQ(hash, QString::fromLatin1(row.md5));
    }
    // A file that cannot be opened leaves the caller's text unchanged, so the caller has to set it
    // beforehand to notice the failure.
    QString hash = QStringLiteral("previous");
    FerryloftConnection::fileHash(dir.filePath(QStringLiteral("missing.gc")), hash);
    EXPECT_EQ(hash, QStringLiteral("previous"));
}

namespace {

// A receiver app's search side: a UDP socket on a loopback address that
// answers each search with the texts a test lays out.
class SearchAnswerer
{
public:
    // Port 0 lets the system choose a free one, which port() then tells. DontShareAddress keeps
    // other sockets from binding the same address and port and taking the datagrams.
    SearchAnswerer(const char* address, quint16 port = 0)
    {
        socket.bind(QHostAddress(QString::fromLatin1(address)), port, QAbstractSocket::DontShareAddress);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // Several datagrams may wait behind one readyRead, so the loop empties the socket.
            // Each is recorded before it is answered, and the answers go back to the address and
            // port it came from.
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                heard.append(d);
                for (const QByteArray& answer : std::as_const(answers))
                    socket.writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    quint16 port() const { return socket.localPort(); }

    QUdpSocket socket;
    QList<QByteArray> answers;
    QList<QNetworkDatagram> heard;
};

// The message handler is a plain function and cannot hold the fixture, so the lines live in a
// static list that the fixture empties at its start.
QStringList& logLines()
{
    static QStringList lines;
    return lines;
}

// Joins a real connection to two answerers, one standing for this computer and one for the
// broadcast address. The message handler and the critical hook are global to the process, so the
// destructor puts both back; the hook also refers to boxes, which ends with the fixture.
class FerryloftSearchTest : public ::testing::Test
{
protected:
    FerryloftSearchTest()
    {
        logLines().clear();
        previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { logLines().append(text); });
        FerryloftConnection::setCriticalHook([this](const QString& title, const QString& text) {
            boxes.append({ title, text });
        });
        // Nothing leaves this computer: the "broadcast" is a second loopback address.
        connection.setSearchPort(here.port());
        connection.setBroadcastAddress(QHostAddress(QStringLiteral("127.0.0.2")));
        connection.setSearchBindAddress(QHostAddress(QHostAddress::LocalHost));
    }
    ~FerryloftSearchTest() override
    {
        qInstallMessageHandler(previousHandler);
        FerryloftConnection::setCriticalHook({});
    }

    // Searches and waits until answers came in and the connection holds
    // what the test waits for.
    void searchUntil(const std::function<bool()>& done)
    {
        // Waits for the signal as well as the condition: the condition alone could hold before any
        // answer has come in.
        QSignalSpy spy(&connection, &FerryloftConnection::FerryloftFound);
        connection.startSearch();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !spy.isEmpty() && done(); }, 10000));
    }

    SearchAnswerer here { "127.0.0.1" };
    // Declared after here, because it takes over the port the system chose for that one.
    SearchAnswerer broadcast { "127.0.0.2", here.port() };
    FerryloftConnection connection;
    QList<QPair<QString, QString>> boxes;
    QtMessageHandler previousHandler = nullptr;
};

} // namespace

TEST_F(FerryloftSearchTest, TheNameGoesToTheBroadcastAddressAndToThisComputer)
{
    here.answers = { "  Shop PC \r\n", "Shop PC" };
    broadcast.answers = { "Shop PC\n" };
    searchUntil([&] { return connection.found().size() == 2; });
    ASSERT_EQ(here.heard.size(), 1);
    ASSERT_EQ(broadcast.heard.size(), 1);
    EXPECT_EQ(here.heard[0].data(), QByteArray("Quenmark"));
    EXPECT_EQ(broadcast.heard[0].data(), QByteArray("Quenmark"));
    EXPECT_TRUE(
        logLines().contains(QStringLiteral("Sending UDP message Quenmark to 127.0.0.2:%1").arg(here.port())))
        << logLines().join(u'\n').toStdString();

    // Two addresses are two entries; the same one answering twice is one.
    QStringList found;
    for (const FerryloftReceiver& r : connection.found())
        found.append(r.name + QLatin1Char('@') + r.address);
    // Sorted, because which of the two sockets answers first is not fixed.
    found.sort();
    EXPECT_EQ(
        found, (QStringList { QStringLiteral("Shop PC@127.0.0.1"), QStringLiteral("Shop PC@127.0.0.2") }));
    QMap<QString, QString> names;
    connection.foundReceivers(names);
    // The map is keyed by name, so the two entries for "Shop PC" fall together into one.
    EXPECT_EQ(names.size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

// The text is empty after trimming and adds no receiver, but the signal still comes: searchUntil
// would time out without it.
TEST_F(FerryloftSearchTest, BlankAnswersAreIgnoredButStillReported)
{
    here.answers = { " \r\n\t \n" };
    searchUntil([] { return true; });
    EXPECT_EQ(here.heard.size(), 1);
    EXPECT_TRUE(connection.found().isEmpty());
}

// Three searches run with no answers laid out, then the test sends a single one by hand. If each
// search connected its own reader, that one answer would be reported more than once.
TEST_F(FerryloftSearchTest, RepeatedSearchesReadEachAnswerOnce)
{
    for (int i = 0; i < 3; ++i)
        connection.startSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return here.heard.size() == 3; }, 10000));
    QSignalSpy spy(&connection, &FerryloftConnection::FerryloftFound);
    here.socket.writeDatagram(
        "Office", here.heard.last().senderAddress(), quint16(here.heard.last().senderPort()));
    ASSERT_TRUE(spy.wait(10000));
    // Checks that no second report of the one answer follows.
    QTest::qWait(100);
    EXPECT_EQ(spy.size(), 1);
    ASSERT_EQ(connection.found().size(), 1);
    EXPECT_EQ(connection.found()[0].address, QStringLiteral("127.0.0.1"));
    // Every search went out from the one socket.
    EXPECT_EQ(here.heard[0].senderPort(), here.heard[2].senderPort());
}

TEST_F(FerryloftSearchTest, AFailedBindIsShownAndTheNextSearchTriesAgain)
{
    here.answers = { "Shop PC" };
    // The address comes from a range reserved for documentation, so the bind is sure to fail.
    connection.setSearchBindAddress(QHostAddress(QStringLiteral("192.0.2.1"))); // not this computer's
    connection.startSearch();
    // Checked without waiting, since the message has to appear before startSearch returns.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Error finding Ferryloft"));
    EXPECT_EQ(boxes[0].second,
        QStringLiteral(
            "It looks like there was an error finding Ferryloft on your network.\nPlease try again."));
    // Checks that nothing was sent from the socket that could not bind.
    QTest::qWait(50);
    EXPECT_TRUE(here.heard.isEmpty());
    EXPECT_TRUE(connection.found().isEmpty());

    connection.setSearchBindAddress(QHostAddress(QHostAddress::LocalHost));
    searchUntil([&] { return connection.found().size() == 1; });
    // Still the one message from before, so the second search bound without trouble. One datagram
    // heard means the failed search was not sent late.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(here.heard.size(), 1);
    ASSERT_EQ(connection.found().size(), 1);
    EXPECT_EQ(connection.found()[0].name, QStringLiteral("Shop PC"));
}

// The fixtures above replace these ports, so the defaults are checked on an untouched object.
// Search and HTTP requests use different ports, 5061 and 5066.
TEST(FerryloftSearchDefaults, PortsAndBindingForARealNetwork)
{
    FerryloftConnection connection;
    EXPECT_EQ(connection.searchPort(), 5061);
    EXPECT_EQ(connection.port(), 5066);
}
