// Auto Group and Select Contained Shapes on a page of 10 000 closed outlines:
// 2500 letters of one outline and three counters each, in a grid, inside one
// frame. The budget of either command is one second.
#include "mainwindow/SelectionCommandRules.h"
#include "mainwindow/ShapeCommandRules.h"
#include "shapes/PathShape.h"

#include <benchmark/benchmark.h>

#include <QSet>

#include <memory>
#include <vector>

namespace {

// The caller takes ownership of the returned path. Corners run from (x, y) round the rectangle, so
// vertex i and its successor always share an edge.
PathShape* Box(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    // The modulo closes the outline: the fourth line joins vertex 3 back to vertex 0.
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

struct Page
{
    Page()
    {
        // The frame spans -10 to 610 by -10 to 810. The last letter ends at 598 by 798, so every
        // letter lies strictly inside.
        frame.reset(Box(-10, -10, 50 * 12 + 20, 50 * 16 + 20));
        for (int row = 0; row < 50; ++row) {
            for (int col = 0; col < 50; ++col) {
                const float x = col * 12.0f, y = row * 16.0f;
                // A letter and its counters, drawn counters first.
                add(Box(x + 2, y + 2, 6, 3));
                add(Box(x + 2, y + 6, 6, 3));
                add(Box(x + 2, y + 10, 6, 3));
                // A 10 by 14 letter in a 12 by 16 cell leaves a gap of 2, so neighbours never
                // touch.
                add(Box(x, y, 10, 14));
            }
        }
        topLevel.append(frame.get());
        for (const auto& s : shapes)
            topLevel.append(s.get());
        // Drops the frame, which must therefore be appended first.
        lettersOnly = topLevel.mid(1);
    }
    void add(PathShape* p) { shapes.emplace_back(p); }

    std::unique_ptr<PathShape> frame;
    std::vector<std::unique_ptr<PathShape>> shapes;
    // Both lists borrow their pointers from the owners above.
    QList<Shape*> topLevel;
    QList<Shape*> lettersOnly;
};

Page& ThePage()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Page page;
    return page;
}

void BM_AutoGroupLetters(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        const QList<QList<Shape*>> lists = AutoGroupLists(page.lettersOnly, {}, nullptr);
        // One list per letter: 50 rows of 50.
        if (lists.size() != 2500) state.SkipWithError("wrong grouping");
        benchmark::DoNotOptimize(lists);
    }
}
BENCHMARK(BM_AutoGroupLetters)->Unit(benchmark::kMillisecond);

void BM_SelectContainedInFrame(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        const QList<Shape*> chosen = ContainedShapes(page.frame.get(), *page.frame, page.topLevel);
        // The 10 000 outlines and the frame itself, which is also in topLevel.
        if (chosen.size() != 10001) state.SkipWithError("wrong selection");
        benchmark::DoNotOptimize(chosen);
    }
}
BENCHMARK(BM_SelectContainedInFrame)->Unit(benchmark::kMillisecond);

} // namespace
