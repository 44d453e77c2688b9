// Pack Wise's driver around the strip optimiser, without the search: the
// strip nester turning part shapes into the interface's items (each padded
// outline an offset of its shape), and the page test over a layout of them.
// PackwiseDriver/<parts>: 60, 300 or 2000 parts (ellipses, ten-point stars
// and drawn rectangles in turn) drawn far from the origin, with a part
// spacing of 3 on a 48 in strip: the nester's construction and the page
// test's time (the check of each part against the sheet and the parts kept
// before it), per run.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "nesting/NestData.h"
#include "nesting/Packwise.h"
#include "nesting/StripNester.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Shape> MakePart(int k)
{
    const float x = 5000.3f + 97.1f * float(k), y = 3000.7f + 13.3f * float(k % 17);
    switch (k % 3) {
    case 0: {
        auto e = std::make_unique<EllipseShape>();
        e->Rx = 20 + float(k % 7);
        e->Ry = 14 + float(k % 5);
        e->Transform = Matrix2(Point2(x, y));
        return e;
    }
    case 1: {
        auto p = std::make_unique<PathShape>();
        for (int i = 0; i < 20; ++i) {
            const double a = std::numbers::pi * i / 10, r = i % 2 ? 12.0 : 30.0;
            p->AddVert(Point2(float(x + r * std::cos(a)), float(y + r * std::sin(a))));
        }
        for (int i = 0; i < 20; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % 20);
        return p;
    }
    default: {
        auto r = std::make_unique<RectShape>();
        r->Rx = 25 + float(k % 11);
        r->Ry = 40 + float(k % 13);
        r->Transform = Matrix2(Point2(x, y));
        return r;
    }
    }
}

void PackwiseDriver(benchmark::State& state, int count)
{
    CutRegistry registry;
    theApp.cutRegistry = &registry;
    Preferences prefs;
    prefs.DockPadding = 3;
    prefs.DockQuickNestLockRotation = false;
    std::vector<std::unique_ptr<Shape>> shapes;
    QList<Shape*> selection;
    for (int k = 0; k < count; ++k) {
        shapes.push_back(MakePart(k));
        selection.append(shapes.back().get());
    }
    const std::unique_ptr<NestData> data = PrepareNestData(selection, prefs, nullptr, true);
    const float height = 48 * 25.4f + prefs.DockPadding;
    double constructMs = 0, keepMs = 0;
    int items = 0, kept = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        StripNester nester(prefs, height, data->OwnFrames(data->parts), 90);
        const auto t1 = Clock::now();
        // Side by side along the strip, each unturned from its corner.
        std::vector<StripNestPlacement> placements;
        float along = 0;
        for (std::size_t i = 0; i < nester.Outlines().size(); ++i) {
            float left = 1e30f, bottom = 1e30f, right = -1e30f;
            for (const Point2& p : nester.Outlines()[i])
                left = std::min(left, p.x), bottom = std::min(bottom, p.y), right = std::max(right, p.x);
            placements.push_back({ i, 0.0f, along - left, -bottom });
            along += right - left + 1;
        }
        StripNestSolution solution { along, 0.5f, 0, placements.data(), std::uint32_t(placements.size()) };
        const StripNestResult result = nester.Convert(solution);
        const auto t2 = Clock::now();
        StripNestResult inside;
        kept = KeepInsidePage(result, data->parts, *data, Point2(0, 0),
            PackwisePageRect(Point2(0, 0), along + 10, height, prefs.DockPadding), prefs.DockLockInner,
            inside);
        const auto t3 = Clock::now();
        constructMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        keepMs = std::chrono::duration<double, std::milli>(t3 - t2).count();
        items = nester.ItemCount();
    }
    theApp.cutRegistry = nullptr;
    state.counters["items"] = items;
    state.counters["kept"] = kept;
    state.counters["construct_ms"] = constructMs;
    state.counters["page_test_ms"] = keepMs;
}

} // namespace

BENCHMARK_CAPTURE(PackwiseDriver, 60, 60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(PackwiseDriver, 300, 300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(PackwiseDriver, 2000, 2000)->Unit(benchmark::kMillisecond)->Iterations(1);
