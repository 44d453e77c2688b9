// The hotkey manager over the real form: defaults, the user's file and the
// tool tips.

#include "mainwindow/MainWindow.h"

#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"
#include "editor/widgets/EditWindow.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/widgets/HelpDialog.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own empty settings directory and a recorder in place of real message boxes.
// SetUp leaves the window unbuilt, because the user's keys are applied while MainWindow is
// constructed: a test that needs hotkeys.json has to call WriteUserFile before Open.
class MainWindowHotkeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Has to be set before Open, since the window reads the user's hotkeys from this
        // directory.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        // The window goes first, while the settings directory and the message recorder are still
        // in place for whatever its destructor does.
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }
    void Open() { window = std::make_unique<MainWindow>(); }
    // Needs the global table to exist, so call it only after the first Open. The table outlives
    // the window, and tests go on using this reference after window.reset().
    HotkeyManager& hotkeys() const { return *TheHotkeyTable; }
    // Gives null for a name the manager does not hold; the tests use that to check which commands
    // are left out.
    QAction* Action(const char* name) const { return hotkeys().FindActionByName(QLatin1String(name)); }
    void WriteUserFile(const QByteArray& json) const
    {
        QFile file(settings.filePath("hotkeys.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // Exports the keys through the manager and reads the file back. The object holds only what
    // differs from the defaults, so it is empty when nothing was changed. The checks are EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    QJsonObject Saved() const
    {
        const QString path = settings.filePath("export.qnhk");
        EXPECT_TRUE(hotkeys().SaveShortcuts(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowHotkeysTest, AFreshInstallHasTheFormDefaultsAndSavesNothing)
{
    Open();
    ASSERT_NE(TheHotkeyTable, nullptr);
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(hotkeys().FindAction(QKeySequence("Ctrl+Z")), Action("actionUndo"));
    EXPECT_TRUE(Saved().isEmpty());
    // The construction took the dock keys away before the defaults were taken.
    for (const char* name : { "actionDock_Left", "actionDock_Right", "actionDock_Up", "actionDock_Down" }) {
        ASSERT_NE(Action(name), nullptr) << name;
        // Without a default, a key given to a dock command counts as a change and is saved.
        EXPECT_FALSE(hotkeys().HasDefault(Action(name))) << name;
    }
    for (const char* name :
        { "actionView_Style", "actionCapture_Camera_Image", "actionSave_Processed_Bitmap" })
        EXPECT_EQ(Action(name), nullptr) << name;
    EXPECT_EQ(hotkeys().groups.count("tbArrangement"), 0u);
    EXPECT_EQ(hotkeys().groups.count("menu_File"), 1u);
    // Folded into the arrangement bar, but found through its menu.
    EXPECT_NE(Action("actionFlip_Vertical"), nullptr);
}

TEST_F(MainWindowHotkeysTest, TheUsersFileIsAppliedAtConstruction)
{
    // Three cases in one file: another key for a command, an empty string that takes the default
    // key away, and a key for a command that has no default.
    WriteUserFile(R"({"actionRectangle": "Ctrl+Shift+Q", "action_Save": "", "actionDock_Left": "Alt+F9"})");
    Open();
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+Shift+Q"));
    EXPECT_TRUE(Action("action_Save")->shortcut().isEmpty());
    EXPECT_EQ(Action("actionDock_Left")->shortcut(), QKeySequence("Alt+F9"));
    // Ctrl+R was the rectangle's default; once the command has moved, the old key must find
    // nothing.
    EXPECT_EQ(hotkeys().FindAction(QKeySequence("Ctrl+R")), nullptr);
    EXPECT_TRUE(Action("actionRectangle")->toolTip().contains("Create Rectangle (Ctrl+Shift+Q)"));
    const QJsonObject saved = Saved();
    EXPECT_EQ(saved.size(), 3);
    // The fallback "x" tells a stored empty string from a missing entry, which would come back as
    // "x".
    EXPECT_EQ(saved.value("action_Save").toString("x"), "");

    // The defaults come back, and the dock command loses its key again.
    hotkeys().SyncShortcuts();
    EXPECT_EQ(Action("action_Save")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_TRUE(Action("actionDock_Left")->shortcut().isEmpty());
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(MainWindowHotkeysTest, ToolTipsNameTheCurrentKeys)
{
    Open();
    QAction* rectangle = Action("actionRectangle");
    EXPECT_TRUE(rectangle->toolTip().contains("Create Rectangle (Ctrl+R)"));
    EXPECT_TRUE(rectangle->toolTip().contains("Shift + Drag to make a square"));
    // No opening brace may be left in the text the user sees.
    EXPECT_FALSE(rectangle->toolTip().contains(u'{'));
    // The tip must follow a key changed at run time, not only the keys read at construction.
    hotkeys().SetShortcut(rectangle, QKeySequence("Alt+Shift+R"));
    EXPECT_TRUE(rectangle->toolTip().contains("Create Rectangle (Alt+Shift+R)"));

    QAction* zoomIn = Action("actionZoom_In");
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In (Ctrl+=)");
    // An empty sequence removes the key, and the brackets must go with it: "Zoom In", not "Zoom In
    // ()".
    hotkeys().SetShortcut(zoomIn, QKeySequence());
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In");
}

TEST_F(MainWindowHotkeysTest, TheEditorsNamesAndSearch)
{
    Open();
    // The view-style entries sit in no menu, but the editor names them too.
    auto* filled = window->findChild<QAction*>("actionView_Filled_Smooth");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(hotkeys().ActionDisplayName(filled), "Filled / Smooth");
    EXPECT_EQ(hotkeys().ActionDisplayName(Action("action_Save")), "Save");
    // The search does not treat a space as an underscore: "Save As" misses the command, while
    // "Save_As", a part of its object name, finds it.
    EXPECT_FALSE(hotkeys().SearchActions("Save As").contains(Action("actionSave_As")));
    EXPECT_TRUE(hotkeys().SearchActions("Save_As").contains(Action("actionSave_As")));
}

TEST_F(MainWindowHotkeysTest, ANewWindowStartsFromItsOwnActions)
{
    Open();
    // This key is set on the first window's action only and is not written to hotkeys.json, so the
    // next window must show Ctrl+R again.
    hotkeys().SetShortcut(Action("actionRectangle"), QKeySequence("F8"));
    window.reset();
    // Destroying the window has to unregister its actions, or the table would keep pointers to
    // deleted objects.
    EXPECT_TRUE(hotkeys().registeredActions.isEmpty());
    Open();
    EXPECT_EQ(Action("actionRectangle")->shortcut(), QKeySequence("Ctrl+R"));

    // An older window going away leaves the newer one's actions alone.
    auto newer = std::make_unique<MainWindow>();
    // Both windows are alive up to here, and the table already belongs to the newer one.
    window.reset();
    ASSERT_NE(Action("actionRectangle"), nullptr);
    // Both windows have an action of this name; the parent tells whose action the manager
    // returned.
    EXPECT_EQ(Action("actionRectangle")->parent(), newer.get());
    newer.reset();
    EXPECT_TRUE(hotkeys().registeredActions.isEmpty());
}

} // namespace

// The help's hotkey page lists the machine's keys as the window binds them.
TEST_F(MainWindowHotkeysTest, TheHelpListsTheMachineKeysTheWindowBinds)
{
    Open();
    HelpDialog help;
    const QString page = help.findChild<QTextBrowser*>(QStringLiteral("textBrowser_1"))->toPlainText();
    for (const char* name :
        { "actionStop_Laser", "actionPause_Laser", "actionStartLaser", "actionSend_to_Laser",
            "actionFrame_Laser", "actionRubber_Band_Frame_Laser", "actionJog_Laser_Left",
            "actionJog_Laser_Right", "actionJog_Laser_Down", "actionJog_Laser_Up" }) {
        auto* action = window->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        // Portable text does not depend on the language or platform, so it can be compared with
        // the page.
        const QString keys = action->shortcut().toString(QKeySequence::PortableText);
        // Every page contains the empty string, so a command without a key would pass the check
        // below.
        ASSERT_FALSE(keys.isEmpty()) << name;
        EXPECT_TRUE(page.contains(keys)) << name << " " << keys.toStdString();
    }
    // The stop key is a QShortcut of its own and not the shortcut of an action, so the loop above
    // does not reach it.
    auto* stopKey = window->findChild<QShortcut*>(QStringLiteral("stopKeyShortcut"));
    ASSERT_NE(stopKey, nullptr);
    EXPECT_EQ(stopKey->key(), QKeySequence(QStringLiteral("Ctrl+Pause")));
    EXPECT_TRUE(page.contains("Ctrl+Break (Ctrl+Pause)"));
}
