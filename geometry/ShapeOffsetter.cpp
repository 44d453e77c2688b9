#include "geometry/ShapeOffsetter.h"

#include "geometry/ClipperUtils.h"
#include "geometry/PathTree.h"
#include "geometry/ProgressReporter.h"
#include "geometry/WorldOutlines.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"

#include <QDebug>
#include <QElapsedTimer>
#include <cmath>

namespace {

// Bridges the clipper's progress polls to the reporter, at most every 80 ms.
class ClipperProg : public ClipperLib::progress_cb
{
public:
    ClipperProg(ProgressReporter* r, int b, int rg)
        : reporter(r)
        , base(b)
        , range(rg)
    {
        timer.start();
    }
    bool Report(double fraction) override
    {
        if (!reporter || timer.elapsed() < 80) return false;
        reporter->SetValue(int(range * fraction) + base);
        canceled = reporter->WasCanceled();
        timer.restart();
        return canceled;
    }
    ProgressReporter* reporter;
    int base;
    int range;
    bool canceled = false;
    QElapsedTimer timer;
};

ClipperLib::cInt ToUnits(float v, double scale)
{
    return ClipperLib::cInt(int32_t(std::round(double(v) * scale)));
}

double SignedAreaDeep(Shape* s)
{
    if (s->GetType() == ShapeType::Group) {
        double sum = 0;
        for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
            sum += SignedAreaDeep(static_cast<Shape*>(n));
        return sum;
    }
    PathShape* p = s->GetPath();
    return p ? p->SignedArea(nullptr) : 0.0;
}

void TakePaths(Shape* s, QList<Shape*>& out)
{
    if (s->GetType() != ShapeType::Group) {
        out.append(s);
        return;
    }
    auto* g = static_cast<GroupShape*>(s);
    while (MinNode* n = g->Children.head) {
        auto* child = static_cast<Shape*>(n);
        g->RemoveChild(child, false);
        if (child->GetType() == ShapeType::Path)
            out.append(child);
        else
            delete child;
    }
    delete g;
}

} // namespace

ShapeOffsetter::ShapeOffsetter()
    : clipper(2.0, 0.25)
{
}

ShapeOffsetter::~ShapeOffsetter()
{
    Clear();
}

void ShapeOffsetter::Clear()
{
    qDeleteAll(flatPaths);
    flatPaths.clear();
    delete tree;
    tree = nullptr;
}

bool ShapeOffsetter::Prepare()
{
    const float tolerance = coarse ? 0.125f : std::min(ShapeContext::OutputTolerance(), 0.03125f);
    referenceArea = 0.0f;
    bool rebuilt = false;
    if (flatPaths.isEmpty() || flatTolerance != tolerance) {
        rebuilt = true;
        ++flattenCount;
        layerUse.clear();
        Clear();
        QList<WorldOutline> outlines;
        for (Shape* s : inputs)
            CollectWorldOutlines(s, tolerance, outlines);
        for (const WorldOutline& o : outlines) {
            PathShape* p = LinePath(o);
            if (!p) continue;
            if (o.owner) p->SetLayer(o.owner->GetLayer());
            flatPaths.append(p);
        }
        if (!skipNesting) {
            tree = new PathTree;
            tree->writePathFlags = true;
            QList<Shape*> list(flatPaths.begin(), flatPaths.end());
            if (progress) progress->SetValue(0);
            tree->Build(list, false, progress, 0, 1000);
            for (PathTree::Node* node : tree->nodes) {
                if (!node->path) continue;
                const float area = node->path->SignedArea(nullptr);
                const bool odd = node->depth & 1;
                if ((odd && area >= 0.0f) || (!odd && area < 0.0f)) {
                    node->path->ReverseDirection();
                    node->area = -node->area;
                    referenceArea -= std::fabs(area);
                } else {
                    referenceArea += std::fabs(area);
                }
            }
            if (progress) progress->SetValue(1000);
        }
        flatTolerance = tolerance;
    }
    referenceArea = std::max(referenceArea, 0.01f);
    if (!rebuilt && addedJoinType == joinType && addedOuterOnly == outerOnly) return false;

    addedJoinType = joinType;
    addedOuterOnly = outerOnly;
    clipper.Clear();
    int number = 0;
    for (PathShape* p : flatPaths) {
        const PathTree::Node* node = tree ? tree->byShape.value(p) : nullptr;
        if (outerOnly && node && node->depth > 0) continue;
        if (dropVanishing && node && node->children.isEmpty()) {
            const bool odd = node->depth & 1;
            if ((!odd && delta < 0.0f) || (odd && delta > 0.0f)) {
                const float L = 2.0f * std::fabs(delta);
                const Rect2 b = p->GetBounds();
                if (L * L > std::fabs(node->area) || L > b.width || L > b.height) {
                    ++number;
                    continue;
                }
            }
        }
        AddShape(p, number++);
    }
    return true;
}

void ShapeOffsetter::AddShape(Shape* shape, int number)
{
    if (shape->GetType() == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            AddShape(static_cast<Shape*>(n), number);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path) return;
    if (Layer* layer = path->GetLayer()) {
        const int i = layer->index;
        if (i >= 0) {
            while (layerUse.size() <= i)
                layerUse.append(0);
            while (layers.size() <= i)
                layers.append(nullptr);
            ++layerUse[i];
            layers[i] = layer;
        }
    }
    const QList<Prim>& prims = path->prims();
    const QList<Vert>& v = path->verts();
    const auto end = path->IsClosed() ? ClipperLib::ClosedPolygon : ClipperLib::EndType(endType);
    const int64_t high = int64_t(uint32_t(number % 65536) << 16);
    ClipperLib::Path run;
    int pointNo = 0;
    auto addPoint = [&](const Point2& p) {
        const int64_t id = (high | int64_t(pointNo++ % 65536)) << 32;
        run.emplace_back(ToUnits(p.x, scale), ToUnits(p.y, scale), id | int64_t(0xFFFFFFFF));
    };
    auto flush = [&]() {
        if (!run.empty()) clipper.AddPath(run, ClipperLib::JoinType(joinType), end);
        run.clear();
    };
    for (qsizetype i = 0; i < prims.size(); ++i) {
        const Prim& p = prims[i];
        if (p.type != Prim::Line) continue;
        if (i == 0 || p.p0 != prims[i - 1].p1) {
            flush();
            addPoint(v[p.p0].pos);
        }
        // A closed run does not repeat its first point.
        if (!(end == ClipperLib::ClosedPolygon && i == prims.size() - 1 && p.p1 == prims.first().p0))
            addPoint(v[p.p1].pos);
    }
    flush();
}

Layer* ShapeOffsetter::ResultLayer() const
{
    int best = -1;
    for (int i = 0; i < layerUse.size(); ++i)
        if (layerUse[i] > 0 && (best < 0 || layerUse[i] > layerUse[best])) best = i;
    if (best >= 0) return layers.value(best);
    for (Layer* l : layers)
        if (l) return l;
    return nullptr;
}

Shape* ShapeOffsetter::BuildResult(const ClipperLib::Paths& solution, QList<QList<int32_t>>* sourceIds)
{
    GroupShape* group = solution.size() >= 2 ? new GroupShape : nullptr;
    Layer* layer = ResultLayer();
    PathShape* single = nullptr;
    for (const ClipperLib::Path& sp : solution) {
        if (sp.empty()) continue;
        auto* p = new PathShape;
        p->SetLayer(layer);
        QList<int32_t> ids;
        for (const ClipperLib::IntPoint& q : sp) {
            Vert v;
            v.pos = Point2(float(double(q.X) / scale), float(double(q.Y) / scale));
            v.c0 = v.c1 = Point2(1, 0);
            p->AddVert(v);
            ids.append(int32_t(uint64_t(q.Z) >> 32));
        }
        const int n = int(sp.size());
        for (int i = 0; i + 1 < n; ++i)
            p->AddPrim(Prim::Line, i, i + 1);
        if (n > 1) p->AddPrim(Prim::Line, n - 1, 0);
        if (fitArcs && !coarse) p->FitArcs(ShapeContext::OutputTolerance() * 0.25f);
        if (sourceIds) sourceIds->append(ids);
        if (group)
            group->AddChild(p, false);
        else
            single = p;
    }
    if (group && !group->Children.head) {
        delete group;
        return nullptr;
    }
    return group ? static_cast<Shape*>(group) : single;
}

void ShapeOffsetter::Offset(bool coarseFlattening, bool refitArcs, QList<QList<int32_t>>* sourceIds)
{
    coarse = coarseFlattening;
    fitArcs = refitArcs;
    switch (joinMode) {
    case 1:
        joinType = ClipperLib::Square;
        endType = ClipperLib::OpenSquare;
        break;
    case 2:
        joinType = ClipperLib::Miter;
        endType = ClipperLib::OpenButt;
        break;
    default:
        joinType = ClipperLib::Round;
        endType = ClipperLib::OpenRound;
        break;
    }
    QElapsedTimer timer;
    timer.start();
    Prepare();
    const qint64 prepMs = timer.elapsed();

    ClipperProg bridge(progress, progressMin, progressMax - progressMin);
    clipper.ProgressCallback = (!iterate && progress) ? &bridge : nullptr;
    usedArcTolerance = arcTolerance != 0.0 ? arcTolerance : (delta < 0.2f ? 0.8 : 2.0);
    clipper.ArcTolerance = usedArcTolerance;
    clipper.MiterLimit = 10.0;

    qint64 computeMs = 0, buildMs = 0;
    QList<Shape*> levelResults;
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    bool firstUpdate = true;
    double lastArea = referenceArea;
    // Level 1 still comes from the inputs, which may hold open runs that level 0 (the
    // plain union) dropped; every later level grows or shrinks the one before by
    // delta. Disks compose exactly, so with round joins the regions are those of
    // offsetting the inputs by the whole distance, without that offset's raw outline
    // folding back over itself more with every level. Squared and mitred corners do
    // not compose (a mitre's reach depends on edges that vanish on the way) and keep
    // the direct form.
    const bool fromPrevious = iterate && joinType == ClipperLib::Round;
    ClipperLib::Paths previous;
    for (int k = iterate ? 0 : 1;; ++k) {
        if (iterate && progress && (firstUpdate || sinceUpdate.elapsed() >= 201)) {
            firstUpdate = false;
            sinceUpdate.restart();
            const int r = progressMax - progressMin;
            if (progressMin >= progressMax)
                progress->SetValue(progressMin + k % 4);
            else
                progress->SetValue(progressMin + int(r - r * std::sqrt(std::fabs(lastArea) / referenceArea)));
        }
        QElapsedTimer step;
        step.start();
        ClipperLib::Paths solution;
        ClipperLib::Path centres;
        if (fromPrevious && k >= 2)
            OffsetLevel(previous, k, solution);
        else
            clipper.Execute(solution, centres, double(float(float(k * delta) * float(scale))), angle);
        computeMs += step.restart();
        result = BuildResult(solution, sourceIds);
        buildMs += step.elapsed();
        if (fromPrevious) previous = std::move(solution);
        if (!iterate) break;
        if (!result) break;
        lastArea = SignedAreaDeep(result);
        levelResults.append(result);
        result = nullptr;
        if (progress && progress->WasCanceled()) break;
    }
    clipper.ProgressCallback = nullptr;

    if (iterate && !levelResults.isEmpty()) {
        // Last level first; groups are opened breadth first after the shapes before them.
        QList<Shape*> queue(levelResults.rbegin(), levelResults.rend());
        for (qsizetype i = 0; i < queue.size(); ++i) {
            Shape* s = queue[i];
            if (s->GetType() == ShapeType::Group) {
                auto* g = static_cast<GroupShape*>(s);
                while (MinNode* n = g->Children.head) {
                    auto* child = static_cast<Shape*>(n);
                    g->RemoveChild(child, false);
                    queue.append(child);
                }
                delete g;
            } else {
                levels.append(s);
            }
        }
        levelTree = new PathTree;
        levelTree->writePathFlags = true;
        levelTree->includeOpen = true;
        levelTree->quickTest = true;
        const int lo = progressMin <= progressMax ? progressMax - 3 : progressMin;
        const int hi = progressMin <= progressMax ? progressMax : progressMin + 3;
        levelTree->Build(levels, false, progress, lo, hi);
    }
    qDebug().noquote() << "Offset prep:" << prepMs << "compute:" << computeMs << "build:" << buildMs;
}

void ShapeOffsetter::OffsetLevel(ClipperLib::Paths& previous, int k, ClipperLib::Paths& solution)
{
    // Vertices that the last level left nearly in line cost time in every later level
    // and add nothing; a quarter of the arc tolerance keeps the drift over many levels
    // well inside the tolerance of one direct offset.
    const double dropTolerance = 0.25 * clipper.ArcTolerance;
    ClipperLib::PolygonOffsetter next(clipper.MiterLimit, clipper.ArcTolerance);
    next.ArcStepRadius = std::fabs(double(k) * double(delta) * scale);
    next.GroupDisjoint = clipper.GroupDisjoint;
    next.ParallelGroups = clipper.ParallelGroups;
    for (ClipperLib::Path& p : previous) {
        ClipperLib::DropNearCollinear(p, dropTolerance);
        next.AddPath(p, ClipperLib::JoinType(joinType), ClipperLib::ClosedPolygon);
    }
    ClipperLib::Path centres;
    next.Execute(solution, centres, double(float(delta * float(scale))), angle);
}

void ShapeOffsetter::OffsetEach(bool coarseFlattening, bool refitArcs)
{
    const QList<Shape*> all = inputs;
    QList<Shape*> gathered;
    for (Shape* s : all) {
        inputs = { s };
        Clear();
        Offset(coarseFlattening, refitArcs);
        if (result) TakePaths(result, gathered);
        result = nullptr;
    }
    inputs = all;
    Clear();
    if (gathered.isEmpty()) {
        result = nullptr;
        return;
    }
    auto* group = new GroupShape;
    for (Shape* s : gathered)
        group->AddChild(s, false);
    result = group;
}

void ShapeOffsetter::TakeResultShapes(QList<Shape*>& out)
{
    if (!result) return;
    TakePaths(result, out);
    result = nullptr;
}
