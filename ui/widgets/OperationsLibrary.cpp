/*
 * Keeps three records of the open libraries in step: the shared handles, the raw pointers in
 * theApp.operationsLibraries and the rows of the tree model. When a library closes, its rows leave
 * the model before its handle is dropped. The view shows the model through a sorting proxy, so its
 * indexes are mapped to source indexes before the model is asked for an entry. Edits change the
 * entry, then go through saveLibrary, whose failures come back to onSaveFailed. Applying builds a
 * new CutSetting from the stored JSON and pushes it to the undo manager.
 */
#include "ui/widgets/OperationsLibrary.h"

#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UiStyle.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CutSetting.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "cnc/oplibrary/OperationsLibraryModel.h"
#include "cnc/undo/UndoAddCutOperation.h"
#include "core/AppContext.h"
#include "core/InterfaceVocabulary.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/widgets/OperationsLibraryHost.h"
#include "ui/widgets/UiWidgetsResources.h"
#include "ui_OperationsLibrary.h"
#include "undo/UndoManager.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace {

// Falls back to the global style while the application has none, so callers get a valid reference
// in both cases.
UiStyle& uiStyle()
{
    return theApp.uiStyle ? *theApp.uiStyle : UiStyle::global();
}

// A free function has no tr of its own, so the text is translated in the dock's context. Both file
// choosers share this filter.
QString libraryFilter()
{
    return OperationsLibrary::tr("Quenmark Operations Library (*.qnops)");
}

// One undo step per operation: appended to the project's operations and
// assigned to all the shapes.
void pushAddOperation(CutSetting* operation, const QList<Shape*>& shapes)
{
    // Callers pass a newly built operation and do not delete it after this call.
    UndoManager::Instance().Push(new UndoAddCutOperation(operation, shapes, -1));
}

// Null counts as not editable. This check gates addOperation and the New Folder action of a
// library row.
bool editable(const OperationsLibraryFile* library)
{
    return library && library->exists && library->writable();
}

} // namespace

OperationsLibrary::OperationsLibrary(QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::OperationsLibrary>())
{
    InitUiWidgetsResources();
    // setupUi also connects the slots named on_<object>_<signal>, which is why the buttons, the
    // double click and the context menu have no connect call below. Renaming such a slot or its
    // widget breaks the link without a compile error.
    ui->setupUi(this);
    // The handler is static and shared, so one that was installed earlier stays. The lambda
    // captures nothing and therefore remains valid after this dock is gone.
    if (!OperationsLibraryFile::warningMessage)
        OperationsLibraryFile::warningMessage
            = [](const QString& title, const QString& text) { ShowWarning(title, text); };

    m_model = new OperationsLibraryModel(this);
    m_model->buildTypeTables();
    loadIcons(m_model);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);

    QTreeView* view = ui->tvOperations;
    view->setSortingEnabled(true);
    view->setModel(m_proxy);
    view->sortByColumn(0, Qt::AscendingOrder);
    const int widths[] = { 300, 150, 150 };
    // The first three columns take their width from the table and any further one gets 60; the
    // test on column also keeps the index inside the array.
    for (int column = 0; column < OperationsLibraryModel::ColumnCount; ++column)
        view->setColumnWidth(column, column < 3 ? widths[column] : 60);
    // The view emits customContextMenuRequested only under this policy; without it the context
    // menu slot never runs.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setAllColumnsShowFocus(true);

    // setModel gives the view a new selection model, so this connection has to follow it. Setting
    // another model later would leave the connection on the old one.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &OperationsLibrary::tvOperations_selectionChanged);
    connect(m_model, &OperationsLibraryModel::rowChecked, this, &OperationsLibrary::onRowChecked);
    connect(m_model, &OperationsLibraryModel::saveFailed, this, &OperationsLibrary::onSaveFailed);

    // Owned by the dock and reused, because contextActions puts it into a list for a temporary
    // QMenu, and a menu does not own the actions added to it.
    m_separator = new QAction(this);
    m_separator->setSeparator(true);
}

OperationsLibrary::~OperationsLibrary()
{
    // The model is a child object and is destroyed only after this body, so it can still drop its
    // rows here. The raw pointers in theApp.operationsLibraries also have to go, since that list
    // outlives the dock.
    closeAllLibraries();
}

QTreeView* OperationsLibrary::tree() const
{
    return ui->tvOperations;
}

void OperationsLibrary::loadIcons(OperationsLibraryModel* model)
{
    // An initial square size from the base font size, cut to a whole number; updateIconSize later
    // replaces it with the line height of the tree's font.
    const int side = int(uiStyle().baseFontSize());
    ui->tvOperations->setIconSize(QSize(side, side));
    static const std::pair<const char*, const char*> table[] = {
        { "default", ":/res/icons/quenmark-square-256.png" },
        { "file", ":/res/icons/icoFolderAdd.png" },
        { "folder", ":/res/icons/icoFolderClosed.png" },
        { "tool", ":/res/icons/filetype-bit-library-256.png" },
        { "operation:Pocket", ":/res/icons/icoOperation-Pocket-128.png" },
        { "operation:Profile", ":/res/icons/icoOperation-Profile-128.png" },
        { "operation:RestPocket", ":/res/icons/icoOperation-RestPocket-128.png" },
        { "operation:DogBoneSlot", ":/res/icons/icoOperation-DogBoneSlot-128.png" },
        { "operation:Drill", ":/res/icons/icoOperation-Drill-128.png" },
        { "operation:Chamfer", ":/res/icons/icoOperation-Chamfer-128.png" },
        { "operation:FemalePocket", ":/res/icons/icoOperation-InlayFemale-128.png" },
        { "operation:MaleInlay", ":/res/icons/icoOperation-InlayMale-128.png" },
        { "operation:Surfacing", ":/res/icons/icoOperation-Surface-128.png" },
        { "tool:Drill", ":/res/icons/icoCNCToolTwistDrill.png" },
        { "tool:V-Bit", ":/res/icons/icoCNCToolVCarve.png" },
        { "tool:Tapered Ball Mill", ":/res/icons/icoCNCToolVCarveRounded.png" },
        { "tool:Tapered End Mill", ":/res/icons/icoCNCToolVCarveBlunt.png" },
        { "tool:Ball Mill", ":/res/icons/icoCNCToolBallMill.png" },
        { "tool:End Mill", ":/res/icons/icoCNCToolEndMill.png" },
        { "tool:Round-over", ":/res/icons/icoCNCToolRoundover.png" },
    };
    // The keys are a kind, or a kind and a type joined by a colon. addOperation and the update
    // action build the same form for an entry's "icon" property, so a type "Pocket" finds
    // "operation:Pocket". A new operation type needs a row in the table to get its own icon.
    for (const auto& [key, path] : table)
        model->icons.insert(QString::fromLatin1(key), QIcon(QString::fromLatin1(path)));
}

void OperationsLibrary::updateIconSize()
{
    const int line = QFontMetrics(ui->tvOperations->font()).height();
    ui->tvOperations->setIconSize(QSize(line, line));
}

void OperationsLibrary::refreshView()
{
    // Schedules a repaint without touching the model, so selection and expanded rows stay as they
    // are.
    ui->tvOperations->viewport()->update();
}

void OperationsLibrary::addLibrary(std::shared_ptr<OperationsLibraryFile> library, bool store)
{
    // The raw pointer is taken first because the move below leaves library null.
    OperationsLibraryFile* file = library.get();
    openOperationsLibraries.append(std::move(library));
    theApp.operationsLibraries.append(file);
    m_model->appendLibrary(file);
    // The root has an index to expand only after appendLibrary has added its row.
    expand(file->root);
    if (store) {
        // Only user actions store. setDevice passes false, because there the device's list is the
        // source and must not be rewritten while it is being applied.
        storeLibraryList(theApp.currentDevice);
        sendLaserEvent(LE_UNITS_CHANGED);
    }
}

void OperationsLibrary::removeLibrary(OperationsLibraryFile* library, bool store)
{
    // Matches by address, not by path. A library that is not in the list is tolerated: nothing is
    // erased and the remaining steps still run.
    const auto open = std::find_if(openOperationsLibraries.begin(), openOperationsLibraries.end(),
        [library](const std::shared_ptr<OperationsLibraryFile>& handle) { return handle.get() == library; });
    theApp.operationsLibraries.removeAll(library);
    // This may drop the last handle and destroy the library, so the pointer must not be
    // dereferenced from here on.
    if (open != openOperationsLibraries.end()) openOperationsLibraries.erase(open);
    if (store) {
        // Has to follow the erase, or the removed path would be written back to the device's list.
        storeLibraryList(theApp.currentDevice);
        sendLaserEvent(LE_UNITS_CHANGED);
    }
}

void OperationsLibrary::closeAllLibraries()
{
    // The model goes first, while the entries behind its rows still exist; the raw pointers follow
    // and the handles are released last. The device's stored list is left unchanged, so the same
    // libraries open again when the device returns.
    m_model->removeAllLibraries();
    for (const auto& library : std::as_const(openOperationsLibraries))
        theApp.operationsLibraries.removeAll(library.get());
    openOperationsLibraries.clear();
}

void OperationsLibrary::storeLibraryList(UserDeviceDef* device)
{
    // There may be no current device, and then the change lasts only as long as the libraries stay
    // open.
    if (!device) return;
    QStringList paths;
    for (const auto& library : std::as_const(openOperationsLibraries))
        paths << library->path;
    // Replaces the whole list with the open paths in their present order.
    device->OperationsLibraries = paths;
}

// Compares the path strings exactly. Opening and creating both check this first, so choosing an
// open library again does nothing.
bool OperationsLibrary::isLibraryOpen(const QString& path) const
{
    return std::any_of(openOperationsLibraries.cbegin(), openOperationsLibraries.cend(),
        [&path](const std::shared_ptr<OperationsLibraryFile>& library) { return library->path == path; });
}

void OperationsLibrary::setDevice(UserDeviceDef* device)
{
    // Compares the pointer only: a changed library list in the same device object is not applied
    // by calling this again.
    if (device == m_device) return;
    if (!device) {
        closeAllLibraries();
        m_device = nullptr;
        return;
    }
    // Paths of libraries that stay open are struck from this set, so what is left has to be
    // opened. With A and B open and a device that lists B and C, B stays, A is closed and C is
    // opened. A path listed twice is opened once.
    QSet<QString> wanted(device->OperationsLibraries.cbegin(), device->OperationsLibraries.cend());
    // Closing is postponed to a second loop, because removeLibrary erases from the list being
    // walked here.
    QStringList closing;
    for (const auto& library : std::as_const(openOperationsLibraries)) {
        if (wanted.contains(library->path))
            wanted.remove(library->path); // stays open and is not read again
        else
            closing << library->path;
    }
    for (const QString& path : std::as_const(closing)) {
        const auto open = std::find_if(openOperationsLibraries.cbegin(), openOperationsLibraries.cend(),
            [&path](const std::shared_ptr<OperationsLibraryFile>& library) { return library->path == path; });
        if (open == openOperationsLibraries.cend()) continue;
        OperationsLibraryFile* library = open->get();
        // removeLibrary expects the row to be gone already, and library->root can be read only
        // while the library is alive.
        m_model->removeEntry(library->root);
        removeLibrary(library, false);
    }
    QStringList opening(wanted.cbegin(), wanted.cend());
    // The order of a QSet is arbitrary; sorting makes the opening order the same on every run.
    std::sort(opening.begin(), opening.end());
    for (const QString& path : std::as_const(opening)) {
        auto library = std::make_shared<OperationsLibraryFile>();
        // A file that does not load is still listed, greyed and empty, so the
        // user can remove it; it is never written.
        library->load(path);
        addLibrary(std::move(library), false);
    }
    m_device = device;
}

QModelIndexList OperationsLibrary::selectedEntries() const
{
    QModelIndexList entries;
    // Asking for column 0 yields one index per selected row, however many columns the row has.
    for (const QModelIndex& index : ui->tvOperations->selectionModel()->selectedRows(0))
        entries << m_proxy->mapToSource(index);
    return entries;
}

OperationsLibraryEntry* OperationsLibrary::entryAt(const QModelIndex& proxyIndex) const
{
    return m_model->entryOf(m_proxy->mapToSource(proxyIndex));
}

void OperationsLibrary::expand(const OperationsLibraryEntry* entry)
{
    // The entry is found in the source model and then mapped to the proxy; an entry without a row
    // in the view gives an invalid index and is skipped.
    const QModelIndex index = m_proxy->mapFromSource(m_model->indexOfEntry(entry));
    if (index.isValid()) ui->tvOperations->expand(index);
}

void OperationsLibrary::tvOperations_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // The deselection below emits this signal again with nothing newly selected, and this return
    // ends that second call.
    if (selected.isEmpty()) return;
    QItemSelectionModel* selection = ui->tvOperations->selectionModel();
    // The current row decides which parent wins. If operations of one folder are selected and the
    // current row moves to another folder, the rows of the first folder are deselected.
    const QModelIndex parent = selection->currentIndex().parent();
    // A selection never spans entries of different parents.
    QItemSelection stray;
    for (const QModelIndex& index : selection->selectedRows(0))
        if (index.parent() != parent) stray.select(index, index);
    if (!stray.isEmpty()) selection->select(stray, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

CutSetting* OperationsLibrary::createOperation(const OperationsLibraryEntry* entry)
{
    if (!entry || entry->kind != OperationsLibraryEntry::Operation) return nullptr;
    return CutSetting::CreateFromJson(entry->json);
}

void OperationsLibrary::on_tvOperations_doubleClicked(const QModelIndex& index)
{
    OperationsLibraryEntry* entry = entryAt(index);
    // The editor works on a temporary copy, so cancelling leaves the stored JSON as it was. A
    // library or folder row gives null here, and a double click on it edits nothing.
    std::unique_ptr<CutSetting> operation(createOperation(entry));
    if (!operation || !m_host) return;
    if (!m_host->editOperation(operation.get(), this)) return;
    entry->json = operation->ToJson(false);
    // The model is told the source column that was clicked, since the index passed in belongs to
    // the proxy.
    m_model->entryChanged(entry, m_proxy->mapToSource(index).column());
    m_model->saveLibrary(entry->file);
}

void OperationsLibrary::on_pbOpenLibrary_clicked()
{
    const QString path = chooseLibraryToOpen();
    if (path.isEmpty() || isLibraryOpen(path)) return;
    auto library = std::make_shared<OperationsLibraryFile>();
    // A file that fails to load is dropped with its handle and never enters the device's list,
    // unlike in setDevice.
    if (library->load(path)) addLibrary(std::move(library), true);
}

void OperationsLibrary::on_pbCreateLibrary_clicked()
{
    const QString path = chooseLibraryToCreate();
    if (path.isEmpty() || isLibraryOpen(path)) return;
    auto library = std::make_shared<OperationsLibraryFile>();
    // The file is written before the library is listed, so a failed save adds nothing.
    if (library->saveAs(path)) addLibrary(std::move(library), true);
}

QString OperationsLibrary::chooseLibraryToOpen()
{
    // A cancelled dialog that returns an empty list gives an empty string through value(0), which
    // the callers treat as no choice.
    return RunExternalFileDialogSimple(
        this, tr("Open Library"), libraryFilter(), GetDocumentsAppDir(), OpenFile)
        .value(0);
}

QString OperationsLibrary::chooseLibraryToCreate()
{
    // Starts at the last library path when preferences exist and hold one, otherwise in the
    // documents directory.
    const QString last = theApp.preferences ? theApp.preferences->LastLibraryPath : QString();
    return RunExternalFileDialogSimple(
        this, tr("Save Library"), libraryFilter(), last.isEmpty() ? GetDocumentsAppDir() : last, SaveFile)
        .value(0);
}

void OperationsLibrary::warnNothingToApply()
{
    ShowCritical(tr("Apply Operation"), tr("Select one or more shapes and an operation"), false, false, this);
}

void OperationsLibrary::on_pbApply_clicked()
{
    const QList<Shape*> shapes = m_host ? m_host->selectedShapes() : QList<Shape*>();
    // Checked before any operation is built, so nothing has to be freed on this way out.
    if (shapes.isEmpty()) {
        warnNothingToApply();
        return;
    }
    bool applied = false;
    for (const QModelIndex& index : selectedEntries()) {
        // Rows that are not operations give null and are passed over. Two operations and three
        // shapes make two undo steps, each covering all three shapes.
        if (CutSetting* operation = createOperation(m_model->entryOf(index))) {
            pushAddOperation(operation, shapes);
            applied = true;
        }
    }
    if (!applied) warnNothingToApply();
}

bool OperationsLibrary::addOperation(const CutSetting* operation, int libraryIndex)
{
    // The index counts in the order of openOperationsLibraries, not in the sorted order of the
    // tree.
    if (!operation || libraryIndex < 0 || libraryIndex >= openOperationsLibraries.size()) return false;
    OperationsLibraryFile* library = openOperationsLibraries.at(libraryIndex).get();
    if (!editable(library)) return false;
    auto* entry = new OperationsLibraryEntry(OperationsLibraryEntry::Operation, library);
    entry->checkable = false;
    entry->checkState = false;
    entry->enabled = true;
    // Fills the properties, including the "type" that the icon key below reads, so it has to come
    // first.
    operation->SerializeMeta(entry->properties);
    // The same object the operations clipboard carries: no shapes.
    entry->json = operation->ToJson(false);
    entry->properties.insert(QStringLiteral("icon"),
        QStringLiteral("operation:") + entry->properties.value(QStringLiteral("type")).toString());
    m_model->appendEntry(library->root, entry);
    // The entry is already in the tree at this point. The result is true even if this save fails;
    // the failure is reported through onSaveFailed.
    m_model->saveLibrary(library);
    expand(library->root);
    return true;
}

QList<QAction*> OperationsLibrary::contextActions()
{
    int libraries = 0;
    int folders = 0;
    int operations = 0;
    bool libraryEditable = false;
    for (const QModelIndex& index : selectedEntries()) {
        const OperationsLibraryEntry* entry = m_model->entryOf(index);
        if (!entry) continue;
        switch (entry->kind) {
        case OperationsLibraryEntry::Library:
            ++libraries;
            // Holds the state of the last library visited, which is enough because it is used only
            // when exactly one library is selected.
            libraryEditable = editable(entry->file);
            break;
        case OperationsLibraryEntry::Folder:
            ++folders;
            break;
        case OperationsLibraryEntry::Operation:
            ++operations;
            break;
        default:
            break;
        }
    }
    QList<QAction*> actions;
    // One editable library offers New Folder and Remove Library; two libraries offer only Remove
    // Library. One folder with two operations offers Apply, Rename, New Folder, the separator and
    // Delete, with Update after Apply if the host has a selected operation.
    if (libraries == 1 && libraryEditable) actions << ui->actionNewFolder;
    if (libraries >= 1) actions << ui->actionRemoveLibrary;
    if (operations > 0) {
        actions << ui->actionApplyOperation;
        if (m_host && m_host->firstSelectedOperation()) actions << ui->actionUpdateOperation;
    }
    if (folders == 1) actions << ui->actionRenameFolder << ui->actionNewFolder;
    if (operations > 0 || folders > 0) actions << m_separator << ui->actionDeleteOperation;
    return actions;
}

void OperationsLibrary::on_tvOperations_customContextMenuRequested(const QPoint& pos)
{
    // Taken before the menu opens, so the action runs on the rows for which the menu was built.
    const QModelIndexList entries = selectedEntries();
    if (entries.isEmpty()) return;
    const QList<QAction*> actions = contextActions();
    if (actions.isEmpty()) return;
    QMenu menu(this);
    menu.addActions(actions);
    QAction* chosen = menu.exec(ui->tvOperations->viewport()->mapToGlobal(pos) + QPoint(8, 8));
    // chosen is null when the menu is dismissed without a choice.
    if (chosen) runContextAction(chosen, entries);
}

QString OperationsLibrary::askFolderName(const QString& title, const QString& text, bool* ok)
{
    return QInputDialog::getText(this, title, tr("Folder Name"), QLineEdit::Normal, text, ok);
}

void OperationsLibrary::runContextAction(QAction* action, const QModelIndexList& entries)
{
    // The indexes change as entries come and go; the entries do not.
    QList<OperationsLibraryEntry*> targets;
    // All entries are resolved before the first change, since removing one row can shift the
    // indexes of the others.
    for (const QModelIndex& index : entries)
        if (OperationsLibraryEntry* entry = m_model->entryOf(index)) targets << entry;

    for (OperationsLibraryEntry* entry : std::as_const(targets)) {
        // kind and library are copied now because the delete branch frees the entry and then still
        // needs its library for the save.
        const auto kind = entry->kind;
        OperationsLibraryFile* library = entry->file;
        if (action == ui->actionRemoveLibrary && kind == OperationsLibraryEntry::Library) {
            // The row leaves the model first; removeLibrary may destroy the file, so neither entry
            // nor library is used after it.
            m_model->removeEntry(entry);
            removeLibrary(library, true);
        } else if (action == ui->actionDeleteOperation
            && (kind == OperationsLibraryEntry::Folder || kind == OperationsLibraryEntry::Operation)) {
            // The model has to take the row out while the entry still exists. The entry is then
            // deleted here, and the save writes the library without it.
            m_model->removeEntry(entry);
            delete entry;
            m_model->saveLibrary(library);
        } else if (action == ui->actionApplyOperation && kind == OperationsLibraryEntry::Operation) {
            CutSetting* operation = createOperation(entry);
            // Skips only this entry; the remaining targets are still handled.
            if (!operation) continue;
            const QList<Shape*> shapes = m_host ? m_host->selectedShapes() : QList<Shape*>();
            if (shapes.isEmpty()) {
                // The operation was not handed to the undo manager, so it has to be freed here.
                delete operation;
                warnNothingToApply();
                continue;
            }
            pushAddOperation(operation, shapes);
        } else if (action == ui->actionUpdateOperation && kind == OperationsLibraryEntry::Operation) {
            const CutSetting* source = m_host ? m_host->firstSelectedOperation() : nullptr;
            if (!source) continue;
            // Overwrites the stored operation with the project's one, which may be of another
            // type. The icon key is therefore rebuilt: a pocket updated from a drill changes to
            // the drill's key.
            entry->json = source->ToJson(false);
            entry->properties.insert(
                QStringLiteral("icon"), QStringLiteral("operation:") + source->TypeKey());
            m_model->saveLibrary(library);
            m_model->entryChanged(entry, 0);
        } else if (action == ui->actionNewFolder
            && (kind == OperationsLibraryEntry::Library || kind == OperationsLibraryEntry::Folder)) {
            bool ok = false;
            const QString name = askFolderName(tr("New Folder"), tr("New Folder"), &ok);
            // Both a cancelled prompt and an empty name leave the library unchanged and unsaved.
            if (!ok || name.isEmpty()) continue;
            OperationsLibraryEntry* folder = OperationsLibraryFile::createFolder(library, name);
            // The new folder goes under the entry that was clicked, either the library row or
            // another folder, so folders can nest.
            m_model->appendEntry(entry, folder);
            m_model->saveLibrary(library);
            // The parent is expanded before the new folder, so that the folder's own row comes
            // into view.
            expand(entry);
            expand(folder);
        } else if (action == ui->actionRenameFolder && kind == OperationsLibraryEntry::Folder) {
            bool ok = false;
            const QString name = askFolderName(
                tr("Rename Folder"), entry->json.value(QStringLiteral("name")).toString(), &ok);
            if (!ok || name.isEmpty()) continue;
            entry->json.insert(QStringLiteral("name"), name);
            m_model->entryChanged(entry, 0);
            m_model->saveLibrary(library);
        }
    }
}

void OperationsLibrary::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // source() is null for a drag that began in another application. Entries are therefore
    // accepted only from inside this one, and URLs only from outside; any other combination is
    // ignored.
    if (event->source() && data->hasFormat(OperationsLibraryMimeType)) {
        qDebug() << "dragEnterEvent: local entries";
        event->acceptProposedAction();
    } else if (!event->source() && data->hasUrls()) {
        qDebug() << "dragEnterEvent: urls";
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void OperationsLibrary::onRowChecked(const QModelIndex&, bool)
{
    // No entry is checkable yet; the signal has no receiver of its own.
}

void OperationsLibrary::onSaveFailed(OperationsLibraryFile* library, const QString& error)
{
    // Both texts go into one arg call, so a "%2" inside a library name is not taken for the
    // placeholder of the error. A null library shows an empty name.
    ShowWarning(tr("Operations Library"),
        tr("The operations library \"%1\" could not be saved; the change is kept until the next save.\n%2")
            .arg(library ? library->name : QString(), error),
        false, false, this);
}
