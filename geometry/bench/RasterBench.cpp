// Bitmap rasters: a 4000 x 3000 bitmap bent through the deform map and
// warped through a skewed quad, each by one worker and by four (wall time,
// since the workers are threads), and 10 000
// shapes on a 300 x 300 mm page converted to a bitmap at 254 dpi.
#include "core/Matrix2.h"
#include "geometry/WarpJob.h"
#include "geometry/raster/BitmapRenderSettings.h"
#include "geometry/raster/DeformMap.h"
#include "geometry/raster/RenderShapesToImage.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The corners moved by up to a tenth of the bitmap's size, the result about
// as many pixels as the source.
void WarpBitmap(benchmark::State& state)
{
    static const std::unique_ptr<BitmapShape> bitmap = LargeBitmap();
    const Rect2 b = bitmap->GetBounds();
    WarpJob job;
    job.source = b;
    job.corner0 = Point2(b.x + 20, b.y - 10);
    job.corner1 = Point2(b.x - 30, b.Bottom());
    job.corner2 = Point2(b.Right(), b.y + 25);
    job.corner3 = Point2(b.Right() + 40, b.Bottom() - 20);
    job.SetWorkerCount(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<BitmapShape> out(job.WarpBitmap(bitmap.get()));
        benchmark::DoNotOptimize(out.get());
    }
}

// The threaded part alone: the workers over a bent lattice into a
// 4000 x 3400 destination, without the bitmap shape made around the image
// (its display pixmaps are built on the calling thread whatever the count).
void DeformWorkers(benchmark::State& state)
{
    static const std::unique_ptr<BitmapShape> bitmap = LargeBitmap();
    const QImage source = bitmap->SourceImage.convertToFormat(QImage::Format_ARGB32);
    DeformMap_Worker::Lattice lattice;
    for (int i = 0; i < DeformMap::LatticeSize; ++i)
        for (int j = 0; j < DeformMap::LatticeSize; ++j) {
            const float u = float(i) / 32.0f, v = float(j) / 32.0f;
            lattice[std::size_t(i)][std::size_t(j)]
                = Point2(4000.0f * u, 3000.0f * v + 400.0f * 4.0f * u * (1.0f - u));
        }
    const int workers = int(state.range(0));
    for (auto _ : state) {
        QImage destination(4000, 3400, QImage::Format_ARGB32);
        destination.fill(0);
        std::vector<std::unique_ptr<DeformMap_Worker>> pool;
        for (int k = 0; k < workers; ++k)
            pool.push_back(std::make_unique<DeformMap_Worker>(source, destination, k, workers, lattice));
        for (int k = 1; k < workers; ++k)
            pool[std::size_t(k)]->start();
        pool[0]->run();
        for (int k = 1; k < workers; ++k)
            pool[std::size_t(k)]->wait();
        benchmark::DoNotOptimize(destination.constBits());
    }
}

// 100 x 100 shapes on a 3 mm pitch: squares and rings of four cubics.
void ConvertShapes(benchmark::State& state)
{
    std::vector<std::unique_ptr<Shape>> shapes;
    QList<Shape*> list;
    for (int row = 0; row < 100; ++row)
        for (int col = 0; col < 100; ++col) {
            auto* p = new PathShape;
            const Point2 o(col * 3.0f, row * 3.0f);
            if ((row + col) % 2) {
                for (const Point2& c : { Point2(0, 0), Point2(2.5f, 0), Point2(2.5f, 2.5f), Point2(0, 2.5f) })
                    p->AddVert(o + c);
                for (int i = 0; i < 4; ++i)
                    p->AddPrim(Prim::Line, i, (i + 1) % 4);
            } else {
                const float r = 1.25f, k = 0.5523f * r;
                const Point2 c = o + Point2(r, r);
                p->AddVert(Vert(c + Point2(r, 0), c + Point2(r, k), c + Point2(r, -k)));
                p->AddVert(Vert(c + Point2(0, r), c + Point2(-k, r), c + Point2(k, r)));
                p->AddVert(Vert(c + Point2(-r, 0), c + Point2(-r, -k), c + Point2(-r, k)));
                p->AddVert(Vert(c + Point2(0, -r), c + Point2(k, -r), c + Point2(-k, -r)));
                for (int i = 0; i < 4; ++i)
                    p->AddPrim(Prim::Bezier, i, (i + 1) % 4);
            }
            shapes.emplace_back(p);
            list.append(p);
        }
    for (auto _ : state) {
        BitmapRenderSettings settings;
        settings.renderMode = BitmapRenderSettings::RenderOutlines;
        std::unique_ptr<BitmapShape> bitmap(MakeBitmapShapeFromShapes(settings, list, nullptr));
        benchmark::DoNotOptimize(bitmap.get());
    }
}

} // namespace

BENCHMARK(ConvertShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(DeformBitmap)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WarpBitmap)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeformWorkers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
