#include "nesting/ContactRelaxation.h"

#include "core/FloatRounding.h"
#include "nesting/PlacedOutline.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace StripOpt {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

using Point = std::array<double, 2>;

// a . (t_j - t_i) >= c for the moves t of copies i and j, or a . t_i >= c
// for an edge of the strip (j < 0); a has length 1.
struct Condition
{
    int i;
    int j;
    double ax;
    double ay;
    double c;
};

// The outline's orientation and which of its corners are convex, for the
// side its edges face outward.
struct Corners
{
    bool counterClockwise = true;
    std::vector<char> convex; // of point k, between edges k - 1 and k
};

Corners CornersOf(const PlacedOutline& p)
{
    const std::vector<Point>& q = p.points;
    const std::size_t n = q.size();
    double twice = 0;
    for (std::size_t k = 0; k < n; ++k)
        twice += q[k][0] * q[(k + 1) % n][1] - q[(k + 1) % n][0] * q[k][1];
    Corners out;
    out.counterClockwise = twice >= 0;
    out.convex.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Point &a = q[(k + n - 1) % n], &b = q[k], &c = q[(k + 1) % n];
        const double turn = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        out.convex[k] = out.counterClockwise ? turn > 0 : turn < 0;
    }
    return out;
}

bool Inside(const Point& v, const PlacedOutline& p)
{
    bool inside = false;
    const std::vector<Point>& q = p.points;
    for (std::size_t k = 0, n = q.size(); k < n; ++k) {
        const Point &a = q[k], &b = q[(k + 1) % n];
        if ((a[1] > v[1]) != (b[1] > v[1])) {
            const double x = a[0] + (v[1] - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
            if (v[0] < x) inside = !inside;
        }
    }
    return inside;
}

double SegmentDistance(const Point& v, const Point& a, const Point& b)
{
    const double ex = b[0] - a[0], ey = b[1] - a[1], length = ex * ex + ey * ey;
    const double t
        = length > 0 ? std::clamp(((v[0] - a[0]) * ex + (v[1] - a[1]) * ey) / length, 0.0, 1.0) : 0.0;
    return std::hypot(v[0] - (a[0] + t * ex), v[1] - (a[1] + t * ey));
}

bool Near(const PlacedOutline& p, const Point& v, double reach)
{
    return v[0] >= p.minX - reach && v[0] <= p.maxX + reach && v[1] >= p.minY - reach
        && v[1] <= p.maxY + reach;
}

// How deep q's corners reach into p: the largest distance from one inside p
// to p's boundary.
double Depth(const PlacedOutline& p, const PlacedOutline& q)
{
    double deepest = 0;
    const std::vector<Point>& e = p.points;
    for (const Point& v : q.points) {
        if (!Near(p, v, 0) || !Inside(v, p)) continue;
        double nearest = Infinity;
        for (std::size_t k = 0, n = e.size(); k < n; ++k)
            nearest = std::min(nearest, SegmentDistance(v, e[k], e[(k + 1) % n]));
        deepest = std::max(deepest, nearest);
    }
    return deepest;
}

// The conditions that keep q's corners (copy j) outside p (copy i), for
// corners within reach of p's edges. A corner outside p stays on the outer
// side of each edge near it, but where two of them meet at a convex corner
// of p it may pass either: the one it clears by more serves. A corner inside
// p, or on its boundary, leaves by the nearest of the edges that q's own
// edges at the corner both lie outside of once it is there (a corner of q on
// the side of p, q's edge running on into p, does not leave by that side),
// and where that edge meets another at a reflex corner of p (the inner
// corner of a pocket) by both. A corner inside p leaves it by widen.x and
// widen.y more along each axis of the edge's normal.
void CornerConditions(const PlacedOutline& p, const Corners& corners, int i, const PlacedOutline& q, int j,
    double reach, const Point& widen, std::vector<Condition>& out)
{
    struct Candidate
    {
        std::size_t edge;
        double s; // how far the corner lies on the edge's outer side
        double nx;
        double ny;
        bool keep;
    };
    const std::vector<Point>& e = p.points;
    const std::size_t n = e.size(), m = q.points.size();
    const double sign = corners.counterClockwise ? 1.0 : -1.0;
    std::vector<Candidate> near;
    for (std::size_t c = 0; c < m; ++c) {
        const Point& v = q.points[c];
        if (!Near(p, v, reach)) continue;
        // What the doubles of a corner on p's boundary tell of its side.
        const double touching = 8 * std::numeric_limits<double>::epsilon()
            * std::max({ 1.0, std::fabs(v[0]), std::fabs(v[1]) });
        near.clear();
        bool behind = false, on = false;
        for (std::size_t k = 0; k < n; ++k) {
            const Point &a = e[k], &b = e[(k + 1) % n];
            if (v[0] < std::min(a[0], b[0]) - reach || v[0] > std::max(a[0], b[0]) + reach
                || v[1] < std::min(a[1], b[1]) - reach || v[1] > std::max(a[1], b[1]) + reach)
                continue;
            const double ex = b[0] - a[0], ey = b[1] - a[1], length = std::hypot(ex, ey);
            const double distance = SegmentDistance(v, a, b);
            if (length == 0 || distance > reach) continue;
            const double nx = sign * ey / length, ny = -sign * ex / length;
            const double s = nx * (v[0] - a[0]) + ny * (v[1] - a[1]);
            behind = behind || s < 0;
            on = on || distance <= touching;
            near.push_back({ k, s, nx, ny, true });
        }
        if (near.empty()) continue;
        const auto adjacent
            = [n](const Candidate& u, const Candidate& w) { return (u.edge + 1) % n == w.edge; };
        if (behind && (on || Inside(v, p))) {
            const Point &next = q.points[(c + 1) % m], &previous = q.points[(c + m - 1) % m];
            const auto leaves = [&](const Candidate& u) {
                const double dn = u.nx * (next[0] - v[0]) + u.ny * (next[1] - v[1]);
                const double dp = u.nx * (previous[0] - v[0]) + u.ny * (previous[1] - v[1]);
                const double lengths = std::hypot(next[0] - v[0], next[1] - v[1])
                    + std::hypot(previous[0] - v[0], previous[1] - v[1]);
                return dn >= -1e-12 * lengths && dp >= -1e-12 * lengths;
            };
            const Candidate* nearest = nullptr;
            for (const Candidate& u : near)
                if (leaves(u) && (!nearest || u.s > nearest->s)) nearest = &u;
            if (!nearest) continue;
            for (Candidate& u : near) {
                const bool before = adjacent(u, *nearest) && !corners.convex[nearest->edge];
                const bool after = adjacent(*nearest, u) && !corners.convex[u.edge];
                u.keep = &u == nearest || ((before || after) && leaves(u));
            }
        } else {
            // Behind an edge but outside p: beyond a thin part of it.
            for (Candidate& u : near)
                u.keep = u.s >= 0;
            for (Candidate& u : near)
                for (Candidate& w : near)
                    if (adjacent(u, w) && corners.convex[w.edge] && u.keep && w.keep)
                        (u.s < w.s ? u : w).keep = false;
        }
        for (const Candidate& u : near)
            if (u.keep)
                out.push_back({ i, j, u.nx, u.ny,
                    -u.s + (u.s < 0 ? std::fabs(u.nx) * widen[0] + std::fabs(u.ny) * widen[1] : 0.0) });
    }
}

// The conditions of the copies taking part, found as copies come to take
// part, and the moves that meet them by cyclic projection: each unmet
// condition in turn is met by the shortest change of the moves it names
// (a condition between two copies shared out evenly between them), which
// from no moves ends at moves that meet every condition, close to the
// shortest such, wherever there are any.
class Relaxation
{
public:
    Relaxation(const std::vector<PlacedOutline>& placed, double height, double right, double reach,
        Point widen, const Deadline& deadline)
        : tx(placed.size(), 0.0)
        , ty(placed.size(), 0.0)
        , placed(placed)
        , height(height)
        , right(right)
        , reach(reach)
        , widen(widen)
        , deadline(deadline)
        , active(placed.size(), 0)
        , corners(placed.size())
        , cornersKnown(placed.size(), 0)
    {
    }

    // A copy's conditions cost by the points of it and its neighbours: none
    // come once the deadline passed, which Solve then reports.
    void Activate(int i)
    {
        if (active[std::size_t(i)] || late) return;
        if (deadline.Passed()) {
            late = true;
            return;
        }
        active[std::size_t(i)] = 1;
        const PlacedOutline& p = placed[std::size_t(i)];
        conditions.push_back({ i, -1, 1, 0, -p.minX });
        if (right < Infinity) conditions.push_back({ i, -1, -1, 0, p.maxX - right });
        conditions.push_back({ i, -1, 0, 1, -p.slack - p.minY });
        conditions.push_back({ i, -1, 0, -1, p.maxY - height - p.slack });
        for (std::size_t j = 0; j < placed.size(); ++j) {
            const PlacedOutline& q = placed[j];
            if (int(j) == i || q.minX > p.maxX + reach || p.minX > q.maxX + reach || q.minY > p.maxY + reach
                || p.minY > q.maxY + reach)
                continue;
            const std::pair<int, int> pair { std::min(i, int(j)), std::max(i, int(j)) };
            if (!paired.insert(pair).second) continue;
            CornerConditions(p, CornersFor(i), i, q, int(j), reach, widen, conditions);
            CornerConditions(q, CornersFor(int(j)), int(j), p, i, reach, widen, conditions);
        }
    }

    // False when the conditions could not all be met: the moves stopped
    // getting closer, or the deadline passed.
    bool Solve(double tolerance)
    {
        double checkpoint = Infinity;
        for (int sweep = 0; sweep < 100000; ++sweep) {
            if (late || deadline.Passed()) return false;
            double worst = 0;
            for (std::size_t k = 0; k < conditions.size(); ++k) {
                const Condition c = conditions[k];
                const auto i = std::size_t(c.i);
                if (c.j < 0) {
                    const double r = c.c - (c.ax * tx[i] + c.ay * ty[i]);
                    if (r <= 0) continue;
                    tx[i] += c.ax * r, ty[i] += c.ay * r;
                    worst = std::max(worst, r);
                    continue;
                }
                const auto j = std::size_t(c.j);
                const double r = c.c - (c.ax * (tx[j] - tx[i]) + c.ay * (ty[j] - ty[i]));
                if (r <= 0) continue;
                tx[j] += c.ax * r / 2, ty[j] += c.ay * r / 2;
                tx[i] -= c.ax * r / 2, ty[i] -= c.ay * r / 2;
                worst = std::max(worst, r);
                // A copy pushed comes to take part with its own neighbours.
                Activate(c.i);
                Activate(c.j);
            }
            if (late) return false;
            if (worst <= tolerance) return true;
            if (sweep % 256 == 255) {
                if (worst > 0.95 * checkpoint) return false;
                checkpoint = worst;
            }
        }
        return false;
    }

    std::vector<double> tx, ty; // the moves

private:
    const Corners& CornersFor(int i)
    {
        if (!cornersKnown[std::size_t(i)]) {
            corners[std::size_t(i)] = CornersOf(placed[std::size_t(i)]);
            cornersKnown[std::size_t(i)] = 1;
        }
        return corners[std::size_t(i)];
    }

    const std::vector<PlacedOutline>& placed;
    const double height;
    const double right;
    const double reach;
    const Point widen;
    const Deadline& deadline;
    bool late = false;
    std::vector<Condition> conditions;
    std::vector<char> active;
    std::set<std::pair<int, int>> paired;
    std::vector<Corners> corners;
    std::vector<char> cornersKnown;
};

// The step of the grid along one axis: a power of two, every multiple of it
// up to a little past reach a float, and no finer than the finest step of
// the layout's extent.
double GridStep(double reach, double extent)
{
    return std::max(FloatStepAt(reach + std::ldexp(reach, -8)), FinestStep(extent));
}

// The move rounded to a step of the grid: up from a fraction of a step of
// at least threshold on (a half: to the nearest step).
double OnGrid(double move, double step, double threshold = 0.5)
{
    return std::floor(move / step + 1 - threshold) * step;
}

// The fraction of a step from which the moves round up: the same for every
// move, so that copies that fit together exactly (their moves differ by
// whole steps) round alike, and clear of every move's fraction. Sharing an
// overlap out evenly between two copies leaves moves at halves of a step
// and at quarters, where rounding to the nearest step would go either way.
// The moves meet their conditions only to the solve's tolerance, so two
// that differ by whole steps may have fractions a hair either side of a
// half: a threshold is clear of a fraction only by far more than that, and
// where none of the few thresholds near a half is, the clearest of a finer
// set serves.
double Threshold(const std::vector<double>& moves, double step)
{
    std::vector<double> fractions;
    for (const double move : moves)
        if (move != 0) fractions.push_back(move / step - std::floor(move / step));
    const auto clearance = [&](double threshold) {
        double nearest = 1;
        for (const double f : fractions)
            nearest = std::min(nearest, std::fabs(f - threshold));
        return nearest;
    };
    constexpr double Clear = 1e-3;
    for (int k = 0; k < 8; ++k) {
        const double threshold = 0.5 + (k % 2 ? 1 : -1) * ((k + 1) / 2) / 9.0;
        if (clearance(threshold) >= Clear) return threshold;
    }
    double best = 0.5, widest = clearance(best);
    for (int k = 1; k <= 80; ++k) {
        const double threshold = 0.5 + (k % 2 ? 1 : -1) * ((k + 1) / 2) / 90.0;
        if (const double c = clearance(threshold); c > widest) best = threshold, widest = c;
    }
    return best;
}

bool Inside(const PlacedOutline& p, double height, double right)
{
    return p.minX >= 0 && p.maxX <= right && WithinHeight(p, height);
}

// Slivers thinner than the grid's step, which the moves round away: one
// copy of each pair still sharing area steps by one to a few steps of the
// grid along an axis or a diagonal, the first of the shortest steps that
// leaves it sharing area with no copy and inside the strip. False where
// none does, or once the deadline passed.
bool StepApart(const std::vector<ItemInput>& items, double height, double right, double gx, double gy,
    const std::vector<std::pair<int, int>>& pairs, const Deadline& deadline, std::vector<PlacedCopy>& at,
    std::vector<PlacedOutline>& placed)
{
    constexpr int directions[8][2]
        = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { 1, 1 }, { 1, -1 }, { -1, 1 }, { -1, -1 } };
    const auto clear = [&](std::size_t i, const PlacedOutline& p) {
        if (!Inside(p, height, right)) return false;
        for (std::size_t j = 0; j < placed.size(); ++j)
            if (j != i && ShareArea(p, placed[j])) return false;
        return true;
    };
    for (const auto& [a, b] : pairs) {
        if (deadline.Passed()) return false;
        if (!ShareArea(placed[std::size_t(a)], placed[std::size_t(b)])) continue;
        bool parted = false;
        for (int steps = 1; steps <= 4 && !parted; steps *= 2)
            for (const auto& [ux, uy] : directions) {
                for (const int i : { a, b }) {
                    PlacedCopy q = at[std::size_t(i)];
                    q.x += ux * steps * gx;
                    q.y += uy * steps * gy;
                    if (!IsFloat(q.x) || !IsFloat(q.y)) continue;
                    PlacedOutline moved = MapOutline(items[std::size_t(q.itemId)], q);
                    if (!clear(std::size_t(i), moved)) continue;
                    at[std::size_t(i)] = q;
                    placed[std::size_t(i)] = std::move(moved);
                    parted = true;
                    break;
                }
                if (parted) break;
            }
        if (!parted) return false;
    }
    return true;
}

} // namespace

int RelaxContacts(
    float height, const std::vector<ItemInput>& items, double right, const Deadline& deadline, Solution& s)
{
    const std::size_t n = s.placements.size();
    if (n == 0) return 0;
    std::vector<PlacedOutline> placed = MapOutlines(items, s);
    double reachX = 0, reachY = 0, extentX = double(height), extentY = double(height);
    for (std::size_t i = 0; i < n; ++i) {
        reachX = std::max(reachX, std::fabs(s.placements[i].x));
        reachY = std::max(reachY, std::fabs(s.placements[i].y));
        extentX = std::max({ extentX, std::fabs(placed[i].minX), std::fabs(placed[i].maxX) });
        extentY = std::max({ extentY, std::fabs(placed[i].minY), std::fabs(placed[i].maxY) });
    }
    const double gx = GridStep(reachX, extentX), gy = GridStep(reachY, extentY);
    // Whole steps of the grid inward where rounding to it left a copy a
    // fraction of a step outside the strip.
    const auto inward = [&](PlacedCopy& p) {
        const PlacedOutline box = MapOutline(items[std::size_t(p.itemId)], p);
        const auto steps = [](double over, double step) { return std::ceil(over / step) * step; };
        if (box.minX < 0)
            p.x += steps(-box.minX, gx);
        else if (box.maxX > right && box.minX - steps(box.maxX - right, gx) >= 0)
            p.x -= steps(box.maxX - right, gx);
        const double top = double(height) + box.slack;
        if (box.minY < -box.slack)
            p.y += steps(-box.slack - box.minY, gy);
        else if (box.maxY > top && box.minY - steps(box.maxY - top, gy) >= -box.slack)
            p.y -= steps(box.maxY - top, gy);
    };
    std::vector<PlacedCopy> at = s.placements;
    for (PlacedCopy& p : at) {
        p.x = OnGrid(p.x, gx);
        p.y = OnGrid(p.y, gy);
        inward(p);
    }
    const std::vector<PlacedCopy> gridded = at;
    std::size_t fewest = SIZE_MAX;
    int stalls = 0;
    for (int round = 0; round < 48; ++round) {
        if (deadline.Passed()) return -1;
        for (std::size_t i = 0; i < n; ++i)
            placed[i] = MapOutline(items[std::size_t(at[i].itemId)], at[i]);
        bool late = false;
        const std::vector<std::pair<int, int>> pairs = SharingPairs(placed, deadline, &late);
        if (late) return -1;
        double depth = 0;
        std::vector<int> outside;
        for (std::size_t i = 0; i < n; ++i) {
            const PlacedOutline& p = placed[i];
            if (Inside(p, double(height), right)) continue;
            outside.push_back(int(i));
            depth = std::max(
                { depth, -p.minX, p.maxX - right, -p.slack - p.minY, p.maxY - double(height) - p.slack });
        }
        if (pairs.empty() && outside.empty()) {
            int moved = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (at[i].x != gridded[i].x || at[i].y != gridded[i].y) ++moved;
            s.placements = std::move(at);
            return moved;
        }
        for (const auto& [a, b] : pairs) {
            if (deadline.Passed()) return -1;
            const PlacedOutline &p = placed[std::size_t(a)], &q = placed[std::size_t(b)];
            const double d = std::max(Depth(p, q), Depth(q, p));
            // Small moves mend what lies within a few hundredths of the
            // copies' size of touching; deeper the conditions near the
            // corners no longer tell where the copies come apart.
            const double size
                = std::min({ p.maxX - p.minX, p.maxY - p.minY, q.maxX - q.minX, q.maxY - q.minY });
            if (d > 0.05 * size) return -1;
            depth = std::max(depth, d);
        }
        // Moves shorter than half a step of the grid round to none, and
        // rounding may take back part of a longer one: where every move
        // rounds to none, or the rounds have not left fewer copies to part
        // than ever before, the corners inside another copy leave it by what
        // the rounding may take back, a step along each axis, and a step
        // more each round that goes on so (two copies' moves parting one
        // pair can make another, which the next round's moves part again).
        const std::size_t left = pairs.size() + outside.size();
        stalls = left >= fewest ? std::min(stalls + 1, 8) : 0;
        const bool stalled = stalls > 0;
        fewest = std::min(fewest, left);
        bool moved = false;
        for (const bool widened : { false, true }) {
            if (stalled && !widened) continue;
            Relaxation relaxation(placed, double(height), right, 8 * std::max(gx, gy) + 4 * depth,
                widened ? Point { gx * std::max(stalls, 1), gy * std::max(stalls, 1) } : Point { 0, 0 },
                deadline);
            for (const auto& [a, b] : pairs) {
                relaxation.Activate(a);
                relaxation.Activate(b);
            }
            for (const int i : outside)
                relaxation.Activate(i);
            if (!relaxation.Solve(1e-4 * std::min(gx, gy))) {
                if (!widened) return -1;
                break;
            }
            const double ux = Threshold(relaxation.tx, gx), uy = Threshold(relaxation.ty, gy);
            for (std::size_t i = 0; i < n; ++i) {
                const double dx = OnGrid(relaxation.tx[i], gx, ux), dy = OnGrid(relaxation.ty[i], gy, uy);
                if (dx == 0 && dy == 0) continue;
                moved = true;
                at[i].x += dx;
                at[i].y += dy;
                inward(at[i]);
                if (!IsFloat(at[i].x)) at[i].x = ToFloat(at[i].x, dx > 0);
                if (!IsFloat(at[i].y)) at[i].y = ToFloat(at[i].y, dy > 0);
            }
            if (moved) break;
        }
        if (!moved && !StepApart(items, double(height), right, gx, gy, pairs, deadline, at, placed))
            return -1;
    }
    return -1;
}

} // namespace StripOpt
