// Joining two paths end to end, and closing the small gaps between the
// consecutive primitives of one path. Both write only fresh lists, never
// through a list shared with the project tables or with another path.
#include "shapes/PathShapeJoining.h"

#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

namespace {

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

void MapTabs(QList<Point2>& tabs, const Matrix2& m)
{
    for (Point2& t : tabs)
        t = m.Map(t);
}

// A copy of the path in world coordinates: its transform and those of its
// groups baked into the vertices and the tabs, standing on its own.
PathShape* StandaloneWorldCopy(const PathShape& path)
{
    auto* copy = static_cast<PathShape*>(path.Clone(nullptr));
    const Matrix2 w = path.GetWorldTransform();
    QList<Vert> verts = path.verts();
    if (!w.IsIdentity()) {
        for (Vert& v : verts) {
            v.pos = w.Map(v.pos);
            v.c0 = w.Map(v.c0);
            v.c1 = w.Map(v.c1);
        }
        MapTabs(copy->AutoTabs, w);
        MapTabs(copy->ManualTabs, w);
    }
    copy->Verts.Replace(std::move(verts));
    copy->Prims.Replace(path.prims());
    copy->Transform = Matrix2();
    copy->InvalidateAll();
    return copy;
}

// Turns the copy so that its chain begins at its first open start; with
// reversed the chain then runs backwards, so that start becomes its end.
void OrientChain(PathShape& path, bool reversed)
{
    int next = 0, prev = 0;
    if (path.FindBreak(next, prev)) path.SetStartPrim(next);
    if (!reversed) return;
    path.ReverseDirection();
    path.Normalize(nullptr);
}

void KeepTabsOnOutline(PathShape& path, QList<Point2>& tabs)
{
    QList<Point2> kept;
    kept.reserve(tabs.size());
    for (const Point2& t : std::as_const(tabs)) {
        Point2 onOutline = t;
        if (path.SnapToOutline(onOutline, 0.01f)) kept.append(t);
    }
    tabs = kept;
}

// Whether the run of consecutive primitives that begins at primitive first
// ends at its own start.
bool RunClosesFrom(const QList<Prim>& p, int first)
{
    const int n = int(p.size());
    int k = first;
    while (k + 1 < n && p[k + 1].p0 == p[k].p1)
        ++k;
    return p[k].p1 == p[first].p0;
}

// The same for the run that ends with the last primitive.
bool LastRunCloses(const QList<Prim>& p)
{
    int k = int(p.size()) - 1;
    while (k > 0 && p[k].p0 == p[k - 1].p1)
        --k;
    return p.last().p1 == p[k].p0;
}

} // namespace

void PathShape::SetStartPrim(int first, QList<int>* perPrim)
{
    const QList<Prim>& p = Prims.list;
    const int n = int(p.size());
    if (n < 2 || first <= 0 || first >= n) return;
    // The list may be shared with other paths: rotate a copy of it.
    QList<Prim> rotated;
    rotated.reserve(n);
    for (int k = 0; k < n; ++k)
        rotated.append(p[(first + k) % n]);
    Prims.Replace(std::move(rotated));
    if (perPrim && perPrim->size() == n)
        std::rotate(perPrim->begin(), perPrim->begin() + first, perPrim->end());
    Flags |= ClosedDirty | PathFlagDirty;
}

PathShape* PathShape::Join(PathShape* other, float endTolerance, float closeTolerance)
{
    if (!other || other == this || Prims.list.isEmpty() || other->Prims.list.isEmpty()) return nullptr;
    Rect2 reach = GetBounds();
    reach.Inflate(endTolerance + 0.000001f);
    if (!reach.Intersects(other->GetBounds())) return nullptr;

    int pStart = 0, pEnd = 0, qStart = 0, qEnd = 0;
    if (!FindBreak(pStart, pEnd) || !other->FindBreak(qStart, qEnd)) return nullptr;
    const Matrix2 wp = GetWorldTransform();
    const Matrix2 wq = other->GetWorldTransform();
    const Point2 ps = wp.Map(Verts.list[Prims.list[pStart].p0].pos);
    const Point2 pe = wp.Map(Verts.list[Prims.list[pEnd].p1].pos);
    const Point2 qs = wq.Map(other->Verts.list[other->Prims.list[qStart].p0].pos);
    const Point2 qe = wq.Map(other->Verts.list[other->Prims.list[qEnd].p1].pos);

    const std::optional<JoinEnds> best = NearestJoinEnds(ps, pe, qs, qe, endTolerance);
    if (!best) return nullptr;
    return JoinAt(*other, best->atEnd, best->otherAtEnd, closeTolerance);
}

PathShape* PathShape::JoinAt(PathShape& other, bool atEnd, bool otherAtEnd, float closeTolerance)
{
    PathShape* result = JoinPiece(*this, !atEnd);
    PathShape* tail = JoinPiece(other, otherAtEnd);

    QList<Vert> verts = result->verts();
    QList<Prim> prims = result->prims();
    const QList<Vert>& tv = tail->verts();
    const QList<Prim>& tp = tail->prims();
    const int offset = int(verts.size());
    const int joint = prims.last().p1;
    verts += tv;
    // This path's node stays where it is; the curve leaving it is the other's.
    verts[joint].c0 = tv[tp.first().p0].c0;
    prims.reserve(prims.size() + tp.size());
    for (qsizetype k = 0; k < tp.size(); ++k) {
        Prim p { tp[k].type, tp[k].p0 + offset, tp[k].p1 + offset };
        if (k == 0) p.p0 = joint;
        prims.append(p);
    }
    result->AutoTabs += tail->AutoTabs;
    result->ManualTabs += tail->ManualTabs;
    delete tail;
    result->Verts.Replace(std::move(verts));
    result->Prims.Replace(std::move(prims));
    result->Normalize(nullptr);
    EndJoin(*result, closeTolerance);
    return result;
}

std::optional<JoinEnds> NearestJoinEnds(
    const Point2& ps, const Point2& pe, const Point2& qs, const Point2& qe, float endTolerance)
{
    struct Pair
    {
        JoinEnds ends;
        float distance;
    };
    const Pair pairs[] = { { { false, false }, Distance(ps, qs) }, { { false, true }, Distance(ps, qe) },
        { { true, false }, Distance(pe, qs) }, { { true, true }, Distance(pe, qe) } };
    const Pair* best = nullptr;
    for (const Pair& pair : pairs) {
        if (!(pair.distance <= endTolerance)) continue;
        if (!best || pair.distance < best->distance) best = &pair;
    }
    if (!best) return std::nullopt;
    return best->ends;
}

PathShape* JoinPiece(const PathShape& path, bool reversed)
{
    PathShape* piece = StandaloneWorldCopy(path);
    OrientChain(*piece, reversed);
    return piece;
}

void EndJoin(PathShape& path, float closeTolerance)
{
    const QList<Prim>& rp = path.prims();
    const int first = rp.first().p0;
    const int last = rp.last().p1;
    if (first != last && Distance(path.verts()[first].pos, path.verts()[last].pos) <= closeTolerance) {
        QList<Vert> v = path.verts();
        QList<Prim> p = rp;
        v[first].c1 = v[last].c1;
        p.last().p1 = first;
        path.Verts.Replace(std::move(v));
        path.Prims.Replace(std::move(p));
        path.Normalize(nullptr);
    }

    path.InvalidateAll();
    KeepTabsOnOutline(path, path.AutoTabs);
    KeepTabsOnOutline(path, path.ManualTabs);
    path.RefreshBounds();
}

bool PathShape::CloseGaps(float tolerance, bool average)
{
    if (Prims.list.size() < 2) return false;
    const Matrix2 w = GetWorldTransform();
    // Copies of the lists, shared until the first change: what is only read
    // is read through the const ones, so that a path of millions of points
    // with no gap is not copied.
    QList<Prim> p = Prims.list;
    QList<Vert> v = Verts.list;
    const QList<Prim>& cp = p;
    const QList<Vert>& cv = v;
    int n = int(p.size());
    bool changed = false;
    int runStart = 0;
    for (int j = 0; j < n; ++j) {
        const int prev = (n + j - 1) % n;
        const int e = cp[prev].p1;
        const int s = cp[j].p0;
        if (e == s) continue;
        // A run that closes on itself is never joined to another: neither
        // the run just ended nor the one beginning here.
        if (e == cp[runStart].p0 || (j == 0 && LastRunCloses(p)) || RunClosesFrom(p, j)) {
            runStart = j;
            continue;
        }
        const float d = Distance(w.Map(cv[e].pos), w.Map(cv[s].pos));
        if (!(d <= tolerance)) {
            runStart = j;
            continue;
        }
        if (d < 0.00025f || average) {
            if (average) {
                v[s].pos.x = (v[s].pos.x + v[e].pos.x) * 0.5f;
                v[s].pos.y = (v[s].pos.y + v[e].pos.y) * 0.5f;
            }
            v[s].c1 = v[e].c1;
            p[prev].p1 = s;
        } else {
            // The primitive that was at j now follows the new line, so the
            // next step finds it connected.
            p.insert(j, Prim { Prim::Line, e, s });
            ++n;
        }
        changed = true;
    }
    if (!changed) return false;
    Prims.Replace(std::move(p));
    Verts.Replace(std::move(v));
    Flags |= ClosedDirty | PathFlagDirty | BoundsDirty | HullBoundsDirty;
    MarkModified();
    NotifyDependents();
    Normalize(nullptr);
    return true;
}
