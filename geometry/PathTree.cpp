#include "geometry/PathTree.h"

#include "geometry/BucketGrid.h"
#include "geometry/ProgressReporter.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

bool IsPathOrBitmap(const Shape* s)
{
    return s->GetType() == ShapeType::Path || s->GetType() == ShapeType::Bitmap;
}

// Whether the point lies on edge i of the polygon, within the tolerance of
// the containment test, or the edge's crossing of the point's row lies to
// its right.
struct EdgeTest
{
    bool onEdge = false;
    bool crosses = false;
};

EdgeTest TestEdge(const QList<Point2>& poly, qsizetype i, const Point2& p)
{
    const qsizetype j = i == 0 ? poly.size() - 1 : i - 1;
    const double px = p.x, py = p.y;
    const double ax = poly[i].x, ay = poly[i].y, bx = poly[j].x, by = poly[j].y;
    // A point on the outline counts as inside.
    const double abx = bx - ax, aby = by - ay, apx = px - ax, apy = py - ay;
    const double along = apx * abx + apy * aby, l2 = abx * abx + aby * aby;
    EdgeTest out;
    out.onEdge = std::fabs(abx * apy - aby * apx) <= 1e-6 * std::max(1.0, std::sqrt(l2)) && along >= 0
        && along <= l2;
    out.crosses = (ay > py) != (by > py) && px < ax + (py - ay) * abx / (by - ay);
    return out;
}

constexpr double Near = 1e-4;

// The nodes next in size that are tried as a parent before the grid is asked.
constexpr qsizetype NearestInSize = 8;

// The edges of a polygon filed by horizontal bands of equal height: a point
// or a segment meets only the edges of the bands it lies in, so that the
// containment test costs about the sum of the two paths' sizes rather than
// their product. Edge i runs from vertex i - 1 to vertex i (the last vertex
// before the first); each is filed in every band its y range touches,
// widened by the distance within which a point counts as lying on it.
class EdgeBands
{
public:
    explicit EdgeBands(const QList<Point2>& poly)
        : poly(poly)
    {
        const qsizetype n = poly.size();
        std::vector<double> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n));
        double top = 0.0, bottom = 0.0, spans = 0.0;
        for (qsizetype i = 0; i < n; ++i) {
            const Point2& a = poly[i];
            const Point2& b = poly[i == 0 ? n - 1 : i - 1];
            const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
            // The test takes a zero-length edge to hold every point, so that
            // the outline then contains whatever its edges do not cross.
            if (length == 0.0) degenerate = true;
            const double slack = length > 0.0 ? 1e-6 * std::max(1.0, length) / length * 1.01 + 1e-9 : 0.0;
            lo[size_t(i)] = std::min<double>(a.y, b.y) - slack;
            hi[size_t(i)] = std::max<double>(a.y, b.y) + slack;
            bottom = i == 0 ? lo[0] : std::min(bottom, lo[size_t(i)]);
            top = i == 0 ? hi[0] : std::max(top, hi[size_t(i)]);
            spans += hi[size_t(i)] - lo[size_t(i)];
        }
        // About one band per edge, fewer where tall edges would be filed in
        // many bands each.
        const double height = top - bottom;
        if (height > 0.0 && spans > 0.0)
            bands = int(std::clamp(std::min(double(n), 2.0 * double(n) * height / spans), 1.0, 65536.0));
        base = bottom;
        scale = height > 0.0 ? bands / height : 0.0;
        first.assign(size_t(bands) + 1, 0);
        for (qsizetype i = 0; i < n; ++i)
            for (int k = BandOf(lo[size_t(i)]), last = BandOf(hi[size_t(i)]); k <= last; ++k)
                ++first[size_t(k) + 1];
        for (int k = 0; k < bands; ++k)
            first[size_t(k) + 1] += first[size_t(k)];
        edges.resize(size_t(first.back()));
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (qsizetype i = 0; i < n; ++i)
            for (int k = BandOf(lo[size_t(i)]), last = BandOf(hi[size_t(i)]); k <= last; ++k)
                edges[size_t(fill[size_t(k)]++)] = int(i);
        stamps.assign(size_t(n), 0);
    }

    bool Inside(const Point2& p) const
    {
        if (degenerate) return true;
        bool inside = false;
        const int k = BandOf(p.y);
        for (int e = first[size_t(k)]; e < first[size_t(k) + 1]; ++e) {
            const EdgeTest t = TestEdge(poly, edges[size_t(e)], p);
            if (t.onEdge) return true;
            if (t.crosses) inside = !inside;
        }
        return inside;
    }

    // Calls f(i) once for every edge filed in a band of the y range.
    template<typename F> void ForEdgesBetween(double y0, double y1, F&& f)
    {
        ++stamp;
        for (int k = BandOf(y0), last = BandOf(y1); k <= last; ++k) {
            for (int e = first[size_t(k)]; e < first[size_t(k) + 1]; ++e) {
                const int i = edges[size_t(e)];
                if (stamps[size_t(i)] == stamp) continue;
                stamps[size_t(i)] = stamp;
                f(i);
            }
        }
    }

private:
    // Outside the bands (and for coordinates that are no numbers) the
    // nearest band.
    int BandOf(double y) const
    {
        const double k = std::floor((y - base) * scale);
        if (!(k >= 0.0)) return 0;
        return k < double(bands) ? int(k) : bands - 1;
    }

    const QList<Point2>& poly;
    bool degenerate = false;
    int bands = 1;
    double base = 0.0;
    double scale = 0.0;
    // Band k holds edges[first[k]] up to edges[first[k + 1]].
    std::vector<int> first;
    std::vector<int> edges;
    std::vector<unsigned> stamps;
    unsigned stamp = 0;
};

void WorldPoints(PathShape& path, QList<Point2>& out)
{
    const Matrix2 m = path.GetWorldTransform();
    out.clear();
    for (const Prim& p : path.prims())
        out.append(m.Map(path.verts()[p.p0].pos));
}

} // namespace

bool ContainsLinePath(PathShape& outer, PathShape& inner, bool quick)
{
    if (!outer.GetBounds().ContainsRect(inner.GetBounds())) return false;
    QList<Point2> a, b;
    WorldPoints(outer, a);
    WorldPoints(inner, b);
    if (a.size() < 3 || b.isEmpty()) return false;
    EdgeBands bands(a);
    for (qsizetype i = 0; i < std::min<qsizetype>(4, b.size()); ++i)
        if (!bands.Inside(b[i])) return false;
    if (quick) return true;
    // The paths may meet without the inner one leaving: the loops a union leaves
    // share vertices, or a vertex of one lies on an edge of the other, or an edge runs
    // into a shared vertex almost along an edge of the other. Only edges whose ends lie
    // clearly on either side of each other cross. Elsewhere each inner edge is cut
    // where the outline touches it, and every piece between two cuts lies wholly
    // inside or wholly outside, which its midpoint tells (an edge without cuts is one
    // piece). Outline edges whose bounds stay clear of the inner edge's cannot meet it.
    const auto across
        = [](double s0, double s1) { return (s0 > Near && s1 < -Near) || (s0 < -Near && s1 > Near); };
    std::vector<double> lengths(size_t(a.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Point2& a1 = a[(i + 1) % a.size()];
        lengths[size_t(i)] = std::hypot(double(a1.x) - a[i].x, double(a1.y) - a[i].y);
    }
    std::vector<double> cuts;
    for (qsizetype j = 0; j < b.size(); ++j) {
        const Point2& b0 = b[j];
        const Point2& b1 = b[(j + 1) % b.size()];
        const double bx = double(b1.x) - b0.x, by = double(b1.y) - b0.y, bl = std::hypot(bx, by);
        if (bl == 0.0) continue;
        const double left = std::min<double>(b0.x, b1.x) - Near, right = std::max<double>(b0.x, b1.x) + Near;
        cuts.assign({ 0.0, 1.0 });
        bool crossed = false;
        const auto meet = [&](qsizetype i) {
            const Point2& a0 = a[i];
            const Point2& a1 = a[(i + 1) % a.size()];
            if (std::max(a0.x, a1.x) < left || std::min(a0.x, a1.x) > right) return;
            const double ax = double(a1.x) - a0.x, ay = double(a1.y) - a0.y, al = lengths[size_t(i)];
            const double s0 = (bx * (double(a0.y) - b0.y) - by * (double(a0.x) - b0.x)) / bl;
            if (al > 0.0) {
                const double s1 = (bx * (double(a1.y) - b0.y) - by * (double(a1.x) - b0.x)) / bl;
                const double r0 = (ax * (double(b0.y) - a0.y) - ay * (double(b0.x) - a0.x)) / al;
                const double r1 = (ax * (double(b1.y) - a0.y) - ay * (double(b1.x) - a0.x)) / al;
                if (across(r0, r1)) {
                    if (across(s0, s1)) crossed = true;
                    // The outline's edge ends on or near this edge's line: they meet there.
                    if (!(s0 > Near && s1 > Near) && !(s0 < -Near && s1 < -Near))
                        cuts.push_back(r0 / (r0 - r1));
                }
            }
            if (std::fabs(s0) <= Near) {
                const double t = ((double(a0.x) - b0.x) * bx + (double(a0.y) - b0.y) * by) / (bl * bl);
                if (t > 0.0 && t < 1.0) cuts.push_back(t);
            }
        };
        // Edge i of the bands ends at vertex i; meet names an edge by its
        // first vertex.
        bands.ForEdgesBetween(std::min<double>(b0.y, b1.y) - Near, std::max<double>(b0.y, b1.y) + Near,
            [&](int i) { meet(i == 0 ? a.size() - 1 : i - 1); });
        if (crossed) return false;
        std::sort(cuts.begin(), cuts.end());
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            if ((cuts[k + 1] - cuts[k]) * bl <= Near) continue;
            const double m = 0.5 * (cuts[k] + cuts[k + 1]);
            if (!bands.Inside(Point2(float(b0.x + m * bx), float(b0.y + m * by)))) return false;
        }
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

void PathTree::Build(const QList<Shape*>& shapes, bool excludeMarked, ProgressReporter* progress,
    int progressMin, int progressMax)
{
    QElapsedTimer timer;
    timer.start();
    BucketGrid grid;
    grid.verbose = verbose;
    // The shapes the grid holds already. Inserting one of them again would
    // add nothing a containment query can find (its cells cover its bounds)
    // but would make it a floater, which every later query tests: quadratic
    // on a page of many nested outlines.
    QSet<Shape*> filed;
    if (shapes.size() > 1) {
        QList<Shape*> containers;
        for (Shape* s : shapes) {
            if (!IsPathOrBitmap(s)) continue;
            PathShape* p = s->GetPath();
            if (p && p->verts().size() > 2 && (s->IsClosed() || includeOpen)) containers.append(s);
        }
        grid.Build(containers, BucketGrid::Bounds);
        filed = QSet<Shape*>(containers.cbegin(), containers.cend());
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
    // Where each node stands in the order of size.
    std::vector<qsizetype> rank(size_t(nodes.size()), -1);
    for (qsizetype pos = 0; pos < sorted.size(); ++pos)
        rank[size_t(sorted[pos]->index)] = pos;
    const auto contains = [&](Node* c, Node* n) {
        if (excludeMarked && (c->path->TreeFlags & PathShape::TreeMarker)) return false;
        const bool quickable = (c->flags & Node::QuickTestable) && (n->flags & Node::QuickTestable);
        return quickable ? ContainsLinePath(*c->path, *n->path, quickTest) : c->path->ContainsShape(*n->path);
    };
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    QSet<Shape*> near;
    QList<Node*> candidates;
    for (qsizetype pos = 0; pos < sorted.size(); ++pos) {
        Node* n = sorted[pos];
        if (progress && sinceUpdate.elapsed() > 250) {
            sinceUpdate.restart();
            progress->SetValue(
                progressMin + int(double(pos) / double(sorted.size()) * (progressMax - progressMin)));
            if (progress->WasCanceled()) return;
        }
        const float own = std::fabs(n->area);
        const Rect2 bounds = n->shape->GetBounds();
        // The parent is the smallest outline around a node, and nested rings
        // (a pocket's offsets) find it among the next few in size: tried
        // first, those spare the query that would return every larger ring
        // and make the tree quadratic in them.
        Node* parent = nullptr;
        const qsizetype tried = std::min(sorted.size(), pos + 1 + NearestInSize);
        for (qsizetype j = pos + 1; j < tried && !parent; ++j) {
            Node* c = sorted[j];
            if (!(std::fabs(c->area) > own) || !filed.contains(c->shape)) continue;
            if (c->shape->GetBounds().ContainsRect(bounds) && contains(c, n)) parent = c;
        }
        if (!parent) {
            grid.QueryContaining(bounds, near);
            near.remove(n->shape);
            candidates.clear();
            for (Shape* s : near) {
                Node* c = byShape.value(s);
                // Those tried already failed, or cannot hold the node.
                if (c && std::fabs(c->area) > own && rank[size_t(c->index)] >= tried) candidates.append(c);
            }
            std::sort(candidates.begin(), candidates.end(),
                [](const Node* a, const Node* b) { return std::fabs(a->area) < std::fabs(b->area); });
            for (Node* c : std::as_const(candidates)) {
                if (contains(c, n)) {
                    parent = c;
                    break;
                }
            }
        }
        if (!parent) continue;
        n->parent = parent;
        parent->children.append(n);
        if (!filed.contains(n->shape)) grid.Insert(n->shape);
    }

    for (Node* n : nodes) {
        if (n->parent) continue;
        if (n->path && writePathFlags)
            n->path->TreeFlags &= uint8_t(~(PathShape::TreeOddDepth | PathShape::TreeInside));
        AssignDepths(n);
    }
    const qint64 ms = timer.elapsed();
    if (verbose && ms >= 1) qDebug().noquote() << "PathTree build:" << ms;
}

void PathTree::AssignDepths(Node* root)
{
    // Nested rings stand tens of thousands deep: a stack of its own, and
    // the parity of the open outlines above each node carried down instead
    // of counted up to the root again for every ring.
    std::vector<std::pair<Node*, bool>> stack { { root, !(root->flags & Node::Closed) } };
    while (!stack.empty()) {
        const auto [node, openAbove] = stack.back();
        stack.pop_back();
        for (Node* child : node->children) {
            child->depth = node->depth + 1;
            if (child->path && writePathFlags) {
                const bool odd = child->depth & 1;
                const bool hole = odd != openAbove;
                uint8_t f
                    = child->path->TreeFlags & uint8_t(~(PathShape::TreeOddDepth | PathShape::TreeInside));
                if (odd) f |= PathShape::TreeOddDepth;
                if (hole) f |= PathShape::TreeInside;
                child->path->TreeFlags = f;
            }
            stack.push_back({ child, openAbove != !(child->flags & Node::Closed) });
        }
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
        if (s->GetType() == ShapeType::Group)
            CollectShapesDeep(static_cast<GroupShape*>(s)->Children.head, out);
    }
}
