/*
 * Drives the undo history window against a real UndoManager filled with steps that write their
 * calls to a string list, so each test can read which undos and redos ran and in what order.
 * Opening the window, choosing a row and closing it in its various ways are checked through that
 * journal, the dialog's position and the undo list itself. Later tests cover how the window's
 * place is stored in and restored from the preferences. Notifications to the main window are
 * posted, so tests call sendPostedEvents before they count or clear window.events.
 */
#include "ui/widgets/UndoHistoryDialog.h"

#include "WidgetsTestSupport.h"
#include "core/JsonMembers.h"
#include "core/LaserEventType.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A step that writes what it does to a shared journal.
class JournalStep : public UndoNode
{
public:
    // In the initializer the member reference binds to the caller's list rather than copying it,
    // so entries from every step land in one place.
    JournalStep(QStringList& journal, QString name)
        : journal(journal)
        , name(std::move(name))
    {
    }
    QString DisplayName() const override { return name; }
    // Undo and Redo do nothing but append, so the order of the journal is exactly the order in
    // which the manager called the steps.
    void Undo() override { journal << QStringLiteral("undo ") + name; }
    void Redo() override { journal << QStringLiteral("redo ") + name; }

private:
    QStringList& journal;
    QString name;
};

class UndoHistoryDialogTest : public WidgetsSandbox
{
protected:
    // A, B and C undoable, D redoable; the journal starts empty.
    void FillHistory()
    {
        // Pushed oldest first, which leaves D as the newest step and the first to be undone.
        for (const char* name : { "A", "B", "C", "D" })
            history.Push(new JournalStep(journal, QString::fromLatin1(name)));
        // One undo moves D to the redo side and writes "undo D", which the next line drops.
        history.Undo();
        journal.clear();
        // Posted notifications must be delivered before the events are cleared; otherwise those
        // from filling the history would arrive later and spoil the counts in the tests.
        QCoreApplication::sendPostedEvents();
        window.events.clear();
    }
    QListWidget* List(UndoHistoryDialog& dialog)
    {
        return dialog.findChild<QListWidget*>(QStringLiteral("lwHistory"));
    }
    QPushButton* Button(UndoHistoryDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which);
    }
    static QStringList Texts(QListWidget* list)
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    // Each row carries its distance from the opening state under Qt::UserRole: negative for
    // undoable steps, 0 for the current state, positive for redoable ones.
    static QList<int> Positions(QListWidget* list)
    {
        QList<int> positions;
        for (int row = 0; row < list->count(); ++row)
            positions << list->item(row)->data(Qt::UserRole).toInt();
        return positions;
    }

    // Declared before history because the steps hold a reference to it: members are destroyed in
    // reverse order, so the journal outlives the manager.
    QStringList journal;
    UndoManager history;
};

} // namespace

TEST_F(UndoHistoryDialogTest, RowsRunOldestFirstAroundTheCurrentStateAndOpeningMovesNothing)
{
    FillHistory();
    UndoHistoryDialog dialog(history, nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("UndoHistoryDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Undo History"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
        QStringLiteral("Select an entry below to go to that point in the history"));
    QListWidget* list = List(dialog);
    EXPECT_EQ(Texts(list), (QStringList { "A", "B", "C", "Current State", "D" }));
    // Three undoable steps give -3 to -1, and D, one redo away, gets 1.
    EXPECT_EQ(Positions(list), (QList<int> { -3, -2, -1, 0, 1 }));
    EXPECT_TRUE(list->item(3)->isSelected());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    savePicture(&dialog, "UndoHistoryDialog.png");
    // The current row is already selected at this point, so this also shows that the initial
    // selection does not run any step.
    EXPECT_TRUE(journal.isEmpty()) << "opening the window changes nothing: "
                                   << journal.join(", ").toStdString();
    EXPECT_EQ(dialog.position(), 0);
}

TEST_F(UndoHistoryDialogTest, SelectingARowUndoesOrRedoesOneStepAtATime)
{
    FillHistory();
    UndoHistoryDialog dialog(history, nullptr);
    QListWidget* list = List(dialog);
    // Row 0 holds position -3, the state before A, so three undos run, newest first.
    list->setCurrentRow(0);
    EXPECT_EQ(journal, (QStringList { "undo C", "undo B", "undo A" }));
    EXPECT_EQ(dialog.position(), -3);
    journal.clear();
    // Row 4 holds position 1; from -3 that is 1 - (-3) = 4 redos, which pass through the opening
    // state and on to D.
    list->setCurrentRow(4);
    EXPECT_EQ(journal, (QStringList { "redo A", "redo B", "redo C", "redo D" }));
    EXPECT_EQ(dialog.position(), 1);
    EXPECT_FALSE(history.CanRedo());
    // Each step reaches the main window as it applies, so the view follows.
    QCoreApplication::sendPostedEvents();
    // Three undos plus four redos make seven; a redo is announced with the same event type as an
    // undo.
    EXPECT_EQ(window.events.count(int(LE_UNDO_APPLIED)), 7);
}

TEST_F(UndoHistoryDialogTest, AHistoryShorterThanTheRowStopsAtTheLastStepThatApplied)
{
    FillHistory();
    UndoHistoryDialog dialog(history, nullptr);
    // The dialog has already built its rows, so they still list A, B and C as undoable while the
    // manager has just A left.
    history.Undo(); // C and B leave the undo list behind the window's back
    history.Undo();
    journal.clear();
    // Row 0 asks for three undos, but the list runs out after A. The position therefore moves by
    // the one step that applied, to -1 and not to -3.
    List(dialog)->setCurrentRow(0);
    EXPECT_EQ(journal, (QStringList { "undo A" }));
    EXPECT_EQ(dialog.position(), -1) << "the position tells where the project really is";
    journal.clear();
    // Row 3 is position 0, one redo away from -1. B, C and D could be redone as well, but the
    // distance decides how many steps run, so it stops after A.
    List(dialog)->setCurrentRow(3);
    EXPECT_EQ(journal, (QStringList { "redo A" }));
    EXPECT_EQ(dialog.position(), 0);
}

TEST_F(UndoHistoryDialogTest, EveryRejectionReturnsToTheOpeningStateWhileOkKeepsTheChoice)
{
    enum Close
    {
        Ok,
        Cancel,
        Escape,
        TitleBar,
        DoubleClick
    };
    const struct
    {
        Close how;
        int result;
        QStringList undoListAfter; // newest first
    } rows[] = {
        { Ok, QDialog::Accepted, {} },
        { Cancel, QDialog::Rejected, { "C", "B", "A" } },
        { Escape, QDialog::Rejected, { "C", "B", "A" } },
        { TitleBar, QDialog::Rejected, { "C", "B", "A" } },
        { DoubleClick, QDialog::Accepted, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.how));
        // Each round leaves its steps behind; after a rejection A, B and C are still undoable, and
        // a second filling on top of them would give seven names instead of three.
        history.Clear();
        FillHistory();
        UndoHistoryDialog dialog(history, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* list = List(dialog);
        // The double-click round skips the selection, so an empty undo list there can come only
        // from the handling of the double click itself.
        if (row.how != DoubleClick) list->setCurrentRow(0);
        switch (row.how) {
        case Ok:
            Button(dialog, QDialogButtonBox::Ok)->click();
            break;
        case Cancel:
            Button(dialog, QDialogButtonBox::Cancel)->click();
            break;
        case Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case TitleBar:
            // QDialog turns closing a visible window into a rejection, so the title bar has to
            // restore the opening state just as Cancel does.
            dialog.close();
            break;
        case DoubleClick:
            // Emitting the signal directly leaves the current row alone; the handler has to take
            // the position from the item it is given, then accept.
            emit list->itemDoubleClicked(list->item(0));
            break;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), row.result);
        QStringList names;
        // The list is walked from its head, where the newest step sits, so an untouched history
        // reads C, B, A. D is on the redo side and does not appear.
        for (MinNode* node = history.undoList.head; node; node = node->next)
            names << static_cast<UndoNode*>(node)->DisplayName();
        EXPECT_EQ(names, row.undoListAfter);
    }
}

TEST_F(UndoHistoryDialogTest, AnEmptyHistoryShowsOnlyTheCurrentState)
{
    // With no steps, accepting and rejecting must both leave the history alone, so the same checks
    // run for each button.
    for (const auto which : { QDialogButtonBox::Ok, QDialogButtonBox::Cancel }) {
        UndoHistoryDialog dialog(history, nullptr);
        QListWidget* list = List(dialog);
        EXPECT_EQ(Texts(list), QStringList { "Current State" });
        EXPECT_TRUE(list->item(0)->isSelected());
        dialog.show();
        Button(dialog, which)->click();
        EXPECT_FALSE(history.CanUndo());
        EXPECT_FALSE(history.CanRedo());
        // Without this delivery the next check could pass merely because a notification was still
        // queued.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(window.events.isEmpty());
    }
}

TEST_F(UndoHistoryDialogTest, TheWindowsPlaceIsStoredInDevicePixelsAndRestoredOnlyOnAScreen)
{
    QJsonObject state;
    // Logical coordinates are multiplied by the ratio: 100 and 200 become 150 and 300, while 400
    // and 562 become 600 and 843.
    UndoHistoryDialog::storeGeometry(state, QPoint(100, 200), QSize(400, 562), 1.5);
    EXPECT_EQ(state.value(QStringLiteral("UndoHistoryWindowPos")).toArray(), (QJsonArray { 150, 300 }));
    EXPECT_EQ(state.value(QStringLiteral("UndoHistoryWindowSize")).toArray(), (QJsonArray { 600, 843 }));

    // Closing stores the place; the next window opens there.
    {
        // The inner scope destroys this dialog before the next one is built, so the place can
        // reach the second window only through the preferences.
        UndoHistoryDialog dialog(history, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(120, 140);
        dialog.resize(420, 500);
        Button(dialog, QDialogButtonBox::Ok)->click();
    }
    int width = 0, height = 0;
    ASSERT_TRUE(ReadJsonIntPair(prefs.Misc, QLatin1StringView("UndoHistoryWindowSize"), width, height));
    // The stored pair is in device pixels and is compared with a logical size, so this equality
    // relies on a device pixel ratio of 1.
    EXPECT_EQ(QSize(width, height), QSize(420, 500));
    {
        UndoHistoryDialog dialog(history, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.size(), QSize(420, 500));
        EXPECT_EQ(dialog.pos(), QPoint(120, 140));
    }
    // A place outside every screen is ignored: the window keeps its own size.
    WriteJsonIntPair(prefs.Misc, QLatin1StringView("UndoHistoryWindowPos"), -90000, -90000);
    // Only the position was overwritten; the stored size is still 420 by 500. Getting 400 by 562
    // shows that an unreachable position discards the stored size too.
    UndoHistoryDialog dialog(history, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(400, 562));
}

TEST_F(UndoHistoryDialogTest, HoldingShiftOpensTheWindowAtItsDefaultPlace)
{
    // Both values are valid and on a screen, so Shift is the only reason for the first dialog not
    // to use them.
    WriteJsonIntPair(prefs.Misc, QLatin1StringView("UndoHistoryWindowPos"), 120, 140);
    WriteJsonIntPair(prefs.Misc, QLatin1StringView("UndoHistoryWindowSize"), 420, 500);
    // Shift goes down through the window system, as the user presses it.
    QWindow keyboard;
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    // The key is pressed without a release, which keeps Shift down while the dialog below is built
    // and shown.
    QTest::keyPress(&keyboard, Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    {
        UndoHistoryDialog dialog(history, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.size(), QSize(400, 562));
        EXPECT_NE(dialog.pos(), QPoint(120, 140));
    }
    // Shift must be up before the next dialog is created, or that one would open at the default
    // place as well.
    QTest::keyRelease(&keyboard, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    // Without Shift the stored place holds again.
    UndoHistoryDialog dialog(history, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(420, 500));
}
