#include "geometry/MedialCentrelines.h"

#include "geometry/MedialShapeSource.h"
#include "geometry/MedialWalker.h"
#include "geometry/PathTree.h"
#include "shapes/PathShape.h"

#include <QHash>
#include <QSet>
#include <utility>

namespace {

// Vertices shared by exact position; a segment is written once whichever way it is met.
struct SharedPathBuilder
{
    explicit SharedPathBuilder(PathShape& p)
        : path(p)
    {
    }
    int vertexAt(const Point2& p)
    {
        const auto key = std::make_pair(p.x, p.y);
        auto it = index.find(key);
        if (it != index.end()) return it.value();
        Vert v;
        v.pos = p;
        v.c0 = v.c1 = Point2(1.0f, 0.0f);
        const int i = path.AddVert(v);
        index.insert(key, i);
        return i;
    }
    void line(int a, int b)
    {
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        if (a == b || segments.contains(key)) return;
        segments.insert(key);
        path.AddPrim(Prim::Line, a, b);
    }
    PathShape& path;
    QHash<std::pair<float, float>, int> index;
    QSet<std::pair<int, int>> segments;
};

// A branching axis is one connected piece whose branches share their junction
// vertices, though its primitives cannot run head to tail; only pieces that
// share no vertex become paths of their own.
void appendConnectedParts(PathShape* path, QList<PathShape*>& out)
{
    const QList<Vert>& verts = path->verts();
    QList<int> root(verts.size());
    for (int i = 0; i < root.size(); ++i)
        root[i] = i;
    auto find = [&](int v) {
        while (root[v] != v)
            v = root[v] = root[root[v]];
        return v;
    };
    for (const Prim& p : path->prims())
        root[find(p.p0)] = find(p.p1);
    QHash<int, int> partOf;
    for (const Prim& p : path->prims())
        if (!partOf.contains(find(p.p0))) partOf.insert(find(p.p0), int(partOf.size()));
    if (partOf.size() <= 1) {
        out.append(path);
        return;
    }
    QList<PathShape*> parts(partOf.size());
    QList<QHash<int, int>> indices(partOf.size());
    for (int k = 0; k < parts.size(); ++k)
        parts[k] = new PathShape;
    for (const Prim& p : path->prims()) {
        const int k = partOf.value(find(p.p0));
        int ends[2];
        for (int j = 0; j < 2; ++j) {
            const int v = j == 0 ? p.p0 : p.p1;
            auto it = indices[k].find(v);
            if (it == indices[k].end()) it = indices[k].insert(v, parts[k]->AddVert(verts.at(v)));
            ends[j] = it.value();
        }
        parts[k]->AddPrim(Prim::Line, ends[0], ends[1]);
    }
    out.append(parts);
    delete path;
}

} // namespace

void BuildCentrelines(
    const QList<Shape*>& shapes, QList<PathShape*>& out, const Matrix2& frame, double tolerance)
{
    QList<PathShape*> subPaths;
    for (Shape* s : shapes)
        if (s) s->CollectWorldSubPaths(subPaths, float(tolerance), frame);
    if (subPaths.isEmpty()) return;
    const Matrix2 inverse = frame.Inverted();

    PathTree tree;
    QList<Shape*> list(subPaths.begin(), subPaths.end());
    tree.Build(list, false, nullptr, 0, 0);
    const voro::Quantization grid { 0, 0.0001, 30, 1e-9 };
    for (PathTree::Node* node : tree.nodes) {
        // Outlines at even depth; their children are the holes.
        if (!node->shape || (node->depth & 1)) continue;
        QList<Shape*> holes;
        for (PathTree::Node* child : node->children)
            if (child->shape) holes.append(child->shape);
        MedialAxis axis = buildMedialAxis(node->shape, holes, grid, -tolerance, nullptr);
        MedialWalker tracer;
        tracer.Attach(&axis);
        QList<MedialWalker::ISLAND> lines;
        tracer.TraceLoops(tolerance, lines);

        auto* path = new PathShape;
        SharedPathBuilder builder(*path);
        for (const MedialWalker::ISLAND& line : lines) {
            if (line.points.size() < 2) continue;
            int prev = -1;
            for (const DPoint2& p : line.points) {
                const int v = builder.vertexAt(inverse.Map(p.ToPoint2()));
                if (prev >= 0) builder.line(prev, v);
                prev = v;
            }
        }
        if (path->verts().size() < 2)
            delete path;
        else
            appendConnectedParts(path, out);
    }
    qDeleteAll(subPaths);
}
