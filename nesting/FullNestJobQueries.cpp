// The questions the wizard and the test run ask a job: how a row is drawn, and
// which parts cannot fit any container or lie outside every container.

#include "nesting/FullNestJob.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/PolygonKernels.h"

#include <algorithm>

using namespace FullNest;

// Collects the rings of the row and of everything belonging to it, then joins them by the even-odd
// rule: a ring inside another becomes a hole, and a ring inside that hole is solid again.
Contours FullNestJob::RowOutline(int k) const
{
    if (k < 0 || k >= rows.size()) return {};
    Paths64 rings = ContoursToPaths(rows[k].outlineCopy);
    const auto cutOutOf = [&](int i) { return IsContainerCutOut(i) && rows[i].containerLink == k; };
    for (int i = 0; i < rows.size(); ++i) {
        if (i == k) continue;
        bool belongs = cutOutOf(i);
        if (!belongs && rows[i].parent >= 0) {
            int top = i;
            // A parent chain is a tree, but a damaged one must not hang the wizard.
            for (int steps = 0; rows[top].parent >= 0 && steps < rows.size(); ++steps)
                top = rows[top].parent;
            // Riders at any depth are drawn with the row at the top of their chain, not with the
            // one directly around them.
            belongs = top == k;
        }
        if (!belongs) continue;
        const Paths64 more = ContoursToPaths(rows[i].outlineCopy);
        rings.insert(rings.end(), more.begin(), more.end());
    }
    return UnionToContours(rings, FillRule::EvenOdd);
}

bool FullNestJob::IsContainerCutOut(int row) const
{
    if (row < 0 || row >= rows.size()) return false;
    const int link = rows[row].containerLink;
    return link >= 0 && link < rows.size() && rows[link].role == Container;
}

// Tries boxes only, so true means that the part may fit, not that a place exists in a container of
// irregular shape.
bool FullNestJob::FitsSomeContainer(int row) const
{
    if (row < 0 || row >= rows.size()) return true;
    const EngineOptions o = MakeEngineOptions();
    const double border = std::max(0.0, o.border) * o.scale;
    std::vector<std::pair<double, double>> sizes;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& c = rows[i];
        if (c.role != Container || IsContainerCutOut(i) || c.bounds.IsEmpty()) continue;
        // The border is taken off both sides: a 120 mm sheet with a 5 mm border leaves 110 mm.
        sizes.emplace_back(static_cast<double>(c.bounds.right - c.bounds.left) - 2 * border,
            static_cast<double>(c.bounds.bottom - c.bounds.top) - 2 * border);
    }
    const Row& part = rows[row];
    if (sizes.empty() || part.outline.empty()) return true;

    const double step = part.rotationOverride >= 0 ? part.rotationOverride : options.rotationStep;
    const bool stepping = step > 0 && step < 360;
    const Contours hull { { ConvexHull(part.outline), {} } };
    std::vector<double> starts { 0 };
    // With pre-rotation the prime angle starts a second series of turns, besides the one from 0.
    if (stepping && o.prime) starts.push_back(PrimeAngle(hull));
    const double gap = std::max(0.0, o.spacing) * o.scale;
    for (const double start : starts) {
        // The small tolerance keeps rounding from testing the full turn again: a step of 90 gives
        // 0, 90, 180 and 270. Without a usable step, the increment of 360 leaves just the start
        // angle.
        for (double angle = start; angle < start + 360 - 1e-6; angle += stepping ? step : 360) {
            const Box b = ContoursBox(RotateContours(hull, angle, false));
            const double w = static_cast<double>(b.right - b.left) + gap;
            const double h = static_cast<double>(b.bottom - b.top) + gap;
            for (const auto& [cw, ch] : sizes)
                if (cw >= w && ch >= h) return true;
        }
    }
    return false;
}

int FullNestJob::CountUnfittableCopies() const
{
    int n = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const bool linked = r.containerLink >= 0 && r.containerLink < rows.size()
            && rows[r.containerLink].role == Container;
        if (r.parent >= 0 || linked || r.role != Part || r.locked) continue;
        // Adds the copies, not the row: a part with a count of 4 that fits nowhere adds 4.
        if (!FitsSomeContainer(i)) n += r.count;
    }
    return n;
}

int FullNestJob::CountLockedOutside() const
{
    int n = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (r.parent >= 0 || IsContainerCutOut(i) || r.role != Part || !r.locked) continue;
        // A locked row without an outline also gets -1 from ContainerOfRow and is counted.
        if (ContainerOfRow(r) < 0) ++n;
    }
    return n;
}
