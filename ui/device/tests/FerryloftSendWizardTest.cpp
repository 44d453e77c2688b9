// The send wizard against a receiver on 127.0.0.1: listing and pairing,
// the link code, the uploads and the temporary folder.
#include "LoopbackHttpServer.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "ui/device/widgets/FerryloftSendWizard.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

// Runs the wizard against a loopback server that plays the receiver. The wizard reads its device
// and settings folder from the global theApp, so the fixture swaps in its own and puts the old
// ones back afterwards.
class FerryloftSendWizardTest : public ::testing::Test
{
protected:
    FerryloftSendWizardTest()
        : server([this](const Request& r) {
            Reply reply;
            // The two status members let a test make /check or /upload fail while the server is
            // running. /link keeps the default reply, and a target not named here gets 404.
            if (r.target == "/info")
                reply.body = R"({"api_version":1})";
            else if (r.target == "/check")
                reply.status = checkStatus.loadRelaxed();
            else if (r.target == "/upload")
                reply.status = uploadStatus.loadRelaxed();
            else if (r.target == "/list")
                reply.body = R"({"files":[{"Path":"out/","Name":"part1.gc","Size":2047}]})";
            else if (r.target != "/link")
                reply.status = 404;
            if (reply.status != 200) reply.reason = "Other";
            return reply;
        })
    {
    }
    void SetUp() override
    {
        // The old values are saved before the first ASSERT. A failed ASSERT leaves SetUp early but
        // TearDown still runs, and it would otherwise restore values that were never saved.
        savedDevice = theApp.currentDevice;
        savedSettingsDir = theApp.settingsDir;
        ASSERT_TRUE(settingsDir.isValid());
        theApp.settingsDir = settingsDir.path();
        theApp.currentDevice = &device;
        device.Name = QStringLiteral("Custom GCode");
        SetMessageBoxResponder(&messages);
        // Each connection is pointed at the loopback port, and a search is answered on the spot
        // with the contents of answering. The tests can therefore look at the rows right after
        // Search, without waiting.
        FerryloftSendWizard::configureConnection = [this](FerryloftConnection& c) {
            c.setPort(server.port());
            c.sendSearch = [this, &c] { c.receiversAnswered(answering); };
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it.
        FerryloftSendWizard::configureConnection = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.currentDevice = savedDevice;
        theApp.settingsDir = savedSettingsDir;
    }

    // Writes the three settings that a confirmed link stores, so a test can start as if pairing
    // had been done earlier. Call it before the wizard is built.
    void Remember(const char* name, const char* address, int token)
    {
        device.Settings.insert("FerryloftName", name);
        device.Settings.insert("FerryloftNetworkAddress", address);
        device.Settings.insert("FerryloftSecureToken", token);
    }
    template<typename T> static T* Child(FerryloftSendWizard& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Turns each row into its text plus "/i" when italic and "/s" when selected, so one comparison
    // covers text, look and selection. A remembered row that is not selected reads "Shop PC
    // (remembered)/i".
    static QStringList Rows(FerryloftSendWizard& w)
    {
        QStringList rows;
        QListWidget* list = Child<QListWidget>(w, "_lwFerrylofts");
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text() + (list->item(i)->font().italic() ? "/i" : "")
                    + (list->item(i)->isSelected() ? "/s" : "");
        return rows;
    }
    int Count(const QByteArray& target) const
    {
        // The comparison yields 0 or 1, so the sum is the number of requests whose target matches
        // exactly.
        int n = 0;
        for (const Request& r : server.requests())
            n += r.target == target;
        return n;
    }
    // Runs the event loop until at least n requests have arrived, or gives up after ten seconds
    // and returns false. More than n also passes, so tests that need an exact number check Count
    // afterwards.
    bool WaitFor(const QByteArray& target, int n = 1)
    {
        return QTest::qWaitFor([&] { return Count(target) >= n; }, 10000);
    }
    void Search(FerryloftSendWizard& w) { Child<QPushButton>(w, "_pbFindFerrylofts")->click(); }

    // The server's handler reads both status values. Members are built in declaration order and
    // destroyed in reverse, so these must stay above server to exist for as long as it does.
    QAtomicInt checkStatus { 200 };
    QAtomicInt uploadStatus { 200 };
    LoopbackHttpServer server;
    QList<FerryloftReceiver> answering;
    UserDeviceDef device;
    UserDeviceDef* savedDevice = nullptr;
    QString savedSettingsDir;
    QTemporaryDir settingsDir;
    RecordingMessageBoxResponder messages;
};

} // namespace

TEST_F(FerryloftSendWizardTest, TheRememberedReceiverComesFirstAndIsCheckedBeforeItIsTrusted)
{
    Remember("Shop PC", "127.0.0.1", 0x2A0F31);
    FerryloftSendWizard wizard({});
    wizard.show();
    // No receiver has answered yet, so the stored one is listed in italics and is not selected.
    EXPECT_EQ(Rows(wizard), QStringList { "Shop PC (remembered)/i" });

    // This answer has the stored address but another name. That is no match: the remembered row
    // stays as it was and the newcomer gets a row of its own.
    answering = { { "Attic PC", "127.0.0.1" } };
    Search(wizard);
    EXPECT_EQ(Rows(wizard), (QStringList { "Shop PC (remembered)/i", "Attic PC" }));

    // Now name and address both match. The row turns from remembered to preferred, loses its
    // italics and is selected, and contact starts without a click.
    answering = { { "Shop PC", "127.0.0.1" }, { "Attic PC", "127.0.0.1" } };
    Search(wizard);
    EXPECT_EQ(Rows(wizard), (QStringList { "Shop PC (preferred)/s", "Attic PC" }));
    // The info, then a check of the remembered code, which moves past pairing.
    ASSERT_TRUE(WaitFor("/check"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return wizard.currentId() == FerryloftSendWizard::OutputPage; }, 10000));
    // A remembered code that the receiver accepts makes pairing unnecessary, so no link request
    // may go out.
    EXPECT_EQ(Count("/link"), 0);
    const Request check = server.requests().last();
    // The header depends on the token and on the day, so the expected text is computed with the
    // same function instead of being written out.
    EXPECT_EQ(check.headers.value("authorization"),
        FerryloftConnection::authorization(0x2A0F31, QDate::currentDate()).toLatin1());
    EXPECT_TRUE(wizard.Connection().isLinked());
}

// The stored code goes only to the receiver at the stored address: the same
// name elsewhere is a new receiver that must pair.
TEST_F(FerryloftSendWizardTest, TheStoredNameAtAnotherAddressIsANewReceiver)
{
    Remember("Shop PC", "192.0.2.7", 0x2A0F31);
    answering = { { "Shop PC", "127.0.0.1" } };
    FerryloftSendWizard wizard({});
    wizard.show();
    // The remembered row is not upgraded and nothing is selected, so the test has to pick the
    // second row itself.
    EXPECT_EQ(Rows(wizard), (QStringList { "Shop PC (remembered)/i", "Shop PC" }));
    QListWidget* list = Child<QListWidget>(wizard, "_lwFerrylofts");
    // Emitting the signal runs the wizard's click handling without having to aim a mouse event at
    // the row.
    emit list->itemClicked(list->item(1));
    ASSERT_TRUE(WaitFor("/link"));
    EXPECT_EQ(Count("/check"), 0);
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));
    EXPECT_FALSE(wizard.Connection().isLinked());
    // nextId tells where Next would lead without going there.
    EXPECT_EQ(wizard.nextId(), FerryloftSendWizard::LinkCodePage);
}

TEST_F(FerryloftSendWizardTest, TheLinkCodeIsSixHexDigitsAndIsStoredOnceTheReceiverTakesIt)
{
    answering = { { "Attic PC", "127.0.0.1" } };
    FerryloftSendWizard wizard({});
    wizard.show();
    QListWidget* list = Child<QListWidget>(wizard, "_lwFerrylofts");
    // The list is filled without pressing the search button, so showing the wizard is enough to
    // start a search.
    ASSERT_EQ(list->count(), 1);
    emit list->itemClicked(list->item(0));
    ASSERT_TRUE(WaitFor("/link"));
    wizard.next();
    ASSERT_EQ(wizard.currentId(), FerryloftSendWizard::LinkCodePage);

    auto* code = Child<QLineEdit>(wizard, "_leLinkCode");
    auto* confirm = Child<QPushButton>(wizard, "_pbLinkCodeValidation");
    auto* warning = Child<QLabel>(wizard, "_lbHexWarning");
    EXPECT_FALSE(warning->isVisibleTo(&wizard));
    // The codes are too short, hold a letter beyond F, are too long, and carry a prefix. "0x1234"
    // has six characters, so a check of the length alone would let it through. Each one empties
    // the field and leaves the button ready for another try.
    for (const char* bad : { "12345", "12345G", "1234567", "0x1234" }) {
        code->setText(bad);
        confirm->click();
        EXPECT_TRUE(warning->isVisibleTo(&wizard)) << bad;
        EXPECT_TRUE(code->text().isEmpty()) << bad;
        EXPECT_TRUE(confirm->isEnabled()) << bad;
    }
    // The bad codes were turned down by the wizard itself, so the receiver never saw them.
    EXPECT_EQ(Count("/check"), 0);

    // A well-formed code that the receiver refuses must not be stored. The button being enabled
    // again marks the end of that attempt.
    checkStatus.storeRelaxed(403);
    code->setText("ABCDEF");
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->isEnabled(); }, 10000));
    EXPECT_EQ(confirm->text(), QString("Confirm Link"));
    EXPECT_FALSE(device.Settings.contains("FerryloftSecureToken"));

    // A leading zero is a code like any other.
    checkStatus.storeRelaxed(200);
    // Surrounding spaces and lower case are accepted. The six digits give 0x0A1B2C, which is
    // 662316 as a number, so the leading zero counts for the length but leaves no trace in the
    // stored value.
    code->setText(" 0a1b2c ");
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirm->text() == "Link Confirmed"; }, 10000));
    EXPECT_FALSE(code->isEnabled());
    // The token is stored together with the name and address, since a later wizard recognises the
    // receiver by both.
    EXPECT_EQ(device.Settings.value("FerryloftSecureToken").toInt(), 0x0A1B2C);
    EXPECT_EQ(device.Settings.value("FerryloftName").toString(), QString("Attic PC"));
    EXPECT_EQ(device.Settings.value("FerryloftNetworkAddress").toString(), QString("127.0.0.1"));
    EXPECT_TRUE(wizard.Connection().isLinked());
}

TEST_F(FerryloftSendWizardTest, FilesAreUploadedOneByOneThenTheListIsShown)
{
    FerryloftSendWizard wizard({});
    wizard.show();
    // The receiver is handed over with its token already set, so no pairing is needed and three
    // steps lead to the send page.
    wizard.Connection().selectReceiver({ "Attic PC", "127.0.0.1", 0x2A0F31, 1 });
    wizard.next();
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.currentId(), FerryloftSendWizard::SendPage);

    const QString folder = wizard.OutputFolder();
    ASSERT_TRUE(QDir().mkpath(folder + "/out"));
    // Two files match the default *.gc filter and one does not. Each file holds its own name, so
    // an uploaded body can be traced to the file it came from.
    for (const char* name : { "/out/part1.gc", "/top.gc", "/notes.nc" }) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("G0 X0\n") + name);
    }
    Child<QPushButton>(wizard, "_pbSendFiles")->click();
    // The list is requested after the uploads are done, so once it is seen the set of uploads is
    // complete.
    ASSERT_TRUE(WaitFor("/list"));
    QList<Request> uploads;
    for (const Request& r : server.requests())
        if (r.target == "/upload") uploads.append(r);
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].headers.value("name"), "part1");
    EXPECT_EQ(uploads[0].headers.value("extension"), "gc");
    // The folder is sent relative to the output folder and with a closing slash. For a file at the
    // top the header is left out, not sent empty.
    EXPECT_EQ(uploads[0].headers.value("path"), "out/");
    EXPECT_EQ(uploads[0].body, QByteArray("G0 X0\n/out/part1.gc"));
    EXPECT_EQ(uploads[1].headers.value("name"), "top");
    EXPECT_FALSE(uploads[1].headers.contains("path"));
    // The server has seen the request before the wizard has handled the reply, so the row needs a
    // wait of its own.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Child<QListWidget>(wizard, "_lwRemoteFiles")->count() == 1; }, 10000));
    // The reply gives 2047 bytes. Dividing by 1024 and cutting off the rest would show 1kB, so the
    // size has to be rounded.
    EXPECT_EQ(
        Child<QListWidget>(wizard, "_lwRemoteFiles")->item(0)->text(), QString("out/part1.gc\tSize: 2kB"));
    EXPECT_TRUE(wizard.UploadQueue().isEmpty());
    // Files that were sent are deleted and leave the queue. The file outside the filter was never
    // queued and stays.
    EXPECT_FALSE(QFile::exists(folder + "/out/part1.gc"));
    EXPECT_FALSE(QFile::exists(folder + "/top.gc"));
    EXPECT_TRUE(QFile::exists(folder + "/notes.nc"));
}

TEST_F(FerryloftSendWizardTest, ThreeFailedAttemptsStopTheSendingAndKeepTheQueue)
{
    uploadStatus.storeRelaxed(500);
    FerryloftSendWizard wizard({});
    wizard.show();
    wizard.Connection().selectReceiver({ "Attic PC", "127.0.0.1", 0x2A0F31, 1 });
    wizard.next();
    wizard.next();
    wizard.next();
    const QString folder = wizard.OutputFolder();
    for (const char* name : { "/a.gc", "/b.gc" }) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Child<QPushButton>(wizard, "_pbSendFiles")->click();
    // Three attempts are the limit for the whole run, not for each file: with two files a limit
    // per file would give six.
    ASSERT_TRUE(WaitFor("/upload", 3));
    // Checks that nothing more is sent in that time.
    QTest::qWait(300);
    EXPECT_EQ(Count("/upload"), 3);
    EXPECT_EQ(Count("/list"), 0);
    // Both files stay queued and on disk, so a failed run loses no output.
    ASSERT_EQ(wizard.UploadQueue().size(), 2);
    EXPECT_TRUE(QFile::exists(folder + "/a.gc"));
    EXPECT_TRUE(QFile::exists(folder + "/b.gc"));

    // The next Send Files tries again, without queueing the same files twice.
    uploadStatus.storeRelaxed(200);
    Child<QPushButton>(wizard, "_pbSendFiles")->click();
    ASSERT_TRUE(WaitFor("/list"));
    // Three failed attempts plus one upload for each of the two files make five. Queueing the
    // files again would give more.
    EXPECT_EQ(Count("/upload"), 5);
    EXPECT_TRUE(wizard.UploadQueue().isEmpty());
}

TEST_F(FerryloftSendWizardTest, TheDeviceNamesTheExtensionAndTheFolderGoesWithTheWizard)
{
    // The path is kept outside the block so that it can be looked up after the wizard is gone.
    QString folder;
    {
        FerryloftSendWizard wizard({});
        // The device has no SaveFileExtension yet, so the filter falls back to gc.
        EXPECT_EQ(wizard.FileFilter(), QString("*.gc"));
        folder = wizard.OutputFolder();
        EXPECT_TRUE(QDir(folder).exists());
        EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
        ASSERT_TRUE(QDir().mkpath(folder + "/out"));
        // A file inside a subfolder is left behind on purpose: the folder has to go even when it
        // is not empty.
        QFile f(folder + "/out/left.gc");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QDir(folder).exists());

    device.Settings.insert("SaveFileExtension", "nc");
    FerryloftSendWizard wizard({});
    EXPECT_EQ(wizard.FileFilter(), QString("*.nc"));
}

// UploadFor takes the root, the full path and the extension with its dot, and derives the rest.
// For "/a/b/deep.part.nc" it cuts off just ".nc", leaving the name "deep.part", and the folder
// becomes "a/b/".
TEST(FerryloftUploads, NameExtensionAndFolderOfAnOutputFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/a/b"));
    struct Case
    {
        const char* file;
        const char* extension;
        const char* name;
        const char* ext;
        const char* folder;
    };
    const Case cases[] = {
        { "/out/part1.gc", ".gc", "part1", "gc", "out/" },
        { "/top.gc", ".gc", "top", "gc", "" },
        { "/a/b/deep.part.nc", ".nc", "deep.part", "nc", "a/b/" },
    };
    for (const Case& c : cases) {
        QDir().mkpath(QFileInfo(root + c.file).path());
        QFile f(root + c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Closing writes the byte to disk. The hash is taken from the file's contents, so it would
        // be wrong if the byte were still in the buffer.
        f.close();
        const FerryloftUploadItem item = FerryloftSendWizard::UploadFor(root, root + c.file, c.extension);
        EXPECT_EQ(item.name, QString(c.name));
        EXPECT_EQ(item.extension, QString(c.ext));
        EXPECT_EQ(item.targetPath, QString(c.folder));
        EXPECT_EQ(item.localPath, root + c.file);
        EXPECT_EQ(item.hash, QString("9dd4e461268c8034f5c8564e155c67a6")); // MD5 of "x"
    }
}
