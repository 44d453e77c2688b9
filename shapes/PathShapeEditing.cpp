// Structural edits of a path. They work on local coordinates, keep StartV on
// the same vertex where they renumber and never write through a list shared
// with the project tables or other paths.
#include "core/BezierMath.h"
#include "core/CurveFlattening.h"
#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "shapes/PathShape.h"

#include "shapes/ShapeContext.h"

#include <QDebug>
#include <QHash>

#include <algorithm>

#include <vector>

namespace {

// Where a walk over the primitives should begin: at the real start of a
// single open chain even when it is stored rotated, else at primitive 0.
int WalkStart(const QList<Prim>& P)
{
    const int n = int(P.size());
    int gaps = 0;
    int lastGap = 0;
    for (int j = 0; j < n; ++j) {
        const int before = j == 0 ? n - 1 : j - 1;
        if (P[j].p0 != P[before].p1) {
            ++gaps;
            lastGap = j;
        }
    }
    return gaps == 1 ? lastGap : 0;
}

template<typename T> QList<T> Filter(const QList<T>& in, const std::vector<char>& keep)
{
    QList<T> out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (keep[size_t(i)]) out.append(in[i]);
    }
    return out;
}

} // namespace

void PathShape::Normalize(QList<int>* perPrim)
{
    // References only: a copy would keep the old lists shared and stop the
    // tables from letting go of them below.
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    const int n = int(P.size());
    const bool withPerPrim = perPrim && perPrim->size() == n;
    const int start = n > 0 ? WalkStart(P) : 0;

    QHash<Vert, int> index;
    index.reserve(V.size());
    QList<Vert> newVerts;
    newVerts.reserve(V.size());
    QList<Prim> newPrims;
    newPrims.reserve(n);
    QList<int> newPer;
    int newStart = StartV;
    bool startMapped = false;

    auto mapVertex = [&](int old) {
        const Vert& v = V[old];
        auto found = index.constFind(v);
        int idx;
        if (found != index.constEnd()) {
            idx = *found;
        } else {
            idx = int(newVerts.size());
            newVerts.append(v);
            index.insert(v, idx);
        }
        if (!startMapped && old == StartV) {
            newStart = idx;
            startMapped = true;
        }
        return idx;
    };
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const int a = mapVertex(P[i].p0);
        const int b = mapVertex(P[i].p1);
        newPrims.append(Prim { P[i].type, a, b });
        if (withPerPrim) newPer.append((*perPrim)[i]);
    }
    Prims.Replace(newPrims);
    Verts.Replace(newVerts);
    StartV = newStart;
    if (withPerPrim) *perPrim = newPer;
}

bool PathShape::Simplify(float tolerance, QList<int>* perPrim)
{
    bool changed = false;
    {
        QList<Prim> P = Prims.list;
        P.detach();
        const QList<Vert>& V = Verts.list;
        const int n = int(P.size());
        std::vector<char> keep(size_t(n), 1);
        int remaining = n;
        for (int i = n - 1; i >= 0; --i) {
            if (remaining < 3) break;
            if (P[i].p0 == StartV) continue;
            const Point2& a = V[P[i].p0].pos;
            const Point2& b = V[P[i].p1].pos;
            if (std::hypot(b.x - a.x, b.y - a.y) > tolerance) continue;
            int pred = i - 1;
            if (i == 0) {
                pred = -1;
                for (int k = n - 1; k > 0; --k) {
                    if (keep[size_t(k)]) {
                        pred = k;
                        break;
                    }
                }
            }
            if (pred < 0) continue;
            if (P[pred].p1 == P[i].p0) {
                P[pred].p1 = P[i].p1;
            } else {
                Prim& next = P[(i + 1) % n];
                if (next.p0 == StartV) continue;
                if (next.p0 == P[i].p1) next.p0 = P[i].p0;
            }
            keep[size_t(i)] = 0;
            --remaining;
        }
        if (remaining != n) {
            changed = true;
            if (perPrim && perPrim->size() == n) *perPrim = Filter(*perPrim, keep);
            Prims.Replace(Filter(P, keep));
        }
    }

    const qsizetype vertsBefore = Verts.list.size();
    Normalize(perPrim);

    int merges = 0;
    for (bool merged = true; merged;) {
        merged = false;
        QList<Prim> P = Prims.list;
        const QList<Vert>& V = Verts.list;
        const int n = int(P.size());
        std::vector<char> keep(size_t(n), 1);
        for (int k = n - 2; k >= 0; --k) {
            Prim& a = P[k];
            const Prim& b = P[k + 1];
            if (a.p1 != b.p0 || a.p1 == StartV) continue;
            float t = 0;
            const float d = PointLineDistanceParam(V[a.p1].pos, V[a.p0].pos, V[b.p1].pos, t);
            if (!(d < 0.001f && t >= 0 && t <= 1)) continue;
            a.p1 = b.p1;
            keep[size_t(k + 1)] = 0;
            merged = true;
            ++merges;
            --k; // the primitive before k waits for the next pass
        }
        if (merged) {
            if (perPrim && perPrim->size() == n) *perPrim = Filter(*perPrim, keep);
            Prims.Replace(Filter(P, keep));
        }
    }
    if (merges > 0 && ShapeContext::DebugLogEnabled()) qDebug() << "removed" << merges << "linear segs";
    return changed || merges > 0 || Verts.list.size() != vertsBefore;
}

bool PathShape::ThinStraightRuns(float deviation)
{
    // The most vertices one line replaces, which bounds the work per vertex.
    constexpr int LongestRun = 256;
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    const int n = int(P.size());
    if (n < 2 || !(deviation >= 0.0f)) return false;
    const double limit = double(deviation);
    const auto distance = [&](int v, int a, int b) {
        const double px = V[v].pos.x, py = V[v].pos.y;
        const double ax = V[a].pos.x, ay = V[a].pos.y, dx = V[b].pos.x - ax, dy = V[b].pos.y - ay;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
    };
    QList<Prim> out;
    out.reserve(n);
    bool changed = false;
    for (int i = 0; i < n;) {
        if (P[i].type != Prim::Line) {
            out.append(P[i++]);
            continue;
        }
        // The run of lines from i, each starting where the one before ends.
        int end = i + 1;
        while (end < n && P[end].type == Prim::Line && P[end].p0 == P[end - 1].p1 && P[end].p0 != StartV)
            ++end;
        for (int a = i; a < end;) {
            int next = a + 1;
            for (int j = a + 2; j <= end && j - a <= LongestRun; ++j) {
                // A closed run keeps two lines at least.
                if (a == i && j == end && P[end - 1].p1 == P[i].p0) break;
                bool holds = true;
                for (int m = a + 1; m < j && holds; ++m)
                    holds = distance(P[m].p0, P[a].p0, P[j - 1].p1) <= limit;
                if (!holds) break;
                next = j;
            }
            out.append(Prim { Prim::Line, P[a].p0, P[next - 1].p1 });
            changed = changed || next > a + 1;
            a = next;
        }
        i = end;
    }
    if (!changed) return false;
    Prims.Replace(out);
    Normalize(nullptr);
    InvalidateAll();
    return true;
}

void PathShape::ReverseDirection()
{
    QList<Vert>& V = Verts.list;
    for (Vert& v : V)
        std::swap(v.c0, v.c1);
    QList<Prim>& P = Prims.list;
    const qsizetype n = P.size();
    for (qsizetype i = 0; i < n / 2; ++i)
        std::swap(P[i], P[n - 1 - i]);
    for (Prim& p : P)
        std::swap(p.p0, p.p1);
}

void PathShape::SplitSubPaths(QList<PathShape*>& out) const
{
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    const int n = int(P.size());
    if (n == 0) return;
    // Beginning at the real start of a rotated chain keeps the walk from
    // adding the first stored primitive twice.
    const int start = WalkStart(P);
    QList<PathShape*> added;
    PathShape* current = nullptr;

    auto begin = [&](int i) {
        current = new PathShape;
        current->layer = layer;
        current->CutOrder = CutOrder;
        current->OriginGroup = OriginGroup;
        current->PowerScale = PowerScale;
        current->Transform = Transform;
        const int a = current->AddVert(V[P[i].p0]);
        const int b = current->AddVert(V[P[i].p1]);
        current->AddPrim(P[i].type, a, b);
        added.append(current);
    };

    begin(start);
    for (int k = 1; k < n; ++k) {
        const int prev = (start + k - 1) % n;
        const int c = (start + k) % n;
        if (P[c].p0 != P[prev].p1) {
            begin(c);
            continue;
        }
        const int last = int(current->Verts.list.size()) - 1;
        if (V[P[c].p1] == current->Verts.list[0]) {
            current->AddPrim(P[c].type, last, 0);
        } else {
            const int v = current->AddVert(V[P[c].p1]);
            current->AddPrim(P[c].type, last, v);
        }
    }

    const bool tabsSet = HasFlag(HasFlag(ManualTabMode) ? ManualTabsSet : AutoTabsSet);
    for (PathShape* p : std::as_const(added)) {
        if (tabsSet) {
            p->SetTabs(AutoTabs, true);
            p->RefreshAutomaticTabs(true, 0);
        } else {
            p->MarkModified();
        }
    }
    out += added;
}

void PathShape::AppendPath(const PathShape& other)
{
    const int n = int(Verts.list.size());
    Verts.list.append(other.Verts.list);
    for (const Prim& p : other.Prims.list)
        Prims.list.append(Prim { p.type, p.p0 + n, p.p1 + n });
    Flags |= BoundsDirty;
}

void PathShape::BakeTransform(int mode)
{
    if (mode == 1 ? Transform.IsTranslationOnly() : Transform.IsIdentity()) return;
    const Matrix2 M = Transform;
    for (Vert& v : Verts.list) {
        v.pos = M.Map(v.pos);
        v.c0 = M.Map(v.c0);
        v.c1 = M.Map(v.c1);
    }
    for (Point2& t : AutoTabs)
        t = M.Map(t);
    SetTransform(Matrix2());
}

void PathShape::InsertVertex(const Vert& v, int index)
{
    Verts.list.insert(index, v);
    for (Prim& p : Prims.list) {
        if (p.p0 >= index) ++p.p0;
        if (p.p1 >= index) ++p.p1;
    }
}

bool PathShape::DeleteVertex(int vertex, int& incoming, int& outgoing, Vert& copy, QList<Prim>& removed)
{
    QList<Prim>& P = Prims.list;
    QList<Vert>& V = Verts.list;
    incoming = outgoing = -1;
    if (vertex < 0 || vertex >= V.size()) return false;
    const int n = int(P.size());
    for (int i = 0; i < n && incoming < 0; ++i)
        if (P[i].p1 == vertex) incoming = i;
    for (int i = 0; i < n && outgoing < 0; ++i)
        if (P[i].p0 == vertex) outgoing = i;
    if (outgoing == incoming) outgoing = -1;
    if (incoming >= 0 && outgoing >= 0) {
        removed.append(P[incoming]);
        removed.append(P[outgoing]);
        Prim& joined = P[incoming];
        joined.p1 = P[outgoing].p1;
        if (joined.type != P[outgoing].type) joined.type = Prim::Line;
        P.removeAt(outgoing);
    } else if (incoming >= 0 || outgoing >= 0) {
        const int only = incoming >= 0 ? incoming : outgoing;
        removed.append(P[only]);
        P.removeAt(only);
    }
    copy = V[vertex];
    V.removeAt(vertex);
    for (Prim& p : P) {
        if (p.p0 > vertex) --p.p0;
        if (p.p1 > vertex) --p.p1;
    }
    if (StartV == vertex)
        StartV = -1;
    else if (StartV > vertex)
        --StartV;
    InvalidateAll();
    return true;
}

void PathShape::RestoreVertex(
    int vertex, int incoming, int outgoing, const Vert& copy, const QList<Prim>& removed, int startV)
{
    QList<Prim>& P = Prims.list;
    QList<Vert>& V = Verts.list;
    if (vertex < 0 || vertex > V.size()) return;
    for (Prim& p : P) {
        if (p.p0 >= vertex) ++p.p0;
        if (p.p1 >= vertex) ++p.p1;
    }
    V.insert(vertex, copy);
    if (incoming >= 0 && outgoing >= 0 && removed.size() >= 2) {
        // The outgoing primitive went first: the incoming index was taken
        // with it still in the list.
        P.insert(std::clamp(outgoing, 0, int(P.size())), removed[1]);
        if (incoming < P.size()) P[incoming] = removed[0];
    } else if ((incoming >= 0 || outgoing >= 0) && !removed.isEmpty()) {
        P.insert(std::clamp(incoming >= 0 ? incoming : outgoing, 0, int(P.size())), removed[0]);
    }
    StartV = startV;
    InvalidateAll();
}

bool PathShape::IsCompound() const
{
    const QList<Prim>& P = Prims.list;
    const QList<Vert>& V = Verts.list;
    const int n = int(P.size());
    if (n < 2) return false;
    for (int i = 0; i < n; ++i) {
        const int e = P[i].p1;
        const int s = P[(i + 1) % n].p0;
        if (e == s || V[e] == V[s]) continue;
        if (i == n - 1) continue; // only says the path is open
        return true;
    }
    return false;
}
