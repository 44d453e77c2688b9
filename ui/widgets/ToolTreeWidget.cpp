/*
 * Restricts dragging to library tools and dropping to library categories. The enter handler stores
 * the tool in draggedItem, or null to refuse the drag; the move handler checks the category under
 * the pointer, and the drop handler checks it again before emitting itemMoved.
 */
#include "ui/widgets/ToolTreeWidget.h"

#include "ui/widgets/ToolTreeItem.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

ToolTreeWidget::ToolTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
}

ToolTreeWidget::~ToolTreeWidget() = default;

QString ToolTreeWidget::projectCategoryName()
{
    return tr("** Project Tools **");
}

ToolTreeItem* ToolTreeWidget::categoryAt(const QPoint& position) const
{
    QTreeWidgetItem* item = itemAt(position);
    // kindOf takes null, so empty space and a tool without a parent both end in the null return
    // below.
    if (ToolTreeItem::kindOf(item) == ToolTreeItem::Tool) item = item->parent();
    if (ToolTreeItem::kindOf(item) != ToolTreeItem::Category) return nullptr;
    return static_cast<ToolTreeItem*>(item);
}

void ToolTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    draggedItem = dynamic_cast<ToolTreeItem*>(currentItem());
    if (draggedItem && draggedItem->kind == ToolTreeItem::Tool
        && (!draggedItem->parent() || draggedItem->parent()->text(0) != projectCategoryName())) {
        QTreeWidget::dragEnterEvent(event);
        return;
    }
    draggedItem = nullptr;
    event->ignore();
}

void ToolTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    const ToolTreeItem* category = draggedItem ? categoryAt(event->position().toPoint()) : nullptr;
    if (category && category->text(0) != projectCategoryName()) {
        event->setDropAction(Qt::MoveAction);
        QTreeWidget::dragMoveEvent(event);
        return;
    }
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void ToolTreeWidget::dropEvent(QDropEvent* event)
{
    ToolTreeItem* item = draggedItem;
    ToolTreeItem* target = item ? categoryAt(event->position().toPoint()) : nullptr;
    draggedItem = nullptr;
    // The base class's dropEvent is not called, so its clean-up of scrolling, drag state and drop
    // indicator is done here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!target || target->text(0) == projectCategoryName()) {
        event->ignore();
        return;
    }
    dropTarget = target;
    // Reported as a copy: a move would have the view remove the dragged rows
    // of the tree the owner has just rebuilt.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit itemMoved(item, target);
    // item and target are not touched after the signal, since a receiver that rebuilds the tree
    // may have deleted them.
    dropTarget = nullptr;
}
