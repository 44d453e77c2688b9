// The bundle import dialog over a bundle packed by the fixture script, its
// registered entries, and the window of vendor bundle edit mode: the overlay
// and the lock-down. Run with QM_SCREENSHOT_DIR set (under a real X server)
// to save pictures of both.
#include "net/widgets/BundleImportDialog.h"

#include "net/tests/SerialConnectionNames.h"

#include "app/DeviceProfileServices.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/tests/HomeSandbox.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "net/bundles/BundleImportHost.h"
#include "net/bundles/ZipWriter.h"
#include "net/widgets/BundleCheckDelegate.h"
#include "net/widgets/BundleImportDialogs.h"
#include "net/widgets/VendorEditLockDown.h"
#include "net/widgets/VendorEditOverlay.h"
#include "net/widgets/WidgetBundleHost.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A host without a user interface. It has no effects, keeps the titles of messages and the folders
// of restarts for the tests, and answers a question with the answer field, which is No unless a
// test changes it. A file choice comes back empty, as if cancelled.
class QuietHost : public BundleImportHost
{
public:
    void CommitPreferences() override { }
    void ForgetCurrentDevice() override { }
    void SendEvent(unsigned) override { }
    void ApplyHotkeys(const QString&) override { }
    void ShowArtLibrary(ArtLibrary*) override { }
    bool IsKnownProtocol(const QString&) override { return true; }
    bool CloseProject() override { return true; }
    void RestartInSettingsFolder(const QString& folder) override { restarts << folder; }
    void Warning(const QString& title, const QString&) override { warnings << title; }
    void Critical(const QString& title, const QString&) override { warnings << title; }
    bool Question(const QString&, const QString&, bool) override { return answer; }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }

    QStringList warnings, restarts;
    bool answer = false;
};

// Answers as a box shown over the dialog does, once its event loop has run
// a while: a progress that showed meanwhile, modal to the same window, would
// have taken the input the box waits for.
class WaitingBoxes : public RecordingMessageBoxResponder
{
public:
    // Spends up to a second in the event loop looking for a visible progress dialog among the
    // top-level windows, then records and answers through the base class. A message with no
    // progress showing therefore costs the full second.
    int answer(const MessageRequest& request) override
    {
        // Once set the flag stays set, and later messages skip the wait.
        progressShowed = progressShowed
            || QTest::qWaitFor(
                [] {
                    const QWidgetList windows = QApplication::topLevelWidgets();
                    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* w) {
                        return qobject_cast<const QProgressDialog*>(w) && w->isVisible();
                    });
                },
                1000);
        return RecordingMessageBoxResponder::answer(request);
    }
    bool progressShowed = false;
};

// The main window's kind of host: its messages are boxes over the window.
class BoxHost : public WidgetBundleHost
{
public:
    // No parent window is needed: the boxes go to the installed responder, which is how
    // WaitingBoxes gets to see this host's warnings.
    BoxHost()
        : WidgetBundleHost(nullptr)
    {
    }
    void CommitPreferences() override { }
    void ForgetCurrentDevice() override { }
    void SendEvent(unsigned type) override { events << type; }
    void ApplyHotkeys(const QString&) override { }
    void ShowArtLibrary(ArtLibrary*) override { }
    bool IsKnownProtocol(const QString&) override { return true; }
    bool CloseProject() override { return true; }
    void RestartInSettingsFolder(const QString&) override { }

    QList<unsigned> events;
};

// The dialog is tested over real bundle files. They are packed anew for each test in the sandbox's
// folder, which is inherited from HomeSandbox.
class BundleImportDialogTest : public HomeSandbox
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the settings and bundle paths below are made from its
        // folder.
        HomeSandbox::SetUp();
        UseSerialConnectionNames();
        savedPreferences = theApp.preferences;
        theApp.settingsDir = dir.filePath("settings");
        QDir().mkpath(theApp.settingsDir);
        theApp.preferences = &prefs;
        SetMessageBoxResponder(&boxes);
        QProcess python;
        // The script receives the output folder as its one argument and has to leave normal.qnzip
        // there.
        python.start("/usr/bin/python3",
            { QDir::cleanPath(
                  QStringLiteral(QM_TEST_DATA_DIR "/../../../tests/data/bundles/make-bundles.py")),
                bundles() });
        // Covers a failed start, a run over 60 seconds and an error code. A fatal failure in
        // SetUp() keeps the test body from running without its bundle.
        ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0);
    }
    // Takes back what SetUp() installed before the sandbox itself is closed.
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.preferences = savedPreferences;
        ClearConnectionNames();
        HomeSandbox::TearDown();
    }
    QString bundles() const { return dir.filePath("bundles"); }
    QString normal() const { return bundles() + "/normal.qnzip"; }

    static ZipAction* Item(BundleImportDialog& dialog, const QString& filename)
    {
        return dialog.Model().Root().Find("filename", filename);
    }
    // Sends a real click to the middle of a cell, so the view, its delegate and the model take
    // part as they do for a user. The row must be laid out and in sight, which is why the callers
    // show the dialog and make it 900 pixels high. The cast requires that the view uses the
    // ZipActionModel directly, with no proxy in between.
    static void ClickRow(QTreeView* view, ZipAction* item, int column)
    {
        auto& model = *static_cast<ZipActionModel*>(view->model());
        const QRect rect = view->visualRect(model.IndexOf(item, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    Preferences prefs;
    RecordingMessageBoxResponder boxes;
    QuietHost host;
    Preferences* savedPreferences = nullptr;
};

TEST_F(BundleImportDialogTest, TheFormAndItsTree)
{
    BundleImportDialog dialog(normal(), nullptr, false, false, &host);
    EXPECT_EQ(dialog.windowTitle(), "Bundle Import");
    auto* tree = dialog.findChild<QTreeView*>("tvBundle");
    ASSERT_TRUE(tree);
    // The delegate decides how check marks are drawn and clicked, so the tree must not fall back
    // to Qt's default one.
    EXPECT_TRUE(dynamic_cast<BundleCheckDelegate*>(tree->itemDelegate()));
    for (const char* name : { "pbSelectAll", "pbSelectNone", "pbImport" })
        EXPECT_TRUE(dialog.findChild<QPushButton*>(name)) << name;
    // No vendor information: the panel stays hidden.
    EXPECT_TRUE(dialog.findChild<QScrollArea*>("saVendorInfo")->isHidden());
    // The top level of the tree, in the order the user sees it.
    QStringList groups;
    for (ZipAction* group : dialog.Model().Root().children)
        groups << group->value("name").toString();
    EXPECT_EQ(groups, QStringList({ "Application", "Devices", "Tool Libraries", "Operation Libraries" }));
    EXPECT_EQ(tree->columnWidth(0), 300);
}

TEST_F(BundleImportDialogTest, AClickTogglesARowOnceAndTheLinkedDeviceFollows)
{
    BundleImportDialog dialog(normal(), nullptr, false, false, &host);
    dialog.resize(740, 900);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* tree = dialog.findChild<QTreeView*>("tvBundle");
    ZipAction* library = Item(dialog, "Default.tools");
    ZipAction* device = Item(dialog, "device.json");
    // The starting state the loop depends on. The device belongs to the library, and its
    // link-checked value mirrors whether the library is going to be imported.
    ASSERT_TRUE(library->isTrue("checked"));
    ASSERT_TRUE(device->isTrue("link-checked"));

    // A click has to count once, wherever in the row it lands. Were it handled both by the view
    // and by the delegate, the row would flip twice and look untouched. The second click restores
    // the state for the next column.
    for (int column : { 0, 1, 3 }) {
        ClickRow(tree, library, column);
        EXPECT_FALSE(library->isTrue("checked")) << column;
        EXPECT_FALSE(device->isTrue("link-checked")) << column;
        ClickRow(tree, library, column);
        EXPECT_TRUE(library->isTrue("checked")) << column;
        EXPECT_TRUE(device->isTrue("link-checked")) << column;
    }
    // None has to clear the device's own check and the one that comes from its library.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pbSelectNone"), Qt::LeftButton);
    EXPECT_FALSE(library->isTrue("checked"));
    EXPECT_FALSE(device->isTrue("checked"));
    EXPECT_FALSE(device->isTrue("link-checked"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("pbSelectAll"), Qt::LeftButton);
    EXPECT_TRUE(library->isTrue("checked"));
    EXPECT_TRUE(device->isTrue("link-checked"));
}

TEST_F(BundleImportDialogTest, ADoneRowCannotBeToggled)
{
    {
        // Imports the bundle once, so that a second dialog over the same file finds the hotkeys
        // already in place and marks that row as done. The braces close the first dialog before
        // the second one reads the settings.
        BundleImportDialog first(normal(), nullptr, false, false, &host);
        first.ImportSelected();
    }
    BundleImportDialog dialog(normal(), nullptr, false, false, &host);
    dialog.resize(740, 900);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ZipAction* hotkeys = Item(dialog, "hotkeys.json");
    ASSERT_EQ(hotkeys->value("status").toString(), "done");
    // Tries both ways of unchecking, a click on the row and the None button; the done row has to
    // keep its check through both.
    ClickRow(dialog.findChild<QTreeView*>("tvBundle"), hotkeys, 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>("pbSelectNone"), Qt::LeftButton);
    EXPECT_TRUE(hotkeys->isTrue("checked"));
}

TEST_F(BundleImportDialogTest, ImportAcceptsTheDialogAndTheRegisteredRunnersReachIt)
{
    RegisterBundleImportDialogs(&host);
    DialogFactory& factory = DialogFactory::instance();
    const auto savedRun = factory.runModal;
    QStringList seen;
    // Takes the place of the modal loop: notes which files the dialog lists, presses Import and
    // returns the result the dialog then has. It refers to local variables, so savedRun is put
    // back as soon as both runs are over.
    factory.runModal = [&](QDialog& dialog) {
        auto& import = static_cast<BundleImportDialog&>(dialog);
        QStringList listed;
        import.Model().Root().Visit([&](ZipAction* item) {
            // Group rows have no file name and are left out of the list.
            if (item->has("filename")) listed << item->value("filename").toString();
        });
    seen << listed.join(',');
    QTest::mouseClick(dialog.findChild<QPushButton*>("pbImport"), Qt::LeftButton);
    return dialog.result();
};
// The action list narrows the tree to devices and the two kinds of libraries. seen[0] below
// therefore has four files and neither prefs.json nor hotkeys.json.
factory.run(QLatin1String(DialogNames::DeviceBundleImport), nullptr, normal(),
    QStringList { "import-device", "import-cutlib", "import-toollib" }, false);
// A built-in vendor's devices wait for the user's pick: nothing was added.
EXPECT_TRUE(prefs.DeviceList.isEmpty());
// The same bundle without a filter: the application's files lead the list, and the import adds one
// device.
factory.run(QLatin1String(DialogNames::BundleImport), nullptr, normal());
factory.runModal = savedRun;
ASSERT_EQ(seen.size(), 2);
EXPECT_EQ(seen[0], "device.json,Default.tools,Default_1.tools,Empty.tools");
EXPECT_TRUE(seen[1].startsWith("prefs.json,hotkeys.json"));
EXPECT_EQ(prefs.DeviceList.size(), 1);
// The entries were registered with a pointer to this fixture's host, so they must not stay in the
// shared factory after it.
for (const char* name : { DialogNames::BundleImport, DialogNames::DeviceBundleImport,
         DialogNames::VendorBundleEdit, DialogNames::VendorExportDone })
    factory.remove(QLatin1String(name));
}

TEST_F(BundleImportDialogTest, ARefusedBundleSaysWhyAndOpensNoList)
{
    // Thousands of records in a few kilobytes, all naming one device profile.
    QJsonArray records;
    // The <= makes one record more than the limit, the smallest number that is refused.
    for (int i = 0; i <= BundleImport::RecordLimit; ++i)
        records.append(QJsonObject { { "action", "import-device" }, { "name", QString("Pad %1").arg(i) },
            { "filename", "dev.json" }, { "group", "Devices" }, { "size", 100000 } });
    // The long run of one letter compresses to almost nothing, so the bundle file stays small
    // while every record points at a large profile.
    const QJsonObject profile { { "Name", "Custom GCode" }, { "DisplayName", "Pad Router" },
        { "GUID", "PADROUTER1" }, { "Type", "Serial" }, { "Pad", QString(100000, QLatin1Char('x')) } };
    const QJsonObject version { { "Bundle", "1.0" }, { "Quenmark", "0.0.1" } };
    const QString path = bundles() + "/many.qnzip";
    {
        // The braces end the writer's life, so the bundle is complete and closed before the dialog
        // opens it.
        ZipWriter writer(path);
        ASSERT_TRUE(writer.AddData(
            "dev.json", QJsonDocument(QJsonObject { { "DeviceList", QJsonArray { profile } } }).toJson()));
        ASSERT_TRUE(writer.AddData("KestrixSoftware.json",
            QJsonDocument(QJsonObject { { "KestrixSoftware",
                              QJsonObject { { "version", version }, { "manifest", records } } } })
                .toJson()));
        ASSERT_TRUE(writer.close());
    }
    // A device of the user's own. Still being the sole entry at the end shows that nothing was
    // added, replaced or removed.
    auto* mine = new UserDeviceDef;
    mine->Name = "Custom GCode";
    mine->DisplayName = "My Router";
    mine->GUID = "MINE000001";
    prefs.DeviceList.append(mine);

    BoxHost boxHost;
    RegisterBundleImportDialogs(&boxHost);
    // Replaces the fixture's responder to watch for a progress dialog while the message is up. It
    // is a local object, so the fixture's own one is installed again below, before the checks that
    // could leave the test.
    WaitingBoxes waiting;
    SetMessageBoxResponder(&waiting);
    DialogFactory& factory = DialogFactory::instance();
    const auto savedRun = factory.runModal;
    int shown = 0;
    // Devices > Import, then All and Import were there a list.
    factory.runModal = [&](QDialog& dialog) {
        ++shown;
        QTest::mouseClick(dialog.findChild<QPushButton*>("pbSelectAll"), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton*>("pbImport"), Qt::LeftButton);
        return dialog.result();
    };
    factory.run(QLatin1String(DialogNames::DeviceBundleImport), nullptr, path,
        QStringList { "import-device", "import-cutlib", "import-toollib" }, false);
    // The hook refers to the local counter and must not outlive it.
    factory.runModal = savedRun;
    for (const char* name : { DialogNames::BundleImport, DialogNames::DeviceBundleImport,
             DialogNames::VendorBundleEdit, DialogNames::VendorExportDone })
        factory.remove(QLatin1String(name));

    SetMessageBoxResponder(&boxes);
    EXPECT_FALSE(waiting.progressShowed) << "the progress showed over the message";
    ASSERT_EQ(waiting.requests.size(), 1);
    EXPECT_EQ(waiting.requests.first().icon, AlertIcon::Warning);
    EXPECT_EQ(waiting.requests.first().title, "Bundle Import");
    // Names both numbers: how many items the bundle has, here the limit plus one, and how many are
    // allowed.
    EXPECT_EQ(waiting.requests.first().text,
        QString("This bundle lists %1 items; one import takes at most %2.")
            .arg(BundleImport::RecordLimit + 1)
            .arg(BundleImport::RecordLimit));
    EXPECT_EQ(shown, 0) << "a list opened after the refusal";
    ASSERT_EQ(prefs.DeviceList.size(), 1);
    EXPECT_EQ(prefs.DeviceList.first()->DisplayName, "My Router");
    // A refused import must not tell the rest of the application that anything changed.
    EXPECT_TRUE(boxHost.events.isEmpty());
}

// A window with what the lock-down looks for: menus, a tool bar, docks and
// the design view.
class EditModeWindow : public QMainWindow
{
public:
    // Builds one example of each case the lock-down tells apart: a menu with some usable entries
    // (File), menus that lose their last one (Recent, Arrange), menus that keep theirs (Help,
    // Window), a mixed tool bar, a dock to be disabled and one to be spared. The object names are
    // what the tests look things up by.
    EditModeWindow()
    {
        auto* central = new QWidget(this);
        // The design view sits inside the central widget instead of being it, so that an overlay
        // can be placed beside it under the same parent.
        auto* edit = new QWidget(central);
        edit->setObjectName("ewEdit");
        edit->setGeometry(10, 10, 300, 200);
        setCentralWidget(central);
        QMenu* file = menuBar()->addMenu("File");
        file->setObjectName("menuFile");
        for (const char* name : { "actionOpen", "actionExport_Vendor_Bundle", "actionExit" })
            file->addAction(name)->setObjectName(name);
        QMenu* recent = file->addMenu("Recent");
        recent->setObjectName("menuRecent");
        recent->addAction("one")->setObjectName("actionRecent1");
        QMenu* arrange = menuBar()->addMenu("Arrange");
        arrange->setObjectName("menuArrange");
        arrange->addAction("Group")->setObjectName("actionGroup");
        QMenu* help = menuBar()->addMenu("Help");
        help->setObjectName("menuHelp");
        help->addAction("About")->setObjectName("actionAbout");
        auto* dock = new QDockWidget("Layers", this);
        dock->setObjectName("dockLayers");
        dock->setWidget(new QPushButton("Layer"));
        addDockWidget(Qt::RightDockWidgetArea, dock);
        // This dock has no object name of its own; what sets it apart from the other is the
        // pbDevices button in its content.
        auto* jobs = new QDockWidget("Jobs", this);
        auto* jobContent = new QWidget;
        (new QPushButton("Devices", jobContent))->setObjectName("pbDevices");
        jobs->setWidget(jobContent);
        addDockWidget(Qt::RightDockWidgetArea, jobs);
        QMenu* window = menuBar()->addMenu("Window");
        window->setObjectName("menuWindow");
        // The entries for showing docks and tool bars are Qt's own toggle actions, without a name
        // from this class. The lock-down has to leave them usable.
        window->addAction(dock->toggleViewAction());
        auto* bar = addToolBar("Tools");
        bar->setObjectName("tbTools");
        bar->addAction("Undo")->setObjectName("actionUndo");
        bar->addAction("Cut")->setObjectName("actionCut");
        window->addAction(bar->toggleViewAction());
    }
    QAction* action(const char* name) { return findChild<QAction*>(name); }
};

TEST_F(BundleImportDialogTest, TheLockDownKeepsOnlyTheListedCommandsUsable)
{
    EditModeWindow window;
    LockDownWidgetsForVendorEdit(&window);
    // Expected state per action. The cases include an entry of a submenu and both buttons of the
    // tool bar, of which Undo stays and Cut does not.
    struct Case
    {
        const char* action;
        bool usable;
    };
    const Case cases[] = {
        { "actionOpen", false },
        { "actionExport_Vendor_Bundle", true },
        { "actionExit", true },
        { "actionRecent1", false },
        { "actionGroup", false },
        { "actionAbout", true },
        { "actionUndo", true },
        { "actionCut", false },
    };
    for (const Case& c : cases) {
        QAction* action = window.action(c.action);
        ASSERT_TRUE(action) << c.action;
        // Other code enabling it again changes nothing.
        action->setEnabled(true);
        EXPECT_EQ(action->isEnabled(), c.usable) << c.action;
    }
    // Menus with nothing usable left are disabled as a whole, the others stay.
    EXPECT_FALSE(window.findChild<QMenu*>("menuArrange")->menuAction()->isEnabled());
    EXPECT_FALSE(window.findChild<QMenu*>("menuRecent")->menuAction()->isEnabled());
    EXPECT_TRUE(window.findChild<QMenu*>("menuFile")->menuAction()->isEnabled());
    EXPECT_TRUE(window.findChild<QMenu*>("menuWindow")->menuAction()->isEnabled());
    for (QDockWidget* dock : window.findChildren<QDockWidget*>())
        EXPECT_TRUE(dock->toggleViewAction()->isEnabled());
    EXPECT_TRUE(window.findChild<QToolBar*>("tbTools")->toggleViewAction()->isEnabled());

    // The layers dock's content stays disabled; the job dock with its device button does not.
    QWidget* layers = window.findChild<QDockWidget*>("dockLayers")->widget();
    // The same attempt as with the actions: enabling the content from outside must not undo the
    // lock.
    layers->setEnabled(true);
    EXPECT_FALSE(layers->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>("pbDevices")->isEnabled());
}

TEST_F(BundleImportDialogTest, TheOverlayCoversTheDesignViewAndFollowsIt)
{
    EditModeWindow window;
    window.resize(800, 600);
    LockDownWidgetsForVendorEdit(&window);
    auto* edit = window.findChild<QWidget*>("ewEdit");
    auto* overlay = window.findChild<VendorEditOverlay*>("frmVendorEditOverlay");
    ASSERT_TRUE(overlay);
    // Being siblings puts both geometries in the same coordinates, so they can be compared
    // directly below. It also keeps the overlay usable: as a child of the disabled view it would
    // be disabled with it.
    EXPECT_EQ(overlay->parentWidget(), edit->parentWidget());
    EXPECT_FALSE(edit->isEnabled());
    for (const char* name : { "lblMode", "lblHelp" })
        EXPECT_TRUE(overlay->findChild<QLabel*>(name)) << name;
    for (const char* name : { "pbVendorInfo", "pbSaveExit", "pbExit" })
        EXPECT_TRUE(overlay->findChild<QPushButton*>(name)) << name;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Moves and resizes the view while it is visible. The overlay has to follow during this call,
    // as no events are processed before the comparison.
    edit->setGeometry(20, 30, 400, 250);
    EXPECT_EQ(overlay->geometry(), edit->geometry());
    // A second lock-down (a second start) adds no second overlay.
    LockDownWidgetsForVendorEdit(&window);
    EXPECT_EQ(window.findChildren<VendorEditOverlay*>().size(), 1);
    // Discard asks first; answered No nothing happens.
    RegisterBundleImportDialogs(&host);
    QTest::mouseClick(overlay->findChild<QPushButton*>("pbExit"), Qt::LeftButton);
    // A restart would have left its folder in this list; an empty one means the edit mode goes on.
    EXPECT_TRUE(host.restarts.isEmpty());
}

TEST_F(BundleImportDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    BundleImportDialog dialog(normal(), nullptr, false, false, &host);
    dialog.show();
    // Waits for the window to be on screen, so that the picture has the finished layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(folder + "/bundle-import.png"));
}

} // namespace
