#include "app/widgets/InteractiveAspectQLabel.h"

#include <QMouseEvent>

void InteractiveAspectQLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPixmap shown = pixmap();
    if (shown.isNull() || shown.width() <= 0 || shown.height() <= 0) return;
    const double pw = shown.width();
    const double ph = shown.height();
    const double lw = width();
    const double lh = height();
    const double scale = qMin(lh / ph, lw / pw);
    const QPointF at = event->position();
    const double x = (at.x() - (lw - pw * scale) / 2) / scale;
    const double y = (at.y() - (lh - ph * scale) / 2) / scale;
    if (x >= 0 && x < pw && y >= 0 && y < ph) emit imageDoubleClicked(QPointF(x, y));
}
