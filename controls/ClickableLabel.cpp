#include "controls/ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    // Reported on the press, not the release, and not handed to the label.
    if (event->button() == Qt::LeftButton) emit clicked();
}
