// The layer palette's buttons.

#include "mainwindow/design/LayerPalette.h"

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "core/AppContext.h"
#include "shapes/Layer.h"
#include "shapes/LayerPalette.h"

#include <QAction>
#include <QIcon>

#include <utility>

void LayerPalette::SetActions(const QList<QAction*>& list)
{
    actions = list;
}

void LayerPalette::UpdateIcons(bool showLabels, int edge, qreal devicePixelRatio)
{
    QList<QColor> colours;
    colours.reserve(actions.size());
    for (int i = 0; i < actions.size(); ++i)
        colours.append(PaletteColour(i));
    const QList<PaletteIcon> icons
        = MakePaletteIcons(colours, FirstToolLayer, showLabels, edge, devicePixelRatio);
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setIcon(icons.at(i).normal);
}

void LayerPalette::SetCurrentLayerIndex(int index)
{
    const int old = theApp.currentLayerIndex;
    const bool guarded = std::exchange(guard, true);
    if (old != index) {
        if (old >= 0 && old < actions.size()) actions[old]->setChecked(false);
        theApp.currentLayerIndex = index;
    }
    if (index >= 0 && index < actions.size()) actions[index]->setChecked(true);
    guard = guarded;
}

void LayerPalette::RestoreChecks(int uncheck)
{
    guard = true;
    if (uncheck >= 0 && uncheck < actions.size()) actions[uncheck]->setChecked(false);
    const int current = theApp.currentLayerIndex;
    if (current >= 0 && current < actions.size()) actions[current]->setChecked(true);
    guard = false;
}

void LayerPalette::UpdateLayerIcons()
{
    if (theApp.theme) {
        SetLayerIcons(MakeLayerIcons(*theApp.theme));
        return;
    }
    SetLayerIcons(MakeLayerIcons(Core_Theme()));
}
