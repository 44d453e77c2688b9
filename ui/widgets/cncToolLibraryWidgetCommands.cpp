// The editing commands of the library dialog: tools and categories, and the
// choice, creation, loading and removal of library files.
#include "ui/widgets/cncToolLibraryWidget.h"

#include "app/NormalizePath.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/ToolEditorRules.h"
#include "core/AppContext.h"
#include "ui/widgets/ToolTreeItem.h"
#include "ui_cncToolLibraryWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardItemModel>

namespace {

cncToolLibrary& library()
{
    return *theApp.toolLibrary;
}

} // namespace

void cncToolLibraryWidget::beginToolEdit(ToolTreeItem* item, const cncToolDef* tool, bool isCopy)
{
    editedItem = item;
    ui->tvTools->scrollToItem(item);
    editingExistingTool = tool && !isCopy;
    quint32 excluded
        = tool && tool->projectTool ? quint32(library().ExcludedKindsForProjectTool(tool->guid)) : 0u;
    if (!manageMode) excluded |= excludedToolKinds;
    if (auto* kinds = qobject_cast<QStandardItemModel*>(ui->cbToolType->model()))
        for (int row = 0; row < kinds->rowCount(); ++row)
            kinds->item(row)->setEnabled(!((excluded >> row) & 1u));
    setEditState(true);
    ui->gbTools->setEnabled(false);
    ui->pbApplyChanges->show();
    ui->pbCancelChanges->show();
}

void cncToolLibraryWidget::editToolItem(ToolTreeItem* item)
{
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    if (ToolTreeItem::kindOf(parent) != ToolTreeItem::Category) return;
    editedCategoryItem = static_cast<ToolTreeItem*>(parent);
    selectedCategory = parent->text(0);
    if (parent == projectToolsItem) {
        const cncToolDef tool = selectedTool;
        beginToolEdit(item, &tool, false);
        return;
    }
    const auto group = library().groups.constFind(selectedCategory);
    if (group != library().groups.cend() && group->tools.contains(item->id)) {
        const cncToolDef tool = group->tools.value(item->id);
        beginToolEdit(item, &tool, false);
        return;
    }
    editedCategoryItem = nullptr;
    selectedCategory.clear();
}

void cncToolLibraryWidget::onPbEditClicked()
{
    if (currentItemType == 0) return;
    const QList<QTreeWidgetItem*> selected = ui->tvTools->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* item = selected.first();
    if (currentItemType == ToolTreeItem::Tool && ToolTreeItem::kindOf(item) == ToolTreeItem::Tool)
        editToolItem(static_cast<ToolTreeItem*>(item));
    else if (currentItemType == ToolTreeItem::Category)
        ui->tvTools->editItem(item, 0);
}

void cncToolLibraryWidget::onPbToolAddClicked()
{
    QTreeWidgetItem* current = ui->tvTools->currentItem();
    if (ToolTreeItem::kindOf(current) == ToolTreeItem::Tool) current = current->parent();
    if (ToolTreeItem::kindOf(current) != ToolTreeItem::Category || current == projectToolsItem) return;
    auto* category = static_cast<ToolTreeItem*>(current);

    cncToolDef tool;
    tool.projectTool = false;
    tool.EnsureGuid();
    if (!manageMode && isExcluded(tool.type)) {
        for (int kind = 0; kind < ToolKindCount; ++kind) {
            if (!isExcluded(kind)) {
                tool.type = kind;
                break;
            }
        }
    }
    tool.UpdateHash();
    ToolTreeItem* item = findOrAddToolItem(category, tool);
    ui->tvTools->setCurrentItem(item);
    selectedCategory = category->text(0);
    editedCategoryItem = category;
    showToolInEditor(tool);
    beginToolEdit(item, nullptr, false);
    selectedToolGuid = tool.guid;
    updateToolImage();
}

void cncToolLibraryWidget::onPbToolCopyClicked()
{
    cncToolLibrary& lib = library();
    QTreeWidgetItem* current = ui->tvTools->currentItem();
    const int kind = ToolTreeItem::kindOf(current);
    if (kind == ToolTreeItem::Category && current != projectToolsItem) {
        const QString name = current->text(0);
        const QString copyName = ToolEditorRules::uniqueCategoryCopyName(lib, name);
        if (lib.CopyGroup(name, copyName)) {
            buildToolTree();
            onTvToolsItemSelectionChanged();
        } else {
            ShowWarning(tr("Duplicate Tool"), tr("Failed to make copy of category."), false, false, this);
        }
        return;
    }
    if (kind != ToolTreeItem::Tool) return;
    auto* item = static_cast<ToolTreeItem*>(current);
    QTreeWidgetItem* parent = item->parent();
    if (parent && parent == projectToolsItem) {
        if (!lib.projectToolsByGuid.contains(item->id)) return;
        // A project tool becomes a library tool of its own category.
        cncToolDef copy = lib.projectToolsByGuid.value(item->id);
        copy.name += tr(" (copy)");
        copy.guid.clear();
        copy.EnsureGuid();
        copy.UpdateHash();
        copy.projectTool = false;
        const QString category = copy.category.isEmpty() ? tr("Uncategorized") : copy.category;
        if (!lib.groups.contains(category)) lib.AddGroup(category);
        lib.AddTool(category, copy);
        buildToolTree();
        editedCategoryItem = categoryItems.value(category);
        selectedCategory = category;
        if (ToolTreeItem* copied = toolItemsByHash.value(copy.hash)) {
            ui->tvTools->setCurrentItem(copied);
            ui->tvTools->scrollToItem(copied);
            updateOkButton();
            showToolInEditor(copy);
        }
        return;
    }
    if (ToolTreeItem::kindOf(parent) != ToolTreeItem::Category) return;
    const auto group = lib.groups.constFind(selectedCategory);
    if (group == lib.groups.cend() || !group->tools.contains(item->id)) return;
    cncToolDef copy = group->tools.value(item->id);
    copy.guid.clear();
    copy.EnsureGuid();
    copy.name += tr(" (copy)");
    copy.UpdateHash();
    auto* category = static_cast<ToolTreeItem*>(parent);
    ToolTreeItem* copied = findOrAddToolItem(category, copy);
    ui->tvTools->setCurrentItem(copied);
    editedCategoryItem = category;
    selectedCategory = category->text(0);
    showToolInEditor(copy);
    beginToolEdit(copied, &copy, true);
    selectedToolGuid = copy.guid;
    updateToolImage();
}

void cncToolLibraryWidget::onPbApplyChangesClicked()
{
    cncToolLibrary& lib = library();
    ToolTreeItem* category = editedCategoryItem;
    ToolTreeItem* placed = nullptr;
    if (!editingExistingTool) {
        cncToolDef tool;
        tool.projectTool = false;
        readToolFromEditor(tool);
        deleteTreeItem(editedItem);
        if (category && lib.AddTool(selectedCategory, tool)) placed = findOrAddToolItem(category, tool);
    } else if (auto* edited = dynamic_cast<ToolTreeItem*>(editedItem)) {
        const QString guid = edited->id;
        auto group = lib.groups.find(selectedCategory);
        if (group != lib.groups.end() && group->tools.contains(guid)) {
            cncToolDef& stored = group->tools[guid];
            readToolFromEditor(stored);
            lib.modified = true;
            const cncToolDef tool = stored;
            deleteTreeItem(edited);
            if (category) placed = findOrAddToolItem(category, tool);
        } else if (category && category == projectToolsItem && projectToolsShown.contains(guid)) {
            cncToolDef tool = projectToolsShown.value(guid);
            readToolFromEditor(tool);
            lib.ApplyProjectTool(guid, tool);
            editedProjectTools.insert(guid, tool);
            projectToolsShown.insert(guid, tool);
            selectedTool = tool;
            deleteTreeItem(edited);
            placed = findOrAddToolItem(projectToolsItem, tool);
        }
    }
    editedItem = nullptr;
    editedCategoryItem = nullptr;
    ui->pbApplyChanges->hide();
    ui->pbCancelChanges->hide();
    setEditState(false);
    ui->gbTools->setEnabled(true);
    if (placed) ui->tvTools->setCurrentItem(placed);
}

void cncToolLibraryWidget::onPbCancelChangesClicked()
{
    if (!editingExistingTool) deleteTreeItem(editedItem);
    editedItem = nullptr;
    ui->pbApplyChanges->hide();
    ui->pbCancelChanges->hide();
    setEditState(false);
    ui->gbTools->setEnabled(true);
    onTvToolsItemSelectionChanged();
}

void cncToolLibraryWidget::onPbToolDeleteClicked()
{
    cncToolLibrary& lib = library();
    QTreeWidgetItem* current = ui->tvTools->currentItem();
    const int kind = ToolTreeItem::kindOf(current);
    bool changed = false;
    if (kind == ToolTreeItem::Category) {
        if (current->childCount() > 0
            && !ShowQuestion(tr("Delete Category"),
                tr("All tools contained in this category will also be deleted, do you wish to continue?"),
                true, false, this))
            return;
        changed = lib.DeleteGroup(current->text(0));
    } else if (kind == ToolTreeItem::Tool
        && ToolTreeItem::kindOf(current->parent()) == ToolTreeItem::Category) {
        changed = lib.RemoveTool(current->parent()->text(0), static_cast<ToolTreeItem*>(current)->id);
    }
    if (changed) {
        buildToolTree();
        onTvToolsItemSelectionChanged();
    }
}

void cncToolLibraryWidget::onPbCategoryAddClicked()
{
    deleteTreeItem(newCategoryItem);
    auto* item = new QTreeWidgetItem(QTreeWidgetItem::Type);
    item->setText(0, tr("<New Category>"));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ui->tvTools->addTopLevelItem(item);
    newCategoryItem = item;
    ui->tvTools->editItem(item, 0);
}

void cncToolLibraryWidget::onTvToolsItemChanged(QTreeWidgetItem* item, int column)
{
    if (!item || (ToolTreeItem::kindOf(item) == ToolTreeItem::Tool && item != newCategoryItem)) return;
    qDebug().noquote() << "ItemChanged:\tName: " + item->text(0) + "\tColumn: " + QString::number(column);
    if (item == newCategoryItem) {
        // The pending item leaves the tree now and is deleted once the tree
        // has finished with the edit that named it.
        const QString name = item->text(0);
        newCategoryItem = nullptr;
        const int index = ui->tvTools->indexOfTopLevelItem(item);
        if (index >= 0) ui->tvTools->takeTopLevelItem(index);
        QMetaObject::invokeMethod(
            this, [item] { delete item; }, Qt::QueuedConnection);
        if (column == 0 && name != tr("<New Category>") && library().AddGroup(name))
            categoryItems.insert(name, findOrAddCategoryItem(name));
        return;
    }
    if (column != 0 || ToolTreeItem::kindOf(item) != ToolTreeItem::Category) return;
    if (revertingCategoryName) {
        revertingCategoryName = false;
        return;
    }
    auto* category = static_cast<ToolTreeItem*>(item);
    const QString oldName = category->id;
    const QString newName = category->text(0);
    if (oldName == newName) return;
    if (library().RenameGroup(oldName, newName)) {
        category->id = newName;
        categoryItems.remove(oldName);
        categoryItems.insert(newName, category);
        return;
    }
    qDebug().noquote() << "Cat rename attempt failed. OldName = " + oldName + "\tNewName = " + newName;
    revertingCategoryName = true;
    ShowWarning(tr("Cannot Rename Category"), tr("Category names must be unique."), false, false, this);
    category->setText(0, oldName);
}

void cncToolLibraryWidget::populateLibraryChoice()
{
    libraryChoiceUpdating = true;
    {
        QComboBox* choice = ui->cmbLibraryChoice;
        const QSignalBlocker blocker(choice);
        choice->clear();
        if (const Preferences* prefs = theApp.preferences) {
            for (const QString& path : prefs->ToolLibraries) {
                if (!QFileInfo::exists(path)) continue;
                QString text = QFileInfo(path).fileName();
                if (text.endsWith(QLatin1String(".tools"))) text.chop(6);
                choice->addItem(QIcon(), text, path);
                choice->setItemData(choice->count() - 1, path, Qt::ToolTipRole);
            }
        }
        choice->model()->sort(0);
        choice->insertItem(0, tr("<No Library>"), QString());
        choice->setItemData(0, tr("No library selected"), Qt::ToolTipRole);
    }
    libraryChoiceUpdating = false;
    selectCurrentLibraryChoice();
}

void cncToolLibraryWidget::selectCurrentLibraryChoice()
{
    const cncToolLibrary& lib = library();
    QComboBox* choice = ui->cmbLibraryChoice;
    int index = 0;
    if (lib.loaded || !lib.path.isEmpty()) {
        const int found = choice->findData(NormalizePath(lib.path));
        if (found >= 0) index = found;
    }
    {
        const QSignalBlocker blocker(choice);
        choice->setCurrentIndex(index);
    }
    ui->pbRemoveLibrary->setEnabled(
        choice->count() - 1 >= 2 && canRemoveLibrary(choice->currentData().toString()));
}

bool cncToolLibraryWidget::canRemoveLibrary(const QString& path) const
{
    if (path.isEmpty()) return false;
    if (VendorEditFileExists()) return true;
    const QString normal = NormalizePath(path);
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return true;
    if (normal == NormalizePath(prefs->LastLibraryPath)) return false;
    for (const UserDeviceDef* device : prefs->DeviceList) {
        if (device && device != theApp.currentDevice && !device->LastDevLibraryPath.isEmpty()
            && NormalizePath(device->LastDevLibraryPath) == normal)
            return false;
    }
    return true;
}

void cncToolLibraryWidget::onPbRemoveLibraryClicked()
{
    QComboBox* choice = ui->cmbLibraryChoice;
    const QString path = choice->currentData().toString();
    if (!canRemoveLibrary(path)) return;
    for (int i = 0; i < choice->count(); ++i) {
        if (i != choice->currentIndex() && !choice->itemData(i).toString().isEmpty()) {
            choice->setCurrentIndex(i); // switches libraries
            break;
        }
    }
    const QString normal = NormalizePath(path);
    if (NormalizePath(library().path) == normal) return;
    if (Preferences* prefs = theApp.preferences) {
        const qsizetype removed = prefs->ToolLibraries.removeIf(
            [&normal](const QString& listed) { return NormalizePath(listed) == normal; });
        if (removed > 0) removedLibraryPaths.append(normal);
    }
    populateLibraryChoice();
}

void cncToolLibraryWidget::on_cmbLibraryChoice_currentIndexChanged(int index)
{
    QComboBox* choice = ui->cmbLibraryChoice;
    if (libraryChoiceUpdating || index < 0 || index >= choice->count()) return;
    const QString path = choice->itemData(index).toString();
    keepModifiedLibrary();
    switchToLibrary(path);
    if (library().RememberPath(path)) populateLibraryChoice();
    buildToolTree();
    onTvToolsItemSelectionChanged();
    selectCurrentLibraryChoice();
}

void cncToolLibraryWidget::onPbLoadLibraryClicked()
{
    keepModifiedLibrary();
    const QStringList files = RunExternalFileDialogSimple(
        this, tr("Load Tool Library"), tr("Tool Library (*.tools)"), GetToolLibrariesDir(), OpenFile);
    if (files.size() == 1) {
        switchToLibrary(files.first());
        library().RememberPath(files.first());
        populateLibraryChoice();
    }
    buildToolTree();
    onTvToolsItemSelectionChanged();
    selectCurrentLibraryChoice();
}

void cncToolLibraryWidget::onPbNewLibraryClicked()
{
    keepModifiedLibrary();
    const QStringList files = RunExternalFileDialogSimple(
        this, tr("New Tool Library"), tr("Tool Library (*.tools)"), GetToolLibrariesDir(), SaveFile);
    if (files.size() != 1) return;
    cncToolLibrary& lib = library();
    lib.Clear();
    lib.path = files.first();
    if (lib.Save()) {
        if (lib.RememberPath(files.first())) populateLibraryChoice();
    } else {
        lib.path.clear();
    }
    buildToolTree();
    onTvToolsItemSelectionChanged();
    selectCurrentLibraryChoice();
}
