// The strip-nesting C interface: input checks and their user texts, budgets
// and seeding, the ownership of texts and layouts, stopping, and layouts that
// stay inside the strip without overlaps.

#include "nesting/StripNest.h"
#include "nesting/StripNestInternals.h"
#include "nesting/StripOptimizer.h"

#include "ExactCoordinates.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string Prefix = "Pack Wise Unsuccessful: ";

// An instance built up by a test; the records point into its vectors.
struct Instance
{
    void Add(std::vector<float> points, std::vector<float> turns = { 0.0f })
    {
        outlines.push_back(std::move(points));
        rotations.push_back(std::move(turns));
    }
    void AddRect(float w, float h, std::vector<float> turns = { 0.0f })
    {
        Add({ 0, 0, w, 0, w, h, 0, h }, std::move(turns));
    }

    const StripNestInstance* Get(float height)
    {
        items.clear();
        for (std::size_t i = 0; i < outlines.size(); ++i)
            items.push_back({ i, 1, rotations[i].data(), std::uint32_t(rotations[i].size()),
                outlines[i].data(), std::uint32_t(outlines[i].size() / 2), 0.0f });
        record = { name, height, items.data(), std::uint32_t(items.size()) };
        return &record;
    }

    const char* name = "test";
    std::vector<std::vector<float>> outlines;
    std::vector<std::vector<float>> rotations;
    std::vector<StripNestItem> items;
    StripNestInstance record {};
};

struct Reports
{
    std::vector<int> phases;
    std::vector<StripNestSolution> copies; // placements copied
    std::vector<std::vector<StripNestPlacement>> placements;
    std::atomic<int> explores { 0 };

    static void Callback(const StripNestSolution* s, int32_t phase, void* user)
    {
        auto* self = static_cast<Reports*>(user);
        self->phases.push_back(phase);
        self->copies.push_back(*s);
        self->placements.emplace_back(s->placements, s->placements + s->placement_count);
        if (phase == StripNestExplore) ++self->explores;
    }
};

// Runs on the calling thread; the last error is read back on it.
struct RunResult
{
    int32_t code = 0;
    std::string error;
    StripNestSolution solution {};
};

RunResult RunOnce(const StripNestInstance* instance, Reports* reports = nullptr, uint64_t seconds = 1)
{
    RunResult r;
    StripNestHandle* h = stripnest_create();
    r.code = stripnest_run(
        h, instance, seconds, seconds, 7, 1, reports ? &Reports::Callback : nullptr, reports, &r.solution);
    if (const char* e = stripnest_last_error()) {
        r.error = e;
        stripnest_free_error(e);
    }
    stripnest_free(h);
    return r;
}

// The corners of a placed rectangle w x h, as the interface maps them.
QRectF Placed(const StripNestPlacement& p, float w, float h)
{
    const double r = p.rotation_deg * M_PI / 180.0;
    double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
    for (const auto& [x, y] :
        { std::pair { 0.0, 0.0 }, { double(w), 0.0 }, { double(w), double(h) }, { 0.0, double(h) } }) {
        const double px = x * std::cos(r) - y * std::sin(r) + p.x,
                     py = x * std::sin(r) + y * std::cos(r) + p.y;
        minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py),
        maxY = std::max(maxY, py);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

} // namespace

TEST(StripNestInterface, MissingInputFailsWithTheUserText)
{
    Instance parts;
    parts.AddRect(10, 10);
    StripNestSolution out {};
    StripNestHandle* h = stripnest_create();
    struct Case
    {
        const char* what;
        StripNestHandle* handle;
        const StripNestInstance* instance;
        StripNestSolution* result;
    } cases[] = {
        { "no handle", nullptr, parts.Get(50), &out },
        { "no instance", h, nullptr, &out },
        { "no result", h, parts.Get(50), nullptr },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stripnest_run(c.handle, c.instance, 1, 1, 1, 1, nullptr, nullptr, c.result), -1) << c.what;
        ASSERT_NE(stripnest_last_error(), nullptr) << c.what;
        EXPECT_EQ(stripnest_last_error(), Prefix + "missing required input") << c.what;
        stripnest_free_error(stripnest_last_error());
    }
    EXPECT_EQ(out.placements, nullptr);
    stripnest_free(h);
}

TEST(StripNestInterface, RejectedInputGivesTheUserText)
{
    struct Case
    {
        const char* what;
        std::vector<float> points;
        float height;
        const char* text;
        const char* name = "fine";
    } cases[] = {
        { "two points", { 0, 0, 5, 5 }, 50, "a shape has fewer than 3 points" },
        { "a point repeated next to itself", { 0, 0, 5, 0, 5, 0, 5, 5 }, 50,
            "a shape has duplicate vertices" },
        { "a point repeated later", { 0, 0, 5, 0, 5, 5, 0, 5, 5, 0, 8, 2 }, 50,
            "a shape has duplicate vertices" },
        { "all points on a line", { 0, 0, 5, 0, 10, 0 }, 50, "a shape has zero area" },
        { "no strip height", { 0, 0, 5, 0, 5, 5 }, 0, "material height must be greater than zero" },
        { "too tall at every turn", { 0, 0, 5, 0, 5, 80, 0, 80 }, 50,
            "one or more shapes are too large to fit within the material height" },
        { "higher than a 48 in strip by twice its floats' rounding there",
            { 0, 0, 5, 0, 5, 1219.2004f, 0, 1219.2004f }, 1219.2f,
            "one or more shapes are too large to fit within the material height" },
        { "a name that is not UTF-8", { 0, 0, 5, 0, 5, 5 }, 50, "input data could not be converted",
            "bad \xff\xfe name" },
    };
    for (const Case& c : cases) {
        Instance parts;
        parts.name = c.name;
        parts.Add(c.points);
        const RunResult r = RunOnce(parts.Get(c.height));
        EXPECT_EQ(r.code, -1) << c.what;
        EXPECT_EQ(r.error, Prefix + c.text) << c.what;
        EXPECT_EQ(r.solution.placements, nullptr) << c.what;
    }

    // Identifiers out of order, and nothing demanded.
    Instance parts;
    parts.AddRect(5, 5);
    parts.AddRect(5, 5);
    StripNestInstance* instance = const_cast<StripNestInstance*>(parts.Get(50));
    parts.items[1].id = 5;
    EXPECT_EQ(RunOnce(instance).error, Prefix + "item identifiers must be consecutive starting from 0");
    parts.items[1].id = 1;
    parts.items[0].demand = parts.items[1].demand = 0;
    EXPECT_EQ(RunOnce(instance).error, Prefix + "at least one shape with non-zero quantity is required");
}

TEST(StripNestInterface, FailureTextsMapByTheirFirstFragment)
{
    struct Case
    {
        std::string failure;
        std::string text;
    } cases[] = {
        { "item 3: Simple polygon has non-consecutive duplicate vertices (at 2 and 7)",
            "a shape has duplicate vertices" },
        { "layout: strip-width is running away",
            "one or more shapes are too large to fit within the material height" },
        { "failed to convert input: invalid UTF-8 at byte 4", "input contains invalid text encoding" },
        { "something nobody expected",
            "an unexpected error occurred. Please check the diagnostic log for details." },
        { "unknown panic", "an internal error occurred" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripNestUserText(c.failure), Prefix + c.text) << c.failure;

    // Faults inside a run: a text of their own is mapped, none is an internal error.
    struct Fault
    {
        const char* what;
        std::function<void()> body;
        std::string text;
    } faults[] = {
        { "without a text", [] { throw 42; }, "an internal error occurred" },
        { "with an empty text", [] { throw std::runtime_error(""); }, "an internal error occurred" },
        { "with a known text", [] { throw std::runtime_error("Simple polygon has no area"); },
            "a shape has zero area" },
    };
    for (const Fault& f : faults) {
        EXPECT_EQ(StripNestGuarded(f.body), -1) << f.what;
        ASSERT_NE(stripnest_last_error(), nullptr) << f.what;
        EXPECT_EQ(stripnest_last_error(), Prefix + f.text) << f.what;
        stripnest_free_error(stripnest_last_error());
    }
    EXPECT_EQ(StripNestGuarded([] {}), 0);
    EXPECT_EQ(stripnest_last_error(), nullptr);
}

TEST(StripNestInterface, BudgetsAndSeeding)
{
    const StripOpt::Settings defaults = StripNestSettings(0, 0, 9, false);
    EXPECT_EQ(defaults.exploreNs, 480LL * 1000000000);
    EXPECT_EQ(defaults.compressNs, 120LL * 1000000000);
    EXPECT_EQ(defaults.exploreFailureLimit, 0);
    EXPECT_FALSE(defaults.geometricShrink);
    const StripOpt::Settings given = StripNestSettings(12, 3, 9, true);
    EXPECT_EQ(given.exploreNs, 12LL * 1000000000);
    EXPECT_EQ(given.compressNs, 3LL * 1000000000);
    EXPECT_EQ(given.exploreFailureLimit, 10);
    EXPECT_TRUE(given.geometricShrink);
    EXPECT_EQ(given.seed, 9u);
    EXPECT_NE(StripNestSettings(1, 1, 0, true).seed, 0u);

    // SplitMix64's first four outputs for 1234567 are the generator's state.
    const StripOpt::Random a(1234567), b(1234567), c(1234568);
    const std::array<std::uint64_t, 4> expected { 6457827717110365317ULL, 3203168211198807973ULL,
        9817491932198370423ULL, 4593380528125082431ULL };
    EXPECT_EQ(a.State(), expected);
    EXPECT_EQ(b.State(), a.State());
    EXPECT_NE(c.State(), a.State());
}

TEST(StripNestInterface, FreeFunctionsTakeNullAndEmptyResults)
{
    stripnest_free(nullptr);
    stripnest_free_result(nullptr);
    stripnest_free_error(nullptr);
    stripnest_request_stop(nullptr);
    StripNestPlacement one {};
    StripNestSolution empty { 1.0f, 0.5f, 0, &one, 0 };
    stripnest_free_result(&empty);
    EXPECT_EQ(empty.placements, &one);
    EXPECT_EQ(empty.placement_count, 0u);
}

TEST(StripNestInterface, FreeingTheErrorClearsOnlyTheCallingThread)
{
    StripNestSetError("Simple polygon has no area");
    std::string other;
    std::thread t([&] {
        StripNestSetError("unknown panic");
        stripnest_free_error(stripnest_last_error());
        other = stripnest_last_error() ? "set" : "cleared";
    });
    t.join();
    EXPECT_EQ(other, "cleared");
    ASSERT_NE(stripnest_last_error(), nullptr);
    EXPECT_EQ(stripnest_last_error(), Prefix + "a shape has zero area");
    stripnest_free_error(stripnest_last_error());
    EXPECT_EQ(stripnest_last_error(), nullptr);
}

TEST(StripNestInterface, TurnedPartsLieInsideTheStripApart)
{
    const float sizes[3][2] = { { 60, 30 }, { 90, 20 }, { 40, 40 } };
    Instance parts;
    parts.name = nullptr; // runs as "unnamed"
    for (const auto& s : sizes)
        parts.AddRect(s[0], s[1], { 0, 90, 180, 270 });
    Reports reports;
    RunResult r = RunOnce(parts.Get(100), &reports);
    ASSERT_EQ(r.code, 0) << r.error;
    ASSERT_EQ(r.solution.placement_count, 3u);
    EXPECT_GT(r.solution.strip_width, 0.0f);
    EXPECT_LE(r.solution.strip_width, 150.0f + 1e-3f); // no worse than side by side at their narrowest
    std::vector<QRectF> placed;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const StripNestPlacement& p = r.solution.placements[i];
        ASSERT_LT(p.item_id, 3u);
        const QRectF box = Placed(p, sizes[p.item_id][0], sizes[p.item_id][1]);
        EXPECT_GE(box.top(), -1e-3) << i;
        EXPECT_LE(box.bottom(), 100 + 1e-3) << i;
        EXPECT_GE(box.left(), -1e-3) << i;
        EXPECT_LE(box.right(), r.solution.strip_width + 1e-3) << i;
        placed.push_back(box);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const QRectF both = placed[i].intersected(placed[j]);
            EXPECT_LT(both.width() * both.height(), 1e-2) << i << " " << j;
        }
    const double area = 60 * 30 + 90 * 20 + 40 * 40;
    EXPECT_NEAR(r.solution.density, area / (100.0 * r.solution.strip_width), 1e-3);
    // The first report is the first layout, the last the final one, once.
    ASSERT_GE(reports.phases.size(), 2u);
    EXPECT_EQ(reports.phases.front(), StripNestExplore);
    EXPECT_EQ(reports.phases.back(), StripNestFinal);
    EXPECT_EQ(std::count(reports.phases.begin(), reports.phases.end(), int(StripNestFinal)), 1);
    EXPECT_EQ(reports.copies.back().strip_width, r.solution.strip_width);
    // Widths reported as feasible never grow.
    float last = 1e30f;
    for (std::size_t i = 0; i < reports.phases.size(); ++i) {
        if (reports.phases[i] == StripNestExploreInfeasible) continue;
        EXPECT_LE(reports.copies[i].strip_width, last + 1e-4f) << i;
        last = reports.copies[i].strip_width;
    }
    stripnest_free_result(&r.solution);
    EXPECT_EQ(r.solution.placements, nullptr);
    EXPECT_EQ(r.solution.placement_count, 0u);
}

// A 48 in panel on a 48 in strip, rotation locked: its floats stand exactly
// the strip's height (1219.2 is no binary fraction, a fraction of the
// optimiser's unit above its rounded-down strip), and it is placed inside.
TEST(StripNestInterface, APanelAsHighAsTheStripIsPlaced)
{
    Instance parts;
    parts.AddRect(1219.2f, 1219.2f);
    parts.AddRect(600.5f, 1219.2f);
    RunResult r = RunOnce(parts.Get(1219.2f));
    ASSERT_EQ(r.code, 0) << r.error;
    ASSERT_EQ(r.solution.placement_count, 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const StripNestPlacement& p = r.solution.placements[i];
        const QRectF box = Placed(p, p.item_id ? 600.5f : 1219.2f, 1219.2f);
        EXPECT_EQ(p.rotation_deg, 0.0f) << i;
        EXPECT_GE(box.top(), 0) << i;
        EXPECT_LE(box.bottom(), 1219.2f) << i;
    }
    EXPECT_GE(r.solution.density, 0.99f);
    stripnest_free_result(&r.solution);
}

// A part whose floats stand a hair higher than the strip where they lie,
// given without a reach: the points were rounded where they are, and the
// run places the part by the tolerance of their floats there rather than
// failing for it. At y 0 it is one float step (0.00008 mm as drawn) higher.
TEST(StripNestInterface, APartAHairHigherThanTheStripWhereItsFloatsLieIsPlaced)
{
    for (const double y : { 0.0, 20000.1, 100000.0 }) {
        SCOPED_TRACE(y);
        Instance parts;
        const float top = float(y + 1219.20008), bottom = float(y);
        parts.Add({ 4000, bottom, 4030, bottom, 4030, top, 4000, top });
        RunResult r = RunOnce(parts.Get(1219.2f));
        EXPECT_EQ(r.code, 0) << r.error;
        EXPECT_EQ(r.solution.placement_count, 1u);
        if (r.code != 0 || r.solution.placement_count != 1) continue;
        const StripNestPlacement& p = r.solution.placements[0];
        EXPECT_EQ(p.rotation_deg, 0.0f);
        // Centred on the strip, out of it by half its excess and the float
        // step of its y.
        const double low = double(bottom) + p.y, high = double(top) + p.y;
        const double over = double(top) - bottom - double(1219.2f);
        const double margin = over / 2 + double(std::nextafter(std::fabs(p.y), 1e30f)) - std::fabs(p.y);
        EXPECT_GT(over, 0.0);
        EXPECT_LE(over, StripOpt::HeightToleranceAt(y + 1219.2));
        EXPECT_GE(low, -margin);
        EXPECT_LE(high, double(1219.2f) + margin);
        stripnest_free_result(&r.solution);
    }
}

TEST(StripNestInterface, AStopEndsTheRunWithTheBestLayout)
{
    Instance parts;
    for (int i = 0; i < 12; ++i)
        parts.Add({ 0, 0, 20.0f + i, 0, 10, 15.0f + i }, { 0, 90, 180, 270 });
    StripNestHandle* h = stripnest_create();
    Reports reports;
    StripNestSolution out {};
    std::atomic<int32_t> code { 1 };
    std::atomic<bool> done { false };
    const StripNestInstance* instance = parts.Get(60);
    std::thread t([&] {
        code = stripnest_run(h, instance, 300, 300, 3, 0, &Reports::Callback, &reports, &out);
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    while (
        reports.explores.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Left alone, the run would go on for its 600 s, past the test's own time
    // limit: its return is the stop acting, however loaded the machine is.
    stripnest_request_stop(h);
    t.join();
    EXPECT_EQ(code.load(), 0);
    ASSERT_FALSE(reports.phases.empty());
    EXPECT_EQ(reports.phases.back(), StripNestFinal);
    EXPECT_EQ(out.placement_count, 12u);
    EXPECT_EQ(out.strip_width, reports.copies.back().strip_width);
    stripnest_free_result(&out);
    stripnest_free(h);
}

// Outlines from CAD files carry points a hair apart and needles that fold
// back on themselves; they are taken as the outline they stand for. What is
// still degenerate once they are merged is refused.
TEST(StripNestInterface, NearDuplicatePointsAreMergedAndDegenerateOnesRefused)
{
    struct Case
    {
        const char* what;
        std::vector<float> points;
        const char* text; // null: accepted
        int tip = -1; // the point of a needle, which may lie anywhere
        double area = 100;
    } cases[] = {
        { "a corner 1e-13 from the next near the origin", { 0, 0, 1e-13f, 0, 10, 0, 10, 10, 0, 10 },
            nullptr },
        { "a corner 5e-5 from the next at 10", { 0, 0, 10, 0, 10.00005f, 0.00003f, 10, 10, 0, 10 }, nullptr },
        { "the last point a hair from the first", { 0, 0, 10, 0, 10, 10, 0, 10, 0.00002f, -0.00001f },
            nullptr },
        { "a needle of no width", { 0, 0, 10, 0, 10, 5, 15, 5, 10, 5.00002f, 10, 10, 0, 10 }, nullptr, 3 },
        { "an edge that runs back on itself", { 0, 0, 12, 0, 11, 0, 10, 10, 0, 10 }, nullptr, 1, 105 },
        { "all within the tolerance", { 0, 0, 0.00005f, 0, 0.00005f, 0.00005f },
            "a shape has fewer than 3 points" },
        { "a needle alone", { 0, 0, 10, 0, 0, 0.00002f }, "a shape has fewer than 3 points" },
    };
    for (const Case& c : cases) {
        Instance parts;
        parts.Add(c.points);
        RunResult r = RunOnce(parts.Get(50));
        if (c.text) {
            EXPECT_EQ(r.code, -1) << c.what;
            EXPECT_EQ(r.error, Prefix + c.text) << c.what;
            continue;
        }
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.error;
        ASSERT_EQ(r.solution.placement_count, 1u) << c.what;
        // The outline's own points are placed inside the strip, those merged
        // into a neighbour within the tolerance of it.
        const StripNestPlacement& p = r.solution.placements[0];
        const double a = p.rotation_deg * M_PI / 180.0, near = 1e-4;
        for (std::size_t k = 0; k + 1 < c.points.size(); k += 2) {
            if (int(k / 2) == c.tip) continue;
            const double x = c.points[k] * std::cos(a) - c.points[k + 1] * std::sin(a) + p.x;
            const double y = c.points[k] * std::sin(a) + c.points[k + 1] * std::cos(a) + p.y;
            EXPECT_GE(x, -near) << c.what;
            EXPECT_LE(x, r.solution.strip_width + near) << c.what;
            EXPECT_GE(y, -near) << c.what;
            EXPECT_LE(y, 50.0 + near) << c.what;
        }
        EXPECT_NEAR(r.solution.density * 50.0 * r.solution.strip_width, c.area, 0.01) << c.what;
        stripnest_free_result(&r.solution);
    }
}

// Layouts' times count from the first layout the module converted in the
// process, whichever run that was: a run started seconds later hands back
// the seconds since that moment, not since its own start.
TEST(StripNestInterface, FoundAfterCountsFromTheFirstLayoutConverted)
{
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    Instance parts;
    for (int i = 0; i < 4; ++i)
        parts.AddRect(10.0f + i, 8, { 0, 90 });
    Reports first;
    RunResult a = RunOnce(parts.Get(30), &first, 1);
    ASSERT_EQ(a.code, 0) << a.error;
    stripnest_free_result(&a.solution);
    const std::int64_t epoch = StripNestEpochNs();
    ASSERT_GT(epoch, 0) << "the first run converted layouts";
    // The next run starts more than two seconds after that moment.
    while (now() < epoch + 2100000000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t began = now();
    Reports second;
    RunResult b = RunOnce(parts.Get(30), &second, 1);
    const std::int64_t ended = now();
    ASSERT_EQ(b.code, 0) << b.error;
    EXPECT_EQ(StripNestEpochNs(), epoch) << "the moment is the process's, not the run's";
    const auto lowest = std::uint64_t((began - epoch) / 1000000000);
    const auto highest = std::uint64_t((ended - epoch) / 1000000000);
    ASSERT_GE(lowest, 2u);
    ASSERT_FALSE(second.copies.empty());
    for (const StripNestSolution& s : second.copies) {
        EXPECT_GE(s.found_after_s, lowest);
        EXPECT_LE(s.found_after_s, highest);
    }
    EXPECT_GE(b.solution.found_after_s, lowest);
    EXPECT_LE(b.solution.found_after_s, highest);
    stripnest_free_result(&b.solution);
}

namespace {

// Rectangles a run packs, as a caller hands them over: from their own
// corner or where they lie, with or without the reach their floats were
// rounded at.
struct Rectangles
{
    const char* what;
    float height; // of the strip
    struct Part
    {
        float x, y, w, h; // its corner and sizes, rounded where they lie: x + w is a float
        int copies = 1;
        float reach = 0; // drawn_reach
    };
    std::vector<Part> parts;
    float turns = 0; // a step of 90: every quarter; else locked
    float width = 0; // a strip this long or shorter ends the run
};

// The float nearest v.
float F(double v)
{
    return float(v);
}

// A rectangle drawn with the rectangle tool, its size its half sizes' floats
// doubled, handed over from its own corner.
Rectangles::Part DrawnPart(double w, double h, int copies, double reach)
{
    return { 0, 0, 2 * F(w / 2), 2 * F(h / 2), copies, F(reach) };
}

// A rectangle a file gives where it lies, handed over there without a reach.
Rectangles::Part FilePart(double x, double y, double w, double h)
{
    return { F(x), F(y), F(x + w) - F(x), F(y + h) - F(y), 1, 0 };
}

} // namespace

// Every copy the interface hands back, in every report and in the final
// layout, lies along the strip from 0 to the layout's width and across it
// within the strip by its item's one tolerance (a ten-thousandth, or two
// float steps where its floats were rounded: its drawn_reach, else where its
// points lie), and shares no area with another: checked exactly on the
// outlines as handed over, mapped as the interface says. Runs of parts
// that fill the strip to its edge: rips stacked to the strip's height, far
// from the origin or drawn; strips as long as the layout; cut lists with
// small parts beside them, turned.
TEST(StripNestInterface, EveryCopyComesBackWithinTheStripByItsTolerance)
{
    using namespace exactcoords;
    const double inch = 25.4;
    const std::vector<Rectangles> cases = {
        { "two 609.6 rips as a file 5 m out, where they lie", F(1219.2),
            { FilePart(5000, 6300, 2438.4, 609.6), FilePart(5000, 6919.6, 2438.4, 609.6) }, 0, F(2438.4) },
        { "two 609.6 rips as a file 100 m out, from their corners", F(1219.2),
            { { 0, 0, F(102438.4) - 100000, F(100609.6) - 100000, 2, F(102529.2) } }, 0, F(2438.4) },
        { "twelve 101.6 rips drawn, 4 x 8 ft", 2 * F(609.6), { DrawnPart(2438.4, 101.6, 12, 1219.2) }, 0,
            2 * F(1219.2) },
        { "twelve rips drawn on 2500 x 1250", 1250, { DrawnPart(2500, 1250.0 / 12, 12, 1250) }, 0, 2500 },
        { "ten rips drawn on 3050 x 1525", 1525, { DrawnPart(3050, 152.5, 10, 1525) }, 0, 3050 },
        { "a 600 x 30.1 strip drawn on 300", 300, { DrawnPart(600, 30.1, 1, 300) }, 0, 600 },
        { "strips 1000 long, 9.6, 30.1 and 33.3 high, drawn on 500", 500,
            { DrawnPart(1000, 9.6, 1, 500), DrawnPart(1000, 30.1, 1, 500), DrawnPart(1000, 33.3, 1, 500) }, 0,
            1000 },
        { "36.5 and 11.5 in pieces and four 12 in strips with small parts, at quarter turns",
            2 * F(24 * inch),
            { DrawnPart(39.25 * inch, 36.5 * inch, 1, 48 * inch),
                DrawnPart(39.25 * inch, 11.5 * inch, 1, 48 * inch),
                DrawnPart(48 * inch, 12 * inch, 4, 48 * inch), DrawnPart(33.3, 20.1, 6, 48 * inch) },
            90, 2300 },
    };
    for (const Rectangles& c : cases) {
        SCOPED_TRACE(c.what);
        Instance parts;
        std::vector<double> tolerance;
        for (const Rectangles::Part& p : c.parts)
            for (int k = 0; k < p.copies; ++k) {
                parts.Add({ p.x, p.y, p.x + p.w, p.y, p.x + p.w, p.y + p.h, p.x, p.y + p.h },
                    c.turns > 0 ? std::vector<float> { 0, 90, 180, 270 } : std::vector<float> { 0 });
                const double reach = p.reach > 0 ? double(p.reach)
                                                 : std::max({ std::fabs(p.x), std::fabs(p.y),
                                                     std::fabs(p.x + p.w), std::fabs(p.y + p.h) });
                tolerance.push_back(StripOpt::HeightToleranceAt(reach));
            }
        const StripNestInstance* instance = parts.Get(c.height);
        {
            std::size_t i = 0;
            for (const Rectangles::Part& p : c.parts)
                for (int k = 0; k < p.copies; ++k)
                    parts.items[i++].drawn_reach = p.reach;
        }
        struct Run
        {
            StripNestHandle* handle;
            float width;
            std::vector<StripNestSolution> layouts; // placements copied
            std::vector<std::vector<StripNestPlacement>> placements;
        } run { stripnest_create(), c.width, {}, {} };
        StripNestSolution final {};
        const int32_t code = stripnest_run(
            run.handle, instance, 60, 15, 5, 1,
            [](const StripNestSolution* s, int32_t, void* user) {
                auto* r = static_cast<Run*>(user);
                r->layouts.push_back(*s);
                r->placements.emplace_back(s->placements, s->placements + s->placement_count);
                if (s->strip_width <= r->width) stripnest_request_stop(r->handle);
            },
            &run, &final);
        ASSERT_EQ(code, 0);
        run.layouts.push_back(final);
        run.placements.emplace_back(final.placements, final.placements + final.placement_count);
        stripnest_free_result(&final);
        stripnest_free(run.handle);
        EXPECT_LE(run.layouts.back().strip_width, c.width) << "the strip no longer than the parts";
        for (std::size_t l = 0; l < run.layouts.size(); ++l) {
            const StripNestSolution& s = run.layouts[l];
            ASSERT_EQ(run.placements[l].size(), parts.items.size()) << "layout " << l;
            std::vector<ExactBox> boxes;
            for (const StripNestPlacement& p : run.placements[l]) {
                ASSERT_LT(p.item_id, parts.items.size());
                const std::vector<float>& points = parts.outlines[std::size_t(p.item_id)];
                const int quarter = int(std::lround(p.rotation_deg / 90)) % 4;
                ASSERT_EQ(double(p.rotation_deg), 90.0 * quarter);
                const int c4[4] = { 1, 0, -1, 0 }, s4[4] = { 0, 1, 0, -1 };
                ExactBox box;
                for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
                    const double px = points[k], py = points[k + 1];
                    box.Add(ToExact(c4[quarter] * px - s4[quarter] * py) + ToExact(p.x),
                        ToExact(s4[quarter] * px + c4[quarter] * py) + ToExact(p.y), k == 0);
                }
                const double t = tolerance[std::size_t(p.item_id)];
                EXPECT_TRUE(box.left >= 0 && box.right <= ToExact(s.strip_width)
                    && box.bottom >= -ToExact(t, true) && box.top <= ToExact(c.height) + ToExact(t, true))
                    << "layout " << l << " of " << run.layouts.size() << ", copy of item " << p.item_id
                    << ": " << ToDouble(box.left) << ", " << ToDouble(box.bottom) << " to "
                    << ToDouble(box.right) << ", " << ToDouble(box.top) << " in " << s.strip_width << " x "
                    << c.height << " by " << t;
                boxes.push_back(box);
            }
            for (std::size_t i = 0; i < boxes.size(); ++i)
                for (std::size_t j = i + 1; j < boxes.size(); ++j)
                    EXPECT_EQ(SharedDepth(boxes[i], boxes[j]), 0)
                        << "layout " << l << ": copies " << i << " and " << j << " overlap";
        }
    }
}
