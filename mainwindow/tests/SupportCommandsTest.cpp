// The Help menu's support commands and the reactions of the report and
// usage-data dialogs, over a window of their own.
#include "mainwindow/SupportCommands.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SupportReport.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "net/TelemetryStore.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Stands in for the desktop's URL handling. QDesktopServices calls its handler by slot name, so
// this must be a QObject with a slot called exactly "open", and Q_OBJECT in a .cpp file needs the
// .moc include at the end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Builds a closed outline with sides of 5 whose corner is at (x, y); Square(1, 1) runs from (1, 1)
// to (6, 6).
PathShape* Square(float x, float y)
{
    auto* p = new PathShape;
    for (const Point2& c : { Point2(x, y), Point2(x + 5, y), Point2(x + 5, y + 5), Point2(x, y + 5) })
        p->AddVert(c);
    // Joins each vertex to the next; at i = 3 the modulo gives 0, so the last line closes the
    // outline.
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// Gives each test its own settings folder, preferences and recorded message box answers. The
// folder and the responder are installed in process-wide state, so TearDown has to undo both
// before the members they refer to are destroyed.
class SupportCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs with an unusable
        // settings folder.
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        // The report test registers a runner that captures a local list by reference; left in the
        // factory, it would outlive that list.
        DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    QWidget parent;
    Preferences prefs;
    // Takes the parent and the preferences, so it is declared after both.
    SupportCommands support { parent, prefs };
};

} // namespace

TEST_F(SupportCommandsTest, SupportDataGoesToTheClipboard)
{
    // Emptied first, so that any text found afterwards must come from the call.
    QGuiApplication::clipboard()->clear();
    support.GenerateSupportData();
    // Sealed for support, so only its form can be checked.
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("KXSD1:")));
    EXPECT_GT(copied.size(), 100);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Support Data");
    EXPECT_EQ(answers.requests[0].text,
        "Support Data has been copied to the clipboard. Please paste into support ticket.");
}

TEST_F(SupportCommandsTest, AnUnusableSealingKeyIsReportedAndTheClipboardKept)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    // Overrides the sealing key with text that cannot serve as one. The command must then leave
    // the clipboard as it was and show a single message that names the setting.
    prefs.Misc.insert(QLatin1String(SupportDataKeySetting), QStringLiteral("not a key"));
    support.GenerateSupportData();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own text");
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Support Data");
    EXPECT_TRUE(answers.requests[0].text.contains("\"SupportDataKey\""))
        << answers.requests[0].text.toStdString();
}

TEST_F(SupportCommandsTest, TheHelpDialogIsPreparedForItsPageOverTheParentAndRunOnce)
{
    DialogFactory& factory = DialogFactory::instance();
    const QString name = QLatin1String(DialogNames::HelpAndNotes);
    // Drops any earlier registration, so the first call really meets an unknown dialog name.
    factory.remove(name);
    int prepared = 0;
    QList<QDialog*> ran;
    // Replaces the factory's modal loop, which would otherwise wait for a user, with one that
    // records the dialog and returns 0 at once. The old function is kept because the factory is
    // shared by the whole process.
    const auto previousRun = std::exchange(factory.runModal, [&ran](QDialog& dialog) {
        ran << &dialog;
        return 0;
    });
    support.prepareHelpDialog = [&](QDialog& dialog, int page, const QList<QAction*>& languages) {
        ++prepared;
        EXPECT_EQ(dialog.parentWidget(), &parent);
        EXPECT_EQ(page, 2);
        EXPECT_EQ(languages.size(), 1);
    };
    QAction english(QStringLiteral("English"));
    // Without a registered dialog nothing is prepared or run.
    support.OpenHelpDialog(2, { &english });
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(ran.isEmpty());

    factory.addDialog(name, [](QWidget* parent) { return new QDialog(parent); });
    support.OpenHelpDialog(2, { &english });
    // Restored before the checks, since the replacement captures the local list by reference.
    factory.runModal = previousRun;
    factory.remove(name);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(ran.size(), 1);
}

TEST_F(SupportCommandsTest, ReportABugOpensTheChooserWithTheReport)
{
    struct Run
    {
        QWidget* parent;
        QString report;
        bool reportPage;
    };
    QList<Run> runs;
    // Registers a function in place of a dialog, so the arguments the command passes can be
    // inspected without opening anything.
    DialogFactory::instance().addRunner<QString, bool>(
        QLatin1String(DialogNames::ReportProblem), [&runs](QWidget* parent, QString report, bool reportPage) {
            runs << Run { parent, report, reportPage };
        });
    support.ReportProblem();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].parent, &parent);
    // Undoes the report's packing from the outside in: Base64, then qCompress, then JSON. Damaged
    // data ends as a document that is not an object, which the next assertion catches.
    const QJsonDocument report
        = QJsonDocument::fromJson(qUncompress(QByteArray::fromBase64(runs[0].report.toLatin1())));
    ASSERT_TRUE(report.isObject());
    // Compares only the top-level keys with a freshly built report, so differing values do not
    // fail the test.
    EXPECT_EQ(report.object().keys(), SupportReportDocument(AppVersionNumber(), prefs).keys());
    EXPECT_FALSE(runs[0].reportPage);
}

TEST_F(SupportCommandsTest, AFeatureRequestOpensItsDocumentationEntry)
{
    QFile index(settings.filePath("docs.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"FeatureRequest": "https://docs.quenmark.app/ideas"})");
    // Closing flushes the index to disk before Load reads it.
    index.close();
    Core_Docs docs;
    docs.Load();
    ASSERT_TRUE(docs.isLoaded());
    // TheDocs is global, so the previous pointer is put back before the local docs object goes out
    // of scope.
    Core_Docs* const previous = TheDocs;
    TheDocs = &docs;
    UrlRecorder urls;
    // Routes https links to the recorder, so no browser opens. It is unset right after the call
    // because the recorder is local to this test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    QAction command(QStringLiteral("&Feature Request"));
    support.OpenHelpLink(QStringLiteral("FeatureRequest"), &command);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
    EXPECT_EQ(urls.opened, QList<QUrl> { QUrl(QStringLiteral("https://docs.quenmark.app/ideas")) });
}

TEST_F(SupportCommandsTest, TheReportCapturesAProjectOnlyWhenItHoldsSomething)
{
    EXPECT_TRUE(CaptureReportProject(nullptr, QString(), prefs.ProjectSaveVersion).isEmpty());

    // One empty page: nothing to attach.
    Project empty;
    EXPECT_TRUE(CaptureReportProject(&empty, QStringLiteral("Bench"), prefs.ProjectSaveVersion).isEmpty());

    // Two pages, the shapes on the one not shown: captured.
    Project twoPages;
    twoPages.AddPage();
    // Puts the square on the second page (index 1) and then returns to page 0, which is empty. A
    // capture that looked only at the current page would wrongly find nothing here.
    twoPages.SetCurrentPage(1);
    twoPages.AddShape(Square(0, 0), true);
    twoPages.SetCurrentPage(0);
    ASSERT_EQ(twoPages.CurrentPageIndex(), 0);
    const QByteArray captured
        = CaptureReportProject(&twoPages, QStringLiteral("Bench"), prefs.ProjectSaveVersion);
    EXPECT_FALSE(captured.isEmpty());
    // The project name can be found as plain bytes in the captured data.
    EXPECT_TRUE(captured.contains("Bench"));

    // Shapes on the only page are captured too.
    Project onePage;
    onePage.AddShape(Square(1, 1), true);
    EXPECT_FALSE(CaptureReportProject(&onePage, QString(), prefs.ProjectSaveVersion).isEmpty());
}

TEST_F(SupportCommandsTest, MandatoryUsageDataCannotBeSwitchedOff)
{
    // Each row gives the stored setting before, the value asked for and the setting expected
    // after. In the first, mandatory collection is on and a switch to off is refused, so it stays
    // on; in the third, the same request is accepted because collection is optional.
    const struct
    {
        bool mandatory;
        bool before;
        bool toggled;
        bool after;
    } rows[] = {
        { true, true, false, true },
        { true, false, true, false },
        { false, true, false, false },
        { false, false, true, true },
    };
    for (const auto& row : rows) {
        prefs.TelemetryEnabled = row.before;
        // The return value tells whether the toggle was applied, which depends on the mandatory
        // flag and not on whether the setting changed.
        EXPECT_EQ(ApplyUsageDataToggle(prefs, row.toggled, row.mandatory), !row.mandatory);
        EXPECT_EQ(prefs.TelemetryEnabled, row.after) << row.mandatory << row.toggled;
    }
}

TEST_F(SupportCommandsTest, ClearingUsageDataAnsweredNoKeepsEveryEvent)
{
    TelemetryStore store;
    store.Open(settings.filePath("usage.db"));
    ASSERT_TRUE(store.isOpen());
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionOne"));
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionTwo"));
    // Counts by reading a batch, so it can report at most 100 events. Reading does not remove
    // them: the count is still 2 on the second call.
    const auto count = [&store] {
        QList<qint64> ids;
        store.ReadBatch(100, &ids);
        return ids.size();
    };
    ASSERT_EQ(count(), 2);

    answers.reply = 1; // No
    EXPECT_FALSE(AskClearUsageData(nullptr, store));
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Clear Collected Data");
    EXPECT_EQ(
        answers.requests[0].text, "Delete all usage data collected on this device? This cannot be undone.");
    EXPECT_EQ(count(), 2);

    answers.reply = 0; // Yes
    // Works on the same two events that survived the No answer, so the drop from 2 to 0 comes from
    // this call alone.
    EXPECT_TRUE(AskClearUsageData(nullptr, store));
    EXPECT_EQ(count(), 0);
}

#include "SupportCommandsTest.moc"
