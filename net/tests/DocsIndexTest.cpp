/*
 * Drives Core_Docs and Core_WebToolsLoader with a loopback HTTP server and a temporary settings
 * folder, and checks what they request, keep on disk, log and hand back. The major version a test
 * picks decides which document the server sends: 1 a small index, 2 mixed value types, 3 an error
 * page, 4 JSON that is no object. Results are read from the kept file, the captured log lines and
 * the server's request list. Downloads end on the event loop, so a test that calls Fetch waits
 * with qWaitFor before it looks.
 */
#include "net/Core_Docs.h"
#include "net/Core_WebToolsLoader.h"

#include "app/Version.h"
#include "core/AppContext.h"

#include "LoopbackHttpServer.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// The index or list a version is served: each test version gets its own document.
Reply served(const Request& r)
{
    Reply reply;
    // Drops a query before matching, so "/x/v1.0.json?timestamp=5" is compared as "/x/v1.0.json".
    // With the query left on, no endsWith below would match and the answer would be the 404.
    const QByteArray path
        = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
    if (path.endsWith("/v1.0.json"))
        reply.body = R"({"Home": "A"})";
    else if (path.endsWith("/v2.0.json"))
        reply.body
            = R"({"Number": 5, "Object": {"x": 1}, "Flag": true, "Nothing": null, "List": [1], "Text": "t"})";
    else if (path.endsWith("/v3.0.json"))
        reply.body = "<html><body>Service unavailable</body></html>"; // an error page, delivered as a success
    else if (path.endsWith("/v4.0.json"))
        reply.body = "[1, 2]";
    else {
        reply.status = 404;
        reply.reason = "Not Found";
    }
    return reply;
}

// Collects the debug lines written while it lives (from any thread).
class LogCapture
{
public:
    LogCapture()
    {
        // The collected lines are static and outlive each LogCapture, so they are emptied before
        // the handler goes in. Otherwise a test would start with the lines of the one before.
        clear();
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        // The list is copied under the lock, so a caller can walk its copy while other threads go
        // on logging.
        QMutexLocker lock(&mutex());
        return collected();
    }
    static void clear()
    {
        QMutexLocker lock(&mutex());
        collected().clear();
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& collected()
    {
        static QStringList c;
        return c;
    }
    // qInstallMessageHandler takes a plain function without an object, so this handler, the list
    // and the mutex are all static. The message is not passed on to the previous handler, so it
    // stays out of the normal log output while a capture lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        QMutexLocker lock(&mutex());
        collected() << message;
    }
    QtMessageHandler previous = nullptr;
};

// gtest builds a new fixture for each test, so folder, server and log start fresh. The members are
// built before SetUp runs, which is why SetUp can already ask the server for its address.
class OnlineIndexes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // theApp is shared by the whole process. Its folder is replaced before a test body creates
        // the objects under test, and TearDown puts the old value back so that later tests do not
        // point at a deleted folder.
        savedSettings = theApp.settingsDir;
        theApp.settingsDir = settings.path();
        host = QString::fromLatin1(server.baseUrl());
    }
    void TearDown() override { theApp.settingsDir = savedSettings; }

    QString keptDocs() const { return settings.filePath(QStringLiteral("docs.json")); }
    QString keptTools() const { return settings.filePath(QStringLiteral("webtools.json")); }
    // A file that is missing or does not open reads as empty bytes, so a match with a non-empty
    // text also proves that the file exists.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // ASSERT_TRUE needs a function returning void, and a failure leaves this helper, not the
    // calling test. The QFile closes at the end of the scope, so the bytes are on disk before the
    // code under test reads them.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // version(3) parses "3.0.00", which the tested classes turn into a file name ending in
    // "v3.0.json", the form served() matches.
    static Version version(int major) { return Version::Parse(QStringLiteral("%1.0.00").arg(major)); }
    static bool logged(const QString& prefix)
    {
        const QStringList lines = LogCapture::lines();
        return std::any_of(
            lines.cbegin(), lines.cend(), [&prefix](const QString& line) { return line.startsWith(prefix); });
    }
    // The lines of the index code, without the downloader's progress lines.
    static QStringList docsLines()
    {
        QStringList docs;
        for (const QString& line : LogCapture::lines()) {
            if (line.startsWith(QLatin1String("Docs"))) docs << line;
        }
        return docs;
    }
    static int countLogged(const QString& prefix)
    {
        const QStringList lines = LogCapture::lines();
        return int(std::count_if(lines.cbegin(), lines.cend(),
            [&prefix](const QString& line) { return line.startsWith(prefix); }));
    }

    QTemporaryDir settings;
    QString savedSettings;
    LoopbackHttpServer server { served };
    QString host;
    LogCapture log;
};

} // namespace

// Builds addresses without any request. The file name takes the first two numbers of the version:
// "1.0.00" gives v1.0 and "3.12.5" gives v3.12, so releases that differ in the last number share
// one document.
TEST_F(OnlineIndexes, IndexAddressNamesProductAndVersion)
{
    const Core_Docs docs(Version::Parse(QStringLiteral("1.0.00")), QStringLiteral("https://raw.example"),
        QStringLiteral("https://docs.example"));
    EXPECT_EQ(docs.indexAddress(),
        QStringLiteral("https://raw.example/KestrixSoftware/DocsResources/main/AppDocs/Quenmark/v1.0.json"));
    EXPECT_TRUE(docs.indexAddress().endsWith(QStringLiteral("/AppDocs/Quenmark/v1.0.json")));
    const Core_WebToolsLoader loader(
        Version::Parse(QStringLiteral("3.12.5")), QStringLiteral("https://files.example"));
    EXPECT_EQ(loader.listAddress(1700000000123),
        QStringLiteral("https://files.example/WebTools_private/Quenmark/v3.12.json?timestamp=1700000000123"));
}

// The settings folder is empty and Fetch is not called, so Load finds no kept index. That must not
// log anything, and a lookup without an index must not log a missing key either; the whole log is
// checked here, not just the "Docs" lines.
TEST_F(OnlineIndexes, WithoutAnIndexEveryKeyGivesTheHomeAddressSilently)
{
    Core_Docs docs(version(1), host, QStringLiteral("https://home.example"));
    docs.Load();
    EXPECT_FALSE(docs.isLoaded());
    EXPECT_EQ(docs.Url(QStringLiteral("Home")), QStringLiteral("https://home.example"));
    EXPECT_EQ(docs.Url(QStringLiteral("Forum")), QStringLiteral("https://home.example"));
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(OnlineIndexes, DownloadedIndexIsKeptAndRead)
{
    Core_Docs docs(version(1), host, QStringLiteral("https://home.example"));
    docs.Fetch();
    ASSERT_TRUE(QTest::qWaitFor([&docs] { return docs.isLoaded(); }, 10000));
    // ASSERT, because at(0) below needs an entry.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(
        server.requests().at(0).target, "/KestrixSoftware/DocsResources/main/AppDocs/Quenmark/v1.0.json");
    EXPECT_EQ(read(keptDocs()), R"({"Home": "A"})");
    EXPECT_EQ(docs.Url(QStringLiteral("Home")), QStringLiteral("A"));
    EXPECT_EQ(docs.Url(QStringLiteral("Forum")), QStringLiteral("https://home.example"));
    // One line for two lookups: the hit on "Home" is silent, and the miss on "Forum" falls back to
    // the home address and is logged.
    EXPECT_EQ(docsLines(), QStringList { QStringLiteral("Docs key not found: Forum") });

    // The next run reads the kept index at once.
    Core_Docs nextRun(version(1), host, QStringLiteral("https://home.example"));
    nextRun.Load();
    EXPECT_EQ(nextRun.Url(QStringLiteral("Home")), QStringLiteral("A"));
}

// A number and a flag become their text, while an object, a list and null become empty text. A key
// that exists with such a value is still a hit: it gives "", not the home address, and logs no
// missing key.
TEST_F(OnlineIndexes, MemberValuesAreTakenAsText)
{
    Core_Docs docs(version(2), host, QStringLiteral("https://home.example"));
    docs.Fetch();
    ASSERT_TRUE(QTest::qWaitFor([&docs] { return docs.isLoaded(); }, 10000));
    const struct
    {
        const char* key;
        const char* text;
    } cases[] = { { "Number", "5" }, { "Object", "" }, { "Flag", "true" }, { "Nothing", "" }, { "List", "" },
        { "Text", "t" } };
    for (const auto& c : cases)
        EXPECT_EQ(docs.Url(QString::fromLatin1(c.key)), QString::fromLatin1(c.text)) << c.key;
    EXPECT_TRUE(docsLines().isEmpty());
}

TEST_F(OnlineIndexes, OnlyAGoodIndexReplacesTheKeptOne)
{
    const QByteArray good = R"({"Home": "kept"})";
    const struct
    {
        QString host;
        int major;
    } failures[] = {
        { host, 3 }, // an error page
        { host, 4 }, // JSON, but no object
        { QStringLiteral("http://127.0.0.1:1"), 1 }, // nobody listening
    };
    // Each round writes the good index anew and empties the log. Without the clear, the wait would
    // be met at once by the error line of the round before and the checks would run too early.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.major);
        write(keptDocs(), good);
        LogCapture::clear();
        Core_Docs docs(version(f.major), f.host, QStringLiteral("https://home.example"));
        docs.Load();
        docs.Fetch();
        ASSERT_TRUE(QTest::qWaitFor([] { return logged(QStringLiteral("Docs download error: ")); }, 10000));
        EXPECT_EQ(read(keptDocs()), good);
        EXPECT_EQ(docs.Url(QStringLiteral("Home")), QStringLiteral("kept"));
        // Exactly one line shows that loading the kept index and looking up "Home" were silent, so
        // the line is the download error. It also guards first() below.
        ASSERT_EQ(docsLines().size(), 1);
        EXPECT_GT(docsLines().first().size(), QStringLiteral("Docs download error: ").size())
            << "with the reason";
    }
}

// Both downloads go through the same object. If each Fetch added another handler and left the
// earlier one connected, the second download would be reported twice and the count would reach 3
// instead of 2.
TEST_F(OnlineIndexes, RepeatedFetchesHandleEachDownloadOnce)
{
    Core_Docs docs(version(3), host, QStringLiteral("https://home.example"));
    for (int fetch = 1; fetch <= 2; ++fetch) {
        docs.Fetch();
        ASSERT_TRUE(QTest::qWaitFor(
            [fetch] { return countLogged(QStringLiteral("Docs download error: ")) >= fetch; }, 10000));
    }
    // Checks that no download is handled twice in that time.
    QTest::qWait(100);
    EXPECT_EQ(countLogged(QStringLiteral("Docs download error: ")), 2);
}

// A kept file that is there but does not parse is logged, unlike a missing one, and lookups fall
// back to the home address.
TEST_F(OnlineIndexes, UnreadableKeptIndexLeavesDocsNotLoaded)
{
    write(keptDocs(), "{ broken");
    Core_Docs docs(version(1), host, QStringLiteral("https://home.example"));
    docs.Load();
    EXPECT_FALSE(docs.isLoaded());
    EXPECT_TRUE(logged(QStringLiteral("Docs file parse error:")));
    EXPECT_EQ(docs.Url(QStringLiteral("Home")), QStringLiteral("https://home.example"));
}

// Hands the results straight to listReceived, so no network is involved. The menu is rebuilt once
// in each case, failures included, because a kept list still has to reach it.
TEST_F(OnlineIndexes, EveryListDownloadRebuildsTheMenu)
{
    const QByteArray kept = R"({"Old": {"URL": "https://old.example"}})";
    const struct
    {
        bool success;
        QByteArray data;
        QByteArray expected; // the kept list afterwards
    } cases[] = {
        { true, R"({"Home": "A"})", R"({"Home": "A"})" }, // a list replaces the kept one
        { true, "<html><body>Service unavailable</body></html>", kept }, // an error page does not
        { true, "[1, 2]", kept }, // nor JSON that is no object
        { false, QByteArray(), kept }, // nor a failed download
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        write(keptTools(), kept);
        LogCapture::clear();
        Core_WebToolsLoader loader(version(1), QStringLiteral("https://files.example"));
        int rebuilds = 0;
        loader.rebuildMenu = [&rebuilds] { ++rebuilds; };
        loader.listReceived(c.success, c.data, c.success ? QString() : QStringLiteral("Host unreachable"));
        EXPECT_EQ(rebuilds, 1);
        EXPECT_EQ(read(keptTools()), c.expected);
        // A row that expects the kept list is a failure and logs one error; the first row expects
        // the new list and logs none.
        EXPECT_EQ(countLogged(QStringLiteral("WebTools download error: ")), c.expected == kept ? 1 : 0);
    }
}

TEST_F(OnlineIndexes, TheListIsFetchedOverHttpsOnly)
{
    const QByteArray kept = R"({"Old": {"URL": "https://old.example"}})";
    const struct
    {
        QString host;
        bool refused;
    } cases[] = {
        { host, true }, // the loopback server, over plain HTTP
        { QStringLiteral("ftp://127.0.0.1:1"), true },
        { QStringLiteral("file:///tmp"), true },
        { QStringLiteral("//127.0.0.1:1"), true },
        { QStringLiteral("https://127.0.0.1:1"), false }, // tried: nobody listens there
        { QStringLiteral("HTTPS://127.0.0.1:1"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.toStdString());
        write(keptTools(), kept);
        LogCapture::clear();
        Core_WebToolsLoader loader(version(1), c.host);
        int rebuilds = 0;
        loader.rebuildMenu = [&rebuilds] { ++rebuilds; };
        loader.Fetch();
        ASSERT_TRUE(QTest::qWaitFor([&rebuilds] { return rebuilds > 0; }, 10000));
        EXPECT_EQ(rebuilds, 1);
        EXPECT_EQ(read(keptTools()), kept);
        EXPECT_EQ(
            countLogged(
                QStringLiteral("WebTools download error: Refused an address that is not HTTPS: ") + c.host),
            c.refused ? 1 : 0);
        // One error line in each row: refused addresses log the refusal, and the two HTTPS rows
        // log that the connection failed.
        EXPECT_EQ(countLogged(QStringLiteral("WebTools download error: ")), 1);
    }
    // The first row names a server that is really listening, so an empty request list shows that
    // the refusal comes before anything is sent.
    EXPECT_TRUE(server.requests().isEmpty());
}
