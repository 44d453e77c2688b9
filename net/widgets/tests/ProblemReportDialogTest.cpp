// "Report a Problem" against a loopback report service; the multipart body
// is read back with Python's email package. Run with QM_SCREENSHOT_DIR set
// (under a real X server) to save a picture of the dialog.

#include "net/widgets/ProblemReportDialog.h"

#include "app/Preferences.h"
#include "app/widgets/DialogFactory.h"
#include "core/AppContext.h"
#include "net/TelemetryStore.h"
#include "net/widgets/BugReportChooser.h"
#include "net/widgets/BugReportWidget.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include "LoopbackHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// Reads a multipart/form-data body the way a web service would.
const char* const ParseScript = R"(
import email, email.policy, json, sys
content_type = open(sys.argv[2], encoding="ascii").read()
body = open(sys.argv[1], "rb").read()
message = email.message_from_bytes(
    b"Content-Type: " + content_type.encode("ascii") + b"\r\nMIME-Version: 1.0\r\n\r\n" + body,
    policy=email.policy.HTTP)
parts = []
for part in message.iter_parts():
    data = part.get_payload(decode=True)
    parts.append({
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename() or "",
        "type": part.get_content_type() if part.get("content-type") else "",
        "text": data.decode("utf-8", "replace") if len(data) < 200 else "",
        "size": len(data),
    })
print(json.dumps({"multipart": message.is_multipart(), "parts": parts}))
)";

// One part as ParseScript reports it. fileName and type are empty when the part has no such
// header, which is how plain form fields are told from files.
struct ParsedPart
{
    QString name;
    QString fileName;
    QString type;
    // Filled for parts under 200 bytes and empty for longer ones, so an empty text doesn't prove
    // an empty part; size has the true length.
    QString text;
    qint64 size = 0;
};

class ProblemReportDialogTest : public ::testing::Test
{
protected:
    // Settings, crash reports and the telemetry database all live in a temporary folder, so a test
    // neither sees nor changes the user's own data.
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        theApp.preferences = &preferences;
        store.Open(settings.filePath(QStringLiteral("telemetry.db")));
        theApp.telemetryStore = &store;
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        // TheCrashPromptAnswers installs a function that refers to its local variables. The
        // factory outlives the test, so the normal exec behaviour is put back here, even after a
        // failed ASSERT.
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        theApp.telemetryStore = nullptr;
        theApp.preferences = nullptr;
        theApp.settingsDir.clear();
    }

    // The dialog looks for reports in this folder below theApp.settingsDir, so the name must match
    // the one used by the program.
    QString crashFolder() const { return settings.filePath(QStringLiteral("crash_reports")); }
    // Opening with WriteOnly truncates, so writing the same name again starts afresh. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void writeCrashReport(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(crashFolder());
        QFile file(crashFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::unique_ptr<ProblemReportDialog> makeDialog(bool onForm, ReportProjectSource project = {})
    {
        auto dialog = std::make_unique<ProblemReportDialog>(
            nullptr, QStringLiteral("system information"), onForm, std::move(project));
        // The address is set before anything can be sent, so reports go to the loopback server.
        // The path is what the first test expects as the request target.
        dialog->address = QString::fromLatin1(server.baseUrl() + "/report/quenmark/1.0.00/");
        return dialog;
    }
    // Works on the form whether or not it is the page being shown, so tests can fill it without
    // showing the dialog.
    static void fill(ProblemReportDialog& dialog, const QString& description, const QString& email)
    {
        dialog.form()->findChild<QPlainTextEdit*>("txtDescription")->setPlainText(description);
        dialog.form()->SetEmail(email);
    }
    // Presses "Send Report" and waits for the answer to be handled.
    bool send(ProblemReportDialog& dialog, int timeoutMs = 10000)
    {
        const qsizetype before = server.requests().size();
        const qsizetype asked = answers.requests.size();
        dialog.sendButton()->click();
        // A refused form reports through a message box during the click, so a grown list means
        // nothing was sent. The text of that box is printed to explain the failure.
        EXPECT_EQ(answers.requests.size(), asked) << answers.requests.last().text.toStdString();
        // The request leaves from this thread's event loop.
        if (!QTest::qWaitFor([&] { return server.requests().size() > before; }, timeoutMs)) return false;
        // Sending disables the form. It is either enabled again after a failure or the dialog is
        // accepted, so one of the two must come true.
        return QTest::qWaitFor(
            [&] { return dialog.form()->isEnabled() || dialog.result() == QDialog::Accepted; }, timeoutMs);
    }
    QString status(const ProblemReportDialog& dialog) const
    {
        return dialog.form()->findChild<QLabel*>("lblStatus")->text();
    }
    // Has an independent parser read the body, so that a mistake in the program's multipart writer
    // can't be hidden by the same mistake in the test.
    QList<ParsedPart> parse(const Request& request)
    {
        QTemporaryDir work;
        // The QFile is closed when the lambda returns, so each file is complete on disk before
        // Python starts.
        const auto write = [&](const char* name, const QByteArray& data) {
            QFile file(work.filePath(QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        };
        write("parse.py", ParseScript);
        write("body", request.body);
        // The header carries the boundary that separates the parts; without it the body can't be
        // split. It is looked up by its lower-case name.
        write("type", request.headers.value("content-type"));
        QProcess python;
        // The order of the arguments matters: the script reads the body from argv[1] and the
        // content type from argv[2].
        python.start(QStringLiteral("python3"),
            { work.filePath("parse.py"), work.filePath("body"), work.filePath("type") });
        EXPECT_TRUE(python.waitForFinished(30000));
        const QByteArray out = python.readAllStandardOutput();
        // The script's error output is shown on failure, since a Python exception leaves nothing
        // useful in out.
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QJsonObject parsed = QJsonDocument::fromJson(out).object();
        EXPECT_TRUE(parsed.value("multipart").toBool()) << out.toStdString();
        QList<ParsedPart> parts;
        for (const QJsonValue& value : parsed.value("parts").toArray()) {
            const QJsonObject part = value.toObject();
            parts << ParsedPart { part.value("name").toString(), part.value("filename").toString(),
                part.value("type").toString(), part.value("text").toString(),
                qint64(part.value("size").toDouble()) };
        }
        return parts;
    }

    // Declared before store, and so destroyed after it: the folder must still exist while the
    // store has its database in it.
    QTemporaryDir settings;
    Preferences preferences;
    TelemetryStore store;
    RecordingMessageBoxResponder answers;
    // Read by the server for every request, so a test can change the answer between two dialogs.
    int replyStatus = 200;
    LoopbackHttpServer server { [this](const Request&) {
        Reply reply;
        reply.status = replyStatus;
        reply.reason = replyStatus == 204 ? "No Content" : (replyStatus == 200 ? "OK" : "Error");
        return reply;
    } };
};

} // namespace

TEST_F(ProblemReportDialogTest, TheReportCarriesItsPartsInOrder)
{
    writeCrashReport(QStringLiteral("Quenmark_Crash_A.txt"), "stack of A");
    writeCrashReport(QStringLiteral("Quenmark_Crash_B.txt"), "stack of B");
    // Its name marks it as already sent, so it is neither counted nor attached: the dialog finds 2
    // reports, not 3.
    writeCrashReport(QStringLiteral("Quenmark_Crash_0.sent.txt"), "sent before");
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionOpen"));
    QTemporaryDir files;
    // The upper-case extension checks that the type is still found: the part is expected as
    // image/jpeg with its name unchanged.
    QFile attached(files.filePath(QStringLiteral("photo.JPG")));
    ASSERT_TRUE(attached.open(QIODevice::WriteOnly));
    attached.write("jpeg bytes");
    // Closing flushes the bytes to disk; the dialog reads the file by name while this object still
    // exists.
    attached.close();

    // Created after the crash files are written, because the list of reports is checked as soon as
    // the dialog exists.
    auto dialog = makeDialog(false, [] {
        // Only the last part of the path may be sent: /jobs/table.old.qnpj becomes table.old.qnpj,
        // with the inner dot kept and the folder left out.
        return ReportProject { "<project/>", QStringLiteral("/jobs/table.old.qnpj") };
    });
    EXPECT_EQ(dialog->windowTitle(), "Report a Problem");
    EXPECT_EQ(dialog->crashReports().size(), 2);
    dialog->chooser()->findChild<QToolButton*>("tbbReportBug")->click();
    EXPECT_TRUE(dialog->form()->IncludeProject());
    EXPECT_TRUE(dialog->form()->IncludeCrashReports());
    EXPECT_TRUE(dialog->form()->IncludeSupportData());
    fill(*dialog, QStringLiteral("  It stops half way  "), QStringLiteral(" ann@example.org "));
    dialog->form()->findChild<QLineEdit*>("txtName")->setText(QStringLiteral(" Ann "));
    dialog->form()->AddFiles({ attached.fileName() });
    ASSERT_TRUE(send(*dialog));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    ASSERT_EQ(server.requests().size(), 1);
    const Request request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/report/quenmark/1.0.00/");
    const QList<ParsedPart> parts = parse(request);
    // The order is part of the check, as parts are compared by index. Version, platform and
    // telemetry have no fixed text, because they depend on the build, the machine and the run.
    const struct
    {
        const char* name;
        const char* fileName;
        const char* type;
        const char* text; // null: not compared
    } expected[] = {
        { "product", "", "", "Quenmark" },
        { "version", "", "", nullptr },
        { "platform", "", "", nullptr },
        { "description", "", "", "  It stops half way  " },
        { "contact", "", "", "ann@example.org" },
        { "name", "", "", "Ann" },
        { "telemetry", "telemetry.json", "application/json", nullptr },
        { "supportdata", "supportdata.txt", "text/plain", "system information" },
        { "project", "table.old.qnpj", "application/xml", "<project/>" },
        { "crashlog", "Quenmark_Crash_A.txt", "text/plain", "stack of A" },
        { "crashlog", "Quenmark_Crash_B.txt", "text/plain", "stack of B" },
        { "attachment", "photo.JPG", "image/jpeg", "jpeg bytes" },
    };
    // The loop indexes both lists by i, so a difference in length has to end the test here.
    ASSERT_EQ(parts.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(parts[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(parts[i].fileName, QString::fromLatin1(expected[i].fileName));
        EXPECT_EQ(parts[i].type, QString::fromLatin1(expected[i].type));
        if (expected[i].text) {
            // The comparison is on decoded text, which holds because each text compared is far
            // below the script's 200 byte limit.
            EXPECT_EQ(parts[i].text, QString::fromUtf8(expected[i].text));
        }
    }
    EXPECT_EQ(parts[1].text, TelemetryVersionText());
    // The usage data goes without the install key.
    EXPECT_FALSE(parts[6].text.contains(QStringLiteral("\"key\"")));

    // Sent: the reports are renamed, the address kept, the event recorded.
    EXPECT_EQ(QDir(crashFolder()).entryList(QDir::Files, QDir::Name),
        (QStringList {
            "Quenmark_Crash_0.sent.txt", "Quenmark_Crash_A.sent.txt", "Quenmark_Crash_B.sent.txt" }));
    // The trimmed address is stored, not the text with blanks that was typed.
    EXPECT_EQ(preferences.BugReportContactEmail, "ann@example.org");
    const QJsonArray events = store.FullReport().value("events").toArray();
    ASSERT_FALSE(events.isEmpty());
    // The event is recorded last, after the actionOpen event added above, so it is looked for at
    // the end of the list.
    EXPECT_EQ(events.last().toObject().value("type").toString(), "bug_report_submitted");
    ASSERT_FALSE(answers.requests.isEmpty());
    EXPECT_EQ(answers.requests.last().text, "Thanks! Your bug report has been submitted.");
}

TEST_F(ProblemReportDialogTest, OptionalPartsStayOutWhenEmptyOrUnchecked)
{
    // The project has data but no path, which makes the dialog fall back to the name project.qnpj.
    auto dialog = makeDialog(true, [] { return ReportProject { "<project/>", QString() }; });
    fill(*dialog, QStringLiteral("x"), QStringLiteral("a@b.c"));
    dialog->form()->findChild<QCheckBox*>("cbUsageData")->setChecked(false);
    dialog->form()->findChild<QCheckBox*>("cbSupportData")->setChecked(false);
    ASSERT_TRUE(send(*dialog));
    const QList<ParsedPart> parts = parse(server.requests().first());
    QStringList names;
    for (const ParsedPart& part : parts)
        names << part.name;
    // Name, telemetry, supportdata, crashlog and attachment are missing: the first was left blank,
    // the next two are unchecked, and there are no reports or files. The remaining parts keep
    // their order.
    EXPECT_EQ(names, (QStringList { "product", "version", "platform", "description", "contact", "project" }));
    EXPECT_EQ(parts.last().fileName, "project.qnpj");
}

TEST_F(ProblemReportDialogTest, TheWholeReportMustFitIntoTwentyFiveMegabytes)
{
    auto dialog = makeDialog(true);
    fill(*dialog, QStringLiteral("x"), QStringLiteral("a@b.c"));
    // Usage and support data would add bytes to the total, so they are left out to make the sum
    // below exact.
    dialog->form()->findChild<QCheckBox*>("cbUsageData")->setChecked(false);
    dialog->form()->findChild<QCheckBox*>("cbSupportData")->setChecked(false);
    const qint64 fields = QByteArray("Quenmark").size() + TelemetryVersionText().toUtf8().size()
        + QSysInfo::prettyProductName().toUtf8().size() + 1 + 5;
    // The limit is 25 * 1024 * 1024 = 26214400 bytes. Fields plus attachment come to 26214401, one
    // byte over. The data is put straight into the list, without going through AddFiles.
    dialog->form()->attachments.append({ QStringLiteral("attachment"), QByteArray(26214400 - fields + 1, 'x'),
        QStringLiteral("big.bin"), {} });
    dialog->sendButton()->click();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Report a Problem");
    // Both numbers read 25 MB because one byte over the limit disappears in the rounding.
    EXPECT_EQ(answers.requests[0].text,
        "The report is too large (25 MB). Please remove some attachments (limit is 25 MB).");
    EXPECT_TRUE(dialog->form()->isEnabled());
    // Checks that nothing is sent in that time.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());

    // One byte less makes the total exactly 26214400, which is still allowed.
    dialog->form()->attachments.last().data.chop(1);
    // Sending 25 MB through the loopback server can take far longer than the default ten seconds.
    ASSERT_TRUE(send(*dialog, 120000));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(server.requests().size(), 1);
    // The body is larger than the limit because boundaries and part headers are not counted
    // towards it.
    EXPECT_GT(server.requests().first().body.size(), 26214400);
}

TEST_F(ProblemReportDialogTest, AnIncompleteFormSendsNothing)
{
    auto dialog = makeDialog(true);
    // A description of nothing but blanks counts as empty, although blanks around real text are
    // kept.
    fill(*dialog, QStringLiteral("   "), QStringLiteral("a@b.c"));
    dialog->sendButton()->click();
    fill(*dialog, QStringLiteral("Crash"), QStringLiteral("ann@example"));
    dialog->sendButton()->click();
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[0].text, "Please describe the problem before sending.");
    EXPECT_EQ(answers.requests[1].text, "Please enter an email address, so we can reply to you.");
    // Checks that nothing is sent in that time.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    // A refused report must not store the address that was typed.
    EXPECT_TRUE(preferences.BugReportContactEmail.isEmpty());
}

TEST_F(ProblemReportDialogTest, TheAnswerDecidesWhatTheUserSees)
{
    // Written once for all rows. The failing rows must leave it in place, and the successful row
    // comes last because it renames the file.
    writeCrashReport(QStringLiteral("Quenmark_Crash_A.txt"), "stack");
    const struct
    {
        int status;
        bool noService;
        const char* text; // null: sent
    } rows[] = {
        { 0, true, "Sending failed (network error). Please check your connection and try again." },
        { 500, false, "Sending failed (server returned 500). Please try again." },
        { 404, false, "Sending failed (server returned 404). Please try again." },
        { 204, false, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        replyStatus = row.status;
        auto dialog = makeDialog(true);
        if (row.noService) dialog->address.clear();
        fill(*dialog, QStringLiteral("x"), QStringLiteral("a@b.c"));
        const qsizetype before = server.requests().size();
        // send() isn't used, since it waits for a request that the first row never makes, and
        // since the state right after the click is checked here.
        dialog->sendButton()->click();
        // The form is locked during the click itself, even without an address: that failure too is
        // reported later, from the event loop.
        EXPECT_FALSE(dialog->form()->isEnabled());
        EXPECT_EQ(status(*dialog), "Sending report...");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialog->form()->isEnabled() || dialog->result() == QDialog::Accepted; }, 10000));
        EXPECT_EQ(server.requests().size() - before, row.noService ? 0 : 1);
        if (row.text) {
            EXPECT_EQ(status(*dialog), QString::fromLatin1(row.text));
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            // The unsent report keeps its name, so it can go along with the next attempt.
            EXPECT_TRUE(QFile::exists(crashFolder() + "/Quenmark_Crash_A.txt"));
        } else {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_TRUE(QFile::exists(crashFolder() + "/Quenmark_Crash_A.sent.txt"));
            EXPECT_FALSE(QFile::exists(crashFolder() + "/Quenmark_Crash_A.txt"));
        }
    }
}

TEST_F(ProblemReportDialogTest, PagesAndTheBackButton)
{
    auto dialog = makeDialog(false);
    // A child widget counts as visible only if its window is shown, so the page checks need
    // show(), which unlike exec doesn't block.
    dialog->show();
    EXPECT_TRUE(dialog->chooser()->isVisible());
    EXPECT_FALSE(dialog->form()->isVisible());
    EXPECT_FALSE(dialog->sendButton()->isVisible());
    EXPECT_FALSE(dialog->backButton()->isVisible());
    dialog->chooser()->findChild<QToolButton*>("tbbReportBug")->click();
    EXPECT_TRUE(dialog->form()->isVisible());
    EXPECT_TRUE(dialog->sendButton()->isVisible());
    // Being the default button lets Enter trigger it once the form is the current page.
    EXPECT_TRUE(dialog->sendButton()->isDefault());
    EXPECT_TRUE(dialog->backButton()->isVisible());
    // Going back to the chooser must not lose what was typed; the text is read again after the
    // form is reopened.
    fill(*dialog, QStringLiteral("kept"), QString());
    dialog->backButton()->click();
    EXPECT_TRUE(dialog->chooser()->isVisible());
    EXPECT_FALSE(dialog->sendButton()->isVisible());
    dialog->chooser()->findChild<QToolButton*>("tbbReportBug")->click();
    EXPECT_EQ(dialog->form()->GetDescription(), "kept");
    // A page opened in the browser closes the dialog.
    dialog->chooser()->findChild<QToolButton*>("tbbTroubleshooting")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // Opened directly on the form there is no chooser page to return to, so the back button stays
    // hidden.
    auto onForm = makeDialog(true);
    onForm->show();
    EXPECT_FALSE(onForm->chooser()->isVisible());
    EXPECT_TRUE(onForm->form()->isVisible());
    EXPECT_FALSE(onForm->backButton()->isVisible());
}

TEST_F(ProblemReportDialogTest, TheTallFormStaysOnTheScreen)
{
    // The chooser is small; placed low on the screen, the form it opens would
    // otherwise run past the bottom edge with "Send Report" out of reach.
    auto dialog = makeDialog(false);
    dialog->show();
    const QRect available = dialog->screen()->availableGeometry();
    // Leaves 10 pixels below the small chooser, so the taller form fits only if the dialog moves
    // or shrinks itself.
    dialog->move(available.left() + 10, available.bottom() - dialog->frameGeometry().height() - 10);
    dialog->chooser()->findChild<QToolButton*>("tbbReportBug")->click();
    EXPECT_TRUE(available.contains(dialog->frameGeometry()))
        << "dialog at " << dialog->frameGeometry().y() << " height " << dialog->frameGeometry().height();
    // The button's rect is in its own coordinates and has to be mapped to the screen before it can
    // be compared with the available area.
    EXPECT_TRUE(
        available.contains(dialog->sendButton()->mapToGlobal(dialog->sendButton()->rect().bottomRight())));
}

TEST_F(ProblemReportDialogTest, TheProjectIsCapturedOnceWhenTheFormFirstShows)
{
    int captures = 0;
    // This dialog is never shown, so isVisible would be false for every child. The check below
    // uses isHidden, which tells whether the option itself was hidden.
    auto dialog = makeDialog(false, [&] {
        ++captures;
        return ReportProject {};
    });
    EXPECT_EQ(captures, 0);
    // Going to the form, back and to the form again gives one capture, not two: the project is
    // taken at the first visit and kept, even if it came back empty.
    dialog->ShowReportForm(true);
    dialog->ShowReportForm(false);
    dialog->ShowReportForm(true);
    EXPECT_EQ(captures, 1);
    // An empty project (or a failed write) leaves the option hidden.
    EXPECT_TRUE(dialog->form()->findChild<QCheckBox*>("cbProject")->isHidden());
    EXPECT_FALSE(dialog->form()->IncludeProject());
}

namespace {

// Answers the next message box of QMessageBox's own kind once it is shown.
void answerPrompt(bool checkDontAsk, const QString& button, QStringList* seen)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until a message box is the active modal widget the function queues itself again, so it
        // doesn't depend on how soon the box appears.
        if (!box) {
            answerPrompt(checkDontAsk, button, seen);
            return;
        }
        *seen << box->text() << box->informativeText();
        if (checkDontAsk) box->checkBox()->setChecked(true);
        // Buttons are found by their exact text, so "Report..." needs its dots.
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        // Without a matching button the box is closed anyway, so that the test fails on its
        // expectations instead of hanging.
        box->reject();
    });
}

} // namespace

TEST_F(ProblemReportDialogTest, TheCrashPromptAnswers)
{
    const struct
    {
        const char* button;
        bool dontAsk;
        bool opensForm;
        bool deletes;
    } rows[] = {
        { "Not Now", true, false, false },
        { "Not Now", false, false, false },
        { "Delete Reports", false, false, true },
        { "Report...", false, true, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // The first row switches the question off, and the "Delete Reports" row removes the files,
        // so each row sets up both again.
        preferences.AskToSendCrashReports = true;
        writeCrashReport(QStringLiteral("Quenmark_Crash_A.txt"), "stack");
        writeCrashReport(QStringLiteral("Quenmark_Crash_B.txt"), "stack");
        bool opened = false;
        bool openedOnForm = false;
        // Starts as true, so the later check for false can pass only if the dialog was really
        // opened and inspected.
        bool backShown = true;
        // Replaces the blocking exec: the dialog is shown, its pages are looked at and it returns
        // as if closed. The cast relies on the prompt opening no other kind of dialog.
        DialogFactory::instance().runModal = [&](QDialog& dialog) {
            auto& report = static_cast<ProblemReportDialog&>(dialog);
            opened = true;
            report.show();
            openedOnForm = report.form()->isVisible() && !report.chooser()->isVisible();
            backShown = report.backButton()->isVisible();
            return int(QDialog::Rejected);
        };
        QStringList seen;
        answerPrompt(row.dontAsk, QString::fromLatin1(row.button), &seen);
        PromptUnsentCrashReports(nullptr, QStringLiteral("system information"));
        // Exactly two entries also prove that the question was asked once in this row.
        EXPECT_EQ(seen,
            (QStringList { "2 crash report(s) from a previous run haven't been sent.",
                "Would you like to tell us what happened?" }));
        EXPECT_EQ(preferences.AskToSendCrashReports, !row.dontAsk);
        EXPECT_EQ(opened, row.opensForm);
        if (row.opensForm) {
            EXPECT_TRUE(openedOnForm);
            EXPECT_FALSE(backShown);
        }
        // Apart from "Delete Reports", the answers keep the files, and so does a report dialog
        // that is closed without sending.
        EXPECT_EQ(QFile::exists(crashFolder() + "/Quenmark_Crash_A.txt"), !row.deletes);
    }
    // Switched off, or nothing to report: no question.
    preferences.AskToSendCrashReports = false;
    // No answer is queued for these calls, so a box would block the test. The files of the last
    // row still exist here, which leaves the preference as the reason for silence; the second call
    // has the preference on but no files.
    PromptUnsentCrashReports(nullptr, QString());
    preferences.AskToSendCrashReports = true;
    QDir(crashFolder()).removeRecursively();
    PromptUnsentCrashReports(nullptr, QString());
}

TEST_F(ProblemReportDialogTest, PictureWithTwoAttachments)
{
    const QByteArray folder = qgetenv("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    writeCrashReport(QStringLiteral("Quenmark_Crash_A.txt"), "stack");
    QWidget window;
    window.resize(500, 320);
    // Built directly because makeDialog passes no parent window. Its address is left alone, as
    // nothing is sent in this test.
    auto dialog
        = std::make_unique<ProblemReportDialog>(&window, QStringLiteral("system information"), false, [] {
              return ReportProject { "<project/>", QString() };
          });
    dialog->chooser()->findChild<QToolButton*>("tbbReportBug")->click();
    fill(*dialog, QStringLiteral("The pocket toolpath stops half way through the second pass."),
        QStringLiteral("ann@example.org"));
    dialog->form()->findChild<QLineEdit*>("txtName")->setText(QStringLiteral("Ann"));
    QTemporaryDir files;
    QFile log(files.filePath(QStringLiteral("router-log.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QByteArray(5000, 'l'));
    log.close();
    dialog->form()->AddFiles({ log.fileName() });
    // Adds the second of the two attachments; the log file is the first.
    dialog->form()->TakeScreenshot();
    dialog->show();
    // The window system shows a window some time after show(), so the picture waits until it is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(dialog->grab().save(QString::fromLocal8Bit(folder) + "/report-dialog.png"));
}
