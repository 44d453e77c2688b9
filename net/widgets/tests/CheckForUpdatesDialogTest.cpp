// The update check dialog against a canned release host. Run with
// QM_SCREENSHOT_DIR set (under a real X server) to save a picture of an offer.

#include "net/widgets/CheckForUpdatesDialog.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include "LoopbackHttpServer.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// Takes the addresses the dialog hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // No test clears this list, so an isEmpty check after several dialogs covers all of them at
    // once.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by the name "open" given in SetUp, so a rename here has to
    // be made there as well; the compiler won't notice a mismatch.
    void open(const QUrl& url) { opened << url; }
};

// Googletest builds a new fixture for each test, so preferences, recorded answers, caught
// addresses and the server's request list don't carry over from one test to the next.
class CheckForUpdatesDialogTest : public ::testing::Test
{
protected:
    // theApp, the message box responder and the URL handlers are shared by the whole process and
    // now point into this fixture, so whatever is set here must be undone in TearDown.
    void SetUp() override
    {
        theApp.preferences = &preferences;
        SetMessageBoxResponder(&answers);
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    // Runs before the members are destroyed, so neither Qt nor theApp is left with a pointer to a
    // dead catcher, responder or preferences object.
    void TearDown() override
    {
        for (const char* scheme : { "http", "https", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        SetMessageBoxResponder(nullptr);
        theApp.preferences = nullptr;
    }

    // The index offers the build at the address; the change log is served
    // beside the downloads under /dl/.
    void serve(const QByteArray& version, const QByteArray& file, bool changelog = true)
    {
        // The arguments are pasted in without JSON escaping, so they must not contain quotes or
        // backslashes. The text ends in "}}", which the critical patch test replaces to add a
        // date.
        index = R"({"win64": {"ver": ")" + version + R"(", "file": ")" + file + R"("}})";
        hasChangelog = changelog;
    }
    // Begin is left to the caller, so that a test can attach a spy or change global state first.
    // An empty indexAddress selects the loopback server's index.
    std::unique_ptr<CheckForUpdatesDialog> makeDialog(bool automatic, const QString& indexAddress = QString())
    {
        auto dialog = std::make_unique<CheckForUpdatesDialog>();
        dialog->automatic = automatic;
        dialog->endpoints.indexAddress
            = indexAddress.isEmpty() ? QString::fromLatin1(server.baseUrl() + "/index.json") : indexAddress;
        // The .invalid domain is reserved and never resolves, so a request to the site host can't
        // reach a real machine.
        dialog->endpoints.siteHost = QStringLiteral("site.invalid");
        dialog->endpoints.fileHost = QStringLiteral("127.0.0.1");
        return dialog;
    }
    // findChild looks the label up by object name and returns null if there is none, so renaming
    // the widget in the dialog breaks this helper at run time, not at compile time.
    static QString status(const QDialog& dialog) { return dialog.findChild<QLabel*>("lblStatus")->text(); }
    static QDialogButtonBox* buttons(const QDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>("buttonBox");
    }
    static QTextBrowser* changeLog(const QDialog& dialog)
    {
        return dialog.findChild<QTextBrowser*>("txtChangeLog");
    }
    // Runs events until the check has ended in a state with other buttons
    // than Cancel.
    static bool waitForResult(const QDialog& dialog)
    {
        // A hidden dialog also counts as ended. An automatic dialog is hidden from the start, so
        // this would return at once for it; the tests of automatic checks wait on conditions of
        // their own.
        return QTest::qWaitFor(
            [&] {
                return buttons(dialog)->standardButtons() != QDialogButtonBox::Cancel || !dialog.isVisible();
            },
            10000);
    }
    // The trailing slash matters: a build at /dl/Quenmark-9.1.0.exe has its change log at
    // /dl/CHANGELOG, the one path besides the index that the server answers.
    QByteArray downloadBase() const { return server.baseUrl() + "/dl/"; }

    Preferences preferences;
    RecordingMessageBoxResponder answers;
    UrlCatcher catcher;
    QByteArray index;
    bool hasChangelog = true;
    // The handler reads index and hasChangelog anew for each request, so a test can change the
    // offer between two dialogs. The server is declared after both, so it is destroyed before
    // them.
    LoopbackHttpServer server { [this](const Request& r) {
        Reply reply;
        if (r.target == "/index.json") {
            reply.body = index;
        } else if (r.target == "/dl/CHANGELOG" && hasChangelog) {
            reply.body = "# Changes\n\n- Faster pockets\n";
        } else {
            // This also covers the change log when hasChangelog is false, and the installer
            // itself, which is never served.
            reply.status = 404;
            reply.reason = "Not Found";
        }
        return reply;
    } };
};

} // namespace

TEST_F(CheckForUpdatesDialogTest, AManualCheckShowsTheNewerBuildWithItsChangeLog)
{
    serve("9.1.0", downloadBase() + "Quenmark-9.1.0.exe");
    auto dialog = makeDialog(false);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("CheckForUpdatesDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Check for Updates"));
    // Begin returns before any reply has been handled, because replies need the event loop. The
    // waiting state can therefore be checked right after it without a race.
    dialog->Begin();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(status(*dialog), QStringLiteral("Checking for updates..."));
    EXPECT_EQ(buttons(*dialog)->standardButtons(), QDialogButtonBox::Cancel);
    EXPECT_FALSE(changeLog(*dialog)->isVisible());

    ASSERT_TRUE(waitForResult(*dialog));
    EXPECT_EQ(status(*dialog),
        QStringLiteral("A newer version (9.1.0) is available - would you like to download it?"));
    EXPECT_EQ(buttons(*dialog)->standardButtons(),
        QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Abort);
    // The Abort button is relabelled to mean "skip", so tests and dialog code find that choice
    // under the Abort role.
    EXPECT_EQ(buttons(*dialog)->button(QDialogButtonBox::Abort)->text(), QStringLiteral("Skip this Version"));
    EXPECT_TRUE(changeLog(*dialog)->isVisible());
    EXPECT_TRUE(changeLog(*dialog)->toPlainText().contains(QStringLiteral("Faster pockets")));
    EXPECT_EQ(dialog->downloadAddress(), QString::fromLatin1(downloadBase() + "Quenmark-9.1.0.exe"));
    // One request for the index and one for the change log: the dialog doesn't fetch the
    // installer.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(CheckForUpdatesDialogTest, YesHandsTheDownloadToTheBrowserAndCloses)
{
    // The change log beside it cannot be read (no such host): it stays
    // hidden and the offer stands.
    serve("9.1.0", "https://downloads.invalid/Quenmark-9.1.0.exe", false);
    auto dialog = makeDialog(false);
    // The spy has to exist before the dialog can finish, as it records only signals emitted after
    // its construction.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->Begin();
    ASSERT_TRUE(waitForResult(*dialog));
    EXPECT_FALSE(changeLog(*dialog)->isVisible());
    // The click runs the whole reaction before it returns, including the message box, which the
    // recording responder answers without blocking. The results can be checked without waiting.
    buttons(*dialog)->button(QDialogButtonBox::Yes)->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QStringLiteral("https://downloads.invalid/Quenmark-9.1.0.exe")));
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests.first().title, QStringLiteral("Check version"));
    EXPECT_EQ(answers.requests.first().text,
        QStringLiteral("The download will be handled by your browser. Please quit Quenmark and run the "
                       "installer when the download completes."));
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
}

TEST_F(CheckForUpdatesDialogTest, OnlyASecureWebAddressIsOpened)
{
    // The middle row is the telling one: its plain http address is good enough to read a change
    // log from, hence 2 requests, yet it is refused as a download. The file and ftp rows stop
    // after the index.
    const struct
    {
        QByteArray file;
        int requests; // the index, and the change log beside a web address
    } rows[] = {
        { "file:///tmp/Quenmark-9.1.0.exe", 1 },
        { downloadBase() + "Quenmark-9.1.0.exe", 2 },
        { "ftp://127.0.0.1/Quenmark-9.1.0.exe", 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        serve("9.1.0", row.file);
        // The recorded boxes are cleared so that each row can expect exactly one, while the
        // server's list keeps growing and is compared by difference.
        answers.requests.clear();
        const qsizetype before = server.requests().size();
        auto dialog = makeDialog(false);
        dialog->Begin();
        ASSERT_TRUE(waitForResult(*dialog));
        EXPECT_EQ(server.requests().size() - before, row.requests);
        buttons(*dialog)->button(QDialogButtonBox::Yes)->click();
        EXPECT_TRUE(catcher.opened.isEmpty());
        ASSERT_EQ(answers.requests.size(), 1);
        EXPECT_EQ(answers.requests.first().icon, AlertIcon::Warning);
        // The warning names the refused address, so the user can see what was offered.
        EXPECT_TRUE(answers.requests.first().text.contains(QString::fromLatin1(row.file)));
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(CheckForUpdatesDialogTest, WithoutAnIndexAddressNothingIsAsked)
{
    serve("9.1.0", "https://downloads.invalid/Quenmark-9.1.0.exe");
    auto dialog = std::make_unique<CheckForUpdatesDialog>();
    // makeDialog would fill in the loopback addresses, so the dialog is built directly and its
    // endpoints are reset to their defaults.
    dialog->endpoints = UpdateEndpoints {};
    dialog->Begin();
    ASSERT_TRUE(waitForResult(*dialog));
    // Only the start is compared, since the error text that follows is not fixed by this test.
    EXPECT_TRUE(status(*dialog).startsWith(QStringLiteral("A network error occurred: ")))
        << status(*dialog).toStdString();
    EXPECT_EQ(buttons(*dialog)->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CheckForUpdatesDialogTest, ASkippedVersionIsUpToDateAtTheNextCheck)
{
    serve("9.1.0", downloadBase() + "Quenmark-9.1.0.exe");
    auto dialog = makeDialog(false);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->Begin();
    ASSERT_TRUE(waitForResult(*dialog));
    buttons(*dialog)->button(QDialogButtonBox::Abort)->click();
    // The skipped version is kept in the preferences, which outlive this dialog; the second dialog
    // below reads the same object through theApp.
    EXPECT_EQ(preferences.UpdateSkipVersion, QStringLiteral("9.1.0"));
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(finished.size(), 1);
    // Skipping ends the dialog as Rejected, just as if no download had been chosen, so the result
    // code alone doesn't tell that a version was stored.
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Rejected));
    EXPECT_TRUE(catcher.opened.isEmpty());

    // The server still offers 9.1.0, so the stored version is the one thing that can turn the
    // offer into "up to date".
    auto again = makeDialog(false);
    again->Begin();
    ASSERT_TRUE(waitForResult(*again));
    EXPECT_EQ(status(*again), QStringLiteral("Your version is up to date. (%1)").arg(GetAppVersion().text));
    EXPECT_EQ(buttons(*again)->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_TRUE(again->downloadAddress().isEmpty());
}

TEST_F(CheckForUpdatesDialogTest, TheProgramsOwnVersionReleasedLaterIsACriticalPatch)
{
    serve(GetAppVersion().text.toUtf8(), downloadBase() + "patch.exe");
    // The index now ends in "file": "...patch.exe", "date": T+1}}, where T is this build's release
    // timestamp. One above T is the smallest date that counts as later, with the version text
    // unchanged.
    index.replace("}}", ", \"date\": " + QByteArray::number(ReleaseTimestamp() + 1) + "}}");
    auto dialog = makeDialog(false);
    dialog->Begin();
    ASSERT_TRUE(waitForResult(*dialog));
    EXPECT_EQ(status(*dialog),
        QStringLiteral("A critical patch update for your version (%1) is available\nWould "
                       "you like to download it?")
            .arg(GetAppVersion().text));
}

TEST_F(CheckForUpdatesDialogTest, FailuresAreShownWhenManualAndCloseUnseenWhenAutomatic)
{
    const struct
    {
        // The rows fail at successive stages: no connection, truncated JSON, no entry for this
        // platform, an entry without a file, and lastly a valid entry that is older than this
        // program.
        const char* index; // null: nothing answers
        const char* status;
    } cases[] = {
        { nullptr, "A network error occurred: " },
        { "{\"win64\": ", "Error parsing version data:\n\n" },
        { R"({"mac": {}})", "No download is listed for this platform." },
        { R"({"win64": {"ver": "9.0.0"}})", "Version data is incomplete." },
        { R"({"win64": {"ver": "0.1.0", "file": "https://x/y.exe"}})", "Your version is up to date. (" },
    };
    // A port that was just free: nothing listens there.
    const QString nowhere = QStringLiteral("http://127.0.0.1:9/index.json");
    for (const bool automatic : { false, true }) {
        for (const auto& c : cases) {
            index = c.index ? QByteArray(c.index) : QByteArray();
            auto dialog = makeDialog(automatic, c.index ? QString() : nowhere);
            QSignalSpy finished(dialog.get(), &QDialog::finished);
            bool everShown = false;
            dialog->Begin();
            // waitForResult can't be used, as it returns at once for a hidden dialog. The Ok
            // button marks the end in both modes, and everShown notes whether the window was
            // visible at any poll on the way.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    everShown = everShown || dialog->isVisible();
                    return buttons(*dialog)->standardButtons() == QDialogButtonBox::Ok;
                },
                10000))
                << c.status;
            EXPECT_TRUE(status(*dialog).startsWith(QString::fromUtf8(c.status)))
                << c.status << " got " << status(*dialog).toStdString();
            if (automatic) {
                EXPECT_FALSE(everShown) << c.status;
                EXPECT_FALSE(dialog->isVisible()) << c.status;
                // The automatic dialog finishes by itself although it was never shown, so code
                // waiting for finished is still told.
                EXPECT_EQ(finished.size(), 1) << c.status;
            } else {
                EXPECT_TRUE(dialog->isVisible()) << c.status;
                // A manual check keeps its message on screen until Ok is pressed, and only then
                // emits finished.
                EXPECT_TRUE(finished.isEmpty()) << c.status;
                buttons(*dialog)->button(QDialogButtonBox::Ok)->click();
                EXPECT_FALSE(dialog->isVisible()) << c.status;
                EXPECT_EQ(finished.size(), 1) << c.status;
            }
        }
    }
    // Across all ten runs the failures appear in the dialog's own status line, with no message
    // box.
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(CheckForUpdatesDialogTest, AnAutomaticCheckShowsItselfOnlyForAnOffer)
{
    serve("9.1.0", downloadBase() + "Quenmark-9.1.0.exe");
    auto dialog = makeDialog(true);
    dialog->Begin();
    EXPECT_FALSE(dialog->isVisible());
    // Becoming visible is the event under test, so the wait is for that and not for the buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 10000));
    EXPECT_EQ(buttons(*dialog)->standardButtons(),
        QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Abort);
    buttons(*dialog)->button(QDialogButtonBox::No)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(catcher.opened.isEmpty());
    // No declines this offer without storing the version, unlike the skip button.
    EXPECT_TRUE(preferences.UpdateSkipVersion.isEmpty());
}

TEST_F(CheckForUpdatesDialogTest, NothingIsShownOnceTheMainWindowCloses)
{
    serve("9.1.0", downloadBase() + "Quenmark-9.1.0.exe");
    auto dialog = makeDialog(true);
    theApp.mainWindowClosing = true;
    dialog->Begin();
    // The request goes out on this thread's events.
    const bool asked = QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000);
    // Checks that the answer, which follows at once, shows nothing in that time.
    QTest::qWait(500);
    // The results are copied and the global flag is reset before the first ASSERT, because a
    // failing ASSERT leaves the function and would pass the flag on to later tests. The dialog
    // goes first, so it can't show itself once the flag is off.
    const bool shown = dialog->isVisible();
    const auto shownButtons = buttons(*dialog)->standardButtons();
    dialog.reset();
    theApp.mainWindowClosing = false;
    ASSERT_TRUE(asked);
    EXPECT_FALSE(shown);
    // The Cancel button still standing shows that the dialog never switched to the offer, not
    // merely that its window stayed hidden.
    EXPECT_EQ(shownButtons, QDialogButtonBox::Cancel);
}

TEST_F(CheckForUpdatesDialogTest, ScreenshotOfAnOffer)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    serve("9.1.0", downloadBase() + "Quenmark-9.1.0.exe");
    auto dialog = makeDialog(false);
    dialog->Begin();
    ASSERT_TRUE(waitForResult(*dialog));
    // grab renders the widget itself, so other windows on the screen don't get into the picture.
    EXPECT_TRUE(dialog->grab().save(folder + QStringLiteral("/check-for-updates.png")));
}

#include "CheckForUpdatesDialogTest.moc"
