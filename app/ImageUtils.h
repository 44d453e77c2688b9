#pragma once

class QImage;
class QPixmap;

// Dark-theme variants: each pixel keeps hue, saturation and alpha and gets
// the opposite lightness; (almost) transparent pixels are left alone.
// False only for a null image.
bool InvertImageLightness(QImage* image);
QPixmap InvertPixmapLightness(const QPixmap& pixmap);

// Paints source over the whole of target, scaled to it.
void DrawImageOver(QImage& target, const QImage& source);
