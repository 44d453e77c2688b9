#include "app/widgets/LayerIcons.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"

#include <QPainter>
#include <QPixmap>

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
        painter.drawRect(0, 0, side - 1, side - 1);
        painter.end();
        icons.append(QIcon(swatch));
    }
    return icons;
}
