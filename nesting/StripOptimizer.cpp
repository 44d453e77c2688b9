#include "nesting/StripOptimizer.h"

#include "nesting/ContourHelpers.h"
#include "nesting/FullNest.h"
#include "nesting/InsertAndCompress.h"
#include "nesting/NfpCache.h"
#include "nesting/SeparatorState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>

namespace StripOpt {

namespace {

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t SplitMix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

using FullNest::Box;
using FullNest::Contour;
using FullNest::Contours;
using FullNest::Layout;
using FullNest::Path64;
using FullNest::Placement;
using FullNest::Point64;
using FullNest::PreparedNest;

constexpr std::int64_t Millisecond = 1000000;

struct Model {
    PreparedNest problem;
    std::vector<std::uint64_t> itemIds; // per geometry: the input item it stands for
    std::int64_t height = 0; // units
    double heightMm = 0;
    double placedArea = 0; // mm^2 of every copy
};

double SignedArea(const std::vector<std::array<float, 2>>& pts)
{
    double a = 0;
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % n];
        a += double(p[0]) * double(q[1]) - double(q[0]) * double(p[1]);
    }
    return a / 2;
}

// Rejects what the optimiser cannot place, with the texts the interface maps.
void CheckInput(float stripHeight, const std::vector<ItemInput>& items)
{
    if (!(stripHeight > 0.0f) || !std::isfinite(stripHeight))
        throw StripError("invalid strip: strip height must be positive");
    bool demanded = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemInput& item = items[i];
        if (item.id != i) throw StripError("invalid instance: All items should have consecutive IDs");
        if (item.demand > 0) demanded = true;
        const auto& pts = item.points;
        const std::string where = "item " + std::to_string(item.id) + ": ";
        if (pts.size() < 3) throw StripError(where + "Simple polygon must have at least 3 points");
        for (const auto& p : pts)
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]))
                throw StripError("failed to convert input: " + where + "coordinate is not a finite number");
        for (std::size_t k = 0; k < pts.size(); ++k)
            if (pts[k] == pts[(k + 1) % pts.size()])
                throw StripError(where + "Simple polygon should not contain duplicate points");
        std::set<std::array<float, 2>> seen(pts.begin(), pts.end());
        if (seen.size() != pts.size()) throw StripError(where + "Simple polygon has non-consecutive duplicate vertices");
        if (std::fabs(SignedArea(pts)) <= 0) throw StripError(where + "Simple polygon has no area");
        for (const float r : item.rotations)
            if (!std::isfinite(r)) throw StripError("failed to convert input: " + where + "rotation is not a finite number");
    }
    if (!demanded) throw StripError("invalid instance: must have at least one item with positive demand");
}

Model BuildModel(float stripHeight, const std::vector<ItemInput>& items, double scale)
{
    Model m;
    m.heightMm = stripHeight;
    m.height = std::llround(double(stripHeight) * scale);
    m.problem.options.density = 1; // push left: the strip's length runs along x
    m.problem.options.spacing = 0;
    m.problem.options.scale = scale;
    m.problem.options.clustering = false;
    for (const ItemInput& in : items) {
        if (in.demand == 0) continue;
        Path64 ring;
        for (const auto& p : in.points)
            ring.push_back({std::llround(double(p[0]) * scale), std::llround(double(p[1]) * scale)});
        for (std::size_t k = 0; k < ring.size(); ++k)
            if (ring[k] == ring[(k + 1) % ring.size()])
                throw StripError("item " + std::to_string(in.id) + ": degenerate edge after rounding");
        if (SignedArea(in.points) < 0) std::reverse(ring.begin(), ring.end());

        FullNest::Geometry g;
        g.ownerPart = g.part = int(m.problem.geometries.size());
        g.contours = {Contour{ring, {}}};
        g.area = std::fabs(FullNest::ContoursArea(g.contours));
        g.sourceArea = std::fabs(SignedArea(in.points));
        g.vertexCount = int(ring.size());
        std::vector<float> angles = in.hasRotations ? in.rotations : std::vector<float>{0.0f};
        std::set<int> keys;
        for (const float r : angles) {
            double a = std::fmod(double(r), 360.0);
            if (a < 0) a += 360.0;
            FullNest::Orientation o;
            o.angle = a;
            o.angleKey = int(std::lround(a * 1000)) % 360000;
            if (!keys.insert(o.angleKey).second) continue;
            o.contours = FullNest::RotateContours(g.contours, a, false);
            o.box = FullNest::ContoursBox(o.contours);
            if (o.box.bottom - o.box.top > m.height) continue; // never fits the strip
            g.orientations.push_back(std::move(o));
        }
        if (g.orientations.empty())
            throw StripError("item " + std::to_string(in.id)
                             + ": strip-width is running away: the item fits the strip height at no rotation");
        g.BuildLevels();
        FullNest::NestPart part;
        part.id = g.part;
        part.geometryOwner = g.part;
        part.count = int(std::min<std::uint64_t>(in.demand, 1u << 20));
        m.problem.parts.push_back(part);
        for (int c = 0; c < part.count; ++c) {
            m.problem.items.push_back({g.part, c, g.part, -1, -1});
            m.placedArea += g.sourceArea;
        }
        m.itemIds.push_back(in.id);
        m.problem.geometries.push_back(std::move(g));
    }
    m.problem.singleItemCount = int(m.problem.items.size());
    return m;
}

// Adds a container record: the strip cut at width units.
int AddStrip(Model& m, std::int64_t width)
{
    FullNest::PreparedContainer c;
    c.container = 0;
    c.freeRegion = {Contour{{{0, 0}, {width, 0}, {width, m.height}, {0, m.height}}, {}}};
    c.box = FullNest::ContoursBox(c.freeRegion);
    c.area = double(width) * double(m.height) / (m.problem.options.scale * m.problem.options.scale);
    c.copies = 1;
    m.problem.containers.push_back(std::move(c));
    return int(m.problem.containers.size()) - 1;
}

const FullNest::Orientation& OrientationOf(const Model& m, const Placement& q)
{
    return m.problem.geometries[std::size_t(q.geometry)].orientations[std::size_t(q.orientation)];
}

std::int64_t RightEdge(const Model& m, const Layout& layout)
{
    std::int64_t right = 0;
    for (const Placement& q : layout.placements) right = std::max(right, q.x + OrientationOf(m, q).box.right);
    return right;
}

Solution ToSolution(const Model& m, const Layout& layout, std::int64_t foundAt)
{
    Solution s;
    const double scale = m.problem.options.scale;
    s.stripWidth = double(RightEdge(m, layout)) / scale;
    s.foundAt = foundAt;
    double area = 0;
    for (const Placement& q : layout.placements) {
        const FullNest::Orientation& o = OrientationOf(m, q);
        s.placements.push_back({m.itemIds[std::size_t(q.geometry)], float(o.angle), double(q.x) / scale,
                                double(q.y) / scale});
        area += m.problem.geometries[std::size_t(q.geometry)].sourceArea;
    }
    const double used = s.stripWidth * m.heightMm;
    s.density = used > 0 ? std::min(1.0, area / used) : 0.0;
    return s;
}

double Score(const Model& m, const std::vector<Placement>& placements)
{
    double score = 0;
    for (const Placement& q : placements) score += m.problem.geometries[std::size_t(q.geometry)].sourceArea;
    return score;
}

class Run
{
public:
    Run(Model& model, const Settings& settings, const Report& report)
        : m(model)
        , s(settings)
        , report(report)
        , random(settings.seed)
    {
        stop = [this] { return s.stop && s.stop->load(std::memory_order_relaxed); };
    }

    Solution Go(PhaseTimes* times)
    {
        const std::int64_t start = FullNest::SteadyNanoseconds();
        cache = std::make_unique<FullNest::NfpCache>(m.problem);
        local = std::make_unique<FullNest::NfpCacheLocal>(*cache, std::uint64_t(256) << 20);
        First();
        const std::int64_t explored = FullNest::SteadyNanoseconds();
        if (times) times->startNs = explored - start;
        Emit(best, Explore);
        Explorer(explored + s.exploreNs, times);
        const std::int64_t compressing = FullNest::SteadyNanoseconds();
        if (times) times->exploreNs = compressing - explored;
        Compressor(compressing, compressing + s.compressNs, times);
        if (times) times->compressNs = FullNest::SteadyNanoseconds() - compressing;
        Solution final = ToSolution(m, best, bestFoundAt);
        if (report) report(final, Final);
        return final;
    }

private:
    int NextSeed() { return int(random.Next() & 0x7fffffff) | 1; }

    void Emit(const Layout& layout, Phase phase)
    {
        if (report) report(ToSolution(m, layout, bestFoundAt), phase);
    }

    void Keep(Layout layout)
    {
        best = std::move(layout);
        bestWidth = RightEdge(m, best);
        bestFoundAt = FullNest::SteadyNanoseconds();
    }

    // Every copy, largest first, each at its best position in a strip long
    // enough for all of them side by side, at its narrowest turn.
    void First()
    {
        const int n = int(m.problem.items.size());
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) order[std::size_t(i)] = i;
        const auto area = [&](int i) {
            return m.problem.geometries[std::size_t(m.problem.items[std::size_t(i)].geometry)].area;
        };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area(a) > area(b); });
        std::vector<int> turns;
        std::int64_t length = 0;
        for (const int i : order) {
            const auto& g = m.problem.geometries[std::size_t(m.problem.items[std::size_t(i)].geometry)];
            int pick = 0;
            for (std::size_t k = 1; k < g.orientations.size(); ++k) {
                const Box& b = g.orientations[k].box;
                const Box& p = g.orientations[std::size_t(pick)].box;
                if (b.right - b.left < p.right - p.left) pick = int(k);
            }
            turns.push_back(pick);
            const Box& b = g.orientations[std::size_t(pick)].box;
            length += b.right - b.left + 1;
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int strip = AddStrip(m, length + m.height);
            Layout layout;
            const bool finished =
                m.problem.placeSequence(*local, strip, order, turns, layout, stop, nullptr, nullptr, 0, 0.0);
            // Stopped this early, the copies placed so far are the best layout.
            if (int(layout.placements.size()) == n || !finished) {
                Keep(std::move(layout));
                return;
            }
            length *= 2;
        }
        throw StripError("internal: strip-width is running away: no first layout placed every item");
    }

    // The best layout with the copies beyond the cut taken out, on the cut strip.
    Layout Cut(std::int64_t width)
    {
        Layout layout;
        layout.container = AddStrip(m, width);
        for (const Placement& q : best.placements)
            if (q.x + OrientationOf(m, q).box.right <= width) layout.placements.push_back(q);
        layout.score = Score(m, layout.placements);
        layout.density = std::numeric_limits<double>::max();
        return layout;
    }

    bool Complete(const Layout& layout) const { return layout.placements.size() == m.problem.items.size(); }

    void Explorer(std::int64_t end, PhaseTimes* times)
    {
        const std::int64_t attemptNs = std::clamp<std::int64_t>(s.exploreNs / 15, 200 * Millisecond, 20000 * Millisecond);
        double ratio = 0.04;
        int failures = 0;
        std::vector<int> all(m.problem.items.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
        while (!stop() && FullNest::SteadyNanoseconds() < end) {
            if (s.exploreFailureLimit > 0 && failures >= s.exploreFailureLimit) break;
            const double r = ratio * (0.25 + 0.75 * random.Uniform());
            const std::int64_t width = std::max<std::int64_t>(1, std::llround(double(bestWidth) * (1.0 - r)));
            if (width >= bestWidth) break;
            Layout layout = Cut(width);
            const std::int64_t deadline = std::min(end, FullNest::SteadyNanoseconds() + attemptNs);
            FullNest::InsertAndCompress(m.problem, *local, layout, all, deadline, NextSeed(), nullptr, nullptr, stop,
                                        nullptr, 0);
            if (times) ++times->exploreAttempts;
            if (Complete(layout)) {
                if (times) ++times->exploreSuccesses;
                Keep(std::move(layout));
                failures = 0;
                Emit(best, Explore);
            } else {
                ++failures;
                ratio = std::max(0.002, ratio * 0.7);
                if (!stop()) Emit(best, ExploreInfeasible);
            }
        }
    }

    // Squeezes the best layout: the separator pushes every right edge left of
    // the limit; a squeeze that ends without overlaps is the new best.
    bool Squeeze(std::int64_t limit, std::int64_t deadline)
    {
        std::mt19937 rng(static_cast<std::uint32_t>(NextSeed()));
        FullNest::SeparatorStats stats;
        FullNest::SeparatorState state(m.problem, *local, best.container, rng, stats);
        state.stop = stop;
        for (const Placement& q : best.placements) {
            FullNest::SeparatorItem item;
            item.item = q.item;
            item.geometry = q.geometry;
            state.place(item, q.orientation, q.x, q.y);
            state.items.push_back(item);
        }
        state.stripDirection = 0;
        state.stripLimit = limit;
        state.resetWeights();
        if (!state.separate(deadline)) return false;
        Layout layout;
        FullNest::SeparatorLayout(state, layout);
        if (!Complete(layout) || RightEdge(m, layout) > limit) return false;
        // Re-home the layout on a strip of its own length, so that the next
        // squeeze and cut start from a container that fits it.
        layout.container = AddStrip(m, RightEdge(m, layout));
        Keep(std::move(layout));
        return true;
    }

    void Compressor(std::int64_t begin, std::int64_t end, PhaseTimes* times)
    {
        const std::int64_t span = std::max<std::int64_t>(1, end - begin);
        const std::int64_t attemptNs = std::clamp<std::int64_t>(s.compressNs / 30, 100 * Millisecond, 5000 * Millisecond);
        double ratio = s.firstShrink;
        while (!stop()) {
            const std::int64_t now = FullNest::SteadyNanoseconds();
            if (now >= end) break;
            if (s.geometricShrink) {
                if (ratio < s.smallestShrink) break;
            } else {
                ratio = s.firstShrink - (s.firstShrink - s.smallestShrink) * double(now - begin) / double(span);
            }
            const std::int64_t limit = std::llround(double(bestWidth) * (1.0 - ratio));
            if (limit >= bestWidth) {
                if (s.geometricShrink) ratio *= s.shrinkFactor;
                else break;
                continue;
            }
            if (times) ++times->compressAttempts;
            if (Squeeze(limit, std::min(end, now + attemptNs))) {
                if (times) ++times->compressSuccesses;
                Emit(best, Compress);
            }
            if (s.geometricShrink) ratio *= s.shrinkFactor;
        }
    }

    Model& m;
    const Settings& s;
    const Report& report;
    Random random;
    std::function<bool()> stop;
    std::unique_ptr<FullNest::NfpCache> cache;
    std::unique_ptr<FullNest::NfpCacheLocal> local;
    Layout best;
    std::int64_t bestWidth = 0;
    std::int64_t bestFoundAt = 0;
};

} // namespace

Random::Random(std::uint64_t seed)
{
    for (std::uint64_t& word : state) word = SplitMix64(seed);
}

std::uint64_t Random::Next()
{
    const std::uint64_t result = Rotl(state[0] + state[3], 23) + state[0];
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 45);
    return result;
}

double Random::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

Solution Optimise(float stripHeight, const std::vector<ItemInput>& items, const Settings& settings,
                  const Report& report, PhaseTimes* times)
{
    CheckInput(stripHeight, items);
    Model model = BuildModel(stripHeight, items, settings.unitsPerMm);
    Run run(model, settings, report);
    return run.Go(times);
}

} // namespace StripOpt
