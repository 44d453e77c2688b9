/*
 * Draws G-code lines as coloured runs in a list. paint() has the style draw the row, then splits
 * the highlighter's output at carriage returns into markers, which change pen and font, and text,
 * which is drawn and moves the left edge on. sizeHint() measures the plain line in the application
 * font.
 */
#include "ui/preview/widgets/GCodeLineItemDelegate.h"

#include "ui/preview/widgets/PreviewSupport.h"

#include "app/GCodeLineToHtml.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

GCodeLineItemDelegate::GCodeLineItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void GCodeLineItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's background, selection and focus, without its text.
    QStyleOptionViewItem row(option);
    painter->save();
    // The copied option is never filled by initStyleOption(), which keeps the item's text out of
    // this pass.
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &row, painter, nullptr);
    painter->restore();

    const QString text = index.model() ? index.data(Qt::DisplayRole).toString() : QString();
    const QStringList pieces = GCodeLineToHtml(text, true, true).split(QLatin1Char('\r'));
    QRectF area = QRectF(option.rect).adjusted(4, 0, -4, 0);
    QFont font = painter->font();
    // Advances come from the upright font, before any italic change.
    const QFontMetricsF metrics(font);
    QColor colour = PreviewColor(GCodeSyntaxComment);
    colour.setAlpha(255);
    painter->setPen(colour);
    for (const QString& piece : pieces) {
        // An italic marker such as "[I#00ff00" drops two characters to leave "#00ff00"; the
        // upright marker "[#00ff00" drops one, because its # is part of the colour.
        if (piece.startsWith(QLatin1String("[I"))) {
            font.setItalic(true);
            painter->setFont(font);
            painter->setPen(QColor(piece.mid(2)));
        } else if (piece.startsWith(QLatin1String("[#"))) {
            font.setItalic(false);
            painter->setFont(font);
            painter->setPen(QColor(piece.mid(1)));
        } else if (!piece.isEmpty()) {
            painter->drawText(area, piece);
            area.setLeft(area.left() + metrics.horizontalAdvance(piece));
        }
    }
}

QSize GCodeLineItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    const QString text = index.model() ? index.data(Qt::DisplayRole).toString() : QString();
    const QFontMetrics metrics(QApplication::font());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}
