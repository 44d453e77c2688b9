// The hotkey editor over a small window's actions: categories, search, the
// shortcut rules, reset, hotkey files, OK and Cancel.
#include "ui/widgets/tests/WidgetsTestSupport.h"

#include "app/widgets/HotkeyManager.h"
#include "ui/widgets/HotKeyEditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Builds a small window with four actions, a HotkeyManager over them and an editor over the
// manager. The window owns the actions, so the raw pointers below hold as long as it does, and the
// editor is dropped first in TearDown() because it works on the manager.
class HotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // theApp is shared by the test program; its settings folder points into the temporary
        // directory, so OK cannot write to the user's own hotkey file.
        theApp.settingsDir = dir.path();
        // Both responders answer in place of real dialogs, which would otherwise wait for a user
        // and hang the run.
        SetMessageBoxResponder(&messages);
        SetFileDialogResponder(&files);
        window = std::make_unique<QMainWindow>();
        auto* bar = new QMenuBar(window.get());
        window->setMenuBar(bar);
        auto* file = new QMenu("&File", bar);
        file->setObjectName("menu_File");
        bar->addMenu(file);
        auto* tools = window->addToolBar("Tools");
        tools->setObjectName("tbTools");
        // Stays without actions on purpose: the category list must leave it out.
        auto* empty = window->addToolBar("Empty");
        empty->setObjectName("tbEmpty");
        save = Make("action_Save", "&Save", "Ctrl+S", file);
        open = Make("actionOpen", "&Open", "Ctrl+O", file);
        rectangle = Make("actionRectangle", "Rectangle", "", tools);
        // Added to the window itself and to no menu or toolbar, so it ends up under
        // "Uncategorized".
        zoom = Make("actionZoom", "Zoom Extents", "F6", window.get());
        // Comes after the actions have their shortcuts, since the tests expect those as the
        // defaults that reset and export measure against. The file does not exist yet.
        hotkeys.Setup(window.get(), dir.filePath("hotkeys.json"));
        editor = std::make_unique<HotKeyEditor>(hotkeys);
    }
    void TearDown() override
    {
        editor.reset();
        SetMessageBoxResponder(nullptr);
        SetFileDialogResponder(nullptr);
        theApp.settingsDir.clear();
    }
    // The window owns the action while placeIn merely shows it, and that placing decides its
    // category. Empty keys give an action without a shortcut.
    QAction* Make(const char* name, const char* text, const char* keys, QWidget* placeIn)
    {
        auto* action = new QAction(QString::fromUtf8(text), window.get());
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(QString::fromUtf8(keys)));
        placeIn->addAction(action);
        return action;
    }
    // Looks in the current editor, so it still works after a test has replaced it. Gives null for
    // an unknown name, and the callers do not check.
    template<typename T> T* Find(const char* name) const
    {
        return editor->findChild<T*>(QLatin1String(name));
    }
    QStringList Categories() const
    {
        QStringList out;
        for (int i = 0; i < Find<QListWidget>("lwCategories")->count(); ++i)
            out << Find<QListWidget>("lwCategories")->item(i)->text();
        return out;
    }
    // Writes a row as "name=shortcut", for example "Open=Ctrl+O"; a command without a shortcut
    // ends in the equals sign, as in "Rectangle=".
    QStringList Commands() const
    {
        QStringList out;
        QTreeWidget* tree = Find<QTreeWidget>("twCommands");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            out << tree->topLevelItem(i)->text(0) + "=" + tree->topLevelItem(i)->text(1);
        return out;
    }
    void ChooseCategory(const QString& text)
    {
        QListWidget* list = Find<QListWidget>("lwCategories");
        // Without a match value(0) is null, which leaves the list with no current category instead
        // of crashing.
        list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
    }
    void Select(const QString& command)
    {
        QTreeWidget* tree = Find<QTreeWidget>("twCommands");
        // Drops the old selection first, because the key field is enabled for a single selected
        // row only.
        tree->clearSelection();
        for (QTreeWidgetItem* item : tree->findItems(command, Qt::MatchExactly, 0))
            item->setSelected(true);
    }
    // Types a sequence into the key field and finishes the entry.
    void Enter(const QKeySequence& keys)
    {
        auto* field = Find<QKeySequenceEdit>("ksEditKey");
        field->setKeySequence(keys);
        // Setting the sequence from code does not end the entry, so the signal is sent by hand;
        // the editor judges the shortcut when it arrives.
        emit field->editingFinished();
    }
    QString Status() const { return Find<QLabel>("lblStatus")->text(); }
    // Text that does not parse also gives an empty object, so a comparison with QJsonObject() does
    // not tell it from "{}".
    QJsonObject ReadJson(const QString& path) const
    {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(in.readAll()).object();
    }

    QTemporaryDir dir;
    ScriptedMessages messages;
    ScriptedFileChooser files;
    std::unique_ptr<QMainWindow> window;
    HotkeyManager hotkeys;
    QAction* save = nullptr;
    QAction* open = nullptr;
    QAction* rectangle = nullptr;
    QAction* zoom = nullptr;
    std::unique_ptr<HotKeyEditor> editor;
};

TEST_F(HotKeys, CategoriesNameTheirMenuOrToolBarAndSkipEmptyOnes)
{
    EXPECT_EQ(editor->windowTitle(), "Hotkey Editor");
    // Sorted before comparing, so the test does not fix the order in which the editor lists its
    // categories.
    QStringList sorted = Categories();
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({ "File Menu", "Tools Toolbar", "Uncategorized" }));
    // No command is selected yet, so there is nothing that a key could be given to.
    EXPECT_FALSE(Find<QKeySequenceEdit>("ksEditKey")->isEnabled());
    ChooseCategory("File Menu");
    QStringList commands = Commands();
    commands.sort();
    EXPECT_EQ(commands, QStringList({ "Open=Ctrl+O", "Save=Ctrl+S" }));
}

TEST_F(HotKeys, SearchStaysUntilCleared)
{
    ChooseCategory("File Menu");
    Find<QLineEdit>("leSearch")->setText("zoom");
    EXPECT_EQ(Commands(), QStringList { "Zoom Extents=F6" });
    ChooseCategory("Tools Toolbar");
    // Picking a category while a search is active does not replace the results, but the choice is
    // remembered: once the field is cleared, the toolbar's commands appear.
    EXPECT_EQ(Commands(), QStringList { "Zoom Extents=F6" });
    // The object name matches too.
    Find<QLineEdit>("leSearch")->setText("action_sav");
    // Letter case is ignored: "action_sav" finds "action_Save", just as "zoom" found "Zoom
    // Extents".
    EXPECT_EQ(Commands(), QStringList { "Save=Ctrl+S" });
    Find<QLineEdit>("leSearch")->clear();
    EXPECT_EQ(Commands(), QStringList { "Rectangle=" });
}

TEST_F(HotKeys, ShortcutRules)
{
    ChooseCategory("Tools Toolbar");
    Select("Rectangle");
    ASSERT_TRUE(Find<QKeySequenceEdit>("ksEditKey")->isEnabled());
    struct Case
    {
        QKeySequence keys;
        bool accepted;
    };
    // A character key needs a real modifier: Ctrl+Shift counts, Shift or Meta alone does not. F5
    // and a volume key pass bare, yet F1 and Shift+F5 are refused. A later chord is judged as
    // well: "Ctrl+K, F7" passes, while "Ctrl+K, M" fails on its bare M.
    const Case cases[] = {
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), true },
        { QKeySequence(Qt::SHIFT | Qt::Key_R), false },
        { QKeySequence(Qt::Key_R), false },
        { QKeySequence(Qt::META | Qt::Key_R), false },
        { QKeySequence(Qt::Key_F1), false },
        { QKeySequence(Qt::Key_F5), true },
        { QKeySequence(Qt::Key_VolumeUp), true },
        { QKeySequence(Qt::SHIFT | Qt::Key_F5), false },
        { QKeySequence(QStringLiteral("Ctrl+K, F7")), true },
        { QKeySequence(QStringLiteral("Ctrl+K, M")), false },
    };
    for (const Case& c : cases) {
        // Clears the action and the manager's record of it, so that a shortcut accepted in the
        // last round cannot affect this one.
        rectangle->setShortcut(QKeySequence());
        hotkeys.SetShortcut(rectangle, QKeySequence());
        // A refusal's message would otherwise still stand here and fail the next accepted case.
        Find<QLabel>("lblStatus")->clear();
        Enter(c.keys);
        const std::string name = c.keys.toString().toStdString();
        // Compares the outcome with the expectation, so one line covers both a wrongly refused and
        // a wrongly accepted shortcut.
        EXPECT_EQ(rectangle->shortcut() == c.keys, c.accepted) << name;
        if (c.accepted) {
            EXPECT_TRUE(Status().isEmpty()) << name;
            EXPECT_EQ(Find<QTreeWidget>("twCommands")->selectedItems().first()->text(1),
                c.keys.toString(QKeySequence::NativeText));
        } else {
            EXPECT_EQ(
                Status(), c.keys.toString(QKeySequence::NativeText) + " uses an un-modified character key")
                << name;
            // A refused entry is wiped from the field and leaves the action without a shortcut.
            EXPECT_TRUE(Find<QKeySequenceEdit>("ksEditKey")->keySequence().isEmpty()) << name;
            EXPECT_TRUE(rectangle->shortcut().isEmpty()) << name;
        }
    }
}

TEST_F(HotKeys, AHeldShortcutNamesItsHolder)
{
    ChooseCategory("File Menu");
    Select("Open");
    Enter(QKeySequence("Ctrl+S"));
    EXPECT_EQ(Status(), "Ctrl+S is already used by Save");
    // The refusal changes neither side: Open keeps its own shortcut and Save is not robbed of its.
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    // Its own shortcut counts as held too.
    Enter(QKeySequence("Ctrl+O"));
    EXPECT_EQ(Status(), "Ctrl+O is already used by Open");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));

    // Clear removes it; two rows selected leave nothing to edit.
    Find<QPushButton>("pbClear")->click();
    EXPECT_TRUE(open->shortcut().isEmpty());
    Find<QTreeWidget>("twCommands")->selectAll();
    // With several rows selected it would be unclear which command a new key belongs to.
    EXPECT_FALSE(Find<QKeySequenceEdit>("ksEditKey")->isEnabled());
}

TEST_F(HotKeys, ExportWritesOnlyWhatDiffersFromTheDefaults)
{
    const QString path = dir.filePath("out.qnhk");
    // Goes through the manager, as the editor does, so that reset and export know of the change.
    hotkeys.SetShortcut(save, QKeySequence("Ctrl+Alt+S"));
    hotkeys.SetShortcut(open, QKeySequence());

    messages.reply = 1; // No: nothing is reset
    Find<QPushButton>("pbResetAll")->click();
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+Alt+S"));
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked[0].title, "Are you sure?");

    messages.reply = 0;
    Find<QPushButton>("pbResetAll")->click();
    // The reply is the index of the chosen button; 0 confirms, and the default comes back.
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    // One inner list answers one file chooser, so a reply has to be queued before each click.
    files.replies = { { path } };
    Find<QPushButton>("pbExport")->click();
    // The empty object also shows that Open got Ctrl+O back, though just Save was checked above.
    EXPECT_EQ(ReadJson(path), QJsonObject());
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].title, "Export Hotkeys");
    EXPECT_EQ(files.requests[0].filters, QStringList { "Quenmark Hotkey file (*.qnhk)" });

    hotkeys.SetShortcut(open, QKeySequence());
    files.replies = { { path } };
    Find<QPushButton>("pbExport")->click();
    // A removed shortcut is written as an empty string. Leaving it out would mean "unchanged", and
    // an import would not remove it.
    EXPECT_EQ(ReadJson(path), QJsonObject({ { "actionOpen", "" } }));
}

TEST_F(HotKeys, ImportChangesOnlyTheNamedActions)
{
    const QString path = dir.filePath("in.qnhk");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file maps object names, not visible texts, to shortcuts in their portable spelling.
    out.write(R"({ "action_Save": "Ctrl+Shift+1", "actionRectangle": "Alt+R" })");
    // Closing flushes the text to disk; the import opens the file separately and could otherwise
    // find it empty.
    out.close();
    files.replies = { { path } };
    Find<QPushButton>("pbImport")->click();
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+Shift+1"));
    EXPECT_EQ(rectangle->shortcut(), QKeySequence("Alt+R"));
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(zoom->shortcut(), QKeySequence("F6"));

    // A cancelled chooser and a broken file change nothing.
    files.replies = { {} };
    Find<QPushButton>("pbImport")->click();
    // WriteOnly truncates, so the valid text from before is gone and just the broken one is left.
    out.open(QIODevice::WriteOnly);
    out.write("{ not json");
    out.close();
    files.replies = { { path } };
    Find<QPushButton>("pbImport")->click();
    // The shortcut from the first import survives both attempts, so a failed import does not fall
    // back to the defaults either.
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+Shift+1"));
}

TEST_F(HotKeys, OkWritesTheHotkeyFileAndCancelRestores)
{
    ChooseCategory("File Menu");
    Select("Open");
    Enter(QKeySequence("Ctrl+Alt+O"));
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+Alt+O"));
    editor->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    // Save, Rectangle and Zoom are at their defaults and therefore missing from the file.
    EXPECT_EQ(ReadJson(dir.filePath("hotkeys.json")), QJsonObject({ { "actionOpen", "Ctrl+Alt+O" } }));

    // A new run: Cancel gives back what it opened with, and writes nothing.
    editor = std::make_unique<HotKeyEditor>(hotkeys);
    ChooseCategory("File Menu");
    Select("Save");
    Enter(QKeySequence("Ctrl+Alt+S"));
    messages.reply = 0;
    // Resets Open to Ctrl+O as well, so Cancel has to undo more than the one entry made above.
    Find<QPushButton>("pbResetAll")->click();
    editor->reject();
    EXPECT_EQ(save->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+Alt+O"));
    // The lookup from keys to action must be restored along with the shortcut, or the conflict
    // check would name the wrong holder.
    EXPECT_EQ(hotkeys.FindAction(QKeySequence("Ctrl+Alt+O")), open);
    EXPECT_EQ(ReadJson(dir.filePath("hotkeys.json")), QJsonObject({ { "actionOpen", "Ctrl+Alt+O" } }));
}

TEST_F(HotKeys, AnUnwritableHotkeyFileIsReported)
{
    // The folder does not exist, so the file cannot be created. The path is taken from here when
    // OK is clicked, not from the one passed to Setup().
    theApp.settingsDir = dir.filePath("missing/folder");
    messages.asked.clear();
    editor->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(
        messages.asked[0].text, "Unable to open file: " + dir.filePath("missing/folder") + "/hotkeys.json");
}

} // namespace
