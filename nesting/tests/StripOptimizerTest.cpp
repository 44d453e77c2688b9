// The strip optimiser's phases: the separation step of the exploration, its
// layouts free of overlaps, the workers' reports on the calling thread, and a
// stop while the workers separate.

#include "nesting/StripOptimizer.h"
#include "core/FloatRounding.h"
#include "geometry/tests/ClipperOracle.h"
#include "nesting/SeparatorState.h"
#include "nesting/StripHandBack.h"

#include "PartsNearTwentyThousand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using StripOpt::ItemInput;
using StripOpt::Phase;
using StripOpt::Solution;

constexpr float Height = 40.0f;

// What settling decides, however slow the machine: no deadline.
constexpr std::int64_t NoDeadline = std::numeric_limits<std::int64_t>::max();

// Right triangles, L shapes and bars: the greedy first layout leaves gaps
// that pairing the triangles and nesting the L shapes closes.
std::vector<ItemInput> Parts()
{
    std::vector<std::vector<std::array<float, 2>>> outlines;
    for (int i = 0; i < 6; ++i)
        outlines.push_back({ { 0, 0 }, { 20.0f + 2 * i, 0 }, { 0, 15 } });
    for (int i = 0; i < 4; ++i)
        outlines.push_back({ { 0, 0 }, { 18, 0 }, { 18, 6 }, { 6, 6 }, { 6, 14.0f + i }, { 0, 14.0f + i } });
    for (int i = 0; i < 3; ++i)
        outlines.push_back({ { 0, 0 }, { 25, 0 }, { 25, 7.0f + i }, { 0, 7.0f + i } });
    std::vector<ItemInput> items;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        ItemInput item;
        item.id = i;
        item.hasRotations = true;
        item.rotations = { 0, 90, 180, 270 };
        item.points = outlines[i];
        items.push_back(std::move(item));
    }
    return items;
}

constexpr double Scale = 1e6; // test units per millimetre, finer than the optimiser's

oracle::Ring PlacedRing(const ItemInput& item, const StripOpt::PlacedCopy& p)
{
    const double r = double(p.rotation) * M_PI / 180.0;
    oracle::Ring ring;
    for (const auto& [x, y] : item.points)
        ring.push_back({ std::llround((x * std::cos(r) - y * std::sin(r) + p.x) * Scale),
            std::llround((x * std::sin(r) + y * std::cos(r) + p.y) * Scale) });
    if (oracle::Area(ring) < 0) std::reverse(ring.begin(), ring.end());
    return ring;
}

double OverlapArea(const oracle::Ring& a, const oracle::Ring& b)
{
    oracle::Rings out;
    oracle::Clip(0, { a }, { b }, 1, 1, out);
    double area = 0;
    for (const oracle::Ring& r : out)
        area += std::fabs(oracle::Area(r));
    return area / (Scale * Scale);
}

// Empty when the layout holds every part once, inside the strip, without
// overlaps (a hundredth of a square millimetre for the rounding).
std::string Fault(const std::vector<ItemInput>& items, const Solution& s, float height = Height)
{
    if (s.placements.size() != items.size()) return "placed " + std::to_string(s.placements.size());
    std::vector<oracle::Ring> rings;
    std::vector<int> seen(items.size(), 0);
    for (const StripOpt::PlacedCopy& p : s.placements) {
        if (p.itemId >= items.size() || seen[p.itemId]++)
            return "item " + std::to_string(p.itemId) + " twice";
        rings.push_back(PlacedRing(items[p.itemId], p));
        for (const oracle::Pt& q : rings.back())
            if (q.y < -10 || q.y > height * Scale + 10 || q.x < -10
                || double(q.x) > s.stripWidth * Scale + 10)
                return "item " + std::to_string(p.itemId) + " outside the strip";
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j)
            if (const double area = OverlapArea(rings[i], rings[j]); area > 1e-2)
                return "items " + std::to_string(s.placements[i].itemId) + " and "
                    + std::to_string(s.placements[j].itemId) + " overlap by " + std::to_string(area);
    return {};
}

struct Reports
{
    std::mutex lock;
    std::vector<std::pair<Solution, Phase>> all;
    std::vector<std::thread::id> threads;
    void Add(const Solution& s, Phase phase)
    {
        std::lock_guard guard(lock);
        all.emplace_back(s, phase);
        threads.push_back(std::this_thread::get_id());
    }
};

// The search's budgets; settling has none, so that what comes back is what
// the hand-back decides, however busy the machine.
StripOpt::Settings Budget(double exploreS, double compressS, int threads, std::uint64_t seed)
{
    StripOpt::Settings s;
    s.exploreNs = std::int64_t(exploreS * 1e9);
    s.compressNs = std::int64_t(compressS * 1e9);
    s.threads = threads;
    s.seed = seed;
    s.settleNs = NoDeadline;
    return s;
}

// A run of the budgets that a test ends (the stop) once a report shows what
// it waits for: the budgets only matter when that never comes.
struct Until
{
    explicit Until(StripOpt::Settings& settings) { settings.stop = &stop; }
    std::atomic<bool> stop { false };
};

} // namespace

// One worker and several: the separation step shortens the first layout,
// reports arrive one at a time on the calling thread, and every layout but a
// failed attempt's is feasible and no longer than the one before. The run
// ends at the first layout the separation step shortened.
TEST(StripOptimizer, SeparationShortensTheStripWithFeasibleLayouts)
{
    const std::vector<ItemInput> items = Parts();
    for (const int threads : { 1, 3 }) {
        SCOPED_TRACE(threads);
        Reports reports;
        StripOpt::PhaseTimes times;
        StripOpt::Settings settings = Budget(200, 50, threads, 5);
        Until until(settings);
        int separated = 0;
        const Solution final = StripOpt::Optimise(
            Height, items, settings,
            [&](const Solution& s, Phase p) {
                reports.Add(s, p);
                if (p == StripOpt::Separate && ++separated == 1) until.stop = true;
            },
            &times);
        EXPECT_EQ(times.threads, threads);
        ASSERT_GE(reports.all.size(), 2u);
        EXPECT_EQ(reports.all.front().second, StripOpt::Explore);
        EXPECT_EQ(reports.all.back().second, StripOpt::Final);
        EXPECT_EQ(separated, 1);
        EXPECT_LT(final.stripWidth, reports.all.front().first.stripWidth);
        for (const std::thread::id id : reports.threads)
            EXPECT_EQ(id, std::this_thread::get_id());
        double last = 1e30;
        for (std::size_t i = 0; i < reports.all.size(); ++i) {
            const auto& [s, phase] = reports.all[i];
            if (phase == StripOpt::ExploreInfeasible) continue;
            EXPECT_EQ(Fault(items, s), "") << "report " << i << " phase " << phase;
            EXPECT_LE(s.stripWidth, last + 1e-9) << i;
            last = s.stripWidth;
        }
        EXPECT_EQ(Fault(items, final), "");
        EXPECT_DOUBLE_EQ(final.stripWidth, reports.all.back().first.stripWidth);
    }
}

// A stop while the workers push parts apart ends the run at once with the
// shortest feasible layout reported before it.
TEST(StripOptimizer, AStopDuringSeparationEndsPromptlyWithTheBestFeasibleLayout)
{
    const std::vector<ItemInput> items = Parts();
    std::atomic<bool> stop { false };
    StripOpt::Settings s = Budget(300, 300, 3, 9);
    s.stop = &stop;
    Reports reports;
    double lastFeasible = 0;
    // Left alone, the run would go on for its 600 s, past the test's own time
    // limit: its return is the stop acting, however loaded the machine is.
    const Solution final = StripOpt::Optimise(Height, items, s, [&](const Solution& solution, Phase p) {
        reports.Add(solution, p);
        if (p != StripOpt::ExploreInfeasible && p != StripOpt::Final) lastFeasible = solution.stripWidth;
        // The workers are separating the next attempt while this one is reported.
        if (p == StripOpt::Separate && !stop) stop = true;
    });
    ASSERT_TRUE(stop);
    ASSERT_FALSE(reports.all.empty());
    EXPECT_EQ(reports.all.back().second, StripOpt::Final);
    EXPECT_EQ(std::count_if(reports.all.begin(), reports.all.end(),
                  [](const auto& r) { return r.second == StripOpt::Final; }),
        1);
    EXPECT_EQ(Fault(items, final), "");
    EXPECT_LE(final.stripWidth, lastFeasible + 1e-9);
}

// U shapes whose pockets take the blocks just so: the shortest strip puts a
// block in each pocket. Positions of an exact fit touch and overlap nothing;
// counted as overlaps, they would leave the blocks beside the U shapes.
TEST(StripOptimizer, BlocksGoIntoPocketsJustAsWide)
{
    std::vector<ItemInput> items;
    for (std::uint64_t i = 0; i < 4; ++i) {
        ItemInput item;
        item.id = i;
        item.hasRotations = true;
        item.rotations = { 0, 90, 180, 270 };
        if (i < 2)
            item.points
                = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 8, 10 }, { 8, 2 }, { 2, 2 }, { 2, 10 }, { 0, 10 } };
        else
            item.points = { { 0, 0 }, { 6, 0 }, { 6, 8 }, { 0, 8 } };
        items.push_back(std::move(item));
    }
    StripOpt::Settings settings = Budget(200, 50, 1, 3);
    Until until(settings);
    const Solution final = StripOpt::Optimise(10.0f, items, settings, [&](const Solution& s, Phase) {
        if (s.stripWidth < 20.0 + 1e-3) until.stop = true;
    });
    EXPECT_EQ(Fault(items, final, 10.0f), "");
    EXPECT_NEAR(final.stripWidth, 20.0, 1e-3);
}

TEST(StripOptimizer, WorkerCountFollowsTheSetting)
{
    const struct
    {
        int setting;
        int low;
        int high;
    } cases[] = { { 1, 1, 1 }, { 3, 3, 3 }, { 8, 8, 8 }, { 0, 1, 8 }, { -2, 1, 8 } };
    for (const auto& c : cases) {
        const int n = StripOpt::WorkerCount(c.setting);
        EXPECT_GE(n, c.low) << c.setting;
        EXPECT_LE(n, c.high) << c.setting;
    }
}

// Squares that fill the strip exactly: no shorter strip exists, so every
// separation runs until it gives up. A stop must end the one in progress.
TEST(StripOptimizer, AStopEndsASeparationThatCannotSucceed)
{
    std::vector<ItemInput> squares;
    for (std::uint64_t i = 0; i < 120; ++i) {
        ItemInput item;
        item.id = i;
        item.hasRotations = true;
        item.rotations = { 0, 90 };
        item.points = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
        squares.push_back(std::move(item));
    }
    std::atomic<bool> stop { false };
    std::atomic<bool> started { false };
    StripOpt::Settings s = Budget(300, 300, 2, 4);
    s.stop = &stop;
    std::thread stopper([&] {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Half a second into the separations, as a user's stop comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop = true;
    });
    std::vector<Phase> phases;
    // The separation would go on until its 600 s run out, past the test's own
    // time limit: its return is the stop acting.
    const Solution final = StripOpt::Optimise(10.0f, squares, s, [&](const Solution&, Phase p) {
        phases.push_back(p);
        started = true;
    });
    stopper.join();
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), StripOpt::Final);
    EXPECT_EQ(final.placements.size(), squares.size());
    EXPECT_NEAR(final.stripWidth, 1200.0, 1e-6);
}

namespace {

// Gear-like outlines of many points (teeth on a wavy rim), each kind its own
// size: their no-fit polygons are costly, the way traced or flattened CAD
// outlines are.
std::vector<ItemInput> ManyPointParts(int kinds, int copies, int points, std::vector<float> turns)
{
    std::vector<ItemInput> items;
    for (int k = 0; k < kinds; ++k) {
        ItemInput item;
        item.id = std::uint64_t(k);
        item.demand = std::uint64_t(copies);
        item.hasRotations = true;
        item.rotations = turns;
        const double radius = 12.0 + 2.0 * k, teeth = 9 + k;
        for (int i = 0; i < points; ++i) {
            const double a = 2 * M_PI * i / points;
            const double r = radius * (1.0 + 0.12 * std::sin(teeth * a) + 0.03 * std::sin(5 * a + k));
            item.points.push_back({ float(r * std::cos(a)), float(r * std::sin(a)) });
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::size_t Copies(const std::vector<ItemInput>& items)
{
    std::size_t n = 0;
    for (const ItemInput& item : items)
        n += item.demand;
    return n;
}

} // namespace

// Outlines of hundreds of points at many turns: placing copy after copy at
// its best position would take far longer than any budget of seconds. The
// budgets count from the moment the settings give, here already past when
// the run is called: the first layout stacks what it has not placed at its
// first look at the clock, no attempt follows, and the layout comes back
// whole, none of it overlapping.
TEST(StripOptimizer, TheBudgetHoldsFromTheCallOnManyPointOutlines)
{
    const std::vector<ItemInput> items
        = ManyPointParts(6, 5, 420, { 0, 30, 60, 90, 120, 150, 180, 210, 240, 270 });
    StripOpt::Settings s = Budget(2.0, 1.0, 2, 11);
    s.startNs = FullNest::SteadyNanoseconds() - 4'000'000'000;
    StripOpt::PhaseTimes times;
    std::vector<Phase> phases;
    const Solution final = StripOpt::Optimise(
        150.0f, items, s, [&](const Solution&, Phase p) { phases.push_back(p); }, &times);
    EXPECT_GT(times.stackedCopies, 0);
    EXPECT_EQ(times.exploreAttempts, 0);
    EXPECT_EQ(times.compressAttempts, 0);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), StripOpt::Explore);
    EXPECT_EQ(phases.back(), StripOpt::Final);
    EXPECT_EQ(final.placements.size(), Copies(items));
    EXPECT_EQ(StripOpt::LayoutFault(150.0f, items, final), "");
    EXPECT_GE(times.settleMoves, 0) << "the layout held on the exact outlines";
}

namespace {

// The run's clock in the test below: the steady clock's time, and the stop
// asked at the first layout's third look at it, while it places copies.
std::atomic<bool> stopAtTheThirdLook { false };
std::atomic<int> looks { 0 };

std::int64_t StopAtTheThirdLook()
{
    if (++looks == 3) stopAtTheThirdLook = true;
    return FullNest::SteadyNanoseconds();
}

} // namespace

// A stop while the first layout places copies, one by one for as long as 90
// s of its budget allow: the run returns with every copy in the layout,
// those it had placed and the rest stacked behind them (never a partial
// layout passed off as the result, nor one whose columns cover the copies
// placed), and makes no attempt after it.
TEST(StripOptimizer, AStopDuringTheFirstLayoutReturnsAWholeLayoutAtOnce)
{
    const std::vector<ItemInput> items = ManyPointParts(6, 5, 420, { 0, 15, 30, 45, 60, 75, 90 });
    StripOpt::Settings s = Budget(300, 60, 2, 5);
    looks = 0;
    stopAtTheThirdLook = false;
    s.stop = &stopAtTheThirdLook;
    s.clock = &StopAtTheThirdLook;
    s.startNs = FullNest::SteadyNanoseconds();
    std::vector<Phase> phases;
    StripOpt::PhaseTimes times;
    const Solution final = StripOpt::Optimise(
        150.0f, items, s, [&](const Solution&, Phase p) { phases.push_back(p); }, &times);
    ASSERT_TRUE(stopAtTheThirdLook);
    EXPECT_GT(times.stackedCopies, 0);
    EXPECT_LT(times.stackedCopies, int(Copies(items))) << "the first layout had placed copies";
    EXPECT_EQ(times.exploreAttempts, 0);
    EXPECT_EQ(times.compressAttempts, 0);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), StripOpt::Final);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), StripOpt::Final), 1);
    EXPECT_EQ(final.placements.size(), Copies(items));
    EXPECT_EQ(StripOpt::LayoutFault(150.0f, items, final), "");
    EXPECT_EQ(times.settleMoves, 0) << "the hand-back had to part copies the run left over one another";
}

namespace {

// Empty when the layout, as floats, holds every copy inside the strip and no
// two copies share any area at all: points and placements are floats, their
// sums exact in double, and the outlines are compared on a grid of 2^-20,
// finer than any float step of the layouts checked here.
std::string FloatFault(const std::vector<ItemInput>& items, const Solution& s, float height)
{
    const double grid = std::ldexp(1.0, 20);
    std::vector<oracle::Ring> rings;
    for (const StripOpt::PlacedCopy& p : s.placements) {
        if (!IsFloat(p.x) || !IsFloat(p.y)) return "a placement is no float";
        if (p.rotation != 0.0f) return "a copy turned";
        oracle::Ring ring;
        for (const auto& [x, y] : items[p.itemId].points) {
            const double px = double(x) + p.x, py = double(y) + p.y;
            if (px < 0 || px > s.stripWidth || py < 0 || py > double(height))
                return "item " + std::to_string(p.itemId) + " leaves the strip";
            ring.push_back({ std::llround(px * grid), std::llround(py * grid) });
        }
        if (oracle::Area(ring) < 0) std::reverse(ring.begin(), ring.end());
        rings.push_back(std::move(ring));
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            oracle::Rings out;
            oracle::Clip(0, { rings[i] }, { rings[j] }, 1, 1, out);
            for (const oracle::Ring& r : out)
                if (oracle::Area(r) != 0)
                    return "copies " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
        }
    return {};
}

} // namespace

// Parts that tile the strip exactly, at the origin and placed far from it
// (where a float's step reaches 0.008): the layout keeps the exact fit, its
// placements on the float grid and nothing overlapping at all.
TEST(StripOptimizer, PartsThatTileTheStripStayTogetherAtAnyReach)
{
    struct Case
    {
        const char* what;
        float height;
        int copies;
        float width;
        float tall;
        float offset; // of the outline from the origin
        double length; // the exact fit
    } cases[] = {
        { "eight 300 mm squares in 600", 600, 8, 300, 300, 0, 1200 },
        { "nine 300 x 200 rectangles in 600", 600, 9, 300, 200, 0, 900 },
        { "ten 10 x 5 rectangles at the origin", 25, 10, 10, 5, 0, 20 },
        { "ten 10 x 5 rectangles at 10^3", 25, 10, 10, 5, 1000, 20 },
        { "ten 10 x 5 rectangles at 10^5", 25, 10, 10, 5, 100000, 20 },
    };
    for (const Case& c : cases) {
        ItemInput item;
        item.demand = std::uint64_t(c.copies);
        item.hasRotations = true;
        item.rotations = { 0 };
        const float x = c.offset, y = c.offset;
        item.points = { { x, y }, { x + c.width, y }, { x + c.width, y + c.tall }, { x, y + c.tall } };
        const std::vector<ItemInput> items { item };
        StripOpt::Settings settings = Budget(40, 10, 2, 9);
        Until until(settings);
        const Solution final = StripOpt::Optimise(c.height, items, settings, [&](const Solution& s, Phase) {
            if (s.stripWidth < c.length + 1e-3) until.stop = true;
        });
        ASSERT_EQ(final.placements.size(), std::size_t(c.copies)) << c.what;
        EXPECT_NEAR(final.stripWidth, c.length, 1e-3) << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(c.height, items, final), "") << c.what;
        EXPECT_EQ(FloatFault(items, final, c.height), "") << c.what;
    }
}

// Copies that touch where the search left them, on either side of a float
// binade (1024): rounded to the nearest float one pair overlaps by a step,
// rounded down the other does. The hand-back gives the copy involved the
// float on the other side instead, so nothing moves further than a step.
TEST(StripOptimizer, SettlingPutsTouchingCopiesOnTheFloatGridWithoutMoves)
{
    ItemInput bar;
    bar.points = { { 0, 0 }, { 10, 0 }, { 10, 1000 }, { 0, 1000 } };
    const std::vector<ItemInput> items { bar };
    const double u = std::ldexp(1.0, -14); // the float step below 1024, half the one above
    Solution s;
    s.placements = { { 0, 0.0f, 1014 + 0.7 * u, 0.0 }, { 0, 0.0f, 1024 + 0.7 * u, 0.0 },
        { 0, 0.0f, 1014 + 1.3 * u, 1000.0 }, { 0, 0.0f, 1024 + 1.3 * u, 1000.0 } };
    const Solution exact = s;
    s.stripWidth = 1034;
    EXPECT_EQ(StripOpt::SettleLayout(2000.0f, items, 2 * u, s, NoDeadline), 0) << "no copy moved apart";
    EXPECT_EQ(StripOpt::LayoutFault(2000.0f, items, s), "");
    EXPECT_EQ(FloatFault(items, s, 2000.0f), "");
    for (std::size_t i = 0; i < s.placements.size(); ++i) {
        EXPECT_LE(std::fabs(s.placements[i].x - exact.placements[i].x), 2 * u) << i;
        EXPECT_EQ(s.placements[i].y, exact.placements[i].y) << i;
    }
}

// Parts whose outlines lie at 15,000 to 20,000 in a strip 20,000 high: a
// float's step there is about 0.002, so placements exact in double but
// rounded to float would overlap where parts touch. The float results
// themselves are feasible, checked with exact arithmetic: the points and
// placements are floats, their sums exact in double and on a 2^-24 grid.
TEST(StripOptimizer, FloatPlacementsStayApartAndInsideAtTwentyThousand)
{
    const std::vector<ItemInput> items = PartsNearTwentyThousand();
    const float height = 20000.0f;
    const Solution final = StripOpt::Optimise(height, items, Budget(1.5, 0.5, 2, 3), {});
    ASSERT_EQ(final.placements.size(), 16u);
    const double grid = std::ldexp(1.0, 24);
    std::vector<oracle::Ring> rings;
    for (const StripOpt::PlacedCopy& p : final.placements) {
        ASSERT_EQ(p.rotation, 0.0f);
        ASSERT_TRUE(IsFloat(p.x)) << p.x;
        ASSERT_TRUE(IsFloat(p.y)) << p.y;
        oracle::Ring ring;
        for (const auto& [x, y] : items[p.itemId].points) {
            const double px = double(x) + p.x, py = double(y) + p.y;
            EXPECT_GE(px, 0.0);
            EXPECT_LE(px, final.stripWidth);
            EXPECT_GE(py, 0.0);
            EXPECT_LE(py, double(height));
            ring.push_back({ std::llround(px * grid), std::llround(py * grid) });
        }
        if (oracle::Area(ring) < 0) std::reverse(ring.begin(), ring.end());
        rings.push_back(std::move(ring));
    }
    EXPECT_TRUE(IsFloat(final.stripWidth)) << final.stripWidth;
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            oracle::Rings out;
            oracle::Clip(0, { rings[i] }, { rings[j] }, 1, 1, out);
            double area = 0;
            for (const oracle::Ring& r : out)
                area += std::fabs(oracle::Area(r));
            EXPECT_EQ(area, 0.0) << i << " " << j;
        }
}

// The exact check itself: touching copies pass, a copy a float step over
// another or over the strip's edge does not, and settling mends both.
TEST(StripOptimizer, TheExactCheckTellsTouchingFromOverlapping)
{
    ItemInput square;
    square.points = { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } };
    const std::vector<ItemInput> items { square };
    const double step = std::ldexp(1.0, -14); // a float step at 1000
    struct Case
    {
        const char* what;
        double secondX;
        double secondY;
        bool feasible;
    } cases[] = {
        { "side by side, touching", 1000, 0, true },
        { "a step apart", 1000 + step, 0, true },
        { "a step over", 1000 - step, 0, false },
        { "over the top of the strip", 1000, 1000 + step, false },
        { "below the strip", 1000, -step, false },
    };
    for (const Case& c : cases) {
        Solution s;
        s.stripWidth = 2001;
        s.placements = { { 0, 0.0f, 0.0, 0.0 }, { 0, 0.0f, c.secondX, c.secondY } };
        EXPECT_EQ(StripOpt::LayoutFault(2000.0f, items, s).empty(), c.feasible) << c.what;
        // Settling mends what the check found.
        EXPECT_GE(StripOpt::SettleLayout(2000.0f, items, step, s, NoDeadline), 0)
            << c.what << ": mended without the columns";
        EXPECT_EQ(StripOpt::LayoutFault(2000.0f, items, s), "") << c.what;
        EXPECT_LT(s.stripWidth, 2000 + 4 * step) << c.what;
    }
}

// A copy over the one above it in a stack that reaches the strip's top
// steps down into the one below; that one, with room under it, gives way
// rather than the copy swinging back up, and the strip keeps its length
// (the copy swinging between the two until the moves give up put it in a
// column of its own, 5 long).
TEST(StripOptimizer, SettlingPassesAPushDownAStack)
{
    const auto box = [](std::uint64_t id, float w, float h) {
        ItemInput item;
        item.id = id;
        item.points = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
        return item;
    };
    const std::vector<ItemInput> items { box(0, 3, 1), box(1, 2, 1), box(2, 3, 1.75f) };
    Solution s;
    s.placements = { { 0, 0.0f, 0.0, 0.375 }, { 1, 0.0f, 0.5, 1.375 }, { 2, 0.0f, 0.0, 2.25 } };
    s.stripWidth = 3;
    ASSERT_NE(StripOpt::LayoutFault(4.0f, items, s), "");
    EXPECT_GE(StripOpt::SettleLayout(4.0f, items, std::ldexp(1.0, -20), s, NoDeadline), 0);
    EXPECT_EQ(StripOpt::LayoutFault(4.0f, items, s), "");
    EXPECT_EQ(s.stripWidth, 3.0);
    EXPECT_NEAR(s.placements[0].y, 0.25, 1e-4) << "the bottom copy gave way";
    EXPECT_NEAR(s.placements[1].y, 1.25, 1e-4);
    EXPECT_EQ(s.placements[1].x, 0.5);
    EXPECT_EQ(s.placements[2].y, 2.25);
}

// A block a little off its place in a cup just as wide overlaps one side,
// or a side and the bottom (a sliver in an L): only the place touching both
// sides is clear, and the block goes back to it rather than out of the cup
// to the strip's end (16 long).
TEST(StripOptimizer, SettlingPutsABlockBackIntoACupJustAsWide)
{
    ItemInput cup, block;
    cup.points = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 8, 10 }, { 8, 2 }, { 2, 2 }, { 2, 10 }, { 0, 10 } };
    block.id = 1;
    block.points = { { 0, 0 }, { 6, 0 }, { 6, 6 }, { 0, 6 } };
    const std::vector<ItemInput> items { cup, block };
    const double offs[][2]
        = { { 0.0002, 0 }, { -0.0002, 0 }, { 0.00013, 0 }, { 0.0002, -0.0002 }, { -0.0001, -0.0003 } };
    for (const auto& [dx, dy] : offs) {
        Solution s;
        s.placements = { { 0, 0.0f, 0.0, 0.0 }, { 1, 0.0f, 2.0 + dx, 2.0 + dy } };
        s.stripWidth = 10;
        const std::string off = std::to_string(dx) + ", " + std::to_string(dy);
        ASSERT_NE(StripOpt::LayoutFault(10.0f, items, s), "") << off;
        EXPECT_GE(StripOpt::SettleLayout(10.0f, items, std::ldexp(1.0, -19), s, NoDeadline), 0) << off;
        EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), "") << off;
        EXPECT_EQ(s.stripWidth, 10.0) << off;
        EXPECT_EQ(s.placements[0].x, 0.0) << off;
        EXPECT_NEAR(s.placements[1].x, 2.0, 1e-6) << off;
        EXPECT_NEAR(s.placements[1].y, 2.0, 1e-6) << off;
    }
}

// The hand-back keeps the shortest clear strip of what the moves leave and
// what the pushes leave. Moves that cannot settle a layout (a pile of copies
// in a strip just their height, each move shoving the next copy along the
// row) leave the row of triangles, which fit into one another, as it is and
// put only the pile behind it, not every copy in columns of its box. A small
// square over the corner of a bar steps up out of it, where pushing the bar
// right past the square would lengthen the strip by 1.5. A bar over a post
// (neither can step clear within the shared region's size) moves right past
// the shared region twice, to 12.5, where pushing the post past the bar ends
// at 12.
TEST(StripOptimizer, SettlingKeepsTheShorterOfTheMovesAndThePushes)
{
    const auto box = [](std::uint64_t id, float w, float h) {
        ItemInput item;
        item.id = id;
        item.points = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
        return item;
    };
    const auto layout = [](std::vector<StripOpt::PlacedCopy> placements, double width) {
        Solution s;
        s.placements = std::move(placements);
        s.stripWidth = width;
        return s;
    };
    ItemInput up, down;
    up.points = { { 0, 0 }, { 10, 0 }, { 5, 10 } };
    down.id = 1;
    down.points = { { 5, 0 }, { 10, 10 }, { 0, 10 } };
    Solution row;
    for (int k = 0; k < 20; ++k) {
        row.placements.push_back({ 0, 0.0f, 10.0 * k, 0.0 });
        row.placements.push_back({ 1, 0.0f, 5.0 + 10.0 * k, 0.0 }); // between two pointing up
    }
    for (int k = 0; k < 6; ++k)
        row.placements.push_back({ 0, 0.0f, 0.0, 0.0 });
    row.stripWidth = 205;
    struct Case
    {
        const char* what;
        std::vector<ItemInput> items;
        Solution layout;
        double width; // of the shorter clear strip
        double within;
        double longer; // of the other one (for the row: every copy in columns)
        std::vector<std::array<double, 2>> at; // where the copies end, when pinned
    } cases[] = {
        { "the row kept, the pile behind it", { up, down }, row, 205 + 6 * 10, 1, 40 * 10 + 6 * 10, {} },
        { "the square steps up, the bar stays", { box(0, 2, 2), box(1, 10, 8) },
            layout({ { 0, 0.0f, 0.0, 7.5 }, { 1, 0.0f, 0.5, 0.0 } }, 10.5), 10.5, 1e-3, 12,
            { { 0, 8 }, { 0.5, 0 } } },
        { "the post pushed past the bar", { box(0, 4, 2), box(1, 2, 7) },
            layout({ { 0, 0.0f, 6.0, 4.0 }, { 1, 0.0f, 6.5, 0.0 } }, 10), 12, 1e-3, 12.5,
            { { 6, 4 }, { 10, 0 } } },
    };
    const double step = std::ldexp(1.0, -15); // a float step between 256 and 512
    for (Case& c : cases) {
        Solution& s = c.layout;
        const float height = 10.0f;
        EXPECT_GE(StripOpt::SettleLayout(height, c.items, step, s, NoDeadline), 0)
            << c.what << ": not every copy in columns";
        EXPECT_EQ(StripOpt::LayoutFault(height, c.items, s), "") << c.what;
        // The row's copies may also settle in place: its width is a bound.
        if (c.at.empty())
            EXPECT_LE(s.stripWidth, c.width + c.within) << c.what;
        else
            EXPECT_NEAR(s.stripWidth, c.width, c.within) << c.what;
        EXPECT_LT(s.stripWidth, c.longer) << c.what;
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            EXPECT_NEAR(s.placements[i].x, c.at[i][0], 1e-3) << c.what << ": copy " << i;
            EXPECT_NEAR(s.placements[i].y, c.at[i][1], 1e-3) << c.what << ": copy " << i;
        }
    }
}

// Pieces of a cut list whose heights add up to the strip's, as Pack Wise
// hands them over on a 48 in sheet (drawn, from their own corners, their
// floats known to where the sheet's lie): their floats add up to a float
// step or half of one over the strip, and they stack, the top one at most
// its tolerance out of the strip, rather than each standing alone.
TEST(StripOptimizer, PiecesWhoseHeightsAddUpToTheStripsStack)
{
    const auto drawn = [](double inches) { return 2.0f * (float(inches * 25.4) / 2.0f); };
    const float height = drawn(48), width = drawn(39.25);
    struct Case
    {
        const char* what;
        std::vector<double> inches;
    } cases[] = {
        { "36.5 and 11.5 in", { 36.5, 11.5 } },
        { "21.875 and 26.125 in", { 21.875, 26.125 } },
        { "four of 12 in", { 12, 12, 12, 12 } },
    };
    for (const Case& c : cases) {
        std::vector<ItemInput> items;
        for (const double h : c.inches) {
            ItemInput item;
            item.id = items.size();
            item.hasRotations = true;
            item.rotations = { 0 };
            item.points = { { 0, 0 }, { width, 0 }, { width, drawn(h) }, { 0, drawn(h) } };
            item.drawnReach = height;
            items.push_back(std::move(item));
        }
        StripOpt::Settings settings = Budget(40, 10, 2, 5);
        Until until(settings);
        const Solution final = StripOpt::Optimise(height, items, settings, [&](const Solution& s, Phase) {
            if (s.stripWidth < width + 1e-3) until.stop = true;
        });
        ASSERT_EQ(final.placements.size(), items.size()) << c.what;
        EXPECT_LT(final.stripWidth, width + 1e-3) << c.what << ": one column";
        EXPECT_EQ(StripOpt::LayoutFault(height, items, final), "") << c.what;
        for (const StripOpt::PlacedCopy& p : final.placements) {
            const double top = p.y + double(items[p.itemId].points[2][1]);
            EXPECT_GE(p.y, -StripOpt::HeightToleranceAt(height)) << c.what;
            EXPECT_LE(top, double(height) + StripOpt::HeightToleranceAt(height)) << c.what;
        }
    }
}
