#include "nesting/StripHandBack.h"

#include "core/FloatRounding.h"
#include "nesting/ContactRelaxation.h"
#include "nesting/ContourHelpers.h"
#include "nesting/PlacedOutline.h"
#include "nesting/PolygonKernels.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace StripOpt {

namespace {

using FullNest::Contour;
using FullNest::Contours;
using FullNest::Path64;

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Exact enough: integer rings at a power-of-two scale that keeps the layout's
// reach within 2^40 units.
struct Grid
{
    explicit Grid(double reach)
        : scale(std::ldexp(1.0, 29 - std::max(0, std::ilogb(std::max(reach, 1.0)) + 1)))
    {
    }

    Contours Ring(const PlacedOutline& p) const
    {
        Path64 ring;
        ring.reserve(p.points.size());
        for (const auto& [x, y] : p.points)
            ring.push_back({ std::llround(x * scale), std::llround(y * scale) });
        if (FullNest::ContourArea(Contour { ring, {} }) < 0) std::reverse(ring.begin(), ring.end());
        return { Contour { ring, {} } };
    }

    double scale;
};

struct Overlap
{
    int a = -1;
    int b = -1;
    double width = 0; // of the shared region's box, millimetres
    double height = 0;
    double x = 0; // the box's centre
    double y = 0;
    // How far the shared region's corners lie inside its parts' boxes
    // along x and along y, smallest first: the depths a copy in a pocket
    // just as wide overlaps its sides by.
    std::vector<double> depthsX;
    std::vector<double> depthsY;
};

// What LayoutFault tells of the layout, the exact tests given up (late set,
// the text saying so) once the deadline passed.
std::string Fault(float height, const std::vector<ItemInput>& items, const Solution& s,
    const Deadline& deadline, bool& late)
{
    late = false;
    for (const PlacedCopy& p : s.placements)
        if (p.itemId >= items.size()) return "a placement names no item";
    const std::vector<PlacedOutline> placed = MapOutlines(items, s);
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (placed[i].minX < 0 || !WithinHeight(placed[i], double(height)) || placed[i].maxX > s.stripWidth)
            return "copy " + std::to_string(i) + " leaves the strip";
    // The first pair that shares area tells: a pile of copies would
    // otherwise test every pair of it.
    const std::vector<std::pair<int, int>> overlaps = SharingPairs(placed, deadline, &late, 1);
    if (late) return "the deadline passed before the check ended";
    if (!overlaps.empty())
        return "copies " + std::to_string(overlaps.front().first) + " and "
            + std::to_string(overlaps.front().second) + " overlap";
    // The interface hands the placements and the width back as floats: off
    // the float grid, what was checked above is not what the caller gets.
    for (std::size_t i = 0; i < s.placements.size(); ++i)
        if (!IsFloat(s.placements[i].x) || !IsFloat(s.placements[i].y))
            return "copy " + std::to_string(i) + " lies off the float grid";
    if (!IsFloat(s.stripWidth)) return "the strip width lies off the float grid";
    return {};
}

// Whether the layout passes the check before the deadline.
bool Clean(float height, const std::vector<ItemInput>& items, const Solution& s, const Deadline& deadline)
{
    bool late = false;
    return Fault(height, items, s, deadline, late).empty();
}

double Perimeter(const PlacedOutline& p)
{
    double length = 0;
    for (std::size_t i = 0, n = p.points.size(); i < n; ++i) {
        const auto& u = p.points[i];
        const auto& v = p.points[(i + 1) % n];
        length += std::hypot(v[0] - u[0], v[1] - u[1]);
    }
    return length;
}

// Pairs whose outlines, on the grid, share more than a sliver of two grid
// units: what the moves below part. Stops early, late set, once the
// deadline passed.
std::vector<Overlap> Overlaps(
    const std::vector<PlacedOutline>& placed, const Grid& grid, const Deadline& deadline, bool& late)
{
    late = false;
    std::vector<int> byLeft(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        byLeft[i] = int(i);
    std::sort(byLeft.begin(), byLeft.end(),
        [&](int a, int b) { return placed[std::size_t(a)].minX < placed[std::size_t(b)].minX; });
    std::vector<Contours> rings(placed.size());
    const auto ring = [&](int i) -> const Contours& {
        if (rings[std::size_t(i)].empty()) rings[std::size_t(i)] = grid.Ring(placed[std::size_t(i)]);
        return rings[std::size_t(i)];
    };
    std::vector<Overlap> out;
    for (std::size_t u = 0; u < byLeft.size(); ++u) {
        const PlacedOutline& a = placed[std::size_t(byLeft[u])];
        for (std::size_t v = u + 1; v < byLeft.size(); ++v) {
            const PlacedOutline& b = placed[std::size_t(byLeft[v])];
            if (b.minX >= a.maxX) break;
            if (b.minY >= a.maxY || a.minY >= b.maxY) continue;
            if (deadline.Passed()) {
                late = true;
                return out;
            }
            const Contours shared = FullNest::ClipContours(ring(byLeft[u]), 1, ring(byLeft[v]));
            const double area = std::fabs(FullNest::ContoursArea(shared));
            const double sliver = 2.0 * std::max(Perimeter(a), Perimeter(b)) * grid.scale;
            if (area <= sliver) continue;
            const FullNest::Box box = FullNest::ContoursBox(shared);
            std::vector<double> depthsX, depthsY;
            for (const Contour& part : shared) {
                const FullNest::Box extent = FullNest::ContourBox(part);
                for (const FullNest::Point64& q : part.outer) {
                    for (const std::int64_t d : { q.x - extent.left, extent.right - q.x })
                        if (d > 0) depthsX.push_back(double(d) / grid.scale);
                    for (const std::int64_t d : { q.y - extent.top, extent.bottom - q.y })
                        if (d > 0) depthsY.push_back(double(d) / grid.scale);
                }
            }
            for (std::vector<double>* depths : { &depthsX, &depthsY }) {
                std::sort(depths->begin(), depths->end());
                depths->erase(std::unique(depths->begin(), depths->end()), depths->end());
                if (depths->size() > 4) depths->resize(4);
            }
            out.push_back({ byLeft[u], byLeft[v], double(box.right - box.left) / grid.scale,
                double(box.bottom - box.top) / grid.scale, double(box.left + box.right) / 2 / grid.scale,
                double(box.top + box.bottom) / 2 / grid.scale, std::move(depthsX), std::move(depthsY) });
        }
    }
    return out;
}

double Reach(float height, const std::vector<PlacedOutline>& placed)
{
    double reach = double(height);
    for (const PlacedOutline& p : placed)
        reach
            = std::max({ reach, std::fabs(p.minX), std::fabs(p.maxX), std::fabs(p.minY), std::fabs(p.maxY) });
    return reach;
}

// Moves the copy by (dx, dy), each rounded to float away from where it was.
void Shift(PlacedCopy& p, double dx, double dy)
{
    if (dx != 0) p.x = ToFloat(p.x + dx, dx > 0);
    if (dy != 0) p.y = ToFloat(p.y + dy, dy > 0);
}

// Brings the copy inside 0 <= x and the strip's height (by its slack) where
// its height allows.
void Contain(float height, const ItemInput& item, PlacedCopy& p)
{
    for (int k = 0; k < 8; ++k) {
        const PlacedOutline at = MapOutline(item, p);
        double dx = 0, dy = 0;
        if (at.minX < 0) dx = -at.minX;
        if (at.minY < -at.slack)
            dy = -at.slack - at.minY;
        else if (at.maxY > double(height) + at.slack)
            dy = double(height) + at.slack - at.maxY;
        if (dx == 0 && dy == 0) return;
        Shift(p, dx, dy);
    }
}

// The copies (those marked in only, when given) in columns of their boxes
// from x = from on, apart by a few float steps.
void Columns(float height, const std::vector<ItemInput>& items, double step, Solution& s, double from = 0,
    const std::vector<bool>* only = nullptr)
{
    const double gap = 4 * step + 1e-6;
    double column = from, y = 0, widest = 0;
    for (std::size_t i = 0; i < s.placements.size(); ++i) {
        if (only && !(*only)[i]) continue;
        PlacedCopy& p = s.placements[i];
        p.x = p.y = 0;
        const PlacedOutline at = MapOutline(items[std::size_t(p.itemId)], p);
        const double w = at.maxX - at.minX, h = at.maxY - at.minY;
        if (y > 0 && y + h + gap > double(height)) {
            column += widest + gap;
            y = 0;
            widest = 0;
        }
        p.x = ToFloat(column + gap - at.minX, true);
        p.y = ToFloat(y + std::min(gap, (double(height) - h) / 2) - at.minY, true);
        Contain(height, items[std::size_t(p.itemId)], p);
        y += h + gap;
        widest = std::max(widest, w);
    }
}

// The shortest move of the copy, along an axis or a diagonal and no longer
// than limit, after which it shares no more than a sliver with the other
// and still lies in the strip; false when there is none, or once the
// deadline passed.
bool Escape(const PlacedOutline& mover, const PlacedOutline& other, const Grid& grid, double height,
    double limit, const Overlap& shared, const Deadline& deadline, double& dx, double& dy)
{
    const Contours ring = grid.Ring(mover), against = grid.Ring(other);
    const double sliver = 2.0 * std::max(Perimeter(mover), Perimeter(other)) * grid.scale;
    bool late = false;
    const auto clear = [&](double ux, double uy, double d) {
        if (late || (late = deadline.Passed())) return false;
        const std::int64_t tx = std::llround(ux * d * grid.scale), ty = std::llround(uy * d * grid.scale);
        Contours moved = ring;
        for (FullNest::Point64& q : moved.front().outer)
            q.x += tx, q.y += ty;
        return std::fabs(FullNest::ContoursArea(FullNest::ClipContours(moved, 1, against))) <= sliver;
    };
    const double directions[8][2]
        = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 } };
    double best = Infinity;
    // A part in a pocket just as wide is clear only where it touches both
    // sides, a place the doubling below steps over: moves by the depths of
    // the shared region's parts, along x, y or both, come first.
    std::vector<double> alongX { 0.0 }, alongY { 0.0 };
    alongX.insert(alongX.end(), shared.depthsX.begin(), shared.depthsX.end());
    alongY.insert(alongY.end(), shared.depthsY.begin(), shared.depthsY.end());
    for (const double sx : { 1.0, -1.0 })
        for (const double sy : { 1.0, -1.0 })
            for (const double mx : alongX)
                for (const double my : alongY) {
                    const double cx = sx * mx, cy = sy * my, length = std::hypot(cx, cy);
                    if (length == 0 || length >= best || length > limit) continue;
                    if (mover.minX + cx < 0 || mover.minY + cy < -mover.slack
                        || mover.maxY + cy > height + mover.slack)
                        continue;
                    if (!clear(cx, cy, 1.0)) continue;
                    best = length;
                    dx = cx;
                    dy = cy;
                }
    for (const auto& [ux, uy] : directions) {
        const double length = std::hypot(ux, uy);
        // The longest move along the direction that keeps the copy inside.
        double room = limit;
        if (ux < 0) room = std::min(room, mover.minX / -ux);
        if (uy < 0) room = std::min(room, (mover.minY + mover.slack) / -uy);
        if (uy > 0) room = std::min(room, (height + mover.slack - mover.maxY) / uy);
        if (!(room > 0)) continue;
        double hi = std::min(4 / grid.scale, room);
        while (hi < room && hi * length < best && !clear(ux, uy, hi))
            hi = std::min(2 * hi, room);
        if (hi * length >= best || !clear(ux, uy, hi)) continue;
        double lo = hi / 2;
        for (int k = 0; k < 12; ++k) {
            const double mid = (lo + hi) / 2;
            (clear(ux, uy, mid) ? hi : lo) = mid;
        }
        best = hi * length;
        dx = ux * hi;
        dy = uy * hi;
    }
    return !late && best < Infinity;
}

// The placements a nudge of the copy along (ux, uy) tries, nearest first:
// the next float on each axis that moves by at least the finest step, then
// ever longer moves, each rounded to float away from where the copy is, up
// to limit.
std::vector<PlacedCopy> Nudges(const PlacedCopy& p, int ux, int uy, double limit, double finest)
{
    double unit = finest;
    if (ux != 0) unit = std::max(unit, FloatStepAt(p.x));
    if (uy != 0) unit = std::max(unit, FloatStepAt(p.y));
    limit = std::max(limit, 8 * unit);
    const auto along = [unit](double v, int u, double d) {
        return u == 0 ? v : ToFloat(v + u * std::max(d, unit), u > 0);
    };
    std::vector<PlacedCopy> out;
    for (double d = 0; d <= limit; d = d < 4 * unit ? d + unit : d * 1.5) {
        PlacedCopy q = p;
        q.x = along(p.x, ux, d);
        q.y = along(p.y, uy, d);
        if (out.empty() || q.x != out.back().x || q.y != out.back().y) out.push_back(q);
    }
    return out;
}

// Copies that still share area, however thin (the moves part only what the
// grid shows as more than a sliver, and rounding to float may leave copies a
// step over one another where float steps are finer than the search's),
// each nudged by float steps along an axis or a diagonal, a few dozen steps
// of the layout's reach at most, inside the strip. Of the two copies of a
// pair, the nudge that clears one of every other copy nearest serves; where
// none does, one that clears it of some: a row of copies that touch passes
// the push on. Every nudge leaves fewer pairs sharing area, so it ends.
// The number of nudges, or -1 when copies still share area or the deadline
// passed.
int Part(
    float height, const std::vector<ItemInput>& items, double step, const Deadline& deadline, Solution& s)
{
    std::vector<PlacedOutline> placed = MapOutlines(items, s);
    const double finest = FinestStep(Reach(height, placed));
    const auto sharing = [&](std::size_t i, const PlacedOutline& at, int enough) {
        int count = 0;
        for (std::size_t j = 0; j < placed.size() && count < enough; ++j)
            if (j != i && ShareArea(at, placed[j])) ++count;
        return count;
    };
    constexpr int directions[8][2]
        = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 } };
    const double limit = 32 * step;
    for (int nudges = 0;;) {
        bool late = false;
        const std::vector<std::pair<int, int>> pairs = SharingPairs(placed, deadline, &late);
        if (late) return -1;
        if (pairs.empty()) return nudges;
        const int before = nudges;
        for (const auto& [a, b] : pairs) {
            if (deadline.Passed()) return -1;
            if (!ShareArea(placed[std::size_t(a)], placed[std::size_t(b)])) continue;
            struct Nudge
            {
                std::size_t copy;
                PlacedCopy to;
                PlacedOutline at;
                int left; // copies it still shares area with
                double length;
            };
            std::optional<Nudge> best;
            for (const std::size_t i : { std::size_t(a), std::size_t(b) }) {
                const PlacedCopy& p = s.placements[i];
                const ItemInput& item = items[std::size_t(p.itemId)];
                const int now = sharing(i, placed[i], INT_MAX);
                for (const auto& [ux, uy] : directions)
                    for (const PlacedCopy& q : Nudges(p, ux, uy, limit, finest)) {
                        // Each nudge tried is an exact test against every copy.
                        if (deadline.Passed()) return -1;
                        const double length = std::hypot(q.x - p.x, q.y - p.y);
                        if (best && best->left == 0 && length >= best->length) break;
                        PlacedOutline at = MapOutline(item, q);
                        // Further along the copy only leaves the strip more.
                        if (at.minX < 0 || !WithinHeight(at, double(height))) break;
                        const int left = sharing(i, at, best ? std::min(now, best->left + 1) : now);
                        if (left >= now
                            || (best
                                && (left > best->left || (left == best->left && length >= best->length))))
                            continue;
                        best = Nudge { i, q, std::move(at), left, length };
                        if (left == 0) break;
                    }
            }
            if (!best) continue;
            s.placements[best->copy] = best->to;
            placed[best->copy] = std::move(best->at);
            ++nudges;
        }
        if (nudges == before) return -1;
    }
}

// The copies in the order of their left edges, each pushed right until it
// is clear of those before it, which stay put: it always ends clear, the
// strip longer by the pushes. The number of pushes, or -1 once the deadline
// passed.
int Sweep(
    float height, const std::vector<ItemInput>& items, double step, const Deadline& deadline, Solution& s)
{
    std::vector<PlacedOutline> placed = MapOutlines(items, s);
    std::vector<int> order(placed.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return placed[std::size_t(a)].minX < placed[std::size_t(b)].minX; });
    std::vector<int> done;
    int pushes = 0;
    for (const int i : order) {
        if (deadline.Passed()) return -1;
        PlacedCopy& p = s.placements[std::size_t(i)];
        const ItemInput& item = items[std::size_t(p.itemId)];
        bool clear = false;
        for (int round = 0; round < 16 && !clear; ++round) {
            const PlacedOutline at = MapOutline(item, p);
            double push = 0;
            for (const int j : done) {
                if (deadline.Passed()) return -1;
                const PlacedOutline& other = placed[std::size_t(j)];
                if (!ShareArea(at, other)) continue;
                // Past the other's right edge it is clear. The first clear
                // push of a doubling series from the float step, then halved
                // down to it: a push through the other (an outline
                // interlocked with it) is never taken.
                const double far = other.maxX - at.minX + 2 * step;
                const auto over = [&](double d) {
                    PlacedCopy q = p;
                    Shift(q, d, 0);
                    return ShareArea(MapOutline(item, q), other);
                };
                double hi = std::min(far, step);
                while (hi < far && over(hi))
                    hi = std::min(2 * hi, far);
                double lo = hi / 2;
                for (int k = 0; k < 24 && hi - lo > step; ++k) {
                    const double mid = (lo + hi) / 2;
                    (over(mid) ? lo : hi) = mid;
                }
                push = std::max(push, hi);
            }
            clear = push == 0;
            if (!clear) {
                Shift(p, push, 0);
                ++pushes;
            }
        }
        if (!clear) {
            // Past everything placed before it.
            double right = 0;
            for (const int j : done)
                right = std::max(right, placed[std::size_t(j)].maxX);
            const PlacedOutline at = MapOutline(item, p);
            Shift(p, right - at.minX + 4 * step + 1e-6, 0);
            ++pushes;
        }
        placed[std::size_t(i)] = MapOutline(item, p);
        done.push_back(i);
    }
    MeasureStrip(height, items, s);
    return pushes;
}

// The floats in their order as integers, so that a float's neighbours are
// its integer's (both zeros are 0).
std::int64_t FloatIndex(double v)
{
    const float f = float(v);
    std::int32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits >= 0 ? bits : -std::int64_t(bits & 0x7fffffff);
}

double FromFloatIndex(std::int64_t i)
{
    const std::uint32_t bits = i >= 0 ? std::uint32_t(i) : (std::uint32_t(-i) | 0x80000000u);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
}

// The copies in the order of their bottom edges, each at its nearest float
// along x and at the lowest float along y, no further below its nearest
// than its slack and a float step or two, at which it lies in the strip
// (down to its slack below it where slack says so, else from 0) clear of
// those before it, which stay put; one still over them is raised by as
// much until clear. A stack of parts whose floats add up to the strip's
// height, a float step or two over it, so stands from the strip's bottom
// upwards, each part on the float nearest above the one under it: at the
// nearest floats some would lie over one another, and the steps of a grid
// common to all of them would add up to more than the tolerance over the
// strip. The number of copies that took another float, or -1 when one
// cannot be held so or the deadline passed.
int StackFrom(
    float height, const std::vector<ItemInput>& items, const Deadline& deadline, bool slack, Solution& s)
{
    const double finest = FinestStep(Reach(height, MapOutlines(items, s)));
    for (PlacedCopy& p : s.placements) {
        p.x = Coarsened(RoundToFloat(p.x), finest);
        p.y = Coarsened(RoundToFloat(p.y), finest);
    }
    std::vector<PlacedOutline> placed = MapOutlines(items, s);
    std::vector<int> order(placed.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return placed[std::size_t(a)].minY < placed[std::size_t(b)].minY; });
    std::vector<int> done;
    bool late = false;
    // Clear of those before it and of the strip's start and bottom: a
    // copy moved up stays so, one moved down so until it meets one.
    const auto apart = [&](const PlacedOutline& at) {
        if (at.minX < 0 || at.minY < (slack ? -at.slack : 0)) return false;
        for (const int j : done) {
            if (deadline.Passed()) late = true;
            if (late || ShareArea(at, placed[std::size_t(j)])) return false;
        }
        return true;
    };
    int moved = 0;
    for (const int i : order) {
        PlacedCopy& p = s.placements[std::size_t(i)];
        const ItemInput& item = items[std::size_t(p.itemId)];
        const auto at = [&](std::int64_t index) {
            PlacedCopy q = p;
            q.y = Coarsened(FromFloatIndex(index), finest);
            return MapOutline(item, q);
        };
        // Above the strip, it comes down into it first.
        const PlacedOutline& now = placed[std::size_t(i)];
        const double over = now.maxY - (double(height) + now.slack);
        const std::int64_t from = FloatIndex(over > 0 ? ToFloat(p.y - over, false) : p.y);
        // It moves by rounding's amounts only: a stack the search's units
        // held a little higher than its floats comes down by up to a
        // tolerance more than its slack, and a copy rounding left over the
        // one under it goes up by as much.
        const double reach = 2 * now.slack + 4 * std::max(FloatStepAt(p.y), finest);
        // The lowest float apart of the two: apart from there up.
        std::int64_t low = from, high = from;
        if (apart(at(from)))
            low = FloatIndex(ToFloat(FromFloatIndex(from) - reach, true));
        else
            high = FloatIndex(ToFloat(FromFloatIndex(from) + reach, false));
        if (!apart(at(high))) return -1;
        if (!apart(at(low)))
            while (high - low > 1) {
                const std::int64_t mid = low + (high - low) / 2;
                (apart(at(mid)) ? high : low) = mid;
            }
        else
            high = low;
        if (late || !WithinHeight(at(high), double(height))) return -1;
        if (FromFloatIndex(high) != p.y) {
            p.y = Coarsened(FromFloatIndex(high), finest);
            ++moved;
        }
        placed[std::size_t(i)] = MapOutline(item, p);
        done.push_back(i);
    }
    MeasureStrip(height, items, s);
    return moved;
}

// The layout stacked (StackFrom) within the strip where floats allow, else
// by the copies' slack, and clear; else -1, the layout as it was.
int Stack(float height, const std::vector<ItemInput>& items, const Deadline& deadline, Solution& s)
{
    for (const bool slack : { false, true }) {
        Solution stacked = s;
        const int moved = StackFrom(height, items, deadline, slack, stacked);
        if (moved >= 0 && Clean(height, items, stacked, deadline)) {
            s = std::move(stacked);
            return moved;
        }
    }
    return -1;
}

// Takes the fewest copies out that leave the others clear of one another
// and of the strip's edges (greedily, the copy over the most others first)
// and stands them in columns right of the rest. The count taken out, or -1
// when the result is still not feasible or the deadline passed while the
// pairs were found or the result checked.
int Evict(
    float height, const std::vector<ItemInput>& items, double step, const Deadline& deadline, Solution& s)
{
    const std::vector<PlacedOutline> placed = MapOutlines(items, s);
    bool late = false;
    const std::vector<std::pair<int, int>> overlaps = SharingPairs(placed, deadline, &late);
    if (late) return -1;
    const std::size_t n = placed.size();
    std::vector<bool> out(n, false);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = placed[i].minX < 0 || !WithinHeight(placed[i], double(height));
    std::vector<int> degree(n, 0);
    std::vector<bool> open(overlaps.size(), false);
    for (std::size_t k = 0; k < overlaps.size(); ++k) {
        const auto [a, b] = overlaps[k];
        if (out[std::size_t(a)] || out[std::size_t(b)]) continue;
        open[k] = true;
        ++degree[std::size_t(a)];
        ++degree[std::size_t(b)];
    }
    for (;;) {
        const auto most = std::max_element(degree.begin(), degree.end());
        if (most == degree.end() || *most == 0) break;
        const int i = int(most - degree.begin());
        out[std::size_t(i)] = true;
        for (std::size_t k = 0; k < overlaps.size(); ++k) {
            const auto [a, b] = overlaps[k];
            if (!open[k] || (a != i && b != i)) continue;
            open[k] = false;
            --degree[std::size_t(a)];
            --degree[std::size_t(b)];
        }
    }
    double right = 0;
    int taken = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (out[i])
            ++taken;
        else
            right = std::max(right, placed[i].maxX);
    }
    Columns(height, items, step, s, right, &out);
    MeasureStrip(height, items, s);
    return Clean(height, items, s, deadline) ? taken : -1;
}

// Every copy on the float grid, at the nearest float on each axis. Where
// copies then share any area (copies that touch, rounded towards each other,
// or that the search let overlap by its fit tolerance), each copy involved
// takes the float nearest where the search left it, up to a few float steps
// away on either axis, that clears it of every other copy inside the strip.
// The number of copies that took another float; the copies left when the
// deadline passes keep their nearest floats.
int Snap(float height, const std::vector<ItemInput>& items, const Deadline& deadline, Solution& s)
{
    const std::vector<PlacedCopy> exact = s.placements;
    const double finest = FinestStep(Reach(height, MapOutlines(items, s)));
    for (PlacedCopy& p : s.placements) {
        p.x = Coarsened(RoundToFloat(p.x), finest);
        p.y = Coarsened(RoundToFloat(p.y), finest);
        Contain(height, items[std::size_t(p.itemId)], p);
    }
    std::vector<PlacedOutline> placed = MapOutlines(items, s);
    const std::vector<std::pair<int, int>> overlaps = SharingPairs(placed, deadline);
    if (overlaps.empty()) return 0;
    std::vector<bool> involved(placed.size(), false);
    for (const auto& [a, b] : overlaps)
        involved[std::size_t(a)] = involved[std::size_t(b)] = true;
    const auto clear = [&](std::size_t i, const PlacedOutline& at) {
        if (at.minX < 0 || !WithinHeight(at, double(height))) return false;
        for (std::size_t j = 0; j < placed.size(); ++j)
            if (j != i && (deadline.Passed() || ShareArea(at, placed[j]))) return false;
        return true;
    };
    int changed = 0;
    for (std::size_t i = 0; i < placed.size() && !deadline.Passed(); ++i) {
        // Another copy's new float may have cleared this one already.
        if (!involved[i] || clear(i, placed[i])) continue;
        // The floats around where the search left it, a couple of steps
        // each way on each axis (no finer than the finest step), nearest
        // first.
        const PlacedCopy now = s.placements[i];
        std::vector<PlacedCopy> candidates;
        const auto around = [finest](double v) {
            double down = Coarsened(ToFloat(v, false), finest), up = Coarsened(ToFloat(v, true), finest);
            std::vector<double> out;
            for (int k = 0; k < 3; ++k) {
                out.push_back(down);
                out.push_back(up);
                down = ToFloat(down - std::max(FloatStepAt(down), finest), false);
                up = ToFloat(up + std::max(FloatStepAt(up), finest), true);
            }
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            return out;
        };
        for (const double x : around(exact[i].x))
            for (const double y : around(exact[i].y)) {
                PlacedCopy q = now;
                q.x = x;
                q.y = y;
                if (q.x != now.x || q.y != now.y) candidates.push_back(q);
            }
        const auto distance
            = [&](const PlacedCopy& q) { return std::hypot(q.x - exact[i].x, q.y - exact[i].y); };
        std::stable_sort(candidates.begin(), candidates.end(),
            [&](const PlacedCopy& a, const PlacedCopy& b) { return distance(a) < distance(b); });
        for (const PlacedCopy& q : candidates) {
            if (deadline.Passed()) break;
            const PlacedOutline at = MapOutline(items[std::size_t(q.itemId)], q);
            if (!clear(i, at)) continue;
            s.placements[i] = q;
            placed[i] = at;
            ++changed;
            break;
        }
    }
    return changed;
}

} // namespace

std::string LayoutFault(float height, const std::vector<ItemInput>& items, const Solution& s)
{
    bool late = false;
    return Fault(height, items, s, {}, late);
}

namespace {

// Moves one pair at a time from the nearest floats, for overlaps too deep
// for the moves of RelaxContacts (a layout not the search's, copies piled
// on one another). Each round parts every overlapping pair once; a move may
// make a new overlap, which the next round parts. The pushes, the copies
// taken out and the columns come after them.
int Mend(
    float height, const std::vector<ItemInput>& items, double step, const Deadline& deadline, Solution& s)
{
    int moves = 0;
    const Solution rounded = s;
    bool settled = false;
    std::vector<bool> movedBefore(s.placements.size(), false);
    for (int round = 0; round < 32 && !deadline.Passed(); ++round) {
        std::vector<PlacedOutline> placed = MapOutlines(items, s);
        bool late = false;
        const std::vector<Overlap> overlaps = Overlaps(placed, Grid(Reach(height, placed)), deadline, late);
        if (late) break;
        if (overlaps.empty()) {
            settled = true;
            break;
        }
        const Grid grid(Reach(height, placed));
        std::vector<bool> moved(placed.size(), false);
        for (const Overlap& o : overlaps) {
            if (deadline.Passed()) break;
            const PlacedOutline& a = placed[std::size_t(o.a)];
            const PlacedOutline& b = placed[std::size_t(o.b)];
            // Whichever of the two has the shorter move that clears the other
            // makes it: a part in a pocket just as wide moves back to
            // touching rather than out of the pocket. Failing both, the one
            // further right moves right past the shared region.
            if (moved[std::size_t(o.a)] || moved[std::size_t(o.b)]) continue;
            const double limit = std::max(o.width, o.height) + 2 * step;
            double ax = 0, ay = 0, bx = 0, by = 0;
            const bool aCan = Escape(a, b, grid, double(height), limit, o, deadline, ax, ay);
            const bool bCan = Escape(b, a, grid, double(height), limit, o, deadline, bx, by);
            // A copy the last round moved into the other one does not move
            // back: between two neighbours it would only swing from one to
            // the other. The other one gives way when its move is not much
            // longer, so that a push runs on along a row or a stack to where
            // there is room.
            int mover = b.minX + b.maxX >= a.minX + a.maxX ? o.b : o.a;
            double dx = o.width + 2 * step, dy = 0;
            const bool aCame = movedBefore[std::size_t(o.a)], bCame = movedBefore[std::size_t(o.b)];
            const double aLength = std::hypot(ax, ay), bLength = std::hypot(bx, by);
            if (aCan && bCan && aCame != bCame
                && (bCame ? aLength <= 2 * bLength + step : bLength <= 2 * aLength + step)) {
                if (bCame)
                    mover = o.a, dx = ax, dy = ay;
                else
                    mover = o.b, dx = bx, dy = by;
            } else if (aCan && (!bCan || aLength < bLength))
                mover = o.a, dx = ax, dy = ay;
            else if (bCan)
                mover = o.b, dx = bx, dy = by;
            moved[std::size_t(mover)] = true;
            PlacedCopy& p = s.placements[std::size_t(mover)];
            Shift(p, dx, dy);
            ++moves;
            Contain(height, items[std::size_t(p.itemId)], p);
        }
        movedBefore = std::move(moved);
    }
    if (settled) {
        // What the moves leave may still share area in slivers too thin for
        // their grid to show.
        const int nudges = Part(height, items, step, deadline, s);
        settled = nudges >= 0;
        moves += std::max(nudges, 0);
        MeasureStrip(height, items, s);
    }
    if (settled && Clean(height, items, s, deadline)) {
        // A move may carry a copy far along the strip; pushing the copies
        // right in turn from where the moves began may cost less.
        Solution swept = rounded;
        const int pushes = Sweep(height, items, step, deadline, swept);
        if (pushes >= 0 && swept.stripWidth < s.stripWidth && Clean(height, items, swept, deadline)) {
            s = std::move(swept);
            return pushes;
        }
        return moves;
    }
    // The moves did not settle it, or what they left still fails the check
    // (a copy they could not keep inside). From where they began, the copies
    // are pushed right in turn until clear, or those still over others leave
    // the layout (from there or from where the moves left it): the shortest
    // clear strip of the three serves, the columns of every copy only when
    // none is clear.
    std::vector<std::pair<Solution, int>> tries;
    tries.emplace_back(rounded, 0);
    tries.back().second = Sweep(height, items, step, deadline, tries.back().first);
    if (tries.back().second < 0 || !Clean(height, items, tries.back().first, deadline)) tries.pop_back();
    tries.emplace_back(rounded, 0);
    tries.back().second = Evict(height, items, step, deadline, tries.back().first);
    tries.emplace_back(s, 0);
    tries.back().second = Evict(height, items, step, deadline, tries.back().first);
    if (tries.back().second >= 0) tries.back().second += moves;
    const std::pair<Solution, int>* best = nullptr;
    for (const auto& t : tries)
        if (t.second >= 0 && (!best || t.first.stripWidth < best->first.stripWidth)) best = &t;
    if (best) {
        const int made = best->second;
        s = best->first;
        return made;
    }
    Columns(height, items, step, s);
    MeasureStrip(height, items, s);
    return -1;
}

} // namespace

int SettleLayout(float height, const std::vector<ItemInput>& items, double step, Solution& s, std::int64_t at,
    std::int64_t (*clock)())
{
    Deadline deadline { at, clock };
    if (at == 0) deadline.at = (clock ? clock() : FullNest::SteadyNanoseconds()) + 2000000000;
    const Solution exact = s;
    const double right = s.stripWidth > 0 && std::isfinite(s.stripWidth) ? s.stripWidth : Infinity;
    Snap(height, items, deadline, s);
    MeasureStrip(height, items, s);
    bool late = false;
    if (Fault(height, items, s, deadline, late).empty()) return 0;
    if (late) {
        // Unchecked, the layout may not go back: the columns need no check.
        Columns(height, items, step, s);
        MeasureStrip(height, items, s);
        return -1;
    }
    // Moves about as long as the overlaps are deep, every copy at once:
    // within the strip as long as the search left it. Their grid, common to
    // every copy, cannot hold a stack whose parts' heights are no multiples
    // of its step: such a stack stands on its floats instead, each part on
    // the one under it. Else the moves with the strip's end free, which
    // lengthen it by about what they part.
    for (const double end : { right, Infinity }) {
        if (end == Infinity) {
            Solution stacked = exact;
            const int moved = Stack(height, items, deadline, stacked);
            if (moved >= 0 && stacked.stripWidth <= right) {
                s = std::move(stacked);
                return moved;
            }
        }
        Solution relaxed = exact;
        const int moved = RelaxContacts(height, items, end, deadline, relaxed);
        if (moved < 0) continue;
        MeasureStrip(height, items, relaxed);
        if (!Clean(height, items, relaxed, deadline)) continue;
        s = std::move(relaxed);
        return moved;
    }
    return Mend(height, items, step, deadline, s);
}

} // namespace StripOpt
