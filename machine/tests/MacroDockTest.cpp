// The macros dock: its buttons and shortcuts, the shortcut checks when a
// device is shown, the sending, and the manage and edit dialogs.
#include "machine/widgets/MacroDock.h"
#include "machine/widgets/MachineDocksHost.h"
#include "machine/widgets/MacroEditDialog.h"
#include "machine/widgets/MacroManageDialog.h"
#include "machine/widgets/MacroShortcuts.h"
#include "machine/widgets/MacroWidget.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/HotkeyManager.h"
#include "core/AppContext.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A G-code protocol that keeps what it is handed instead of streaming it.
class MacroProtocol : public Protocol_GCode_Base
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Macro test"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    QByteArray HomeCommand() override { return "$H\n"; }
    QByteArray AbortCommand(int) override { return "\x18"; }
    QByteArray ToolCommand(bool) override { return "M5\n"; }
    bool IsConnected() override { return connected; }
    bool IsBusy() override { return busy; }
    int SendJob(const QByteArray& gcode, int unused, int mode) override
    {
        // Both numbers go into the line, so a test checks them with the text: SendJob("G0\n", 0,
        // 1) is kept as "job 0 1: G0\n".
        sent << QStringLiteral("job %1 %2: ").arg(unused).arg(mode) + QString::fromLatin1(gcode);
        return 0;
    }
    bool SendCommandSequence(const QByteArray& program) override
    {
        // The prefix tells this path from SendJob, which may carry the same text.
        sent << QStringLiteral("sequence: ") + QString::fromLatin1(program);
        return true;
    }
    bool connected = true, busy = false;
    QStringList sent;
};

// Keeps each message as its code, a space and the text, so code 0 with "User Macro: Go" reads "0
// User Macro: Go".
class RecordingHost : public MachineDocksHost
{
public:
    void PostProtocolMessage(int code, const QString& text) override
    {
        posted << QString::number(code) + ' ' + text;
    }
    void SetConsoleVerbose(bool) override { }
    QStringList posted;
};

// The defaults give a macro with sendable content and no shortcut, so a test names only what it
// cares about.
DeviceMacro Macro(const QString& label, const QString& content = "G0 X0\n", const QString& shortcut = {})
{
    return { label, content, shortcut };
}

class Macros : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before anything is built, because showing a device can already raise a message
        // box; the requests are then read from boxes.
        SetMessageBoxResponder(&boxes);
        // The window whose actions the shortcut checks look at.
        window = std::make_unique<QMainWindow>();
        // The ampersand marks the menu mnemonic. The warnings checked below name the action
        // without it, as "Save Project".
        auto* save = new QAction("&Save Project", window.get());
        save->setObjectName("actionSave");
        save->setShortcut(QKeySequence("Ctrl+S"));
        window->addAction(save);
        // Done after the action has been added to the window, so that Ctrl+S is already there when
        // the table collects the actions.
        hotkeys.RegisterActions(window.get(), 0);
        previousTable = TheHotkeyTable;
        TheHotkeyTable = &hotkeys;
        theApp.protocol = &protocol;
        theApp.currentDevice = nullptr;
    }
    void TearDown() override
    {
        // The dock goes first, while the hotkey table, protocol, device and window it works with
        // are still in place.
        dock.reset();
        // The program's own table, which later tests of this process use.
        TheHotkeyTable = previousTable;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        SetMessageBoxResponder(nullptr);
    }
    // Shows the device in a new dock, as selecting it does.
    MacroWidget& Show(const QList<DeviceMacro>& macros)
    {
        // The macros must be set and the device made current before the dock is built, since
        // building it already checks and may clear shortcuts in device.Macros. A second call
        // replaces the dock, so panels and dialogs taken from an earlier call must no longer be
        // used.
        device.Macros = macros;
        theApp.currentDevice = &device;
        dock = std::make_unique<MacroDock>(&host, window.get());
        return *dock->panel();
    }
    QStringList Warnings() const
    {
        QStringList out;
        // One line for each box, title and text joined by " | ", so a single comparison covers
        // both.
        for (const MessageRequest& r : boxes.requests)
            out << r.title + " | " + r.text;
        return out;
    }

    RecordingMessageBoxResponder boxes;
    std::unique_ptr<QMainWindow> window;
    HotkeyManager hotkeys;
    HotkeyManager* previousTable = nullptr;
    MacroProtocol protocol;
    RecordingHost host;
    UserDeviceDef device;
    std::unique_ptr<MacroDock> dock;
};

TEST_F(Macros, DockAndPlaceholder)
{
    MacroWidget& panel = Show({});
    EXPECT_EQ(dock->objectName(), "Macros");
    EXPECT_EQ(dock->windowTitle(), "Macros");
    EXPECT_TRUE(dock->property("DockScrollsOwnContents").toBool());
    EXPECT_EQ(dock->sizeHint(), QSize(320, 200));
    ASSERT_NE(panel.Placeholder(), nullptr);
    EXPECT_EQ(panel.Placeholder()->text(), "Click \"Manage\" to add custom macros.");
    EXPECT_TRUE(panel.Buttons().isEmpty());

    // The first macro takes the placeholder's place.
    device.Macros = { Macro("Park") };
    // Changing device.Macros does not by itself reach the panel; the refresh rebuilds the buttons
    // from it.
    dock->refreshMacros();
    EXPECT_EQ(panel.Placeholder(), nullptr);
    ASSERT_EQ(panel.Buttons().size(), 1);
    EXPECT_EQ(panel.Buttons().first()->text(), "Park");
}

TEST_F(Macros, ButtonsFillThreeColumnsAndShowTheirShortcut)
{
    QList<DeviceMacro> seven;
    for (int i = 0; i < 7; ++i)
        seven << Macro(QStringLiteral("M%1").arg(i));
    seven[0].Shortcut = "Ctrl+1";
    MacroWidget& panel = Show(seven);
    ASSERT_EQ(panel.Buttons().size(), 7);
    auto* grid = panel.findChild<QGridLayout*>("gridLayout");
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // The grid is filled row by row with three columns, so index 6 lands in row 6 / 3 = 2 and
    // column 6 % 3 = 0.
    grid->getItemPosition(grid->indexOf(panel.Buttons()[6]), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 0);

    EXPECT_EQ(panel.Buttons()[0]->text(), "M0\n(Ctrl+1)");
    EXPECT_EQ(panel.Buttons()[0]->toolTip(), "Ctrl+1");
    EXPECT_EQ(panel.Shortcuts()[0]->key(), QKeySequence("Ctrl+1"));
    EXPECT_TRUE(panel.Shortcuts()[0]->isEnabled());
    // A macro without a key still has a shortcut object, only disabled, so buttons and shortcuts
    // keep the same indexes.
    EXPECT_FALSE(panel.Shortcuts()[1]->isEnabled());
    EXPECT_EQ(panel.Shortcuts()[0]->objectName(), "userMacroShortcut");

    // Fewer macros: the extra buttons and shortcuts go.
    device.Macros.resize(2);
    dock->refreshMacros();
    EXPECT_EQ(panel.Buttons().size(), 2);
    EXPECT_EQ(panel.Shortcuts().size(), 2);
}

TEST_F(Macros, LoadedShortcutsHeldElsewhereAreClearedWithOneWarning)
{
    // The macros are checked in list order: the first holder of Ctrl+1 keeps it and the second
    // loses it. Ctrl+S belongs to a window action. G and Shift+H are plain typing, as Shift only
    // makes a capital, while F6 types nothing and may stand without a modifier.
    Show({ Macro("First", "G0\n", "Ctrl+1"), Macro("Second", "G1\n", "Ctrl+1"),
        Macro("Saver", "G2\n", "Ctrl+S"), Macro("Bare", "G0 X0\n", "G"), Macro("Shift", "G0\n", "Shift+H"),
        Macro("Fine", "G3\n", "F6") });
    EXPECT_EQ(device.Macros[0].Shortcut, "Ctrl+1");
    EXPECT_TRUE(device.Macros[1].Shortcut.isEmpty());
    EXPECT_TRUE(device.Macros[2].Shortcut.isEmpty());
    // A bare key would run the macro while the user types into a field.
    EXPECT_TRUE(device.Macros[3].Shortcut.isEmpty());
    EXPECT_TRUE(device.Macros[4].Shortcut.isEmpty());
    EXPECT_EQ(device.Macros[5].Shortcut, "F6");

    // Four shortcuts were cleared, yet the user sees one box that lists them together.
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests[0].title, "Macro Shortcuts");
    const QString text = boxes.requests[0].text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"Second\" (Ctrl+1) \u2014 used by \"First\"")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"Saver\" (Ctrl+S) \u2014 used by \"Save Project\"")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"Bare\" (G)")) << text.toStdString();

    // The same device again: no second check.
    dock->refreshMacros();
    // The first check has cleared the conflicts and the device is unchanged, so a refresh must not
    // bring the box up again.
    EXPECT_EQ(boxes.requests.size(), 1);
}

TEST_F(Macros, SendingTakesTheRightPathAsOneBlock)
{
    struct Case
    {
        QString content;
        bool busy, connected;
        QStringList sent;
    };
    // Content with $H goes out as a command sequence and ordinary moves go as one job, in both
    // cases as a single block with its line feeds intact. A busy or disconnected machine, or empty
    // content, sends nothing.
    const Case cases[] = {
        { "$H\nG0 X0\n", false, true, { "sequence: $H\nG0 X0\n" } },
        { "G0 X1\nG0 Y1\nG0 X0\n", false, true, { "job 0 1: G0 X1\nG0 Y1\nG0 X0\n" } },
        { "G0 X1\n", true, true, {} },
        { "G0 X1\n", false, false, {} },
        { "", false, true, {} },
    };
    for (const Case& c : cases) {
        MacroWidget& panel = Show({ Macro("Go", c.content) });
        // Cleared after the dock is built, so only what the click causes is compared.
        protocol.sent.clear();
        host.posted.clear();
        protocol.busy = c.busy;
        protocol.connected = c.connected;
        panel.Buttons().first()->click();
        EXPECT_EQ(protocol.sent, c.sent) << c.content.toStdString();
        // The message is posted only when something was sent; a refused macro leaves no trace for
        // the user.
        EXPECT_EQ(host.posted, c.sent.isEmpty() ? QStringList() : QStringList { "0 User Macro: Go" });
    }
    MacroWidget& panel = Show({ Macro("Go", "G0\n", "Ctrl+2") });
    // connected is already true from the last case of the table.
    protocol.busy = false;
    protocol.sent.clear();
    // The signal is emitted directly, so the test does not depend on window focus or key delivery.
    emit panel.Shortcuts().first()->activated();
    EXPECT_EQ(protocol.sent, QStringList { "job 0 1: G0\n" });
    // Out of range: nothing.
    panel.SendMacro(5);
    panel.SendMacro(-1);
    EXPECT_EQ(protocol.sent.size(), 1);
}

// The manage dialog, opened from the panel.
class ManageMacros : public Macros
{
protected:
    MacroManageDialog* Open(const QList<DeviceMacro>& macros)
    {
        MacroWidget& panel = Show(macros);
        // The click returns while the dialog is still open, which lets the test find it as a child
        // of the panel and drive it step by step.
        panel.findChild<QPushButton*>("pbManage")->click();
        return panel.findChild<MacroManageDialog*>();
    }
    static QPushButton* Button(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QPushButton*>(QLatin1String(name));
    }
    static QPushButton* Ok(QWidget* dialog)
    {
        // Works for the manage and the edit dialog alike, because both name their button box
        // "buttonBox".
        return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    static QListWidget* List(QWidget* dialog) { return dialog->findChild<QListWidget*>("lwMacros"); }
};

TEST_F(ManageMacros, MoveButtonsFollowTheRow)
{
    MacroManageDialog* dialog = Open({ Macro("A") });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Manage Macros");
    // No row is current when the dialog opens, so there is nothing to edit yet.
    EXPECT_FALSE(Button(dialog, "pbEdit")->isEnabled());
    List(dialog)->setCurrentRow(0);
    EXPECT_TRUE(Button(dialog, "pbEdit")->isEnabled());
    // A single row is both first and last, so it can move neither way.
    EXPECT_FALSE(Button(dialog, "pbMoveUp")->isEnabled());
    EXPECT_FALSE(Button(dialog, "pbMoveDown")->isEnabled());
    dialog->reject();

    dialog = Open({ Macro("A"), Macro("B", "G1\n", "Ctrl+B"), Macro("C") });
    List(dialog)->setCurrentRow(0);
    EXPECT_FALSE(Button(dialog, "pbMoveUp")->isEnabled());
    EXPECT_TRUE(Button(dialog, "pbMoveDown")->isEnabled());
    List(dialog)->setCurrentRow(2);
    EXPECT_FALSE(Button(dialog, "pbMoveDown")->isEnabled());
    Button(dialog, "pbMoveUp")->click();
    // The selection follows the moved macro: C goes from row 2 to row 1 and B drops to row 2.
    EXPECT_EQ(List(dialog)->currentRow(), 1);
    EXPECT_EQ(List(dialog)->item(2)->text(), "B (Ctrl+B)");
    // The whole macro travels with its row, content and shortcut included, not just the visible
    // text.
    EXPECT_EQ(dialog->macroAt(2), Macro("B", "G1\n", "Ctrl+B"));
}

TEST_F(ManageMacros, DraggedOrderIsStoredOnOkOnly)
{
    const QList<DeviceMacro> original { Macro("A"), Macro("B"), Macro("C") };
    // The same move is made twice, ended once by reject and once by OK. Rejecting must leave the
    // device at A, B, C; OK must store C, A, B.
    for (const bool accept : { false, true }) {
        MacroManageDialog* dialog = Open(original);
        // What an internal drag of the last row to the top does to the model.
        ASSERT_TRUE(List(dialog)->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
        if (accept)
            Ok(dialog)->click();
        else
            dialog->reject();
        QStringList labels;
        for (const DeviceMacro& m : device.Macros)
            labels << m.Label;
        EXPECT_EQ(labels, accept ? QStringList({ "C", "A", "B" }) : QStringList({ "A", "B", "C" })) << accept;
    }
}

TEST_F(ManageMacros, EditorRefusesShortcutsHeldByOtherRows)
{
    MacroManageDialog* dialog = Open({ Macro("Park", "G0\n", "Ctrl+P"), Macro("Probe", "G38\n", "Ctrl+R") });
    // Row 1 is "Probe", so Ctrl+R is its own key and Ctrl+P belongs to another row.
    List(dialog)->setCurrentRow(1);
    Button(dialog, "pbEdit")->click();
    auto* editor = dialog->findChild<MacroEditDialog*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Edit Macro");
    auto* keys = editor->findChild<QKeySequenceEdit*>("ksShortcut");
    auto* warning = editor->findChild<QLabel*>("lblWarning");

    struct Case
    {
        QString keys;
        bool kept;
        QString warning;
    };
    const Case cases[] = {
        { "Ctrl+P", false, "Ctrl+P is already used by \"Park\". Shortcut cleared." },
        { "Ctrl+R", true, "" }, // its own shortcut
        { "Ctrl+S", false, "Ctrl+S is already used by \"Save Project\". Shortcut cleared." },
        { "K", false, "K uses an un-modified character key. Shortcut cleared." },
        { "Alt+K", true, "" },
    };
    // All cases run in the same editor, so an accepted key must also remove the warning left by
    // the case before it: Ctrl+R follows the refused Ctrl+P and expects an empty label.
    for (const Case& c : cases) {
        keys->setKeySequence(QKeySequence(c.keys));
        // Setting the sequence from code does not emit this signal, which otherwise follows the
        // user's typing, so the check has to be triggered by hand.
        emit keys->editingFinished();
        EXPECT_EQ(keys->keySequence().isEmpty(), !c.kept) << c.keys.toStdString();
        EXPECT_EQ(warning->text(), c.warning) << c.keys.toStdString();
    }
    EXPECT_EQ(warning->styleSheet(), "QLabel { color : red; }");
    editor->accept();
    // The last case left Alt+K in the field, and accepting the editor writes it to the row. The
    // device is not involved, as the manage dialog is rejected next.
    EXPECT_EQ(dialog->macroAt(1).Shortcut, "Alt+K");
    dialog->reject();
}

TEST_F(ManageMacros, EditorNeedsALabelAndEndsTheContentWithOneLineFeed)
{
    MacroManageDialog* dialog = Open({});
    Button(dialog, "pbAdd")->click();
    auto* editor = dialog->findChild<MacroEditDialog*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "New Macro");
    auto* label = editor->findChild<QLineEdit*>("leLabel");
    QPushButton* ok = Ok(editor);
    EXPECT_FALSE(ok->isEnabled());
    // Spaces alone do not count as a label, so OK stays disabled.
    QTest::keyClicks(label, "   ");
    EXPECT_FALSE(ok->isEnabled());
    // The field now holds "   Park "; the stored label is expected without the spaces at either
    // end.
    QTest::keyClicks(label, "Park ");
    EXPECT_TRUE(ok->isEnabled());

    auto* content = editor->findChild<QPlainTextEdit*>("pteContent");
    // Content without a final line feed gets one, and content that already ends in one must not
    // get a second.
    for (const auto& [typed, stored] :
        { std::pair<QString, QString> { "G0 X0", "G0 X0\n" }, { "G0 X0\nG0 Y0\n", "G0 X0\nG0 Y0\n" } }) {
        content->setPlainText(typed);
        DeviceMacro macro;
        // Reads the fields into the macro without closing the editor, so both texts can be tried
        // in turn.
        editor->macro(macro);
        EXPECT_EQ(macro.Content, stored);
        EXPECT_EQ(macro.Label, "Park");
    }
    // The editor still holds the second text, so the two-line program is what reaches the list.
    ok->click();
    ASSERT_EQ(dialog->count(), 1);
    EXPECT_EQ(dialog->macroAt(0), Macro("Park", "G0 X0\nG0 Y0\n"));
    // Only this second OK copies the list to the device. The button count then shows that the
    // panel was refreshed without a call from the test.
    Ok(dialog)->click();
    EXPECT_EQ(device.Macros, QList<DeviceMacro> { Macro("Park", "G0 X0\nG0 Y0\n") });
    EXPECT_EQ(dock->panel()->Buttons().size(), 1);
}

TEST_F(ManageMacros, AcceptedShortcutHeldElsewhereIsClearedWithAWarning)
{
    MacroManageDialog* dialog = Open({ Macro("Park", "G0\n", "Ctrl+P") });
    DeviceMacro macro = Macro("New", "G1\n", "Ctrl+P");
    // Row -1 matches no existing macro, so all rows are compared, as for a macro not yet in the
    // list. The shortcut is cleared in the object passed in.
    dialog->checkShortcut(-1, macro);
    EXPECT_TRUE(macro.Shortcut.isEmpty());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(Warnings().first(),
        "Shortcut Already In Use | The shortcut Ctrl+P is already used by \"Park\". The "
        "shortcut for this macro has been cleared.");
    // Its own row skipped: no conflict.
    macro.Shortcut = "Ctrl+P";
    dialog->checkShortcut(0, macro);
    EXPECT_EQ(macro.Shortcut, "Ctrl+P");
    dialog->reject();
}

} // namespace
