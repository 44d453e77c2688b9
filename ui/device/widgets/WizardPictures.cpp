#include "ui/device/widgets/WizardPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace WizardPictures {

QPixmap Backdrop(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(size.width() * 0.3, size.height() * 0.7), size.width() * 0.8);
    glow.setColorAt(0, QColor(70, 130, 200, 70));
    glow.setColorAt(1, QColor(70, 130, 200, 0));
    p.fillRect(pixmap.rect(), glow);
    return pixmap;
}

QPixmap SendLogo(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 128.0, side / 128.0);
    // The receiving computer.
    p.setPen(QPen(QColor(60, 70, 84), 5));
    p.setBrush(QColor(226, 232, 240));
    p.drawRoundedRect(QRectF(54, 30, 66, 46), 5, 5);
    p.drawLine(QPointF(87, 76), QPointF(87, 92));
    p.drawLine(QPointF(70, 94), QPointF(104, 94));
    // The file, and the arrow it travels along.
    p.setBrush(QColor(250, 250, 250));
    QPainterPath page;
    page.moveTo(10, 40);
    page.lineTo(32, 40);
    page.lineTo(42, 50);
    page.lineTo(42, 82);
    page.lineTo(10, 82);
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(46, 140, 90), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 108), QPointF(100, 108));
    p.setBrush(QColor(46, 140, 90));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({ QPointF(96, 98), QPointF(116, 108), QPointF(96, 118) }));
    return pixmap;
}

} // namespace WizardPictures
