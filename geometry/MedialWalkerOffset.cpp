#include "geometry/MedialWalker.h"

#include <cmath>

using namespace medialmath;

namespace {

// Offset points closer than this to the last one add nothing to a toolpath.
void appendPoint(MedialWalker::ISLAND& island, const DPoint2& p)
{
    if (!island.points.isEmpty() && float(len2(sub(p, island.points.last()))) < 1e-8f) return;
    island.points.append(p);
}

DPoint2 spoke(const DPoint2& contact, const DPoint2& vertex, double radius, double level)
{
    return add(contact, mul(sub(vertex, contact), level / radius));
}

// The polygon round a reflex corner c at radius a, circumscribed so that no
// point of it comes closer to the corner than a: its corners lie where the
// tangents at equal steps meet, the steps short enough for a bulge of at most
// tol. The ends are the tangent points at p0's and p1's angles. The angles
// wrap at the single-precision pi, as the flattened outlines do.
void appendArc(MedialWalker::ISLAND& island, const DPoint2& c, double a, const DPoint2& p0, const DPoint2& p1,
    double tol)
{
    constexpr double kPi = double(float(M_PI));
    constexpr double kTwoPi = double(float(2.0 * M_PI));
    const double theta0 = std::atan2(p0.y - c.y, p0.x - c.x);
    double delta = std::atan2(p1.y - c.y, p1.x - c.x) - theta0;
    if (delta > kPi) delta -= kTwoPi;
    if (delta < -kPi) delta += kTwoPi;
    int n = 1;
    if (a > tol) n = std::max(1, int(std::ceil(std::abs(delta) / (2.0 * std::acos(a / (a + tol))))));
    const double step = delta / n;
    const double reach = a / std::cos(step / 2);
    for (int k = 1; k <= n; ++k) {
        const double th = theta0 + (k - 0.5) * step;
        appendPoint(island, pt(c.x + reach * std::cos(th), c.y + reach * std::sin(th)));
    }
    const double th1 = theta0 + delta;
    appendPoint(island, pt(c.x + a * std::cos(th1), c.y + a * std::sin(th1)));
}

} // namespace

void MedialWalker::WalkOffsetLoops(double level, double tolerance, QList<ISLAND>& islands)
{
    // The arcs bulge by up to half the tolerance, and the thinning's corners
    // reach up to half of it beyond them.
    const qsizetype first = islands.size();
    WalkOffsetLevel(level, tolerance * 0.5, islands, -1.0, 0.0);
    thinLoopsKeepingClear(islands, first, tolerance * 0.5);
}

void MedialWalker::WalkOffsetLevel(double level, double tolerance, QList<ISLAND>& islands, double e, double f)
{
    if (!axis) return;
    StartWalk();
    for (int s : axis->loopStarts) {
        current = anchor = s;
        TraceOffsetLoop(level, tolerance, islands, e, f);
    }
    // Loops of the offset that pass no loop start, such as the second room
    // behind a waist narrower than the level.
    const int ns = axis->steps.size();
    while (true) {
        int i = scan;
        while (i < ns
            && (Visited(i) || axis->steps.at(i).next < 0
                || !(axis->vertices.at(axis->steps.at(i).to).radius > level)))
            ++i;
        if (i >= ns) break;
        scan = i + 1;
        current = anchor = i;
        TraceOffsetLoop(level, tolerance, islands, e, f);
    }
}

void MedialWalker::TraceOffsetLoop(double a, double tol, QList<ISLAND>& islands, double e, double f)
{
    int s = current;
    if (s < 0 || !axis || Visited(s)) return;
    const int ns = axis->steps.size();
    bool haveEntry = false;
    DPoint2 entry;
    int skipped = 0;
    while (MissesLevel(s, a)) {
        Mark(s);
        s = axis->steps.at(s).next;
        current = s;
        ++skipped;
        if (s == anchor || (s >= 0 && Visited(s)) || skipped > ns) return;
        if (s < 0) break;
    }
    if (s < 0) return;
    if (skipped > 0) haveEntry = MedialStep::LevelPoint(*axis, s, a, entry);

    ISLAND island;
    if (haveEntry) appendPoint(island, entry);
    const int start = s;
    int n = s;
    int count = 0;
    while (true) {
        const MedialStep& st = axis->steps.at(n);
        const MedialVertex& F = axis->vertices.at(st.from);
        const MedialVertex& T = axis->vertices.at(st.to);
        const MedialEdge& E = axis->edges.at(st.edge);
        const bool fromTip = F.edges.size() == 1 && F.radius < 1e-10;
        int next;
        if (a < T.radius) {
            if (E.kind != 2 && E.kind != 3) {
                if (fromTip) {
                    if (F.radius == 0.0) {
                        const DPoint2 c0 = RightContact(n, 0);
                        appendPoint(island, add(c0, mul(sub(T.pos, c0), a / T.radius)));
                    }
                } else if (F.radius > 1e-10) {
                    if (a > F.radius) {
                        DPoint2 p;
                        LinearLevelPoint(n, a, p);
                        appendPoint(island, p);
                    } else {
                        appendPoint(island, spoke(RightContact(n, 0), F.pos, F.radius, a));
                    }
                }
                if (T.radius > 1e-10) appendPoint(island, spoke(RightContact(n, 1), T.pos, T.radius, a));
            } else {
                const double t = MedialStep::LevelParameter(*axis, n, a);
                const bool crossing = t >= 0.0;
                const DPoint2 x = crossing ? MedialStep::PointAt(*axis, n, t) : DPoint2();
                const DPoint2 c0 = RightContact(n, 0), c1 = RightContact(n, 1);
                bool finished = false;
                if (crossing) {
                    appendPoint(island, x);
                } else if (F.radius > a) {
                    appendPoint(island, spoke(c0, F.pos, F.radius, a));
                } else {
                    appendPoint(island, spoke(c1, T.pos, T.radius, a));
                    finished = true;
                }
                if (!finished) {
                    if (len2(sub(c0, c1)) < 0.001) {
                        // The right-hand site is a point: a reflex corner of the boundary.
                        appendArc(island, c0, a, crossing ? x : F.pos, T.pos, tol);
                        appendPoint(island, add(c1, mul(sub(T.pos, c1), a / T.radius)));
                    } else {
                        appendPoint(island, spoke(c1, T.pos, T.radius, a));
                    }
                }
            }
            Mark(n);
            next = st.next;
        } else {
            if (E.kind == 2 || E.kind == 3) {
                const double t = MedialStep::LevelParameter(*axis, n, a);
                const bool crossing = t >= 0.0;
                const DPoint2 x = crossing ? MedialStep::PointAt(*axis, n, t) : DPoint2();
                const DPoint2 c0 = RightContact(n, 0), c1 = RightContact(n, 1);
                if (F.radius > 1e-10) appendPoint(island, add(c0, mul(sub(F.pos, c0), a / F.radius)));
                if (len2(sub(c0, c1)) < 0.001) appendArc(island, c0, a, F.pos, crossing ? x : T.pos, tol);
                if (crossing) appendPoint(island, x);
            } else {
                DPoint2 p;
                LinearLevelPoint(n, a, p);
                appendPoint(island, p);
            }
            if (e > 0.0) SecondaryWalk(n, tol, a, e, f, island);
            Mark(n);
            next = st.twin;
            if (next < 0) {
                current = -1;
                break;
            }
            if (Visited(next)) break;
        }
        current = next;
        if (++count > 2 * ns || next == start || next < 0) break;
        n = next;
    }

    const qsizetype np = island.points.size();
    const bool keep
        = np > 2 || (np == 2 && float(len2(sub(island.points.at(1), island.points.at(0)))) >= 1e-4f);
    if (!keep) return;
    const DPoint2& first = island.points.first();
    const DPoint2& last = island.points.last();
    if (last.x != first.x || last.y != first.y) island.points.append(first);
    islands.append(island);
}
