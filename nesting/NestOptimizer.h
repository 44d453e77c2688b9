#pragma once

#include "core/Rect2.h"
#include "nesting/RectPacker.h"

#include <QList>

class Shape;

// One part of a Quick Nest run: its box grown by half the spacing on every
// side (so neighbours keep the spacing between their shapes) and where the
// packer put it.
struct NestItem
{
    NestItem() = default;
    NestItem(Shape* shape, float spacing);
    // With the shape's bounds as the caller measured them.
    NestItem(Shape* shape, const Rect2& bounds, float spacing);

    Shape* shape = nullptr;
    PackRect input;
    // How far the box may stand out of the bin along x and y where it meets
    // the bin's edge (RectPacker::Insert).
    float toleranceX = 0.0f;
    float toleranceY = 0.0f;
    // A copy of input until placed; all zero when the box found no place.
    PackRect placed;
    bool isPlaced = false;
};

// The Quick Nest placer: boxes into an axis-aligned bin by guillotine cuts of
// free rectangles. Five orders of the items each search the smallest bin that
// holds them all; the order needing the least area is placed for real. When
// no order fits everything into the bin, the order placing most boxes wins.
// Every call starts afresh, so calls do not disturb each other.
class NestOptimizer
{
public:
    struct Size
    {
        float width = 0.0f;
        float height = 0.0f;
    };

    // Places the items in place and gives the extent used, (0, 0) when
    // nothing was placed; never more than the bin on either side but by the
    // boxes' tolerances. Items of no extent are never placed.
    static Size Execute(QList<NestItem>& items, Size bin, bool allowRotation);

    // The search for the smallest bin holding the whole order, shrinking both
    // sides (mode 0), the width (1) or the height (2) from half the bin. A
    // trial beyond the bin on either side counts as not fitting.
    static bool ShrinkBin(
        RectPacker& packer, const QList<NestItem*>& order, Size bin, int mode, Size& result);
    // The best of the three searches; false when none beats the bin itself.
    static bool FindSmallestBin(RectPacker& packer, const QList<NestItem*>& order, Size bin, Size& result);
    // Inserts the order into the packer's bin and writes each placement into
    // its item.
    static void PlaceAll(RectPacker& packer, const QList<NestItem*>& order);
};
