// Uploads for import or opening, through curl: where the body is stored,
// what the window is asked to do with it, and the errors; and the overlay.

#include "RestTestSupport.h"

#include "net/rest/RestBridge.h"
#include "net/rest/RestUploadStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString Secret = QStringLiteral("UploaderSecret01");

// One record for each signal the bridge emits, in order of arrival. An open request leaves the
// group, position and origin at their defaults, since its signal carries a path alone.
struct Seen
{
    QString path;
    QByteArray content; // read while the window would import it
    bool group = false;
    ToolPosition position;
    QString origin;
    bool open = false;
};

// Plays the window's part: requests reach the server through curl, and what the bridge then asks
// of the window is collected in the list of records.
class RestFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With the bridge as context the lambda runs on the bridge's thread, so signals from
        // another thread arrive while events are processed. The content is read inside the handler
        // because an imported file is removed afterwards.
        QObject::connect(&bridge, &RestBridge::importFileFromRest, &bridge,
            [this](const QString& path, bool group, const ToolPosition& position, const QString& origin) {
                seen.append({ path, readFile(path), group, position, origin, false });
            });
        QObject::connect(&bridge, &RestBridge::openFileFromRest, &bridge, [this](const QString& path) {
            seen.append({ path, readFile(path), false, {}, {}, true });
        });
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // The marker tells a file that could not be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    CurlReply post(const QString& path, const QByteArray& body, const QStringList& headers)
    {
        // The body travels as a command-line argument. It therefore has to be valid UTF-8 and must
        // not begin with @, which curl would take as the name of a file to send.
        QStringList arguments { QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
            MinuteAuth(Secret), QStringLiteral("--data-binary"), QString::fromUtf8(body) };
        for (const QString& header : headers)
            arguments << QStringLiteral("-H") << header;
        // curl sends a form type for --data-binary; the server ignores it.
        return RunCurl(arguments + QStringList { server.url(path) });
    }
    // Processes events while it waits, since the handlers could not run otherwise. It gives up
    // after 3 seconds and reports whether the count was reached.
    bool waitForSeen(qsizetype count)
    {
        QElapsedTimer clock;
        clock.start();
        while (seen.size() < count && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return seen.size() >= count;
    }

    // Declared before the server, which holds a pointer to it: members are destroyed in reverse
    // order, so the server goes first.
    RestBridge bridge;
    RunningServer server { RestServerKind::AppApi, &bridge, [](RestServer& s) {
                              s.setAppAuths({ RestAppGrant {
                                  Secret, { QStringLiteral("upload"), QStringLiteral("project") } } });
                          } };
    QList<Seen> seen;
};

const QByteArray Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm"/>)";

} // namespace

// The reply and the import are separate steps: 202 says that the upload was taken, and the handler
// sees the file some time later. Each case checks both, then that the file has been cleared away.
TEST_F(RestFilesTest, AnUploadIsStoredNewAndHandedToTheWindow)
{
    struct Case
    {
        const char* name;
        QStringList headers;
        const char* storedAs;
        bool group;
        bool positioned;
        const char* origin;
    };
    // A name is reduced to its last part, so ../../a.svg is stored as a.svg. Where nothing usable
    // is left, as with "..", the default upload.kxpj2 is used. Group flag and origin are accepted
    // in any case, and the origin is passed on in lower case.
    const QList<Case> cases {
        { "a path is cut to its name", { QStringLiteral("X-Filename: ../../a.svg") }, "a.svg", false, false,
            "" },
        { "no name", {}, "upload.kxpj2", false, false, "" },
        { "only dots", { QStringLiteral("X-Filename: ..") }, "upload.kxpj2", false, false, "" },
        { "grouped, in any case",
            { QStringLiteral("X-Filename: b.svg"), QStringLiteral("X-Group-Shapes: TRUE") }, "b.svg", true,
            false, "" },
        { "a position without an origin",
            { QStringLiteral("X-Position-X: 12.5"), QStringLiteral("X-Position-Y: -3") }, "upload.kxpj2",
            false, true, "" },
        { "an origin in capitals",
            { QStringLiteral("X-Position-X: 1"), QStringLiteral("X-Position-Y: 2"),
                QStringLiteral("X-Origin: TOP-LEFT") },
            "upload.kxpj2", false, true, "top-left" },
    };
    QSet<QString> folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records pile up over the cases, so each waits for one more than there were before
        // its upload and then looks at the last.
        const qsizetype before = seen.size();
        const CurlReply reply = post(QStringLiteral("/api/file/upload"), Svg, c.headers);
        EXPECT_EQ(reply.status, 202);
        EXPECT_EQ(reply.json().value(QStringLiteral("status")).toString(), QStringLiteral("accepted"));
        EXPECT_EQ(reply.json().value(QStringLiteral("filename")).toString(), QString::fromLatin1(c.storedAs));
        ASSERT_TRUE(waitForSeen(before + 1));
        const Seen& import = seen.last();
        EXPECT_FALSE(import.open);
        EXPECT_EQ(QFileInfo(import.path).fileName(), QString::fromLatin1(c.storedAs));
        EXPECT_EQ(import.content, Svg);
        EXPECT_EQ(import.group, c.group);
        // X and Y are checked against one flag, because a position is either complete or absent.
        EXPECT_EQ(import.position.x.hasValue, c.positioned);
        EXPECT_EQ(import.position.y.hasValue, c.positioned);
        EXPECT_EQ(import.origin, QString::fromLatin1(c.origin));
        // Each upload in a folder of its own inside the private store, gone
        // once the import has run.
        const QString folder = QFileInfo(import.path).absolutePath();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(RestUploadStore::instance().root()).absolutePath());
        // Four of the cases are stored as upload.kxpj2. Separate folders are what keeps uploads of
        // the same name from overwriting each other.
        EXPECT_FALSE(folders.contains(folder));
        folders.insert(folder);
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    // Index 4 is the fifth case, "a position without an origin". Adding a case before it moves the
    // index.
    EXPECT_EQ(seen.at(4).position.x.value, 12.5f);
    EXPECT_EQ(seen.at(4).position.y.value, -3.0f);
    EXPECT_EQ(QFile(RestUploadStore::instance().root()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());
}

// Every case has one thing wrong and is posted with a usable file name, so the refusal comes from
// that one thing.
TEST_F(RestFilesTest, BadHeadersAreRefusedAndNothingIsImportedOrKept)
{
    struct Case
    {
        const char* name;
        QByteArray body;
        QStringList headers;
        const char* error;
    };
    const char* const position = "X-Position-X and X-Position-Y must both be valid numbers";
    // The texts nan and inf can be read as floating-point numbers, so parsing alone would not
    // refuse them. 3.4e38 is finite and even fits a float, so it takes a limit on the range to
    // turn it down.
    const QList<Case> cases {
        { "empty body", QByteArray(), {}, "Empty request body" },
        { "only X", Svg, { QStringLiteral("X-Position-X: 5") }, position },
        { "not a number", Svg, { QStringLiteral("X-Position-X: 5"), QStringLiteral("X-Position-Y: five") },
            position },
        { "nan", Svg, { QStringLiteral("X-Position-X: nan"), QStringLiteral("X-Position-Y: 1") }, position },
        { "inf", Svg, { QStringLiteral("X-Position-X: 1"), QStringLiteral("X-Position-Y: inf") }, position },
        { "-inf", Svg, { QStringLiteral("X-Position-X: -inf"), QStringLiteral("X-Position-Y: 1") },
            position },
        { "beyond the position fields", Svg,
            { QStringLiteral("X-Position-X: 3.4e38"), QStringLiteral("X-Position-Y: 1") }, position },
        { "half an origin", Svg, { QStringLiteral("X-Origin: left") }, "Invalid X-Origin value" },
    };
    const QDir store(RestUploadStore::instance().root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared with the count before the request, not with zero: the store is shared by the
        // whole process, and another test may have left a folder there, as opened files are kept.
        const qsizetype foldersBefore = store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        const CurlReply reply = post(QStringLiteral("/api/file/upload"), c.body,
            c.headers + QStringList { QStringLiteral("X-Filename: kept.svg") });
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(), QString::fromLatin1(c.error));
        // Refused on its head: nothing of it was stored.
        EXPECT_EQ(store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), foldersBefore);
    }
    // At the edge of the position fields it is placed.
    EXPECT_EQ(post(QStringLiteral("/api/file/upload"), Svg,
                  { QStringLiteral("X-Position-X: -9000"), QStringLiteral("X-Position-Y: 9000") })
                  .status,
        202);
    ASSERT_TRUE(waitForSeen(1));
    // The first record is the upload at the edge, so none of the eight refused requests before it
    // led to an import.
    EXPECT_EQ(seen.at(0).position.x.value, -9000.0f);
}

TEST_F(RestFilesTest, OpeningIgnoresThePlacementAndKeepsTheFile)
{
    // Sent to the upload route, a lone X or an unknown origin would each be answered with 400.
    // Opening has no use for a placement, so both are passed over.
    const CurlReply reply = post(QStringLiteral("/api/file/open"), "project bytes",
        { QStringLiteral("X-Filename: job.qnpj"), QStringLiteral("X-Position-X: 5"),
            QStringLiteral("X-Origin: nowhere") });
    EXPECT_EQ(reply.status, 202);
    EXPECT_EQ(reply.json().value(QStringLiteral("filename")).toString(), QStringLiteral("job.qnpj"));
    ASSERT_TRUE(waitForSeen(1));
    EXPECT_TRUE(seen.at(0).open);
    EXPECT_EQ(seen.at(0).content, QByteArray("project bytes"));
    // It is the project's file now.
    EXPECT_TRUE(QFileInfo::exists(seen.at(0).path));
}

TEST_F(RestFilesTest, AFileThatCannotBeWrittenWholeIsNotAccepted)
{
    // Files of this process may not grow past 64 bytes for the moment: the
    // body's write fails part-way, as on a full disk.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal would end the process when a write goes past the limit. Ignored, it
    // lets the write fail with an error that the store can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowering the soft limit alone leaves the hard one as it was, so the old value can be set
    // again without special rights. The 4096 bytes sent below are far beyond 64.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const CurlReply reply = post(
        QStringLiteral("/api/file/upload"), QByteArray(4096, 'x'), { QStringLiteral("X-Filename: big.svg") });
    // Restored before the checks, as the limit applies to every file this process writes, test
    // output included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
        QStringLiteral("Failed to save uploaded file"));
    // Gives an import that was posted by mistake the chance to show up before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.isEmpty());
    const QDir store(RestUploadStore::instance().root());
    // A folder may remain after the failure, but the partly written file must not be in it.
    for (const QString& folder : store.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_FALSE(QFileInfo::exists(store.filePath(folder + QStringLiteral("/big.svg"))));
}

// The grant includes "project", so the requests pass the gate and get a 404 that explains itself.
// A pendant asking for the same routes is stopped earlier with 401.
TEST_F(RestFilesTest, ThereIsNoOverlay)
{
    for (const char* path : { "/api/overlay", "/api/overlay/metadata" }) {
        SCOPED_TRACE(path);
        const CurlReply reply
            = RunCurl({ QStringLiteral("-H"), MinuteAuth(Secret), server.url(QString::fromLatin1(path)) });
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.json().value(QStringLiteral("error")).toString(),
            QStringLiteral("No camera overlay image is loaded"));
    }
}
