// The Help menu's support commands and the reactions of the report and
// usage-data dialogs.
#include "mainwindow/MainWindow.h"
#include "mainwindow/SupportCommands.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "app/SupportReport.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "net/TelemetryStore.h"
#include "net/widgets/BugReportWidget.h"
#include "net/widgets/ProblemReportDialog.h"
#include "net/widgets/UsageDataDialog.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

PathShape* Square(float x, float y)
{
    auto* p = new PathShape;
    for (const Point2& c : { Point2(x, y), Point2(x + 5, y), Point2(x + 5, y + 5), Point2(x, y + 5) })
        p->AddVert(c);
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

class MainWindowSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        prefs = theApp.preferences;
        ASSERT_TRUE(prefs);
    }
    void TearDown() override
    {
        window.reset();
        DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    QAction* action(const char* name) const
    {
        auto* a = window->findChild<QAction*>(QLatin1String(name));
        if (a) a->setEnabled(true);
        return a;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    Preferences* prefs = nullptr;
};

} // namespace

TEST_F(MainWindowSupportTest, SupportDataGoesToTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    action("actionGenerate_Support_Data")->trigger();
    // Sealed for support, so only its form can be checked.
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("KXSD1:")));
    EXPECT_GT(copied.size(), 100);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Support Data");
    EXPECT_EQ(answers.requests[0].text,
        "Support Data has been copied to the clipboard. Please paste into support ticket.");
}

TEST_F(MainWindowSupportTest, AnUnusableSealingKeyIsReportedAndTheClipboardKept)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    prefs->Misc.insert(QLatin1String(SupportDataKeySetting), QStringLiteral("not a key"));
    action("actionGenerate_Support_Data")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own text");
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Support Data");
    EXPECT_TRUE(answers.requests[0].text.contains("\"SupportDataKey\""))
        << answers.requests[0].text.toStdString();
}

TEST_F(MainWindowSupportTest, ReportABugOpensTheChooserWithTheReport)
{
    struct Run
    {
        QWidget* parent;
        QString report;
        bool reportPage;
    };
    QList<Run> runs;
    DialogFactory::instance().addRunner<QString, bool>(
        QLatin1String(DialogNames::ReportProblem), [&runs](QWidget* parent, QString report, bool reportPage) {
            runs << Run { parent, report, reportPage };
        });
    action("actionReport_a_Bug")->trigger();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].parent, window.get());
    const QJsonDocument report
        = QJsonDocument::fromJson(qUncompress(QByteArray::fromBase64(runs[0].report.toLatin1())));
    ASSERT_TRUE(report.isObject());
    EXPECT_EQ(report.object().keys(), SupportReportDocument(AppVersionNumber(), *prefs).keys());
    EXPECT_FALSE(runs[0].reportPage);
}

TEST_F(MainWindowSupportTest, TheHelpMenuOpensTheUsageViewerAndTheReportDialog)
{
    // The window registered the real dialogs; a stand-in of another test is gone.
    DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
    RegisterSupportDialogs();
    QStringList shown;
    bool projectOffered = true;
    DialogFactory::instance().runModal = [&](QDialog& dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char(':')
                + dialog.windowTitle();
        if (auto* report = qobject_cast<ProblemReportDialog*>(&dialog)) {
            report->ShowReportForm(true);
            projectOffered = report->form()->IncludeProject();
        }
        return int(QDialog::Rejected);
    };
    action("actionView_Usage_Data")->trigger();
    action("actionReport_a_Bug")->trigger();
    DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
    EXPECT_EQ(shown, (QStringList { "UsageDataDialog:Usage Data", "ProblemReportDialog:Report a Problem" }));
    // The new window's project is one empty page: nothing worth attaching.
    EXPECT_FALSE(projectOffered);
}

TEST_F(MainWindowSupportTest, AFeatureRequestOpensItsDocumentationEntry)
{
    QFile index(settings.filePath("docs.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"FeatureRequest": "https://docs.quenmark.app/ideas"})");
    index.close();
    Core_Docs docs;
    docs.Load();
    ASSERT_TRUE(docs.isLoaded());
    Core_Docs* const previous = TheDocs;
    TheDocs = &docs;
    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    action("actionSubmit_Feature_Request")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
    EXPECT_EQ(urls.opened, QList<QUrl> { QUrl(QStringLiteral("https://docs.quenmark.app/ideas")) });
}

// Each link of the Help menu opens its page, and in a build that names no
// address for it says so instead of doing nothing.
TEST_F(MainWindowSupportTest, HelpLinksOpenTheirPageOrSayTheBuildHasNoAddress)
{
    const struct
    {
        const char* action;
        const char* key;
        const char* name;
    } links[] = {
        { "actionSupport_Forum", "Forum", "Support Forum" },
        { "actionSubmit_Feature_Request", "FeatureRequest", "Feature Request" },
        { "actionOnline_Documentation", "Home", "Online Documentation" },
        { "actionPDF_Documentation_Link", "OfflineDocs", "PDF Documentation" },
        { "actionOnline_Video_Tutorials", "Tutorials", "Video Tutorials" },
    };
    Core_Docs* const previous = TheDocs;
    UrlRecorder urls;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    {
        // No documentation site and no index: nothing to open.
        Core_Docs none(GetAppVersion(), QString(), QString());
        TheDocs = &none;
        for (const auto& link : links) {
            SCOPED_TRACE(link.action);
            answers.requests.clear();
            QAction* command = action(link.action);
            ASSERT_NE(command, nullptr);
            command->trigger();
            ASSERT_EQ(answers.requests.size(), 1);
            const QString name = command->text().remove(QLatin1Char('&'));
            EXPECT_TRUE(name.contains(QLatin1String(link.name), Qt::CaseInsensitive)) << name.toStdString();
            EXPECT_EQ(answers.requests[0].title, name);
            EXPECT_EQ(answers.requests[0].text, "This build has no address for " + name + ".");
        }
        EXPECT_TRUE(urls.opened.isEmpty());
    }
    {
        QFile index(settings.filePath("docs.json"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        QJsonObject pages;
        for (const auto& link : links)
            pages.insert(QLatin1String(link.key), "https://docs.quenmark.app/" + QLatin1String(link.key));
        index.write(QJsonDocument(pages).toJson());
        index.close();
        Core_Docs docs;
        docs.Load();
        ASSERT_TRUE(docs.isLoaded());
        TheDocs = &docs;
        answers.requests.clear();
        QList<QUrl> expected;
        for (const auto& link : links) {
            action(link.action)->trigger();
            expected << QUrl("https://docs.quenmark.app/" + QLatin1String(link.key));
        }
        EXPECT_EQ(urls.opened, expected);
        EXPECT_TRUE(answers.requests.isEmpty());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
}

TEST_F(MainWindowSupportTest, TheReportCapturesAProjectOnlyWhenItHoldsSomething)
{
    EXPECT_TRUE(CaptureReportProject(nullptr, QString(), prefs->ProjectSaveVersion).isEmpty());

    // One empty page: nothing to attach.
    Project empty;
    EXPECT_TRUE(CaptureReportProject(&empty, QStringLiteral("Bench"), prefs->ProjectSaveVersion).isEmpty());

    // Two pages, the shapes on the one not shown: captured.
    Project twoPages;
    twoPages.AddPage();
    twoPages.SetCurrentPage(1);
    twoPages.AddShape(Square(0, 0), true);
    twoPages.SetCurrentPage(0);
    ASSERT_EQ(twoPages.CurrentPageIndex(), 0);
    const QByteArray captured
        = CaptureReportProject(&twoPages, QStringLiteral("Bench"), prefs->ProjectSaveVersion);
    EXPECT_FALSE(captured.isEmpty());
    EXPECT_TRUE(captured.contains("Bench"));

    // Shapes on the only page are captured too.
    Project onePage;
    onePage.AddShape(Square(1, 1), true);
    EXPECT_FALSE(CaptureReportProject(&onePage, QString(), prefs->ProjectSaveVersion).isEmpty());
}

TEST_F(MainWindowSupportTest, MandatoryUsageDataCannotBeSwitchedOff)
{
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
        prefs->TelemetryEnabled = row.before;
        EXPECT_EQ(ApplyUsageDataToggle(*prefs, row.toggled, row.mandatory), !row.mandatory);
        EXPECT_EQ(prefs->TelemetryEnabled, row.after) << row.mandatory << row.toggled;
    }
}

TEST_F(MainWindowSupportTest, ClearingUsageDataAnsweredNoKeepsEveryEvent)
{
    TelemetryStore store;
    store.Open(settings.filePath("usage.db"));
    ASSERT_TRUE(store.isOpen());
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionOne"));
    store.AddEvent(QStringLiteral("ui"), QStringLiteral("actionTwo"));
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
    EXPECT_TRUE(AskClearUsageData(nullptr, store));
    EXPECT_EQ(count(), 0);
}

#include "MainWindowSupportTest.moc"
