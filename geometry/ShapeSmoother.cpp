#include "geometry/ShapeSmoother.h"

#include "core/GeometryMeasures.h"
#include "geometry/PathWalker.h"
#include "geometry/TrimSearch.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"
#include "shapes/ShapeContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <array>

namespace {

constexpr float MinSmoothLength = 0.01f;
constexpr float CollinearTolerance = 5e-5f;

Point2 Mean(const std::array<Point2, 8>& ring)
{
    Point2 sum;
    for (const Point2& p : ring)
        sum += p;
    return sum * 0.125f;
}

// A copy of the shape's path form in world coordinates, curves kept.
PathShape* WorldPathCopy(Shape* s)
{
    PathShape* p = s->GetPath();
    if (!p) return nullptr;
    auto* w = static_cast<PathShape*>(p->Clone(nullptr));
    w->CopyBaseFrom(*s);
    w->Parent = nullptr;
    w->SetTransform(PathWorldTransform(s, p));
    return w;
}

} // namespace

void SmoothSubPath(PathShape& path, float d)
{
    const double L = path.GetLength(nullptr);
    if (L <= MinSmoothLength || path.prims().isEmpty() || !(d > 0.0f)) return;
    const float w = 3.0 * d > L ? float(L / 3.0) : d;
    const int N = int(L / w * 8.0 + 0.5);
    const float s = w / 8.0f;
    const bool closed = path.verts()[path.prims().last().p1].pos == path.verts().first().pos;

    PathWalker walker;
    walker.SetPath(&path);
    std::array<Point2, 8> ring;
    if (closed) {
        walker.wrap = true;
        walker.AdvanceOnLines((N - 8) * s, false);
        for (int k = 1; k < 8; ++k) {
            walker.GetPoint(ring[size_t(k)]);
            walker.AdvanceOnLines(s, false);
        }
    } else {
        walker.wrap = false;
        ring.fill(path.verts()[path.prims().first().p0].pos);
    }

    QList<Point2> out;
    out.reserve(N + 8);
    for (int i = 0; i < N; ++i) {
        walker.GetPoint(ring[size_t(i % 8)]);
        const Point2 m = Mean(ring);
        if (i >= 2 && out.size() >= 2
            && PointLineDistance(m, out[out.size() - 2], out.last()) < CollinearTolerance) {
            out.removeLast();
        }
        out.append(m);
        walker.AdvanceOnLines(s, false);
    }
    if (!closed) {
        // The walker rests at the end: eight more samples pull the mean onto it.
        for (int k = 0; k < 8; ++k) {
            walker.GetPoint(ring[size_t((N + k) % 8)]);
            out.append(Mean(ring));
        }
    }
    if (out.size() <= 2) return;

    QList<Vert> verts;
    verts.reserve(out.size());
    for (const Point2& p : out)
        verts.append(Vert(p));
    QList<Prim> prims;
    const int n = int(out.size());
    for (int i = 0; i + 1 < n; ++i)
        prims.append(Prim { Prim::Line, i, i + 1 });
    if (closed) prims.append(Prim { Prim::Line, n - 1, 0 });
    path.Verts.list = verts;
    path.Prims.list = prims;
    path.InvalidateAll();
    path.GeometryChanged();
}

ShapeSmoother::~ShapeSmoother()
{
    qDeleteAll(smoothCache);
}

bool ShapeSmoother::Apply(float smoothing, float arcTolerance, float lineTolerance, ShapeCommandUndo& undo)
{
    results.clear();
    if (sources.isEmpty()) return false;

    QElapsedTimer timer;
    timer.start();
    qint64 smoothUs = 0;
    if (smoothing != 0.0f && smoothing != cachedDistance) {
        qDeleteAll(smoothCache);
        smoothCache.clear();
        const float flatten = ShapeContext::OutputTolerance() * 0.5f;
        for (Shape* src : sources) {
            QList<PathShape*> subPaths;
            src->CollectWorldSubPaths(subPaths, flatten);
            for (PathShape* p : subPaths) {
                SmoothSubPath(*p, smoothing);
                p->OwnerArray = src->OwnerArray;
                smoothCache.append(p);
            }
        }
        smoothUs = timer.nsecsElapsed() / 1000;
    }
    cachedDistance = smoothing;
    lastSmoothMicros = smoothUs;

    qint64 copyUs = 0, bakeUs = 0, arcUs = 0, lineUs = 0;
    auto lap = [&timer](qint64& into) {
        into += timer.nsecsElapsed() / 1000;
        timer.restart();
    };
    QList<Shape*> from;
    if (smoothing != 0.0f) {
        for (PathShape* p : smoothCache)
            from.append(p);
    } else {
        from = sources;
    }
    timer.restart();
    for (Shape* s : from) {
        PathShape* copy = smoothing != 0.0f ? static_cast<PathShape*>(s->Clone(nullptr)) : WorldPathCopy(s);
        lap(copyUs);
        if (!copy) continue;
        copy->BakeTransform(0);
        lap(bakeUs);
        if (arcTolerance > 0.0f) copy->FitArcs(arcTolerance);
        lap(arcUs);
        if (lineTolerance >= 0.0f) LineFit(*copy, lineTolerance);
        lap(lineUs);
        copy->OwnerArray = s->OwnerArray;
        results.append(copy);
    }
    qDebug().nospace() << "Smooth:" << smoothUs << "uS  Copy:" << copyUs << "uS  Bake:" << bakeUs
                       << "uS  Arc:" << arcUs << "uS  Line:" << lineUs << "uS";

    undo.BeginGroup(QCoreApplication::translate("ShapeSmoother", "Smooth / Optimize shapes"));
    QList<Shape*> arrays;
    for (Shape* r : results)
        if (!arrays.contains(r->OwnerArray)) arrays.append(r->OwnerArray);
    for (Shape* array : arrays) {
        QList<Shape*> ofArray;
        for (Shape* r : results)
            if (r->OwnerArray == array) ofArray.append(r);
        undo.AddNewShapes(ofArray, array);
    }
    undo.ChangeSelection(results);
    undo.DeleteShapes(sources);
    undo.EndGroup();
    return true;
}
