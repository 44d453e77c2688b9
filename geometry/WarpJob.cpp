#include "geometry/WarpJob.h"

#include "app/DebugLog.h"
#include "core/Matrix2.h"
#include "geometry/raster/WarpSampling.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

void CopyOutputSettings(const Shape& from, Shape& to)
{
    to.LoadIndex = from.LoadIndex;
    to.CutOrder = from.CutOrder;
    to.PowerScale = from.PowerScale;
    AttachShapeToOperation(&to, from.GetFirstOperation());
    to.SetLayer(from.GetLayer());
}

} // namespace

Point2 WarpJob::Map(const Point2& p) const
{
    // In doubles, and over the extent between the rectangle's stored corners
    // (x + width rounds), so that the identity warp gives back every float
    // exactly.
    const double u = (double(p.x) - source.x) / (double(source.Right()) - source.x);
    const double v = (double(p.y) - source.y) / (double(source.Bottom()) - source.y);
    const double lx = corner0.x + (double(corner1.x) - corner0.x) * v;
    const double ly = corner0.y + (double(corner1.y) - corner0.y) * v;
    const double rx = corner2.x + (double(corner3.x) - corner2.x) * v;
    const double ry = corner2.y + (double(corner3.y) - corner2.y) * v;
    return Point2(float(lx + (rx - lx) * u), float(ly + (ry - ly) * u));
}

void WarpJob::Run(bool warp)
{
    warpBitmaps = warp;
    results.clear();
    for (Shape* s : std::as_const(shapes))
        if (Shape* w = WarpShape(s)) results.append(w);
}

PathShape* WarpJob::WarpRun(const PathShape& run, const Shape& from, const Matrix2& world) const
{
    auto* out = new PathShape;
    CopyOutputSettings(from, *out);
    for (const Prim& p : run.prims())
        out->AddPrim(p.type, p.p0, p.p1);
    for (const Vert& v : run.verts())
        out->AddVert(Vert(Map(world.Map(v.pos)), Map(world.Map(v.c0)), Map(world.Map(v.c1)), v.flags));
    return out;
}

Shape* WarpJob::WarpShape(Shape* s)
{
    if (!s) return nullptr;
    switch (s->GetType()) {
    case ShapeType::Group: {
        auto* group = new GroupShape;
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            if (Shape* w = WarpShape(static_cast<Shape*>(n))) group->AddChild(w, false);
        return group;
    }
    case ShapeType::VirtualArray:
        return nullptr;
    case ShapeType::Bitmap:
        if (warpBitmaps) return WarpBitmap(static_cast<BitmapShape*>(s));
        break;
    default:
        break;
    }
    PathShape* path = s->GetPath();
    if (!path) return nullptr;
    const Matrix2 parent = ParentWorld(*s);
    QList<PathShape*> runs;
    path->SplitSubPaths(runs);
    if (runs.size() <= 1) {
        qDeleteAll(runs);
        return WarpRun(*path, *s, path->Transform * parent);
    }
    auto* group = new GroupShape;
    for (PathShape* run : std::as_const(runs)) {
        group->AddChild(WarpRun(*run, *s, run->Transform * parent), false);
        delete run;
    }
    return group;
}

void WarpJob::SetWorkerCount(int count)
{
    workerCount = std::clamp(count, 1, 32);
}

BitmapShape* WarpJob::WarpBitmap(BitmapShape* bitmap)
{
    PathShape* outline = bitmap->GetPath();
    if (!outline || outline->verts().size() != 4) return nullptr;
    const Matrix2 world = outline->Transform * ParentWorld(*bitmap);
    const QList<Vert>& ov = outline->verts();
    const std::array<int, 4> order { 1, 0, 3, 2 };
    std::array<Point2, 4> q;
    for (int i = 0; i < 4; ++i)
        q[std::size_t(i)] = Map(world.Map(ov[order[std::size_t(i)]].pos));

    const double doubleArea = TwiceQuadArea(q);
    const double area = doubleArea * 0.5;

    const QImage& src = bitmap->SourceImage;
    const int sw = src.width();
    const int sh = src.height();
    if (sw <= 0 || sh <= 0 || area <= 0) return nullptr;
    const double scale = std::sqrt(double(sw) * sh / area);

    float minX = q[0].x, minY = q[0].y, maxX = q[0].x, maxY = q[0].y;
    for (const Point2& p : q) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const float bw = maxX - minX;
    const float bh = maxY - minY;
    const int k = int(std::lround(bw * scale));
    const int l = int(std::lround(bh * scale));
    if (k <= 0 || l <= 0) return nullptr;
    const bool log = DebugLogEnabled.load(std::memory_order_relaxed);
    if (log) {
        qDebug() << "Src area:" << sw * sh << "Dest area:" << doubleArea << "scale:" << scale;
        qDebug().nospace() << "srcSize: " << sw << "x" << sh << " dstSize: " << k << "x" << l;
    }

    QImage dst(k, l, QImage::Format_ARGB32);
    dst.fill(Qt::transparent);
    const QImage argb = src.convertToFormat(QImage::Format_ARGB32);
    const Point2 min(minX, minY);
    Point2 corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = (q[std::size_t(i)] - min) * float(scale);

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<WarpMap_Worker>> workers;
    for (int i = 0; i < workerCount; ++i)
        workers.push_back(std::make_unique<WarpMap_Worker>(argb, dst, i, workerCount, corners));
    for (std::size_t i = 1; i < workers.size(); ++i)
        workers[i]->start(QThread::InheritPriority);
    workers[0]->run();
    for (std::size_t i = 1; i < workers.size(); ++i)
        workers[i]->wait();
    if (log) qDebug() << "uSec:" << timer.nsecsElapsed() / 1000;

    dst.setDotsPerMeterX(int(std::lround(k / (bw / 1000.0))));
    dst.setDotsPerMeterY(int(std::lround(l / (bh / 1000.0))));

    auto* out = new BitmapShape;
    CopyOutputSettings(*bitmap, *out);
    CopyPictureSettings(*bitmap, *out);
    if (!out->SetImage(dst, false, true)) {
        delete out;
        return nullptr;
    }
    out->SetTransform(Matrix2(Point2(minX + bw * 0.5f, minY + bh * 0.5f)));
    return out;
}

WarpMap_Worker::WarpMap_Worker(
    const QImage& source, QImage& destination, int first, int step, const Point2 (&corners)[4])
    : src(source)
    , dst(destination)
    , srcBits(source.constBits())
    , dstBits(destination.bits())
    , firstRow(first)
    , rowStep(step)
    , a(corners[0])
    , b(corners[1])
    , c(corners[2])
    , d(corners[3])
{
}

void WarpMap_Worker::run()
{
    const int sw = src.width();
    const int sh = src.height();
    const double ex = double(a.x) - b.x + c.x - d.x;
    const double ey = double(a.y) - b.y + c.y - d.y;
    const double bx = double(b.x) - a.x, by = double(b.y) - a.y;
    const double dx = double(d.x) - a.x, dy = double(d.y) - a.y;
    const double quadratic = ex * dy - ey * dx;
    for (int y = firstRow; y < dst.height(); y += rowStep) {
        auto* row = reinterpret_cast<QRgb*>(dstBits + qsizetype(y) * dst.bytesPerLine());
        for (int x = 0; x < dst.width(); ++x) {
            PixelAverage average;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const double rx = x + 0.33 + 0.33 * i - a.x;
                    const double ry = y + 0.33 + 0.33 * j - a.y;
                    const double k1 = ey * rx - ex * ry + (dy * bx - dx * by);
                    const double k0 = rx * by - bx * ry;
                    const double disc = k1 * k1 - 4 * k0 * quadratic;
                    if (disc < 1e-4 || std::fabs(k0) < 1e-4) continue;
                    const double root = std::sqrt(disc);
                    double v = 2 * k0 / (-k1 - root);
                    if (!(v >= 0 && v <= 1)) v = 2 * k0 / (root - k1);
                    double w = ex * v + bx;
                    if (w == 0) w = 0.001;
                    const double u = (rx - dx * v) / w;
                    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) continue;
                    const int col = int(u * sw);
                    const int line = int(v * sh);
                    if (col >= sw || line >= sh) continue;
                    average.Add(
                        reinterpret_cast<const QRgb*>(srcBits + qsizetype(line) * src.bytesPerLine())[col]);
                }
            average.StoreIn(row[x]);
        }
    }
}
