/*
 * Tells tool tree items from plain tree items by a cast that also takes null.
 */
#include "ui/widgets/ToolTreeItem.h"

ToolTreeItem::ToolTreeItem()
    : QTreeWidgetItem(QTreeWidgetItem::Type)
{
}

ToolTreeItem::~ToolTreeItem() = default;

int ToolTreeItem::kindOf(const QTreeWidgetItem* item)
{
    const auto* tool = dynamic_cast<const ToolTreeItem*>(item);
    return tool ? tool->kind : None;
}
