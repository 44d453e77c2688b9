/*
 * Lowers a fixed cap by an area limit and a side limit, both worked out from millimetres, and
 * returns the smallest, but not less than zero.
 */
#include "ui/assistants/BitmapDpiLimits.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DpiCap = 2000;
constexpr float MaxPixels = 1073741824.0f; // 2^30
constexpr float MaxSide = 32768.0f;
constexpr float MmPerInch = 25.4f;

} // namespace

int MaximumBitmapDpi(float widthMm, float heightMm)
{
    int limit = DpiCap;
    const float area = widthMm * heightMm;
    if (area > 0.0f) {
        // For 1000 x 500 mm this gives 1177, rounded down to 1170; the side limit of 832 then
        // wins.
        const int areaDpi = int(std::sqrt(MaxPixels / area) * MmPerInch) / 10 * 10;
        limit = std::min(limit, areaDpi);
    }
    float sideDotsPerMm = -1.0f;
    for (const float extent : { widthMm, heightMm })
        if (extent > 0.0f) {
            const float perMm = MaxSide / extent;
            sideDotsPerMm = sideDotsPerMm < 0.0f ? perMm : std::min(sideDotsPerMm, perMm);
        }
    if (sideDotsPerMm >= 0.0f) limit = std::min(limit, int(sideDotsPerMm * MmPerInch));
    return std::max(limit, 0);
}
