/*
 * Turns a rotation step into a list of candidate angles and measures how symmetric an outline is.
 * OrientationAngles gets the step ladder first, then has AppendSeries add one or two series to a
 * single list, so the second is checked against the first. DetectSymmetry works separately,
 * comparing the outline's points with their turned or reflected images about the centroid.
 */
#include "nesting/Orientations.h"

#include "nesting/PolygonKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace FullNest {

namespace {

// Absorbs floating-point error in quotients: 0.3 / 0.1 comes out just below 3.
constexpr double RatioSlack = 0.000001;
constexpr double SameAngle = 0.001;

bool NearInteger(double v)
{
    return std::fabs(v - std::round(v)) < RatioSlack;
}

// The series start + i x step for i < count, each skipped when it lies within
// SameAngle of a listed angle modulo the range.
void AppendSeries(std::vector<OrientationAngle>& out, int count, double step, double start, double range,
    const std::vector<double>& ladder)
{
    for (int i = 0; i < count; ++i) {
        // fmod keeps the sign of its first argument, so a negative start needs the turn added
        // below.
        double a = std::fmod(i * step + start, 360.0);
        if (a < 0) a += 360.0;
        bool seen = false;
        for (const OrientationAngle& c : out) {
            const double r = std::fmod(std::fabs(a - c.angle), range);
            // The distance is measured both ways round: with a range of 180, 179.9995 is 0.0005
            // from 0 and counts as seen.
            if (std::min(r, range - r) < SameAngle) {
                seen = true;
                break;
            }
        }
        if (seen) continue;
        // The level depends on the offset i x step, not on the start. On the ladder 36, 9, 3, 1 an
        // offset of 18 fails 36 and gets level 1 from 9; offset 0 gets level 0. A step of 0 gives
        // 0 / 0, which matches nothing, and this default stands.
        int level = static_cast<int>(ladder.size()) - 1;
        for (std::size_t e = 0; e < ladder.size(); ++e) {
            if (NearInteger(i * step / ladder[e])) {
                level = static_cast<int>(e);
                break;
            }
        }
        out.push_back({ a, level });
    }
}

struct Vec
{
    double x, y;
};

double DistanceSq(const Vec& a, const Vec& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

std::vector<double> rotationStepLadder(double x, bool progressive)
{
    std::vector<double> ladder { x };
    if (!progressive || x <= 0) return ladder;
    for (;;) {
        const double a = ladder.back();
        bool added = false;
        // From 9 with a step of 1 the search starts at 27, rejects it as 360 / 27 is not whole,
        // and goes on to 36. The step is above 0 here, so c grows until it passes the limit.
        for (double d = std::ceil(3 * a / x - RatioSlack);; d += 1) {
            const double c = d * x;
            if (c > 90.000001) break;
            if (NearInteger(c / a) && NearInteger(360 / c)) {
                ladder.push_back(c);
                added = true;
                break;
            }
        }
        if (!added) break;
    }
    // Built from the finest up, but a level is an index counted from the coarsest.
    std::reverse(ladder.begin(), ladder.end());
    return ladder;
}

std::vector<OrientationAngle> OrientationAngles(
    const Contours& contours, double step, const EngineOptions& options, double range)
{
    const std::vector<double> ladder = rotationStepLadder(step, options.progressiveRotation);
    int count = 1;
    // The second bound keeps the last angle from crowding the first across the full turn: a step
    // of 100 over 360 gives ceil 4 but floor 3, so 0, 100 and 200.
    if (step > 0 && step < 360)
        count = std::min(std::max(1, static_cast<int>(std::ceil(range / step - RatioSlack))),
            std::max(1, static_cast<int>(std::floor(360 / step + RatioSlack))));
    std::vector<OrientationAngle> out;
    if (step > 0 && (options.prime || options.both)) {
        if (options.both) AppendSeries(out, count, step, 0, range, ladder);
        AppendSeries(out, count, step, PrimeAngle(contours), range, ladder);
    } else {
        AppendSeries(out, count, step, 0, range, ladder);
    }
    return out;
}

Symmetry DetectSymmetry(const Contours& contours, double t)
{
    if (contours.size() != 1 || !contours[0].holes.empty() || contours[0].outer.size() < 3) return {};
    const Path64& ring = contours[0].outer;
    const std::size_t n = ring.size();
    double s = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& p = ring[i];
        const Point64& q = ring[(i + 1) % n];
        const double cross = static_cast<double>(p.x) * static_cast<double>(q.y)
            - static_cast<double>(q.x) * static_cast<double>(p.y);
        s += cross;
        sx += static_cast<double>(p.x + q.x) * cross;
        sy += static_cast<double>(p.y + q.y) * cross;
    }
    // s is twice the signed area; a ring without area has no centroid to divide out. The sign
    // cancels in the division, so either ring direction works.
    if (std::fabs(s) < 1) return {};
    const double cx = sx / (3 * s), cy = sy / (3 * s);
    std::vector<Vec> pts(n);
    for (std::size_t i = 0; i < n; ++i)
        pts[i] = { static_cast<double>(ring[i].x) - cx, static_cast<double>(ring[i].y) - cy };
    const double limit = t * t;

    Symmetry result;
    // Runs downwards, so the first order that holds is the largest. Eight points try 8, 4 and 2.
    for (std::size_t order = std::min<std::size_t>(n, 72); order >= 2 && result.fold == 1; --order) {
        if (n % order != 0) continue;
        const double a = 2 * std::numbers::pi / static_cast<double>(order);
        const double c = std::cos(a), sn = std::sin(a);
        const auto turned = [&](const Vec& p) { return Vec { p.x * c - p.y * sn, p.x * sn + p.y * c }; };
        const Vec first = turned(pts[0]);
        for (std::size_t k = 0; k < n; ++k) {
            // The first point proposes the shift k and the others must confirm it. A failed shift
            // does not end the search, as several points may lie within the tolerance.
            if (DistanceSq(first, pts[k]) > limit) continue;
            bool all = true;
            for (std::size_t l = 1; l < n && all; ++l)
                all = DistanceSq(turned(pts[l]), pts[(k + l) % n]) <= limit;
            if (all) {
                result.fold = static_cast<int>(order);
                break;
            }
        }
    }

    const auto reflects = [&](const Vec& towards) {
        // Too close to the centroid, a point gives no reliable axis direction.
        if (towards.x * towards.x + towards.y * towards.y < limit) return false;
        const double d = std::atan2(towards.y, towards.x);
        const double c2 = std::cos(2 * d), s2 = std::sin(2 * d);
        const auto mirrored = [&](const Vec& p) { return Vec { p.x * c2 + p.y * s2, p.x * s2 - p.y * c2 }; };
        const Vec first = mirrored(pts[0]);
        for (std::size_t m = 0; m < n; ++m) {
            if (DistanceSq(first, pts[m]) > limit) continue;
            bool all = true;
            // A reflection reverses the order of the points, so the index runs backwards; adding n
            // keeps the unsigned value from wrapping: n = 4, m = 1, j = 3 gives 2.
            for (std::size_t j = 1; j < n && all; ++j)
                all = DistanceSq(mirrored(pts[j]), pts[(m + n - j) % n]) <= limit;
            if (all) return true;
        }
        return false;
    };
    // An axis of symmetry of a polygon passes through a corner or the middle of an edge, so these
    // directions suffice.
    for (std::size_t k = 0; k < n && !result.mirror; ++k) {
        const Vec& p = pts[k];
        const Vec& q = pts[(k + 1) % n];
        result.mirror = reflects(p) || reflects(Vec { (p.x + q.x) / 2, (p.y + q.y) / 2 });
    }
    return result;
}

} // namespace FullNest
