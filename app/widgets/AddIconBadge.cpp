#include "app/widgets/AddIconBadge.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

void AddIconBadge(QIcon& icon, const QString& badgePath)
{
    if (icon.isNull()) return;
    const QPixmap badge = QIcon(badgePath).pixmap(QSize(128, 128), 1.0);
    if (badge.isNull()) return;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) // a scalable icon: badge it at the badge's own size
        sizes.append(QSize(128, 128));
    QIcon badged;
    for (const QSize& size : sizes) {
        QPixmap pixmap = icon.pixmap(size, 1.0);
        if (pixmap.isNull()) continue;
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(QPoint(0, 0), pixmap.size()), badge);
        }
        badged.addPixmap(pixmap);
    }
    if (!badged.isNull()) icon = badged;
}
