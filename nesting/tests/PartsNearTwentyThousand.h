#pragma once

#include "nesting/StripOptimizer.h"

#include <cstdint>
#include <vector>

// Parts whose outlines lie at 15,000 to 20,000 in a strip 20,000 high: a
// float's step there is about 0.002, so placements exact in double but
// rounded to float would overlap where parts touch. Four kinds, four of each.
inline std::vector<StripOpt::ItemInput> PartsNearTwentyThousand()
{
    std::vector<StripOpt::ItemInput> items;
    const float sizes[][2] = { { 4000, 3000 }, { 3500, 5000 }, { 5000, 2500 }, { 3000, 3000 } };
    for (std::uint64_t k = 0; k < 4; ++k) {
        StripOpt::ItemInput item;
        item.id = k;
        item.demand = 4;
        item.hasRotations = true;
        item.rotations = { 0 };
        const float x0 = 15000.0f + 250.0f * float(k), y0 = 15000.0f, w = sizes[k][0], h = sizes[k][1];
        if (k == 3)
            item.points = { { x0, y0 }, { x0 + w, y0 }, { x0, y0 + h } };
        else
            item.points = { { x0, y0 }, { x0 + w, y0 }, { x0 + w, y0 + h }, { x0, y0 + h } };
        items.push_back(std::move(item));
    }
    return items;
}
