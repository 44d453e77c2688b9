/*
 * Lets the list paint itself first, then draws the hint on top.
 */
#include "controls/HintListWidget.h"

#include <QPainter>

HintListWidget::HintListWidget(QWidget* parent)
    : QListWidget(parent)
{
}

void HintListWidget::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    if (count() != 0 || hintText.isEmpty()) return;
    // A scroll area's paint event belongs to its viewport, not the frame.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, hintText);
}
