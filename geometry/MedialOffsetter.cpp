#include "geometry/MedialOffsetter.h"

#include "geometry/MedialShapeSource.h"
#include "geometry/PathTree.h"
#include "geometry/ProgressReporter.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"

#include <QDebug>

bool MedialOffsetter::ProgressCB::Update(float fraction)
{
    if (!reporter) return false;
    reporter->SetValue(base + int(float(span) * fraction));
    cancelled = reporter->WasCanceled();
    return cancelled;
}

MedialOffsetter::~MedialOffsetter()
{
    delete pathTree;
}

int MedialOffsetter::Build(const QList<Shape*>& sources)
{
    if (sources.isEmpty() || !sources.first()) return 0;
    Shape* outline = sources.first();
    boundsLimit = outline->GetBounds();
    boundsLimit.Inflate(0.25f);
    QList<Shape*> islands;
    int prims = 0;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        Shape* s = sources.at(i);
        if (!s) continue;
        if (i > 0) islands.append(s);
        if (PathShape* p = s->GetPath()) prims += int(p->prims().size());
    }
    qDebug().noquote() << "Building MAT";
    // Corner spurs are pruned by an absolute length. Cutting off the spur of
    // a corner moves the loops round it by up to twice |L - r| (the spur's
    // length against its neighbour's radius) at every level, so half the walk
    // tolerance keeps them within that tolerance. A threshold relative to the
    // radius (0.03 r) let the loops cut across obtuse corners by 0.06 r: half
    // a millimetre under the 157-degree peak of a 40 mm wide pocket.
    const double discard = -0.5 * tolerance;
    axis = buildMedialAxis(outline, islands, voro::Quantization { 1, 0.0001, 30, 1e-9 }, discard, &progress);
    if (progress.cancelled) return 0;
    walker.Attach(&axis);
    return prims;
}

bool MedialOffsetter::Accept(const QList<MedialWalker::ISLAND>& islands)
{
    if (islands.isEmpty()) return false;
    bool ok = true;
    for (const MedialWalker::ISLAND& island : islands) {
        PathShape* shape = islandToPathShape(island);
        if (boundsLimit.ContainsRect(shape->GetBounds())) {
            shapes.append(shape);
        } else {
            delete shape;
            ok = false;
        }
    }
    return ok;
}

bool MedialOffsetter::AddOffsetPass(double a, double b, double c)
{
    QList<MedialWalker::ISLAND> islands;
    if (b > 0.0 && b >= c) {
        // A stepover wider than one pass clears leaves material along the axis
        // in narrow places; the excursions reach it.
        const bool gap = a - b + c < a;
        walker.WalkOffsetLevel(a, tolerance, islands, gap ? a - b + c : -1.0, gap ? c : 0.0);
    } else {
        walker.WalkOffsetLoops(a, tolerance, islands);
    }
    return Accept(islands);
}

bool MedialOffsetter::AddCenterPaths(double a, double b, double c)
{
    QList<MedialWalker::ISLAND> islands;
    traceCenterPaths(walker, a, tolerance, b, c, islands);
    return Accept(islands);
}

void MedialOffsetter::Clear()
{
    delete pathTree;
    pathTree = nullptr;
    roots.clear();
    shapes.clear();
}

void MedialOffsetter::BuildPathTree(ProgressReporter* reporter)
{
    delete pathTree;
    pathTree = new PathTree;
    pathTree->nodesOnly = false;
    pathTree->verbose = true;
    pathTree->writePathFlags = true;
    pathTree->includeOpen = true;
    pathTree->quickTest = false;
    QList<Shape*> list;
    list.reserve(shapes.size());
    for (PathShape* s : shapes)
        list.append(s);
    pathTree->Build(list, false, reporter, 0, 0);
}

void MedialOffsetter::CollectShapes(QList<Shape*>& out, unsigned char order) const
{
    auto visit = [&](auto&& self, const Node* node) -> void {
        if (order == 0) out.append(node->shape);
        for (const Node* child : node->children)
            if (child) self(self, child);
        if (order == 1) out.append(node->shape);
    };
    for (const Node* node : roots)
        if (node) visit(visit, node);
}
