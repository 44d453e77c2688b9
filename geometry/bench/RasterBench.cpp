// Bitmap rasters: a 4000 x 3000 bitmap bent through the deform map by one
// worker and by four (wall time, since the workers are threads).
#include "core/Matrix2.h"
#include "geometry/raster/DeformMap.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<BitmapShape> LargeBitmap()
{
    QImage image(4000, 3000, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba(x % 256, y % 256, (x ^ y) % 256, 255);
    }
    // 10 pixels a millimetre: 400 x 300 mm.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    auto bitmap = std::make_unique<BitmapShape>();
    bitmap->SetImage(image, false, true);
    bitmap->SetTransform(Matrix2());
    return bitmap;
}

void DeformBitmap(benchmark::State& state)
{
    static const std::unique_ptr<BitmapShape> bitmap = LargeBitmap();
    DeformMap map(bitmap->GetBounds());
    for (int r = 1; r <= 2; ++r)
        for (int k = 0; k < 4; ++k)
            map.SetControlPoint(4 * r + k, map.ControlPoint(4 * r + k) + Point2(0, 60));
    map.SetControlPoint(0, map.ControlPoint(0) + Point2(-40, 30));
    map.SetWorkerCount(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<BitmapShape> out(map.DeformBitmap(bitmap.get()));
        benchmark::DoNotOptimize(out.get());
    }
}

} // namespace

BENCHMARK(DeformBitmap)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
