#pragma once

#include <QStyledItemDelegate>

// Leaves check states of the bundle tree to the dialog's click handler: a
// mouse release on the check column of a user-checkable row is swallowed, so
// a click toggles a row once, wherever on the row it lands.
class BundleCheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
};
