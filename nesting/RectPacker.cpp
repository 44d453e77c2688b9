#include "nesting/RectPacker.h"

#include "nesting/FreeRect.h"

#include <algorithm>

void RectPacker::Reset(float width, float height)
{
    usedWidth = 0.0f;
    usedHeight = 0.0f;
    binWidth = width;
    binHeight = height;
    freeRects.clear();
    freeRects.append(PackRect { width, height, 0.0f, 0.0f, false });
}

namespace {

FreeRectSplit Split(float w, float h, const PackRect& r)
{
    return SplitFreeRect(w, h, FreeRect { r.width, r.height, r.x, r.y, 0 });
}

// The side of a box longer than the free rectangle's as the rectangle takes
// it: the rectangle's own where the box is at most the tolerance longer and
// the rectangle reaches the bin's edge (end) on that side, so that nothing
// of the bin lies beyond.
float Taken(float side, float freeStart, float freeSide, float end, float tolerance)
{
    if (double(side) > double(freeSide) + tolerance) return side;
    return double(freeStart) + freeSide >= double(end) - tolerance ? freeSide : side;
}

PackRect Free(const FreeRect& r)
{
    return PackRect { r.width, r.height, r.x, r.y, false };
}

} // namespace

PackPlacement RectPacker::Insert(float width, float height, float toleranceX, float toleranceY)
{
    // The newest rectangles, cut off by the latest placements, come first.
    for (qsizetype n = freeRects.size() - 1; n >= 0; --n) {
        const PackRect free = freeRects[n];
        const auto split = [&](float w, float h) {
            if (w > free.width) w = Taken(w, free.x, free.width, binWidth, toleranceX);
            if (h > free.height) h = Taken(h, free.y, free.height, binHeight, toleranceY);
            return Split(w, h, free);
        };
        const FreeRectSplit upright = split(width, height);
        bool turn = false;
        FreeRectSplit cut = upright;
        if (allowRotation) {
            const FreeRectSplit turned = split(height, width);
            if (upright.count >= 0) {
                turn = turned.count >= 0 && turned.count < upright.count;
            } else if (turned.count >= 0) {
                turn = true;
            } else {
                continue;
            }
            if (turn) cut = turned;
        } else if (upright.count < 0) {
            continue;
        }
        freeRects[n] = freeRects.last();
        freeRects.removeLast();
        if (cut.count >= 1) freeRects.append(Free(cut.first));
        if (cut.count >= 2) freeRects.append(Free(cut.second));
        PackPlacement out;
        out.width = turn ? height : width;
        out.height = turn ? width : height;
        out.x = free.x;
        out.y = free.y;
        out.rotated = turn;
        out.placed = true;
        usedWidth = std::max(usedWidth, out.x + out.width);
        usedHeight = std::max(usedHeight, out.y + out.height);
        return out;
    }
    return PackPlacement {};
}
