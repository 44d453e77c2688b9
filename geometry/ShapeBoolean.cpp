#include "geometry/ShapeBoolean.h"

#include "core/AppContext.h"
#include "geometry/ClipperMath.h"
#include "geometry/ClipperUtils.h"
#include "geometry/WorldOutlines.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <cmath>

namespace {

constexpr float CoarseTolerance = 0.15f;
constexpr float FineTolerance = 0.025f;
constexpr float CollapseDistance = 0.0125f;

bool InsideEvenOdd(const QList<Point2>& ring, const Point2& p)
{
    bool inside = false;
    for (qsizetype i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point2& a = ring[i];
        const Point2& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

void AddOriented(ClipperLib::Clipper& clipper, const QList<WorldOutline>& outlines, ClipperLib::PolyType type)
{
    for (const ClipperLib::Path& path : OrientedClipperPaths(outlines)) clipper.AddPath(path, type, true);
}

void CountLayer(const Layer* layer, QList<qint32>& counts)
{
    const int index = layer ? layer->index : 0;
    if (index < 0) return;
    if (counts.size() <= index) counts.resize(index + 1, 0);
    ++counts[index];
}

// One outline per connected run of the world sub-paths of the shape (already
// flattened, so every primitive is taken as a line), each counted at its layer.
void CollectOutlines(Shape* shape, float tolerance, QList<WorldOutline>& out, QList<qint32>& counts)
{
    if (!shape) return;
    QList<PathShape*> subPaths;
    shape->CollectWorldSubPaths(subPaths, tolerance);
    for (PathShape* path : subPaths) {
        const QList<Vert>& verts = path->verts();
        const int nv = int(verts.size());
        WorldOutline* run = nullptr;
        int runStart = -1;
        int lastEnd = -1;
        auto finish = [&]() {
            if (run && lastEnd == runStart && run->points.size() > 1) {
                run->closed = true;
                run->points.removeLast();
            }
        };
        for (const Prim& p : path->prims()) {
            if (p.p0 < 0 || p.p1 < 0 || p.p0 >= nv || p.p1 >= nv) continue;
            if (!run || p.p0 != lastEnd) {
                finish();
                out.append(WorldOutline());
                run = &out.last();
                CountLayer(path->GetLayer(), counts);
                runStart = p.p0;
                run->points.append(verts[p.p0].pos);
            }
            run->points.append(verts[p.p1].pos);
            lastEnd = p.p1;
        }
        finish();
    }
    qDeleteAll(subPaths);
}

Vert PlainVert(const Point2& p)
{
    Vert v;
    v.pos = p;
    v.c0 = Point2(1, 0);
    v.c1 = Point2(1, 0);
    v.flags = 0;
    return v;
}

} // namespace

// Outer outlines run counter-clockwise, the ones inside them clockwise, alternating
// with the nesting depth.
ClipperLib::Paths OrientedClipperPaths(const QList<WorldOutline>& outlines)
{
    ClipperLib::Paths paths;
    for (qsizetype i = 0; i < outlines.size(); ++i) {
        const QList<Point2>& pts = outlines[i].points;
        if (pts.size() < 3) continue;
        int depth = 0;
        for (qsizetype j = 0; j < outlines.size(); ++j)
            if (j != i && outlines[j].points.size() >= 3 && InsideEvenOdd(outlines[j].points, pts.first())) ++depth;
        ClipperLib::Path path;
        path.reserve(pts.size());
        for (const Point2& p : pts)
            path.emplace_back(ClipperLib::RoundHalfAway(double(p.x) * ShapeBoolean::Scale),
                              ClipperLib::RoundHalfAway(double(p.y) * ShapeBoolean::Scale));
        if (ClipperLib::Orientation(path) != (depth % 2 == 0)) ClipperLib::ReversePath(path);
        paths.push_back(std::move(path));
    }
    return paths;
}

ShapeBoolean::~ShapeBoolean() { delete result; }

void ShapeBoolean::Prepare()
{
    clipper.Clear();
    layerCounts.clear();
    const float tolerance = coarse ? CoarseTolerance : FineTolerance;
    QList<WorldOutline> subjects, clips;
    CollectOutlines(subject, tolerance, subjects, layerCounts);
    for (Shape* s : subjectList) CollectOutlines(s, tolerance, subjects, layerCounts);
    CollectOutlines(clip, tolerance, clips, layerCounts);
    for (Shape* s : clipList) CollectOutlines(s, tolerance, clips, layerCounts);
    AddOriented(clipper, subjects, ClipperLib::Subject);
    AddOriented(clipper, clips, ClipperLib::Clip);
}

bool ShapeBoolean::MakeShapesFromPaths(int operation, bool coarseOutlines, bool fitArcsToResult)
{
    coarse = coarseOutlines;
    fitArcs = fitArcsToResult;
    Prepare();

    ClipperLib::ClipType type = ClipperLib::Difference;
    if (operation == 1) type = ClipperLib::Intersection;
    else if (operation == 2) type = ClipperLib::Union;
    else if (operation == 3) type = ClipperLib::Xor;

    ClipperLib::Paths solution;
    if (!clipper.Execute(type, solution, ClipperLib::EvenOdd)) return false;

    GroupShape* group = solution.size() >= 2 ? new GroupShape : nullptr;
    int layerIndex = 0;
    for (qsizetype i = 1; i < layerCounts.size(); ++i)
        if (layerCounts[i] > layerCounts[layerIndex]) layerIndex = int(i);
    Layer* layer = theApp.GetCutSetting(layerIndex);

    PathShape* last = nullptr;
    for (const ClipperLib::Path& ring : solution) {
        auto* path = new PathShape;
        path->SetLayer(layer);
        for (const ClipperLib::IntPoint& ip : ring) {
            const Point2 p(float(double(ip.X) * (1.0 / Scale)), float(double(ip.Y) * (1.0 / Scale)));
            const int nv = int(path->verts().size());
            if (nv == 0) {
                path->AddVert(PlainVert(p));
                continue;
            }
            const Point2 q = path->verts().last().pos;
            if (std::fabs(p.x - q.x) < CollapseDistance && std::fabs(p.y - q.y) < CollapseDistance) {
                path->Verts.list.last() = PlainVert(p + (p - q) / 2);
                continue;
            }
            path->AddVert(PlainVert(p));
            path->AddPrim(Prim::Line, nv - 1, nv);
        }
        if (path->verts().isEmpty()) {
            delete path;
            continue;
        }
        if (!path->prims().isEmpty()) path->AddPrim(Prim::Line, int(path->verts().size()) - 1, 0);
        if (fitArcs && !coarse) path->FitArcs(ShapeContext::OutputTolerance() * 0.25f);
        if (group) group->AddChild(path, false);
        last = path;
    }
    result = group ? static_cast<Shape*>(group) : static_cast<Shape*>(last);
    return true;
}
