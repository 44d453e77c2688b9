/*
 * Draws the label itself when its text may be shortened, and leaves everything else to QLabel.
 * isEliding makes that choice for painting, for the minimum width and for the tool tip, so the
 * three agree. The stored text is never altered; the shortened form is worked out anew at each
 * paint.
 */
#include "controls/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    // The minimum width depends on the mode, so the surrounding layout has to ask again.
    updateGeometry();
    update();
}

bool ElidedLabel::isEliding() const
{
    if (m_elideMode == Qt::ElideNone || wordWrap() || text().isEmpty()) return false;
    const Qt::TextFormat format = textFormat();
    // Rich text is left out because cutting it could split its markup.
    return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

bool ElidedLabel::isTextCut() const
{
    return fontMetrics().horizontalAdvance(text()) > textRect().width();
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    if (!isEliding()) return hint;
    const QFontMetrics metrics = fontMetrics();
    const QMargins margins = contentsMargins();
    // The label may shrink to its first letter and the dots, but a shorter text asks only for its
    // own width: if "A..." takes 20 pixels, a text of 200 asks for 20 and one of 12 for 12.
    const int shortest = std::min(
        metrics.horizontalAdvance(text()), metrics.horizontalAdvance(text().left(1) + QStringLiteral("...")));
    hint.setWidth(margins.left() + margins.right() + std::max(indent(), 0) + 2 * frameWidth() + 2 * margin()
        + shortest + 1);
    return hint;
}

bool ElidedLabel::event(QEvent* event)
{
    // A tool tip set by the owner takes precedence over the full text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isEliding() && isTextCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    if (!isEliding()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect rect = textRect();
    const QString shown = fontMetrics().elidedText(text(), m_elideMode, rect.width(), Qt::TextShowMnemonic);
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextShowMnemonic;
    style()->drawItemText(&painter, rect, flags, palette(), isEnabled(), shown, foregroundRole());
}
