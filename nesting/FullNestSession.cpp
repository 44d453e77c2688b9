/*
 * Links nest parts of equal geometry to the first part that has it. DeduplicateParts walks the
 * parts in order against a growing list of unique geometries; comparisons of vertex count,
 * rotation step, mirror permission and box size come before SameRings hands the rings to
 * RingsMatch. Each call resets the owner fields from the current contours, so it can be repeated
 * after the parts change.
 */
#include "nesting/FullNestSession.h"

#include "nesting/ContourHelpers.h"
#include "nesting/PreparationHelpers.h"

#include <cmath>
#include <cstdlib>

using namespace FullNest;

namespace {

// A first occurrence, with its unturned box and vertex count kept so that later parts can be ruled
// out without a look at its rings.
struct UniqueGeometry
{
    int part = 0;
    Box box;
    int vertices = 0;
};

bool WithinTolerance(std::int64_t a, std::int64_t b, std::int64_t tolerance)
{
    return std::llabs(a - b) <= tolerance;
}

// Whether h is a multiple of the step, within 1e-6 either side.
bool MultipleOf(double h, double step)
{
    // Rounding can leave the remainder just above 0 or just below the step, hence two tests: 90 by
    // a step of 0.1 leaves almost 0.1, because the stored 0.1 is slightly too large.
    const double r = std::fmod(h, step);
    return r < 1e-6 || step - r < 1e-6;
}

// Contours and holes are paired by index, so the same rings listed in another order do not match.
bool SameRings(
    const Contours& part, const Contours& owner, std::int64_t dx, std::int64_t dy, std::int64_t tolerance)
{
    if (part.size() != owner.size()) return false;
    // With the hole counts settled here, the loops below can index the owner's holes by the
    // part's.
    for (std::size_t i = 0; i < part.size(); ++i)
        if (part[i].holes.size() != owner[i].holes.size()) return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (!RingsMatch(part[i].outer, owner[i].outer, dx, dy, tolerance)) return false;
        for (std::size_t j = 0; j < part[i].holes.size(); ++j)
            if (!RingsMatch(part[i].holes[j], owner[i].holes[j], dx, dy, tolerance)) return false;
    }
    return true;
}

} // namespace

void FullNestSession::DeduplicateParts(std::int64_t tolerance)
{
    std::vector<UniqueGeometry> unique;
    for (std::size_t c = 0; c < parts.size(); ++c) {
        NestPart& part = parts[c];
        const Box box = ContoursBox(part.contours);
        const int vertices = CountVertices(part.contours);
        part.geometryOwner = static_cast<int>(c);
        part.ownerAngle = 0;
        part.ownerOffsetX = part.ownerOffsetY = 0;

        // A step of 45 gives 0, 90, 180 and 270, a step of 180 only 0 and 180; steps of 0 and 360
        // leave 0 alone.
        std::vector<double> angles { 0 };
        const double step = part.rotationStep;
        if (step > 0 && step < 360)
            for (const double h : { 90.0, 180.0, 270.0 })
                if (MultipleOf(h, step)) angles.push_back(h);

        bool matched = false;
        for (const UniqueGeometry& u : unique) {
            const NestPart& owner = parts[static_cast<std::size_t>(u.part)];
            if (u.vertices != vertices || owner.rotationStep != step
                || owner.mirrorAllowed != part.mirrorAllowed)
                continue;
            for (const double v : angles) {
                // The part turned back by v must be the owner moved.
                Contours turned;
                if (v != 0) turned = RotateContours(part.contours, -v, false);
                const Contours& candidate = v != 0 ? turned : part.contours;
                const Box b = v != 0 ? ContoursBox(candidate) : box;
                if (!WithinTolerance(u.box.right - u.box.left, b.right - b.left, tolerance)
                    || !WithinTolerance(u.box.bottom - u.box.top, b.bottom - b.top, tolerance))
                    continue;
                // The move that brings the turned-back part onto the owner: owner left 500, part
                // left 200 gives 300. To rebuild the part, take the offset off the owner first,
                // then turn by the angle.
                const std::int64_t dx = u.box.left - b.left, dy = u.box.top - b.top;
                if (!SameRings(candidate, owner.contours, dx, dy, tolerance)) continue;
                // Unique entries are their own owners, so links never form chains.
                part.geometryOwner = owner.geometryOwner;
                part.ownerAngle = v;
                part.ownerOffsetX = dx;
                part.ownerOffsetY = dy;
                matched = true;
                break;
            }
            if (matched) break;
        }
        if (!matched) unique.push_back({ static_cast<int>(c), box, vertices });
    }
}
