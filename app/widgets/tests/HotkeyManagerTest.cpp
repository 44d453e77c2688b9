/*
 * Checks how the hotkey manager collects a window's actions, binds keys to them and stores the
 * changes. Setup registers the actions by object name, takes their present shortcuts as defaults
 * and then applies the file it is given. Later changes go through SetShortcut, which also keeps
 * the lookup by key and the tool tips in step, while SyncShortcuts returns to the defaults. Each
 * test gets a new window and manager, and calls SetUpHotkeys itself.
 */
#include "app/widgets/HotkeyManager.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A small window laid out the way the main window's form is: a menu bar
// with a menu and its submenu, tool bars, and actions on the window itself.
class HotkeyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<QMainWindow>();
        auto* bar = new QMenuBar(window.get());
        bar->setObjectName("menuBar");
        window->setMenuBar(bar);
        file = new QMenu("&File", bar);
        file->setObjectName("menu_File");
        bar->addMenu(file);
        recent = new QMenu("Recent", file);
        recent->setObjectName("menuRecent");
        file->addMenu(recent);
        main = window->addToolBar("Main");
        main->setObjectName("tbMain");
        arrangement = window->addToolBar("Arrangement");
        arrangement->setObjectName("tbArrangement");

        save = Make("action_Save", "&Save", "Ctrl+S", file);
        saveAs = Make("actionSave_As", "Save &As", "Ctrl+Shift+S", file);
        reopen = Make("actionReopen", "Reopen", "", recent);
        zoomIn = Make("actionZoom_In", "Zoom In", "Ctrl+=", main);
        rectangle = Make("actionRectangle", "&Rectangle", "Ctrl+R", main);
        // {shortcut} and {shift} are places the manager fills in; the tool tip test reads the
        // result.
        rectangle->setToolTip("<html><p>Create Rectangle ({shortcut})</p><p>{shift} + Drag</p></html>");
        filled = Make("actionView_Filled_Smooth", "-  Filled / Smooth", "", window.get());
        style = Make("actionView_Style", "View Style", "Ctrl+Y", window.get());
        align = Make("actionAlign_Centers", "Align Centers", "Alt+Home", arrangement);
        folded = Make("actionMove_H_Together", "Move H-Together", "", arrangement);
        // One action may sit in several places: save is in the File menu and the main bar, align
        // on the arrangement bar and the window.
        main->addAction(save);
        window->addAction(align);
        // Without an object name there is nothing to register it under, so it must not show up in
        // the counts below.
        window->addAction(new QAction("nameless", window.get()));
    }

    // The action belongs to the window wherever it is placed, so it lives until the window goes.
    // The object name is what the manager and its files know it by; empty keys give an action
    // without a default.
    QAction* Make(const char* name, const char* text, const char* keys, QWidget* placeIn)
    {
        auto* action = new QAction(QString::fromUtf8(text), window.get());
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(QString::fromUtf8(keys)));
        placeIn->addAction(action);
        return action;
    }

    // Not part of SetUp: a test may first add actions or write hotkeys.json, and both have to be
    // there before Setup runs.
    void SetUpHotkeys() { hotkeys.Setup(window.get(), Path("hotkeys.json")); }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // The file is closed when this returns, so what was written can be read at once.
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile out(Path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Goes through a real file, so the tests see what a later load would see.
    QJsonObject Saved()
    {
        EXPECT_TRUE(hotkeys.SaveShortcuts(Path("saved.qnhk")));
        QFile in(Path("saved.qnhk"));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(in.readAll()).object();
    }

    QTemporaryDir dir;
    std::unique_ptr<QMainWindow> window;
    // Declared after the window and so destroyed before it, while the actions its tables point to
    // still exist.
    HotkeyManager hotkeys;
    QMenu* file = nullptr;
    QMenu* recent = nullptr;
    QToolBar* main = nullptr;
    QToolBar* arrangement = nullptr;
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* reopen = nullptr;
    QAction* zoomIn = nullptr;
    QAction* rectangle = nullptr;
    QAction* filled = nullptr;
    QAction* style = nullptr;
    QAction* align = nullptr;
    QAction* folded = nullptr;
};

TEST_F(HotkeyManagerTest, ActionsAreGroupedByTheirOutermostMenuAndToolBar)
{
    SetUpHotkeys();
    ASSERT_EQ(hotkeys.groups.count("menu_File"), 1u);
    const HotkeyGroup& fileGroup = *hotkeys.groups.at("menu_File");
    EXPECT_EQ(fileGroup.widget, file);
    // The keys come sorted by character code: R before S, and S before the underscore, which puts
    // action_Save last. The action of the Recent submenu is counted under File, so the submenu has
    // no group of its own.
    EXPECT_EQ(fileGroup.actions.keys(), QStringList({ "actionReopen", "actionSave_As", "action_Save" }));
    EXPECT_EQ(hotkeys.groups.count("menuRecent"), 0u);
    // In a menu and a tool bar: in both groups.
    EXPECT_TRUE(hotkeys.groups.at("tbMain")->actions.contains("action_Save"));
    EXPECT_EQ(hotkeys.groups.at("")->widget, nullptr);

    // The arrangement bar registers nothing of its own: its action that also
    // sits on the window is known, the other one is not.
    EXPECT_EQ(hotkeys.groups.count("tbArrangement"), 0u);
    EXPECT_EQ(hotkeys.FindActionByName("actionAlign_Centers"), align);
    EXPECT_EQ(hotkeys.FindActionByName("actionMove_H_Together"), nullptr);
    // This action has a name and a key and sits on the window, yet neither its name nor Ctrl+Y
    // finds it.
    EXPECT_EQ(hotkeys.FindActionByName("actionView_Style"), nullptr);
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+Y")), nullptr);
    EXPECT_FALSE(hotkeys.registeredActions.contains(folded));
    // The seven are save, saveAs, reopen, zoomIn, rectangle, filled and align. An action in two
    // places counts once.
    EXPECT_EQ(hotkeys.registeredActions.size(), 7);
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+S")), save);
    // Some registered actions have no key, but an empty sequence must not lead to one of them.
    EXPECT_EQ(hotkeys.FindAction(QKeySequence()), nullptr);
}

TEST_F(HotkeyManagerTest, AFreshInstallKeepsTheDefaultsAndSavesAnEmptyObject)
{
    SetUpHotkeys();
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_FALSE(hotkeys.HasDefault(reopen));
    // Only what differs from the defaults is written, so an untouched set gives an empty object.
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(HotkeyManagerTest, AClearedDefaultIsWrittenAsEmptyAndLoadingItClearsItAgain)
{
    SetUpHotkeys();
    hotkeys.SetShortcut(save, QKeySequence());
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+S")), nullptr);
    const QJsonObject saved = Saved();
    ASSERT_TRUE(saved.contains("action_Save"));
    // toString falls back to "x" for anything that is not a string, so this proves a real empty
    // string in the file, not null.
    EXPECT_EQ(saved.value("action_Save").toString("x"), "");
    EXPECT_EQ(saved.size(), 1);

    // Brings Ctrl+S back first; otherwise the load would have nothing to clear.
    hotkeys.SyncShortcuts();
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    ASSERT_TRUE(LoadActionShortcuts(hotkeys, Path("saved.qnhk")));
    EXPECT_TRUE(save->shortcut().isEmpty());
}

TEST_F(HotkeyManagerTest, AShortcutWithoutDefaultIsWrittenAndSyncRemovesIt)
{
    SetUpHotkeys();
    hotkeys.SetShortcut(reopen, QKeySequence("Ctrl+Shift+O"));
    hotkeys.SetShortcut(zoomIn, QKeySequence("Ctrl+Shift+="));
    const QJsonObject saved = Saved();
    EXPECT_EQ(saved.value("actionReopen").toString(), "Ctrl+Shift+O");
    EXPECT_EQ(saved.value("actionZoom_In").toString(), "Ctrl+Shift+=");
    EXPECT_EQ(saved.size(), 2);

    // Without a default to return to, reopen loses its key, while zoomIn gets Ctrl+= back. The
    // lookup by key has to follow in both cases.
    hotkeys.SyncShortcuts();
    EXPECT_TRUE(reopen->shortcut().isEmpty());
    EXPECT_EQ(zoomIn->shortcut(), QKeySequence("Ctrl+="));
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+Shift+O")), nullptr);
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+=")), zoomIn);
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(HotkeyManagerTest, OneSequenceForTwoActionsBindsBothAndTheLaterNameWins)
{
    // The order in the file does not matter, as QJsonObject keeps its keys sorted: actionReopen is
    // bound first and actionZoom_In after it, so F7 leads to zoomIn.
    Write("hotkeys.json", R"({"actionZoom_In": "F7", "actionReopen": "F7"})");
    SetUpHotkeys();
    EXPECT_EQ(reopen->shortcut(), QKeySequence("F7"));
    EXPECT_EQ(zoomIn->shortcut(), QKeySequence("F7"));
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("F7")), zoomIn);
    // The defaults were taken before the file was applied.
    EXPECT_EQ(hotkeys.DefaultShortcut(zoomIn), QKeySequence("Ctrl+="));
    // The defaults have an index of their own, which still knows Ctrl+= although the action now
    // answers to F7.
    EXPECT_EQ(hotkeys.defaultKeyIndex.value(QKeySequence("Ctrl+=")), zoomIn);
}

TEST_F(HotkeyManagerTest, ARebindFreesTheOldSequence)
{
    SetUpHotkeys();
    hotkeys.SetShortcut(rectangle, QKeySequence("Ctrl+Shift+R"));
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+R")), nullptr);
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+Shift+R")), rectangle);
    // A null action is accepted and must not take the sequence either.
    hotkeys.SetShortcut(nullptr, QKeySequence("Ctrl+R"));
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+R")), nullptr);
}

TEST_F(HotkeyManagerTest, BadFilesApplyNothingAndBadEntriesAreSkipped)
{
    SetUpHotkeys();
    EXPECT_FALSE(LoadActionShortcuts(hotkeys, Path("absent.json")));
    // The text breaks off after the colon and does not parse, so the load reports failure and
    // leaves the keys alone.
    Write("broken.json", R"({"action_Save": )");
    EXPECT_FALSE(LoadActionShortcuts(hotkeys, Path("broken.json")));
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));

    struct Row
    {
        const char* value;
        const char* expected;
    };
    // A sequence of two chords is taken whole. An unknown key name, a number and null all end in
    // an empty shortcut; they do not leave Ctrl+S in place.
    const Row rows[] = {
        { R"("Ctrl+Shift+S, Ctrl+K")", "Ctrl+Shift+S, Ctrl+K" },
        { R"("NoSuchKey+Q")", "" },
        { "12", "" },
        { "null", "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // Starts each row from Ctrl+S. Without this the empty shortcut left by one row would let
        // the next one pass by itself.
        hotkeys.SyncShortcuts();
        // The two other entries name an action the manager leaves out and one that does not exist;
        // neither may stop action_Save from being read.
        Write("entry.json",
            QByteArray(R"({"actionView_Style": "F2", "unknown": "F3", "action_Save": )") + row.value + "}");
        ASSERT_TRUE(LoadActionShortcuts(hotkeys, Path("entry.json")));
        EXPECT_EQ(save->shortcut(), QKeySequence(QString::fromUtf8(row.expected)));
        EXPECT_EQ(style->shortcut(), QKeySequence("Ctrl+Y"));
    }
    // A root that is not an object applies nothing and still counts as read.
    Write("list.json", "[1, 2]");
    EXPECT_TRUE(LoadActionShortcuts(hotkeys, Path("list.json")));
    // QFile does not create missing folders, so the file cannot be opened and the save reports it.
    EXPECT_FALSE(hotkeys.SaveShortcuts(Path("no folder/x.qnhk")));
}

TEST_F(HotkeyManagerTest, ToolTipsShowTheCurrentKeys)
{
    // These three are made before the set-up, which is what gives them their final tool tips. Rich
    // text without a place for the key and text of several lines stay as they are, and an action
    // without a key gets nothing added.
    auto* rich = Make("actionRich", "Rich", "Ctrl+1", main);
    rich->setToolTip("<b>Rich</b>");
    auto* lines = Make("actionLines", "Lines", "Ctrl+2", main);
    lines->setToolTip("First\nSecond");
    auto* quiet = Make("actionQuiet", "Quiet", "", main);
    quiet->setToolTip("Quiet");
    SetUpHotkeys();

    EXPECT_EQ(rectangle->toolTip(), "<html><p>Create Rectangle (Ctrl+R)</p><p>Shift + Drag</p></html>");
    // No tool tip was set here, so QAction offers its text, and the key follows in parentheses.
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In (Ctrl+=)");
    EXPECT_EQ(rich->toolTip(), "<b>Rich</b>");
    EXPECT_EQ(lines->toolTip(), "First\nSecond");
    EXPECT_EQ(quiet->toolTip(), "Quiet");

    // The text is built again from the one with the places in it. Had only the shown text been
    // kept, there would be no {shortcut} left to fill with Alt+R.
    hotkeys.SetShortcut(rectangle, QKeySequence("Alt+R"));
    EXPECT_EQ(rectangle->toolTip(), "<html><p>Create Rectangle (Alt+R)</p><p>Shift + Drag</p></html>");
    hotkeys.SetShortcut(zoomIn, QKeySequence());
    EXPECT_EQ(zoomIn->toolTip(), "Zoom In");
    EXPECT_EQ(hotkeys.BaseToolTip(zoomIn), "Zoom In");
}

TEST_F(HotkeyManagerTest, DisplayNamesDropMnemonicsAndTheViewStyleIndent)
{
    SetUpHotkeys();
    const QString indented = QStringLiteral("-  ");
    // Begins with the same dash and blanks as the filled action, but its name is not one of those
    // that lose them.
    auto* plain = Make("actionIndentedButNotListed", "-  Plain", "", main);
    EXPECT_EQ(hotkeys.ActionDisplayName(filled), "Filled / Smooth");
    EXPECT_EQ(hotkeys.ActionDisplayName(save), "Save");
    EXPECT_EQ(hotkeys.ActionDisplayName(plain), indented + "Plain");
    EXPECT_EQ(hotkeys.ActionDisplayName(nullptr), QString());
}

TEST_F(HotkeyManagerTest, SearchLooksAtTheTextWithItsAmpersandsOrElseTheName)
{
    SetUpHotkeys();
    // The text reads "Save &As" and the name actionSave_As, so neither contains "Save As" with a
    // plain blank.
    EXPECT_TRUE(hotkeys.SearchActions("Save As").isEmpty());
    // Found by the name, whatever the case; action_Save does not contain this text.
    EXPECT_EQ(hotkeys.SearchActions("save_as"), QList<QAction*>({ saveAs }));
    EXPECT_EQ(hotkeys.SearchActions("&rect"), QList<QAction*>({ rectangle }));
    // The texts of save and saveAs both contain the word.
    EXPECT_EQ(hotkeys.SearchActions("Save").size(), 2);
}

TEST_F(HotkeyManagerTest, ClearKeepsTheDefaultsAndASecondSetupStartsOver)
{
    SetUpHotkeys();
    hotkeys.Clear();
    // What belongs to the present window goes; the defaults and the excluded names stay for the
    // next set-up.
    EXPECT_TRUE(hotkeys.groups.empty());
    EXPECT_TRUE(hotkeys.keyIndex.isEmpty());
    EXPECT_TRUE(hotkeys.registeredActions.isEmpty());
    EXPECT_TRUE(hotkeys.HasDefault(save));
    EXPECT_EQ(hotkeys.excludedNames.size(), 6);

    // As after a change of language: the form's tool tip comes back and the
    // set-up rebuilds the keys into it.
    zoomIn->setToolTip("Vergrößern");
    SetUpHotkeys();
    // The literal is split because a hex escape takes every hex digit that follows: the e of "ern"
    // would otherwise become part of \x9f.
    EXPECT_EQ(zoomIn->toolTip(),
        QString::fromUtf8("Vergr\xc3\xb6\xc3\x9f"
                          "ern (Ctrl+=)"));
    // Seven as after the first set-up: nothing is registered twice.
    EXPECT_EQ(hotkeys.registeredActions.size(), 7);
}

} // namespace
