// The report form and the chooser page. Run with QM_SCREENSHOT_DIR set
// (under a real X server) to save a picture of the form with two attachments.

#include "net/widgets/BugReportWidget.h"
#include "net/widgets/BugReportChooser.h"

#include "app/Version.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Stands in for the browser. setUrlHandler() calls its receiver by slot name, so open() has to be
// a slot of a Q_OBJECT class, which is also why the .moc file is included at the end.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class BugReportWidgetTest : public ::testing::Test
{
protected:
    // The responder is a member of the fixture, so TearDown() takes its pointer back before the
    // fixture is destroyed.
    void SetUp() override { SetMessageBoxResponder(&answers); }
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    // Writes a file of exactly the given size. The local QFile closes on return, so the bytes are
    // on disk before the caller uses the path.
    QString file(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(size, 'q'));
        return path;
    }
    // A missing widget is reported under its object name. ASSERT_TRUE cannot be used here, as it
    // returns without a value.
    template<typename T> static T* child(const QWidget& form, const char* name)
    {
        T* found = form.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static QStringList rows(const QWidget& form)
    {
        QStringList texts;
        auto* list = child<QListWidget>(form, "lvwAttachments");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Runs the drop as the window system would deliver it.
    static void drop(BugReportWidget& form, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // Both events keep a bare pointer to the mime data, so data has to outlive the two
        // sendEvent() calls.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        // A drop follows in real use only when the enter event was accepted. Sent by hand it would
        // arrive regardless, so acceptance is checked here.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &event);
    }

    QTemporaryDir dir;
    RecordingMessageBoxResponder answers;
};

} // namespace

TEST_F(BugReportWidgetTest, StartsWithTheFormsInitialState)
{
    BugReportWidget form(nullptr);
    // The form got no window, so there is nothing to take a picture of; the second form below gets
    // one and has the button enabled.
    EXPECT_FALSE(child<QPushButton>(form, "pbTakeScreenshot")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(form, "pbRemoveAttachment")->isEnabled());
    EXPECT_TRUE(form.IncludeUsageData());
    EXPECT_FALSE(form.IncludeProject());
    // isHidden() tells an explicit hide from a form that was not shown yet. isVisible() would be
    // false for every child here.
    EXPECT_TRUE(child<QCheckBox>(form, "cbProject")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(form, "cbSupportData")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(form, "cbCrashReports")->isHidden());
    EXPECT_TRUE(form.acceptDrops());

    QWidget window;
    BugReportWidget withWindow(&window);
    EXPECT_TRUE(child<QPushButton>(withWindow, "pbTakeScreenshot")->isEnabled());

    // Making an option available also ticks it: the getters below turn true without a click.
    form.SetSupportDataAvailable(true);
    form.SetProjectAvailable(true);
    form.SetCrashReportCount(3);
    EXPECT_TRUE(form.IncludeSupportData());
    EXPECT_TRUE(form.IncludeProject());
    EXPECT_FALSE(child<QCheckBox>(form, "cbProject")->isHidden());
    EXPECT_TRUE(form.IncludeCrashReports());
    EXPECT_EQ(
        child<QCheckBox>(form, "cbCrashReports")->text(), "Include 3 crash report(s) from previous crashes");
    // Going back to zero has to hide the box and also drop its answer, or a hidden tick would
    // still count.
    form.SetCrashReportCount(0);
    EXPECT_FALSE(form.IncludeCrashReports());
    EXPECT_TRUE(child<QCheckBox>(form, "cbCrashReports")->isHidden());
}

TEST_F(BugReportWidgetTest, ValidationRefusesAnIncompleteForm)
{
    BugReportWidget form(nullptr);
    // focusWidget() reports a widget of the active window, so the form is shown and activated
    // before the focus checks below.
    form.show();
    QApplication::setActiveWindow(&form);
    auto* description = child<QPlainTextEdit>(form, "txtDescription");
    auto* email = child<QLineEdit>(form, "txtEmail");
    // The refused rows have one bad field each, so the expected warning and focus are unambiguous:
    // a description that is empty or blank, then an address without a dot in its domain, with two
    // @ signs, or with a space. The valid row stands last because its values are still in the form
    // for the checks after the loop.
    const struct
    {
        const char* description;
        const char* email;
        const char* warning; // null: valid
        QWidget* focus;
    } rows[] = {
        { "", "ann@example.org", "Please describe the problem before sending.", description },
        { " \n\t ", "ann@example.org", "Please describe the problem before sending.", description },
        { "Crash", "ann@example", "Please enter an email address, so we can reply to you.", email },
        { "Crash", "ann@@example.org", "Please enter an email address, so we can reply to you.", email },
        { "Crash", "ann b@example.org", "Please enter an email address, so we can reply to you.", email },
        { "  Crash on start  ", "  ann@example.org ", nullptr, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        // Emptied for each row, so that a count of 1 means this row's warning and not an earlier
        // one.
        answers.requests.clear();
        description->setPlainText(QString::fromUtf8(row.description));
        form.SetEmail(QString::fromUtf8(row.email));
        // Parks the focus on a third field. Without this the second row would find the focus still
        // on the description from the first, and pass even if Validate() moved nothing.
        child<QLineEdit>(form, "txtName")->setFocus();
        EXPECT_EQ(form.Validate(), row.warning == nullptr);
        if (row.warning) {
            ASSERT_EQ(answers.requests.size(), 1);
            EXPECT_EQ(answers.requests[0].title, "Report a Problem");
            EXPECT_EQ(answers.requests[0].text, QString::fromUtf8(row.warning));
            EXPECT_EQ(answers.requests[0].icon, AlertIcon::Warning);
            EXPECT_EQ(QApplication::focusWidget(), row.focus);
        } else {
            EXPECT_TRUE(answers.requests.isEmpty());
        }
    }
    // Handed over as typed; the contact fields trimmed.
    EXPECT_EQ(form.GetDescription(), "  Crash on start  ");
    EXPECT_EQ(form.GetEmail(), "ann@example.org");
    // Inner text is kept and just the ends are trimmed, line breaks included: "\n forum: ann \n"
    // becomes "forum: ann".
    child<QLineEdit>(form, "txtName")->setText(" Ann ");
    child<QPlainTextEdit>(form, "txtContactDetails")->setPlainText("\n forum: ann \n");
    EXPECT_EQ(form.GetName(), "Ann");
    EXPECT_EQ(form.GetContactDetails(), "forum: ann");
}

TEST_F(BugReportWidgetTest, FilesAreListedWithTheirSizeAndTheLimitHolds)
{
    BugReportWidget form(nullptr);
    // Four paths go in and two come out: the folder and the missing file are left out without a
    // message. Sizes are rounded down to whole KB, so 1023 bytes show as 0 KB and 2048 as 2 KB.
    // The upper-case endings still find their content types.
    form.AddFiles(
        { file("small.LOG", 1023), dir.path(), dir.filePath("missing.txt"), file("shot.JPG", 2048) });
    ASSERT_EQ(form.attachments.size(), 2);
    EXPECT_EQ(rows(form), (QStringList { "small.LOG (0 KB)", "shot.JPG (2 KB)" }));
    EXPECT_EQ(form.attachments[0].name, "attachment");
    EXPECT_EQ(form.attachments[0].contentType, "text/plain");
    EXPECT_EQ(form.attachments[1].contentType, "image/jpeg");
    EXPECT_TRUE(answers.requests.isEmpty());

    // What is listed counts: 3,071 bytes are taken.
    form.AddFiles({ file("big.bin", 26214400 - 3071 + 1), file("fits.bin", 26214400 - 3071) });
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].text, "big.bin does not fit (limit is 25 MB for the whole report).");
    EXPECT_EQ(rows(form).size(), 3);
    EXPECT_EQ(form.attachments.last().fileName, "fits.bin");
}

TEST_F(BugReportWidgetTest, AnUnreadableFileIsSkippedSilently)
{
    const QString locked = file("locked.txt", 10);
    // Takes away every permission, so that opening fails although the file exists.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    // Some users, root among them, can read the file in spite of its permissions. The case cannot
    // be produced then, so the test is skipped instead of failing.
    if (probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this user reads any file";
    BugReportWidget form(nullptr);
    form.AddFiles({ locked, file("ok.txt", 5) });
    EXPECT_EQ(rows(form), QStringList { "ok.txt (0 KB)" });
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(BugReportWidgetTest, DropsAddLocalFilesOnly)
{
    BugReportWidget form(nullptr);
    // The form accepts the drag even though nothing in it can be used, as drop() checks; the
    // folder and the web address are sorted out when the drop itself arrives.
    drop(form, { QUrl::fromLocalFile(dir.path()), QUrl(QStringLiteral("https://example.org/a.png")) });
    EXPECT_TRUE(form.attachments.isEmpty());
    drop(form, { QUrl::fromLocalFile(file("dropped.png", 10)) });
    ASSERT_EQ(form.attachments.size(), 1);
    EXPECT_EQ(form.attachments[0].contentType, "image/png");
}

TEST_F(BugReportWidgetTest, RemovingTheOnlyAttachmentDisablesRemove)
{
    BugReportWidget form(nullptr);
    form.AddFiles({ file("a.txt", 1) });
    auto* list = child<QListWidget>(form, "lvwAttachments");
    auto* remove = child<QPushButton>(form, "pbRemoveAttachment");
    // Adding a file selects no row, so Remove stays disabled until the row is made current below.
    EXPECT_FALSE(remove->isEnabled());
    list->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_TRUE(form.attachments.isEmpty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(BugReportWidgetTest, ScreenshotsAreNumberedAndARefusedOneKeepsItsNumber)
{
    QWidget window;
    window.resize(200, 150);
    BugReportWidget form(&window);
    form.TakeScreenshot();
    ASSERT_EQ(form.attachments.size(), 1);
    EXPECT_EQ(form.attachments[0].fileName, "screenshot-1.png");
    EXPECT_EQ(form.attachments[0].name, "screenshot");
    EXPECT_EQ(form.attachments[0].contentType, "image/png");
    // The first four bytes of the PNG signature: the data is an encoded file and not raw pixels.
    EXPECT_TRUE(form.attachments[0].data.startsWith("\x89PNG"));

    // Fill the report up to the limit: the next screenshot does not fit.
    const qint64 room = 26214400 - form.attachments[0].data.size();
    form.attachments.append(
        { QStringLiteral("attachment"), QByteArray(room, 'x'), QStringLiteral("filler.bin"), {} });
    form.TakeScreenshot();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(
        answers.requests[0].text, "screenshot-2.png does not fit (limit is 25 MB for the whole report).");
    EXPECT_EQ(form.attachments.size(), 2);
    // Dropping the filler makes room again. The next picture is once more number 2, so the counter
    // moves on when a screenshot is accepted, not when it is tried.
    form.attachments.removeLast();
    form.TakeScreenshot();
    ASSERT_EQ(form.attachments.size(), 2);
    EXPECT_EQ(form.attachments[1].fileName, "screenshot-2.png");
}

TEST_F(BugReportWidgetTest, PictureWithTwoAttachments)
{
    const QByteArray folder = qgetenv("QM_SCREENSHOT_DIR");
    // Skipped and not passed, so the test log shows that no picture was made.
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    QWidget window;
    window.resize(400, 300);
    BugReportWidget form(&window);
    child<QPlainTextEdit>(form, "txtDescription")->setPlainText("The pocket toolpath stops half way.");
    child<QLineEdit>(form, "txtName")->setText("Ann");
    form.SetEmail("ann@example.org");
    form.SetSupportDataAvailable(true);
    form.AddFiles({ file("router-log.txt", 4000) });
    form.TakeScreenshot();
    form.resize(560, 640);
    form.show();
    // Polish and layout run through posted events; grab() paints at once.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.grab().save(QString::fromLocal8Bit(folder) + "/report-form.png"));
}

TEST(BugReportChooserTest, ButtonsOpenTheirPagesOrTheForm)
{
    UrlCatcher catcher;
    // From here on https addresses go to the catcher's open() slot instead of the desktop's
    // browser. The registration is global and is undone at the end of the test, before the catcher
    // is destroyed.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTemporaryDir settings;
    theApp.settingsDir = settings.path();
    QFile index(settings.filePath(QStringLiteral("docs.json")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index names a page for FeatureRequest and none for troubleshooting, so the two buttons
    // below cover a listed page and the fallback address.
    index.write(R"({"FeatureRequest": "https://docs.example.org/ideas"})");
    // Closing flushes the file; Load() has to find the complete text.
    index.close();
    Core_Docs docs(
        Version::Parse(QStringLiteral("1.0.00")), QString(), QStringLiteral("https://docs.example.org"));
    docs.Load();
    // TheDocs is a global pointer and docs a local object, so the old value is kept and put back
    // before docs goes out of scope.
    Core_Docs* saved = TheDocs;
    TheDocs = &docs;

    BugReportChooser chooser;
    // Both signals write into one list, which checks their sequence as well as their number.
    QList<QByteArray> order;
    QObject::connect(&chooser, &BugReportChooser::PageOpened, [&] { order << "PageOpened"; });
    QObject::connect(&chooser, &BugReportChooser::ReportBugChosen, [&] { order << "ReportBugChosen"; });
    auto* suggest = chooser.findChild<QToolButton*>("tbbSuggestFeature");
    auto* troubleshooting = chooser.findChild<QToolButton*>("tbbTroubleshooting");
    auto* bug = chooser.findChild<QToolButton*>("tbbReportBug");
    ASSERT_TRUE(suggest && troubleshooting && bug);
    EXPECT_EQ(suggest->text(), "Suggest a Feature");
    EXPECT_EQ(suggest->minimumWidth(), bug->minimumWidth());
    EXPECT_EQ(suggest->minimumWidth(), troubleshooting->minimumWidth());

    suggest->click();
    EXPECT_EQ(catcher.opened, QList<QUrl> { QUrl(QStringLiteral("https://docs.example.org/ideas")) });
    troubleshooting->click();
    ASSERT_EQ(catcher.opened.size(), 2);
    // Not in the index, so the address is built from the base given to Core_Docs: base, then
    // /latest/, then the page's name.
    EXPECT_EQ(catcher.opened[1], QUrl(QStringLiteral("https://docs.example.org/latest/Troubleshooting/")));
    bug->click();
    EXPECT_EQ(order, (QList<QByteArray> { "PageOpened", "PageOpened", "ReportBugChosen" }));
    // Still two: reporting a bug emits its signal and opens no page.
    EXPECT_EQ(catcher.opened.size(), 2);

    TheDocs = saved;
    theApp.settingsDir.clear();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

#include "BugReportWidgetTest.moc"
