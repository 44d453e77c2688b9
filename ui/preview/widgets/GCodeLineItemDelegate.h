#pragma once

#include <QStyledItemDelegate>

// Paints the rows of the G-code list with syntax colouring: each line is
// taken in the highlighter's run form and its runs are drawn one after
// another, switching colour and italics as the runs say.
class GCodeLineItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GCodeLineItemDelegate(QObject* parent = nullptr);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
