#include "ui/widgets/docks/PageListWidget.h"

#include <QDropEvent>

PageListWidget::PageListWidget(QWidget* parent)
    : QListWidget(parent)
{
}

void PageListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    dragSourceRow = currentRow();
    QListWidget::dragEnterEvent(event);
}

void PageListWidget::dropEvent(QDropEvent* event)
{
    if (dragSourceRow < 0) {
        QListWidget::dropEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex under = indexAt(point);
    int target = count();
    if (under.isValid()) {
        target = under.row();
        // The rows take no drops onto themselves, so a drag move only ever
        // shows above or below; a drop no drag move preceded has no such
        // indicator yet, and the lower half of a row stands for below it.
        const DropIndicatorPosition indicator = dropIndicatorPosition();
        const bool between
            = indicator == QAbstractItemView::AboveItem || indicator == QAbstractItemView::BelowItem;
        if (indicator == QAbstractItemView::BelowItem
            || (!between && point.y() >= visualRect(under).center().y()))
            ++target;
    }
    const int source = dragSourceRow;
    if (target > source) --target;
    target = qBound(0, target, count() - 1);
    dragSourceRow = -1;
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (target != source) emit pageMoveRequested(source, target);
}
