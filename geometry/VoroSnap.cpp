#include "geometry/VoroSnap.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace voro {

namespace {

using Wide = __int128;

int sign(Wide v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int orient(const IntPoint& a, const IntPoint& b, const IntPoint& c)
{
    const Wide abx = Wide(b.x) - a.x, aby = Wide(b.y) - a.y;
    const Wide acx = Wide(c.x) - a.x, acy = Wide(c.y) - a.y;
    return sign(abx * acy - aby * acx);
}

bool inBox(const IntSegment& s, const IntPoint& p)
{
    return std::min(s.a.x, s.b.x) <= p.x && p.x <= std::max(s.a.x, s.b.x) && std::min(s.a.y, s.b.y) <= p.y
        && p.y <= std::max(s.a.y, s.b.y);
}

// Two segments sharing the end point p, with other ends s and t, overlap
// exactly when they leave p in the same direction.
bool sameDirection(const IntPoint& p, const IntPoint& s, const IntPoint& t)
{
    const Wide sx = Wide(s.x) - p.x, sy = Wide(s.y) - p.y;
    const Wide tx = Wide(t.x) - p.x, ty = Wide(t.y) - p.y;
    return sx * ty - sy * tx == 0 && sx * tx + sy * ty > 0;
}

// Loop neighbours share their end points as exact copies, so the unsnapped
// coordinates identify a point; distinct points that snap together stay apart.
struct PointKey
{
    double x;
    double y;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y; }
};
size_t qHash(const PointKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.x, k.y);
}

struct GridPoint
{
    IntPoint at;
    DPoint2 original; // unsnapped position in grid units
    DPoint2 world; // unsnapped position as given (or where two segments cross)
};

struct WorkSegment
{
    int a = 0;
    int b = 0;
    int input = 0;
    bool dropped = false;
};

class Snapper
{
public:
    Snapper(const QList<InputSegment>& segments, const Grid& grid)
    {
        const double scale = 1.0 / grid.step;
        m_segs.reserve(segments.size());
        for (int i = 0; i < segments.size(); ++i) {
            const InputSegment& s = segments.at(i);
            WorkSegment w;
            w.a = pointId(s.p0, grid, scale);
            w.b = pointId(s.p1, grid, scale);
            w.input = i;
            m_segs.push_back(w);
        }
    }

    SnappedInput run()
    {
        splitCrossings();
        constexpr int kNudgeRounds = 16;
        std::vector<std::pair<int, int>> conflicts = detect();
        for (int round = 0; round < kNudgeRounds && !conflicts.empty(); ++round) {
            nudge(conflicts);
            conflicts = detect();
        }
        // Whatever still conflicts could not be separated on the grid: leave
        // one segment of each pair out rather than feed the builder input it
        // cannot handle.
        while (!conflicts.empty()) {
            for (const auto& c : conflicts)
                m_segs[c.second].dropped = true;
            conflicts = detect();
        }
        SnappedInput out;
        for (const WorkSegment& w : m_segs) {
            if (!live(w)) continue;
            out.segments.push_back({ m_points[w.a].at, m_points[w.b].at });
            out.inputIndex.push_back(w.input);
            out.ends.emplace_back(m_points[w.a].world, m_points[w.b].world);
        }
        return out;
    }

private:
    int pointId(const DPoint2& p, const Grid& grid, double scale)
    {
        GridPoint gp;
        gp.at.x = snapCoordinate(p.x, grid.centre.x, scale);
        gp.at.y = snapCoordinate(p.y, grid.centre.y, scale);
        gp.original = medialmath::pt((p.x - grid.centre.x) * scale, (p.y - grid.centre.y) * scale);
        gp.world = p;
        const PointKey k { p.x, p.y };
        auto it = m_ids.constFind(k);
        if (it != m_ids.constEnd()) return it.value();
        const int id = int(m_points.size());
        m_points.push_back(gp);
        m_ids.insert(k, id);
        return id;
    }

    // An outline that really crosses itself (or an island) is cut at every
    // crossing, so the builder sees the whole boundary as segments that meet
    // only at end points. Leaving one of the two segments out instead would
    // open the boundary, and cells would leak through the gap: vertices
    // outside the region whose clearance is measured to the wrong segment.
    void splitCrossings()
    {
        std::vector<int> order(m_segs.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[size_t(i)] = i;
        auto box = [this](int i, bool high, bool y) {
            const DPoint2& a = m_points[m_segs[size_t(i)].a].original;
            const DPoint2& b = m_points[m_segs[size_t(i)].b].original;
            const double u = y ? a.y : a.x, v = y ? b.y : b.x;
            return high ? std::max(u, v) : std::min(u, v);
        };
        std::sort(order.begin(), order.end(),
            [&](int l, int r) { return box(l, false, false) < box(r, false, false); });
        struct Cut
        {
            double t;
            int point;
        };
        std::vector<std::vector<Cut>> cuts(m_segs.size());
        bool any = false;
        std::vector<int> active;
        for (int i : order) {
            const double x0 = box(i, false, false), y0 = box(i, false, true), y1 = box(i, true, true);
            for (size_t k = 0; k < active.size();) {
                const int j = active[k];
                if (box(j, true, false) < x0) {
                    active[k] = active.back();
                    active.pop_back();
                    continue;
                }
                ++k;
                if (box(j, true, true) < y0 || box(j, false, true) > y1) continue;
                double ti = 0, tj = 0;
                if (!properCrossing(i, j, ti, tj)) continue;
                const int pid = crossingPoint(i, ti);
                cuts[size_t(i)].push_back({ ti, pid });
                cuts[size_t(j)].push_back({ tj, pid });
                any = true;
            }
            active.push_back(i);
        }
        if (!any) return;
        std::vector<WorkSegment> pieces;
        pieces.reserve(m_segs.size() + 2 * cuts.size());
        for (size_t i = 0; i < m_segs.size(); ++i) {
            std::vector<Cut>& c = cuts[i];
            std::sort(c.begin(), c.end(), [](const Cut& l, const Cut& r) { return l.t < r.t; });
            WorkSegment piece = m_segs[i];
            for (const Cut& at : c) {
                piece.b = at.point;
                pieces.push_back(piece);
                piece.a = at.point;
            }
            piece.b = m_segs[i].b;
            pieces.push_back(piece);
        }
        m_segs = std::move(pieces);
    }

    // Whether the two segments cross at a point inside both (in unsnapped
    // coordinates), with the parameters of that point on each.
    bool properCrossing(int i, int j, double& ti, double& tj) const
    {
        const WorkSegment& s = m_segs[size_t(i)];
        const WorkSegment& t = m_segs[size_t(j)];
        if (s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b) return false;
        const DPoint2 &p = m_points[s.a].original, &q = m_points[s.b].original;
        const DPoint2 &u = m_points[t.a].original, &v = m_points[t.b].original;
        const DPoint2 d = medialmath::sub(q, p), e = medialmath::sub(v, u);
        const double o1 = medialmath::cross(d, medialmath::sub(u, p)),
                     o2 = medialmath::cross(d, medialmath::sub(v, p));
        const double o3 = medialmath::cross(e, medialmath::sub(p, u)),
                     o4 = medialmath::cross(e, medialmath::sub(q, u));
        if (!((o1 < 0 && o2 > 0) || (o1 > 0 && o2 < 0)) || !((o3 < 0 && o4 > 0) || (o3 > 0 && o4 < 0)))
            return false;
        ti = o3 / (o3 - o4);
        tj = o1 / (o1 - o2);
        return true;
    }

    int crossingPoint(int i, double t)
    {
        const WorkSegment& s = m_segs[size_t(i)];
        const GridPoint& a = m_points[s.a];
        const GridPoint& b = m_points[s.b];
        GridPoint gp;
        gp.world = medialmath::add(a.world, medialmath::mul(medialmath::sub(b.world, a.world), t));
        gp.original
            = medialmath::add(a.original, medialmath::mul(medialmath::sub(b.original, a.original), t));
        gp.at.x = snapGridUnits(gp.original.x);
        gp.at.y = snapGridUnits(gp.original.y);
        m_points.push_back(gp);
        return int(m_points.size()) - 1;
    }

    static int32_t snapGridUnits(double v)
    {
        const double r = std::round(v);
        if (!(r > -double(kGridLimit))) return -kGridLimit;
        if (r >= double(kGridLimit)) return kGridLimit;
        return int32_t(r);
    }

    IntSegment seg(const WorkSegment& w) const { return { m_points[w.a].at, m_points[w.b].at }; }
    bool live(const WorkSegment& w) const { return !w.dropped && !(m_points[w.a].at == m_points[w.b].at); }

    // Sweep along x over the live segments; pairs are (earlier, later) in input order.
    std::vector<std::pair<int, int>> detect() const
    {
        std::vector<int> order;
        order.reserve(m_segs.size());
        for (int i = 0; i < int(m_segs.size()); ++i)
            if (live(m_segs[i])) order.push_back(i);
        auto minX = [this](int i) {
            const IntSegment s = seg(m_segs[i]);
            return std::min(s.a.x, s.b.x);
        };
        std::sort(order.begin(), order.end(), [&](int l, int r) { return minX(l) < minX(r); });
        std::vector<std::pair<int, int>> out;
        std::vector<int> active;
        for (int i : order) {
            const IntSegment s = seg(m_segs[i]);
            const int32_t sx0 = std::min(s.a.x, s.b.x);
            const int32_t sy0 = std::min(s.a.y, s.b.y), sy1 = std::max(s.a.y, s.b.y);
            for (size_t k = 0; k < active.size();) {
                const IntSegment t = seg(m_segs[active[k]]);
                if (std::max(t.a.x, t.b.x) < sx0) {
                    active[k] = active.back();
                    active.pop_back();
                    continue;
                }
                if (std::max(t.a.y, t.b.y) >= sy0 && std::min(t.a.y, t.b.y) <= sy1 && segmentsConflict(s, t))
                    out.emplace_back(std::min(i, active[k]), std::max(i, active[k]));
                ++k;
            }
            active.push_back(i);
        }
        return out;
    }

    void nudge(const std::vector<std::pair<int, int>>& conflicts)
    {
        std::vector<char> moved(m_points.size(), 0);
        for (const auto& c : conflicts) {
            WorkSegment& ws = m_segs[c.first];
            WorkSegment& wt = m_segs[c.second];
            if (!live(ws) || !live(wt)) continue;
            if ((ws.a == wt.a && ws.b == wt.b) || (ws.a == wt.b && ws.b == wt.a)) {
                // A segment doubled back onto another: no nudge of shared
                // points can separate them.
                wt.dropped = true;
                continue;
            }
            // Move the end point that lies closest to the other segment, one
            // grid unit across that segment's line towards the side the point
            // came from.
            int best = -1;
            const WorkSegment* bestOther = nullptr;
            const WorkSegment* bestOwn = nullptr;
            double bestDist = std::numeric_limits<double>::max();
            auto consider = [&](int pid, const WorkSegment& own, const WorkSegment& other) {
                if (pid == other.a || pid == other.b) return;
                const double d = distance(m_points[pid].at, seg(other));
                if (d < bestDist) {
                    bestDist = d;
                    best = pid;
                    bestOther = &other;
                    bestOwn = &own;
                }
            };
            consider(ws.a, ws, wt);
            consider(ws.b, ws, wt);
            consider(wt.a, wt, ws);
            consider(wt.b, wt, ws);
            if (best < 0 || moved[best]) continue;
            moved[best] = 1;
            m_points[best].at = stepAway(best, *bestOwn, *bestOther);
        }
    }

    static double distance(const IntPoint& p, const IntSegment& s)
    {
        const double dx = double(s.b.x) - s.a.x, dy = double(s.b.y) - s.a.y;
        const double px = double(p.x) - s.a.x, py = double(p.y) - s.a.y;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? (px * dx + py * dy) / l2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(px - t * dx, py - t * dy);
    }

    IntPoint stepAway(int pid, const WorkSegment& own, const WorkSegment& other) const
    {
        const IntSegment o = seg(other);
        double nx = -(double(o.b.y) - o.a.y), ny = double(o.b.x) - o.a.x;
        const double nl = std::hypot(nx, ny);
        nx /= nl;
        ny /= nl;
        // Side of the point before snapping, else the side its own segment lies on.
        const DPoint2& oa = m_points[other.a].original;
        const DPoint2& ob = m_points[other.b].original;
        const DPoint2& po = m_points[pid].original;
        double side = medialmath::cross(medialmath::sub(ob, oa), medialmath::sub(po, oa));
        if (std::abs(side) < 1e-9) {
            const IntPoint far = m_points[own.a == pid ? own.b : own.a].at;
            side = double(orient(o.a, o.b, far));
        }
        if (side < 0) {
            nx = -nx;
            ny = -ny;
        }
        IntPoint p = m_points[pid].at;
        const long long x = (long long)p.x + std::lround(nx);
        const long long y = (long long)p.y + std::lround(ny);
        p.x = int32_t(std::clamp<long long>(x, -kGridLimit, kGridLimit));
        p.y = int32_t(std::clamp<long long>(y, -kGridLimit, kGridLimit));
        return p;
    }

    std::vector<GridPoint> m_points;
    std::vector<WorkSegment> m_segs;
    QHash<PointKey, int> m_ids;
};

} // namespace

int32_t snapCoordinate(double c, double centre, double scale)
{
    const double v = std::round((c - centre) * scale); // halves away from zero
    if (!(v > -double(kGridLimit))) return -kGridLimit;
    if (v >= double(kGridLimit)) return kGridLimit;
    return int32_t(v);
}

bool segmentsConflict(const IntSegment& s, const IntSegment& t)
{
    if (s.a == s.b || t.a == t.b) return false;
    const bool aa = s.a == t.a, ab = s.a == t.b, ba = s.b == t.a, bb = s.b == t.b;
    if ((aa && bb) || (ab && ba)) return true;
    if (aa) return sameDirection(s.a, s.b, t.b);
    if (ab) return sameDirection(s.a, s.b, t.a);
    if (ba) return sameDirection(s.b, s.a, t.b);
    if (bb) return sameDirection(s.b, s.a, t.a);
    const int o1 = orient(t.a, t.b, s.a), o2 = orient(t.a, t.b, s.b);
    const int o3 = orient(s.a, s.b, t.a), o4 = orient(s.a, s.b, t.b);
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return (o1 == 0 && inBox(t, s.a)) || (o2 == 0 && inBox(t, s.b)) || (o3 == 0 && inBox(s, t.a))
        || (o4 == 0 && inBox(s, t.b));
}

SnappedInput snapSegments(const QList<InputSegment>& segments, const Grid& grid)
{
    return Snapper(segments, grid).run();
}

} // namespace voro
