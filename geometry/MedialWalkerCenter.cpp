/*
 * Builds closed paths that follow the medial axis where its radius rises above a level worked out
 * per step from a, b and c. traceCenterPaths picks the seed vertices, opens a walk and hands each
 * start to TraceCenterPath through current and anchor, first from the loop starts and then from
 * steps still unvisited. The search for a seed and the path itself both mark the steps they pass,
 * so all these calls share one walk generation and each depends on the ones before it. The islands
 * carry points only and are thinned at the end.
 */
#include "geometry/MedialWalker.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace medialmath;

namespace {

bool nearLast(const MedialWalker::ISLAND& island, const DPoint2& p)
{
    // An empty island has no last point to be near, so its first point goes in.
    return !island.points.isEmpty() && float(len2(sub(p, island.points.last()))) < 1e-8f;
}

void appendUnlessNear(MedialWalker::ISLAND& island, const DPoint2& p)
{
    if (!nearLast(island, p)) island.points.append(p);
}

// The x cell fills the upper half and the y cell the lower. Going through quint32 keeps the sign
// bits of a negative y out of the upper half: cell (1, -1) gives 1 above and 0xFFFFFFFF below.
quint64 cellKey(qint64 cx, qint64 cy)
{
    return (quint64(quint32(int32_t(cx))) << 32) | quint64(quint32(int32_t(cy)));
}

} // namespace

double centerPathLevel(const MedialWalker& walker, int h, double a, double b, double c)
{
    const MedialStep& s = walker.axis->steps.at(h);
    const double r = std::max(walker.axis->vertices.at(s.from).radius, walker.axis->vertices.at(s.to).radius);
    // No pass runs beside a step that lies nearer the boundary than the first
    // one: the tool may not go there at all, so no path may either.
    if (!(r - a > 1e-6)) return r + std::max(c, 1.0);
    // With a = 2, b = 3 and c = 0.5, a radius of 9 gives k = 2 and the level 8.5. A radius of 8
    // falls exactly on a pass, so k drops from 2 to 1 and the level is 5.5.
    double k = std::trunc((r - a) / b);
    if (std::fmod(r - a, b) < 1e-6) k -= 1.0;
    return a + k * b + c;
}

void traceCenterPaths(
    MedialWalker& walker, double a, double tol, double b, double c, QList<MedialWalker::ISLAND>& islands)
{
    // With c at or above b, the level would reach the next pass, which the step's radius does not
    // exceed, so no step could carry a path.
    if (!(a - b + c < a) || !walker.axis || walker.axis->vertices.isEmpty()) return;
    const MedialAxis& axis = *walker.axis;
    QList<int> cand;
    for (int v = 0; v < axis.vertices.size(); ++v)
        if (axis.vertices.at(v).edges.size() >= 2) cand.append(v);
    if (cand.isEmpty()) return;
    std::sort(cand.begin(), cand.end(),
        [&](int l, int r) { return axis.vertices.at(l).radius > axis.vertices.at(r).radius; });
    const qsizetype n = cand.size();
    // The median radius is the cell size, so a circle of typical size looks through only a few
    // cells. The fallback avoids dividing by zero.
    double g = axis.vertices.at(cand.at(n / 2)).radius;
    if (!(g > 0.0)) g = 1.0;

    // Drop the candidates that lie inside the inscribed circle of a larger one.
    QHash<quint64, QList<qsizetype>> grid;
    for (qsizetype i = 0; i < n; ++i) {
        const DPoint2& p = axis.vertices.at(cand.at(i)).pos;
        grid[cellKey(qint64(std::floor(p.x / g)), qint64(std::floor(p.y / g)))].append(i);
    }
    std::vector<char> removed(size_t(n), 0);
    // Runs from the smallest circle to the largest. An entry can be dropped only by one before it,
    // whose turn comes later, so each candidate prunes others even if it is dropped afterwards.
    for (qsizetype m = n - 2; m >= 0; --m) {
        const MedialVertex& t = axis.vertices.at(cand.at(m));
        const double r = t.radius;
        const qint64 x0 = qint64(std::floor((t.pos.x - r) / g)), x1 = qint64(std::floor((t.pos.x + r) / g));
        const qint64 y0 = qint64(std::floor((t.pos.y - r) / g)), y1 = qint64(std::floor((t.pos.y + r) / g));
        for (qint64 cx = x0; cx <= x1; ++cx) {
            for (qint64 cy = y0; cy <= y1; ++cy) {
                auto it = grid.find(cellKey(cx, cy));
                if (it == grid.end()) continue;
                QList<qsizetype>& list = it.value();
                for (qsizetype j = list.size() - 1; j >= 0; --j) {
                    const qsizetype p = list.at(j);
                    if (p <= m || removed[size_t(p)]) continue;
                    const MedialVertex& k = axis.vertices.at(cand.at(p));
                    const double dx = t.pos.x - k.pos.x, dy = t.pos.y - k.pos.y;
                    if (std::abs(dy) > r || std::abs(dx) > r) continue;
                    // A vertex with two edges must not displace a junction, even one inside its
                    // circle.
                    if (t.edges.size() == 2 && k.edges.size() > 2) continue;
                    // With r = 5, a centre offset by (3, 3) is dropped because 18 < 25, while one
                    // at (3, 4) lies on the circle and stays.
                    if (r * r > dx * dx + dy * dy) {
                        removed[size_t(p)] = 1;
                        list.removeAt(j);
                    }
                }
            }
        }
    }
    QList<int> kept;
    for (qsizetype i = 0; i < n; ++i)
        if (!removed[size_t(i)]) kept.append(cand.at(i));

    // A junction seeds only as a strict local maximum among its branching neighbours.
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const int v = kept.at(i);
        const MedialVertex& vx = axis.vertices.at(v);
        if (vx.edges.size() < 3) continue;
        int k = 0, l = 0;
        for (int ei : vx.edges) {
            const MedialEdge& e = axis.edges.at(ei);
            if (e.vertex0 < 0) continue;
            const int nb = e.vertex0 == v ? e.vertex1 : e.vertex0;
            if (nb < 0) continue;
            const MedialVertex& w = axis.vertices.at(nb);
            if (w.edges.size() < 2) continue;
            ++k;
            // On equal radii the lower index wins: of two joined junctions at indices 3 and 7,
            // only 7 fails this test, so they cannot drop each other.
            if (w.radius < vx.radius || (w.radius == vx.radius && nb > v)) ++l;
        }
        if (l < k) kept.removeAt(i);
    }
    const QSet<int> seeds(kept.begin(), kept.end());

    const qsizetype first = islands.size();
    walker.StartWalk();
    for (int s : axis.loopStarts) {
        walker.current = walker.anchor = s;
        walker.TraceCenterPath(a, tol, b, c, seeds, islands);
    }
    const int ns = axis.steps.size();
    // Picks up stretches that no loop start led to. Marks are only added during a walk, so a step
    // once passed over need not be looked at again and the scan resumes behind the last start.
    while (true) {
        int i = walker.scan;
        while (i < ns
            && (walker.Visited(i) || axis.steps.at(i).next < 0
                || !(axis.vertices.at(axis.steps.at(i).to).radius > a)))
            ++i;
        if (i >= ns) break;
        walker.scan = i + 1;
        walker.current = walker.anchor = i;
        walker.TraceCenterPath(a, tol, b, c, seeds, islands);
    }
    walker.walkedEdges.clear();
    for (qsizetype i = first; i < islands.size(); ++i)
        islands[i].Simplify(tol * 0.5);
}

// Starts at current and follows next until a step touching a seed has an end above its level;
// without one it adds no island. From there it collects points, moving to next while the axis
// stays high and to the twin where it drops below the level, so a branch is walked out and back.
void MedialWalker::TraceCenterPath(
    double a, double tol, double b, double c, const QSet<int>& seeds, QList<ISLAND>& islands)
{
    const int S = current;
    if (S < 0 || !axis || Visited(S)) return;
    const int ns = axis->steps.size();
    int h = S;
    int moves = 0;
    while (true) {
        const MedialStep& st = axis->steps.at(h);
        if (!walkedEdges.contains(st.edge) && (seeds.contains(st.from) || seeds.contains(st.to))) {
            const double level = centerPathLevel(*this, h, a, b, c);
            if (axis->vertices.at(st.from).radius > level || axis->vertices.at(st.to).radius > level) break;
        }
        Mark(h);
        h = st.next;
        current = h;
        if (h == anchor || (h >= 0 && Visited(h))) return;
        if (++moves > ns || h < 0) return;
    }

    ISLAND island;
    bool first = true;
    bool continued = false;
    moves = 0;
    while (true) {
        const MedialStep& st = axis->steps.at(h);
        const MedialVertex& F = axis->vertices.at(st.from);
        const MedialVertex& T = axis->vertices.at(st.to);
        const double level = centerPathLevel(*this, h, a, b, c);
        const bool aboveF = F.radius > level, aboveT = T.radius > level;
        LevelCrossing cr[4];
        const int n = LevelCrossings(h, level, cr);
        bool turn = false;
        if (n == 0) {
            if (first) {
                appendUnlessNear(island, F.pos);
                first = false;
            }
            if (aboveF && aboveT) {
                AppendSpan(h, 0.0, 1.0, tol, island, true);
                appendUnlessNear(island, T.pos);
            } else {
                // A step below the level turns the walk back only if it was reached by moving
                // forward. Straight after a turn the walk goes on to next instead, or it would
                // flip between a step and its twin.
                turn = continued;
            }
        } else if (n == 1) {
            if (first) {
                island.points.append(aboveF ? F.pos : cr[0].point);
                first = false;
            }
            if (aboveF) {
                AppendSpan(h, 0.0, cr[0].t, tol, island, false);
                appendUnlessNear(island, cr[0].point);
                turn = true;
            } else if (aboveT) {
                AppendSpan(h, cr[0].t, 1.0, tol, island, false);
                island.points.append(T.pos);
            }
        }
        // Some spans are sampled with values and others without, so values would fall out of step
        // with points; they are dropped.
        island.values.clear();
        if (!turn && st.next >= 0 && walkedEdges.contains(axis->steps.at(st.next).edge)) turn = true;
        Mark(h);
        if (turn) {
            h = st.twin;
            current = h;
            if (h < 0 || Visited(h)) break;
            continued = false;
        } else {
            continued = true;
            h = st.next;
            current = h;
        }
        if (++moves > 2 * ns || h == S || h < 0) break;
    }

    const qsizetype np = island.points.size();
    if (np <= 1) return;
    if (np == 2 && float(len2(sub(island.points.at(1), island.points.at(0)))) < 1e-4f) return;
    // A path that stopped short of its start (its way back was already
    // walked) returns the way it came: a straight closing move would cut
    // across whatever the path went round.
    if (float(len2(sub(island.points.last(), island.points.first()))) >= 1e-8f)
        for (qsizetype i = np - 2; i >= 0; --i)
            island.points.append(island.points.at(i));
    islands.append(island);
}
