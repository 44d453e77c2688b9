#pragma once

#include "shapes/Layer.h"

#include <array>

// The application's 32 layers: cut layers 0 to 29 and the tool layers 30
// and 31, each in its palette colour. Published in the application context
// for as long as it lives.
class LayerTable
{
public:
    static constexpr int Count = 32;

    LayerTable();
    ~LayerTable();
    LayerTable(const LayerTable&) = delete;
    LayerTable& operator=(const LayerTable&) = delete;

    static QColor DefaultColour(int index);

private:
    std::array<Layer, Count> m_layers;
};
