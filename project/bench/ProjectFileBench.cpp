// Load and save of large projects: many small paths, ten vertices each.
// Loading must grow linearly with the number of shapes.
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int VerticesPerShape = 10;

// Puts pointers to its own members into theApp, so an instance must neither move nor go away while
// projects use them.
struct LayerTable
{
    LayerTable()
    {
        for (int i = 0; i < 32; ++i) {
            layers[i].index = i;
            layers[i].type = 1;
            theApp.layers.append(&layers[i]);
        }
        theApp.cutRegistry = &registry;
    }
    Layer layers[32];
    CutRegistry registry;
};

// The static is built on the first call only, so the layers are appended once however many
// benchmarks run. Each benchmark calls this before its timed loop.
LayerTable& Tables()
{
    static LayerTable tables;
    return tables;
}

// A closed decagon with every other primitive a curve, placed on a grid.
PathShape* MakeShape(int index)
{
    auto* p = new PathShape;
    // Index 2345 lands at column 345, row 2, so at (1035, 6). The radius stays below 1.1 and the
    // spacing is 3, so neighbours do not overlap.
    const float cx = float(index % 1000) * 3.0f;
    const float cy = float(index / 1000) * 3.0f;
    for (int i = 0; i < VerticesPerShape; ++i) {
        const double a = 2 * M_PI * i / VerticesPerShape;
        const float r = 1.0f + 0.001f * float(index % 97);
        Vert v;
        v.pos = Point2(cx + r * float(std::cos(a)), cy + r * float(std::sin(a)));
        v.c0 = v.pos * 1.0001f;
        v.c1 = v.pos * 0.9999f;
        p->AddVert(v);
    }
    // The modulo joins vertex 9 back to vertex 0, which closes the outline.
    for (int i = 0; i < VerticesPerShape; ++i)
        p->AddPrim(i % 2 ? Prim::Bezier : Prim::Line, i, (i + 1) % VerticesPerShape);
    p->SetLayer(&Tables().layers[index % 4]);
    return p;
}

std::unique_ptr<Project> MakeProject(int shapes)
{
    auto project = std::make_unique<Project>();
    for (int i = 0; i < shapes; ++i)
        project->AddShape(MakeShape(i), true);
    return project;
}

QByteArray SaveToBytes(Project& project)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    project.Save(&buffer, 1, QStringLiteral("Router"));
    return buffer.data();
}

void BM_SaveProject(benchmark::State& state)
{
    Tables();
    std::unique_ptr<Project> project = MakeProject(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = SaveToBytes(*project);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["MB"] = double(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadProject(benchmark::State& state)
{
    Tables();
    QByteArray data;
    {
        // The inner scope destroys the source project before timing starts, so only its saved
        // bytes stay in memory.
        std::unique_ptr<Project> source = MakeProject(int(state.range(0)));
        data = SaveToBytes(*source);
    }
    for (auto _ : state) {
        auto project = std::make_unique<Project>();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        project->Load(&buffer);
        benchmark::DoNotOptimize(project->Page(0)->shapes.count);
        // Destruction is kept out of the measured time. Without the explicit reset the project
        // would die at the end of the iteration, with the clock running.
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument is the number of shapes. Each step doubles it, so linear growth shows as a doubled
// time.
BENCHMARK(BM_SaveProject)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
