#pragma once

#include <QColor>
#include <QtGlobal>

// The colours of the 32 layers: cut layers 0 to 29 and the tool layers 30
// and 31. One palette for the whole process; the layer table is built from
// it and imported drawings map their colours onto it.
constexpr int PaletteColorCount = 32;
constexpr int FirstToolLayer = 30;

// The built-in colour of an index; invalid outside 0 to 31.
QColor DefaultPaletteColour(int index);
// The palette colour in use; invalid outside 0 to 31.
QColor PaletteColour(int index);
// Replaces one colour (made opaque); indices outside 0 to 31 are ignored.
void SetPaletteColour(int index, const QColor& colour);
void ResetPaletteColours();

// The nearest palette colour by the sum of squared red, green and blue
// differences: an exact match at once, else the lowest index of the smallest
// distance when it is below 15360 with the preference "LooseColorMatch" on
// (its default, also without preferences) or below 2560 with it off; -1
// otherwise. The first 30 entries, or all 32 with includeToolLayers.
int FindPaletteIndex(const QColor& colour, bool includeToolLayers);
// The same search over all 32 entries, skipping every index whose bit is set
// in the mask.
int FindPaletteIndexExcluding(const QColor& colour, quint64 mask);
