// Quick Nest on seeded guillotine sets: a sheet cut by random guillotine cuts
// into 16 to 197 rectangles, the pieces turned at random and shuffled, each set
// nested back into its own sheet (so a density of 1.0 is reachable). Reported
// per set: the density (placed area / sheet area) and time of the placer
// alone, the same of the whole command over drawn shapes, and the density of a
// rectangle bottom-left baseline (boxes by decreasing area, each at the
// lowest, then leftmost free corner where it fits, either way round). Goals:
// the placer at least as dense as the baseline on every set, and the placer on
// 200 boxes under 100 ms.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "nesting/NestOptimizer.h"
#include "nesting/QuickNest.h"
#include "project/Project.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Box
{
    float w = 0, h = 0;
};

struct GuillotineSet
{
    float width = 0, height = 0;
    std::vector<Box> boxes;
};

// Cuts the sheet: each cut splits a random rectangle (by area) across its
// longer side at 20 % to 80 %, until there are count rectangles.
GuillotineSet MakeGuillotineSet(int count, unsigned seed)
{
    std::mt19937 random(seed);
    GuillotineSet set { 1000, 600, { { 1000, 600 } } };
    std::uniform_real_distribution<float> at(0.2f, 0.8f);
    while (int(set.boxes.size()) < count) {
        std::vector<double> areas;
        for (const Box& b : set.boxes)
            areas.push_back(double(b.w) * b.h);
        std::discrete_distribution<size_t> pick(areas.begin(), areas.end());
        const size_t k = pick(random);
        Box b = set.boxes[k];
        // Whole millimetres keep the pieces' sums exact in floats.
        if (b.w >= b.h) {
            const float cut = std::max(1.0f, std::round(b.w * at(random)));
            set.boxes[k] = { cut, b.h };
            set.boxes.push_back({ b.w - cut, b.h });
        } else {
            const float cut = std::max(1.0f, std::round(b.h * at(random)));
            set.boxes[k] = { b.w, cut };
            set.boxes.push_back({ b.w, b.h - cut });
        }
    }
    std::shuffle(set.boxes.begin(), set.boxes.end(), random);
    std::bernoulli_distribution turn(0.5);
    for (Box& b : set.boxes)
        if (turn(random)) std::swap(b.w, b.h);
    return set;
}

QList<NestItem> ItemsOf(const GuillotineSet& set)
{
    QList<NestItem> items;
    for (const Box& b : set.boxes) {
        NestItem item;
        item.input = PackRect { b.w, b.h, 0, 0, false };
        item.placed = item.input;
        items.append(item);
    }
    return items;
}

// The baseline: boxes by decreasing area, each at the lowest, then leftmost
// corner of the sheet or of a placed box where it fits, either way round.
double BottomLeftDensity(const GuillotineSet& set)
{
    struct Placed
    {
        float x, y, w, h;
    };
    std::vector<Box> order = set.boxes;
    std::stable_sort(
        order.begin(), order.end(), [](const Box& a, const Box& b) { return a.w * a.h > b.w * b.h; });
    std::vector<Placed> placed;
    std::vector<std::pair<float, float>> corners { { 0.0f, 0.0f } };
    double area = 0;
    for (const Box& box : order) {
        bool found = false;
        Placed best {};
        for (const auto& [cx, cy] : corners) {
            for (const bool turned : { false, true }) {
                const float w = turned ? box.h : box.w, h = turned ? box.w : box.h;
                if (cx + w > set.width || cy + h > set.height) continue;
                if (found && (cy > best.y || (cy == best.y && cx >= best.x))) continue;
                const bool free = std::none_of(placed.begin(), placed.end(), [&](const Placed& p) {
                    return cx < p.x + p.w && p.x < cx + w && cy < p.y + p.h && p.y < cy + h;
                });
                if (!free) continue;
                best = { cx, cy, w, h };
                found = true;
            }
        }
        if (!found) continue;
        placed.push_back(best);
        corners.emplace_back(best.x + best.w, best.y);
        corners.emplace_back(best.x, best.y + best.h);
        area += double(best.w) * best.h;
    }
    return area / (double(set.width) * set.height);
}

void PlacerOnSet(benchmark::State& state, int count, unsigned seed)
{
    const GuillotineSet set = MakeGuillotineSet(count, seed);
    double density = 0, seconds = 0;
    for (auto _ : state) {
        QList<NestItem> items = ItemsOf(set);
        const auto t0 = Clock::now();
        NestOptimizer::Execute(items, { set.width, set.height }, true);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        double area = 0;
        for (const NestItem& item : std::as_const(items))
            if (item.isPlaced) area += double(item.placed.width) * item.placed.height;
        density = area / (double(set.width) * set.height);
    }
    const double baseline = BottomLeftDensity(set);
    state.counters["boxes"] = count;
    state.counters["density"] = density;
    state.counters["baseline_density"] = baseline;
    state.counters["execute_ms"] = seconds * 1000;
    // The goals as counters, so that a miss still shows its figures.
    state.counters["at_least_baseline"] = density + 1e-9 >= baseline ? 1 : 0;
    if (count >= 190) state.counters["under_100_ms"] = seconds <= 0.1 ? 1 : 0;
}

// The whole command over the set drawn as shapes, the sheet's rectangle
// among them; only the first sheet is filled.
void CommandOnSet(benchmark::State& state, int count, unsigned seed)
{
    const GuillotineSet set = MakeGuillotineSet(count, seed);
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    Preferences prefs;
    prefs.NestMultisheet = false;
    prefs.DockQuickNestLockRotation = false;
    ShapeContext::criticalMessage = [](const QString&, const QString&) {};
    double density = 0, seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Project project;
        project.MakeCurrent();
        UndoManager history;
        QList<Shape*> selection;
        auto addRect = [&](float x, float y, float w, float h) {
            auto* p = new PathShape;
            p->AddVert(Point2(x, y));
            p->AddVert(Point2(x + w, y));
            p->AddVert(Point2(x + w, y + h));
            p->AddVert(Point2(x, y + h));
            for (int i = 0; i < 4; ++i)
                p->AddPrim(Prim::Line, i, (i + 1) % 4);
            project.AddShape(p, true);
            selection.append(p);
            return p;
        };
        Shape* sheet = addRect(0, 0, set.width, set.height);
        float x = 0;
        for (const Box& b : set.boxes) {
            addRect(2000 + x, 0, b.w, b.h);
            x += b.w + 5;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        QuickNestSelection(selection, prefs, history);
        seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        Rect2 area = sheet->GetBounds();
        area.Inflate(0.01f);
        double placed = 0;
        for (Shape* s : std::as_const(selection)) {
            if (s == sheet) continue;
            s->InvalidateAll();
            const Rect2 b = s->GetBounds();
            if (area.ContainsRect(b)) placed += double(b.width) * b.height;
        }
        density = placed / (double(set.width) * set.height);
        history.Clear();
        theApp.project = nullptr;
        state.ResumeTiming();
    }
    ShapeContext::criticalMessage = nullptr;
    theApp.cutRegistry = nullptr;
    // The copies reach the placer turned onto their smallest boxes, so the
    // command's density can differ from the placer's on the same set.
    const double baseline = BottomLeftDensity(set);
    state.counters["boxes"] = count;
    state.counters["density"] = density;
    state.counters["baseline_density"] = baseline;
    state.counters["at_least_baseline"] = density + 1e-9 >= baseline ? 1 : 0;
    state.counters["command_ms"] = seconds * 1000;
}

void RegisterAll()
{
    const int counts[] = { 16, 40, 80, 120, 160, 197, 200 };
    for (const int n : counts) {
        for (const unsigned seed : { 1u, 2u, 3u }) {
            const std::string name = "/boxes_" + std::to_string(n) + "/seed_" + std::to_string(seed);
            benchmark::RegisterBenchmark(("QuickNestPlacer" + name).c_str(),
                [n, seed](benchmark::State& s) { PlacerOnSet(s, n, seed); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("QuickNestCommand" + name).c_str(),
                [n, seed](benchmark::State& s) { CommandOnSet(s, n, seed); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

const int registered = (RegisterAll(), 0);

} // namespace
