/*
 * Drives the operations list through its clipboard calls and context menu, and checks the
 * registry, the undo stack, the clipboard and the host afterwards. The fixture replaces the view's
 * runMenu, so a test picks an entry by its text and the real action triggers without a menu on
 * screen. Tests fill the registry, call reload() so the view has the rows, and then select by row
 * number. Copied operations travel as a JSON array in which a chain member names its primary by
 * array position. The system clipboard and the list of open libraries are shared by the whole
 * process, so the fixture clears the one and saves and restores the other.
 */
#include "OperationsExportTestSupport.h"

#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui_OperationsExport.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>

namespace {

// The operations list with the system clipboard cleared before and after,
// and the context menu answered by choose (which sees the built menu).
class ClipboardTest : public OperationsExportTest
{
protected:
    void SetUp() override
    {
        OperationsExportTest::SetUp();
        QGuiApplication::clipboard()->clear();
        savedLibraries = openOperationsLibraries;
        // With no library open, "Save to Library" starts out disabled; tests that need libraries
        // fill this list themselves.
        openOperationsLibraries.clear();
        // The texts are recorded before choose runs, so they show the menu as it was built.
        // Without a choose function the result is null, like a menu the user dismissed.
        view->runMenu = [this](QMenu& menu, const QPoint&) -> QAction* {
            ++menus;
            menuTexts = texts(menu);
            QAction* chosen = choose ? choose(menu) : nullptr;
            // As a shown menu does, the chosen entry triggers.
            if (chosen) chosen->trigger();
            return chosen;
        };
    }
    void TearDown() override
    {
        openOperationsLibraries = savedLibraries;
        QGuiApplication::clipboard()->clear();
        OperationsExportTest::TearDown();
    }

    // Separators become "--", so a test can compare entries and grouping in one list.
    static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        for (QAction* a : menu.actions())
            out.append(a->isSeparator() ? "--" : a->text());
        return out;
    }
    // Gives the first entry with exactly this text, or null. Tests that use the result directly
    // rely on the entry being there.
    static QAction* entry(const QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Opens the context menu and chooses the entry of this text.
    void chooseFromMenu(const QString& text)
    {
        choose = [text](QMenu& menu) { return entry(menu, text); };
        view->on_tvOperations_customContextMenuRequested(QPoint(5, 5));
        // Reset so that a later menu in the same test is dismissed unless the test chooses again.
        // A text that is not in the menu triggers nothing.
        choose = nullptr;
    }
    // Builds the menu without running it, and the caller owns it. In entry(*menuFor(...),
    // ...)->isEnabled() the temporary menu lives until the end of the full expression; keep it in
    // a variable to use its entries longer.
    std::unique_ptr<QMenu> menuFor(const QList<int>& rows)
    {
        selectRows(rows);
        return std::unique_ptr<QMenu>(view->BuildContextMenu());
    }

    // Gives an empty array for a missing format and for bytes that do not parse, so tests check
    // the size before they index.
    QJsonArray clipboardArray() const
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat("Quenmark/operationList")) return {};
        return QJsonDocument::fromJson(data->data("Quenmark/operationList")).array();
    }
    void setClipboard(const QByteArray& bytes) const
    {
        auto* data = new QMimeData;
        data->setData("Quenmark/operationList", bytes);
        // The clipboard takes ownership of the data, which is why it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    // Lists the members linked to op, without op itself.
    static QStringList chainNames(CutSetting* op)
    {
        QStringList out;
        for (CutSetting* member : op->LinkedOperations())
            out.append(member->name);
        return out;
    }

    // Receives the built menu and returns the entry to trigger, which may sit in a submenu. Empty
    // means the menu is dismissed.
    std::function<QAction*(QMenu&)> choose;
    QStringList menuTexts;
    // Counts the menus run; it stays 0 when the view decides to show none.
    int menus = 0;

private:
    QList<std::shared_ptr<OperationsLibraryFile>> savedLibraries;
};

} // namespace

TEST_F(ClipboardTest, AMemberIsCopiedAfterItsPrimaryAndPastedAsOneChain)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    Cut_RestPocket* rest = linkRestPocket(pocket, "Rest");
    addOperation<Cut_Profile>("Edge");
    // Gives the pocket a shape, so that the missing "shapes" key in the copy and the shapeless
    // pasted pocket prove something.
    registry.AssignShape(addRect(0, 0, 5, 5), pocket);
    reload();

    // The member alone: the menu's Copy is off, the key's copy works.
    EXPECT_FALSE(entry(*menuFor({ 1 }), "Copy")->isEnabled());
    view->CopySelectedOperations();
    const QJsonArray copied = clipboardArray();
    // One row was selected but two operations are copied: the primary is pulled in because the
    // member's link needs it.
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].toObject().value("name").toString(), "Pocket");
    EXPECT_FALSE(copied[0].toObject().contains("linkedTo"));
    EXPECT_FALSE(copied[0].toObject().contains("shapes"));
    EXPECT_EQ(copied[1].toObject().value("name").toString(), "Rest");
    // The link is a position in the copied array, not in the registry; 0 is the pocket just
    // before.
    EXPECT_EQ(copied[1].toObject().value("linkedTo"), QJsonValue(0));
    EXPECT_EQ(copied[1].toObject().value("type").toString(), rest->TypeKey());

    view->PasteOperationsFromClipboard();
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(newestStep()->DisplayName(), "Paste operations");
    ASSERT_EQ(registry.Cuts().size(), 5);
    // Pasted operations are appended, so behind the three originals the new chain has positions 3
    // and 4.
    CutSetting* newPocket = registry.Cuts()[3];
    CutSetting* newRest = registry.Cuts()[4];
    EXPECT_EQ(newPocket->name, "Pocket");
    // The link is resolved within the pasted set: the new member belongs to the new pocket, not to
    // the one it was copied from.
    EXPECT_EQ(newRest->LinkPrimary(), newPocket);
    EXPECT_TRUE(newPocket->isLinkPrimary);
    EXPECT_TRUE(registry.ShapesOf(newPocket).isEmpty());
    EXPECT_EQ(chainNames(pocket), QStringList({ "Rest" })); // the originals untouched

    // One undo takes back both operations, in the registry and in the shown rows.
    UndoManager::Instance().Undo();
    EXPECT_EQ(registry.Cuts().size(), 3);
    EXPECT_EQ(rowNames().size(), 3);
}

TEST_F(ClipboardTest, APrimaryWithTwoMembersComesFirstWhateverTheSelectionOrder)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    linkRestPocket(pocket, "Rest 1");
    linkRestPocket(pocket, "Rest 2");
    reload();
    // A newly linked member goes directly behind its primary, so "Rest 2" stands before "Rest 1".
    ASSERT_EQ(rowNames(), QStringList({ "Pocket", "Rest 2", "Rest 1" }));
    selectRows({ 2, 1, 0 });
    EXPECT_TRUE(entry(*menuFor({ 2, 1, 0 }), "Copy")->isEnabled());
    view->CopySelectedOperations();
    const QJsonArray copied = clipboardArray();
    ASSERT_EQ(copied.size(), 3);
    EXPECT_EQ(copied[0].toObject().value("name").toString(), "Pocket");
    EXPECT_EQ(copied[1].toObject().value("linkedTo"), QJsonValue(0));
    EXPECT_EQ(copied[2].toObject().value("linkedTo"), QJsonValue(0));

    view->PasteOperationsFromClipboard();
    ASSERT_EQ(registry.Cuts().size(), 6);
    CutSetting* newPrimary = nullptr;
    // Skips the three originals, which have the same names as the copies.
    for (CutSetting* op : registry.Cuts().mid(3))
        if (op->name == "Pocket") newPrimary = op;
    ASSERT_TRUE(newPrimary);
    EXPECT_EQ(newPrimary->LinkedOperations().size(), 2);
    // One undo entry holds a step for each of the three pasted operations.
    EXPECT_EQ(stepsInNewest(), 3);
}

TEST_F(ClipboardTest, BadLinksAndUnknownKindsPasteUnlinked)
{
    // Rest pockets, each naming the pocket at position 0 or a bad position.
    Cut_Pocket pocketModel;
    pocketModel.name = "First";
    Cut_RestPocket model;
    const QJsonObject rest = model.ToJson(false);
    // An undefined link leaves the "linkedTo" key out, which differs from writing a bad value.
    const auto with = [&rest](const char* name, const QJsonValue& link) {
        QJsonObject o = rest;
        o.insert("name", name);
        if (!link.isUndefined()) o.insert("linkedTo", link);
        return o;
    };
    QJsonObject unknown = with("Unknown", QJsonValue::Undefined);
    unknown.insert("type", "NoSuchKind");
    // Links count positions in this array, including entries that give no operation. Self, at
    // position 1, names itself. Later and ToUnknown both name position 5, the entry that is not an
    // object. Text has the right digit, but as a string. Good alone names an earlier, usable entry
    // by number.
    const QJsonArray array { pocketModel.ToJson(false), with("Self", 1), with("Later", 5),
        with("Negative", -1), with("Text", "0"), "not an object", unknown, with("ToUnknown", 5),
        with("Good", 0) };
    setClipboard(QJsonDocument(array).toJson(QJsonDocument::Compact));
    view->PasteOperationsFromClipboard();
    QStringList linked;
    for (CutSetting* op : registry.Cuts())
        if (op->LinkPrimary() && op->LinkPrimary() != op) linked.append(op->name);
    // The two unusable entries are dropped without stopping the paste. Good moves up behind its
    // primary First, and the others keep their array order.
    EXPECT_EQ(
        registryNames(), QStringList({ "First", "Good", "Self", "Later", "Negative", "Text", "ToUnknown" }));
    EXPECT_EQ(linked, QStringList({ "Good" }));
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(ClipboardTest, PastingNothingChangesNothing)
{
    // The message appears in the status bar of the main window around the view, so the view is
    // docked into one here.
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    OperationsView* docked = view.get();
    window.addDockWidget(Qt::LeftDockWidgetArea, docked);
    QStatusBar* bar = window.statusBar();
    QElapsedTimer shown;
    // Started before the paste, so the elapsed time is never less than the age of the message.
    shown.start();
    view->PasteOperationsFromClipboard();
    EXPECT_EQ(bar->currentMessage(), "No operations on the clipboard to paste");
    // It stays for its three seconds (a coarse timer may end 5% early), then
    // goes; a loaded machine may be late.
    QTest::qWait(2000);
    // On a slow machine the wait can overrun the point where the message may go; its presence is
    // then not checked.
    if (shown.elapsed() < 2800) {
        EXPECT_EQ(bar->currentMessage(), "No operations on the clipboard to paste");
    }
    // Polls for the message to go and gives up after 15 seconds, so a message that stays fails the
    // test instead of hanging it.
    while (!bar->currentMessage().isEmpty() && shown.elapsed() < 15000)
        QTest::qWait(50);
    EXPECT_EQ(bar->currentMessage(), "");
    EXPECT_GE(shown.elapsed(), 2800);

    // All three carry the right format name, so they get past the format check and test the
    // content: an object, an empty array and no JSON at all.
    for (const QByteArray& bytes : { QByteArray("{}"), QByteArray("[]"), QByteArray("not json") }) {
        setClipboard(bytes);
        view->PasteOperationsFromClipboard();
    }
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(registry.Cuts().isEmpty());
    // The window destroys its children when the test ends, and the fixture still holds the view.
    // removeDockWidget alone keeps the window as parent, so the parent is cleared too.
    window.removeDockWidget(docked);
    docked->setParent(nullptr);
}

TEST_F(ClipboardTest, CutTakesWholeChainsOnly)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    linkRestPocket(pocket, "Rest");
    addOperation<Cut_Profile>("Edge");
    reload();
    // A primary without its member can be copied but not cut, since cutting would leave the member
    // behind. A member alone can be cut, but the menu does not copy it. The whole chain and the
    // unlinked operation allow both.
    const struct
    {
        QList<int> rows;
        bool cut, copy;
    } cases[] = { { { 0 }, false, true }, { { 1 }, true, false }, { { 0, 1 }, true, true },
        { { 2 }, true, true }, { {}, false, false } };
    for (const auto& c : cases) {
        const auto menu = menuFor(c.rows);
        EXPECT_EQ(entry(*menu, "Cut")->isEnabled(), c.cut) << c.rows.size();
        EXPECT_EQ(entry(*menu, "Copy")->isEnabled(), c.copy) << c.rows.size();
        // SetUp cleared the clipboard, so Paste is off whatever is selected.
        EXPECT_FALSE(entry(*menu, "Paste")->isEnabled());
    }
    selectRows({ 0, 1 });
    chooseFromMenu("Cut");
    EXPECT_EQ(registryNames(), QStringList({ "Edge" }));
    EXPECT_EQ(clipboardArray().size(), 2);
    EXPECT_TRUE(entry(*menuFor({ 0 }), "Paste")->isEnabled());
    chooseFromMenu("Paste");
    // The pasted chain lands behind Edge, although it stood before it when it was cut.
    EXPECT_EQ(registryNames(), QStringList({ "Edge", "Pocket", "Rest" }));
}

TEST_F(ClipboardTest, TheMenuFollowsTheSelectionAndTheProject)
{
    // No operations and nothing to paste: no menu.
    view->on_tvOperations_customContextMenuRequested(QPoint(5, 5));
    // The request returned before it reached runMenu.
    EXPECT_EQ(menus, 0);

    addOperation<Cut_Profile>("Only");
    reload();
    selectRows({ 0 });
    view->on_tvOperations_customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(menuTexts,
        QStringList({ "Cut", "Copy", "Paste", "--", "Assign Selected Shapes to Operation",
            "Add Selected Shapes to Operation", "Remove Selected Shapes from Operation",
            "Select the Shapes Assigned to This Operation", "--", "Disable Operation",
            "Enable *Only* This Operation", "--", "Enable All Operations", "Disable All Operations", "--",
            "Set Tool", "--", "Export Operations", "--", "Export Operations With Same Tool to G-code", "--",
            "Save to Library" }));

    addOperation<Cut_Profile>("Second")->doOutput = false;
    reload();
    // The menu holds the view's own actions, so they can be compared by pointer. Row 1 has its
    // output off and so offers enabling.
    EXPECT_TRUE(menuFor({ 1 })->actions().contains(view->ui->actionEnable_operation));
    EXPECT_TRUE(menuFor({ 1 })->actions().contains(view->ui->actionExport_operation_GCode));
    // The single export is for one operation and is missing when two are selected.
    EXPECT_FALSE(menuFor({ 0, 1 })->actions().contains(view->ui->actionExport_operation_GCode));
    // Skips Cut, Copy, Paste and their separator. With no selection, the entries for a selected
    // operation are gone and those for the list remain.
    EXPECT_EQ(texts(*menuFor({})).mid(4),
        QStringList({ "Enable All Operations", "Disable All Operations", "--", "Export Operations", "--",
            "Save to Library" }));
}

TEST_F(ClipboardTest, OutputFlagsChangeInOneUndoStep)
{
    addOperation<Cut_Profile>("A");
    addOperation<Cut_Profile>("B");
    addOperation<Cut_Profile>("C");
    reload();
    selectRows({ 1 });
    chooseFromMenu("Enable *Only* This Operation");
    EXPECT_EQ(outputFlags(), QList<bool>({ false, true, false }));
    EXPECT_EQ(undoCount(), 1);
    // B was already on, so just A and C needed a step.
    EXPECT_EQ(stepsInNewest(), 2);
    // Row 1 is still selected from before, so this turns off B.
    chooseFromMenu("Disable Operation");
    EXPECT_EQ(outputFlags(), QList<bool>({ false, false, false }));
    chooseFromMenu("Enable All Operations");
    EXPECT_EQ(outputFlags(), QList<bool>({ true, true, true }));
    EXPECT_EQ(undoCount(), 3);
    // Nothing to change leaves no step.
    chooseFromMenu("Enable All Operations");
    EXPECT_EQ(undoCount(), 3);
    UndoManager::Instance().Undo();
    UndoManager::Instance().Undo();
    // The first undo reverts enabling all and the second brings B back on.
    EXPECT_EQ(outputFlags(), QList<bool>({ false, true, false }));
}

TEST_F(ClipboardTest, SameToolExportsSaveTheRunFromTheOperation)
{
    addOperationWithTool("A", "T1");
    addOperationWithTool("B", "T1");
    addOperationWithTool("C", "T2");
    addOperationWithTool("D", "T1");
    registry.Cuts()[1]->doOutput = false;
    reload();
    host.jobs = true;
    QStringList saved;
    // Runs while the export is under way, so it sees the output flags as set for that job and not
    // the user's own.
    host.onJob = [this, &saved](int mode) {
        EXPECT_EQ(mode, 3);
        QStringList on;
        for (CutSetting* op : registry.Cuts())
            if (op->doOutput) on.append(op->name);
        saved.append(on.join(","));
    };
    const QList<bool> flags = outputFlags();
    // Row 1 has its output off and is covered by the single export below.
    for (int row : { 0, 2, 3 }) {
        selectRows({ row });
        chooseFromMenu("Export Operations With Same Tool to G-code");
    }
    // The run goes from the chosen operation to the next change of tool. A takes B along although
    // B is off, and D stays out because C lies between them.
    EXPECT_EQ(saved, QStringList({ "A,B", "C", "D" }));
    selectRows({ 1 });
    chooseFromMenu("Export Operation G-code");
    EXPECT_EQ(saved.last(), "B");
    // The flags are changed just for the job: afterwards they are as before, and nothing is left
    // to undo.
    EXPECT_EQ(outputFlags(), flags);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(ClipboardTest, SetToolGivesEverySelectedOperationTheChosenTool)
{
    addOperation<Cut_Profile>("A");
    addOperation<Cut_Pocket>("B");
    addOperation<Cut_Profile>("C");
    reload();
    QList<ToolPickRequest> requests;
    ToolPickResult answer;
    // Captures answer by reference, so changing it between two menu choices changes what the next
    // pick returns.
    view->pickTool = [&](QWidget*, const ToolPickRequest& request) {
        requests.append(request);
        return answer;
    };
    answer.accepted = true;
    answer.outsideLibrary = true;
    answer.tool.name = ""; // a tool without a name is no choice
    selectRows({ 0, 1 });
    chooseFromMenu("Set Tool");
    EXPECT_EQ(undoCount(), 0);
    // The selection is cleared even when no tool was taken, which is why the rows are selected
    // again below.
    EXPECT_TRUE(view->ui->tvOperations->selectedItems().isEmpty());

    answer.tool.name = "Chosen";
    selectRows({ 0, 1 });
    chooseFromMenu("Set Tool");
    ASSERT_EQ(requests.size(), 2);
    // A tool must suit every selected operation, so the request combines the kinds excluded for
    // profiles with those excluded for pockets.
    EXPECT_EQ(requests[1].excludedKinds,
        quint32(
            ExcludedToolKindsForOperation(OpType_Profile) | ExcludedToolKindsForOperation(OpType_Pocket)));
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(registry.Cuts()[0]->ToolDef.name, "Chosen");
    EXPECT_EQ(registry.Cuts()[1]->ToolDef.name, "Chosen");
    EXPECT_NE(registry.Cuts()[2]->ToolDef.name, "Chosen");
    EXPECT_TRUE(view->ui->tvOperations->selectedItems().isEmpty());
    UndoManager::Instance().Undo();
    EXPECT_NE(registry.Cuts()[0]->ToolDef.name, "Chosen");
}

TEST_F(ClipboardTest, ExportOperationsRunsTheExportDialogOverTheHostsJob)
{
    addOperationWithTool("A", "T1");
    reload();
    int dialogs = 0;
    // Passes the host's job to the fake runner, which writes one line with the name of each
    // operation that is on.
    host.sinkRunner = [this](JobSink& sink) { return runner(sink); };
    answer = [&](QDialog& dialog) {
        auto* exportDialog = dynamic_cast<OperationsExportDialog*>(&dialog);
        EXPECT_TRUE(exportDialog);
        // A failed EXPECT does not stop, and ASSERT cannot be used in a lambda that returns a
        // value, so the null case leaves here.
        if (!exportDialog) return int(QDialog::Rejected);
        ++dialogs;
        exportDialog->panel()->ui->lePath->setText(output.path());
        exportDialog->panel()->ui->leFormatString->setText("{op name}.nc");
        // click() runs the save before it returns, so result() already holds the outcome.
        exportDialog->panel()->ui->pbSave->click();
        return exportDialog->result();
    };
    selectRows({ 0 });
    chooseFromMenu("Export Operations");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(readAll(outPath("A.nc")), "A\n");
    EXPECT_EQ(host.statusMessages,
        QStringList { "G-code written to " + QDir::toNativeSeparators(outPath("A.nc")) });
}

TEST_F(ClipboardTest, SaveToLibraryOffersTheOpenLibraries)
{
    auto* op = addOperation<Cut_Profile>("A");
    reload();
    selectRows({ 0 });
    EXPECT_FALSE(entry(*menuFor({ 0 }), "Save to Library")->isEnabled());

    const auto library = [](const char* name, bool exists) {
        auto file = std::make_shared<OperationsLibraryFile>();
        file->name = name;
        file->exists = exists;
        return file;
    };
    openOperationsLibraries = { library("First", true) };
    // With one library open the entry itself saves, without a submenu; the 0 below is that
    // library's position.
    chooseFromMenu("Save to Library");
    ASSERT_EQ(host.librarySaves.size(), 1);
    EXPECT_EQ(host.librarySaves[0], qMakePair(static_cast<CutSetting*>(op), 0));

    openOperationsLibraries = { library("First", true), library("Gone", false), library("Third", true) };
    // The target is in a submenu, which chooseFromMenu does not search, so choose is set directly.
    choose = [](QMenu& menu) -> QAction* {
        QMenu* sub = entry(menu, "Save to Library")->menu();
        EXPECT_TRUE(sub);
        if (!sub) return nullptr;
        EXPECT_EQ(texts(*sub), QStringList({ "First", "Third" }));
        return entry(*sub, "Third");
    };
    view->on_tvOperations_customContextMenuRequested(QPoint(5, 5));
    ASSERT_EQ(host.librarySaves.size(), 2);
    // The number is the position in openOperationsLibraries. Third is second in the submenu
    // because Gone is not offered, yet it is saved as 2.
    EXPECT_EQ(host.librarySaves[1].second, 2);
    // The first half checks that the entry exists before the second half uses it. With nothing
    // selected it is shown but disabled.
    EXPECT_TRUE(
        entry(*menuFor({}), "Save to Library") && !entry(*menuFor({}), "Save to Library")->isEnabled());
}
