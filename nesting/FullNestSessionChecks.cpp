// The session's self-check of a result.

#include "nesting/FullNestSession.h"

#include "nesting/ContourHelpers.h"
#include "nesting/PolygonKernels.h"

#include <cmath>

using namespace FullNest;

namespace {

// A share of a part's area that rounding alone can produce.
constexpr double Slack = 0.0001;

// A placement worked out as geometry once, so that the pair loop can reuse its outline and box.
// The area is in squared nesting units.
struct Placed
{
    Contours outline;
    Box box;
    double area = 0;
    int container = 0;
    int sheet = 0;
};

} // namespace

int FullNestSession::CheckPlacements(const std::vector<ResultPlacement>& placements) const
{
    const double u = options.scale;
    std::vector<Placed> placed;
    placed.reserve(placements.size());
    for (const ResultPlacement& r : placements) {
        Placed p;
        // The part index is used directly, so placements must refer to this session's parts.
        const Contours& own = parts[static_cast<std::size_t>(r.part)].contours;
        // Offsets arrive in millimetres and are rounded to whole units, the grid the contours use.
        p.outline = TranslateContours(
            RotateContours(own, r.angle, r.mirrored), std::llround(r.x * u), std::llround(r.y * u));
        p.box = ContoursBox(p.outline);
        p.area = std::fabs(ContoursArea(own));
        p.container = r.container;
        p.sheet = r.sheet;
        placed.push_back(std::move(p));
    }
    int problems = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& a = placed[i];
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed& b = placed[j];
            if (a.container != b.container || a.sheet != b.sheet) continue;
            // Boxes that only touch count as apart, which also spares most distant pairs the
            // costly clipping.
            if (a.box.right <= b.box.left || b.box.right <= a.box.left || a.box.bottom <= b.box.top
                || b.box.bottom <= a.box.top)
                continue;
            // Measured against the smaller copy: 0.02 shared between areas of 100 and 10000 is
            // 0.0002 of the smaller and counts.
            const double smaller = std::min(a.area, b.area);
            const double shared = std::fabs(ContoursArea(ClipContours(a.outline, 1, b.outline)));
            if (smaller > 0 && shared / smaller > Slack) ++problems;
        }
        // Skips just the outline test, as the pairs are already counted; a zero area would
        // otherwise be divided by.
        if (a.container < 0 || static_cast<std::size_t>(a.container) >= containers.size() || !(a.area > 0))
            continue;
        const double outside = std::fabs(ContoursArea(
            ClipContours(a.outline, 3, containers[static_cast<std::size_t>(a.container)].contours)));
        // Adds to the pair problems, so a copy that overlaps two others and leaves its container
        // accounts for three.
        if (outside / a.area > Slack) ++problems;
    }
    return problems;
}
