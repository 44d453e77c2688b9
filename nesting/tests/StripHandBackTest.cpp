// The strip optimiser's hand-back as the caller receives it: placements and
// width on the float grid, and the final check run on exactly those values.
// The suite also builds these cases against the hand-back compiled at the
// release build's optimisation (nesting_release_tests), where GCC 12 once
// dropped the rounding to float that the -O1 build keeps.

#include "nesting/StripHandBack.h"
#include "core/FloatRounding.h"
#include "nesting/PlacedOutline.h"
#include "nesting/StripNester.h"
#include "nesting/StripOptimizer.h"

#include "NestingTestShapes.h"
#include "PartsNearTwentyThousand.h"
#include "StripLayoutCases.h"
#include "geometry/tests/ClipperOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using StripOpt::ItemInput;
using StripOpt::PlacedCopy;
using StripOpt::Solution;

// What settling decides, however slow the machine: no deadline.
constexpr std::int64_t NoDeadline = std::numeric_limits<std::int64_t>::max();

std::string Exact(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string At(const PlacedCopy& p)
{
    return "(" + Exact(p.x) + ", " + Exact(p.y) + ")";
}

ItemInput Square(float side, float at = 0)
{
    ItemInput item;
    item.points = { { at, at }, { at + side, at }, { at + side, at + side }, { at, at + side } };
    return item;
}

// Unit squares that touch where the search left them. The float literals
// are converted to double by the compiler, exactly: the expected values do
// not go through the rounding under test. Where the nearest floats would put
// one square a step over the other, one of them takes a float a step or two
// further off instead.
TEST(StripHandBack, SettlingHandsBackTheNearestFloats)
{
    struct Case
    {
        const char* what;
        std::vector<PlacedCopy> placements;
        std::vector<std::array<float, 2>> nearest;
        double within; // of the nearest floats
    } cases[] = {
        { "side by side at 0.1 and 1.1", { { 0, 0.0f, 0.1, 0.0 }, { 0, 0.0f, 1.1, 0.0 } },
            { { 0.1f, 0.0f }, { 1.1f, 0.0f } }, 0 },
        { "stacked at 0.1 and 1.1, 0.7 along", { { 0, 0.0f, 0.7, 0.1 }, { 0, 0.0f, 0.7, 1.1 } },
            { { 0.7f, 0.1f }, { 0.7f, 1.1f } }, 0 },
        { "side by side at 0.3 and 1.3, where the nearest floats overlap",
            { { 0, 0.0f, 0.3, 0.0 }, { 0, 0.0f, 1.3, 0.0 } }, { { 0.3f, 0.0f }, { 1.3f, 0.0f } },
            3 * std::ldexp(1.0, -23) },
    };
    const std::vector<ItemInput> items { Square(1) };
    for (const Case& c : cases) {
        Solution s;
        s.placements = c.placements;
        s.stripWidth = 3;
        EXPECT_EQ(StripOpt::SettleLayout(10.0f, items, std::ldexp(1.0, -21), s, NoDeadline), 0)
            << c.what << ": no moves";
        ASSERT_EQ(s.placements.size(), c.nearest.size()) << c.what;
        for (std::size_t i = 0; i < c.nearest.size(); ++i) {
            const PlacedCopy& p = s.placements[i];
            EXPECT_TRUE(IsFloat(p.x) && IsFloat(p.y)) << c.what << ": copy " << i << " at " << At(p);
            if (c.within == 0) {
                // As text to 17 digits, which tells every double apart.
                EXPECT_EQ(Exact(p.x), Exact(c.nearest[i][0])) << c.what << ": copy " << i;
                EXPECT_EQ(Exact(p.y), Exact(c.nearest[i][1])) << c.what << ": copy " << i;
            } else {
                EXPECT_NEAR(p.x, double(c.nearest[i][0]), c.within) << c.what << ": copy " << i;
                EXPECT_NEAR(p.y, double(c.nearest[i][1]), c.within) << c.what << ": copy " << i;
            }
        }
        EXPECT_TRUE(IsFloat(s.stripWidth)) << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), "") << c.what;
    }
}

// The check refuses what the interface could not hand back as checked: a
// placement or a width that is no float, even where the layout itself is
// clear.
TEST(StripHandBack, TheCheckRefusesValuesOffTheFloatGrid)
{
    const std::vector<ItemInput> items { Square(1) };
    struct Case
    {
        const char* what;
        double x;
        double y;
        double width;
        std::string fault;
    } cases[] = {
        { "on the grid", double(1.1f), double(0.1f), 3, "" },
        { "x off the grid", 1.1, 0, 3, "copy 1 lies off the float grid" },
        { "y off the grid", 1.5, 0.1, 3, "copy 1 lies off the float grid" },
        { "width off the grid", 1.5, 0, 3.1, "the strip width lies off the float grid" },
    };
    for (const Case& c : cases) {
        Solution s;
        s.placements = { { 0, 0.0f, 0.0, 0.0 }, { 0, 0.0f, c.x, c.y } };
        s.stripWidth = c.width;
        EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), c.fault) << c.what;
    }
}

// A whole run whose search places the copies at tenths of a millimetre
// (outlines drawn at 0.1 from their origin): every layout reported and the
// final one come back on the float grid, and the final one passes the check.
TEST(StripHandBack, ARunHandsBackFloatsThatPassTheCheck)
{
    ItemInput square = Square(1, 0.1f);
    square.demand = 3;
    square.hasRotations = true;
    square.rotations = { 0 };
    const std::vector<ItemInput> items { square };
    StripOpt::Settings settings;
    settings.exploreNs = 200'000'000;
    settings.compressNs = 100'000'000;
    settings.threads = 1;
    settings.seed = 7;
    std::vector<std::string> offGrid;
    const Solution final = StripOpt::Optimise(2.5f, items, settings, [&](const Solution& s, StripOpt::Phase) {
        for (const PlacedCopy& p : s.placements)
            if (!IsFloat(p.x) || !IsFloat(p.y)) offGrid.push_back(At(p));
    });
    EXPECT_TRUE(offGrid.empty()) << offGrid.size() << " reported placements off the grid, e.g. "
                                 << offGrid[0];
    ASSERT_EQ(final.placements.size(), 3u);
    for (const PlacedCopy& p : final.placements)
        EXPECT_TRUE(IsFloat(p.x) && IsFloat(p.y)) << At(p);
    EXPECT_EQ(StripOpt::LayoutFault(2.5f, items, final), "");
}

// Empty when no two copies of the layout share any area and every copy lies
// inside the strip (above and below by no more than the slack the
// interface allows a copy of its item, HeightSlack, or for one placed
// tolerant its tolerance), both decided exactly on the values handed back.
// The outlines are mapped as the caller maps them (a quarter turn about
// their origin, then the translation: sums of floats, exact in double), put
// on the coarsest power-of-two grid that holds every coordinate as an
// integer, and intersected pairwise by the reference clipper; a piece of
// its result with three points off one line is shared area. No other
// tolerance anywhere.
std::string SharedAreaFault(const std::vector<ItemInput>& items, const Solution& s, float height)
{
    std::vector<std::vector<std::array<double, 2>>> mapped;
    double reach = 0;
    for (const PlacedCopy& p : s.placements) {
        if (!IsFloat(p.x) || !IsFloat(p.y)) return "a placement is no float";
        const int quarter = int(p.rotation) / 90;
        if (p.rotation != float(90 * quarter) || quarter < 0 || quarter > 3)
            return "a copy turned off a quarter";
        std::vector<std::array<double, 2>> outline;
        const ItemInput& item = items[p.itemId];
        const double slack
            = p.tolerant ? StripOpt::HeightToleranceAt(item.drawnReach) : StripOpt::HeightSlack(item);
        for (const auto& [px, py] : item.points) {
            const double x = double(px), y = double(py);
            const double tx[4] = { x, -y, -x, y }, ty[4] = { y, x, -y, -x };
            const double ax = tx[quarter] + p.x, ay = ty[quarter] + p.y;
            if (ax < 0 || ax > s.stripWidth || ay < -slack || ay > double(height) + slack)
                return "a copy of item " + std::to_string(p.itemId) + " leaves the strip at " + Exact(ax)
                    + ", " + Exact(ay);
            reach = std::max({ reach, std::fabs(ax), std::fabs(ay) });
            outline.push_back({ ax, ay });
        }
        mapped.push_back(std::move(outline));
    }
    // The reference clipper takes coordinates up to 2^62; the exact area
    // test below needs their differences in 64 bits.
    int scale = 0;
    const auto onGrid = [&](int k) {
        for (const auto& outline : mapped)
            for (const auto& [x, y] : outline)
                if (std::ldexp(x, k) != std::floor(std::ldexp(x, k))
                    || std::ldexp(y, k) != std::floor(std::ldexp(y, k)))
                    return false;
        return true;
    };
    while (!onGrid(scale))
        if (std::ldexp(reach, ++scale) > std::ldexp(1.0, 60)) return "coordinates finer than the exact grid";
    std::vector<oracle::Ring> rings;
    for (const auto& outline : mapped) {
        oracle::Ring ring;
        for (const auto& [x, y] : outline)
            ring.push_back({ std::int64_t(std::ldexp(x, scale)), std::int64_t(std::ldexp(y, scale)) });
        if (oracle::Area(ring) < 0) std::reverse(ring.begin(), ring.end());
        rings.push_back(std::move(ring));
    }
    const auto flat = [](const oracle::Ring& r) {
        for (std::size_t k = 2; k < r.size(); ++k) {
            const __int128 cross = __int128(r[1].x - r[0].x) * (r[k].y - r[0].y)
                - __int128(r[1].y - r[0].y) * (r[k].x - r[0].x);
            if (cross != 0) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            oracle::Rings out;
            oracle::Clip(0, { rings[i] }, { rings[j] }, 1, 1, out);
            for (const oracle::Ring& r : out)
                if (!flat(r))
                    return "copies " + std::to_string(i) + " and " + std::to_string(j) + " share area";
        }
    return {};
}

// A coordinate no placement of the caller's holds: a float step taken at 0,
// far below what the sums with the outline's own floats keep.
std::string DenormalFault(const Solution& s)
{
    for (std::size_t i = 0; i < s.placements.size(); ++i)
        for (const double v : { s.placements[i].x, s.placements[i].y })
            if (std::fpclassify(v) == FP_SUBNORMAL || std::fpclassify(float(v)) == FP_SUBNORMAL)
                return "copy " + std::to_string(i) + " at " + At(s.placements[i]);
    return {};
}

// The search's budgets; settling has none, so that what it hands back is
// what it decides, however busy the machine.
StripOpt::Settings Budget(double exploreS, double compressS, std::uint64_t seed)
{
    StripOpt::Settings s;
    s.exploreNs = std::int64_t(exploreS * 1e9);
    s.compressNs = std::int64_t(compressS * 1e9);
    s.threads = 2;
    s.seed = seed;
    s.settleNs = NoDeadline;
    return s;
}

// Boxes, Ls and triangles 118 to 197 mm with tenths of a millimetre, drawn
// where a design has them, each turned by quarters.
std::vector<ItemInput> PartsOfAFewHundredMillimetres()
{
    std::vector<ItemInput> items;
    const float sizes[][2] = { { 118.3f, 197.0f }, { 152.7f, 121.9f }, { 197.0f, 160.1f }, { 133.9f, 176.4f },
        { 181.2f, 118.0f }, { 160.6f, 143.3f } };
    for (std::uint64_t k = 0; k < 6; ++k) {
        ItemInput item;
        item.id = k;
        item.demand = 3;
        item.hasRotations = true;
        item.rotations = { 0, 90, 180, 270 };
        const float x = 37.1f + 211.3f * float(k), y = 512.9f, w = sizes[k][0], h = sizes[k][1];
        if (k % 3 == 0)
            item.points = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
        else if (k % 3 == 1)
            item.points = { { x, y }, { x + w, y }, { x + w, y + h / 3 }, { x + w / 3, y + h / 3 },
                { x + w / 3, y + h }, { x, y + h } };
        else
            item.points = { { x, y }, { x + w, y }, { x, y + h } };
        items.push_back(std::move(item));
    }
    return items;
}

// The items Pack Wise's nester makes of path shapes with a clearance: their
// outlines offset with rounded corners, every quarter turn allowed.
std::vector<ItemInput> PackWisePathShapes(float sheet)
{
    using namespace testshapes;
    PreferencesScope scope;
    scope.preferences.DockPadding = 6;
    scope.preferences.DockQuickNestLockRotation = false;
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> shapes;
    for (int k = 0; k < 6; ++k) {
        const float x = 40.0f + 317.7f * float(k), y = 25.3f, w = 190.5f + 37.3f * float(k),
                    h = 410.2f - 41.9f * float(k);
        owned.push_back(Rect(x, y, x + w, y + h));
        owned.push_back(Polyline({ { x, y + 600 }, { x + w, y + 600 }, { x + w / 2, y + 600 + h } }, true));
        owned.push_back(
            Polyline({ { x, y + 1200 }, { x + w, y + 1200 }, { x + w, y + 1200 + h / 4 },
                         { x + w / 4, y + 1200 + h / 4 }, { x + w / 4, y + 1200 + h }, { x, y + 1200 + h } },
                true));
    }
    for (const auto& shape : owned)
        shapes.append(shape.get());
    const StripNester nester(scope.preferences, sheet, shapes, 90);
    std::vector<ItemInput> items;
    for (const StripNestItem& in : nester.Items()) {
        ItemInput item;
        item.id = in.id;
        item.demand = in.demand;
        item.hasRotations = true;
        item.rotations.assign(in.rotations, in.rotations + in.rotation_count);
        for (std::uint32_t i = 0; i < in.point_count; ++i)
            item.points.push_back({ in.points[2 * i], in.points[2 * i + 1] });
        item.drawnReach = in.drawn_reach;
        items.push_back(std::move(item));
    }
    return items;
}

// Whole runs at three reaches, where the float step is far coarser than the
// search's outlines and where it is finer: copies that touch come back
// touching or apart, never sharing the least area, inside the strip, for
// every seed.
TEST(StripHandBack, RunsHandBackCopiesThatShareNoAreaAtAnyReach)
{
    struct Case
    {
        const char* what;
        float height;
        std::function<std::vector<ItemInput>()> items;
        std::size_t copies;
    } cases[] = {
        { "parts at 15,000 to 20,000 in a strip of 20,000", 20000.0f, PartsNearTwentyThousand, 16 },
        { "parts of 118 to 197 mm in a 787 mm strip", 787.0f, PartsOfAFewHundredMillimetres, 18 },
        { "Pack Wise's path shapes on a 2000 mm sheet", 2000.0f, [] { return PackWisePathShapes(2000.0f); },
            18 },
    };
    for (const Case& c : cases) {
        const std::vector<ItemInput> items = c.items();
        for (const std::uint64_t seed : { 3, 11, 29 }) {
            const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            const Solution final = StripOpt::Optimise(c.height, items, Budget(1.0, 0.3, seed), {});
            ASSERT_EQ(final.placements.size(), c.copies) << what;
            EXPECT_TRUE(IsFloat(final.stripWidth)) << what;
            EXPECT_EQ(SharedAreaFault(items, final, c.height), "") << what;
            EXPECT_EQ(DenormalFault(final), "") << what;
        }
    }
}

// The check refuses any shared area: a sliver a float step thin along a
// short side, whose area is far below the outlines' perimeter in grid units,
// and a corner a step into another copy's side. Settling parts them by a
// step or two; copies that touch exactly pass as they are.
TEST(StripHandBack, TheCheckRefusesAnySharedAreaAndSettlingPartsItByFloatSteps)
{
    const auto box = [](float x, float y, float w, float h) {
        ItemInput item;
        item.points = { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
        return item;
    };
    // 3500 x 5000 at 15,250: a float step at its placement 11,750 is 2^-10.
    const ItemInput tall = box(15250, 15000, 3500, 5000);
    const double far = std::ldexp(1.0, -10);
    // 197 x 118.5 at the origin: a float step at 197 is 2^-16.
    const ItemInput flat = box(0, 0, 197, 118.5f);
    const double near = std::ldexp(1.0, -16);
    struct Case
    {
        const char* what;
        ItemInput item;
        float height;
        std::vector<PlacedCopy> placements;
        double step; // the float step of the placements
        bool feasible;
    } cases[] = {
        { "a step over along 2000 of 5000 at 20,000", tall, 20000,
            { { 0, 0.0f, -15250, -15000 }, { 0, 0.0f, -11750 - far, -12000 } }, far, false },
        { "side by side along 2000 at 20,000", tall, 20000,
            { { 0, 0.0f, -15250, -15000 }, { 0, 0.0f, -11750, -12000 } }, far, true },
        { "a corner a step into a side", flat, 787,
            { { 0, 0.0f, 0, 0 }, { 0, 0.0f, 197 - near, 118.5 - 2 * near } }, near, false },
        { "turned a quarter, touching", flat, 787, { { 0, 0.0f, 0, 0 }, { 0, 90.0f, 118.5 + 197, 0 } }, near,
            true },
    };
    for (const Case& c : cases) {
        const std::vector<ItemInput> items { c.item };
        Solution s;
        s.placements = c.placements;
        s.stripWidth = 1e4;
        EXPECT_EQ(StripOpt::LayoutFault(c.height, items, s).empty(), c.feasible) << c.what;
        EXPECT_EQ(SharedAreaFault(items, s, c.height).empty(), c.feasible) << c.what << ": the oracle agrees";
        EXPECT_GE(StripOpt::SettleLayout(c.height, items, c.step, s, NoDeadline), 0) << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(c.height, items, s), "") << c.what;
        EXPECT_EQ(SharedAreaFault(items, s, c.height), "") << c.what;
        for (std::size_t i = 0; i < s.placements.size(); ++i) {
            EXPECT_LE(std::fabs(s.placements[i].x - c.placements[i].x), 2 * c.step)
                << c.what << ": copy " << i;
            EXPECT_LE(std::fabs(s.placements[i].y - c.placements[i].y), 2 * c.step)
                << c.what << ": copy " << i;
        }
    }
}

// The float step at the far edge of a layout of the items, as the optimiser
// takes it: where the outlines reach, plus a strip at half their density.
double FarStep(float height, const std::vector<ItemInput>& items)
{
    double reach = 0, area = 0, widest = 0;
    for (const ItemInput& item : items) {
        double lo = 1e30, hi = -1e30, twice = 0;
        for (std::size_t k = 0, n = item.points.size(); k < n; ++k) {
            const auto& p = item.points[k];
            const auto& q = item.points[(k + 1) % n];
            reach = std::max({ reach, std::fabs(double(p[0])), std::fabs(double(p[1])) });
            lo = std::min(lo, double(p[0])), hi = std::max(hi, double(p[0]));
            twice += double(p[0]) * q[1] - double(q[0]) * p[1];
        }
        widest = std::max(widest, hi - lo);
        area += std::fabs(twice) / 2 * double(item.demand);
    }
    const float far = float(reach + std::max(double(height), 2 * area / double(height) + widest));
    return double(std::nextafter(far, 1e30f)) - double(far);
}

// Every copy moved by up to two float steps each way on each axis, as the
// seed draws them.
Solution Shaken(Solution s, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto shake = [&](double v) {
        float f = float(v);
        for (int k = int(random() % 5) - 2; k != 0; k += k > 0 ? -1 : 1)
            f = std::nextafter(f, k > 0 ? 1e30f : -1e30f);
        return double(f);
    };
    for (PlacedCopy& p : s.placements) {
        p.x = shake(p.x);
        p.y = shake(p.y);
    }
    return s;
}

// Copies a denormal off 0 (where a float step taken at 0 puts them) come
// back at 0: the sums of such a placement with the outline's floats drop
// it, so the check would pass a placement other than the one handed back.
TEST(StripHandBack, CopiesADenormalOffZeroComeBackAtZero)
{
    const std::vector<ItemInput> items { Square(1) };
    const double tiny = double(std::numeric_limits<float>::denorm_min());
    Solution s;
    s.placements = { { 0, 0.0f, tiny, 0.0 }, { 0, 0.0f, 1.0, 3 * tiny }, { 0, 0.0f, 2.0, 0.0 } };
    s.stripWidth = 3;
    EXPECT_GE(StripOpt::SettleLayout(10.0f, items, std::ldexp(1.0, -21), s, NoDeadline), 0);
    EXPECT_EQ(DenormalFault(s), "");
    EXPECT_EQ(s.placements[0].x, 0.0);
    EXPECT_EQ(s.placements[1].y, 0.0);
    EXPECT_EQ(StripOpt::LayoutFault(10.0f, items, s), "");
}

// The search's layouts as they reach the hand-back: the jigsaw board with
// its dovetails a little off their sockets (interlocked, no copy can move
// on its own), and finished layouts of two published instances with every
// copy a float step or two off, as rounding leaves copies in rows and
// stacks that touch. Settled, each comes back sharing no area, on the float
// grid without denormals, and no more than 0.1 % longer: pushing copies
// right past their neighbours or standing them in columns made the board
// 834 long and shirts up to 86.
TEST(StripHandBack, SettlingTheSearchsLayoutsKeepsTheirLength)
{
    struct Case
    {
        const char* what;
        striplayouts::Case layout;
        std::uint32_t shake; // 0: as it is
    } cases[] = {
        { "the jigsaw board as the search packed it", striplayouts::JigsawSearchBest(), 0 },
        { "the jigsaw board as another search packed it", striplayouts::JigsawSearchBestHalfSteps(), 0 },
        { "shirts, shaken by seed 1", striplayouts::ShirtsFinished(), 1 },
        { "shirts, shaken by seed 2", striplayouts::ShirtsFinished(), 2 },
        { "shirts, shaken by seed 18", striplayouts::ShirtsFinished(), 18 },
        { "fu, shaken by seed 1", striplayouts::FuFinished(), 1 },
        { "fu, shaken by seed 2", striplayouts::FuFinished(), 2 },
    };
    for (const Case& c : cases) {
        const float height = c.layout.height;
        const std::vector<ItemInput>& items = c.layout.items;
        if (c.shake) {
            ASSERT_EQ(SharedAreaFault(items, c.layout.layout, height), "") << c.what << ": finished";
        }
        Solution s = c.shake ? Shaken(c.layout.layout, c.shake) : c.layout.layout;
        const double before = c.layout.layout.stripWidth;
        EXPECT_GE(StripOpt::SettleLayout(height, items, FarStep(height, items), s, NoDeadline), 0) << c.what;
        EXPECT_EQ(SharedAreaFault(items, s, height), "") << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(height, items, s), "") << c.what;
        EXPECT_LE(s.stripWidth, before * 1.001) << c.what;
        EXPECT_EQ(DenormalFault(s), "") << c.what;
    }
}

// Whole runs on the jigsaw board (a layout of density 1 exists): every
// layout reported and the final one share no area and hold no denormal,
// none is longer than the one before, and the final one is as dense as the
// search's best to 0.1 point (the pushes past neighbours handed back 49 to
// 69 % of what the search packed at 83 to 88 %).
TEST(StripHandBack, RunsHandBackWhatTheSearchPacked)
{
    const striplayouts::Case board = striplayouts::JigsawSearchBest();
    for (const std::uint64_t seed : { 3, 8 }) {
        std::vector<std::pair<Solution, StripOpt::Phase>> reports;
        StripOpt::PhaseTimes times;
        const Solution final = StripOpt::Optimise(
            board.height, board.items, Budget(1.5, 0.5, seed),
            [&](const Solution& s, StripOpt::Phase phase) { reports.emplace_back(s, phase); }, &times);
        const std::string what = "seed " + std::to_string(seed);
        ASSERT_FALSE(reports.empty()) << what;
        EXPECT_EQ(reports.back().second, StripOpt::Final) << what;
        double last = 1e30;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const auto& [s, phase] = reports[i];
            EXPECT_EQ(SharedAreaFault(board.items, s, board.height), "") << what << ", report " << i;
            EXPECT_EQ(DenormalFault(s), "") << what << ", report " << i;
            if (phase == StripOpt::ExploreInfeasible) continue;
            EXPECT_LE(s.stripWidth, last) << what << ", report " << i << " phase " << phase;
            last = s.stripWidth;
        }
        EXPECT_EQ(final.stripWidth, reports.back().first.stripWidth) << what;
        EXPECT_GE(final.density, times.searchDensity - 0.001) << what;
    }
}

// The item with its outline scaled, each point rounded to float.
ItemInput Scaled(ItemInput item, double by)
{
    for (auto& [x, y] : item.points)
        x = float(double(x) * by), y = float(double(y) * by);
    return item;
}

// Parts whose sizes are no binary fractions: a board of four dovetailed
// pieces drawn in millimetres and given in inches, and eight rectangles cut
// from a board 5 by 4 at hundredths. The search's outlines, rounded to its
// units, lie a fraction of a unit off the floats, where its fits and the
// strip's walls are exact only to its tolerance: the dovetails it packed
// into their sockets do not go in at all as floats, and stacks it packed
// the strip's height overlapped, so that the hand-back gave 47 % of a board
// packed at 100 %, and 72 % of the rectangles. Whole runs hand back what
// the search packed, to half a point, exact on the floats.
TEST(StripHandBack, RunsHandBackWhatTheSearchPackedOfNonBinarySizes)
{
    const char* sides[] = { "FTTF", "FFSS", "SSFF", "TFFT" };
    std::vector<ItemInput> board;
    for (std::uint64_t k = 0; k < 4; ++k)
        board.push_back(Scaled(striplayouts::JigsawPiece(k, sides[k]), 1 / 25.4));
    const float cuts[][2] = { { 1.27f, 2.56f }, { 1.27f, 1.44f }, { 1.77f, 1.61f }, { 1.96f, 1.61f },
        { 1.96f, 1.28f }, { 1.96f, 1.11f }, { 1.77f, 1.34f }, { 1.77f, 1.05f } };
    std::vector<ItemInput> rectangles;
    for (std::uint64_t k = 0; k < 8; ++k) {
        ItemInput item;
        item.id = k;
        item.hasRotations = true;
        item.rotations = { 0, 90 };
        const float w = cuts[k][0], h = cuts[k][1];
        item.points = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
        rectangles.push_back(std::move(item));
    }
    struct Case
    {
        const char* what;
        float height;
        const std::vector<ItemInput>& items;
    } cases[] = {
        { "the board in inches", float(200 / 25.4), board },
        { "rectangles cut at hundredths", 4.0f, rectangles },
    };
    for (const Case& c : cases)
        for (const std::uint64_t seed : { 3, 8 }) {
            const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            StripOpt::PhaseTimes times;
            const Solution final = StripOpt::Optimise(c.height, c.items, Budget(1.0, 0.3, seed), {}, &times);
            ASSERT_EQ(final.placements.size(), c.items.size()) << what;
            EXPECT_EQ(SharedAreaFault(c.items, final, c.height), "") << what;
            EXPECT_GE(final.density, times.searchDensity - 0.005) << what;
        }
}

// Parts exactly as high as the strip, in sizes that are no binary fractions:
// the search sees such parts grown by a few of its units, and the strip's
// height rounded down to them, so that grown (or as the search rounded
// them, where the height's fraction of a unit is a half or more) they stood
// higher than the strip. A panel with no lower turn was refused as too
// large, and a part with one kept only the turn at which it lies flat (the
// strips 15 % dense, the 79.375 panels 26 %). Each comes back at a turn
// where it stands the strip's full height, as dense as the parts allow to
// a point, exact on the floats.
TEST(StripHandBack, PartsAsHighAsTheStripStandItsFullHeight)
{
    const auto parts = [](int copies, std::vector<std::array<float, 2>> points, std::vector<float> turns) {
        std::vector<ItemInput> items;
        for (int k = 0; k < copies; ++k) {
            ItemInput item;
            item.id = std::uint64_t(k);
            item.hasRotations = true;
            item.rotations = turns;
            item.points = points;
            items.push_back(std::move(item));
        }
        return items;
    };
    const auto box = [](float w, float h) {
        return std::vector<std::array<float, 2>> { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    };
    const float inches48 = 1219.2f, inches8 = 203.2f;
    struct Case
    {
        const char* what;
        float height;
        std::vector<ItemInput> items;
        double length; // every copy upright, side by side
    } cases[] = {
        { "a 48 in panel, rotation locked, in a 48 in strip", inches48,
            parts(1, box(inches48, inches48), { 0 }), 1219.2 },
        { "two 48 in square panels at quarter turns", inches48,
            parts(2, box(inches48, inches48), { 0, 90, 180, 270 }), 2438.4 },
        { "three 8 in square panels at quarter turns", inches8,
            parts(3, box(inches8, inches8), { 0, 90, 180, 270 }), 609.6 },
        { "six 2.54 x 100 strips at turns 0 and 90, in 100", 100.0f, parts(6, box(2.54f, 100), { 0, 90 }),
            15.24 },
        { "four 79.375 x 1219.2 panels at turns 0 and 90", inches48,
            parts(4, box(79.375f, inches48), { 0, 90 }), 317.5 },
        { "right triangles 48 in high that pair at turns 0 and 180", inches48,
            parts(4, { { 0, 0 }, { 300.1f, 0 }, { 0, inches48 } }, { 0, 180 }), 600.2 },
    };
    for (const Case& c : cases) {
        // The search stops once it is that dense; the time is only what a
        // busy machine may need to get there.
        StripOpt::Settings settings = Budget(240, 30, 4);
        std::atomic<bool> stop { false };
        settings.stop = &stop;
        StripOpt::PhaseTimes times;
        Solution final;
        try {
            final = StripOpt::Optimise(
                c.height, c.items, settings,
                [&](const Solution& s, StripOpt::Phase) {
                    if (s.stripWidth <= c.length / 0.99) stop = true;
                },
                &times);
        } catch (const StripOpt::StripError& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
            continue;
        }
        ASSERT_EQ(final.placements.size(), c.items.size()) << c.what;
        EXPECT_EQ(SharedAreaFault(c.items, final, c.height), "") << c.what;
        EXPECT_EQ(StripOpt::LayoutFault(c.height, c.items, final), "") << c.what;
        EXPECT_GE(final.density, 0.99) << c.what << ": " << final.stripWidth << " long";
        EXPECT_GE(final.density, times.searchDensity - 0.005) << c.what;
        EXPECT_EQ(std::count_if(final.placements.begin(), final.placements.end(),
                      [](const PlacedCopy& p) { return std::fmod(double(p.rotation), 180.0) != 0; }),
            0)
            << c.what << ": copies lying flat";
    }
}

// Parts as high as the strip to within HeightTolerance, their floats a hair
// higher or lower than the strip: a 48 in panel drawn with its foot at y
// 1000.3 (a float step higher than the strip there), a part higher than
// its strip by 0.00005, a 48 in square drawn at -45 degrees (at 45 its turned
// corners a hair off the strip's height), and a 48 in panel turned by -45
// degrees whose points were rounded far from the origin (higher at 45 by
// their rounding there, within the tolerance of where they were drawn). The run's own fit test and the
// run agree on each; those that fit stand the strip's full height, centred
// on it: out of it by at most half of what they stand higher, and a float
// step of where they lie for the centring. A part the tolerance and more
// higher is refused, and strips as high as the strip at their only turn
// pack as densely as they tile.
TEST(StripHandBack, PartsWithinTheToleranceOfTheStripsHeightStandCentredOnIt)
{
    const auto item
        = [](std::uint64_t id, std::vector<std::array<float, 2>> points, std::vector<float> turns) {
              ItemInput in;
              in.id = id;
              in.hasRotations = true;
              in.rotations = std::move(turns);
              in.points = std::move(points);
              return in;
          };
    const auto box = [](float x, float y, float w, float h) {
        return std::vector<std::array<float, 2>> { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
    };
    // The square's corners lie on its axes turned by -45 degrees.
    const float d = float(1219.2 / std::sqrt(2.0));
    const std::vector<std::array<float, 2>> diamond { { d, 0 }, { 0, d }, { -d, 0 }, { 0, -d } };
    // A 48 in panel turned by -45 degrees as a file gives it 11 km from the
    // origin, its points rounded there, handed over from its own corner: at
    // 45 it stands 0.0006 higher than the strip.
    ItemInput far = item(0, {}, { 0, 45, 90, 135, 180, 225, 270, 315 });
    {
        const double c = std::sqrt(0.5), h = 1219.2 / 2, w = 79.375 / 2;
        std::vector<std::array<float, 2>> drawn;
        for (const auto& [u, v] : { std::pair { -w, -h }, { w, -h }, { w, h }, { -w, h } })
            drawn.push_back({ float(-9000.3 + (u + v) * c), float(7000.7 + (v - u) * c) });
        float left = 1e30f, bottom = 1e30f;
        for (const auto& [x, y] : drawn) {
            left = std::min(left, x), bottom = std::min(bottom, y);
            far.drawnReach = std::max({ far.drawnReach, double(std::fabs(x)), double(std::fabs(y)) });
        }
        for (const auto& [x, y] : drawn)
            far.points.push_back({ x - left, y - bottom });
    }
    std::vector<ItemInput> strips;
    for (std::uint64_t k = 0; k < 6; ++k)
        strips.push_back(item(k, box(0, 0, 2.54f, 100), { 0 }));
    struct Case
    {
        const char* what;
        float height;
        std::vector<ItemInput> items;
        bool fits; // the first item; the others fit
        double density; // at least
        double length; // of the strip when every copy stands side by side; 0: the first layout serves
    } cases[] = {
        { "a 48 in panel drawn at y 1000.3, and a small part", 1219.2f,
            { item(0, { { 0, 1000.3f }, { 79.375f, 1000.3f }, { 79.375f, 2219.5f }, { 0, 2219.5f } }, { 0 }),
                item(1, box(200, 0, 100, 100), { 0 }) },
            true, 0, 0 },
        { "a part higher than the strip by 0.00005", 100.0f,
            { item(0, box(0, 0, 30, 100.00005f), { 0 }), item(1, box(50, 0, 20, 20), { 0 }) }, true, 0, 0 },
        { "a 48 in square drawn at -45 degrees, at steps of 45", 1219.2f,
            { item(0, diamond, { 0, 45, 90, 135, 180, 225, 270, 315 }) }, true, 0.999, 0 },
        { "a 48 in panel turned by -45 degrees, its points rounded 11 km out, at steps of 45", 1219.2f,
            { far }, true, 0.999, 0 },
        { "a part higher than the strip by 0.00025", 1219.2f, { item(0, box(0, 0, 30, 1219.20025f), { 0 }) },
            false, 0, 0 },
        { "six 2.54 x 100 strips, rotation locked, in 100", 100.0f, strips, true, 0.9999, 15.24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ItemInput& in : c.items) {
            const bool fits = std::any_of(in.rotations.begin(), in.rotations.end(),
                [&](float r) { return StripOpt::FitsStrip(in.points, r, c.height, in.drawnReach); });
            EXPECT_EQ(fits, c.fits || in.id > 0) << "item " << in.id;
        }
        StripOpt::Settings settings = Budget(10, 2, 5);
        std::atomic<bool> stop { false };
        settings.stop = &stop;
        Solution final;
        try {
            final = StripOpt::Optimise(
                c.height, c.items, settings,
                [&](const Solution& s, StripOpt::Phase) {
                    if (c.length == 0 || s.stripWidth <= c.length / c.density) stop = true;
                },
                nullptr);
        } catch (const StripOpt::StripError& e) {
            EXPECT_FALSE(c.fits) << e.what();
            EXPECT_NE(std::string(e.what()).find("strip-width is running away"), std::string::npos)
                << e.what();
            continue;
        }
        ASSERT_TRUE(c.fits) << "placed";
        ASSERT_EQ(final.placements.size(), c.items.size());
        EXPECT_EQ(StripOpt::LayoutFault(c.height, c.items, final), "");
        EXPECT_GE(final.density, c.density) << final.stripWidth << " long";
        for (const PlacedCopy& p : final.placements) {
            double cs = 1, sn = 0;
            StripOpt::Turn(p.rotation, cs, sn);
            double low = 1e30, high = -1e30;
            for (const auto& [x, y] : c.items[p.itemId].points) {
                low = std::min(low, double(x) * sn + double(y) * cs);
                high = std::max(high, double(x) * sn + double(y) * cs);
            }
            const double over = std::max(0.0, high - low - double(c.height));
            const double margin
                = over / 2 + double(std::nextafter(float(std::fabs(p.y)), 1e30f)) - std::fabs(p.y);
            EXPECT_GE(low + p.y, -margin) << "copy of item " << p.itemId << " at " << At(p);
            EXPECT_LE(high + p.y, double(c.height) + margin)
                << "copy of item " << p.itemId << " at " << At(p);
            EXPECT_LE(over, StripOpt::HeightToleranceAt(c.items[p.itemId].drawnReach))
                << "copy of item " << p.itemId;
            if (over > 0) {
                EXPECT_TRUE(p.tolerant) << "copy of item " << p.itemId;
            }
            if (c.items[p.itemId].rotations.size() > 1) {
                EXPECT_EQ(std::fmod(double(p.rotation), 90.0), 45.0) << "standing at " << p.rotation;
            }
        }
    }
}

// A clock the test turns: each look at it is a tick.
std::int64_t ticks = 0;

std::int64_t Tick()
{
    return ++ticks;
}

// Copies piled on one another, outlines of hundreds of points: small moves
// cannot part them, and what serves then (pushing copies past the others,
// taking copies out) costs by every pair of them. Whenever the deadline
// passes, from before the first check on to deep in the pushes, every stage
// gives up at its next look at the clock, and what comes back is a valid
// layout of every copy; one already past leaves the columns at once.
TEST(StripHandBack, SettlingAPileEndsByItsDeadline)
{
    ItemInput gear;
    for (int k = 0; k < 400; ++k) {
        const double a = 2 * M_PI * k / 400, r = k % 2 ? 9.5 : 10;
        gear.points.push_back({ float(10 + r * std::cos(a)), float(10 + r * std::sin(a)) });
    }
    const std::vector<ItemInput> items { gear };
    Solution pile;
    for (int k = 0; k < 60; ++k)
        pile.placements.push_back({ 0, 0.0f, 0.25 * (k % 4), 0.5 * (k % 3) });
    pile.stripWidth = 21;
    constexpr std::int64_t Start = 1000;
    for (const std::int64_t after : { -1, 1, 10, 100, 1000, 10000 }) {
        const std::string what = "the deadline " + std::to_string(after) + " looks in";
        Solution s = pile;
        ticks = Start;
        const int moves = StripOpt::SettleLayout(40.0f, items, std::ldexp(1.0, -16), s, Start + after, Tick);
        // The clock is looked at once more by each stage still running when
        // the deadline passes.
        EXPECT_LE(ticks - std::max(Start + after, Start), 16) << what;
        if (after < 0) {
            EXPECT_EQ(moves, -1) << what << ": the columns";
        }
        EXPECT_EQ(s.placements.size(), 60u) << what;
        EXPECT_EQ(StripOpt::LayoutFault(40.0f, items, s), "") << what;
    }
}

} // namespace
