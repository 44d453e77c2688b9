#include "geometry/PathTree.h"

#include "geometry/BucketGrid.h"
#include "geometry/ProgressReporter.h"
#include "core/LineIntersections.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

bool IsPathOrBitmap(const Shape* s)
{
    return s->GetType() == ShapeType::Path || s->GetType() == ShapeType::Bitmap;
}

bool Inside(const QList<Point2>& poly, const Point2& p)
{
    bool inside = false;
    const qsizetype n = poly.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const Point2& a = poly[i];
        const Point2& b = poly[j];
        // A point on the outline counts as inside.
        const Point2 ab = b - a;
        const Point2 ap = p - a;
        if (std::fabs(ab.Cross(ap)) <= 1e-6f * std::max(1.0f, ab.Length()) && ap.Dot(ab) >= 0
            && ap.Dot(ab) <= ab.LengthSquared())
            return true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

void WorldPoints(PathShape& path, QList<Point2>& out)
{
    const Matrix2 m = path.GetWorldTransform();
    out.clear();
    for (const Prim& p : path.prims()) out.append(m.Map(path.verts()[p.p0].pos));
}

} // namespace

bool ContainsLinePath(PathShape& outer, PathShape& inner, bool quick)
{
    if (!outer.GetBounds().ContainsRect(inner.GetBounds())) return false;
    QList<Point2> a, b;
    WorldPoints(outer, a);
    WorldPoints(inner, b);
    if (a.size() < 3 || b.isEmpty()) return false;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, b.size()); ++i)
        if (!Inside(a, b[i])) return false;
    if (quick) return true;
    Point2 hit;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Point2& a0 = a[i];
        const Point2& a1 = a[(i + 1) % a.size()];
        for (qsizetype j = 0; j < b.size(); ++j)
            if (SegmentIntersection(a0, a1, b[j], b[(j + 1) % b.size()], hit)) return false;
    }
    return true;
}

PathTree::~PathTree()
{
    Reset();
}

void PathTree::Reset()
{
    qDeleteAll(nodes);
    nodes.clear();
    byShape.clear();
}

void PathTree::Build(
    const QList<Shape*>& shapes, bool excludeMarked, ProgressReporter* progress, int progressMin, int progressMax)
{
    QElapsedTimer timer;
    timer.start();
    BucketGrid grid;
    grid.verbose = verbose;
    if (shapes.size() > 1) {
        QList<Shape*> containers;
        for (Shape* s : shapes) {
            if (!IsPathOrBitmap(s)) continue;
            PathShape* p = s->GetPath();
            if (p && p->verts().size() > 2 && (s->IsClosed() || includeOpen)) containers.append(s);
        }
        grid.Build(containers, BucketGrid::Bounds);
    }

    QList<Node*> sorted;
    for (int i = 0; i < shapes.size(); ++i) {
        Node* n = new Node;
        n->index = i;
        nodes.append(n);
        Shape* s = shapes[i];
        if (!IsPathOrBitmap(s)) continue;
        PathShape* p = s->GetPath();
        if (!p) continue;
        n->path = p;
        p->TreeIndex = i;
        if (p->IsClosed()) n->flags |= Node::Closed;
        if (s->GetType() == ShapeType::Path && p->IsAllLines() && s->GetWorldTransform().IsIdentity())
            n->flags |= Node::QuickTestable;
        n->area = p->SignedArea(nullptr);
        n->shape = s;
        byShape.insert(s, n);
        sorted.append(n);
    }
    if (nodesOnly) return;

    std::sort(sorted.begin(), sorted.end(),
        [](const Node* a, const Node* b) { return std::fabs(a->area) < std::fabs(b->area); });
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    QSet<Shape*> near;
    QList<Node*> candidates;
    for (qsizetype pos = 0; pos < sorted.size(); ++pos) {
        Node* n = sorted[pos];
        if (progress && sinceUpdate.elapsed() > 250) {
            sinceUpdate.restart();
            progress->SetValue(progressMin + int(double(pos) / double(sorted.size()) * (progressMax - progressMin)));
            if (progress->WasCanceled()) return;
        }
        grid.QueryContaining(n->shape->GetBounds(), near);
        near.remove(n->shape);
        candidates.clear();
        const float own = std::fabs(n->area);
        for (Shape* s : near) {
            Node* c = byShape.value(s);
            if (c && std::fabs(c->area) > own) candidates.append(c);
        }
        std::sort(candidates.begin(), candidates.end(),
            [](const Node* a, const Node* b) { return std::fabs(a->area) < std::fabs(b->area); });
        for (Node* c : candidates) {
            if (excludeMarked && (c->path->TreeFlags & PathShape::TreeMarker)) continue;
            const bool quickable = (c->flags & Node::QuickTestable) && (n->flags & Node::QuickTestable);
            const bool inside
                = quickable ? ContainsLinePath(*c->path, *n->path, quickTest) : c->path->ContainsShape(*n->path);
            if (!inside) continue;
            n->parent = c;
            c->children.append(n);
            grid.Insert(n->shape);
            break;
        }
    }

    for (Node* n : nodes) {
        if (n->parent) continue;
        if (n->path && writePathFlags) n->path->TreeFlags &= uint8_t(~(PathShape::TreeOddDepth | PathShape::TreeInside));
        AssignDepths(n);
    }
    const qint64 ms = timer.elapsed();
    if (verbose && ms >= 1) qDebug().noquote() << "PathTree build:" << ms;
}

void PathTree::AssignDepths(Node* node)
{
    for (Node* child : node->children) {
        child->depth = node->depth + 1;
        if (child->path && writePathFlags) {
            bool odd = child->depth & 1;
            bool hole = odd;
            for (Node* a = node; a; a = a->parent)
                if (!(a->flags & Node::Closed)) hole = !hole;
            uint8_t f = child->path->TreeFlags & uint8_t(~(PathShape::TreeOddDepth | PathShape::TreeInside));
            if (odd) f |= PathShape::TreeOddDepth;
            if (hole) f |= PathShape::TreeInside;
            child->path->TreeFlags = f;
        }
        AssignDepths(child);
    }
}

bool PathTree::RemoveNode(Node* node)
{
    const qsizetype at = nodes.indexOf(node);
    if (at < 0) return false;
    for (Node* c : node->children) {
        c->parent = node->parent;
        if (node->parent) node->parent->children.append(c);
    }
    if (node->parent) node->parent->children.removeOne(node);
    nodes.removeAt(at);
    if (node->shape && byShape.value(node->shape) == node) byShape.remove(node->shape);
    delete node;
    return true;
}

bool PathTree::RemoveShape(Shape* shape)
{
    for (Node* n : nodes)
        if (n->shape == shape) return RemoveNode(n);
    return false;
}

void CollectShapesDeep(const MinNode* first, QList<Shape*>& out)
{
    for (const MinNode* n = first; n; n = n->next) {
        Shape* s = static_cast<Shape*>(const_cast<MinNode*>(n));
        out.append(s);
        if (s->GetType() == ShapeType::Group) CollectShapesDeep(static_cast<GroupShape*>(s)->Children.head, out);
    }
}
