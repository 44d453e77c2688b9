// The operations list's clipboard (copy, cut, paste of operations with their
// links) and its context menu with the helpers behind its entries.

#include "ui/operations/widgets/OperationsView.h"

#include "ui_OperationsView.h"

#include "cnc/CutSetting.h"
#include "cnc/Cut_Cnc.h"
#include "cnc/cncToolLibrary.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "cnc/undo/UndoAddLinkedCutOperation.h"
#include "cnc/undo/UndoChangeCutSetting_cnc.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "ui/operations/OperationsViewHost.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>

namespace {

// The registry may be null, so the callers below test it before they read the list of operations.
CutRegistry* Registry()
{
    return theApp.cutRegistry;
}

// An operation counts as linked when it has a neighbour on either side. The code below asks for
// LinkPrimary() only when this is true, and still tests the result, because a chain can lack a
// primary.
bool IsLinked(const CutSetting* op)
{
    return op->frontLink || op->backLink;
}

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

// Looks at the format only and does not parse the data, so Paste can be enabled for a payload that
// PasteOperationsFromClipboard then turns down.
bool ClipboardHasOperations()
{
    const QMimeData* data = Clipboard()->mimeData();
    return data && data->hasFormat(OperationsView::ClipboardMimeType());
}

} // namespace

namespace {

// The list's Copy, Cut and Paste keys while the tree or a child of it has
// the focus. The window's Edit actions carry the same keys for the design's
// shapes; a shortcut of the tree beside them would make each key ambiguous
// whenever shapes are selected, and Qt would run neither. Claimed before
// the shortcuts are looked at, the key comes to the tree as a key press.
class ClipboardKeys : public QObject
{
public:
    // The view is the parent, so the filter lives as long as the view does and needs no owner of
    // its own.
    ClipboardKeys(OperationsView& view, QObject* tree)
        : QObject(&view)
        , view(view)
    {
        tree->installEventFilter(this);
    }

protected:
    // One key stroke arrives twice. Accepting the ShortcutOverride makes Qt deliver the key as a
    // KeyPress instead of matching shortcuts, and the KeyPress then runs the slot. Running it for
    // both events would paste twice. Returning true keeps the tree from handling the key itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        // The cast holds because both event types let through above are carried by a QKeyEvent.
        void (OperationsView::*slot)() = SlotOf(static_cast<QKeyEvent*>(event));
        if (!slot) return false;
        event->accept();
        if (type == QEvent::KeyPress) (view.*slot)();
        return true;
    }

private:
    // Returns the method for a key, or null for a key that is none of the three.
    // QKeyEvent::matches() compares with the platform's own bindings, so alternative keys for the
    // same command work as well.
    static void (OperationsView::*SlotOf(const QKeyEvent* key))()
    {
        if (key->matches(QKeySequence::Copy)) return &OperationsView::CopySelectedOperations;
        if (key->matches(QKeySequence::Cut)) return &OperationsView::CutSelectedOperations;
        if (key->matches(QKeySequence::Paste)) return &OperationsView::PasteOperationsFromClipboard;
        return nullptr;
    }

    OperationsView& view;
};

} // namespace

// Needs the widgets of ui, so it has to run after they are created. runMenu and pickTool are
// replaceable hooks, and their callers test them for being empty before the call.
void OperationsView::SetupClipboard()
{
    // exec() blocks until the menu closes and returns the chosen action, or null when the menu is
    // dismissed.
    runMenu = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    pickTool = PickToolFromLibrary;
    new ClipboardKeys(*this, ui->tvOperations);
}

// Walks the top-level rows and leaves out those without an operation, so the result can be shorter
// than the tree's selectedItems(). The static_cast relies on each top-level row being a
// CutSettingTreeItem.
QList<CutSetting*> OperationsView::SelectedOperations() const
{
    // In list order, whatever order the rows were selected in.
    QList<CutSetting*> selected;
    QTreeWidget* tree = ui->tvOperations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        auto* item = static_cast<CutSettingTreeItem*>(tree->topLevelItem(i));
        if (item->isSelected() && item->operation) selected.append(item->operation);
    }
    return selected;
}

// Works in two passes: the first fixes the order of the operations, the second writes them and
// uses that order for the link positions. With member M in row 0 and its primary P in row 1 both
// selected, the order becomes P, M and M is written with linkedTo 0. An empty selection leaves the
// clipboard as it was.
void OperationsView::CopySelectedOperations()
{
    const QList<CutSetting*> selected = SelectedOperations();
    if (selected.isEmpty()) return;
    // A member travels with its chain's primary, written before it, so that
    // a paste can rebuild the chain from earlier positions only. A chain
    // without a primary is copied as unlinked operations.
    QList<CutSetting*> collected;
    for (CutSetting* op : selected) {
        if (IsLinked(op))
            if (CutSetting* primary = op->LinkPrimary(); primary && !collected.contains(primary))
                collected.append(primary);
        // A primary may already have been added, either just above or by one of its members, and a
        // second entry would paste it twice.
        if (!collected.contains(op)) collected.append(op);
    }
    QJsonArray array;
    for (CutSetting* op : std::as_const(collected)) {
        QJsonObject object = op->ToJson(false);
        // The first pass collected the primary of each linked operation, so indexOf() finds it
        // here. The primary itself and unlinked operations get no linkedTo.
        CutSetting* primary = IsLinked(op) ? op->LinkPrimary() : nullptr;
        if (primary && primary != op)
            object.insert(QStringLiteral("linkedTo"), int(collected.indexOf(primary)));
        array.append(object);
    }
    if (array.isEmpty()) return;
    // setMimeData() hands the object over to the clipboard, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setData(ClipboardMimeType(), QJsonDocument(array).toJson(QJsonDocument::Compact));
    Clipboard()->clear();
    Clipboard()->setMimeData(data);
}

// The copy has to come first, because it writes out the selected operations while they still
// exist.
void OperationsView::CutSelectedOperations()
{
    if (ui->tvOperations->selectedItems().isEmpty()) return;
    CopySelectedOperations();
    on_pbDelete_clicked();
}

// Rebuilds the operations in the order they were written, which is why a primary has to stand
// before its members. Everything that can end the paste early is tested before the undo group
// opens, so BeginGroup() and EndGroup() stay paired.
void OperationsView::PasteOperationsFromClipboard()
{
    const QMimeData* data = Clipboard()->mimeData();
    if (!data || !data->hasFormat(ClipboardMimeType())) {
        // The explicit this-> is needed because the new variable window already hides the method
        // of that name in its own initialiser. The search is limited to direct children so that a
        // status bar nested deeper in the window is not picked.
        if (auto* window = qobject_cast<QMainWindow*>(this->window()))
            if (auto* bar = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
                bar->showMessage(tr("No operations on the clipboard to paste"), 3000);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(data->data(ClipboardMimeType()));
    // Data that does not parse gives a null document, which is not an array, so it ends here
    // without a message.
    if (!document.isArray() || document.array().isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    history.SetGroupName(tr("Paste operations"));
    QList<CutSetting*> created;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject()) continue;
        const QJsonObject object = element.toObject();
        CutSetting* op = CutSetting::CreateFromJson(object);
        // A failed creation is recorded as null too, so that the operations after it keep their
        // positions. A member pointing at that null is added unlinked.
        created.append(op);
        if (!op) continue;
        // Only an earlier, pasted operation can be the primary; anything
        // else (itself, later, negative, not a number) adds it unlinked.
        const int position = int(created.size()) - 1;
        // toInt(-1) turns a text or a fraction into -1, which the range test below refuses.
        const int target = object.contains(QStringLiteral("linkedTo"))
            ? object.value(QStringLiteral("linkedTo")).toInt(-1)
            : -1;
        // The range is tested before created[target] is read, and the order of the conditions
        // matters for that. For P, M with linkedTo 0 and Q with linkedTo 5, M is at position 1 and
        // joins P, while Q is at position 2 and is added unlinked because 5 is not below 2.
        if (target >= 0 && target < position && created[target])
            history.Push(new UndoAddLinkedCutOperation(op, created[target], true, {}));
        else
            history.Push(new UndoAddCutOperation(op, {}, -1));
    }
    history.EndGroup();
}

// Gives each operation the flag enable, except the one passed in, which gets the opposite. So
// (false, B) leaves only B enabled, and a null operation matches nothing and gives all of them the
// same flag.
void OperationsView::SetOutputFlags(bool enable, CutSetting* operation)
{
    CutRegistry* registry = Registry();
    if (!registry || registry->Cuts().isEmpty()) return;
    UndoManager& history = UndoManager::Instance();
    history.BeginGroup();
    for (CutSetting* op : registry->Cuts()) {
        const bool wanted = op == operation ? !enable : enable;
        // Only operations whose flag really changes get an undo entry.
        if (op->doOutput != wanted)
            history.Push(new UndoChangeCutSetting_cnc(op, UndoChangeCutSetting_cnc::Output, wanted));
    }
    history.EndGroup();
}

// Collects the run of neighbours in registry order that begins at the operation and ends before
// the first different tool. With tools A, A, B, A and the first operation given, the first two are
// exported and the fourth is not. An operation that is not in the registry gives an empty run and
// no export.
void OperationsView::ExportSameToolRun(CutSetting* operation)
{
    CutRegistry* registry = Registry();
    if (!operation || !registry) return;
    // The hashes stand in for comparing whole tools, so each one is brought up to date before it
    // is read.
    operation->ToolDef.UpdateHash();
    const QByteArray hash = operation->ToolDef.hash;
    QList<CutSetting*> run;
    bool started = false;
    for (CutSetting* op : registry->Cuts()) {
        if (op == operation) started = true;
        if (!started) continue;
        op->ToolDef.UpdateHash();
        if (op->ToolDef.hash != hash) break;
        run.append(op);
    }
    if (!run.isEmpty()) SaveGCodeForOperations(run);
}

// Picks one tool for the whole selection and applies it as a single undo entry. The selection is
// cleared at the end even when the dialog was cancelled.
void OperationsView::SetToolForSelectedOperations()
{
    CutRegistry* registry = Registry();
    const QList<CutSetting*> selected = SelectedOperations();
    if (!registry || registry->Cuts().isEmpty() || selected.isEmpty()) return;
    ToolPickRequest request;
    // The excluded kinds of the selected operations are joined bit by bit, so a kind that one of
    // them cannot use is left out for the whole selection. Masks 0011 and 0100 give 0111.
    for (const CutSetting* op : selected)
        request.excludedKinds |= quint32(ExcludedToolKindsForOperation(op->GetType()));
    const ToolPickResult result = pickTool ? pickTool(this, request) : ToolPickResult();
    cncToolDef tool = result.tool;
    // For a library tool the definition is fetched by category and guid rather than taken from the
    // result. A failed lookup resets the tool, so that nothing half filled reaches the operations.
    if (result.accepted && !result.outsideLibrary) {
        QString category = result.category;
        if (!cncToolLibrary::App().FindTool(category, result.guid, tool)) tool = cncToolDef();
    }
    if (result.accepted && !tool.name.isEmpty()) {
        QList<Cut_Cnc*> operations;
        for (CutSetting* op : selected)
            if (auto* cnc = dynamic_cast<Cut_Cnc*>(op)) operations.append(cnc);
        if (!operations.isEmpty()) {
            UndoManager::Instance().Push(
                new UndoChangeCutSetting_cnc(operations, UndoChangeCutSetting_cnc::Tool, tool));
            UpdateColumns();
            // The selection itself has not changed, so its handler is called by hand to refresh
            // what depends on the tool. It has to run before the selection is cleared below.
            on_tvOperations_itemSelectionChanged();
        }
    }
    ui->tvOperations->clearSelection();
}

void OperationsView::RunOperationsExport()
{
    OperationsViewHost* host = m_host;
    // The lambda captures the host pointer and not the view. Without a host the job reports
    // failure.
    OperationsExportDialog dialog([host](JobSink& sink) { return host && host->runJobToSink(sink); }, this);
    if (RunDialog(dialog) == QDialog::Accepted && host)
        host->showStatusMessage(dialog.panel()->exportSummary());
}

// The caller deletes the returned menu. Cut, Copy and Paste are connected to their slots here. The
// entries taken from ui stay owned by the form, outlive the menu and are told apart by pointer in
// the request handler.
QMenu* OperationsView::BuildContextMenu()
{
    const QList<CutSetting*> selected = SelectedOperations();
    const int n = int(ui->tvOperations->selectedItems().size());
    CutSetting* op = FirstSelectedOperation();
    const int operations = Registry() ? int(Registry()->Cuts().size()) : 0;

    // A primary goes only with all of its chain, and a member is copied from
    // the menu only with its primary, so that a paste rebuilds whole chains.
    bool cuttable = n >= 1;
    bool copyable = n >= 1;
    // Take a chain P, M1, M2. Selecting P and M1 can be copied but not cut, because M2 would stay
    // behind. Selecting M1 alone can be cut but not copied from the menu, because P is not
    // selected.
    for (CutSetting* s : selected) {
        CutSetting* primary = IsLinked(s) ? s->LinkPrimary() : nullptr;
        if (primary == s)
            for (CutSetting* member : s->LinkedOperations())
                if (!selected.contains(member)) cuttable = false;
        if (primary && !selected.contains(primary)) copyable = false;
    }

    const Ui::OperationsView& f = *ui;
    auto* menu = new QMenu(this);
    QAction* cut = menu->addAction(tr("Cut"), this, &OperationsView::CutSelectedOperations);
    // The shortcut shows the key beside the entry. While the list has the focus, the key itself is
    // handled by ClipboardKeys.
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(cuttable);
    QAction* copy = menu->addAction(tr("Copy"), this, &OperationsView::CopySelectedOperations);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(copyable);
    QAction* paste = menu->addAction(tr("Paste"), this, &OperationsView::PasteOperationsFromClipboard);
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(ClipboardHasOperations());
    menu->addSeparator();
    if (op && n == 1) {
        menu->addActions({ f.actionAssign_selected_shapes_to_Operation,
            f.actionAdd_selected_shapes_to_Operation, f.actionRemove_selected_shapes_from_Operation,
            f.actionSelect_the_shapes_assigned_to_this_operation });
        menu->addSeparator();
        // Just one of the two is offered, the one that changes the present state.
        menu->addAction(op->doOutput ? f.actionDisable_operation : f.actionEnable_operation);
        menu->addAction(f.actionEnable_only_this_operation);
        menu->addSeparator();
    }
    menu->addActions({ f.actionEnable_all_operations, f.actionDisable_all_operations });
    if (op) {
        menu->addSeparator();
        menu->addAction(f.actionSet_Tool_For_Selected_Operations);
        menu->addSeparator();
        menu->addAction(f.actionExport_operations);
        menu->addSeparator();
        if (operations > 1 && n == 1) menu->addAction(f.actionExport_operation_GCode);
        menu->addAction(f.actionExport_operations_with_same_tool_to_GCode);
    } else {
        menu->addSeparator();
        menu->addAction(f.actionExport_operations);
    }
    menu->addSeparator();
    QAction* save = menu->addAction(QIcon(QStringLiteral(":/res/icons/export-icon.png")),
        tr("Save to Library", "Operations List menu option to save the operation to a library"));
    // This action is made anew for each menu and is no member of ui, so the request handler
    // recognises it by its object name.
    save->setObjectName(QStringLiteral("actionSave_to_Library"));
    // Saving needs an operation to save.
    save->setEnabled(!openOperationsLibraries.isEmpty() && op);
    if (openOperationsLibraries.size() > 1) {
        auto* libraries = new QMenu(menu);
        for (int i = 0; i < openOperationsLibraries.size(); ++i) {
            const OperationsLibraryFile* library = openOperationsLibraries.at(i).get();
            if (!library || !library->exists) continue;
            QAction* entry
                = libraries->addAction(QIcon(QStringLiteral(":/res/icons/icoFolderAdd.png")), library->name);
            // The entry carries the index into openOperationsLibraries, not its place in the
            // submenu. The two differ once a library is skipped: with the second of three missing,
            // the entries carry 0 and 2.
            entry->setData(i);
        }
        save->setMenu(libraries);
    }
    return menu;
}

void OperationsView::on_tvOperations_customContextMenuRequested(const QPoint& position)
{
    const int operations = Registry() ? int(Registry()->Cuts().size()) : 0;
    // With no operations and nothing to paste, the menu would have no use.
    if (operations == 0 && !ClipboardHasOperations()) return;
    CutSetting* op = FirstSelectedOperation();
    // The menu and its library submenu go when it closes.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    // The position of this signal is in viewport coordinates for a scroll area, so the viewport
    // maps it and not the tree.
    QAction* chosen = runMenu ? runMenu(*menu, ui->tvOperations->viewport()->mapToGlobal(position)) : nullptr;
    if (!chosen) return;
    const Ui::OperationsView& f = *ui;
    // Cut, Copy and Paste have already run through their slots and match no branch here. The save
    // entry without a submenu stands for library 0. A submenu entry is known by the integer in its
    // data, which is why that test comes last.
    if (chosen == f.actionAssign_selected_shapes_to_Operation)
        on_pbAssignShapes_clicked();
    else if (chosen == f.actionAdd_selected_shapes_to_Operation)
        on_pbAddShapes_clicked();
    else if (chosen == f.actionRemove_selected_shapes_from_Operation)
        on_pbRemoveShapes_clicked();
    else if (chosen == f.actionSelect_the_shapes_assigned_to_this_operation)
        on_pbSelectShapes_clicked();
    else if ((chosen == f.actionEnable_operation || chosen == f.actionDisable_operation) && op)
        UndoManager::Instance().Push(new UndoChangeCutSetting_cnc(
            op, UndoChangeCutSetting_cnc::Output, chosen == f.actionEnable_operation));
    else if (chosen == f.actionEnable_only_this_operation)
        SetOutputFlags(false, op);
    else if (chosen == f.actionEnable_all_operations)
        SetOutputFlags(true, nullptr);
    else if (chosen == f.actionDisable_all_operations)
        SetOutputFlags(false, nullptr);
    else if (chosen == f.actionExport_operation_GCode && op)
        SaveGCodeForOperations({ op });
    else if (chosen == f.actionSet_Tool_For_Selected_Operations)
        SetToolForSelectedOperations();
    else if (chosen == f.actionExport_operations_with_same_tool_to_GCode)
        ExportSameToolRun(op);
    else if (chosen == f.actionExport_operations)
        RunOperationsExport();
    else if (chosen->objectName() == QLatin1String("actionSave_to_Library") && op && m_host)
        m_host->saveOperationToLibrary(op, 0);
    else if (chosen->data().typeId() == QMetaType::Int && op && m_host)
        m_host->saveOperationToLibrary(op, chosen->data().toInt());
}
