// The Help, Profiles and Web Tools menus and the settings commands as the
// window's own actions run them: the support dialogs and help links, the
// settings window's follow-up, the vendor links and the vendor bundle edit
// mode, and the window's part of the web tools, the update check and the
// Profiles menu. Each group keeps its own fixture in a namespace of its own.
#include "FakeWebToolWindow.h"
#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "app/BuildInfo.h"
#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/Profiles.h"
#include "app/SettingsPaths.h"
#include "app/SupportReport.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "core/StartupTables.h"
#include "mainwindow/SupportCommands.h"
#include "mainwindow/VendorLinks.h"
#include "mainwindow/WebToolsMenu.h"
#include "mainwindow/machine/MainWindowBundleHost.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "mainwindow/tests/WindowTestShapes.h"
#include "net/Core_Docs.h"
#include "net/TelemetryStore.h"
#include "net/bundles/VendorEditMode.h"
#include "net/widgets/BugReportWidget.h"
#include "net/widgets/CheckForUpdatesDialog.h"
#include "net/widgets/ProblemReportDialog.h"
#include "net/widgets/UsageDataDialog.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/LayerPalette.h"
#include "shapes/Shape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/MachineSettings.h"
#include "ui/widgets/HelpDialogs.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace support_commands {

namespace {

// Stands in for the browser: it keeps the addresses handed to QDesktopServices in the order they
// came. Q_OBJECT is needed because the handler is found by the name of its slot, and it is also
// why the file ends by including its own moc output.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler looks this slot up by the string "open", so a new name or another parameter
    // type would still compile but no address would arrive.
    void open(const QUrl& url) { opened << url; }
};

// Gives each test a window on a temporary settings folder, with message boxes answered by a
// recorder instead of shown. The folder and the responder are set before the window is built, so
// that its construction already runs against them.
class MainWindowSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        // Read only after the window exists; the tests rely on this pointer not being null.
        prefs = theApp.preferences;
        ASSERT_TRUE(prefs);
    }
    void TearDown() override
    {
        // The window goes first, while the responder and the settings folder it was built with are
        // still in place. The rest is application-wide state that would otherwise reach the next
        // test.
        window.reset();
        DialogFactory::instance().remove(QLatin1String(DialogNames::ReportProblem));
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Finds an action of the form and enables it, because trigger() does nothing on a disabled
    // action. An unknown name gives null.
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
    // Starts as true, so the check at the end also fails when the report dialog was never reached.
    bool projectOffered = true;
    // Replaces the modal loop of every dialog the factory runs: the dialog is noted as class name
    // and title, for example "UsageDataDialog:Usage Data", and counts as rejected without being
    // shown.
    DialogFactory::instance().runModal = [&](QDialog& dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className()) + QLatin1Char(':')
                + dialog.windowTitle();
        if (auto* report = qobject_cast<ProblemReportDialog*>(&dialog)) {
            // The form is brought up first, since its choice about the project is what the next
            // line reads.
            report->ShowReportForm(true);
            projectOffered = report->form()->IncludeProject();
        }
        return int(QDialog::Rejected);
    };
    action("actionView_Usage_Data")->trigger();
    action("actionReport_a_Bug")->trigger();
    // The replaced function refers to local variables of this test and the factory outlives them,
    // so the ordinary exec() must be back before the test returns.
    DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
    EXPECT_EQ(shown, (QStringList { "UsageDataDialog:Usage Data", "ProblemReportDialog:Report a Problem" }));
    // The new window's project is one empty page: nothing worth attaching.
    EXPECT_FALSE(projectOffered);
}

// Each link of the Help menu opens its page, and in a build that names no
// address for it says so instead of doing nothing.
TEST_F(MainWindowSupportTest, HelpLinksOpenTheirPageOrSayTheBuildHasNoAddress)
{
    const struct
    {
        const char* action;
        // Key of the page in the docs index that the second half of the test writes.
        const char* key;
        // Words the menu text must contain, whatever their case and once its mnemonic marks are
        // removed.
        const char* name;
    } links[] = {
        { "actionSupport_Forum", "Forum", "Support Forum" },
        { "actionSubmit_Feature_Request", "FeatureRequest", "Feature Request" },
        { "actionOnline_Documentation", "Home", "Online Documentation" },
        { "actionPDF_Documentation_Link", "OfflineDocs", "PDF Documentation" },
        { "actionOnline_Video_Tutorials", "Tutorials", "Video Tutorials" },
    };
    // TheDocs is a global pointer that this test aims at two local objects in turn, so the old
    // value has to come back before the test ends.
    Core_Docs* const previous = TheDocs;
    UrlRecorder urls;
    // Every address in the test's index is an https one, so this single handler catches all of
    // them and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls, "open");
    {
        // No documentation site and no index: nothing to open.
        Core_Docs none(GetAppVersion(), QString(), QString());
        TheDocs = &none;
        for (const auto& link : links) {
            SCOPED_TRACE(link.action);
            // Cleared for each link, so that the size check below means one message per link and
            // not a running total.
            answers.requests.clear();
            QAction* command = action(link.action);
            ASSERT_NE(command, nullptr);
            command->trigger();
            ASSERT_EQ(answers.requests.size(), 1);
            // The menu text may carry an ampersand for its shortcut letter, as in "Support
            // &Forum", while the message is expected to show the plain words.
            const QString name = command->text().remove(QLatin1Char('&'));
            EXPECT_TRUE(name.contains(QLatin1String(link.name), Qt::CaseInsensitive)) << name.toStdString();
            // The title must equal the action's own text exactly; the looser comparison above only
            // ties the row to the right action.
            EXPECT_EQ(answers.requests[0].title, name);
            EXPECT_EQ(answers.requests[0].text, "This build has no address for " + name + ".");
        }
        EXPECT_TRUE(urls.opened.isEmpty());
    }
    {
        // The index is a JSON object from page key to address, placed in the settings folder
        // before the docs object loads.
        QFile index(settings.filePath("docs.json"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        QJsonObject pages;
        for (const auto& link : links)
            pages.insert(QLatin1String(link.key), "https://docs.quenmark.app/" + QLatin1String(link.key));
        index.write(QJsonDocument(pages).toJson());
        // Closing writes out what is still buffered; Load() below would otherwise find a short or
        // empty file.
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
        // The recorder is never cleared here, so this compares the whole run: one address per
        // link, in the order of the table.
        EXPECT_EQ(urls.opened, expected);
        EXPECT_TRUE(answers.requests.isEmpty());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
}

} // namespace support_commands

namespace settings_links {

namespace {

// Same recorder as in the support tests, here installed for several schemes at once; the tests
// clear its list when they need a fresh count.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// An event filter that notes which application events reach the window. eventFilter is an ordinary
// virtual function, so the class needs no Q_OBJECT.
class EventRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const int type = event->type();
        // Only the types from 1001 to 1099 are kept; paint, timer and other Qt events are below
        // that and would drown the list.
        if (type > 1000 && type < 1100) types << type;
        // False lets the window go on to handle the event, so recording does not change what is
        // tested.
        return false;
    }
    QList<int> types;
};

// Closes the next modal dialog once it runs, then runs after (the window
// then sees what after changed).
void CloseNextModal(const std::function<void(QWidget*)>& after)
{
    // Must be called before the command that opens the dialog: that command blocks in the dialog's
    // own event loop, and only a timer already running can act from inside it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, after] {
        QWidget* modal = QApplication::activeModalWidget();
        // No dialog is up yet, so the timer stays on and looks again 10 ms later.
        if (!modal) return;
        // Stopped before anything else, so that a second tick cannot close another dialog should
        // the callback run an event loop.
        timer->stop();
        // The timer is deleted later and not here, because this code runs inside its own timeout
        // signal.
        timer->deleteLater();
        modal->close();
        // The dialog is closed but the exec() that ran it has not returned yet, so the callback
        // can still look at it, and the code behind exec() runs after the callback.
        after(modal);
    });
    timer->start(10);
}

// Includes schemes that must not be opened, so that a link wrongly let through shows up in the
// recorder instead of starting a program.
const char* const schemes[] = { "http", "https", "mailto", "file", "smb", "custom" };

// The window with the address handlers of all the schemes in place, for commands that open links,
// help and settings. Tests may point theApp at a protocol or device of their own; TearDown clears
// both pointers.
class MainWindowSettingsLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
        window = std::make_unique<MainWindow>();
        prefs = theApp.preferences;
        ASSERT_TRUE(prefs);
    }
    void TearDown() override
    {
        // The window is destroyed before the handlers, the responder and the settings folder are
        // withdrawn.
        window.reset();
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        DialogFactory::instance().remove(QLatin1String(DialogNames::HelpAndNotes));
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Unlike its namesake in the support tests this leaves the enabled state alone, so a test can
    // check it or must set it itself before trigger().
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    QToolBar* toolBar(const char* name) const { return window->findChild<QToolBar*>(QLatin1String(name)); }

    // Runs the settings window, changing the preferences as a user would
    // there; returns the events the window sent afterwards.
    QList<int> RunSettings(const std::function<void(Preferences&)>& change)
    {
        EventRecorder events;
        // The filter is installed only once the dialog has closed, so events from opening the
        // settings are not counted. Taking events by reference works because the callback runs
        // inside the trigger() call below.
        CloseNextModal([this, change, &events](QWidget*) {
            // The preferences change after the close but before the window's code continues, which
            // therefore compares its earlier values with these.
            change(*prefs);
            window->installEventFilter(&events);
        });
        action("actionSettingsMenu")->trigger();
        // The recorder is a local object, so the filter ends with this call and later events are
        // not seen.
        window->removeEventFilter(&events);
        return events.types;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    UrlRecorder urls;
    std::unique_ptr<MainWindow> window;
    Preferences* prefs = nullptr;
};

} // namespace

// Rules for a vendor link: spaces around it are cut and a bare host gets https, so "
// vendor.invalid  " becomes an https address, while http, https and mailto stay as given. Empty
// text and any other scheme in the table give an invalid QUrl. An upper-case scheme still counts,
// since QUrl writes schemes in lower case.
TEST(VendorLinks, OnlyWebAndMailLinksAreOpened)
{
    const struct
    {
        const char* text;
        const char* url; // empty: refused
    } rows[] = {
        { "www.vendor.invalid/help", "https://www.vendor.invalid/help" },
        { "  vendor.invalid  ", "https://vendor.invalid" },
        { "http://vendor.invalid/a?b=1", "http://vendor.invalid/a?b=1" },
        { "HTTPS://vendor.invalid", "https://vendor.invalid" },
        { "mailto:help@vendor.invalid", "mailto:help@vendor.invalid" },
        { "", "" },
        { "   ", "" },
        { "file:///usr/bin/xterm", "" },
        { "smb://host/share/run.exe", "" },
        { "custom-app:do-something", "" },
        { "javascript:alert(1)", "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const QUrl url = VendorLinkUrl(QLatin1String(row.text));
        // The first character of the expected address: an empty string marks a row that must be
        // refused.
        if (*row.url)
            EXPECT_EQ(url, QUrl(QLatin1String(row.url)));
        else
            EXPECT_FALSE(url.isValid());
    }
    // The mail link is given as a bare address and gets its scheme here; passed on as an ordinary
    // link, it would be taken for a web host.
    EXPECT_EQ(SupportEmailUrl(QStringLiteral("help@vendor.invalid")),
        QUrl(QStringLiteral("mailto:help@vendor.invalid")));
    EXPECT_FALSE(SupportEmailUrl(QString()).isValid());
}

TEST_F(MainWindowSettingsLinksTest, TheVendorActionsOpenTheirLinks)
{
    const struct
    {
        const char* action;
        // The text put into the action's data, which is where the command finds its link.
        const char* data;
        const char* opened; // empty: nothing
    } rows[] = {
        { "actionVendor_URL", "vendor.invalid", "https://vendor.invalid" },
        { "actionSupport_URL", "https://vendor.invalid/support", "https://vendor.invalid/support" },
        { "actionCommunity_URL", "http://forum.vendor.invalid", "http://forum.vendor.invalid" },
        { "actionSupport_Email", "help@vendor.invalid", "mailto:help@vendor.invalid" },
        { "actionVendor_URL", "", "" },
        { "actionSupport_Email", "", "" },
        { "actionSupport_URL", "file:///usr/bin/xterm", "" },
        { "actionCommunity_URL", "custom:run", "" },
    };
    for (const auto& row : rows) {
        // The same action appears in more than one row, so the trace names the link as well.
        SCOPED_TRACE(std::string(row.action) + " " + row.data);
        urls.opened.clear();
        QAction* a = action(row.action);
        ASSERT_TRUE(a);
        // An action without a link may be disabled, and trigger() would then prove nothing;
        // enabled by hand, the empty rows really run the command.
        a->setEnabled(true);
        a->setData(QLatin1String(row.data));
        a->trigger();
        if (*row.opened)
            EXPECT_EQ(urls.opened, QList<QUrl> { QUrl(QLatin1String(row.opened)) });
        else
            EXPECT_TRUE(urls.opened.isEmpty());
    }
}

// Checks what the window hands to the help dialog, not the dialog itself: a plain QDialog is
// registered in its place, and prepareHelpDialog notes the page and the language actions it is
// called with.
TEST_F(MainWindowSettingsLinksTest, TheHelpCommandsOpenTheirPageWithTheLanguageChooser)
{
    QList<int> pages;
    QList<int> languageCounts;
    DialogFactory& factory = DialogFactory::instance();
    factory.addDialog(
        QLatin1String(DialogNames::HelpAndNotes), [](QWidget* parent) { return new QDialog(parent); });
    const auto previous = factory.runModal;
    // Returns at once as if rejected; the dialog has been prepared but no event loop starts.
    factory.runModal = [](QDialog&) { return 0; };
    window->Support().prepareHelpDialog = [&](QDialog& dialog, int page, const QList<QAction*>& languages) {
        EXPECT_EQ(dialog.parentWidget(), window.get());
        pages << page;
        languageCounts << int(languages.size());
    };
    auto* languageMenu = window->findChild<QMenu*>(QStringLiteral("menuLanguage"));
    ASSERT_TRUE(languageMenu);
    // Taken from the menu rather than written as a number, so adding a language does not break the
    // test.
    const int languages = int(languageMenu->actions().size());

    action("actionHelp_and_Notes")->trigger();
    action("actionAbout_Kestrix")->trigger();
    factory.runModal = previous;
    // A fresh settings folder is a first run: help opens on getting started.
    ASSERT_TRUE(window->PrefsWereMissing());
    // Help comes first with page 1, the getting started page of a first run, and About second with
    // page 2. The order is that of the two triggers above.
    EXPECT_EQ(pages, (QList<int> { 1, 2 }));
    EXPECT_EQ(languageCounts, (QList<int> { languages, languages }));
}

// Runs the registered dialogs, in contrast to the test before, and reads from each its class,
// parent, open tab and language box at the moment it would have been shown.
TEST_F(MainWindowSettingsLinksTest, TheHelpMenuOpensTheHelpWindowTheAgreementAndTheNumberEntry)
{
    RegisterHelpDialogs();
    // Guards are used because an ASSERT returns from the middle of the test; the dialogs and
    // runModal must be put back in that case too.
    const auto unregister = qScopeGuard([] { UnregisterHelpDialogs(); });
    struct Run
    {
        QString dialog;
        QWidget* parent;
        // The current tab, or -1 for a dialog without a tab widget.
        int tab;
        bool selector;
    };
    QList<Run> runs;
    DialogFactory& factory = DialogFactory::instance();
    const auto previous = factory.runModal;
    // Declared after runs, so it takes the function that refers to runs away before that list is
    // destroyed.
    const auto restore = qScopeGuard([&] { factory.runModal = previous; });
    factory.runModal = [&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        runs << Run { QLatin1String(dialog.metaObject()->className()), dialog.parentWidget(),
            tabs ? tabs->currentIndex() : -1,
            dialog.findChild<QComboBox*>(QStringLiteral("cmbLanguage")) != nullptr };
        return int(QDialog::Rejected);
    };
    // The language box is expected only when the menu has languages to offer.
    const bool languages = !window->findChild<QMenu*>(QStringLiteral("menuLanguage"))->actions().isEmpty();
    for (const char* name : { "actionAbout_Kestrix", "actionHelp_and_Notes",
             "actionEnd_User_License_Agreement", "actionTest_QNumEntry" }) {
        QAction* a = action(name);
        ASSERT_TRUE(a) << name;
        // The number entry is a hidden debugging entry, enabled by hand.
        if (qstrcmp(name, "actionTest_QNumEntry") != 0) {
            EXPECT_TRUE(a->isEnabled()) << name;
        }
        a->setEnabled(true);
        a->trigger();
    }
    // The checks below go by position, so a missing dialog must end the test here instead of being
    // read past the end of the list.
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].dialog, QStringLiteral("HelpDialog"));
    EXPECT_EQ(runs[0].tab, 2);
    EXPECT_EQ(runs[0].selector, languages);
    EXPECT_EQ(runs[1].dialog, QStringLiteral("HelpDialog"));
    EXPECT_EQ(runs[1].tab, 1);
    EXPECT_EQ(runs[2].dialog, QStringLiteral("EULAViewer"));
    EXPECT_EQ(runs[3].dialog, QStringLiteral("NumericEntryDialog"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runs[i].parent, window.get()) << i;
    // The number entry is the one of these dialogs that is opened without the window as its
    // parent.
    EXPECT_EQ(runs[3].parent, nullptr);
}

TEST_F(MainWindowSettingsLinksTest, TheSettingsWindowAppliesWhatChanged)
{
    // Nothing changed: no restart message, no palette redraw.
    QList<int> events = RunSettings([](Preferences&) {});
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_FALSE(events.contains(LE_LAYERS_CHANGED));
    EXPECT_TRUE(events.contains(LE_VIEW_OPTIONS));
    EXPECT_TRUE(events.contains(LE_UNITS_CHANGED));

    // Only the palette labels: the icons are redrawn, nothing is asked.
    events = RunSettings([](Preferences& p) { p.ShowPaletteLabels = !p.ShowPaletteLabels; });
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_TRUE(events.contains(LE_LAYERS_CHANGED));

    // Simple mode swaps the two arrangement toolbars at once.
    QToolBar* longBar = toolBar("tbArrangeLong");
    QToolBar* shortBar = toolBar("tbArrangement");
    ASSERT_TRUE(longBar && shortBar);
    for (const bool simple : { !prefs->SimpleMode, !prefs->SimpleMode && false }) {
        RunSettings([simple](Preferences& p) { p.SimpleMode = simple; });
        EXPECT_EQ(prefs->SimpleMode, simple);
        // The fixture never shows the window, so isVisible() would be false for both bars;
        // isVisibleTo() tells whether the bar would appear along with the window.
        EXPECT_EQ(longBar->isVisibleTo(window.get()), !simple) << simple;
        EXPECT_EQ(shortBar->isVisibleTo(window.get()), simple) << simple;
    }
    EXPECT_TRUE(answers.requests.isEmpty());

    // The camera system takes a restart, and says so.
    RunSettings([](Preferences& p) { p.UseDefaultCameraCapture = !p.UseDefaultCameraCapture; });
    // The check before found no message after all the earlier runs, so this one message belongs to
    // the camera change.
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Camera system change");
    EXPECT_EQ(
        answers.requests[0].text, "The camera system change will not take effect until you restart Quenmark");
}

TEST_F(MainWindowSettingsLinksTest, CancelledDeviceSettingsStillRefreshTheViews)
{
    UserDeviceDef device;
    device.DisplayName = QStringLiteral("Bench");
    Protocol_Dummy protocol;
    // The window outlives this protocol: it must not find it at its end.
    const auto forgetProtocol = qScopeGuard([] { theApp.protocol = nullptr; });
    theApp.currentDevice = &device;
    theApp.protocol = &protocol;
    EventRecorder events;
    // Closing a QDialog this way rejects it, which is how this test cancels the settings.
    CloseNextModal([](QWidget*) {});
    window->installEventFilter(&events);
    action("actionDevice_Settings")->trigger();
    window->removeEventFilter(&events);
    EXPECT_TRUE(answers.requests.isEmpty());
    // The whole list is compared, so both the order of the events and the absence of others
    // matter; LE_REDRAW, for example, must follow the two unit events.
    EXPECT_EQ(events.types,
        (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
}

TEST_F(MainWindowSettingsLinksTest, MachineSettingsRunWithoutAProtocol)
{
    theApp.protocol = nullptr;
    bool shown = false;
    // The callback runs for whatever modal dialog comes up, and the cast makes sure it is the
    // machine settings and not, say, a message.
    CloseNextModal([&shown](QWidget* modal) { shown = qobject_cast<MachineSettings*>(modal) != nullptr; });
    action("actionMachine_Settings")->trigger();
    EXPECT_TRUE(shown);
}

// The kept index supplies one tool in a category and the preferences supply one of the user's. The
// category appears as a single entry "Makers", so its tool Box is not in the list of texts.
TEST_F(MainWindowSettingsLinksTest, TheWebToolsMenuIsBuiltFromTheKeptIndexAndTheUserList)
{
    QFile index(settings.filePath("webtools.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"Box": {"URL": "https://box.invalid", "Category": "Makers"}})");
    index.close();
    prefs->UserWebTools = QJsonObject { { "Mine", QJsonObject { { "URL", "https://mine.invalid" } } } };
    QStringList opened;
    window->Web().makeWebTool = [&opened](const QString& name, const QUrl& url, const QStringList& domains,
                                    const QString& suffix, bool allowAll, QWidget* parent) {
        opened << name;
        return new FakeWebToolWindow(name, url, domains, suffix, allowAll, parent);
    };
    window->SetupWebTools();
    window->SetupWebTools(); // a rebuild replaces, it does not add

    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuWeb_Tools"));
    ASSERT_TRUE(menu);
    QStringList texts;
    // Separators have no text of their own, so they are written as "-" to take part in the
    // comparison.
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
        (QStringList { "Quenmark Documentation", "-", "Makers", "-", "User Tools", "Mine", "-",
            action("actManageWebTools")->text() }));
    const auto* mine = window->Web().Menu().entries().at(QStringLiteral("Mine")).action.get();
    // The entries are only offered as const, while trigger() changes the action.
    const_cast<QAction*>(mine)->trigger();
    EXPECT_EQ(opened, QStringList { "Mine" });
}

// Sets HOME and the desktop's configuration folder to a folder of the
// test's, so that the documents folder (where the debug log goes) is a
// temporary one; the settings folder stays the fixture's.
class DocumentsFolder
{
public:
    // Saves both variables before setting either, then creates the Documents folder, as a log file
    // can only be opened in a folder that exists.
    explicit DocumentsFolder(const QString& root)
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME" })
            saved.append({ name, qgetenv(name) });
        qputenv("HOME", QFile::encodeName(root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/.config")));
        QDir().mkpath(root + QStringLiteral("/Documents"));
    }
    // Puts the environment back, which the whole test process shares. A null value means the
    // variable was not set, so it is removed again instead of being left empty.
    ~DocumentsFolder()
    {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // A copy would put the environment back a second time, at a moment nobody expects.
    DocumentsFolder(const DocumentsFolder&) = delete;
    DocumentsFolder& operator=(const DocumentsFolder&) = delete;

private:
    QList<std::pair<const char*, QByteArray>> saved;
};

// The palette buttons as the user sees them, one picture each.
QList<QImage> PaletteButtonPictures(const MainWindow& window)
{
    // Each icon is drawn at 48 by 48 in toolbar order, with separators left out, so the list lines
    // up with the one from ExpectedPalettePictures.
    QList<QImage> pictures;
    for (QAction* a : window.findChild<QToolBar*>(QStringLiteral("tbCutPalette"))->actions())
        if (!a->isSeparator()) pictures << a->icon().pixmap(QSize(48, 48)).toImage();
    return pictures;
}

// Builds the same icons directly from the palette colours. The ratio has to be the window's own
// device pixel ratio, or the images differ in size and no comparison can succeed.
QList<QImage> ExpectedPalettePictures(bool labelled, qreal ratio)
{
    QList<QColor> colours;
    for (int i = 0; i < PaletteColorCount; ++i)
        colours << PaletteColour(i);
    QList<QImage> pictures;
    for (const PaletteIcon& icon : MakePaletteIcons(colours, FirstToolLayer, labelled, 128, ratio))
        pictures << icon.normal.pixmap(QSize(48, 48)).toImage();
    return pictures;
}

// Three entry points of the form that once reached nothing: the F3 key, the
// debug log switch of the Help menu and the palette labels of the settings.
TEST_F(MainWindowSettingsLinksTest, TheFormsKeyAndSwitchesDoTheirWork)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const DocumentsFolder documents(home.path());
    // Declared after the folder object, so it runs first: the log is closed before the environment
    // changes back and the temporary folder is deleted.
    const auto logOff = qScopeGuard([] { SetDebugLog(false); });
    window->show();
    QApplication::setActiveWindow(window.get());
    // A key press reaches a window's shortcuts only while that window is active; without the wait
    // the F3 row could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QAction* debugLog = action("actionEnable_Debug_Log");
    ASSERT_TRUE(debugLog);

    const struct
    {
        const char* entry;
        std::function<void()> use;
        // An ASSERT in here leaves only the row's own function, so the rows after it still run.
        std::function<void()> check;
    } rows[] = {
        { "F3 opens the device settings, as the menu entry does",
            [this] {
                // Without a device both say the same thing.
                action("actionDevice_Settings")->trigger();
                // The key goes to the window itself, so the message can only come from the
                // window's shortcut for it.
                QTest::keyClick(window.get(), Qt::Key_F3);
            },
            [this] {
                // One message from the menu entry and one from the key; with fewer, the indexes
                // below would be out of range.
                ASSERT_EQ(answers.requests.size(), 2);
                EXPECT_EQ(answers.requests[0].title, "No device selected");
                EXPECT_EQ(answers.requests[1].title, answers.requests[0].title);
                EXPECT_EQ(answers.requests[1].text, answers.requests[0].text);
            } },
        { "Enable Debug Log opens the log file", [debugLog] { debugLog->trigger(); },
            [&home, debugLog] {
                EXPECT_TRUE(DebugLogEnabled.load());
                EXPECT_TRUE(debugLog->isChecked());
                // Shows that the redirected HOME took effect and the log is not written to the
                // real documents folder.
                EXPECT_TRUE(DebugLogPath().startsWith(home.path())) << DebugLogPath().toStdString();
                EXPECT_TRUE(QFileInfo::exists(DebugLogPath()));
            } },
        { "a second time closes it", [debugLog] { debugLog->trigger(); },
            [this, debugLog] {
                EXPECT_FALSE(DebugLogEnabled.load());
                EXPECT_FALSE(debugLog->isChecked());
                EXPECT_TRUE(answers.requests.isEmpty());
            } },
        { "a log that cannot be opened stays off and says where it would be",
            [&home, debugLog] {
                // A file where the documents folder should be.
                QDir(home.path() + QStringLiteral("/Documents")).removeRecursively();
                QFile blocker(home.path() + QStringLiteral("/Documents"));
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                blocker.close();
                debugLog->trigger();
            },
            [this, debugLog] {
                EXPECT_FALSE(DebugLogEnabled.load());
                // The menu entry must not keep the check mark that the trigger gave it when the
                // log did not open.
                EXPECT_FALSE(debugLog->isChecked());
                ASSERT_EQ(answers.requests.size(), 1);
                EXPECT_EQ(answers.requests[0].title, "Debug Log");
                EXPECT_TRUE(answers.requests[0].text.endsWith(QDir::toNativeSeparators(DebugLogPath())));
            } },
        { "palette labels off leaves plain swatches",
            [this] { RunSettings([](Preferences& p) { p.ShowPaletteLabels = false; }); },
            [this] {
                EXPECT_EQ(PaletteButtonPictures(*window),
                    ExpectedPalettePictures(false, window->devicePixelRatioF()));
            } },
        { "palette labels on numbers them in two digits, T1 and T2 for the tool layers",
            [this] { RunSettings([](Preferences& p) { p.ShowPaletteLabels = true; }); },
            [this] {
                const QList<QImage> shown = PaletteButtonPictures(*window);
                EXPECT_EQ(shown, ExpectedPalettePictures(true, window->devicePixelRatioF()));
                // Without this the row would also pass if the labels were never drawn, since both
                // sides come from the same icon code.
                EXPECT_NE(shown, ExpectedPalettePictures(false, window->devicePixelRatioF()));
            } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        // Cleared before each row, so each check counts only its own messages.
        answers.requests.clear();
        row.use();
        row.check();
    }
}

// Open Prefs Folder hands the folder to the desktop; where no program opens
// folders, the user learns where the folder is.
TEST_F(MainWindowSettingsLinksTest, OpenPrefsFolderSaysWhereTheFolderIsWhenNothingOpensIt)
{
    QAction* open = action("actionOpen_prefs_folder");
    ASSERT_TRUE(open);
    open->trigger();
    // With the fixture's handler for file addresses in place the folder is taken as opened, so no
    // message may appear.
    EXPECT_EQ(urls.opened, QList<QUrl> { QUrl::fromLocalFile(GetSettingsDir()) });
    EXPECT_TRUE(answers.requests.isEmpty());

    // The test platform opens nothing itself.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "this platform may open folders";
    // With the handler gone the request goes to the platform itself, which opens nothing, and the
    // command has to report that.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    urls.opened.clear();
    open->trigger();
    EXPECT_TRUE(urls.opened.isEmpty());
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Open Prefs Folder");
    EXPECT_TRUE(answers.requests[0].text.startsWith("The preferences folder could not be opened"));
    EXPECT_TRUE(answers.requests[0].text.endsWith(QDir::toNativeSeparators(GetSettingsDir())));
}

} // namespace settings_links

namespace vendor_edit {

namespace {

// Answers each file dialog with the same path without showing it; a test sets the path before it
// runs the command.
class OneFile : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return { file }; }
    QString file;
};

// Lets the edit mode restart and quit without touching the test process: the new program start and
// the exit code are only recorded. The user folders come from a sandbox inside the temporary
// folder.
class MainWindowVendorEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&files);
        window = std::make_unique<MainWindow>();
        // Records the code instead of ending the program, which would take the whole test run with
        // it.
        window->Startup().exitProgram = [this](int code) { exitCodes << code; };
        // The host is one of the window's direct children and is picked out by its C++ type.
        for (QObject* child : window->children())
            if (auto* found = dynamic_cast<MainWindowBundleHost*>(child)) host = found;
        ASSERT_TRUE(host);
        // Returning true reports the new process as started, so the code behind it carries on as
        // after a successful restart.
        host->startProcess = [this](const QStringList& arguments) {
            restarts << arguments;
            return true;
        };
    }
    void TearDown() override
    {
        // The window goes while the sandbox is still there; only then are the user folders given
        // back.
        window.reset();
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        SetFileDialogResponder(nullptr);
        sandbox.reset();
    }
    // The first test expects this folder as the one to return to, and the second writes its state
    // file here.
    QString settings() const { return dir.filePath(QStringLiteral("settings")); }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    QTemporaryDir dir;
    std::optional<UserFolderSandbox> sandbox;
    RecordingMessageBoxResponder answers;
    OneFile files;
    std::unique_ptr<MainWindow> window;
    MainWindowBundleHost* host = nullptr;
    QList<QStringList> restarts;
    QList<int> exitCodes;
};

TEST_F(MainWindowVendorEditTest, EditVendorBundleRestartsOnTheEditFolder)
{
    // The bundle is an empty file, which is enough: at this point it is only noted in the state
    // file, as not yet imported.
    files.file = dir.filePath("acme.qnvendor");
    QFile bundle(files.file);
    ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
    bundle.close();
    ASSERT_TRUE(DialogFactory::instance().run(QLatin1String(DialogNames::VendorBundleEdit), window.get()));
    ASSERT_EQ(restarts.size(), 1);
    // The restart points the new instance at the edit folder, so the user's own settings folder is
    // not the one being edited.
    EXPECT_EQ(restarts.first(), (QStringList { "--forcenew", "--prefsdir", VendorEditFolder() }));
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    QFile state(VendorEditFolder() + "/vendor-edit.json");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(state.readAll()).object();
    // Compared as a JSON value on purpose: toBool() would also give false for a missing key, so it
    // could not tell a written false from nothing.
    EXPECT_EQ(object.value("imported"), QJsonValue(false));
    EXPECT_EQ(object.value("bundle").toString(), files.file);
    EXPECT_EQ(object.value("returnFolder").toString(), settings());
}

TEST_F(MainWindowVendorEditTest, AnEditInstanceCoversTheDesignViewAndKeepsOnlyItsCommands)
{
    // A resumed edit instance: the bundle was imported at an earlier start.
    QFile state(settings() + "/vendor-edit.json");
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(QJsonDocument(QJsonObject { { "bundle", dir.filePath("acme.qnvendor") }, { "imported", true },
                                  { "returnFolder", dir.filePath("mine") } })
                    .toJson());
    state.close();
    auto* device = new UserDeviceDef;
    device->Name = QStringLiteral("Custom GCode");
    device->DisplayName = QStringLiteral("Acme 6040");
    theApp.preferences->DeviceList.append(device);

    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The member is a callable that may be empty, and calling an empty one would throw.
    ASSERT_TRUE(window->Startup().startVendorEditSession);
    window->Startup().startVendorEditSession();
    EXPECT_TRUE(restarts.isEmpty()) << "the device's protocol is known";

    QWidget* edit = window->findChild<QWidget*>(QStringLiteral("ewEdit"));
    QWidget* overlay = window->findChild<QWidget*>(QStringLiteral("frmVendorEditOverlay"));
    ASSERT_TRUE(edit && overlay);
    // Two widgets with the same parent share one coordinate system, so their geometries can be
    // compared directly further down.
    EXPECT_EQ(overlay->parentWidget(), edit->parentWidget());
    EXPECT_TRUE(overlay->isVisible());
    window->resize(1000, 700);
    // The layout answers a resize through events, so the test waits up to 10 seconds for both
    // geometries to agree.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->geometry() == edit->geometry(); }, 10000))
        << "the overlay follows the editor";

    for (const QString& name : VendorEditKeptActions) {
        QAction* kept = window->findChild<QAction*>(name);
        ASSERT_TRUE(kept) << name.toStdString();
        // Enabled by hand first, because a kept action may be disabled for reasons of its own; the
        // check is that the edit mode does not turn it off again.
        kept->setEnabled(true);
        EXPECT_TRUE(kept->isEnabled()) << name.toStdString();
    }
    for (const char* name : { "action_Save", "action_Open", "actionImport_Bundle" }) {
        QAction* locked = action(name);
        ASSERT_TRUE(locked) << name;
        // The window's other code enables actions as its state changes, so the lock has to hold
        // against setEnabled(true) and not just be set once at the start.
        locked->setEnabled(true);
        EXPECT_FALSE(locked->isEnabled()) << name;
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* tool : bar->actions()) {
            // Tools are told apart by object name, so a toolbar action without a name counts as
            // locked.
            if (!tool->isSeparator() && !VendorEditKeptActions.contains(tool->objectName())) {
                EXPECT_FALSE(tool->isEnabled()) << tool->objectName().toStdString();
            }
        }
    }
    // Every dock but the operations and job-control ones keeps its content disabled.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        // The two docks that stay usable are recognised by a button they contain: pbNewOperation
        // for the operations, pbDevices for job control.
        const bool operations = dock->findChild<QPushButton*>(QStringLiteral("pbNewOperation")) != nullptr;
        const bool jobs = dock->findChild<QPushButton*>(QStringLiteral("pbDevices")) != nullptr;
        if (!operations && !jobs && dock->widget()) {
            dock->widget()->setEnabled(true);
            EXPECT_FALSE(dock->widget()->isEnabled()) << dock->objectName().toStdString();
        }
    }
    auto* newOperation = window->findChild<QPushButton*>(QStringLiteral("pbNewOperation"));
    ASSERT_TRUE(newOperation);
    // The dock of this button stays usable, so the button has to be locked by itself.
    newOperation->setEnabled(true);
    EXPECT_FALSE(newOperation->isEnabled());
    auto* help = window->findChild<QMenu*>(QStringLiteral("menuHelp"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->menuAction()->isEnabled());

    // Saves a picture of the mode only when the variable names a folder; an ordinary run skips
    // this.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(folder + "/vendor-edit-mode.png"));
    }

    // Discard, answered No, changes nothing.
    answers.reply = 1;
    QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("pbExit")), Qt::LeftButton);
    EXPECT_TRUE(restarts.isEmpty());
    answers.reply = 0;
    QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("pbExit")), Qt::LeftButton);
    ASSERT_EQ(restarts.size(), 1);
    // Leaving restarts on the return folder from the state file, here "mine", and not on the
    // folder of the edit instance.
    EXPECT_EQ(restarts.first(), (QStringList { "--forcenew", "--prefsdir", dir.filePath("mine") }));
}

} // namespace

} // namespace vendor_edit

namespace help_commands {

namespace {

// The window's own part of the web tools, the update check and the Profiles
// menu: the form's actions reach them, downloads land in the window's
// project, and SVG nest gets the window's selection or page.
class MainWindowHelpCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The configuration folder is moved into the temporary one as well, so what the program
        // keeps there does not touch the user's own.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath(QStringLiteral("config"))));
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        // The index must be on disk before the window is built and before SetupWebTools() reads
        // it.
        Write(settings.filePath("webtools.json"),
            R"({"Box": {"URL": "https://box.invalid", "AllowedDomains": ["box.invalid"]}})");
        window = std::make_unique<MainWindow>();
        prefs = theApp.preferences;
        // Fixed to false so that a Shift key held on the real keyboard cannot change how a command
        // behaves.
        window->shiftHeld = [] { return false; };
        window->Web().makeWebTool = [this](const QString& name, const QUrl& url, const QStringList& domains,
                                        const QString& suffix, bool allowAll, QWidget* parent) {
            auto* made = new FakeWebToolWindow(name, url, domains, suffix, allowAll, parent);
            windows << made;
            return made;
        };
        window->SetupWebTools();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // The undo steps live in a shared manager and would otherwise be left for the next test,
        // whose project is a different one.
        UndoManager::Instance().Clear();
        DialogFactory::instance().remove(QLatin1String(DialogNames::WebToolsManage));
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    // Creates the folder as needed and closes the file on return. An ASSERT in here ends only this
    // function, not the test that called it.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    // Counts the notices by title, so other messages do not disturb the number.
    int Notices() const
    {
        int count = 0;
        for (const MessageRequest& r : answers.requests)
            count += r.title == QLatin1String("Third-Party Service Notice");
        return count;
    }

    QTemporaryDir settings;
    QByteArray savedConfig;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    Preferences* prefs = nullptr;
    QList<QPointer<FakeWebToolWindow>> windows;
};

} // namespace

TEST_F(MainWindowHelpCommandsTest, ADownloadedDesignIsImportedAtTheViewCentreAsOneStep)
{
    const QString path = settings.filePath("design.svg");
    Write(path, R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="20" height="10"/></svg>)");
    window->OpenWebTool(QStringLiteral("Box"));
    ASSERT_EQ(windows.size(), 1);
    ASSERT_TRUE(windows[0]->download);
    EXPECT_EQ(window->Web().ToolWindow(), windows[0].data());
    const int before = int(PageShapes(window->project()).size());
    // Plays a finished download in the tool's window by calling the function that the program
    // installed there.
    windows[0]->download(path);
    const QList<Shape*> shapes = PageShapes(window->project());
    ASSERT_EQ(int(shapes.size()), before + 1);
    EXPECT_EQ(answers.requests.size(), 1) << "nothing but the notice was asked";
    const Rect2 bounds = shapes.last()->GetBounds();
    const Point2 centre = window->Documents().ViewCentre();
    // The drawing has to be centred on the view, not placed with its corner there: 20 wide in a
    // view centred at 100 it starts at 90, and 90 + 20 / 2 gives 100 again.
    EXPECT_NEAR(bounds.x + bounds.width / 2, centre.x, 1e-3f);
    EXPECT_NEAR(bounds.y + bounds.height / 2, centre.y, 1e-3f);
    // One undo step takes it out again.
    UndoManager::Instance().Undo();
    EXPECT_EQ(int(PageShapes(window->project()).size()), before);
}

// Follows the notice through its life: declined, accepted, remembered, out of date. Notices() is a
// running total, so a step that asks nothing leaves the number as it was.
TEST_F(MainWindowHelpCommandsTest, SvgNestAsksTheSameNoticeAndRejectedNestsNothing)
{
    Project* project = window->project();
    ASSERT_TRUE(project);
    const QString svg = settings.filePath("two.svg");
    Write(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)");
    ASSERT_TRUE(window->ImportFile(svg, Point2(50, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> page = PageShapes(project);
    ASSERT_EQ(page.size(), 2);
    QList<QList<Shape*>> nested;
    window->Web().runSvgNest = [&nested](const QList<Shape*>& shapes) { nested << shapes; };
    QAction* svgNest = action("actionSVGNest");
    ASSERT_TRUE(svgNest);
    // Without a nest service the action was disabled when the window was set up, and trigger()
    // would do nothing.
    svgNest->setEnabled(true);

    answers.reply = 1;
    svgNest->trigger();
    EXPECT_EQ(Notices(), 1);
    EXPECT_TRUE(nested.isEmpty());
    // A refusal leaves no trace, so the next call asks again.
    EXPECT_FALSE(prefs->Misc.contains("SVGNest_LastDisclosure"));

    // Agreed: remembered, and with nothing selected the whole page goes.
    answers.reply = 0;
    window->SetSelection({});
    svgNest->trigger();
    EXPECT_EQ(Notices(), 2);
    // What is stored is the hash of the notice text and not a plain yes, so a changed text is
    // shown once more.
    EXPECT_EQ(prefs->Misc.value("SVGNest_LastDisclosure").toString(), ThirdPartyNoticeHash());
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0], page);

    window->SetSelection({ page[1] });
    svgNest->trigger();
    // Still two: the stored hash matches the present notice. Only the selected shape is passed on
    // this time.
    EXPECT_EQ(Notices(), 2);
    ASSERT_EQ(nested.size(), 2);
    EXPECT_EQ(nested[1], QList<Shape*> { page[1] });

    // Accepting a tool's notice is no answer for this command, nor the other way.
    prefs->Misc.insert("SVGNest_LastDisclosure", "hash of an older notice");
    svgNest->trigger();
    EXPECT_EQ(Notices(), 3);
    window->OpenWebTool(QStringLiteral("Box"));
    EXPECT_EQ(Notices(), 4);
}

// Until the services behind them are installed the manager and SVGNest
// cannot be picked; they come back as soon as their service is there.
TEST_F(MainWindowHelpCommandsTest, TheManagerAndSvgNestWaitForTheirService)
{
    QAction* manage = action("actManageWebTools");
    QAction* svgNest = action("actionSVGNest");
    ASSERT_TRUE(manage && svgNest);
    EXPECT_EQ(manage->text(), QStringLiteral("Manage Web Tools..."));
    EXPECT_FALSE(manage->isEnabled()) << "no manage dialog registered";
    EXPECT_FALSE(svgNest->isEnabled()) << "no nest round trip installed";

    // The template arguments are part of the registration and must be the ones the caller uses.
    // The manager's action becomes available at once, without a further call.
    DialogFactory::instance().addDialog<QJsonObject, QJsonObject, QJsonObject*>(
        QLatin1String(DialogNames::WebToolsManage),
        [](QWidget* parent, QJsonObject, QJsonObject, QJsonObject*) { return new QDialog(parent); });
    EXPECT_TRUE(manage->isEnabled());
    window->Web().runSvgNest = [](const QList<Shape*>&) {};
    // Assigning the member tells nobody, so the window has to be asked to look at its actions
    // again.
    window->UpdateDialogActions();
    // The property is checked instead of the enabled state: nothing is selected, so the action may
    // well stay disabled for that reason.
    EXPECT_FALSE(svgNest->property("dialogMissing").toBool()) << "the selection rules decide again";
}

TEST_F(MainWindowHelpCommandsTest, TheNestRoundTripOnceInstalledEnablesSvgNest)
{
    Project* project = window->project();
    ASSERT_TRUE(project);
    const QString svg = settings.filePath("one.svg");
    Write(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="8mm" height="10mm" viewBox="0 0 8 10">
<rect x="0" y="0" width="8" height="10"/></svg>)");
    ASSERT_TRUE(window->ImportFile(svg, Point2(50, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    QAction* svgNest = action("actionSVGNest");
    ASSERT_TRUE(svgNest);
    // Selected before the service is installed, so that the missing service is the one thing left
    // that can keep the action disabled.
    window->SetSelection(PageShapes(project));
    EXPECT_FALSE(svgNest->isEnabled()) << "no round trip yet";
    // Unlike a plain assignment to runSvgNest, this call also refreshes the action, so no
    // UpdateDialogActions() follows.
    window->Web().InstallSvgNest();
    EXPECT_TRUE(window->Web().runSvgNest);
    EXPECT_TRUE(svgNest->isEnabled());
}

TEST_F(MainWindowHelpCommandsTest, CheckForUpdatesShowsTheDialogOverTheWindow)
{
    QAction* check = action("actionCheck_for_Updates");
    ASSERT_NE(check, nullptr);
    check->trigger();
    // A QPointer, so that the last check can see the object being deleted instead of reading a
    // dangling pointer.
    QPointer<CheckForUpdatesDialog> dialog = window->UpdateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), window.get());
    // The dialog tells a check asked for by hand from an automatic one; the menu must count as the
    // former.
    EXPECT_FALSE(dialog->automatic);
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    // The window forgets the dialog as soon as it is rejected, while the object itself lives on
    // until its deferred deletion.
    EXPECT_EQ(window->UpdateDialog(), nullptr);
    // No event loop runs in the test, so the deferred deletion has to be carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(MainWindowHelpCommandsTest, TheProfilesMenuShowsAndItsEntriesSwitch)
{
    // The menu is the only way to the profile manager once the program runs.
    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuProfiles"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    QStringList switched;
    // Records the name instead of switching, and reports success.
    window->Profiles().switchToProfile = [&switched](const QString& name, bool) {
        switched << name;
        return true;
    };
    Write(GetProfilesFilePath(), R"({"alpha": {"name": "Home"}})");
    // The profiles file was written after the window was built, so the menu has to read it again.
    window->RebuildProfilesMenu();
    const QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], action("actionProfile_Manager"));
    entries[3]->trigger();
    // The entry passes on the profile's key "alpha" and not its display name "Home".
    EXPECT_EQ(switched, QStringList { "alpha" });
}

} // namespace help_commands
#include "MainWindowHelpMenuTest.moc"
