#pragma once

#include <QList>

// A rectangle of the Quick Nest placer: a free rectangle or an item's box.
// Built turned, it stores its width and height exchanged; free rectangles are
// never turned.
struct PackRect
{
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    bool rotated = false;

    bool operator==(const PackRect&) const = default;
};

// Where Insert put a box: its placed size (turned when rotated), its lower
// left corner, and whether it found a place at all.
struct PackPlacement
{
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    bool rotated = false;
    bool placed = false;
};

// Guillotine packing state of one bin: the free space as disjoint rectangles,
// each placed box taking the lower left corner of one of them.
class RectPacker
{
public:
    // One free rectangle of the bin's size at (0, 0); nothing used.
    void Reset(float width, float height);

    // Places the box in the newest free rectangle that takes it, unturned
    // unless turning leaves fewer new free rectangles or only the turned box
    // fits (with rotation allowed). Nothing changes when none takes it.
    // Along x and y, a box at most the tolerance longer than a free
    // rectangle that reaches the bin's edge there fills it and stands out of
    // the bin by that much: a stack of boxes whose floats add up to the
    // bin's side, a float step over it.
    PackPlacement Insert(float width, float height, float toleranceX = 0.0f, float toleranceY = 0.0f);

    float usedWidth = 0.0f;
    float usedHeight = 0.0f;
    float binWidth = 0.0f;
    float binHeight = 0.0f;
    QList<PackRect> freeRects;
    bool allowRotation = false;
};
