// The window helpers: side panels hidden and restored, panel visibility per
// device, translations, F1 context help, menu mnemonics against hotkeys, the
// construction's usage events, backups and glyph renderer, and the commands
// that open one dialog.

#include "mainwindow/MainWindow.h"

#include "app/BuildInfo.h"
#include "app/InputGlyphRenderer.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/Version.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/HotkeyManager.h"
#include "controls/FoldedButton.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "machine/Core_MachineControl.h"
#include "mainwindow/ConstructionPieces.h"
#include "mainwindow/DockPanels.h"
#include "mainwindow/SideDocks.h"
#include "net/Core_Docs.h"
#include "net/TelemetryStore.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The debug lines written while it exists.
class LogCatcher
{
public:
    // Qt's message handler is a plain function pointer, so the lambda can capture nothing and has
    // to reach the lines through the static lines(). Starting a catcher empties that list, so a
    // test sees only what was logged after its own catcher was made. The previous handler is not
    // called, so these messages are not printed meanwhile.
    LogCatcher()
    {
        lines().clear();
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines() << text; });
    }
    // Puts back the handler found at construction. Catchers that overlap must therefore end in the
    // reverse order of their making, which scoping them as locals gives.
    ~LogCatcher() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    // Matches a whole logged line, not a part of one, so the expected text must be exact down to
    // tabs and double spaces.
    bool has(const QString& line) const { return lines().contains(line); }

private:
    QtMessageHandler previous = nullptr;
};

// QDesktopServices calls its handler by slot name, so this has to be a QObject with a slot called
// open that takes a QUrl. Q_OBJECT in a source file is also why the moc output is included at the
// very end.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

class RecordingChooser : public FileDialogResponder
{
public:
    // Gives the same reply to each request until a test changes it. The reply starts empty, which
    // the import command takes as a cancelled choice.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests.append(request);
        return reply;
    }
    QList<FileDialogRequest> requests;
    QStringList reply;
};

// What a dialog stub saw when the window ran it.
struct DialogRun
{
    QString name;
    QWidget* parent = nullptr;
    // Sampled inside runModal, while the command is still waiting for its dialog. A state that is
    // changed before the dialog and put back after it can be seen only there.
    bool autoSaveRunning = false;
    int viewToolMode = 0;
};

// Holds what the tests share: a settings directory of their own, recorders in place of message
// boxes, modal dialogs and help pages, and the window itself. GoogleTest builds a new fixture for
// each test, so these members start fresh, while the factory, theApp and the responders are global
// and have to be put back by TearDown.
class MainWindowHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Set before a test calls Open(), so that the window under construction already works in
        // the temporary directory and leaves the user's own settings alone.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        // Replaces the modal loop: the dialog is recorded and dialogResult is returned at once, so
        // no test waits for a user. The dialog is neither shown nor accepted.
        factory().runModal = [this](QDialog& dialog) {
            DialogRun run { dialog.objectName(), dialog.parentWidget(), false, 0 };
            // The pointer is still null while the MainWindow constructor runs, because Open()
            // assigns it only afterwards. A dialog run during construction is recorded with the
            // default values.
            if (window) {
                run.autoSaveRunning = window->Documents().AutoSaveTimerRunning();
                run.viewToolMode = window->editWindow()->ToolMode();
            }
            runs.append(run);
            return dialogResult;
        };
    }
    void TearDown() override
    {
        // The window goes first, while the factory entries, the responders and the settings
        // directory it was built with are still in place for its destructor.
        window.reset();
        // The factory is one instance for the whole process. Stubs and the window's own
        // registrations would otherwise carry over and enable entries that a later test expects to
        // be disabled.
        for (const QString& name : factory().names())
            factory().remove(name);
        factory().runModal = [](QDialog& dialog) { return dialog.exec(); };
        theApp.currentDevice = nullptr;
        theApp.telemetryStore = nullptr;
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    static DialogFactory& factory() { return DialogFactory::instance(); }
    // Builds the window without showing it; tests that need geometry, visibility or real key
    // presses call Show() as well. The replaced openDoc collects the help keys in topics, so no
    // browser is started.
    void Open()
    {
        window = std::make_unique<MainWindow>();
        window->openDoc = [this](const QString& key) { topics << key; };
    }
    // The size is fixed so that the docks and tool bars have the same room on each run. Events are
    // processed once more after the exposure so that pending layout work is done before a test
    // measures anything. A failed ASSERT here returns from this helper only, not from the test
    // that called it.
    void Show()
    {
        window->resize(1300, 850);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }
    QAction* Action(const char* name) const
    {
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        // ASSERT_NE needs a void function, so a missing action is reported with EXPECT_NE and the
        // null pointer is still returned to the caller.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // Looked up by object name, because the title is the very thing that the mnemonic tests see
    // changing.
    QMenu* FileMenu() const { return window->findChild<QMenu*>(QStringLiteral("menu_File")); }
    void WriteHotkeys(const QByteArray& json) const
    {
        // Tests call this before Open(), so that the table is there when the window is built.
        // WriteOnly truncates, so a second call replaces the earlier hotkeys, and the file is
        // flushed and closed when it goes out of scope.
        QFile file(settings.filePath("hotkeys.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // A dialog under the name that only records how it was run.
    void Stub(const char* name)
    {
        // The lambda keeps the bare pointer, so name must outlive the registration, as string
        // literals and the DialogNames constants do. The name doubles as the object name, which is
        // what RunNames() reports later. The parent is passed on unchanged so that tests can check
        // which widget the command gave.
        factory().addDialog(QLatin1String(name), [name](QWidget* parent) {
            auto* dialog = new QDialog(parent);
            dialog->setObjectName(QLatin1String(name));
            return dialog;
        });
    }
    QStringList RunNames() const
    {
        QStringList names;
        for (const DialogRun& run : runs)
            names << run.name;
        return names;
    }
    void PressF1() const
    {
        // Emits the shortcut's signal directly, so neither focus nor a shown window is needed.
        // That the real key reaches the shortcut is checked once, in
        // F12AndF1WorkFromTheKeyboardForANewUser.
        auto* f1 = window->findChild<QShortcut*>(QStringLiteral("f1Shortcut"));
        ASSERT_NE(f1, nullptr);
        emit f1->activated();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
    QStringList topics;
    QList<DialogRun> runs;
    // What the next dialogs return. A test sets it to Rejected before a trigger to play a
    // cancelled dialog.
    int dialogResult = QDialog::Accepted;
};

// ---- Side panels.

// The docks of the registry in view, and which of them show something of
// themselves (the front tab of a stack).
struct PanelView
{
    QStringList visible;
    QStringList inFront;
    // Holds sizes only for the docks in front, since one behind another tab has no area of its own
    // on screen to compare.
    QMap<QString, QSize> sizes;
};

PanelView ViewOfPanels()
{
    PanelView view;
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        // A registry entry may be null, and a hidden dock counts for nothing here.
        if (!it.value() || !it.value()->isVisible()) continue;
        view.visible << it.key();
        // A dock behind another tab still reports itself visible, but none of its area can be
        // seen, so its visible region is empty. This is what separates the front tab from the rest
        // of its stack.
        if (!it.value()->visibleRegion().isEmpty()) {
            view.inFront << it.key();
            view.sizes.insert(it.key(), it.value()->size());
        }
    }
    return view;
}

// Changes the layout away from its default first, then hides and restores it with the same action.
// If the restore merely applied the default layout, the front tab or the job panel's width would
// differ.
TEST_F(MainWindowHelpersTest, ToggleSidePanelsHidesEveryPanelAndBringsThemBackAsTheyWere)
{
    Open();
    Show();
    QDockWidget* job = dockPanels.value(QStringLiteral("DockState_JobControl"));
    QDockWidget* library = dockPanels.value(QStringLiteral("DockState_OperationsLibrary"));
    ASSERT_NE(job, nullptr);
    ASSERT_NE(library, nullptr);
    // The library in front of the operations dock it is tabbed with, and a
    // job panel of a width of its own.
    library->raise();
    window->resizeDocks({ job }, { 380 }, Qt::Horizontal);
    QCoreApplication::processEvents();
    const PanelView before = ViewOfPanels();
    // Pins the starting point: six docks visible but only two in front. Without a real tab stack
    // the later comparison of the front tabs would prove little.
    ASSERT_EQ(before.visible,
        (QStringList { "DockState_JobControl", "DockState_LayersPanel", "DockState_OperationsLibrary",
            "DockState_OperationsView", "DockState_PagesPanel", "DockState_VariableText" }));
    // Pages and variable text are tabs of the operations dock's group.
    ASSERT_EQ(before.inFront, (QStringList { "DockState_JobControl", "DockState_OperationsLibrary" }));

    Action("actionToggle_Side_Panels")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->SidePanelsHidden());
    EXPECT_TRUE(ViewOfPanels().visible.isEmpty());
    // Pictures are saved only when this variable names a directory; an ordinary run skips them and
    // checks the same things.
    const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!shots.isEmpty()) window->grab().save(shots + QStringLiteral("/SidePanelsHidden.png"));

    Action("actionToggle_Side_Panels")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->SidePanelsHidden());
    const PanelView after = ViewOfPanels();
    EXPECT_EQ(after.visible, before.visible);
    EXPECT_EQ(after.inFront, before.inFront);
    // A dock that did not come back to the front is missing from after.sizes and yields the
    // invalid size -1 by -1, so it fails here as well.
    for (auto it = before.sizes.cbegin(); it != before.sizes.cend(); ++it)
        EXPECT_EQ(after.sizes.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(MainWindowHelpersTest, ClosingWhileThePanelsAreHiddenStoresALayoutWithThemShown)
{
    Open();
    Show();
    const PanelView before = ViewOfPanels();
    window->ShowSidePanels(false);
    ASSERT_TRUE(window->SidePanelsHidden());
    // Closing shows the panels again before the layout is stored. If it stored the hidden state,
    // the next start would come up without any side panels.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->SidePanelsHidden());
    const QByteArray stored = theApp.preferences->WindowState;
    ASSERT_FALSE(stored.isEmpty());

    // The stored layout brings the panels back into a window that hid them.
    window->show();
    // Hides the panels again so that their return can come only from the stored bytes and not from
    // the state that closing left behind.
    window->ShowSidePanels(false);
    // The version number has to be the one the layout was saved with, because Qt refuses a state
    // of another version and returns false.
    ASSERT_TRUE(window->restoreState(stored, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewOfPanels().visible, before.visible);
}

TEST_F(MainWindowHelpersTest, F12AndF1WorkFromTheKeyboardForANewUser)
{
    // A first start: no preferences, no hotkeys, no index of the documentation.
    Open();
    Show();
    window->activateWindow();
    // Shortcuts are delivered only to an active window, so the key presses below would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString shots = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    const PanelView before = ViewOfPanels();
    ASSERT_FALSE(before.visible.isEmpty());
    if (!shots.isEmpty()) window->grab().save(shots + QStringLiteral("/NewUserWindow.png"));

    // The first press hides the panels and the second brings them back, through the real key path
    // instead of the action's trigger().
    QTest::keyClick(window.get(), Qt::Key_F12);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ViewOfPanels().visible.isEmpty());
    if (!shots.isEmpty()) window->grab().save(shots + QStringLiteral("/NewUserF12.png"));
    QTest::keyClick(window.get(), Qt::Key_F12);
    QCoreApplication::processEvents();
    EXPECT_EQ(ViewOfPanels().visible, before.visible);

    // F1 over the main tool bar's Save button opens its topic.
    auto* mainBar = window->findChild<QToolBar*>(QStringLiteral("tbMain"));
    QWidget* save = mainBar->widgetForAction(Action("action_Save"));
    ASSERT_NE(save, nullptr);
    const QPoint over = save->mapToGlobal(save->rect().center());
    // Help asks this function for the cursor, so the test names a point in global coordinates
    // instead of moving the real mouse.
    window->HelpTopics().cursorPosition = [over] { return over; };
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(topics, QStringList { "FileManagement" });
    if (!shots.isEmpty()) {
        QMenu* help = window->findChild<QMenu*>(QStringLiteral("menuHelp"));
        ASSERT_NE(help, nullptr);
        help->popup(window->mapToGlobal(QPoint(40, 40)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        help->grab().save(shots + QStringLiteral("/NewUserHelpMenu.png"));
        help->hide();
    }
}

// ---- Panel visibility per device.

// Docks for the keys the window has no panel for yet, so that all eleven
// are registered.
void RegisterEveryPanel(MainWindow& window)
{
    const char* const keys[]
        = { "DockState_Console", "DockState_Macros", "DockState_VariableText", "DockState_ShapeProperties",
              "DockState_LayersPanel", "DockState_PagesPanel", "DockState_ArtBrowser" };
    for (const char* key : keys) {
        // Keeps the docks the window already has and adds only what is missing, so no key is
        // replaced. The seven keys here and the window's own four, job control, operations
        // library, operations view and move, make eleven.
        if (dockPanels.value(QLatin1String(key))) continue;
        auto* dock = new QDockWidget(QLatin1String(key), &window);
        dock->setObjectName(QLatin1String(key));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        dockPanels.insert(QLatin1String(key), dock);
    }
}

TEST_F(MainWindowHelpersTest, EveryRegisteredPanelIsStoredAsABoolInTheCurrentDevice)
{
    Open();
    RegisterEveryPanel(*window);
    Show();
    ASSERT_EQ(dockPanels.size(), 11);
    // Two panels are hidden so that both true and false have to be stored; with all of them shown,
    // code that wrote true everywhere would pass.
    dockPanels.value(QStringLiteral("DockState_Console"))->hide();
    dockPanels.value(QStringLiteral("DockState_Move"))->hide();

    UserDeviceDef device;
    // An unrelated setting that storing the panels must leave alone. It makes the final count 12,
    // eleven panels and this one.
    device.Settings.insert(QStringLiteral("Other"), 5);
    theApp.currentDevice = &device;
    StorePanelVisibility();
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        const QJsonValue value = device.Settings.value(it.key());
        ASSERT_TRUE(value.isBool()) << it.key().toStdString();
        EXPECT_EQ(value.toBool(), it.value()->isVisible()) << it.key().toStdString();
    }
    EXPECT_FALSE(device.Settings.value(QStringLiteral("DockState_Console")).toBool());
    EXPECT_EQ(device.Settings.value(QStringLiteral("Other")).toInt(), 5);
    EXPECT_EQ(device.Settings.size(), 12);

    // Without a device nothing is written or changed.
    theApp.currentDevice = nullptr;
    StorePanelVisibility();
    window->RestorePanelVisibility();
    // The console stays hidden although its default is shown, so a missing device does not count
    // as a device without settings: no defaults are applied.
    EXPECT_TRUE(dockPanels.value(QStringLiteral("DockState_Console"))->isHidden());
    EXPECT_FALSE(dockPanels.value(QStringLiteral("DockState_JobControl"))->isHidden());
}

TEST_F(MainWindowHelpersTest, ADeviceWithoutPanelSettingsShowsAllButTheShapePropertiesAndTheArtLibrary)
{
    Open();
    RegisterEveryPanel(*window);
    Show();
    // Turns each panel to the opposite of its present state first, so that a restore which did
    // nothing could not pass by luck.
    for (QDockWidget* dock : std::as_const(dockPanels))
        dock->setVisible(!dock->isVisible());
    UserDeviceDef device;
    theApp.currentDevice = &device;
    window->RestorePanelVisibility();
    for (auto it = dockPanels.cbegin(); it != dockPanels.cend(); ++it) {
        const bool hidden = it.key() == "DockState_ShapeProperties" || it.key() == "DockState_ArtBrowser";
        // Uses isHidden(), which tells whether the dock itself was hidden, and so does not depend
        // on tabs or on the parent being shown.
        EXPECT_EQ(it.value()->isHidden(), hidden) << it.key().toStdString();
    }

    // Stored values win over the defaults, in both directions.
    device.Settings.insert(QStringLiteral("DockState_ArtBrowser"), true);
    // One value turns on a panel that is off by default and the other turns off one that is on by
    // default, so neither result could come from the defaults.
    device.Settings.insert(QStringLiteral("DockState_Console"), false);
    window->RestorePanelVisibility();
    EXPECT_FALSE(dockPanels.value(QStringLiteral("DockState_ArtBrowser"))->isHidden());
    EXPECT_TRUE(dockPanels.value(QStringLiteral("DockState_Console"))->isHidden());
}

// ---- Translations.

// ---- F1 context help.

TEST_F(MainWindowHelpersTest, F1OverTheDesignViewOpensTheTopicOfTheDrawingTool)
{
    Open();
    window->HelpTopics().viewUnderMouse = [] { return true; };
    // A point far from any widget, so the lookup by widget finds nothing and the drawing tool
    // alone decides the topic.
    window->HelpTopics().cursorPosition = [] { return QPoint(-10000, -10000); };
    const struct
    {
        int mode;
        const char* topic;
    } rows[] = { { 2, "LineTool" }, { 3, "RectTool" }, { 4, "EllipseTool" }, { 7, "PolygonTool" },
        { 9, "StarTool" }, { 10, "DualStarTool" }, { 11, "TextTool" }, { 12, "ClickMoveTool" },
        { 19, "EditNodes" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        // Cleared for each row, because topics grows with each F1 and the comparison below expects
        // exactly one entry.
        topics.clear();
        window->SetToolMode(row.mode);
        ASSERT_EQ(window->ToolMode(), row.mode);
        PressF1();
        EXPECT_EQ(topics, QStringList { row.topic });
    }
    // Away from the view the tool does not count.
    window->HelpTopics().viewUnderMouse = [] { return false; };
    topics.clear();
    // With the pointer away from the view and from any widget, no topic is left and the help
    // window is the last resort. The stub stands in for it, and its name shows up in RunNames() as
    // HelpDialog.
    Stub(DialogNames::HelpAndNotes);
    PressF1();
    EXPECT_TRUE(topics.isEmpty());
    EXPECT_EQ(RunNames(), QStringList { "HelpDialog" });
}

TEST_F(MainWindowHelpersTest, AToolWithoutATopicFallsThroughToTheHelpWindow)
{
    Stub(DialogNames::HelpAndNotes);
    Open();
    Show();
    window->HelpTopics().viewUnderMouse = [] { return true; };
    window->HelpTopics().cursorPosition = [] { return QPoint(-10000, -10000); };
    // Mode 5 has no row in the table of the test above. The pointer counts as over the view, so
    // the tool is asked, has no topic, and F1 goes on to the help window.
    window->SetToolMode(5);
    PressF1();
    EXPECT_TRUE(topics.isEmpty());
    ASSERT_EQ(RunNames(), QStringList { "HelpDialog" });
    EXPECT_EQ(runs.first().parent, window.get());
    // The Help menu shows the key.
    EXPECT_TRUE(Action("actionHelp_and_Notes")->text().endsWith(QStringLiteral("\tF1")));
}

TEST_F(MainWindowHelpersTest, TheMoveSelectionButtonOfEitherArrangementBarOpensItsTopic)
{
    Open();
    Show();
    window->HelpTopics().viewUnderMouse = [] { return false; };
    // The short bar folds the commands that move the selection into one button.
    QAction* moveSelection = Action("actionMove_Selection");
    QAction* toCentre = Action("actionMove_to_Page_Center");
    for (const char* barName : { "tbArrangement", "tbArrangeLong" }) {
        SCOPED_TRACE(barName);
        auto* bar = window->findChild<QToolBar*>(QLatin1String(barName));
        ASSERT_NE(bar, nullptr);
        // A row of its own, so that no button is pushed into the overflow.
        window->addToolBarBreak(Qt::TopToolBarArea);
        // Adding a bar that the window already has moves it, here into the new row.
        window->addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
        QCoreApplication::processEvents();
        // Gives null when the bar does not hold the action directly. The loop below then takes the
        // first folded button whose panel contains the page centre command, so both arrangements
        // are checked by the same code.
        QWidget* button = bar->widgetForAction(moveSelection);
        for (FoldedButton* folded : bar->findChildren<FoldedButton*>())
            if (!button && folded->panelActions().contains(toCentre)) button = folded;
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        const QPoint corner = button->mapToGlobal(QPoint(0, 0));
        // Tries the first and the last pixel of the button. A button 30 wide covers 0 to 29, hence
        // the minus one; the width itself would already be outside.
        for (const QPoint& at : { corner, corner + QPoint(button->width() - 1, button->height() - 1) }) {
            topics.clear();
            window->HelpTopics().cursorPosition = [at] { return at; };
            PressF1();
            EXPECT_EQ(topics, QStringList { "MoveToSelection" });
        }
    }
    // Over the status bar, a panel of its own.
    QWidget* status = window->findChild<QWidget*>(QStringLiteral("statusBar"));
    const QPoint inStatus = status->mapToGlobal(status->rect().center());
    window->HelpTopics().cursorPosition = [inStatus] { return inStatus; };
    topics.clear();
    PressF1();
    EXPECT_EQ(topics, QStringList { "StatusBar" });
}

TEST_F(MainWindowHelpersTest, AKeyTheIndexLacksIsLoggedAndOpensTheDefaultAddress)
{
    // The index knows LineTool but not RectTool, so one key is found and the other has to fall
    // back.
    QFile index(settings.filePath("docs.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"LineTool": "https://docs.quenmark.app/line-tool"})");
    index.close();
    // The build names no documentation site by default; this one has one.
    Core_Docs docs(GetAppVersion(), QString(), QStringLiteral("https://docs.quenmark.app"));
    docs.Load();
    ASSERT_TRUE(docs.isLoaded());
    Core_Docs* const previous = TheDocs;
    // The global points at a local object from here on and is put back before the checks below. No
    // ASSERT may stand between the two in this body, since an early return would leave the pointer
    // behind.
    TheDocs = &docs;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    Open();
    // Takes out the recorder that Open() installed, so F1 goes through TheDocs and on to
    // QDesktopServices. The handler registered for https catches the address there, and no browser
    // opens.
    window->openDoc = nullptr;
    window->HelpTopics().viewUnderMouse = [] { return true; };
    LogCatcher log;

    // Mode 2 asks for LineTool and gets the address from the index. Mode 3 asks for RectTool,
    // which is logged as not found and opens the home address instead.
    window->SetToolMode(2);
    PressF1();
    window->SetToolMode(3);
    PressF1();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    TheDocs = previous;
    EXPECT_EQ(catcher.urls, (QStringList { "https://docs.quenmark.app/line-tool", docs.homeAddress() }));
    EXPECT_TRUE(log.has(QStringLiteral("Docs key not found: RectTool")));
}

// ---- Menu mnemonics.

TEST_F(MainWindowHelpersTest, AnAltHotkeyTakesTheFileMenusMnemonicUntilTheEditorChangesIt)
{
    WriteHotkeys(R"({"actionRectangle": "Alt+F"})");
    LogCatcher log;
    Open();
    Show();
    EXPECT_EQ(FileMenu()->title(), "File");
    EXPECT_EQ(FileMenu()->property("OldTitle").toString(), "&File");
    EXPECT_TRUE(log.has(QStringLiteral("Found HotKey conflict with Menu Item: - &File")));

    // The editor moves the hotkey to Ctrl+F; closing it gives the mnemonic back.
    factory().addDialog(QLatin1String(DialogNames::HotkeyEditor), [](QWidget* parent) {
        auto* editor = new QDialog(parent);
        editor->setObjectName(QStringLiteral("HotKeyEditor"));
        return editor;
    });
    // Stands in for a user who edits the table while the editor is open. It returns Rejected, so
    // the menus have to be looked at again after the editor closes whatever its result. Ctrl+F
    // does not compete with a mnemonic, and the title goes from File back to &File.
    factory().runModal = [this](QDialog& dialog) {
        runs.append({ dialog.objectName(), dialog.parentWidget() });
        TheHotkeyTable->SetShortcut(Action("actionRectangle"), QKeySequence("Ctrl+F"));
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(Action("actionEdit_Hotkeys")->isEnabled());
    Action("actionEdit_Hotkeys")->trigger();
    ASSERT_EQ(RunNames(), QStringList { "HotKeyEditor" });
    EXPECT_EQ(runs.first().parent, window.get());
    EXPECT_EQ(FileMenu()->title(), "&File");
    EXPECT_TRUE(
        log.has(QStringLiteral("Restoring previously modified menu title: Current: File\tOld: &File")));
    // The old title stays on the menu after the restore.
    EXPECT_EQ(FileMenu()->property("OldTitle").toString(), "&File");
}

TEST_F(MainWindowHelpersTest, OnlyAPlainAltStepOfAHotkeyStripsTheMnemonic)
{
    const struct
    {
        const char* hotkey;
        const char* title;
    } rows[] = {
        { "Alt+F", "File" },
        { "Ctrl+Alt+F", "&File" },
        { "F", "&File" },
        { "Alt+X, F", "File" },
        { "Ctrl+X, Alt+Q", "&File" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hotkey);
        // The raw string ends inside the JSON value, and the last piece closes it: the first row
        // writes {"actionRectangle": "Alt+F"}.
        WriteHotkeys(QByteArray(R"({"actionRectangle": ")") + row.hotkey + "\"}");
        Open();
        // Called directly because the window is not shown in this test.
        window->fixMenuMnemonicConflicts();
        EXPECT_EQ(FileMenu()->title(), row.title);
        // Each row needs a new window that reads the new file. Resetting first also keeps two main
        // windows from existing at once, since make_unique would build the next before the old one
        // is released.
        window.reset();
    }
}

TEST_F(MainWindowHelpersTest, RetranslatingStripsTheMnemonicAgainAndKeepsTheHelpKey)
{
    WriteHotkeys(R"({"actionRectangle": "Alt+F"})");
    Open();
    window->fixMenuMnemonicConflicts();
    ASSERT_EQ(FileMenu()->title(), "File");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers at once, so the window has retranslated itself when this returns.
    // Retranslating sets the titles anew with their ampersands, and the conflict must then be
    // resolved again. The count of one below shows that the F1 text is not appended a second time.
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(FileMenu()->title(), "File");
    EXPECT_EQ(Action("actionHelp_and_Notes")->text().count(QStringLiteral("\tF1")), 1);
}

// ---- Construction.

TEST_F(MainWindowHelpersTest, NamedActionsOfTheFormRecordTheirUseAndLaterOnesDoNot)
{
    TelemetryStore store;
    store.Open(settings.filePath("telemetry.db"));
    ASSERT_TRUE(store.isOpen());
    // Set before Open(), because the named actions are instrumented during the window's
    // construction.
    theApp.telemetryStore = &store;
    Open();
    const auto events = [&store] {
        QList<qint64> ids;
        // Reading a batch does not take the events out of the store: the later calls still count
        // the first one.
        return store.ReadBatch(100, &ids).value(QStringLiteral("events")).toArray();
    };
    QAction* zoom = Action("actionZoom_In");
    // QAction::trigger() does nothing on a disabled action, and no event would then be recorded.
    zoom->setEnabled(true);
    zoom->trigger();
    QJsonArray recorded = events();
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded.at(0).toObject().value(QStringLiteral("group")).toString(), "ui");
    EXPECT_EQ(recorded.at(0).toObject().value(QStringLiteral("type")).toString(), "actionZoom_In");
    EXPECT_FALSE(recorded.at(0).toObject().contains(QStringLiteral("params")));

    // Made after the construction: not instrumented.
    auto* later = new QAction(window.get());
    later->setObjectName(QStringLiteral("actionLater"));
    later->trigger();
    // The language entries have been connected to no usage event either, so the count stays at one
    // after triggering them all.
    for (QAction* language : window->Language().Actions())
        language->trigger();
    EXPECT_EQ(events().size(), 1);
    // Without a name nothing is recorded, even when instrumented.
    auto* unnamed = new QAction(window.get());
    window->InstrumentActions();
    unnamed->trigger();
    EXPECT_EQ(events().size(), 1);
}

QString MakeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The content is the path the file was created under. After a move, or when two files share a
    // name, this tells which of them one is looking at.
    file.write(path.toUtf8());
    return path;
}

TEST_F(MainWindowHelpersTest, LooseBackupsMoveToLegacyExceptANameAlreadyThere)
{
    const QString backup = settings.filePath("backup");
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/legacy")));
    MakeFile(backup + QStringLiteral("/a.qnprefs"));
    MakeFile(backup + QStringLiteral("/b.json"));
    const QString clash = MakeFile(backup + QStringLiteral("/c.qnprefs"));
    MakeFile(backup + QStringLiteral("/legacy/c.qnprefs"));
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/other")));
    LogCatcher log;

    // Should move a.qnprefs and b.json, leave c.qnprefs because legacy already has that name, and
    // not touch the folder called other.
    MoveLegacyBackups();
    const QDir legacy(backup + QStringLiteral("/legacy"));
    EXPECT_EQ(
        legacy.entryList(QDir::Files, QDir::Name), (QStringList { "a.qnprefs", "b.json", "c.qnprefs" }));
    EXPECT_EQ(QDir(backup).entryList(QDir::Files), QStringList { "c.qnprefs" });
    // Neither copy of the clashing name was touched.
    QFile kept(legacy.filePath("c.qnprefs"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file in legacy still holds its own path, so it was not overwritten by the loose one of
    // the same name.
    EXPECT_EQ(kept.readAll(), legacy.filePath("c.qnprefs").toUtf8());
    EXPECT_TRUE(log.has(QStringLiteral("Unable to move:  \"%1\"").arg(clash)));
    // The folders prefs and machine_settings did not exist before; the call creates them beside
    // legacy.
    for (const char* folder : { "prefs", "machine_settings", "other" })
        EXPECT_TRUE(QFileInfo(backup + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;
}

TEST_F(MainWindowHelpersTest, TheWindowTidiesTheBackupsAndOwnsTheGlyphRendererWhileItLives)
{
    const QString backup = settings.filePath("backup");
    ASSERT_TRUE(QDir().mkpath(backup));
    MakeFile(backup + QStringLiteral("/old.qnprefs"));
    // The renderer is a process-wide pointer. It must start out null here, or the window would not
    // be the one to make it and would not delete it.
    ASSERT_EQ(TheInputGlyphRenderer, nullptr);
    Open();
    EXPECT_TRUE(QFileInfo::exists(backup + QStringLiteral("/legacy/old.qnprefs")));
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral("/machine_settings")).isDir());
    ASSERT_NE(TheInputGlyphRenderer, nullptr);
    EXPECT_TRUE(TheInputGlyphRenderer->keysRendered());
    EXPECT_GT(TheInputGlyphRenderer->cachedKeyCount(), 0);
    window.reset();
    EXPECT_EQ(TheInputGlyphRenderer, nullptr);

    // One made before the window is not the window's to delete.
    ASSERT_TRUE(CreateInputGlyphRenderer());
    InputGlyphRenderer* before = TheInputGlyphRenderer;
    // Returns true only to the caller that made the renderer. Here it finds one, keeps it and
    // returns false, which is also what the window meets below, so the renderer outlives the
    // window.
    EXPECT_FALSE(CreateInputGlyphRenderer());
    Open();
    window.reset();
    EXPECT_EQ(TheInputGlyphRenderer, before);
    DeleteInputGlyphRenderer();
    EXPECT_EQ(TheInputGlyphRenderer, nullptr);
    // Deleting with none left is allowed and does nothing.
    DeleteInputGlyphRenderer();
}

// ---- Commands that open one dialog.

TEST_F(MainWindowHelpersTest, EntriesWithoutTheirDialogStayDisabledUntilItIsRegistered)
{
    const char* const entries[]
        = { "actionAlignment_Tools", "actionBoolean_Tools", "actionClose_selected_shapes_with_tolerance",
              "actionOptimize_selected_shapes", "actionTest_QNumEntry", "actionHelp_and_Notes" };
    Open();
    Show();
    // Both sets of rules run first, since either could turn an entry on. An entry whose dialog is
    // not registered must stay disabled all the same.
    window->EnableDocumentActions(true);
    window->UpdateSelectionActions();
    for (const char* name : entries)
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    // The window registers its own hotkey editor and notes dialog, and the
    // bundle export, import and vendor bundle edit mode.
    EXPECT_TRUE(Action("actionEdit_Hotkeys")->isEnabled());
    EXPECT_TRUE(Action("action_ShowNotes")->isEnabled());
    EXPECT_TRUE(Action("actionExport_Bundle")->isEnabled());
    EXPECT_TRUE(Action("actionExport_Vendor_Bundle")->isEnabled());
    EXPECT_TRUE(Action("actionImport_Bundle")->isEnabled());
    EXPECT_TRUE(Action("actEditVendorBundle")->isEnabled());
    // Triggered anyway (a shortcut, a direct call), they open nothing.
    for (const char* slot : { "on_actionHelp_and_Notes_triggered" })
        QMetaObject::invokeMethod(window.get(), slot);
    EXPECT_TRUE(runs.isEmpty());

    // Registered later, the rules decide again; gone again, disabled again.
    // The undo history is registered with the assistant dialogs.
    EXPECT_TRUE(Action("actionUndo_History")->isEnabled());
    Stub(DialogNames::UndoHistory);
    Stub(DialogNames::HotkeyEditor);
    EXPECT_TRUE(Action("actionUndo_History")->isEnabled());
    EXPECT_TRUE(Action("actionEdit_Hotkeys")->isEnabled());
    // The entry is disabled as soon as its dialog is removed, with no call to the update
    // functions. Running them afterwards must not enable it again.
    factory().remove(QLatin1String(DialogNames::UndoHistory));
    EXPECT_FALSE(Action("actionUndo_History")->isEnabled());
    window->UpdateSelectionActions();
    window->EnableDocumentActions(true);
    EXPECT_FALSE(Action("actionUndo_History")->isEnabled());
    EXPECT_TRUE(Action("actionEdit_Hotkeys")->isEnabled());
}

TEST_F(MainWindowHelpersTest, EachCommandRunsItsDialogModallyPausingTheAutoSaveWhereItShould)
{
    const struct
    {
        const char* action;
        const char* dialog;
        // Says whether the auto-save timer must stand still while the dialog is up. The four tools
        // that work on the selected shapes pause it; the others let it run.
        bool pausesAutoSave;
        bool windowIsParent;
    } rows[] = {
        { "actionAlignment_Tools", DialogNames::AlignTools, true, true },
        { "actionBoolean_Tools", DialogNames::BooleanAssistant, true, true },
        { "actionClose_selected_shapes_with_tolerance", DialogNames::CloseShapes, true, true },
        { "actionOptimize_selected_shapes", DialogNames::OptimizeShapes, true, true },
        { "actionUndo_History", DialogNames::UndoHistory, false, true },
        { "action_ShowNotes", DialogNames::ProjectNotes, false, true },
        { "actionTest_QNumEntry", DialogNames::NumericEntry, false, false },
        { "actionHelp_and_Notes", DialogNames::HelpAndNotes, false, true },
    };
    for (const auto& row : rows)
        Stub(row.dialog);
    Open();
    theApp.preferences->AutoSaveSeconds = 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        runs.clear();
        // Started again for each row and checked, so that a stopped timer seen during the dialog
        // can only be the command's doing.
        window->StartAutoSaveTimer();
        ASSERT_TRUE(window->Documents().AutoSaveTimerRunning());
        QAction* action = Action(row.action);
        // Nothing is selected in this window, so the entry is switched on by hand; otherwise
        // trigger() would have no effect.
        action->setEnabled(true);
        action->trigger();
        ASSERT_EQ(RunNames(), QStringList { row.dialog });
        EXPECT_EQ(runs.first().autoSaveRunning, !row.pausesAutoSave);
        EXPECT_EQ(runs.first().parent, row.windowIsParent ? window.get() : nullptr);
        // A command that paused the timer has to start it again after its dialog, or auto-saving
        // would end with the first use of that tool.
        EXPECT_TRUE(window->Documents().AutoSaveTimerRunning());
    }
    // The debugging entry stays out of sight.
    EXPECT_FALSE(Action("actionTest_QNumEntry")->isVisible());
}

TEST_F(MainWindowHelpersTest, DisabledAlignmentToolsAndBooleanAssistantOpenNothingEvenCalledDirectly)
{
    Stub(DialogNames::AlignTools);
    Stub(DialogNames::BooleanAssistant);
    Open();
    for (const char* name : { "actionAlignment_Tools", "actionBoolean_Tools" })
        Action(name)->setEnabled(false);
    // Both dialogs are registered and the call does not go through the action, so only a check of
    // the action's state inside the slot can stop them.
    QMetaObject::invokeMethod(window.get(), "on_actionAlignment_Tools_triggered");
    QMetaObject::invokeMethod(window.get(), "on_actionBoolean_Tools_triggered");
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(MainWindowHelpersTest, OptimizeShowsTheNodeHighlightToolDuringItsDialogAndReduceSelectsTheRefitTool)
{
    Stub(DialogNames::OptimizeShapes);
    Open();
    window->SetToolMode(3);
    ASSERT_EQ(window->editWindow()->ToolMode(), 3);
    QAction* optimize = Action("actionOptimize_selected_shapes");
    optimize->setEnabled(true);
    optimize->trigger();
    ASSERT_EQ(runs.size(), 1);
    // Mode 20 is seen only while the dialog runs. The view's mode goes from 3 to 20 and back to 3,
    // so the user keeps the tool they had.
    EXPECT_EQ(runs.first().viewToolMode, 20);
    EXPECT_EQ(window->editWindow()->ToolMode(), 3);

    QAction* reduce = Action("actionReduce_Curves_and_Lines");
    reduce->setEnabled(true);
    reduce->trigger();
    // Unlike optimizing, this command opens no dialog here and leaves its tool, mode 34, selected.
    EXPECT_EQ(window->ToolMode(), 34);
}

TEST_F(MainWindowHelpersTest, BundleCommandsChooseTheirFileAndModes)
{
    QStringList imported;
    QList<bool> exported;
    int exitOffers = 0;
    int editModes = 0;
    QWidget* editParent = nullptr;
    // A runner replaces the whole call, so nothing goes through runModal. The export below is
    // registered as a dialog instead, and its outcome is therefore decided by dialogResult.
    factory().addRunner<QString>(
        QLatin1String(DialogNames::BundleImport), [&](QWidget*, QString path) { imported << path; });
    factory().addDialog<bool>(QLatin1String(DialogNames::BundleExport), [&](QWidget* parent, bool vendor) {
        exported << vendor;
        return new QDialog(parent);
    });
    factory().addRunner(QLatin1String(DialogNames::VendorExportDone), [&](QWidget*) { ++exitOffers; });
    factory().addRunner(QLatin1String(DialogNames::VendorBundleEdit), [&](QWidget* parent) {
        ++editModes;
        editParent = parent;
    });
    RecordingChooser chooser;
    SetFileDialogResponder(&chooser);
    Open();

    // Cancelled: nothing is imported.
    Action("actionImport_Bundle")->trigger();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, "Import Bundle");
    EXPECT_EQ(chooser.requests.first().filters, QStringList { "Quenmark Bundle (*.qnzip *.qnvendor)" });
    EXPECT_EQ(chooser.requests.first().folder, GetDocumentsDir());
    EXPECT_EQ(chooser.requests.first().mode, OpenFile);
    EXPECT_TRUE(imported.isEmpty());
    chooser.reply = { settings.filePath("vendor.qnvendor") };
    Action("actionImport_Bundle")->trigger();
    EXPECT_EQ(imported, QStringList { settings.filePath("vendor.qnvendor") });
    // A bundle given as preferences to import takes the same way.
    window->ImportPreferencesFile(settings.filePath("settings.qnzip"));
    // The .qnzip file reaches the bundle import runner instead of being read as plain preferences.
    EXPECT_EQ(imported.last(), settings.filePath("settings.qnzip"));

    Action("actionExport_Bundle")->trigger();
    // The vendor export runs twice, rejected and then accepted, and only the second offers to
    // leave the edit mode. The plain export before it was accepted and made no offer, so exported
    // reads false, true, true while exitOffers ends at 1.
    dialogResult = QDialog::Rejected;
    Action("actionExport_Vendor_Bundle")->trigger();
    EXPECT_EQ(exitOffers, 0);
    dialogResult = QDialog::Accepted;
    Action("actionExport_Vendor_Bundle")->trigger();
    EXPECT_EQ(exported, (QList<bool> { false, true, true }));
    EXPECT_EQ(exitOffers, 1);

    Action("actEditVendorBundle")->trigger();
    EXPECT_EQ(editModes, 1);
    EXPECT_EQ(editParent, window.get());
}

TEST_F(MainWindowHelpersTest, ExportBundleSavesABundleThatUnzipAccepts)
{
    Open();
    ASSERT_TRUE(Action("actionExport_Bundle")->isEnabled());
    // The device list's export is there too.
    EXPECT_TRUE(factory().has(QLatin1String(DialogNames::DeviceBundleExport)));
    RecordingChooser chooser;
    chooser.reply = { settings.filePath("mine.qnzip") };
    SetFileDialogResponder(&chooser);
    QString title;
    // This test runs the real export dialog. It is shown, its title is read and it is accepted
    // straight away, so the file choice and the writing happen as they would for a user who
    // presses the default button.
    factory().runModal = [&](QDialog& dialog) {
        dialog.show();
        title = dialog.windowTitle();
        dialog.accept();
        return dialog.result();
    };
    Action("actionExport_Bundle")->trigger();
    EXPECT_EQ(title, "Export Bundle");
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().filters, QStringList { "Quenmark Bundle (*.qnzip)" });
    QProcess unzip;
    // The option -t tests the archive's contents and -qq keeps it quiet; exit code 0 means that no
    // errors were found. The unzip program must be on the path.
    unzip.start(QStringLiteral("unzip"), { QStringLiteral("-tqq"), settings.filePath("mine.qnzip") });
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    QProcess list;
    list.start(QStringLiteral("unzip"), { QStringLiteral("-Z1"), settings.filePath("mine.qnzip") });
    ASSERT_TRUE(list.waitForFinished(30000));
    const QStringList entries
        = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The names come in archive order, one per line, so this checks which entry was written last.
    // With an empty list value(-1) gives an empty string and the check fails without an invalid
    // access.
    EXPECT_EQ(entries.value(entries.size() - 1), "KestrixSoftware.json");
    EXPECT_TRUE(entries.contains("settings.qnprefs"));
}

TEST_F(MainWindowHelpersTest, ProbeSettingsAndPrintAndCutReachTheirCommands)
{
    Open();
    ASSERT_NE(TheMachineControl, nullptr);
    QWidget* probeParent = nullptr;
    // Replaces the editor with a recorder, so no window opens and only the parent handed over is
    // checked.
    TheMachineControl->probeLibraryEditor = [&](QWidget* parent) {
        probeParent = parent;
        return false;
    };
    QAction* probes = Action("actionProbe_Settings");
    probes->setEnabled(true);
    probes->trigger();
    EXPECT_EQ(probeParent, window.get());

    int wizards = 0;
    // Returns null in place of a wizard, which the command has to accept. Only the number of
    // requests matters here.
    window->Design().PrintCut().makePnCWizard = [&](QWidget*) -> QDialog* {
        ++wizards;
        return nullptr;
    };
    QAction* printAndCut = Action("actionPrint_and_Cut");
    printAndCut->setEnabled(true);
    printAndCut->trigger();
    EXPECT_EQ(wizards, 1);
}

// ---- Side docks.

TEST(SideDocks, EachSideWithTwoVisibleDockedPanelsIsTabbedOnTheFirstAndTheLayoutIsKept)
{
    Preferences prefs;
    Preferences* const previous = theApp.preferences;
    // This test does without the fixture, so it swaps in preferences of its own, where the stored
    // layout can be read, and puts the previous pointer back before they go out of scope.
    theApp.preferences = &prefs;
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    const auto dock = [&window](const char* name, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(QLatin1String(name), &window);
        d->setObjectName(QLatin1String(name));
        window.addDockWidget(area, d);
        return d;
    };
    QDockWidget* left = dock("left", Qt::LeftDockWidgetArea);
    QDockWidget* right1 = dock("right1", Qt::RightDockWidgetArea);
    QDockWidget* right2 = dock("right2", Qt::RightDockWidgetArea);
    QDockWidget* hidden = dock("hidden", Qt::RightDockWidgetArea);
    QDockWidget* floating = dock("floating", Qt::RightDockWidgetArea);
    // Shown before the two panels are hidden and floated, because a dock in a window that is not
    // shown does not count as visible.
    window.show();
    hidden->hide();
    floating->setFloating(true);

    TabifySideDocks(&window);
    // The result lists the other members of the tab group, not the dock asked about. Of the four
    // panels added on the right, the hidden and the floating one are left out, which leaves right2
    // tabbed on right1.
    EXPECT_EQ(window.tabifiedDockWidgets(right1), QList<QDockWidget*> { right2 });
    EXPECT_TRUE(window.tabifiedDockWidgets(left).isEmpty());
    EXPECT_TRUE(window.tabifiedDockWidgets(hidden).isEmpty());
    EXPECT_TRUE(floating->isFloating());
    EXPECT_FALSE(prefs.WindowState.isEmpty());
    // Equal to a state taken now, so the layout was stored after the tabbing and not before it.
    EXPECT_EQ(prefs.WindowState, window.saveState(0));

    // One panel on a side: nothing to tab, the layout is still kept.
    prefs.WindowState.clear();
    right2->hide();
    right1->hide();
    TabifySideDocks(&window);
    EXPECT_EQ(prefs.WindowState, window.saveState(0));
    theApp.preferences = previous;
    // A null window is accepted and there is nothing to tab.
    TabifySideDocks(nullptr);
}

} // namespace

#include "MainWindowHelpersTest.moc"
