// Bitmap rasters: a 4000 x 3000 bitmap bent through the deform map by one
// worker and by four (wall time, since the workers are threads), and 10 000
// shapes on a 300 x 300 mm page converted to a bitmap at 254 dpi.
#include "core/Matrix2.h"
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
