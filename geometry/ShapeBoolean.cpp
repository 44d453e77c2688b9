#include "geometry/ShapeBoolean.h"

#include "core/AppContext.h"
#include "geometry/ClipperMath.h"
#include "geometry/ClipperUtils.h"
#include "geometry/PathTree.h"
#include "geometry/ProgressSource.h"
#include "geometry/ThinKeepingClear.h"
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

void CountLayer(const Layer* layer, QList<qint32>& counts)
{
    const int index = layer ? layer->index : 0;
    if (index < 0) return;
    if (counts.size() <= index) counts.resize(index + 1, 0);
    ++counts[index];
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

// The world outlines of a shape, one path for each run, as they are: the
// world copies that editing makes drop vertices within a thousandth of a
// millimetre of the chord past them, to either side, and a result made from
// them would stray outside its operands by as much.
void CollectPaths(Shape* shape, float tolerance, QList<PathShape*>& out)
{
    if (!shape) return;
    const ShapeType type = shape->GetType();
    if (type == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            CollectPaths(static_cast<Shape*>(n), tolerance, out);
        return;
    }
    // Bitmaps have no outline here, nor an array of its own.
    if (type == ShapeType::Bitmap || type == ShapeType::VirtualArray || !shape->GetPath()) return;
    QList<WorldOutline> outlines;
    CollectWorldOutlines(shape, tolerance, outlines);
    for (const WorldOutline& o : outlines) {
        auto* path = new PathShape;
        path->SetLayer(shape->GetLayer());
        for (const Point2& q : o.points)
            path->AddVert(PlainVert(q));
        const int n = int(o.points.size());
        for (int i = 0; i + 1 < n; ++i)
            path->AddPrim(Prim::Line, i, i + 1);
        if (o.closed && n > 1) path->AddPrim(Prim::Line, n - 1, 0);
        out.append(path);
    }
}

ClipperLib::IntPoint ToClipper(const Point2& p)
{
    return ClipperLib::IntPoint(ClipperLib::RoundHalfAway(double(p.x) * ShapeBoolean::Scale),
        ClipperLib::RoundHalfAway(double(p.y) * ShapeBoolean::Scale));
}

} // namespace

ShapeBoolean::~ShapeBoolean()
{
    delete result;
    ClearPreparedPaths();
}

void ShapeBoolean::ClearPreparedPaths()
{
    qDeleteAll(subjectPaths);
    subjectPaths.clear();
    qDeleteAll(clipPaths);
    clipPaths.clear();
}

void ShapeBoolean::PrepareInputs()
{
    if (!prepared) ClearPreparedPaths();
    clipper.Clear();
    layerCounts.clear();
    if (!prepared) {
        const float tolerance = coarse ? CoarseTolerance : FineTolerance;
        CollectPaths(subject, tolerance, subjectPaths);
        for (Shape* s : std::as_const(subjectList))
            CollectPaths(s, tolerance, subjectPaths);
        CollectPaths(clip, tolerance, clipPaths);
        for (Shape* s : std::as_const(clipList))
            CollectPaths(s, tolerance, clipPaths);
    }
    const int subjects = int(subjectPaths.size());
    const int total = subjects + int(clipPaths.size());
    std::unique_ptr<ProgressTask> task;
    if (!quiet && progressSource) task = progressSource->Begin(QString(), total, 300, false);
    OrientAndAdd(subjectPaths, false, task.get(), 0, subjects);
    OrientAndAdd(clipPaths, true, task.get(), subjects, total);
}

void ShapeBoolean::OrientAndAdd(
    const QList<PathShape*>& paths, bool isClip, ProgressTask* task, int from, int to)
{
    if (!quiet) {
        PathTree tree;
        tree.Build(QList<Shape*>(paths.begin(), paths.end()), false, task, from, to);
        for (const PathTree::Node* node : std::as_const(tree.nodes)) {
            if (!node->path) continue;
            const bool outer = node->depth % 2 == 0;
            if (outer ? node->area < 0 : node->area > 0) node->path->ReverseDirection();
        }
        if (task) task->SetValue(to);
    }
    for (PathShape* p : paths)
        AddShapePaths(p, isClip);
}

void ShapeBoolean::AddShapePaths(Shape* shape, bool isClip)
{
    if (!shape) return;
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            AddShapePaths(static_cast<Shape*>(n), isClip);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path) return;
    CountLayer(path->GetLayer(), layerCounts);
    const Matrix2 w = shape->GetWorldTransform();
    const QList<Vert>& v = path->verts();
    const int nv = int(v.size());
    const ClipperLib::PolyType type = isClip ? ClipperLib::Clip : ClipperLib::Subject;
    ClipperLib::Path contour;
    auto hand = [&]() {
        if (!contour.empty()) clipper.AddPath(contour, type, true);
        contour.clear();
    };
    int lastEnd = -1;
    for (const Prim& p : path->prims()) {
        if (p.p0 < 0 || p.p1 < 0 || p.p0 >= nv || p.p1 >= nv) continue;
        if (contour.empty() || p.p0 != lastEnd) {
            hand();
            contour.push_back(ToClipper(w.Map(v[p.p0].pos)));
        }
        contour.push_back(ToClipper(w.Map(v[p.p1].pos)));
        lastEnd = p.p1;
    }
    hand();
}

bool ShapeBoolean::MakeShapesFromPaths(int operation, bool coarseOutlines, bool fitArcsToResult)
{
    coarse = coarseOutlines;
    fitArcs = fitArcsToResult;
    PrepareInputs();

    ClipperLib::ClipType type = ClipperLib::Difference;
    if (operation == 1)
        type = ClipperLib::Intersection;
    else if (operation == 2)
        type = ClipperLib::Union;
    else if (operation == 3)
        type = ClipperLib::Xor;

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
            if (p == path->verts().last().pos) continue;
            path->AddVert(PlainVert(p));
            path->AddPrim(Prim::Line, nv - 1, nv);
        }
        if (path->verts().isEmpty()) {
            delete path;
            continue;
        }
        if (!path->prims().isEmpty()) path->AddPrim(Prim::Line, int(path->verts().size()) - 1, 0);
        // Points closer than the collapse distance become one. The result's
        // region lies on the left of its rings, and the collapse only takes
        // from it: a vertex goes where the chord past it runs inside, and the
        // ends of a short edge in a dent give way to where the edges on either
        // side meet, inside too. Moved outwards, the outline of an
        // intersection would leave its operands, and a tool kept clear of it
        // would cut into a wall.
        ThinKeepingClear(*path, CollapseDistance, 0.0f, false);
        if (fitArcs && !coarse) path->FitArcs(ShapeContext::OutputTolerance() * 0.25f);
        if (group) group->AddChild(path, false);
        last = path;
    }
    result = group ? static_cast<Shape*>(group) : static_cast<Shape*>(last);
    return true;
}
