#include "controls/QDragTreeWidget.h"

#include "controls/QDragTreeCallback.h"

#include <QDropEvent>

namespace {

// The top-level row an index lies in.
int topLevelRow(QModelIndex index)
{
    while (index.parent().isValid())
        index = index.parent();
    return index.row();
}

} // namespace

QDragTreeWidget::QDragTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
}

void QDragTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    m_draggedItem = currentItem();
    QTreeWidget::dragEnterEvent(event);
}

void QDragTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (moveCallback) {
        const int from = currentIndex().row();
        const QModelIndex target = indexAt(event->position().toPoint());
        if (!target.isValid()) return;
        if (!moveCallback->allowMove(from, target.row())) {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
            return;
        }
    }
    event->setDropAction(Qt::MoveAction);
    event->acceptProposedAction();
}

void QDragTreeWidget::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* item = m_draggedItem;
    m_draggedItem = nullptr;
    // The drop is handled here in full: the action handed back to the drag
    // is "ignore", or the view that started it would remove the moved row.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();

    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || !item) return;
    // Looked up by address only: a child row, or a row deleted during the
    // drag, is not among the top-level items.
    const int from = indexOfTopLevelItem(item);
    const int to = topLevelRow(target);
    if (from < 0 || from == to) return;
    const bool expanded = item->isExpanded(); // the view forgets it for a taken item
    takeTopLevelItem(from);
    insertTopLevelItem(to, item);
    item->setExpanded(expanded);
    setCurrentItem(item);
    emit itemMoved(from, to);
}
