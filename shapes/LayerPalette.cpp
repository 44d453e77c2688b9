#include "shapes/LayerPalette.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

#include <array>

namespace {

constexpr QRgb DefaultPalette[PaletteColorCount] = {
    0x000000,
    0x0000FF,
    0xFF0000,
    0x00E000,
    0xD0D000,
    0xFF8000,
    0x00E0E0,
    0xFF00FF,
    0xB4B4B4,
    0x0000A0,
    0xA00000,
    0x00A000,
    0xA0A000,
    0xC08000,
    0x00A0FF,
    0xA000A0,
    0x808080,
    0x7D87B9,
    0xBB7784,
    0x4A6FE3,
    0xD33F6A,
    0x8CD78C,
    0xF0B98D,
    0xF6C4E1,
    0xFA9ED4,
    0x500A78,
    0xB45A00,
    0x004754,
    0x86FA88,
    0xFFDB66,
    0xF36926,
    0x0C96D9,
};

std::array<QRgb, PaletteColorCount> makeDefaults()
{
    std::array<QRgb, PaletteColorCount> a {};
    for (int i = 0; i < PaletteColorCount; ++i)
        a[size_t(i)] = DefaultPalette[i] | 0xFF000000u;
    return a;
}

std::array<QRgb, PaletteColorCount>& palette()
{
    static std::array<QRgb, PaletteColorCount> colours = makeDefaults();
    return colours;
}

int nearestIndex(const QColor& colour, int count, quint64 skip)
{
    const int r = colour.red();
    const int g = colour.green();
    const int b = colour.blue();
    const auto& colours = palette();
    int best = -1;
    int bestDistance = 3 * 256 * 256;
    for (int i = 0; i < count; ++i) {
        if (skip & (quint64(1) << i)) continue;
        const QRgb c = colours[size_t(i)];
        const int dr = qRed(c) - r;
        const int dg = qGreen(c) - g;
        const int db = qBlue(c) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance == 0) return i;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    const bool loose = theApp.preferences ? theApp.preferences->LooseColorMatch : true;
    return bestDistance < (loose ? 15360 : 2560) ? best : -1;
}

} // namespace

QColor DefaultPaletteColour(int index)
{
    if (index < 0 || index >= PaletteColorCount) return QColor();
    return QColor::fromRgb(DefaultPalette[index] | 0xFF000000u);
}

QColor PaletteColour(int index)
{
    if (index < 0 || index >= PaletteColorCount) return QColor();
    return QColor::fromRgb(palette()[size_t(index)]);
}

void SetPaletteColour(int index, const QColor& colour)
{
    if (index < 0 || index >= PaletteColorCount) return;
    palette()[size_t(index)] = colour.rgb() | 0xFF000000u;
}

void ResetPaletteColours()
{
    palette() = makeDefaults();
}

int FindPaletteIndex(const QColor& colour, bool includeToolLayers)
{
    return nearestIndex(colour, includeToolLayers ? PaletteColorCount : FirstToolLayer, 0);
}

int FindPaletteIndexExcluding(const QColor& colour, quint64 mask)
{
    return nearestIndex(colour, PaletteColorCount, mask);
}
