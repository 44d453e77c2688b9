// The main window in vendor bundle edit mode: the restart that enters it, the
// panel over the design view and what stays usable. Restarts and the end of
// the program are recorded, never made. Run with QM_SCREENSHOT_DIR set
// (under a real X server) to save a picture of the window in the mode.
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowBundleHost.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "mainwindow/tests/UserFolderSandbox.h"
#include "net/bundles/VendorEditMode.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Answers every file dialog with the same path, which a test sets before the dialog is asked for.
class OneFile : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return { file }; }
    QString file;
};

class MainWindowVendorEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Held in an optional so that it can be built after the folder is known to be valid and
        // taken down in TearDown after the window.
        sandbox.emplace(QDir(dir.path()));
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&files);
        window = std::make_unique<MainWindow>();
        // Records the exit code instead of ending the process, which would take the test run with
        // it.
        window->exitProgram = [this](int code) { exitCodes << code; };
        // The host is looked up among the window's direct children. The window owns it, so the
        // pointer is of no use once the window is reset.
        for (QObject* child : window->children())
            if (auto* found = dynamic_cast<MainWindowBundleHost*>(child)) host = found;
        ASSERT_TRUE(host);
        host->startProcess = [this](const QStringList& arguments) {
            restarts << arguments;
            // Reports a successful start; the window then goes on to ask for the program's end
            // with code 0, which the first test checks.
            return true;
        };
    }
    void TearDown() override
    {
        // The window goes first, because its hooks write into the fixture's fields and it works in
        // the sandbox's folders.
        window.reset();
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
        SetFileDialogResponder(nullptr);
        sandbox.reset();
    }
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
    files.file = dir.filePath("acme.qnvendor");
    // An empty file is enough: at this stage only its path is noted. The import is left to the
    // restarted program, which is why "imported" is expected to be false.
    QFile bundle(files.file);
    ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
    bundle.close();
    ASSERT_TRUE(DialogFactory::instance().run(QLatin1String(DialogNames::VendorBundleEdit), window.get()));
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts.first(), (QStringList { "--forcenew", "--prefsdir", VendorEditFolder() }));
    EXPECT_EQ(exitCodes, QList<int> { 0 });
    // The command line names just the folder. The bundle's path and the folder to come back to are
    // handed over in this state file.
    QFile state(VendorEditFolder() + "/vendor-edit.json");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(state.readAll()).object();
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
    // The device uses a protocol the program already knows, so starting the session needs no
    // further restart.
    device->Name = QStringLiteral("Custom GCode");
    device->DisplayName = QStringLiteral("Acme 6040");
    theApp.preferences->DeviceList.append(device);

    window->resize(1200, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(window->startVendorEditSession);
    // Started by hand, once the state file and the device are in place and the window is on
    // screen.
    window->startVendorEditSession();
    EXPECT_TRUE(restarts.isEmpty()) << "the device's protocol is known";

    QWidget* edit = window->findChild<QWidget*>(QStringLiteral("ewEdit"));
    QWidget* overlay = window->findChild<QWidget*>(QStringLiteral("frmVendorEditOverlay"));
    ASSERT_TRUE(edit && overlay);
    // With the same parent both geometries are in the same coordinates, so they can be compared
    // directly after the resize.
    EXPECT_EQ(overlay->parentWidget(), edit->parentWidget());
    EXPECT_TRUE(overlay->isVisible());
    window->resize(1000, 700);
    // Lets the resize and the layout be delivered, so that the overlay can follow the design view.
    QTest::qWait(20);
    EXPECT_EQ(overlay->geometry(), edit->geometry());

    for (const QString& name : VendorEditKeptActions) {
        QAction* kept = window->findChild<QAction*>(name);
        ASSERT_TRUE(kept) << name.toStdString();
        kept->setEnabled(true);
        EXPECT_TRUE(kept->isEnabled()) << name.toStdString();
    }
    for (const char* name : { "action_Save", "action_Open", "actionImport_Bundle" }) {
        QAction* locked = action(name);
        ASSERT_TRUE(locked) << name;
        // Being disabled at this moment would prove little, since other code may enable the action
        // later. The lock has to hold against an explicit setEnabled(true).
        locked->setEnabled(true);
        EXPECT_FALSE(locked->isEnabled()) << name;
    }
    // Goes over every toolbar, so a newly added tool button has to be either locked or listed in
    // VendorEditKeptActions.
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* tool : bar->actions()) {
            if (!tool->isSeparator() && !VendorEditKeptActions.contains(tool->objectName())) {
                EXPECT_FALSE(tool->isEnabled()) << tool->objectName().toStdString();
            }
        }
    }
    // Every dock but the operations and job-control ones keeps its content disabled.
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        // The two docks that are let through are recognised by a button they contain. Renaming
        // pbNewOperation or pbDevices would make this loop test the wrong docks.
        const bool operations = dock->findChild<QPushButton*>(QStringLiteral("pbNewOperation")) != nullptr;
        const bool jobs = dock->findChild<QPushButton*>(QStringLiteral("pbDevices")) != nullptr;
        // A dock may have no content widget, in which case there is nothing to check.
        if (!operations && !jobs && dock->widget()) {
            dock->widget()->setEnabled(true);
            EXPECT_FALSE(dock->widget()->isEnabled()) << dock->objectName().toStdString();
        }
    }
    auto* newOperation = window->findChild<QPushButton*>(QStringLiteral("pbNewOperation"));
    ASSERT_TRUE(newOperation);
    // The operations dock stays usable as a whole, but its button for a new operation is locked in
    // the same lasting way as the actions.
    newOperation->setEnabled(true);
    EXPECT_FALSE(newOperation->isEnabled());
    auto* help = window->findChild<QMenu*>(QStringLiteral("menuHelp"));
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->menuAction()->isEnabled());

    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        // Gives the window time to paint before it is grabbed.
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(folder + "/vendor-edit-mode.png"));
    }

    // Discard, answered No, changes nothing.
    answers.reply = 1;
    QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("pbExit")), Qt::LeftButton);
    EXPECT_TRUE(restarts.isEmpty());
    // The reply is the index of the pressed button, so 0 now confirms. The restart then goes to
    // the returnFolder of the state file, "mine", and not to the edit folder.
    answers.reply = 0;
    QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("pbExit")), Qt::LeftButton);
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_EQ(restarts.first(), (QStringList { "--forcenew", "--prefsdir", dir.filePath("mine") }));
}

} // namespace
