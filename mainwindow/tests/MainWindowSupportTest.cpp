// The Help menu's commands as the window's actions run them: the real
// report and usage-data dialogs, and the links of the documentation index.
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

// QDesktopServices calls its handler as a slot looked up by name, so this has to be a QObject with
// the Q_OBJECT macro; being declared in a .cpp, it also needs the .moc include at the end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Each test gets a fresh window over an empty temporary settings directory, with message boxes
// going to a recorder.
class MainWindowSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The directory and the message box responder are in place before the window is built, so
        // its constructor already runs with both.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        // Read only after the window exists; the pointer is borrowed, not owned by the fixture.
        prefs = theApp.preferences;
        ASSERT_TRUE(prefs);
    }
    void TearDown() override
    {
        // The window goes first, while the responder and the settings directory it was built with
        // are still set.
        window.reset();
        // The factory is a singleton, so a registration left in it would carry over into later
        // tests.
        DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Finds an action by object name and force-enables it, because QAction::trigger() does nothing
    // on a disabled action. Returns null when the window has no such action.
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

TEST_F(MainWindowSupportTest, TheHelpMenuOpensTheUsageViewerAndTheReportDialog)
{
    // The window registered the real dialogs; a stand-in of another test is gone.
    DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
    RegisterSupportDialogs();
    QStringList shown;
    // Starts as true so that the final check passes only if the hook really reached the report
    // form and read its answer.
    bool projectOffered = true;
    // Stands in for exec(), which would block waiting for a user. It captures locals by reference,
    // so it must be replaced before this test returns.
    DialogFactory::instance().runModal = [&](QDialog& dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char(':')
                + dialog.windowTitle();
        if (auto* report = qobject_cast<ProblemReportDialog*>(&dialog)) {
            report->ShowReportForm(true);
            projectOffered = report->form()->IncludeProject();
        }
        // Answers as though the user had cancelled the dialog.
        return int(QDialog::Rejected);
    };
    action("actionView_Usage_Data")->trigger();
    action("actionReport_a_Bug")->trigger();
    DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
    EXPECT_EQ(shown, (QStringList { "UsageDataDialog:Usage Data", "ProblemReportDialog:Report a Problem" }));
    // The new window's project is one empty page: nothing worth attaching.
    EXPECT_FALSE(projectOffered);
}

// Each link of the Help menu opens its page, and in a build that names no
// address for it says so instead of doing nothing.
TEST_F(MainWindowSupportTest, HelpLinksOpenTheirPageOrSayTheBuildHasNoAddress)
{
    // Action object name, key in the documentation index, and words the menu text must contain.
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
    // Diverts https links to the recorder, so no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    {
        // No documentation site and no index: nothing to open.
        Core_Docs none(GetAppVersion(), QString(), QString());
        TheDocs = &none;
        for (const auto& link : links) {
            SCOPED_TRACE(link.action);
            // Cleared on each pass, so a count of 1 belongs to this command alone.
            answers.requests.clear();
            QAction* command = action(link.action);
            ASSERT_NE(command, nullptr);
            command->trigger();
            ASSERT_EQ(answers.requests.size(), 1);
            // Drops the mnemonic marker: a text such as "Support &Forum" becomes "Support Forum",
            // the form expected in the box's title and message.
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
        // Closing flushes the buffered JSON to disk before Load() runs.
        index.close();
        Core_Docs docs;
        docs.Load();
        ASSERT_TRUE(docs.isLoaded());
        TheDocs = &docs;
        answers.requests.clear();
        // Filled in table order and compared as a list, so a missing, repeated or swapped link
        // fails. The first block left urls.opened empty, so exactly five entries are expected.
        QList<QUrl> expected;
        for (const auto& link : links) {
            action(link.action)->trigger();
            expected << QUrl("https://docs.quenmark.app/" + QLatin1String(link.key));
        }
        EXPECT_EQ(urls.opened, expected);
        EXPECT_TRUE(answers.requests.isEmpty());
    }
    // The handler points at the local recorder, so it is unregistered before that goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
}

#include "MainWindowSupportTest.moc"
