#pragma once

#include <QTreeWidget>

class QDragTreeCallback;

// A tree whose top-level rows the user reorders by dragging. A drop moves
// the dragged top-level row to the row under the pointer and reports it with
// itemMoved; nothing else ever changes the tree on a drop (child rows, drops
// on the row itself or on empty space move nothing).
class QDragTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit QDragTreeWidget(QWidget* parent = nullptr);

    // Asked over each row whether the move is allowed; not owned, may be null.
    QDragTreeCallback* moveCallback = nullptr;

signals:
    void itemMoved(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* m_draggedItem = nullptr;
};
