/*
 * Packs boxes by trial, then repeats the winning combination of order and bin to write the
 * results. Execute sorts the boxes and calls FindSmallestBin for each order, which runs ShrinkBin
 * in its three modes, which tests sizes with AllFit. They share one packer that still holds the
 * last trial's boxes, so a Reset has to come before PlaceAll. Once the items are built, only
 * PlaceAll changes them.
 */
#include "nesting/NestOptimizer.h"

#include "shapes/Shape.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <functional>

NestItem::NestItem(Shape* shape, float spacing)
    : NestItem(shape, shape->GetBounds(), spacing)
{
}

NestItem::NestItem(Shape* shape, const Rect2& bounds, float spacing)
    : shape(shape)
{
    // With spacing 0.5 a 4 by 2 box becomes 4.5 by 2.5, and two such boxes side by side keep their
    // shapes 0.5 apart.
    Rect2 grown = bounds;
    grown.Inflate(spacing / 2.0f);
    input = PackRect { grown.width, grown.height, grown.x, grown.y, false };
    placed = input;
}

namespace {

bool AllFit(
    RectPacker& packer, const QList<NestItem*>& order, NestOptimizer::Size size, NestOptimizer::Size bin)
{
    // A trial beyond the bin could win on area alone and hand back a bin
    // higher or wider than the sheet.
    if (size.width > bin.width || size.height > bin.height) return false;
    packer.Reset(size.width, size.height);
    for (const NestItem* item : order)
        if (!packer.Insert(item->input.width, item->input.height, item->toleranceX, item->toleranceY).placed)
            return false;
    return true;
}

} // namespace

bool NestOptimizer::ShrinkBin(
    RectPacker& packer, const QList<NestItem*>& order, Size bin, int mode, Size& result)
{
    const float W = bin.width, H = bin.height;
    Size size { mode == 2 ? W : W / 2.0f, mode == 1 ? H : H / 2.0f };
    float step = mode == 2 ? H / 4.0f : W / 4.0f;
    const bool alongWidth = mode != 2, alongHeight = mode != 1;
    int counter = 4;
    // A fit shrinks the size and a misfit grows it, by a step that halves after each trial down to
    // 1. The fifth fit at a step of 1 or less ends the search. For W 8 in mode 1 and boxes that
    // need a width of 5, the widths tried are 4, 6, 5, 4, 5, 4, 5, 4, 5, and the result is 5.
    for (;;) {
        if (AllFit(packer, order, size, bin)) {
            if (step <= 1.0f) {
                if (counter == 0) {
                    result = size;
                    return true;
                }
                --counter;
            }
            if (alongWidth) size.width -= step;
            if (alongHeight) size.height -= step;
        } else {
            const Size before = size;
            if (alongWidth) size.width += step;
            if (alongHeight) size.height += step;
            // Mode 0 compares areas, so one side may pass the bin while the area does not; AllFit
            // then refuses that size.
            const bool beyond = mode == 0 ? size.width * size.height > W * H
                                          : (mode == 1 ? size.width > W : size.height > H);
            // A side so large that a step no longer changes it cannot grow
            // into a fit either.
            const bool stuck = size.width == before.width && size.height == before.height;
            if (beyond || stuck) return false;
        }
        step = std::max(step / 2.0f, 1.0f);
    }
}

bool NestOptimizer::FindSmallestBin(RectPacker& packer, const QList<NestItem*>& order, Size bin, Size& result)
{
    // Starting from the bin's own area keeps a size as large as the bin from being reported;
    // result is then left as it was.
    float bestArea = bin.width * bin.height;
    bool found = false;
    for (int mode = 0; mode < 3; ++mode) {
        Size size;
        if (!ShrinkBin(packer, order, bin, mode, size)) continue;
        const float area = size.width * size.height;
        if (area < bestArea) {
            bestArea = area;
            result = size;
            found = true;
        }
    }
    return found;
}

void NestOptimizer::PlaceAll(RectPacker& packer, const QList<NestItem*>& order)
{
    for (NestItem* item : order) {
        const PackPlacement at
            = packer.Insert(item->input.width, item->input.height, item->toleranceX, item->toleranceY);
        if (at.placed) {
            item->placed = PackRect { at.width, at.height, at.x, at.y, at.rotated };
            item->isPlaced = true;
        } else {
            // Clears a placement left by an earlier run. The loop goes on, so later boxes that
            // still fit are placed.
            item->placed = PackRect {};
            item->isPlaced = false;
        }
    }
}

NestOptimizer::Size NestOptimizer::Execute(QList<NestItem>& items, Size bin, bool allowRotation)
{
    RectPacker packer;
    packer.allowRotation = allowRotation;
    // Points into items, so that list must not be resized until the placing is done.
    QList<NestItem*> boxes;
    for (NestItem& item : items)
        if (2.0f * item.input.width + 2.0f * item.input.height > 0.0f) boxes.append(&item);
    if (boxes.isEmpty()) return Size {};

    using Key = std::function<float(const PackRect&)>;
    const std::array<Key, 5> keys {
        [](const PackRect& r) { return r.width * r.height; },
        [](const PackRect& r) { return 2.0f * r.width + 2.0f * r.height; },
        [](const PackRect& r) { return std::max(r.width, r.height); },
        [](const PackRect& r) { return r.width; },
        [](const PackRect& r) { return r.height; },
    };
    std::array<QList<NestItem*>, 5> orders;
    for (size_t k = 0; k < keys.size(); ++k) {
        orders[k] = boxes;
        const Key& key = keys[k];
        // Largest first, and stable so that boxes with equal keys keep the order of the items.
        std::stable_sort(orders[k].begin(), orders[k].end(),
            [&key](const NestItem* a, const NestItem* b) { return key(a->input) > key(b->input); });
    }

    // Sixteen times the bin's area, above what FindSmallestBin can report, so the first bin found
    // is taken.
    float bestArea = (4.0f * bin.width) * (4.0f * bin.height);
    int best = -1;
    Size bestBin;
    for (int k = 0; k < int(orders.size()); ++k) {
        Size size;
        if (!FindSmallestBin(packer, orders[size_t(k)], bin, size)) continue;
        const float area = size.width * size.height;
        if (area < bestArea) {
            bestArea = area;
            best = k;
            bestBin = size;
        }
    }
    if (best >= 0) {
        packer.Reset(bestBin.width, bestBin.height);
        PlaceAll(packer, orders[size_t(best)]);
        return Size { packer.usedWidth, packer.usedHeight };
    }

    // Nothing holds every box: the order that places the most, the smaller
    // used area between equal counts.
    int kept = -1;
    // This pass tries the whole bin, which the searches do not report, so boxes that fit only the
    // full bin can still all be placed. Starting at -1 makes the first order count even if it
    // places nothing.
    int keptCount = -1;
    float keptArea = FLT_MAX;
    for (int k = 0; k < int(orders.size()); ++k) {
        packer.Reset(bin.width, bin.height);
        int count = 0;
        for (const NestItem* item : orders[size_t(k)])
            if (packer.Insert(item->input.width, item->input.height, item->toleranceX, item->toleranceY)
                    .placed)
                ++count;
        const float used = packer.usedWidth * packer.usedHeight;
        if (count > keptCount || (count == keptCount && used < keptArea)) {
            kept = k;
            keptCount = count;
            keptArea = used;
        }
    }
    packer.Reset(bin.width, bin.height);
    if (kept >= 0) PlaceAll(packer, orders[size_t(kept)]);
    return Size { packer.usedWidth, packer.usedHeight };
}
