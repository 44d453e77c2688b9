/*
 * Leaves the selection alone when a selection request without an event targets a cell widget in a
 * row already selected.
 */
#include "ui/nesting/FullNestPartsTable.h"

QItemSelectionModel::SelectionFlags FullNestPartsTable::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    if (!event && index.isValid() && cellWidget(index.row(), index.column())
        && selectionModel()->isRowSelected(index.row(), index.parent()))
        return QItemSelectionModel::NoUpdate;
    return QTableWidget::selectionCommand(index, event);
}
