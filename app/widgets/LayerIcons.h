#pragma once

#include <QColor>
#include <QIcon>
#include <QList>

class Core_Theme;

// The application's layer icons: entry n is the colour swatch of layer n in
// the current theme. The main window builds them and keeps them in the
// application context; the layers panel, the layer chooser and the
// operation header only read them.
const QList<QIcon>& LayerIcons();
// The icon of a layer, or an empty icon when the list has none for it.
QIcon LayerIcon(int index);
void SetLayerIcons(const QList<QIcon>& icons);

// One square swatch per layer of the theme, in the theme's layer colours.
QList<QIcon> MakeLayerIcons(const Core_Theme& theme);

// The layer palette's icons: the normal one (an inset swatch, filled when
// selected) and the wide one of the palette toolbar.
struct PaletteIcon
{
    QIcon normal;
    QIcon wide;
};
// "T1" for the first tool layer onwards, else the index in two digits.
QString PaletteLabel(int index, int firstToolLayer);
// edge is the image size before the pixel ratio; labels are drawn when
// showLabels is set.
QList<PaletteIcon> MakePaletteIcons(
    const QList<QColor>& colours, int firstToolLayer, bool showLabels, int edge, qreal devicePixelRatio);
