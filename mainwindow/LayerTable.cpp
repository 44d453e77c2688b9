/*
 * Fills the layer array and publishes pointers into it through theApp, withdrawing them on
 * destruction.
 */
#include "mainwindow/LayerTable.h"

#include "core/AppContext.h"
#include "shapes/LayerPalette.h"

LayerTable::LayerTable()
{
    theApp.currentLayerIndex = -1;
    theApp.layers.clear();
    for (int i = 0; i < Count; ++i) {
        Layer& layer = m_layers[size_t(i)];
        layer.index = i;
        layer.colour = PaletteColour(i);
        layer.type = i < FirstToolLayer ? 1 : 2;
        theApp.layers.append(&layer);
    }
}

LayerTable::~LayerTable()
{
    // A table built later has replaced the list, and its entries must survive this destructor.
    if (!theApp.layers.isEmpty() && theApp.layers.first() == &m_layers[0]) theApp.layers.clear();
}

QColor LayerTable::DefaultColour(int index)
{
    return DefaultPaletteColour(index);
}
