/*
 * Reports a release on a checkable cell of column 0 as handled, so the base delegate cannot flip
 * the check state.
 */
#include "net/widgets/BundleCheckDelegate.h"

#include <QEvent>

bool BundleCheckDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 0
        && (index.flags() & Qt::ItemIsUserCheckable))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
