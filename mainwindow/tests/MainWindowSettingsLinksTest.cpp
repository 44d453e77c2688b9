// The settings window's follow-up, the device settings' events, the help and
// about commands and the vendor menu's links.
#include "FakeWebToolWindow.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/VendorLinks.h"
#include "mainwindow/WebToolsMenu.h"

#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "core/LaserEventType.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/device/widgets/MachineSettings.h"
#include "ui/widgets/HelpDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Q_OBJECT is needed because QDesktopServices calls the handler by its slot name, "open", through
// the meta-object; the .moc include at the end of the file supplies that code.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Grows with every opened link until a test clears it.
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class EventRecorder : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const int type = event->type();
        // Keeps the numbers 1001 to 1099, just above QEvent::User (1000), so paint, resize and
        // other Qt events stay out of the lists the tests compare.
        if (type > 1000 && type < 1100) types << type;
        // False passes the event on, so the window still handles what is being recorded.
        return false;
    }
    QList<int> types;
};

// Closes the next modal dialog once it runs, then runs after (the window
// then sees what after changed).
void CloseNextModal(const std::function<void(QWidget*)>& after)
{
    // On the heap without a parent, because this function returns before the dialog exists; the
    // timer deletes itself once it has done its work.
    auto* timer = new QTimer;
    // Captures by value: the caller's function object may be gone when the timer fires.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, after] {
        QWidget* modal = QApplication::activeModalWidget();
        // Nothing is open yet, so the timer keeps polling. Call this just before the trigger that
        // opens the dialog, as whichever modal comes next is the one closed.
        if (!modal) return;
        // Stopped before the close, so that events handled during it cannot start a second round.
        // The timer is deleted later because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        modal->close();
        // The dialog's blocking call has not returned yet here, which is why the window's
        // follow-up code already finds the changes made by this callback.
        after(modal);
    });
    timer->start(10);
}

// Holds schemes the window must refuse as well as those it may open: a link let through by mistake
// then lands in the recorder instead of starting a program.
const char* const schemes[] = { "http", "https", "mailto", "file", "smb", "custom" };

class MainWindowSettingsLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Set before the window is built, so that it starts from an empty folder, as on a first
        // run.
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
        // The window goes first, while the link handlers, the message box responder and the
        // settings folder it may use are still in place.
        window.reset();
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        // The factory is shared by the whole process, so a dialog registered by one test would
        // otherwise still be there in the next.
        DialogFactory::instance().remove(QLatin1String(DialogNames::HelpAndNotes));
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        // The responder is a member of this fixture and must not stay registered after it is
        // destroyed.
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // Gives null when the window has no child of that name and type.
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    QToolBar* toolBar(const char* name) const { return window->findChild<QToolBar*>(QLatin1String(name)); }

    // Runs the settings window, changing the preferences as a user would
    // there; returns the events the window sent afterwards.
    QList<int> RunSettings(const std::function<void(Preferences&)>& change)
    {
        EventRecorder events;
        // Capturing the local recorder by reference works because trigger() below blocks until the
        // dialog has been closed and the follow-up is done.
        CloseNextModal([this, change, &events](QWidget*) {
            change(*prefs);
            // Installed only after the close, so events sent while the settings window opens are
            // not counted.
            window->installEventFilter(&events);
        });
        action("actionSettingsMenu")->trigger();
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
        if (*row.url)
            EXPECT_EQ(url, QUrl(QLatin1String(row.url)));
        else
            EXPECT_FALSE(url.isValid());
    }
    EXPECT_EQ(SupportEmailUrl(QStringLiteral("help@vendor.invalid")),
        QUrl(QStringLiteral("mailto:help@vendor.invalid")));
    // A missing address must give an invalid URL, not a bare "mailto:".
    EXPECT_FALSE(SupportEmailUrl(QString()).isValid());
}

TEST_F(MainWindowSettingsLinksTest, TheVendorActionsOpenTheirLinks)
{
    const struct
    {
        const char* action;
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
        SCOPED_TRACE(std::string(row.action) + " " + row.data);
        // The recorder is shared by the rows, so a link from the row before would spoil the check
        // for an empty list.
        urls.opened.clear();
        QAction* a = action(row.action);
        ASSERT_TRUE(a);
        // Triggering a disabled action does nothing; the rows that expect no link would then pass
        // without reaching the handler.
        a->setEnabled(true);
        // The link travels in the action's data, so each row can replace it without touching the
        // vendor settings.
        a->setData(QLatin1String(row.data));
        a->trigger();
        if (*row.opened)
            EXPECT_EQ(urls.opened, QList<QUrl> { QUrl(QLatin1String(row.opened)) });
        else
            EXPECT_TRUE(urls.opened.isEmpty());
    }
}

TEST_F(MainWindowSettingsLinksTest, TheHelpCommandsOpenTheirPageWithTheLanguageChooser)
{
    QList<int> pages;
    QList<int> languageCounts;
    DialogFactory& factory = DialogFactory::instance();
    factory.addDialog(
        QLatin1String(DialogNames::HelpAndNotes), [](QWidget* parent) { return new QDialog(parent); });
    const auto previous = factory.runModal;
    // Returns at once instead of showing the dialog, so the test needs no timer to close it.
    factory.runModal = [](QDialog&) { return 0; };
    window->prepareHelpDialog = [&](QDialog& dialog, int page, const QList<QAction*>& languages) {
        EXPECT_EQ(dialog.parentWidget(), window.get());
        pages << page;
        languageCounts << int(languages.size());
    };
    auto* languageMenu = window->findChild<QMenu*>(QStringLiteral("menuLanguage"));
    ASSERT_TRUE(languageMenu);
    // Taken from the menu itself, so the check holds for any number of installed languages.
    const int languages = int(languageMenu->actions().size());

    action("actionHelp_and_Notes")->trigger();
    action("actionAbout_Kestrix")->trigger();
    factory.runModal = previous;
    // A fresh settings folder is a first run: help opens on getting started.
    ASSERT_TRUE(window->PrefsWereMissing());
    EXPECT_EQ(pages, (QList<int> { 1, 2 }));
    EXPECT_EQ(languageCounts, (QList<int> { languages, languages }));
}

TEST_F(MainWindowSettingsLinksTest, TheHelpMenuOpensTheHelpWindowTheAgreementAndTheNumberEntry)
{
    RegisterHelpDialogs();
    const auto unregister = qScopeGuard([] { UnregisterHelpDialogs(); });
    struct Run
    {
        QString dialog;
        QWidget* parent;
        int tab;
        bool selector;
    };
    QList<Run> runs;
    DialogFactory& factory = DialogFactory::instance();
    const auto previous = factory.runModal;
    // Restores the real runner even when an ASSERT leaves the test early. Guards run in reverse
    // order, so this happens before the dialogs are unregistered.
    const auto restore = qScopeGuard([&] { factory.runModal = previous; });
    factory.runModal = [&](QDialog& dialog) {
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        // Everything is copied out while the dialog is alive; a dialog without a "tabWidget" is
        // noted with tab -1.
        runs << Run { QLatin1String(dialog.metaObject()->className()), dialog.parentWidget(),
            tabs ? tabs->currentIndex() : -1,
            dialog.findChild<QComboBox*>(QStringLiteral("cmbLanguage")) != nullptr };
        return int(QDialog::Rejected);
    };
    // The help window is expected to have its language selector exactly when the menu lists at
    // least one language.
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
    // Fatal on a mismatch, because the lines below index the list.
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
    EXPECT_EQ(runs[3].parent, nullptr);
}

TEST_F(MainWindowSettingsLinksTest, TheSettingsWindowAppliesWhatChanged)
{
    // Nothing changed: no restart message, no palette redraw.
    QList<int> events = RunSettings([](Preferences&) {});
    EXPECT_TRUE(answers.requests.isEmpty());
    // LE_LAYERS_CHANGED stands for the palette redraw here; the view and units events are expected
    // even when nothing was changed.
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
    // Both values are computed before the first round and the second is false in any case:
    // starting from false, the rounds are true, then false.
    for (const bool simple : { !prefs->SimpleMode, !prefs->SimpleMode && false }) {
        RunSettings([simple](Preferences& p) { p.SimpleMode = simple; });
        EXPECT_EQ(prefs->SimpleMode, simple);
        // The test never shows the window, so isVisible() would be false for both bars;
        // isVisibleTo() tells whether a bar would appear with its window.
        EXPECT_EQ(longBar->isVisibleTo(window.get()), !simple) << simple;
        EXPECT_EQ(shortBar->isVisibleTo(window.get()), simple) << simple;
    }
    EXPECT_TRUE(answers.requests.isEmpty());

    // The camera system takes a restart, and says so.
    RunSettings([](Preferences& p) { p.UseDefaultCameraCapture = !p.UseDefaultCameraCapture; });
    // The recorded requests are never cleared in this test, so one entry also proves that the
    // earlier steps asked nothing.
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
    CloseNextModal([](QWidget*) {});
    // Installed before the trigger, unlike in RunSettings, so events sent while the dialog opens
    // would count too.
    window->installEventFilter(&events);
    action("actionDevice_Settings")->trigger();
    window->removeEventFilter(&events);
    EXPECT_TRUE(answers.requests.isEmpty());
    // Compares the whole list: an extra, missing or reordered event fails.
    EXPECT_EQ(events.types,
        (QList<int> { LE_CONTROL_UNITS_CHANGED, LE_UNITS_CHANGED, LE_REDRAW, LE_TOOL_SETTINGS_CHANGED }));
}

TEST_F(MainWindowSettingsLinksTest, MachineSettingsRunWithoutAProtocol)
{
    theApp.protocol = nullptr;
    bool shown = false;
    // The cast gives null for another kind of dialog, so the flag also proves which window opened;
    // with no dialog at all it stays false.
    CloseNextModal([&shown](QWidget* modal) { shown = qobject_cast<MachineSettings*>(modal) != nullptr; });
    action("actionMachine_Settings")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(MainWindowSettingsLinksTest, TheWebToolsMenuIsBuiltFromTheKeptIndexAndTheUserList)
{
    QFile index(settings.filePath("webtools.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"Box": {"URL": "https://box.invalid", "Category": "Makers"}})");
    // Closing flushes the text to disk before SetupWebTools() looks for it.
    index.close();
    // This tool has no category and is expected below "User Tools", whereas "Box" is reached
    // through its category "Makers" and is not listed at the top level itself.
    prefs->UserWebTools = QJsonObject { { "Mine", QJsonObject { { "URL", "https://mine.invalid" } } } };
    QStringList opened;
    // Replaces the real web window with a fake and notes which tool was asked for.
    window->makeWebTool = [&opened](const QString& name, const QUrl& url, const QStringList& domains,
                              const QString& suffix, bool allowAll, QWidget* parent) {
        opened << name;
        return new FakeWebToolWindow(name, url, domains, suffix, allowAll, parent);
    };
    window->SetupWebTools();
    window->SetupWebTools(); // a rebuild replaces, it does not add

    auto* menu = window->findChild<QMenu*>(QStringLiteral("menuWeb_Tools"));
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
        (QStringList { "Quenmark Documentation", "-", "Makers", "-", "User Tools", "Mine", "-",
            action("actManageWebTools")->text() }));
    // at() throws if the entry is missing. The const_cast is needed because trigger() is not a
    // const method.
    const auto* mine = window->webToolsMenu().entries().at(QStringLiteral("Mine")).action.get();
    const_cast<QAction*>(mine)->trigger();
    // One entry although the menu was built twice: the rebuild left no second connection behind.
    EXPECT_EQ(opened, QStringList { "Mine" });
}

#include "MainWindowSettingsLinksTest.moc"
