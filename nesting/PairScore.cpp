/*
 * Rates a pair by laying B against A and comparing the parts' area with the hull around both.
 * MakeClusterInfo gathers the hulls and long edge directions once per geometry, PairCandidates
 * turns them into angles for B, and scorePair walks those angles, taking a no-fit polygon for each
 * from the cache and rating its vertices as offsets. The info vector is indexed by geometry, so it
 * must come from the same problem that is passed to the scoring calls.
 */
#include "nesting/PairScore.h"

#include "nesting/ContourHelpers.h"
#include "nesting/ConvexPieces.h"
#include "nesting/NfpCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace FullNest {

namespace {

constexpr double SameCandidate = 0.01; // degrees

// fmod keeps the sign, so -90 stays negative and becomes 270. A tiny negative such as -1e-20
// rounds to exactly 360 when 360 is added, which the last test brings back to 0.
double Normalized(double angle)
{
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

// Takes the shorter way round, so 359.995 and 0.001 are 0.006 apart and not 359.994. Both angles
// must already lie in [0, 360).
double AngularDistance(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

void AddCandidate(std::vector<std::pair<double, bool>>& out, double angle, bool mirrored)
{
    for (const auto& [a, m] : out)
        if (m == mirrored && AngularDistance(a, angle) < SameCandidate) return;
    out.emplace_back(angle, mirrored);
}

std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The modulo closes the ring. Opposite edges of a rectangle come out as separate directions 180
// degrees apart, and edges of equal length have no fixed order among themselves, as partial_sort
// is not stable.
std::vector<double> EdgeDirections(const Contours& contours)
{
    std::vector<std::pair<double, double>> edges; // squared length, direction
    for (const Contour& c : contours) {
        const std::size_t n = c.outer.size();
        for (std::size_t j = 0; j < n; ++j) {
            const Point64& p = c.outer[j];
            const Point64& q = c.outer[(j + 1) % n];
            const double dx = static_cast<double>(q.x - p.x), dy = static_cast<double>(q.y - p.y);
            edges.emplace_back(dx * dx + dy * dy, std::atan2(dy, dx) * 180.0 / std::numbers::pi);
        }
    }
    const std::size_t keep = std::min<std::size_t>(8, edges.size());
    std::partial_sort(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(keep), edges.end(),
        [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> out;
    out.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i)
        out.push_back(edges[i].second);
    return out;
}

double PairHullArea(const Path64& a, const Path64& b, std::int64_t dx, std::int64_t dy)
{
    Path64 moved;
    moved.reserve(b.size());
    for (const Point64& p : b)
        moved.emplace_back(p.x + dx, p.y + dy);
    // The fabs makes the result independent of which way round the hull runs.
    return std::fabs(ClipperLib::Area(ConvexHull({ { a, {} }, { moved, {} } })));
}

Path64 TurnedRing(const Path64& ring, double angleDegrees, bool mirrored)
{
    const Contours turned = RotateContours({ { ring, {} } }, angleDegrees, mirrored);
    return turned.empty() ? Path64 {} : turned.front().outer;
}

std::vector<ClusterInfo> MakeClusterInfo(const PreparedNest& problem)
{
    std::vector<ClusterInfo> info(problem.geometries.size());
    for (std::size_t g = 0; g < problem.geometries.size(); ++g) {
        const Geometry& geometry = problem.geometries[g];
        // The record stays in place, empty, so that indices into info keep matching the
        // geometries.
        if (geometry.orientations.empty()) continue;
        ClusterInfo& i = info[g];
        i.hull = ConvexHull(geometry.contours);
        i.firstHull = ConvexHull(geometry.orientations.front().contours);
        i.hullArea = std::fabs(ClipperLib::Area(i.hull));
        i.edges = EdgeDirections(geometry.contours);
        i.firstEdges = EdgeDirections(geometry.orientations.front().contours);
    }
    return info;
}

std::vector<std::pair<double, bool>> PairCandidates(
    const PreparedNest& problem, const std::vector<ClusterInfo>& info, int a, int b, bool edgeAlign)
{
    const Geometry& gb = problem.geometries[static_cast<std::size_t>(b)];
    int level = 0;
    const int levels = static_cast<int>(gb.levels.size());
    if (levels > 1) {
        // With lists of 1, 4 and 36 orientations and a tuningCount of 8, the walk starts at level
        // 2, refuses 36 and stops at level 1.
        level = levels - 1;
        while (level > 0
            && static_cast<int>(gb.levels[static_cast<std::size_t>(level)].size())
                > problem.options.tuningCount)
            --level;
    }
    std::vector<std::pair<double, bool>> out;
    for (const int o : gb.levelOrientations(level)) {
        const Orientation& orientation = gb.orientations[static_cast<std::size_t>(o)];
        AddCandidate(out, Normalized(orientation.angle), orientation.mirrored);
    }
    if (edgeAlign) {
        const bool mirrorB = gb.part >= 0 && problem.parts[static_cast<std::size_t>(gb.part)].mirrorAllowed;
        for (const double c : info[static_cast<std::size_t>(a)].firstEdges) {
            for (const double d : info[static_cast<std::size_t>(b)].edges) {
                // B's edge d laid against A's edge c, running the other way.
                AddCandidate(out, Normalized(c + 180 - d), false);
                // The sum suits a mirror that takes direction d to -d before the turn: for c = 0
                // and d = 30 the angle is 210, which brings -30 to 180, against c.
                if (mirrorB) AddCandidate(out, Normalized(c + 180 + d), true);
            }
        }
    }
    return out;
}

// out is overwritten with each better position, so after a false return it may hold the best of an
// unfinished search and must not be used.
bool scorePair(const PreparedNest& problem, NfpCache& cache, const std::vector<ClusterInfo>& info, int a,
    int b, bool edgeAlign, std::int64_t deadlineNs, PairScore& out)
{
    const ClusterInfo& ia = info[static_cast<std::size_t>(a)];
    const ClusterInfo& ib = info[static_cast<std::size_t>(b)];
    const double areas = problem.geometries[static_cast<std::size_t>(a)].area
        + problem.geometries[static_cast<std::size_t>(b)].area;
    const double ownHulls = ia.hullArea + ib.hullArea;
    bool rated = false;
    for (const auto& [angle, mirrored] : PairCandidates(problem, info, a, b, edgeAlign)) {
        if (SteadyNow() >= deadlineNs) return false;
        const PolygonPtr nfp = cache.noFitAt(a, 0, b, angle, mirrored);
        // Turning the hull stands in for turning the outline: the joint hull is the same, with
        // fewer points to go through at each position.
        const Path64 hullB = TurnedRing(ib.hull, angle, mirrored);
        const auto rate = [&](const Point64& p) {
            const double joint = PairHullArea(ia.firstHull, hullB, p.x, p.y);
            if (joint <= 0) return;
            const double efficiency = areas / joint;
            if (rated && !(efficiency > out.efficiency)) return;
            rated = true;
            // Two L shapes of area 75, each with a hull of 87.5, that interlock into a rectangle
            // of 150 give efficiency 1 and gain 175 / 150 - 1, about 0.17.
            out = { a, b, angle, mirrored, p.x, p.y, efficiency, ownHulls / joint - 1 };
        };
        for (const Contour& c : nfp->contours) {
            for (const Point64& p : c.outer)
                rate(p);
            // Hole rings are touching positions too, with B sitting in a pocket of A.
            for (const Path64& h : c.holes)
                for (const Point64& p : h)
                    rate(p);
        }
    }
    return rated;
}

} // namespace FullNest
