#include "mainwindow/LayerTable.h"

#include "core/AppContext.h"

namespace {

constexpr QRgb DefaultPalette[LayerTable::Count] = {
    0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0, 0xFF00FF,
    0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000, 0x00A0FF, 0xA000A0,
    0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A, 0x8CD78C, 0xF0B98D, 0xF6C4E1,
    0xFA9ED4, 0x500A78, 0xB45A00, 0x004754, 0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9,
};

constexpr int FirstToolLayer = 30;

} // namespace

LayerTable::LayerTable()
{
    theApp.currentLayerIndex = -1;
    theApp.layers.clear();
    for (int i = 0; i < Count; ++i) {
        Layer& layer = m_layers[size_t(i)];
        layer.index = i;
        layer.colour = DefaultColour(i);
        layer.type = i < FirstToolLayer ? 1 : 2;
        theApp.layers.append(&layer);
    }
}

LayerTable::~LayerTable()
{
    if (!theApp.layers.isEmpty() && theApp.layers.first() == &m_layers[0]) theApp.layers.clear();
}

QColor LayerTable::DefaultColour(int index)
{
    if (index < 0 || index >= Count) return QColor();
    return QColor::fromRgb(DefaultPalette[index] | 0xFF000000u);
}
