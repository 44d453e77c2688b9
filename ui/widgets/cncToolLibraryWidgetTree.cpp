// The tool tree of the library dialog: how it is filled and ordered, its
// texts and icons, selection, double clicks, expanded categories and dragging
// a tool onto another category.
#include "ui/widgets/cncToolLibraryWidget.h"

#include "app/TextUtils.h"
#include "cnc/ToolEditorRules.h"
#include "core/AppContext.h"
#include "ui/widgets/ToolTreeItem.h"
#include "ui_cncToolLibraryWidget.h"

#include <QPixmap>

namespace {

// The library must have been created before the dialog uses the tree, as the pointer is used
// without a test.
cncToolLibrary& library()
{
    return *theApp.toolLibrary;
}

// The tree's order: natural order first (digit runs by value, other text
// upper-cased), and texts that only differ in case apart.
int compareTexts(const QString& a, const QString& b)
{
    // With natural order "T2" comes before "T10". The result is zero just for identical texts,
    // which the binary searches below rely on to recognise an item that is already there.
    const int natural = NaturalCompare(a, b, true);
    return natural != 0 ? natural : QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

// The table is indexed by the tool's type, so its order has to follow the kind values. A type
// outside the range gets an empty icon.
QIcon cncToolLibraryWidget::toolKindIcon(const cncToolDef& tool)
{
    static const char* const icons[ToolKindCount] = {
        ":/res/icons/icoCNCToolEndMill.png",
        ":/res/icons/icoCNCToolBallMill.png",
        ":/res/icons/icoCNCToolVCarve.png",
        ":/res/icons/icoCNCToolVCarveRounded.png",
        ":/res/icons/icoCNCToolVCarveBlunt.png",
        ":/res/icons/icoCNCToolTwistDrill.png",
        ":/res/icons/icoCNCToolRoundover.png",
        ":/res/icons/icoCNCToolScribe.png",
    };
    if (tool.type < 0 || tool.type >= ToolKindCount) return QIcon(QPixmap());
    return QIcon(QString::fromLatin1(icons[tool.type]));
}

// Finds a category by binary search, or inserts it at the place where the search ended. This needs
// the top level to be in compareTexts order. For "D" among "A", "C", "E" the search looks at "C"
// and then "E" and stops at position 2, between them.
ToolTreeItem* cncToolLibraryWidget::findOrAddCategoryItem(const QString& name)
{
    QTreeWidget* tree = ui->tvTools;
    int lo = 0;
    int hi = tree->topLevelItemCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareTexts(tree->topLevelItem(mid)->text(0), name);
        if (c == 0) {
            if (auto* found = dynamic_cast<ToolTreeItem*>(tree->topLevelItem(mid))) return found;
            lo = mid + 1;
        } else if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    auto* item = new ToolTreeItem;
    item->setText(0, name);
    item->kind = ToolTreeItem::Category;
    item->id = name;
    item->sortKey = name;
    item->setIcon(0, QIcon(QStringLiteral(":/res/icons/icoFolderClosed.png")));
    // A category is renamed by editing it in place.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    tree->insertTopLevelItem(lo, item);
    // Done after the insertion, because an item that belongs to no tree cannot be expanded.
    if (library().expandedCategories.contains(name)) item->setExpanded(true);
    return item;
}

ToolTreeItem* cncToolLibraryWidget::findOrAddToolItem(ToolTreeItem* category, const cncToolDef& tool)
{
    // The guid at the end separates tools with the same text and gives them a fixed order. The
    // search compares this key, not the shown text, so both must be built the same way whenever a
    // tool is looked up.
    const QString key = ToolEditorRules::toolItemText(tool, true) + tool.guid;
    int lo = 0;
    int hi = category->childCount();
    ToolTreeItem* item = nullptr;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        auto* child = dynamic_cast<ToolTreeItem*>(category->child(mid));
        const int c = compareTexts(child ? child->sortKey : category->child(mid)->text(0), key);
        if (c == 0 && child) {
            item = child;
            break;
        }
        if (c <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (!item) {
        item = new ToolTreeItem;
        item->setText(0, ToolEditorRules::toolItemText(tool, false));
        item->kind = ToolTreeItem::Tool;
        item->setIcon(0, toolKindIcon(tool));
        item->id = tool.guid;
        item->sortKey = key;
        // Inch tools get a slightly different background, which sets them apart from metric ones
        // in a mixed category.
        item->setBackground(
            0, ui->tvTools->palette().brush(tool.metricTool ? QPalette::Base : QPalette::Midlight));
        category->insertChild(lo, item);
    }
    // An item that was already there is entered as well, so the tool's present hash leads to it.
    toolItemsByHash.insert(tool.hash, item);
    return item;
}

// Rebuilds the whole tree from the project's tools and the library's groups. Item pointers taken
// before this call are no longer valid after it. It notes the item to select in initialItem but
// does not select it.
void cncToolLibraryWidget::buildToolTree()
{
    cncToolLibrary& lib = library();
    {
        // Clearing would otherwise report a changed selection while the members below still point
        // at deleted items. They are reset before anything else uses them.
        const QSignalBlocker blocker(ui->tvTools);
        ui->tvTools->clear();
    }
    newCategoryItem = nullptr;
    projectToolsItem = nullptr;
    initialItem = nullptr;
    editedItem = nullptr;
    editedCategoryItem = nullptr;
    toolItemsByHash.clear();
    projectToolItems.clear();
    projectToolsShown.clear();
    categoryItems.clear();
    currentItemType = 0;

    ui->lblToolLibPath->setText(lib.loaded && !lib.path.isEmpty() ? lib.path : QString());

    lib.ProjectToolsByHash();
    // Edits of project tools wait for OK; a fresh collection must not lose them.
    for (auto edited = editedProjectTools.begin(); edited != editedProjectTools.end(); ++edited)
        lib.ApplyProjectTool(edited.key(), edited.value());
    // Taken after the pending edits were applied, so the tree shows the edited project tools.
    const QMap<QByteArray, cncToolDef> projectTools = lib.projectToolsByHash;
    if (!projectTools.isEmpty()) {
        projectToolsItem = findOrAddCategoryItem(ToolTreeWidget::projectCategoryName());
        // The project category is not a group of the library, so it cannot be renamed in place.
        projectToolsItem->setFlags(projectToolsItem->flags() & ~Qt::ItemIsEditable);
        projectToolsItem->setExpanded(true);
        for (const cncToolDef& tool : projectTools) {
            ToolTreeItem* item = findOrAddToolItem(projectToolsItem, tool);
            // Tools of an excluded kind remain visible but cannot be chosen, and they do not
            // become the initial item.
            item->setDisabled(isExcluded(tool.type));
            projectToolItems.append(item);
            // Kept by guid because the selection handler looks project tools up by the item's id,
            // not by hash.
            projectToolsShown.insert(tool.guid, tool);
            if (!item->isDisabled() && tool.guid == selectedTool.guid) initialItem = item;
        }
    }

    for (const ToolGroup& group : std::as_const(lib.groups)) {
        ToolTreeItem* category = findOrAddCategoryItem(group.name);
        category->setExpanded(true);
        categoryItems.insert(group.name, category);
        for (const cncToolDef& tool : group.tools) {
            ToolTreeItem* item = findOrAddToolItem(category, tool);
            item->setDisabled(isExcluded(tool.type));
            // The library is walked after the project tools, so a library tool that matches
            // replaces a project tool found above as the initial item.
            if (!item->isDisabled() && tool.guid == selectedToolGuid) initialItem = item;
        }
    }
}

// Drops the references this class holds to the item and then deletes it. Both maps are searched by
// value, because the item may be entered under a key that no longer matches its present hash or
// name.
void cncToolLibraryWidget::deleteTreeItem(QTreeWidgetItem* item)
{
    if (!item) return;
    for (auto it = toolItemsByHash.begin(); it != toolItemsByHash.end();) {
        if (it.value() == item)
            it = toolItemsByHash.erase(it);
        else
            ++it;
    }
    projectToolItems.removeAll(item);
    if (item == newCategoryItem) newCategoryItem = nullptr;
    if (item == editedItem) editedItem = nullptr;
    if (item == initialItem) initialItem = nullptr;
    if (item == editedCategoryItem) editedCategoryItem = nullptr;
    if (item == projectToolsItem) projectToolsItem = nullptr;
    for (auto it = categoryItems.begin(); it != categoryItems.end();) {
        if (it.value() == item)
            it = categoryItems.erase(it);
        else
            ++it;
    }
    // The destructor of a tree item takes it out of its tree and deletes its children, so it need
    // not be removed first.
    delete item;
}

// Looks the current tool up in its source, stores it as the selected tool and shows it in the
// editor. A category as current item leaves the selected tool and the fields as they were; just
// the buttons are updated.
void cncToolLibraryWidget::onTvToolsItemSelectionChanged()
{
    cncToolLibrary& lib = library();
    QTreeWidgetItem* current = ui->tvTools->currentItem();
    currentItemType = ToolTreeItem::kindOf(current);
    if (currentItemType == ToolTreeItem::Tool) {
        auto* item = static_cast<ToolTreeItem*>(current);
        QTreeWidgetItem* parent = item->parent();
        bool found = false;
        if (ToolTreeItem::kindOf(parent) == ToolTreeItem::Category) {
            selectedCategory = parent->text(0);
            cncToolDef tool;
            bool project = false;
            // The project category is recognised by its item, not its name. Its tools come from
            // projectToolsShown, which includes edits still waiting for OK.
            if (parent != projectToolsItem) {
                const auto group = lib.groups.constFind(selectedCategory);
                if (group != lib.groups.cend() && group->tools.contains(item->id)) {
                    tool = group->tools.value(item->id);
                    found = true;
                }
            } else if (projectToolsShown.contains(item->id)) {
                tool = projectToolsShown.value(item->id);
                project = true;
                found = true;
            }
            if (found) {
                selectedTool = tool;
                selectedIsProjectTool = project;
                selectedToolGuid = item->id;
                showToolInEditor(selectedTool);
            }
        }
        // With the guid cleared, validateTool answers false and the picture below becomes empty.
        if (!found) {
            selectedToolGuid.clear();
            selectedCategory.clear();
            selectedIsProjectTool = false;
        }
        // Project tools cannot be dragged to another category, and nothing can be dragged during
        // an edit.
        ui->tvTools->setDragEnabled(!selectedIsProjectTool && !editedItem);
        focusedDimension = 0;
        // showToolInEditor suppresses drawing while it loads, so the picture is made here, after
        // the old highlight was dropped.
        updateToolImage();
    }
    updateOkButton();
    updateButtonStates();
}

void cncToolLibraryWidget::updateButtonStates()
{
    QTreeWidgetItem* current = ui->tvTools->currentItem();
    const bool isProjectCategory = projectToolsItem && current == projectToolsItem;
    // The item type is tested as well because selectedTool keeps the last tool when a category
    // becomes current. A locked project tool can still be edited and copied, but not deleted, and
    // nothing can be added beside it.
    const bool locked = (isProjectCategory && currentItemType == ToolTreeItem::Category)
        || (selectedTool.projectTool && currentItemType == ToolTreeItem::Tool);
    const bool active = currentItemType != 0;
    for (QWidget* button : { static_cast<QWidget*>(ui->pbNewLibrary), static_cast<QWidget*>(ui->pbToolAdd),
             static_cast<QWidget*>(ui->pbCategoryAdd), static_cast<QWidget*>(ui->pbEdit),
             static_cast<QWidget*>(ui->pbToolCopy), static_cast<QWidget*>(ui->pbToolDelete) })
        button->show();
    ui->pbNewLibrary->setEnabled(true);
    ui->pbCategoryAdd->setEnabled(true);
    ui->pbToolAdd->setEnabled(active && !locked);
    ui->pbToolDelete->setEnabled(active && !locked);
    ui->pbEdit->setEnabled(active && !isProjectCategory);
    ui->pbToolCopy->setEnabled(active && !isProjectCategory);
}

// Reacts to children of a category. In manage mode the tool is opened for editing; otherwise it is
// chosen and the dialog closes.
void cncToolLibraryWidget::onTvToolsItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item || ToolTreeItem::kindOf(item->parent()) != ToolTreeItem::Category) return;
    if (manageMode) {
        editToolItem(static_cast<ToolTreeItem*>(item));
        return;
    }
    // The kind is taken from selectedTool, which the selection handler has filled for the clicked
    // item.
    if (isExcluded(selectedTool.type) || ToolTreeItem::kindOf(item) != ToolTreeItem::Tool) return;
    selectedCategory = item->parent()->text(0);
    selectedToolGuid = static_cast<ToolTreeItem*>(item)->id;
    accept();
}

void cncToolLibraryWidget::onTvToolsCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current || current != newCategoryItem || current->text(0) != tr("<New Category>")) return;
    // An unnamed category that becomes current is dropped; it is taken out of
    // the tree at once and deleted once the tree has finished with it.
    newCategoryItem = nullptr;
    const int index = ui->tvTools->indexOfTopLevelItem(current);
    // Taking the item out can make another one current and call this handler again.
    // newCategoryItem is already null then, so the inner call returns at its first test.
    if (index >= 0) ui->tvTools->takeTopLevelItem(index);
    QMetaObject::invokeMethod(
        this, [current] { delete current; }, Qt::QueuedConnection);
}

void cncToolLibraryWidget::onTvToolsItemExpanded(QTreeWidgetItem* item)
{
    if (ToolTreeItem::kindOf(item) == ToolTreeItem::Category)
        library().expandedCategories.insert(item->text(0), true);
}

void cncToolLibraryWidget::onTvToolsItemCollapsed(QTreeWidgetItem* item)
{
    // The entry is removed, not set to false, because findOrAddCategoryItem asks whether the name
    // is present and ignores the value.
    if (ToolTreeItem::kindOf(item) == ToolTreeItem::Category)
        library().expandedCategories.remove(item->text(0));
}

void cncToolLibraryWidget::on_toolItemMoved(ToolTreeItem* item, ToolTreeItem* target)
{
    // An item without a parent is a category, which cannot be moved into another one.
    if (!item || !target || !item->parent()) return;
    // The items go with the rebuilt tree; what the move needs is read first.
    const QString from = item->parent()->text(0);
    const QString to = target->text(0);
    const QString guid = item->id;
    library().MoveTool(from, to, guid);
    buildToolTree();
    // The rebuild sets no current item, so the handler is called by hand to bring the buttons in
    // line with the new tree.
    onTvToolsItemSelectionChanged();
}
