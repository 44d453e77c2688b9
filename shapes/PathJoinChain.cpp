#include "shapes/PathJoinChain.h"

#include "shapes/PathBounds.h"
#include "shapes/PathShape.h"
#include "shapes/PathShapeJoining.h"
#include "shapes/ShapeContext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

Vert Turned(Vert v)
{
    std::swap(v.c0, v.c1);
    return v;
}

bool Finite(const Vert& v)
{
    return std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.c0.x) && std::isfinite(v.c0.y)
        && std::isfinite(v.c1.x) && std::isfinite(v.c1.y);
}

float Magnitude(const Vert& v)
{
    return std::max({ std::fabs(v.pos.x), std::fabs(v.pos.y), std::fabs(v.c0.x), std::fabs(v.c0.y),
        std::fabs(v.c1.x), std::fabs(v.c1.y) });
}

} // namespace

bool PathJoinChain::CanTake(PathShape& path)
{
    if (path.Parent || !path.Transform.IsIdentity() || path.StartV != -1 || !path.AutoTabs.isEmpty()
        || !path.ManualTabs.isEmpty())
        return false;
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    const qsizetype n = P.size();
    if (n < 2 || P.first().p0 == P.last().p1) return false;
    for (qsizetype k = 1; k < n; ++k) {
        if (P[k].p0 != P[k - 1].p1) return false;
    }
    // Normalised: every node used once in the list, no two equal.
    std::vector<char> seen(size_t(V.size()), 0);
    std::unordered_map<Vert, int, VertKeyHash> values;
    values.reserve(size_t(V.size()));
    qsizetype used = 0;
    for (qsizetype k = -1; k < n; ++k) {
        const int i = k < 0 ? P.first().p0 : P[k].p1;
        if (i < 0 || i >= V.size()) return false;
        if (seen[size_t(i)]) continue;
        seen[size_t(i)] = 1;
        ++used;
        if (!Finite(V[i]) || !values.emplace(V[i], i).second) return false;
    }
    return used == V.size();
}

PathJoinChain::PathJoinChain(PathShape& path)
    : path(path)
{
    const QList<Prim>& P = path.prims();
    const QList<Vert>& V = path.verts();
    values.assign(V.begin(), V.end());
    uses.assign(values.size(), 0);
    byValue.reserve(values.size());
    for (int i = 0; i < int(values.size()); ++i) {
        byValue.emplace(values[size_t(i)], i);
        Include(values[size_t(i)]);
    }
    sequence.push_back(P.first().p0);
    ++uses[size_t(P.first().p0)];
    for (const Prim& p : P) {
        sequence.push_back(p.p1);
        types.push_back(p.type);
        ++uses[size_t(p.p1)];
    }
    bounds = path.GetBounds();
    work += qint64(V.size()) + P.size();
}

Vert PathJoinChain::Logical(const Vert& stored) const
{
    return flipped ? Turned(stored) : stored;
}

Vert PathJoinChain::Node(int k) const
{
    return Logical(values[size_t(sequence[size_t(Stored(k))])]);
}

int32_t PathJoinChain::TypeInto(int k) const
{
    return flipped ? types[size_t(Nodes() - 1 - k)] : types[size_t(k - 1)];
}

void PathJoinChain::Include(const Vert& v)
{
    if (!haveSpan) {
        minX = maxX = v.pos.x;
        minY = maxY = v.pos.y;
        haveSpan = true;
    }
    minX = std::min(minX, v.pos.x);
    maxX = std::max(maxX, v.pos.x);
    minY = std::min(minY, v.pos.y);
    maxY = std::max(maxY, v.pos.y);
    magnitude = std::max(magnitude, Magnitude(v));
}

int PathJoinChain::NodeFor(const Vert& logical)
{
    const Vert stored = flipped ? Turned(logical) : logical;
    const auto found = byValue.find(stored);
    if (found != byValue.end()) return found->second;
    const int node = int(values.size());
    values.push_back(stored);
    uses.push_back(0);
    byValue.emplace(stored, node);
    Include(logical);
    return node;
}

void PathJoinChain::Append(int node, int32_t type)
{
    if (flipped) {
        sequence.push_front(node);
        types.push_front(type);
    } else {
        sequence.push_back(node);
        types.push_back(type);
    }
    ++uses[size_t(node)];
}

void PathJoinChain::TakeBounds()
{
    const Matrix2 M = path.GetWorldTransform();
    const Point2 seed = M.Map(Node(0).pos);
    bounds = Rect2::FromPoints(seed, seed);
    const float tolerance = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    Vert from = Node(0);
    for (int k = 1; k < Nodes(); ++k) {
        const Vert to = Node(k);
        GrowPathBounds(bounds, nullptr, M, TypeInto(k), from, to, tolerance, flat);
        from = to;
    }
    boundsKnown = true;
    work += Nodes();
}

bool PathJoinChain::ReachCertain(float reachBy, const Rect2& other) const
{
    // The bounds hold every node, their left and lower edges exactly and
    // their right and upper ones within a few units in the last place of
    // the largest coordinate: an other path that begins well inside the
    // nodes' span on the right and upper sides, and ends past their left and
    // lower edges, lies within the reach however the bounds were rounded.
    const float margin = magnitude * 0x1p-16f + 1e-30f;
    if (!(reachBy >= 0.0f) || !std::isfinite(margin)) return false;
    return other.x <= maxX - margin && other.y <= maxY - margin && other.x + other.width >= minX
        && other.y + other.height >= minY;
}

PathJoinChain::Outcome PathJoinChain::Join(PathShape& other, float endTolerance, float closeTolerance)
{
    if (closed || &other == &path || other.prims().isEmpty()) return Outcome::NotJoined;
    // The reach of a join, from the bounds the path holds.
    const float reachBy = endTolerance + 0.000001f;
    const Rect2 theirs = other.GetBounds();
    if (!boundsKnown && !ReachCertain(reachBy, theirs)) TakeBounds();
    if (boundsKnown) {
        Rect2 reach = bounds;
        reach.Inflate(reachBy);
        if (!reach.Intersects(theirs)) return Outcome::NotJoined;
    }

    int qStart = 0, qEnd = 0;
    if (!other.FindBreak(qStart, qEnd)) return Outcome::NotJoined;
    const Matrix2 wp = path.GetWorldTransform();
    const Matrix2 wq = other.GetWorldTransform();
    const int last = Nodes() - 1;
    const Point2 ps = wp.Map(Node(0).pos);
    const Point2 pe = wp.Map(Node(last).pos);
    const Point2 qs = wq.Map(other.verts()[other.prims()[qStart].p0].pos);
    const Point2 qe = wq.Map(other.verts()[other.prims()[qEnd].p1].pos);
    const std::optional<JoinEnds> best = NearestJoinEnds(ps, pe, qs, qe, endTolerance);
    if (!best) return Outcome::NotJoined;

    // The piece the other path adds, made as a join makes it.
    const std::unique_ptr<PathShape> tail(JoinPiece(other, best->otherAtEnd));
    const QList<Vert>& tv = tail->verts();
    const QList<Prim>& tp = tail->prims();
    work += tv.size() + tp.size();
    if (!tail->AutoTabs.isEmpty() || !tail->ManualTabs.isEmpty() || tp.isEmpty()
        || !Finite(tv[tp.first().p0]))
        return Outcome::Refused;
    for (qsizetype k = 0; k < tp.size(); ++k) {
        if (!Finite(tv[tp[k].p1])) return Outcome::Refused;
        // Nodes that are not one chain stay apart when normalised.
        if (k > 0 && !(tv[tp[k].p0] == tv[tp[k - 1].p1])) return Outcome::Refused;
    }
    // This path's node at the joint takes the curve leaving the other's.
    const bool turn = !best->atEnd;
    const bool flippedAfter = flipped != turn;
    const int joint = sequence[size_t(Stored(best->atEnd ? last : 0))];
    Vert jointValue = flippedAfter ? Turned(values[size_t(joint)]) : values[size_t(joint)];
    jointValue.c0 = tv[tp.first().p0].c0;
    const Vert jointStored = flippedAfter ? Turned(jointValue) : jointValue;
    const bool jointChanges = !(jointStored == values[size_t(joint)]);
    if (jointChanges) {
        const auto equal = byValue.find(jointStored);
        if (equal != byValue.end() && equal->second != joint) return Outcome::Refused;
    }

    joined = true;
    lastCloseTolerance = closeTolerance;
    if (turn) {
        flipped = !flipped;
        boundsKnown = false;
    }
    if (jointChanges) {
        byValue.erase(values[size_t(joint)]);
        byValue.emplace(jointStored, joint);
        // Curves leaving the node elsewhere in the path change with it.
        if (uses[size_t(joint)] > 1) boundsKnown = false;
        Include(jointValue);
    }
    values[size_t(joint)] = jointStored;

    const Matrix2 M = path.GetWorldTransform();
    const float tolerance = ShapeContext::OutputTolerance();
    QList<Point2> flat;
    Vert from = Node(Nodes() - 1);
    for (const Prim& p : tp) {
        Append(NodeFor(tv[p.p1]), p.type);
        // The node as the path holds it: an equal one met before stands for it.
        const Vert to = Node(Nodes() - 1);
        if (boundsKnown) GrowPathBounds(bounds, nullptr, M, p.type, from, to, tolerance, flat);
        from = to;
    }
    const int first = sequence[size_t(Stored(0))];
    const int end = sequence[size_t(Stored(Nodes() - 1))];
    closed = first == end || Distance(Node(0).pos, Node(Nodes() - 1).pos) <= closeTolerance;
    return Outcome::Joined;
}

void PathJoinChain::Finish()
{
    std::vector<int> index(values.size(), -1);
    QList<Vert> verts;
    QList<Prim> prims;
    verts.reserve(qsizetype(values.size()));
    prims.reserve(qsizetype(types.size()));
    int previous = -1;
    for (int k = 0; k < Nodes(); ++k) {
        const int node = sequence[size_t(Stored(k))];
        if (index[size_t(node)] < 0) {
            index[size_t(node)] = int(verts.size());
            verts.append(Logical(values[size_t(node)]));
        }
        if (k > 0) prims.append(Prim { TypeInto(k), index[size_t(previous)], index[size_t(node)] });
        previous = node;
    }
    work += Nodes();
    path.Verts.Replace(std::move(verts));
    path.Prims.Replace(std::move(prims));
    if (joined) EndJoin(path, lastCloseTolerance);
}

qint64 PathJoinChain::TakeWork()
{
    return std::exchange(work, 0);
}
