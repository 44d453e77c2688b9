#include "cnc/trochoid/CentreRegion.h"

#include "cnc/Toolpath.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fine enough that the margin spans dozens of units, coarse enough that a
// sheet a metre across stays in the offset engine's fast integer range.
constexpr double Scale = 262144.0;

double Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool Given(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

} // namespace

CentreRegion::CentreRegion(const QList<PathShape*>& walls, bool inside)
    : tree(8)
    , inverted(!inside)
{
    QList<Shape*> inputs;
    for (PathShape* w : walls)
        if (w && w->prims().size() >= 2 && w->IsClosed()) inputs.append(w);
    if (inputs.isEmpty()) return;
    QList<Shape*> grown;
    {
        ShapeOffsetter offsetter;
        offsetter.inputs = inputs;
        offsetter.scale = Scale;
        offsetter.arcTolerance = 4.0;
        offsetter.delta = float(inside ? Margin : -Margin);
        offsetter.Offset(false, false);
        offsetter.TakeResultShapes(grown);
    }
    minX = std::numeric_limits<double>::max();
    maxX = -minX;
    for (Shape* s : std::as_const(grown)) {
        const PathShape* p = s && s->GetType() == ShapeType::Path ? static_cast<PathShape*>(s) : nullptr;
        if (!p || p->prims().size() < 3) continue;
        Ring ring;
        for (const Prim& prim : p->prims()) {
            const Point2 v = p->verts()[prim.p0].pos;
            ring.x.push_back(v.x);
            ring.y.push_back(v.y);
        }
        const size_t n = ring.x.size();
        ring.cumulative.resize(n + 1, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            ring.cumulative[i + 1]
                = ring.cumulative[i] + std::hypot(ring.x[j] - ring.x[i], ring.y[j] - ring.y[i]);
            tree.Insert(Point2(float(ring.x[i]), float(ring.y[i])),
                Point2(float(ring.x[j]), float(ring.y[j])), int(edges.size()));
            edges.emplace_back(int(rings.size()), int(i));
            minX = std::min(minX, ring.x[i]);
            maxX = std::max(maxX, ring.x[i]);
        }
        ring.length = ring.cumulative[n];
        rings.push_back(std::move(ring));
    }
    qDeleteAll(grown);
}

bool CentreRegion::RawContains(double x, double y) const
{
    if (x > maxX) return false;
    QList<int> ids;
    tree.Query(
        Rect2::FromCoords(float(x) - 1e-3f, float(y) - 1e-3f, float(maxX) + 1.0f, float(y) + 1e-3f), ids);
    bool in = false;
    for (int id : std::as_const(ids)) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double ax = r.x[i], ay = r.y[i], bx = r.x[j], by = r.y[j];
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
    }
    return in;
}

bool CentreRegion::Contains(const Point2& p) const
{
    if (rings.empty()) return true;
    return RawContains(p.x, p.y) != inverted;
}

void CentreRegion::Crossings(double ax, double ay, double bx, double by, std::vector<Hit>& hits) const
{
    hits.clear();
    QList<int> ids;
    tree.Query(Rect2::FromCoords(float(std::min(ax, bx)) - 1e-4f, float(std::min(ay, by)) - 1e-4f,
                   float(std::max(ax, bx)) + 1e-4f, float(std::max(ay, by)) + 1e-4f),
        ids);
    for (int id : std::as_const(ids)) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double px = r.x[i], py = r.y[i], qx = r.x[j], qy = r.y[j];
        const double d1 = Orient(ax, ay, bx, by, px, py), d2 = Orient(ax, ay, bx, by, qx, qy);
        if (!((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0))) continue;
        const double d3 = Orient(px, py, qx, qy, ax, ay), d4 = Orient(px, py, qx, qy, bx, by);
        if (!((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) continue;
        Hit h;
        h.ring = edges[size_t(id)].first;
        h.edge = int(i);
        h.t = d1 / (d1 - d2);
        h.s = d3 / (d3 - d4);
        h.x = px + h.t * (qx - px);
        h.y = py + h.t * (qy - py);
        hits.push_back(h);
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& l, const Hit& r) { return l.s < r.s; });
}

bool CentreRegion::Leaves(const Point2& a, const Point2& b) const
{
    if (rings.empty()) return false;
    if (!Contains(a) || !Contains(b)) return true;
    std::vector<Hit> hits;
    Crossings(a.x, a.y, b.x, b.y, hits);
    return !hits.empty();
}

CentreRegion::Hit CentreRegion::Nearest(double x, double y) const
{
    Hit best;
    double bestSq = std::numeric_limits<double>::max();
    const auto consider = [&](int id) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double px = r.x[i], py = r.y[i], dx = r.x[j] - px, dy = r.y[j] - py;
        const double l2 = dx * dx + dy * dy;
        const double t = l2 > 0.0 ? std::clamp(((x - px) * dx + (y - py) * dy) / l2, 0.0, 1.0) : 0.0;
        const double hx = px + t * dx, hy = py + t * dy;
        const double sq = (hx - x) * (hx - x) + (hy - y) * (hy - y);
        if (sq < bestSq) {
            bestSq = sq;
            best.ring = edges[size_t(id)].first;
            best.edge = int(i);
            best.t = t;
            best.x = hx;
            best.y = hy;
        }
    };
    QList<int> ids;
    for (float reach = 0.5f; reach < 1e5f; reach *= 4.0f) {
        ids.clear();
        tree.Query(
            Rect2::FromCoords(float(x) - reach, float(y) - reach, float(x) + reach, float(y) + reach), ids);
        for (int id : std::as_const(ids))
            consider(id);
        if (bestSq <= double(reach) * double(reach)) return best;
    }
    for (int id = 0; id < int(edges.size()); ++id)
        consider(id);
    return best;
}

double CentreRegion::Walk(const Hit& from, const Hit& to, std::vector<Point2>* points) const
{
    const Ring& r = rings[size_t(from.ring)];
    const int n = int(r.x.size());
    const auto at = [&](const Hit& h) {
        const double len = r.cumulative[size_t(h.edge) + 1] - r.cumulative[size_t(h.edge)];
        return r.cumulative[size_t(h.edge)] + h.t * len;
    };
    double forward = at(to) - at(from);
    if (forward < 0.0) forward += r.length;
    const double backward = r.length - forward;
    const bool ahead = forward <= backward;
    if (points) {
        points->clear();
        const bool sameEdge = from.edge == to.edge && (ahead ? to.t >= from.t : to.t <= from.t);
        if (!sameEdge) {
            if (ahead) {
                for (int k = (from.edge + 1) % n;; k = (k + 1) % n) {
                    points->push_back(Point2(float(r.x[size_t(k)]), float(r.y[size_t(k)])));
                    if (k == to.edge) break;
                }
            } else {
                for (int k = from.edge;; k = (k + n - 1) % n) {
                    points->push_back(Point2(float(r.x[size_t(k)]), float(r.y[size_t(k)])));
                    if (k == (to.edge + 1) % n) break;
                }
            }
        }
    }
    return ahead ? forward : backward;
}

void CentreRegion::Confine(Toolpath& path, float topZ, float liftZ, float plungeFeed, double maxWalk) const
{
    if (rings.empty() || path.verts.size() < 2) return;
    // The writer strings every toolpath as one chain of moves.
    for (qsizetype i = 0; i < path.lines.size(); ++i)
        if (path.lines[i].first != int(i) || path.lines[i].second != int(i) + 1) return;
    const QList<ToolpathVert>& V = path.verts;
    const auto below = [topZ](const ToolpathVert& v) { return v.z < topZ - 1e-4f; };

    QList<ToolpathVert> out;
    out.reserve(V.size() + 16);
    out.append(V[0]);
    bool outside = false, known = false, changed = false;
    Hit exit;
    ToolpathVert exitVert;
    std::vector<Hit> hits;
    std::vector<Point2> walk;

    // From where the move left to where it comes back: along the boundary,
    // or lifted over the gap.
    const auto rejoin = [&](const Hit& entry, const ToolpathVert& entryVert) {
        const double length = entry.ring == exit.ring ? Walk(exit, entry, nullptr) : maxWalk + 1.0;
        if (length <= maxWalk) {
            Walk(exit, entry, &walk);
            double along = 0.0;
            Point2 last(float(exit.x), float(exit.y));
            for (const Point2& p : walk) {
                along += std::sqrt((p - last).LengthSquared());
                last = p;
                ToolpathVert v = entryVert;
                v.x = p.x;
                v.y = p.y;
                v.z = exitVert.z
                    + (entryVert.z - exitVert.z) * float(length > 0.0 ? std::min(1.0, along / length) : 1.0);
                out.append(v);
            }
            out.append(entryVert);
        } else {
            ToolpathVert v = exitVert;
            v.z = std::max(liftZ, exitVert.z);
            v.feed = 0.0f;
            out.append(v);
            v.x = entryVert.x;
            v.y = entryVert.y;
            out.append(v);
            ToolpathVert down = entryVert;
            down.feed = plungeFeed;
            out.append(down);
        }
        outside = false;
    };
    // Back into the region at the boundary point nearest v.
    const auto rejoinNear = [&](const ToolpathVert& v) {
        const Hit h = Nearest(v.x, v.y);
        ToolpathVert at = v;
        at.x = float(h.x);
        at.y = float(h.y);
        rejoin(h, at);
        return at;
    };

    for (qsizetype k = 1; k < V.size(); ++k) {
        const ToolpathVert& a = V[k - 1];
        const ToolpathVert& b = V[k];
        const bool cutting = Given(a) && Given(b) && (below(a) || below(b));
        if (!cutting) {
            if (outside) {
                const ToolpathVert at = rejoinNear(a);
                if (Given(b) && (b.x != at.x || b.y != at.y)) {
                    ToolpathVert up = at;
                    up.z = b.z >= topZ ? b.z : std::max(liftZ, b.z);
                    up.feed = 0.0f;
                    out.append(up);
                }
            }
            out.append(b);
            known = false;
            continue;
        }
        if (!known) {
            known = true;
            if (!Contains(Point2(a.x, a.y))) {
                // The run starts outside: it enters from the nearest boundary point.
                exit = Nearest(a.x, a.y);
                exitVert = a;
                exitVert.x = float(exit.x);
                exitVert.y = float(exit.y);
                if (below(a))
                    out.last() = exitVert;
                else
                    out.append(exitVert);
                outside = true;
                changed = true;
            }
        }
        Crossings(a.x, a.y, b.x, b.y, hits);
        for (const Hit& h : hits) {
            const Ring& r = rings[size_t(h.ring)];
            const size_t j = (size_t(h.edge) + 1) % r.x.size();
            qDebug() << "   hit" << h.x << h.y << "s" << h.s << "t" << h.t << "edge" << r.x[size_t(h.edge)]
                     << r.y[size_t(h.edge)] << r.x[j] << r.y[j];
        }
        if (std::hypot(a.x - 21.3488, a.y - 1.1928) < 0.2 && qEnvironmentVariableIsSet("B11T_DEBUG"))
            qDebug() << "DBG seg" << k << a.x << a.y << "->" << b.x << b.y << "hits" << hits.size()
                     << "outside" << outside << "known" << known << "containsA" << Contains(Point2(a.x, a.y))
                     << "containsB" << Contains(Point2(b.x, b.y));
        for (const Hit& h : hits) {
            ToolpathVert v = b;
            v.x = float(h.x);
            v.y = float(h.y);
            v.z = a.z + (b.z - a.z) * float(h.s);
            changed = true;
            if (!outside) {
                out.append(v);
                outside = true;
                exit = h;
                exitVert = v;
            } else {
                rejoin(h, v);
            }
        }
        if (!outside) out.append(b);
    }
    if (outside) rejoinNear(V.last());
    if (!changed) return;
    path.verts = out;
    path.lines.clear();
    path.lines.reserve(out.size() - 1);
    for (int i = 1; i < out.size(); ++i)
        path.lines.append(qMakePair(i - 1, i));
}
