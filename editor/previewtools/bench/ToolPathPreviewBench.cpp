// The toolpath preview of a pocket of 200 000 toolpath vertices: the
// worker's computation with one pool thread and with all, and one paint of
// the finished preview (a frame's budget is 16 ms).
#include "cnc/OP_INFO.h"
#include "cnc/ToolKind.h"
#include "editor/previewtools/ToolPathViewerTool.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

// A raster pocket 200 x 150 mm: rows 0.1 mm apart of many short segments,
// three depth passes, a rapid between passes.
OP_INFO& Pocket()
{
    static OP_INFO info;
    if (!info.toolpaths.isEmpty()) return info;
    constexpr int perRow = 220;
    constexpr int rows = 300;
    for (int pass = 0; pass < 3; ++pass) {
        Toolpath path;
        path.AddVert({ 0, 0, 0, 5, 0 });
        const float z = -1.0f - float(pass);
        for (int row = 0; row < rows; ++row) {
            const float y = row * 0.5f;
            for (int i = 0; i < perRow; ++i) {
                const float x = (row % 2 == 0 ? i : perRow - 1 - i) * (200.0f / perRow);
                path.AddVert({ x, y, 0, z, 10 });
            }
        }
        info.toolpaths.append(path);
    }
    return info;
}

cncToolDef Tool(bool vbit)
{
    cncToolDef tool;
    tool.type = vbit ? ToolKind_VBit : ToolKind_EndMill;
    tool.diameter = 6.0f;
    tool.includedAngle = 90.0f;
    tool.length = 10.0f;
    return tool;
}

// Arg 0: threads (0 the pool as it is); arg 1: 1 variable width (V-bit).
void PreviewCompute(benchmark::State& state)
{
    const int saved = QThreadPool::globalInstance()->maxThreadCount();
    if (state.range(0) > 0) QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    const bool variable = state.range(1) != 0;
    const OP_INFO& info = Pocket();
    for (auto _ : state) {
        ToolPathViewerTool::TOOLPATH record;
        ToolPathViewerTool::ComputeSequence(record, info, Tool(variable), 3.0f, variable);
        benchmark::DoNotOptimize(record.runs.size());
    }
    QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

void PreviewPaint(benchmark::State& state)
{
    ToolPathViewerTool::TOOLPATH record;
    ToolPathViewerTool::ComputeSequence(record, Pocket(), Tool(false), 3.0f, false);
    QImage image(1400, 900, QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    t.translate(100, 800);
    t.scale(6, -6);
    for (auto _ : state) {
        QPainter painter(&image);
        ToolPathViewerTool::PaintRecord(&painter, record, t, 1.0f / 6.0f, false, true);
    }
}

} // namespace

BENCHMARK(PreviewCompute)
    ->Args({ 1, 0 })
    ->Args({ 0, 0 })
    ->Args({ 1, 1 })
    ->Args({ 0, 1 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewPaint)->Unit(benchmark::kMillisecond);
