/*
 * Clears narrow regions by running loops of changing size along the medial lines between the
 * walls. Wall contacts are given to the medial line builder; a first path with fewer than two gets
 * more from the two farthest points of its hull. For each line and each depth level the tool
 * enters, loops along the line with a radius interpolated between its vertices and limited by the
 * walls, then retracts. Lines are worked in order, because a branch can drop in where an earlier
 * line has already cut. The shared Trochoid() state is lent to the entry and corner code and put
 * back after each call.
 */
#include "cnc/trochoid/TrochoidPocket.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/OP_INFO.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidClearing.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "core/GeometryMeasures.h"
#include "geometry/ConvexHull.h"
#include "geometry/PocketRegion.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr int EntryPlunge = 0;

// Signed angle from l to a, above -pi and up to pi, so a half turn comes out positive. From 3 to
// -3 it is -6 + 2 * pi, about 0.28, not -6.
float Turn(float a, float l)
{
    float d = std::remainder(a - l, 2.0f * Pi);
    if (d <= -Pi) d += 2.0f * Pi;
    return d;
}

// The region's walls numbered through all paths, and its contacts.
class WallIndex
{
public:
    // Stores for each path the number of primitives before it. Paths with 4 and 3 primitives get
    // offsets 0 and 4, so wall 5 is primitive 1 of the second path. A null path counts as 0 and
    // keeps the lists parallel.
    WallIndex(const QList<PathShape*>& paths, const QList<QList<int>>& contacts, const QList<int>& counts)
        : paths(paths)
        , contacts(contacts)
        , counts(counts)
    {
        int sum = 0;
        for (PathShape* p : paths) {
            offsets.append(sum);
            sum += p ? int(p->prims().size()) : 0;
        }
    }
    // Finds the last path whose offset is not above g, which steps over empty paths sharing an
    // offset. A number past the end falls to the last path.
    int PathOf(int g) const
    {
        int i = 0;
        while (i + 1 < offsets.size() && g >= offsets[i + 1])
            ++i;
        return i;
    }
    // Only the first counts[i] entries of a path's list count as wall contacts; entries after them
    // serve the medial lines alone.
    bool IsWallContact(int a) const
    {
        if (a < 0) return false;
        const int i = PathOf(a);
        const QList<int> list = contacts.value(i);
        const int pos = int(list.indexOf(a - offsets[i]));
        return pos >= 0 && pos < counts.value(i);
    }
    // Gives the wall number at vertex v of a medial line, from the wall positions on its left and
    // right; a negative position means no wall. If both walls meet at a contact, the contact's own
    // number wins, otherwise the left wall does, then the right. Returns -1 when there is neither.
    int MedialVertexWallPrim(const QList<float>& A, const QList<float>& B, int v) const
    {
        if (v < 0 || v >= A.size() || v >= B.size()) return -1;
        const int g = A[v] >= 0.0f ? int(std::floor(A[v])) : -1;
        const int h = B[v] >= 0.0f ? int(std::floor(B[v])) : -1;
        if (g >= 0 && h >= 0) {
            const int i = PathOf(g);
            const int n = paths[i] ? int(paths[i]->prims().size()) : 0;
            const int t = offsets[i];
            for (int p : contacts.value(i)) {
                if (n == 0) break;
                // The walls at a contact are the primitive that ends there and the one that starts
                // there. On a closed path of 4, contact 0 has walls 3 and 0, so that pair gives 0
                // and not 3.
                const int a = (n + p - 1) % n + t, b = p + t;
                if ((a == g && b == h) || (a == h && b == g)) return p + t;
            }
        }
        return g >= 0 ? g : h;
    }

    // References to the caller's lists, which must outlive this object and keep their sizes, as
    // the offsets are counted once.
    const QList<PathShape*>& paths;
    const QList<QList<int>>& contacts;
    const QList<int>& counts;
    QList<int> offsets;
};

} // namespace

// Puts the walls into the tree as straight segments from end to end of each primitive. The number
// stored with a segment is its index in starts and ends, so the three must grow together.
WallRoom::WallRoom(const QList<PathShape*>& walls)
{
    for (const PathShape* w : walls) {
        if (!w) continue;
        for (const Prim& p : w->prims()) {
            const Point2 a = w->verts()[p.p0].pos, b = w->verts()[p.p1].pos;
            tree.Insert(a, b, int(starts.size()));
            starts.append(a);
            ends.append(b);
        }
    }
}

// Cuts the radius down to the distance of the nearest wall: a radius of 2 at 1.2 from a wall
// becomes 1.2, and a centre on a wall gives 0. A radius that is not positive comes back unchanged.
float WallRoom::Limit(const Point2& centre, float radius) const
{
    if (!(radius > 0.0f)) return radius;
    QList<int> near;
    // The square round the circle is enough to search, since a wall nearer than the radius has to
    // reach into it.
    tree.Query(
        Rect2::FromCoords(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius), near);
    float room = radius;
    for (int i : std::as_const(near))
        room = std::min(room, PointSegmentDistance(centre, starts[i], ends[i]));
    return std::max(0.0f, room);
}

// Returns the primitive that starts at the nearest vertex. If none starts there, as at the end of
// an open path, it returns the vertex number itself, and -1 for a path without vertices.
int NearestVertexPrim(const PathShape& path, const Point2& point)
{
    const QList<Vert>& V = path.verts();
    int best = -1;
    float bestSq = 3.4e38f;
    for (int i = 0; i < V.size(); ++i) {
        const float sq = (V[i].pos - point).LengthSquared();
        if (sq < bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    if (best < 0) return -1;
    for (int k = 0; k < path.prims().size(); ++k)
        if (path.prims()[k].p0 == best) return k;
    return best;
}

// Takes the contacts by value because it pads the list to one entry per path and may add contacts
// to the first.
void ClearNarrowRegion(const QList<PathShape*>& paths, QList<QList<int>> contacts, NarrowContext& context)
{
    if (paths.isEmpty() || !paths.first()) return;
    while (contacts.size() < paths.size())
        contacts.append(QList<int>());
    QList<int> counts;
    // Taken before contacts are added below, so that the count still tells given contacts from
    // added ones.
    const int given = int(contacts[0].size());
    if (contacts[0].size() < 2) {
        ConvexHull hull;
        hull.addPath(*paths.first());
        hull.ComputeConvexHull();
        Point2 P1, P2;
        float best = -1.0f;
        // Tries each pair of hull points for the longest distance, so the cost grows with the
        // square of their number.
        for (qsizetype i = 0; i < hull.hull.size(); ++i)
            for (qsizetype j = i + 1; j < hull.hull.size(); ++j) {
                const float sq = (hull.hull[i] - hull.hull[j]).LengthSquared();
                if (sq > best) {
                    best = sq;
                    P1 = hull.hull[i];
                    P2 = hull.hull[j];
                }
            }
        const int b = NearestVertexPrim(*paths.first(), P1), c = NearestVertexPrim(*paths.first(), P2);
        if (contacts[0].isEmpty()) {
            contacts[0] = { b, c };
        } else {
            const int e = contacts[0][0];
            if (e == b || e == c) {
                contacts[0] = { b, c };
            } else {
                const QList<Vert>& V = paths.first()->verts();
                const Point2 v = e >= 0 && e < V.size() ? V[e].pos : Point2();
                // The given contact stays first, because the count covers the front of the list;
                // the end farther from it comes next.
                contacts[0] = (v - P2).LengthSquared() > (v - P1).LengthSquared() ? QList<int> { e, c, b }
                                                                                  : QList<int> { e, b, c };
            }
        }
    }
    counts.append(given);
    for (qsizetype i = 1; i < contacts.size(); ++i)
        counts.append(int(contacts[i].size()));
    ClearAlongMedialPaths(paths, contacts, counts, context, context.operation->cutEntryType == EntryPlunge);
}

// Builds the medial lines and cuts each one from top to bottom before going on to the next. When
// context.owned is set, it receives the region's paths, without duplicates, and the new lines.
void ClearAlongMedialPaths(const QList<PathShape*>& paths, const QList<QList<int>>& contacts,
    const QList<int>& counts, NarrowContext& context, bool forcePlunge)
{
    TrochoidState& T = Trochoid();
    if (paths.isEmpty() || !paths.first() || paths.first()->prims().isEmpty()) return;
    Cut_Pocket& op = *context.operation;
    OP_INFO& info = *context.info;
    ToolpathWriter& writer = *context.writer;
    const WallIndex walls(paths, contacts, counts);
    const bool plunge = forcePlunge || op.cutEntryType == EntryPlunge;
    for (PathShape* p : paths)
        if (p && context.owned && !context.owned->contains(p)) context.owned->append(p);

    PocketRegion region;
    region.paths = paths;
    QList<PathShape*> lines;
    QList<QList<float>> radii, left, right;
    QList<QList<int32_t>> junctions;
    QList<QList<int32_t>> marked;
    for (const QList<int>& c : contacts)
        marked.append(QList<int32_t>(c.begin(), c.end()));
    const QList<int32_t> flags(paths.size(), 0);
    const int K = region.BuildMedialChains(marked, lines, radii, left, right, junctions, flags, 0.05);
    for (PathShape* l : std::as_const(lines))
        if (context.owned) context.owned->append(l);
    QList<TrochoidRow> lineRows;
    for (PathShape* l : std::as_const(lines))
        lineRows.append(TrochoidRow::Of(l));
    // Where a line ends on a wall contact its loops open to the nominal radius,
    // but never wider than the walls around the region leave room for.
    const WallRoom room(context.walls.isEmpty() ? paths : context.walls);

    const float depth = op.finalDepth - op.startDepth;
    // The small subtraction stops rounding from adding a level: 6 / 2 coming out as 3.0000002
    // still gives 3. A depth of 5 with passes of 2 gives 3 levels of about 1.67, and a pass depth
    // of 0 gives a single level.
    const int levels = std::max(1, op.passDepth > 0.0f ? int(std::ceil(depth / op.passDepth - 1e-6f)) : 1);
    const float step = depth / float(levels);
    const float E = info.stockTopZ - op.startDepth + info.liftHeight;
    const float sum = T.toolRadius + T.loopRadius;
    // Chords needed to stay within 0.01 of a circle reaching to the tool's outer edge. For a sum
    // of 5, acos(0.998) is about 0.0633, which gives 50 chords, rounded up below to a multiple of
    // 4, so 52.
    int S = sum > 0.01f ? int(std::ceil(2.0 * std::numbers::pi / (2.0 * std::acos((sum - 0.01) / sum)))) : 4;
    S = std::max(S, 4);
    const int segments = (S + 3) / 4 * 4;

    QList<Point2> entryPoints;
    for (int r = 0; r < lines.size(); ++r) {
        PathShape& L = *lines[r];
        const int nv = int(L.verts().size());
        if (nv < 2 || radii[r].size() != nv) continue;
        // A copy, since the end radii may be opened below while the medial radii stay as built.
        QList<float> rad = radii[r];
        const bool onJunction = !junctions[r].isEmpty() && junctions[r].first() == 0;
        bool entered = false;
        int G = -1;
        if (onJunction) {
            // The branch is no longer than the radius at its start, so it is left out: a radius of
            // 2 covers a length of 1.8.
            if (rad[0] + 0.01f > lineRows[r].length) continue;
            entered = op.cutEntryType == EntryPlunge;
            // Earlier lines have left their junctions in entryPoints. A branch starting within
            // 0.001 of one begins in a cut area, so it drops straight in and needs no helix.
            for (const Point2& e : std::as_const(entryPoints))
                entered = entered || (e - L.verts()[0].pos).LengthSquared() < 1e-6f;
        } else {
            G = walls.MedialVertexWallPrim(left[r], right[r], 0);
            if (walls.IsWallContact(G)) rad[0] = T.loopRadius;
        }
        if (r < K) {
            const int Gend = walls.MedialVertexWallPrim(left[r], right[r], nv - 1);
            // At the far end the radius opens only if it has shrunk to almost nothing on a wall
            // contact; without this the loops would close to a point there.
            if (rad[nv - 1] < 0.01f && walls.IsWallContact(Gend)) rad[nv - 1] = T.loopRadius;
        }
        // Vertices at which the line is divided: its start, the junctions where another line
        // begins, and its end. They must ascend, because VariableLoopsAlong works from each one to
        // the next.
        QList<int> events { 0 };
        QList<int> inner;
        for (int v : junctions[r]) {
            if (v == 0 || v >= nv) continue;
            for (int o = 0; o < lines.size(); ++o) {
                if (o == r || lines[o]->prims().isEmpty() || junctions[o].isEmpty()
                    || junctions[o].first() != 0)
                    continue;
                if ((lines[o]->verts()[0].pos - L.verts()[v].pos).LengthSquared() < 1e-6f) {
                    inner.append(v);
                    break;
                }
            }
        }
        std::sort(inner.begin(), inner.end());
        events += inner;
        events.append(int(L.prims().size()));

        writer.EndPath();
        writer.BeginPath();
        writer.vert.spindle = op.spindleSpeed;
        writer.vert.z = info.retractZ;
        for (int j = 1; j <= levels; ++j) {
            // Rounding in j * step must not take the last level below the final depth.
            const float Zj
                = std::max(info.stockTopZ - op.finalDepth, info.stockTopZ - op.startDepth - float(j) * step);
            writer.vert.x = L.verts()[0].pos.x;
            writer.vert.y = L.verts()[0].pos.y;
            writer.vert.feed = 0.0f;
            writer.AddPoint();
            if (onJunction && !entered) {
                const QList<TrochoidRow> keepRows = T.rows;
                const float keepRadius = T.loopRadius;
                T.rows = { lineRows[r] };
                // The entry helix reads its radius from the shared state, so the local one is lent
                // to it. The lower bound of 0.001 keeps the entry's division by the radius valid
                // where a wall touches the centre.
                T.loopRadius = std::max(0.001f, room.Limit(L.verts()[0].pos, rad[0]));
                TrochoidEntry(0, 0.0f, E, Zj, op, writer, nullptr);
                T.rows = keepRows;
                T.loopRadius = keepRadius;
            } else if (onJunction || plunge) {
                writer.vert.z = E;
                writer.vert.feed = 0.0f;
                writer.AddPoint();
                writer.vert.z = Zj;
                writer.vert.feed = op.plungeRate;
                writer.AddPoint();
            } else {
                int i = G < 0 ? 0 : walls.PathOf(G);
                const int prim = G < 0 ? 0 : G - walls.offsets[i];
                // The start primitive is moved on a clone, so that the helix begins at the contact
                // while the region's own path keeps its order.
                auto* clone = static_cast<PathShape*>(paths[i]->Clone(nullptr));
                if (prim > 0) clone->SetStartPrim(prim);
                const QList<TrochoidRow> keepRows = T.rows;
                T.rows = { TrochoidRow::Of(clone) };
                TrochoidEntry(0, 0.0f, E, Zj, op, writer, clone);
                delete clone;
                // The lent row was made from the clone, so the old rows must be back before the
                // next entry or loop.
                T.rows = keepRows;
            }
            // The entry leaves its ramp or plunge feed in the writer's point, so the cutting feed
            // is set before the loops.
            writer.vert.feed = op.feedRate;
            writer.vert.z = Zj;
            VariableLoopsAlong(L, lineRows[r], rad, segments, writer, events, &room);
            writer.vert.z = info.retractZ;
            writer.vert.feed = 0.0f;
            writer.AddPoint();
        }
        if (op.cutEntryType != EntryPlunge)
            for (int v : junctions[r])
                if (v >= 0 && v < nv) entryPoints.append(L.verts()[v].pos);
    }
}

// Writes s points per loop while the centre moves along the line. The radius list needs one value
// per vertex and the row one length per segment; otherwise nothing is written. Event numbers serve
// as segment indices, with the segment count standing for the end.
void VariableLoopsAlong(const PathShape& L, const TrochoidRow& row, const QList<float>& radius, int s,
    ToolpathWriter& writer, const QList<int>& events, const WallRoom* room)
{
    TrochoidState& T = Trochoid();
    const int n = int(L.prims().size());
    if (n < 1 || s < 1 || radius.size() != L.verts().size() || row.length < 1e-6f) return;
    if (row.segmentLengths.size() != n) return;
    const float b = (T.reverseLoops ? -2.0f : 2.0f) * Pi / float(s);
    QList<float> c { 0.0f };
    for (int i = 0; i < n; ++i)
        c.append(c.last() + row.segmentLengths[i]);
    // Only a line that starts at the nominal radius, as one opened at a wall contact does, gets
    // the half circle that leads into its first loop.
    bool leadIn = std::fabs(radius[0] - T.loopRadius) < 0.001f;
    if (events.size() < 2) return;
    const auto vertexOf = [&](int seg) { return L.verts()[L.prims()[seg].p0].pos; };
    const auto radiusAt = [&](int seg, float t) {
        const int a = L.prims()[seg].p0, e = L.prims()[seg].p1;
        return radius[a] + std::min(1.0f, t) * (radius[e] - radius[a]);
    };
    const auto fit = [&](const Point2& centre, float r) { return room ? room->Limit(centre, r) : r; };
    float d = NormalAngle(row.segmentDirections[0]);
    for (qsizetype p = 0; p + 1 < events.size(); ++p) {
        const int j = std::clamp(events[p], 0, n - 1), k = std::clamp(events[p + 1], 0, n);
        const float a = NormalAngle(row.segmentDirections[j]);
        if (c[k] - c[j] > 1e-6f) {
            // A whole number of loops, so that the centre advances by no more than stepSize in
            // each: length 10, step 3 and s = 52 give 4 loops, so 208 points about 0.048 apart.
            const int o = std::max(1, int(std::ceil((c[k] - c[j]) / T.stepSize)) * s);
            const float f = (c[k] - c[j]) / float(o);
            d = NormalAngle(row.segmentDirections[std::max(k - 1, 0)]);
            // Spreads the turn between the first and last normals over all the points. After the
            // whole loops the angle is then exactly on the last normal, from which the corner
            // starts.
            const float u = Turn(d, a) / float(o) + b;
            if (leadIn) {
                leadIn = false;
                const Point2 V = vertexOf(j);
                const Point2 C1 = V + row.segmentDirections[j] * f;
                const float r1
                    = fit(C1, radiusAt(j, row.segmentLengths[j] > 0.0f ? f / row.segmentLengths[j] : 1.0f));
                const Point2 P1 = C1 + Point2(std::cos(u + a), std::sin(u + a)) * r1;
                const float h = std::sqrt((P1 - V).LengthSquared()) / 2.0f;
                if (h > 1e-6f) {
                    // The half circle has the line from V to P1 as its diameter. Both ends are
                    // left out of it, as P1 is the first point the main loop writes.
                    const Point2 M = (V + P1) * 0.5f;
                    const float a0 = std::atan2(V.y - M.y, V.x - M.x);
                    const int m = s > 19 ? s / 4 : 4;
                    const float stepA = (T.reverseLoops ? -Pi : Pi) / float(m);
                    for (int q = 1; q < m; ++q)
                        EmitAt(writer,
                            M + Point2(std::cos(a0 + float(q) * stepA), std::sin(a0 + float(q) * stepA)) * h);
                }
            }
            int i = j;
            for (int q = 1; q <= o; ++q) {
                const float x = c[j] + float(q) * f;
                // Moves on to the segment that holds x but not past the span's last one, so
                // rounding at the end cannot run over the list.
                while (x > c[i + 1] + 1e-6f && i < k - 1)
                    ++i;
                const float len = row.segmentLengths[i];
                const float t = len < 1e-6f ? 0.0f : (x - c[i]) / len;
                const Point2 centre = vertexOf(i) + row.segmentDirections[i] * (x - c[i]);
                // The radius is interpolated along the segment before the walls limit it: from 1
                // to 3, a quarter of the way along gives 1.5.
                const float r = fit(centre, radiusAt(i, t));
                const float ang = float(q) * u + a;
                EmitAt(writer, centre + Point2(std::cos(ang), std::sin(ang)) * r);
            }
        }
        // Rolls round to the next segment's normal at the inner events only; after the last event
        // there is no segment to turn to.
        if (p + 2 < events.size() && k < n) {
            const float normalK = NormalAngle(row.segmentDirections[k]);
            const float target = AheadOf(normalK, d);
            const float keep = T.loopRadius;
            // The corner call takes no radius, so the one that fits at this vertex is lent through
            // the shared state and restored straight after.
            T.loopRadius = fit(vertexOf(k), radius[L.prims()[k].p0]);
            TrochoidCorner(d, target, s, writer, &L, nullptr, 0, k, true, nullptr);
            T.loopRadius = keep;
            d = normalK;
        }
    }
}
