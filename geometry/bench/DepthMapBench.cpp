// Depth maps of large meshes: casting the rays for a 10^6-triangle height
// field over 200 x 200 mm at 10 px/mm, the same density over twice the area
// (the time should grow with the area, at most 2.2 times), and re-mapping
// the cached 2000 x 2000 raster after a cut-off change (under 100 ms).
#include "geometry/raster/DepthMapConvert.h"
#include "shapes/model/ModelShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A wavy height field of columns x rows quads (two triangles each) over
// width x height mm.
std::unique_ptr<ModelShape> HeightField(float width, float height, int columns, int rows)
{
    auto model = std::make_unique<ModelShape>();
    model->Vertices.reserve(qsizetype(columns + 1) * (rows + 1));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const float x = width * float(c) / float(columns);
            const float y = height * float(r) / float(rows);
            model->Vertices.append(Point3(x, y, 5.0f + 2.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f)));
        }
    model->Faces.reserve(qsizetype(columns) * rows * 2);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = r * (columns + 1) + c;
            const int b = a + 1;
            const int d = a + columns + 1;
            const int e = d + 1;
            ModelFace f;
            f.i0 = a;
            f.i1 = b;
            f.i2 = e;
            model->Faces.append(f);
            f.i1 = e;
            f.i2 = d;
            model->Faces.append(f);
        }
    return model;
}

// Arg 1: 200 x 200 mm with 10^6 triangles; arg 2: 400 x 200 mm with 2 * 10^6.
void CastRays(benchmark::State& state)
{
    const int times = int(state.range(0));
    const auto model = HeightField(200.0f * float(times), 200.0f, 1000 * times, 500);
    state.counters["triangles"] = double(model->Faces.size());
    for (auto _ : state) {
        model->DepthCache = DepthCacheEntry();
        DepthMapConvert converter(model.get());
        if (!converter.render()) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(converter.rawImage().constBits());
    }
}

void RemapCachedRaster(benchmark::State& state)
{
    static const auto model = HeightField(200.0f, 200.0f, 1000, 500);
    DepthMapConvert converter(model.get());
    if (!converter.render() || converter.width() != 2000) {
        state.SkipWithError("render failed");
        return;
    }
    converter.outputImage();
    bool high = false;
    for (auto _ : state) {
        high = !high;
        converter.setCutoff(high ? 0.3f : 0.2f);
        const QImage out = converter.outputImage();
        benchmark::DoNotOptimize(out.constBits());
    }
}

} // namespace

BENCHMARK(CastRays)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RemapCachedRaster)->Unit(benchmark::kMillisecond);
