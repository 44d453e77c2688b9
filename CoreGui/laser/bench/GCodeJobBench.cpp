// G-code output speed: one job of 10^6 cut moves on the grbl flavour.
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "app/UserDeviceDef.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/builder/CutBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The toolpath and the builder are built once, before the timing loop, so the measured time is
// that of GenerateCuts alone.
static void BM_GenerateMillionMoves(benchmark::State& state)
{
    const int moves = int(state.range(0));
    Cut_Pocket op;
    op.name = QStringLiteral("Pocket");
    op.feedRate = 25;
    op.spindleSpeed = 18000;
    CutBuilder builder;
    auto info = std::make_shared<OP_INFO>();
    // Only a pointer to op is stored, so op has to outlive every GenerateCuts call below.
    info->operation = &op;
    Toolpath path;
    int prev = path.AddVert({ 0, 0, 18000, -1, 0 });
    for (int i = 1; i <= moves; ++i) {
        // Steps of 0.01 rad on a circle of radius 40 give moves about 0.4 long. Z cycles through
        // seven depths from -1 to -1.006, so consecutive vertices always differ in Z too.
        const float t = float(i) * 0.01f;
        const int v = path.AddVert(
            { 50 + 40 * std::cos(t), 50 + 40 * std::sin(t), 18000, -1 - 0.001f * float(i % 7), 25 });
        path.AddLine(prev, v);
        prev = v;
    }
    info->toolpaths.append(path);
    builder.results.append(info);

    UserDeviceDef device;
    device.Settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom protocol(1);
    protocol.SetDevice(&device);
    JobSettings settings;
    // Summed over all iterations, because SetBytesProcessed expects the total of the run and not
    // the size of one output.
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray out;
        protocol.GenerateCuts(builder, settings, out, false);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
    state.counters["moves"] = double(moves);
}
BENCHMARK(BM_GenerateMillionMoves)->Arg(1000000)->Unit(benchmark::kMillisecond);
