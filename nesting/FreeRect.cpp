/*
 * Cuts a part out of the corner of a free rectangle and returns what remains as zero, one or two
 * rectangles, or reports that the part is too large.
 */
#include "nesting/FreeRect.h"

#include <utility>

FreeRectSplit SplitFreeRect(float pw, float ph, const FreeRect& free)
{
    FreeRectSplit split;
    const float dw = free.width - pw;
    const float dh = free.height - ph;
    if (dw < 0.0f || dh < 0.0f) {
        split.count = -1;
        return split;
    }
    if (dw == 0.0f && dh == 0.0f) return split;
    // The comparison is exact, so a leftover of even a tiny rounding remainder counts as a strip
    // of its own.
    if (dh == 0.0f || dw == 0.0f) {
        split.count = 1;
        split.first = dh == 0.0f ? FreeRect { dw, free.height, free.x + pw, free.y, free.swapSize }
                                 : FreeRect { free.width, dh, free.x, free.y + ph, free.swapSize };
        split.second.swapSize = free.swapSize;
        return split;
    }
    split.count = 2;
    // Free 10 x 8 and part 6 x 7 leave dw 4 and dh 1: first is 4 x 8 at x + 6, second 6 x 1 at y +
    // 7.
    if (dw > dh) {
        split.first = { dw, free.height, free.x + pw, free.y, free.swapSize };
        split.second = { pw, dh, free.x, free.y + ph, free.swapSize };
    } else {
        split.first = { free.width, dh, free.x, free.y + ph, free.swapSize };
        split.second = { dw, ph, free.x + pw, free.y, free.swapSize };
    }
    if (free.swapSize) {
        std::swap(split.first.width, split.first.height);
        std::swap(split.second.width, split.second.height);
    }
    return split;
}
