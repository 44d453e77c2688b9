#pragma once

#include <QTreeWidget>

class ToolTreeItem;

// The tool library's tree. A library tool is dragged onto another category
// (or a tool of it); the tree only reports the drop through itemMoved and
// leaves the move to its owner, which rebuilds the tree. Project tools are
// never dragged and nothing is dropped on their category.
class ToolTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ToolTreeWidget(QWidget* parent = nullptr);
    ~ToolTreeWidget() override;

    // The name of the category of the project's own tools.
    static QString projectCategoryName();

    // The tool being dragged; null when no drag is allowed.
    ToolTreeItem* draggedItem = nullptr;
    // The category dropped on, set only while itemMoved is emitted.
    ToolTreeItem* dropTarget = nullptr;

signals:
    void itemMoved(ToolTreeItem* item, ToolTreeItem* target);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The category item at a point: the item itself, or a tool's category.
    ToolTreeItem* categoryAt(const QPoint& position) const;
};
