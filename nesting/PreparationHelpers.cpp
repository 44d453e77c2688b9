#include "nesting/PreparationHelpers.h"

#include "nesting/ContourHelpers.h"
#include "nesting/EngineOperations.h"
#include "nesting/LoopSimplifier.h"
#include "nesting/PolygonKernels.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>

namespace FullNest {

int FillSmallHoles(Contours& contours, double widthLimit, double areaLimit)
{
    const IsSmallOrNarrow useless { widthLimit, areaLimit };
    int removed = 0;
    for (Contour& c : contours) {
        const auto end = std::remove_if(c.holes.begin(), c.holes.end(), useless);
        removed += static_cast<int>(c.holes.end() - end);
        c.holes.erase(end, c.holes.end());
    }
    if (removed > 0 && contours.size() > 1)
        contours = UnionToContours(ContoursToPaths(contours), FillRule::NonZero);
    return removed;
}

void SimplifyContours(Contours& contours, std::int64_t tolerance, int outerMode, int holeMode)
{
    if (tolerance <= 0) return;
    // All rings in one list; the ring being simplified is taken out of it, so the
    // list is its obstacles without copying any ring.
    Paths64 rings = ContoursToPaths(contours);
    std::size_t index = 0;
    const auto simplify = [&](Path64& ring, int mode) {
        Path64 own = std::move(rings[index]);
        rings[index].clear();
        own = SimplifyLoop(own, tolerance, mode, rings);
        rings[index] = own;
        ring = std::move(own);
        ++index;
    };
    for (Contour& c : contours) {
        simplify(c.outer, outerMode);
        for (Path64& h : c.holes)
            simplify(h, holeMode);
    }
}

void RemoveTinyContours(Contours& contours, double minimumArea)
{
    const auto tiny = [minimumArea](const Path64& ring) {
        return ring.size() < 3 || std::fabs(ClipperLib::Area(ring)) < minimumArea;
    };
    contours.erase(
        std::remove_if(contours.begin(), contours.end(), [&](const Contour& c) { return tiny(c.outer); }),
        contours.end());
    for (Contour& c : contours)
        c.holes.erase(std::remove_if(c.holes.begin(), c.holes.end(), tiny), c.holes.end());
}

bool RingsMatch(
    const Path64& a, const Path64& b, std::int64_t offsetX, std::int64_t offsetY, std::int64_t tolerance)
{
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n == 0) return true;
    for (std::size_t s = 0; s < n; ++s) {
        bool all = true;
        for (std::size_t k = 0; k < n && all; ++k) {
            const Point64& q = b[(s + k) % n];
            all = std::llabs(a[k].x + offsetX - q.x) <= tolerance
                && std::llabs(a[k].y + offsetY - q.y) <= tolerance;
        }
        if (all) return true;
    }
    return false;
}

bool Fail(QString* error, const char* message)
{
    if (error) *error = QCoreApplication::translate("FullNest", message);
    return false;
}

} // namespace FullNest
