#pragma once

#include <QString>
#include <QTreeWidgetItem>

// An item of the tool library's tree: a category or a tool. The pending,
// not yet named category is a plain QTreeWidgetItem and counts as kind 0.
class ToolTreeItem : public QTreeWidgetItem
{
public:
    enum Kind
    {
        None = 0,
        Category = 1,
        Tool = 2
    };

    ToolTreeItem();
    ~ToolTreeItem() override;

    // The text that places a tool among its siblings.
    QString sortKey;
    // The category's name, or the tool's guid.
    QString id;
    int kind = None;

    static int kindOf(const QTreeWidgetItem* item);
};
