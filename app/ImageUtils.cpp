#include "app/ImageUtils.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

bool InvertImageLightness(QImage* image)
{
    if (!image || image->isNull()) return false;
    // Indexed images cannot take arbitrary colours per pixel.
    if (image->format() == QImage::Format_Indexed8 || image->format() == QImage::Format_Mono
        || image->format() == QImage::Format_MonoLSB)
        *image = image->convertToFormat(QImage::Format_ARGB32);
    const int w = image->width(), h = image->height();
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const QColor c = image->pixelColor(x, y);
            if (c.alpha() <= 5) continue;
            float hue, sat, light, alpha;
            c.getHslF(&hue, &sat, &light, &alpha);
            image->setPixelColor(x, y, QColor::fromHslF(hue, sat, 1.0f - light, alpha));
        }
    }
    return true;
}

QPixmap InvertPixmapLightness(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    InvertImageLightness(&image);
    return QPixmap::fromImage(image, Qt::AutoColor);
}

void DrawImageOver(QImage& target, const QImage& source)
{
    QPainter painter(&target);
    painter.drawImage(QRectF(target.rect()), source);
}
