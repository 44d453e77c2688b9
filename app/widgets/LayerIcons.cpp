/*
 * Keeps the application's layer swatches in theApp and paints new icon sets. The getters read the
 * list held there and SetLayerIcons replaces it; MakeLayerIcons only returns a list, which the
 * getters show once it has been passed to SetLayerIcons. MakePaletteIcons works apart from that
 * list: it draws each colour in images sized in device pixels, sets their pixel ratio last and
 * returns the finished icons.
 */
#include "app/widgets/LayerIcons.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPixmap>

// This is a reference to the shared list itself, so a later SetLayerIcons changes what its holder
// sees.
const QList<QIcon>& LayerIcons()
{
    return theApp.layerIconsA;
}

QIcon LayerIcon(int index)
{
    const QList<QIcon>& icons = LayerIcons();
    return index >= 0 && index < icons.size() ? icons.at(index) : QIcon();
}

void SetLayerIcons(const QList<QIcon>& icons)
{
    theApp.layerIconsA = icons;
}

QList<QIcon> MakeLayerIcons(const Core_Theme& theme)
{
    constexpr int side = 32;
    QList<QIcon> icons;
    icons.reserve(Core_Theme::LayerCount);
    for (int i = 0; i < Core_Theme::LayerCount; ++i) {
        const QColor colour = theme.layerColor(i);
        QPixmap swatch(side, side);
        swatch.fill(colour);
        // A pale layer would vanish on a pale button without an edge.
        QPainter painter(&swatch);
        painter.setPen(colour.darker(160));
        // drawRect outlines one pixel more than the size given, so 31 puts the edge on pixels 0
        // and 31 of the 32.
        painter.drawRect(0, 0, side - 1, side - 1);
        painter.end();
        icons.append(QIcon(swatch));
    }
    return icons;
}

// With firstToolLayer 30, index 5 gives "05", 30 gives "T1" and 31 gives "T2".
QString PaletteLabel(int index, int firstToolLayer)
{
    if (index >= firstToolLayer) return QStringLiteral("T%1").arg(index - firstToolLayer + 1);
    return QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

namespace {

// The weighted brightness picks the text colour: pure green reaches 0.6 and gets black text, pure
// red only 0.3 and gets white.
void drawLabel(QImage& image, const QString& label, const QColor& colour, qreal heightFactor, int penWidth)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setWeight(QFont::Medium);
    // setPixelSize needs a size above zero, so a very small image still gets 1.
    font.setPixelSize(qMax(1, int(heightFactor * image.height())));
    // Dark text on light colours, light text on dark ones.
    const bool light = 0.3 * colour.redF() + 0.6 * colour.greenF() + 0.1 * colour.blueF() > 0.51;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(light ? Qt::black : Qt::white, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, label);
}

} // namespace

QList<PaletteIcon> MakePaletteIcons(
    const QList<QColor>& colours, int firstToolLayer, bool showLabels, int edge, qreal devicePixelRatio)
{
    // Edge 24 at ratio 2 gives 48 pixels and a margin of 3 (3.84 cut down).
    const int width = qMax(1, int(edge * devicePixelRatio));
    const int height = width;
    const int margin = int(0.08 * width);
    const int penWidth = int(0.12 * width);
    QList<PaletteIcon> icons;
    icons.reserve(colours.size());
    for (int i = 0; i < colours.size(); ++i) {
        const QColor colour = colours.at(i);
        QImage inset(width, height, QImage::Format_ARGB32_Premultiplied);
        inset.fill(Qt::transparent);
        {
            // The block ends this painter before drawLabel opens its own on the same image.
            QPainter painter(&inset);
            painter.fillRect(inset.rect().adjusted(margin, margin, -margin, -margin), colour);
        }
        QImage filled(width, height, QImage::Format_ARGB32_Premultiplied);
        filled.fill(colour);
        if (showLabels) {
            const QString label = PaletteLabel(i, firstToolLayer);
            drawLabel(inset, label, colour, 0.65, penWidth);
            drawLabel(filled, label, colour, 0.7, penWidth);
        }
        // Set only after painting, so that the drawing above counts in device pixels.
        inset.setDevicePixelRatio(devicePixelRatio);
        filled.setDevicePixelRatio(devicePixelRatio);

        PaletteIcon icon;
        icon.normal.addPixmap(QPixmap::fromImage(inset), QIcon::Normal);
        icon.normal.addPixmap(QPixmap::fromImage(filled), QIcon::Selected, QIcon::Off);
        icon.normal.addPixmap(QPixmap::fromImage(filled), QIcon::Selected, QIcon::On);

        QImage wide(int(1.5 * width), height, QImage::Format_ARGB32_Premultiplied);
        wide.fill(colour);
        {
            QPainter painter(&wide);
            // At ratio 2 the inset would be drawn at half its size; at 1 its 48 pixels land
            // centred in the 72 of the wide image, 12 from the left.
            inset.setDevicePixelRatio(1);
            painter.drawImage((wide.width() - width) / 2, 0, inset);
        }
        QImage wideSelected = wide;
        // A margin of 0 is left out because Qt draws a pen of width 0 as one pixel wide.
        if (margin > 0) {
            QPainter painter(&wideSelected);
            // Source mode makes the transparent pen erase the colour instead of blending over it.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setPen(QPen(Qt::transparent, margin, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // A pen is centred on its line, so half its width inwards keeps the erased frame
            // wholly inside the image.
            const qreal half = margin / 2.0;
            painter.drawRect(QRectF(half, half, wide.width() - margin, wide.height() - margin));
        }
        wide.setDevicePixelRatio(devicePixelRatio);
        wideSelected.setDevicePixelRatio(devicePixelRatio);
        icon.wide.addPixmap(QPixmap::fromImage(wide), QIcon::Normal);
        icon.wide.addPixmap(QPixmap::fromImage(wideSelected), QIcon::Selected, QIcon::Off);
        icon.wide.addPixmap(QPixmap::fromImage(wideSelected), QIcon::Selected, QIcon::On);
        icons.append(icon);
    }
    return icons;
}
