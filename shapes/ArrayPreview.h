#pragma once

#include <cstdint>

class ArrayParams;

// Computes the copy transforms of an array's grid.
class ArrayPreview
{
public:
    // False, with no transforms, when the grid has fewer than 2 rows and fewer
    // than 2 columns or there are no array sources.
    static bool Build(ArrayParams& params);
    // Deletes the materialised copies.
    static void Clear(ArrayParams& params);

    // The two array direction flags of the preferences; the application sets
    // them from its preferences (both 0 until then).
    static uint8_t PreferenceDirectionX;
    static uint8_t PreferenceDirectionY;
};
