#pragma once

#include <QTableWidget>

// The parts page's table: focus moving into a cell widget of a selected row
// keeps a multi-row selection, so that an edit there reaches every selected row.
class FullNestPartsTable : public QTableWidget
{
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
};
