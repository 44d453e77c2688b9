#pragma once

#include <QList>
#include <QtGlobal>

class QAction;

// The layer palette's 32 buttons (30 cut layers, then the two tool layers):
// their swatches and which one is checked. The current layer's button is the
// only checked one; while the checks are being set, a click moves nothing.
class LayerPalette
{
public:
    // The buttons' actions in layer order, as the palette toolbar holds them.
    void SetActions(const QList<QAction*>& actions);
    const QList<QAction*>& Actions() const { return actions; }

    // Each button's swatch in its layer's palette colour, labelled with the
    // layer's number in two digits ("T1", "T2" for the tool layers) when
    // showLabels; edge is the picture's size before the pixel ratio.
    void UpdateIcons(bool showLabels, int edge, qreal devicePixelRatio);

    // The layer becomes the current one and its button the checked one.
    void SetCurrentLayerIndex(int index);

    // A refused move: the clicked button goes back, the current one stays.
    void RestoreChecks(int uncheck);

    // True while the checks are being set.
    bool Guarded() const { return guard; }

    // The application's layer icons, which the panels and dialogs that show
    // layers use, in the theme's colours (the built-in theme's before one is
    // applied).
    static void UpdateLayerIcons();

private:
    bool guard = false;
    QList<QAction*> actions;
};
