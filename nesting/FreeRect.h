#pragma once

#include <cstdint>

// A free rectangle of the Quick Nest placer. swapSize is carried through the
// splits for the placer, which decides what it means.
struct FreeRect
{
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t swapSize = 0;

    bool operator==(const FreeRect&) const = default;
};

// What is left of a free rectangle once a part is placed in its corner at
// (x, y): count -1 the part does not fit, 0 it fills the rectangle, else the
// number of rectangles that remain. Unused rectangles are all zero except
// second.swapSize, which a one-rectangle result copies too.
struct FreeRectSplit
{
    int count = 0;
    FreeRect first;
    FreeRect second;
};

// Guillotine split along the longer leftover: the full-height strip to the
// right of the part comes first when it is the wider leftover, else the
// full-width strip above it. With swapSize set the two rectangles of a
// two-way split store their sizes swapped.
FreeRectSplit SplitFreeRect(float partWidth, float partHeight, const FreeRect& free);
