/*
 * Lays one depth pass of circular tool loops along a centre path. Run turns the corners and tabs
 * of the row into events, sorts them by position and walks the path between them with
 * TrochoidLoopsAlong, handing corners to Corner and tabs to Tab. Points first go out at the
 * writer's current height; DistributeZ then ramps the heights of a finished stretch, so
 * spreadStart has to mark where that stretch began. The settings and rows from Trochoid() outlast
 * the pass, so what one pass changes in a row is met by the next.
 */
#include "cnc/trochoid/TrochoidPass.h"

#include "cnc/Cut_Cnc.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidClearing.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "cnc/trochoid/TrochoidSpans.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Both are matched against cutEntryType as plain integers, so they have to stay in step with the
// values that field takes.
constexpr int EntrySpiral = 2;
constexpr int EntryHelical = 3;

// position is a segment index plus a fraction, so 2.5 lies halfway along segment 2. span is null
// for a corner found by ScanCorners; otherwise it points into cornerSpans or tabSpans, so those
// lists must not change while events are in use.
struct TrochoidEvent
{
    bool corner = false;
    float position = 0.0f;
    const PathSpan* span = nullptr;
};

// The difference of two angles as the turn between them, in (-pi, pi].
float Turn(float a, float l)
{
    // remainder can return either -pi or pi for a half turn; the next line folds -pi into pi so a
    // half turn has one sign. Example: 3.0 and -3.0 differ by 6.0, which becomes about -0.28.
    float d = std::remainder(a - l, 2.0f * Pi);
    if (d <= -Pi) d += 2.0f * Pi;
    return d;
}

// A loop point of a flattened (half-circle) loop: the half behind the centre
// is pulled forward so the loop cuts only with its front.
Point2 Flattened(const Point2& centre, const Point2& direction, float radius, float a, float K, float pull)
{
    const Point2 u(std::cos(a), std::sin(a));
    Point2 p = centre + u * radius;
    if (Trochoid().halfCircle) {
        // d is the cosine between the path direction and this loop point. The shift grows from
        // nothing at d = K to the full pull at d = -1, so the outline has no jump. With radius 10
        // and pull 7 the rearmost point moves from 10 behind the centre to 3 behind it.
        const float d = direction.Dot(u);
        if (d < K) p += direction * (-(d - K) / (K + 1.0f) * pull);
    }
    return p;
}

class PassRun
{
public:
    PassRun(PathShape* wall, PathShape* centre, int row, ToolpathWriter& writer, float startZ, float passZ,
        Cut_Cnc& op, const PathRTreeHolder& treeHolder)
        : T(Trochoid())
        , wall(wall)
        , centre(centre)
        , rowIndex(row)
        , writer(writer)
        , startZ(startZ)
        , passZ(passZ)
        , op(op)
        , treeHolder(treeHolder)
    {
    }

    void Run();

private:
    int VertexCount() { return writer.path() ? int(writer.path()->verts.size()) : 0; }
    void SetZFromLast()
    {
        if (const ToolpathVert* last = writer.LastPoint()) writer.vert.z = last->z;
    }
    // Adds a linear ramp to vertices first to end - 1, the last one getting the full amount: -2
    // over four vertices adds -0.5, -1, -1.5 and -2. With exact set, amount is a height. Without
    // it, amount is a path length, converted to its share of dz, and nothing happens unless the
    // entry is spiral. The writer's height then follows the last vertex, so new points carry on
    // from there.
    void DistributeZ(float amount, int first, int end, bool exact)
    {
        if (!spiral && !exact) return;
        Toolpath* tp = writer.path();
        if (!tp || tp->verts.size() < end || end <= first) return;
        if (!exact) amount = total != 0.0f ? amount * dz / total : 0.0f;
        // However the loops' length and the tabs' share of the pass add up,
        // a descending pass never takes the tool below its own depth.
        if (dz < 0.0f) amount = std::max(amount, passZ - tp->verts[end - 1].z);
        for (int k = first; k < end; ++k)
            tp->verts[k].z += amount / float(end - first) * float(k - first + 1);
        SetZFromLast();
    }
    void EmitLoop()
    {
        for (int i = 1; i <= segments; ++i)
            EmitAt(writer, Flattened(point, direction, T.loopRadius, startAngle + float(i) * delta, K, pull));
    }
    // Besides emitting loops, this moves point and direction along the stretch and leaves in
    // loopAngle the angle the loops end on, from which Corner turns onward.
    float LoopsAlong(float from, float to)
    {
        return TrochoidLoopsAlong(from, to, loopAngle, segments, point, direction, *R, *centre, writer);
    }
    Point2 PointAt(int seg, float fraction) const { return PointOnPrim(*centre, seg, fraction); }
    void Corner(float position);
    bool ClearInside();
    void ScanCorners(QList<TrochoidEvent>& events);
    // Returns false when the pass must stop handling events.
    bool Tab(const TrochoidEvent& event, qsizetype& index, const QList<TrochoidEvent>& events);

    TrochoidState& T;
    PathShape* wall;
    PathShape* centre;
    int rowIndex;
    ToolpathWriter& writer;
    float startZ, passZ;
    Cut_Cnc& op;
    const PathRTreeHolder& treeHolder;

    // Points into T.rows and stays null until Run has picked the row, so the helpers that read it
    // may be called only after that.
    TrochoidRow* R = nullptr;
    int segments = 4;
    float delta = 0.0f;
    // Path length over which a spiral entry spreads dz; tab stretches are taken out of it.
    float total = 0.0f;
    bool spiral = false;
    float dz = 0.0f;
    float K = 0.0f;
    float pull = 0.0f;
    bool open = false;
    Point2 point;
    Point2 direction;
    float startAngle = 0.0f;
    float loopAngle = 0.0f;
    // Position up to which the path has been handled; events lying before it are skipped.
    float M = 0.0f;
    // First vertex still waiting for its share of the descent. It has to move on once a stretch is
    // ramped, or the same vertices would be lowered twice.
    int spreadStart = 0;
    // A spiral descent that reaches a tab still above its top goes on over
    // the tab no lower than the top, up to this position.
    float tabFloorEnd = -1.0f;
    QList<int> reversals;
};

void PassRun::Corner(float position)
{
    const int n = int(centre->prims().size());
    // A corner at position n is the closing one and belongs to segment 0: with n = 5, position 5.0
    // gives 0 and position 2.0 gives 2.
    const int c = position >= float(n) - 1e-6f ? 0 : std::clamp(int(position), 0, n - 1);
    point = PointAt(c, 0.0f);
    direction = R->segmentDirections[c];
    startAngle = NormalAngle(direction);
    // loopAngle still holds the angle the loops arrived with, so it may take the value of
    // startAngle only after TrochoidCorner has turned from one to the other.
    const float target = AheadOf(startAngle, loopAngle);
    TrochoidCorner(loopAngle, target, segments, writer, centre, wall, rowIndex, c, T.side == 0, treeHolder);
    loopAngle = startAngle;
}

// Handles a wall that is the centre path itself and returns true when the pass is thereby
// complete. The farthest primitive end from the start gives the size of the area; squared
// distances are enough to find it, so the root is taken once.
bool PassRun::ClearInside()
{
    if (wall != centre) return false;
    const int first = VertexCount();
    const int n = int(centre->prims().size());
    const Point2 start = PointAt(0, 0.0f);
    int far = 0;
    float best = -1.0f;
    for (int i = 0; i < n; ++i) {
        const float sq = (centre->verts()[centre->prims()[i].p1].pos - start).LengthSquared();
        if (sq > best) {
            best = sq;
            far = i;
        }
    }
    const float D = std::sqrt(std::max(best, 0.0f));
    // With no room for an advance plus one step, the outline is simply traced; otherwise the whole
    // path is passed as one span, starting and ending at the same point.
    if (D < T.minAdvance + T.stepSize) {
        TracePathBetween(*centre, 0.0f, 0, 1.0f, n - 1, TraceEnd, writer);
    } else {
        PathSpan whole;
        whole.startPoint = whole.endPoint = start;
        whole.endSegment = n - 1;
        whole.endFraction = 1.0f;
        ClearTrochoidRegion(start, whole, 2, D, far, writer, *centre, treeHolder);
    }
    // Everything was emitted at one height, so a spiral entry gets its full descent here, spread
    // over all vertices added since first.
    if (spiral) DistributeZ(dz, first, VertexCount(), true);
    return true;
}

// Fills events with the vertices where the path turns by more than one loop step; with 16 points
// to a loop that is more than 22.5 degrees. On a path without a wall it also treats turns within
// about two degrees of a full reversal, which may change both the path and its row.
void PassRun::ScanCorners(QList<TrochoidEvent>& events)
{
    QList<int> corners;
    const float cosDelta = std::cos(delta);
    // Read once before the loop: the branch for segment 0 sets the flag, yet the restarted scan
    // still has to move the remaining vertices.
    const bool moveVertices = !R->doublingBackDone;
    bool restart = true;
    while (restart) {
        restart = false;
        corners.clear();
        events.clear();
        reversals.clear();
        const int n = int(centre->prims().size());
        if (n == 0) return;
        // A closed path compares segment 0 with the last segment, so its seam can be a corner too;
        // an open path has no turn there and starts at segment 1.
        Point2 previous = open ? R->segmentDirections[0] : R->segmentDirections[n - 1];
        for (int f = open ? 1 : 0; f < n; ++f) {
            const Point2 current = R->segmentDirections[f];
            const float d = previous.Dot(current);
            if (d < cosDelta) {
                if (!wall && d < -0.9993f) {
                    // The path doubles back: the vertex moves on by a step so
                    // the loops clear the end of the stub. Done once per row,
                    // so every depth pass repeats the same path.
                    if (moveVertices) {
                        const int v = centre->prims()[f].p0;
                        QList<Vert> verts = centre->verts();
                        verts[v].pos += previous * T.stepSize;
                        centre->Verts.Replace(verts);
                        centre->UpdateBounds(0);
                        const int prev = (f + n - 1) % n;
                        // Both neighbours of the moved vertex grow by the step, as they run along
                        // nearly the same line. The row's length and total must grow with them or
                        // positions and the spread of the descent would no longer fit the path.
                        R->segmentLengths[f] += T.stepSize;
                        R->segmentLengths[prev] += T.stepSize;
                        R->length += 2.0f * T.stepSize;
                        total += 2.0f * T.stepSize;
                    }
                    if (f != 0) {
                        reversals.append(f);
                    } else {
                        // A reversal at the seam: the primitives from back to the end are cut off
                        // and the path is treated as open from here on.
                        int back = n - 1, forward = 0;
                        FindReversalWindow(*R, delta, back, forward);
                        if (back > 0 && back < n) {
                            float dropped = 0.0f;
                            for (int k = back; k < n; ++k)
                                dropped += R->segmentLengths[k];
                            QList<Prim> prims = centre->prims().mid(0, back);
                            centre->Prims.Replace(prims);
                            R->segmentLengths.resize(back);
                            R->segmentDirections.resize(back);
                            R->length -= dropped;
                            total -= dropped;
                        }
                        R->doublingBackDone = true;
                        open = true;
                        // Indices and n have changed, so the scan starts afresh. The seam is the
                        // first vertex looked at, so no other vertex has been moved yet and none
                        // is moved twice; with open set, the scan cannot come back to this branch.
                        restart = true;
                        break;
                    }
                }
                events.append({ true, float(f), nullptr });
                corners.append(f);
            }
            previous = current;
        }
    }
    R->doublingBackDone = true;
    CheckTabSpanConflicts(op.messages.warnings, &corners, rowIndex);
}

// Takes the tool across one tab and sets M to where normal loops resume. A ramp tab free of
// corners is climbed and descended with loops; otherwise the tool lifts at the tab's start,
// crosses at a fixed height and enters again at its end. index is the caller's loop counter.
bool PassRun::Tab(const TrochoidEvent& event, qsizetype& index, const QList<TrochoidEvent>& events)
{
    const PathSpan& W = *event.span;
    const float s = W.Start(), t = W.End();
    const bool wrapped = t < s;
    const int n = int(centre->prims().size());
    // Counts the corner events that directly follow and lie within the tab; this needs events to
    // be sorted. Past a wrap only the part up to n is looked at.
    int inside = 0;
    for (qsizetype k = index + 1; k < events.size(); ++k) {
        if (!events[k].corner || !(events[k].position > s && events[k].position < (wrapped ? float(n) : t)))
            break;
        ++inside;
    }
    if (T.tabType == 2 && inside == 0 && !wrapped) {
        const bool keepHalf = T.halfCircle;
        // The loops on the ramp are full circles. The setting is shared, so it must be restored
        // before returning.
        T.halfCircle = false;
        // Slope of the ramp, full height over half the tab: a tab 10 long and 3 high gives 0.6.
        const float S = T.tabLength > 0.0f ? 2.0f * (T.tabTopZ - T.bottomZ) / T.tabLength : 0.0f;
        const float U = S * (0.5f * T.tabLength + T.toolRadius + 0.75f * T.stepSize);
        int seg = W.startSegment;
        float frac = W.startFraction;
        float o = 0.5f * T.tabLength + T.toolRadius + T.loopRadius;
        // A tool above the bottom meets the ramp later, so the loops first run on by V: 1.2 above
        // the bottom at slope 0.6 gives 2. The climb is shortened by the same distance.
        if (writer.vert.z - T.bottomZ > 1e-6f && S > 0.0f) {
            const float V = (writer.vert.z - T.bottomZ) / S;
            AdvanceRowPos(*R, V, seg, frac);
            LoopsAlong(s, float(seg) + frac);
            point = PointAt(seg, frac);
            direction = R->segmentDirections[seg];
            startAngle = NormalAngle(direction);
            o -= V;
        } else {
            point = W.startPoint;
            direction = R->segmentDirections[W.startSegment];
            startAngle = NormalAngle(direction);
        }
        DistributeZ(0.5f * T.tabLength + T.toolRadius, spreadStart, VertexCount(), false);
        const float z0 = writer.vert.z;
        float Y = T.clearZ + T.loopRadius - z0;
        float l = o;
        bool flatTop = false, loopsOnTop = false;
        // The climb would pass the height limit Y, so it stops early: with o = 12, Y = 3 and U = 4
        // it lasts l = 9, leaving o = 3. The level part is then crossed without loops.
        if (U > Y) {
            l = o * Y / U;
            o -= l;
            flatTop = true;
        } else {
            Y = T.tabTopZ - z0;
            // The loops climb at the tab's slope and keep to its top until
            // they come down at that slope: wherever the plain tool stays at
            // the top of a ramp tab, so do they.
            if (S > 0.0f && Y < S * o) {
                // With Y = 3 and slope 0.6 the top is reached after 5; from o = 12 that leaves 7
                // on each side of the middle.
                l = Y / S;
                o -= l;
                flatTop = loopsOnTop = true;
            }
        }
        const float p0 = float(seg) + frac;
        AdvanceRowPos(*R, l, seg, frac);
        const float p1 = float(seg) + frac;
        int first = VertexCount();
        LoopsAlong(p0, p1);
        DistributeZ(Y, first, VertexCount(), true);
        if (flatTop) {
            // o is now half of the level part, which lies evenly around the middle of the tab,
            // hence twice the distance.
            AdvanceRowPos(*R, 2.0f * o, seg, frac);
            if (loopsOnTop) LoopsAlong(p1, float(seg) + frac);
            point = PointAt(seg, frac);
            direction = R->segmentDirections[seg];
            startAngle = NormalAngle(direction);
        }
        const float p2 = float(seg) + frac;
        AdvanceRowPos(*R, l, seg, frac);
        const float p3 = float(seg) + frac;
        first = VertexCount();
        LoopsAlong(p2, p3);
        // Mirrors the climb over the same length l. Setting the height to z0 afterwards keeps any
        // rounding in the ramp out of the points that follow.
        DistributeZ(-Y, first, VertexCount(), true);
        writer.vert.z = z0;
        point = PointAt(seg, frac);
        startAngle = NormalAngle(direction);
        M = p3;
        T.halfCircle = keepHalf;
        return true;
    }

    point = W.startPoint;
    direction = R->segmentDirections[W.startSegment];
    startAngle = NormalAngle(direction);
    // A full loop at the tab's start is cut before the lift, and the tool then goes to the loop's
    // centre so that it rises there.
    for (int j = 1; j <= segments; ++j)
        EmitAt(writer, Flattened(point, direction, T.loopRadius, startAngle + float(j) * delta, K, pull));
    EmitAt(writer, W.startPoint);
    const float z0 = writer.vert.z;
    // When the pass starts at or below the tab top it has no layer of its own above the tab, so
    // the path is traced just over it. Otherwise that layer must still be cut, and the loops run
    // across at the height of the top.
    if (T.tabType == 0 || (!spiral && startZ + 1e-6f <= T.tabTopZ)) {
        writer.vert.z = T.tabTopZ + 1.0f;
        writer.AddPoint();
        TracePathBetween(*centre, W.startFraction, W.startSegment, W.endFraction, W.endSegment, 0, writer);
    } else {
        writer.vert.z = T.tabTopZ;
        writer.AddPoint();
        float m = s;
        const float limit = wrapped ? float(n) : t;
        for (qsizetype k = index + 1; k < events.size(); ++k) {
            if (!events[k].corner || !(events[k].position > m && events[k].position < limit)) break;
            LoopsAlong(m, events[k].position);
            Corner(events[k].position);
            m = events[k].position;
        }
        LoopsAlong(m, limit);
    }
    // The tab reaches over the path's start, so nothing is left to cut after it and the caller
    // must stop.
    if (wrapped) return false;
    writer.vert.x = W.endPoint.x;
    writer.vert.y = W.endPoint.y;
    if (!spiral && op.cutEntryType != EntryHelical) writer.AddPoint();
    // Brings the tool from the crossing height back to z0, the depth it had before the tab.
    TrochoidEntry(rowIndex, t, writer.vert.z, z0, op, writer, nullptr);
    spreadStart = VertexCount();
    if (W.startSegment != W.endSegment) startAngle = NormalAngle(R->segmentDirections[W.endSegment]);
    direction = R->segmentDirections[W.endSegment];
    point = W.endPoint;
    if (!spiral && op.cutEntryType != EntryHelical) SpiralOut(startAngle, point, writer);
    M = t;
    // The corners inside the tab were dealt with during the crossing; the caller must not turn
    // them again.
    index += inside;
    return true;
}

void PassRun::Run()
{
    if (!centre || centre->prims().isEmpty()) return;
    if (!((wall && !wall->prims().isEmpty()) || T.side == 0)) return;
    const float sum = T.loopRadius + T.toolRadius;
    segments = sum > 0.01f ? TrochoidLoopSegments(sum) : 4;
    delta = 2.0f * Pi / float(segments) * (T.reverseLoops ? -1.0f : 1.0f);
    // Negative rows count from -1, so -1 maps to 0 and -3 to 2.
    const int r = rowIndex < 0 ? -rowIndex - 1 : rowIndex;
    if (r >= T.rows.size()) return;
    R = &T.rows[r];
    // Lengths and directions are indexed by primitive, so a row that does not match the path in
    // size is rebuilt before use.
    if (R->segmentLengths.size() != centre->prims().size()) *R = TrochoidRow::Of(centre);
    total = R->length;
    spiral = op.cutEntryType == EntrySpiral;
    dz = passZ - startZ;
    // Equals -sin(delta), about -0.38 for 16 points in the positive sense, so flattening begins
    // one loop step past the side of the loop.
    K = std::cos(delta + Pi / 2.0f);
    pull = 0.7f * T.loopRadius;
    const int passStart = VertexCount();

    if (ClearInside()) return;

    open = !centre->IsClosed();
    QList<TrochoidEvent> events;
    if (T.side != 0)
        CheckTabSpanConflicts(op.messages.warnings, nullptr, -1);
    else
        ScanCorners(events);
    // Counted only now, because ScanCorners may have removed primitives.
    const int n = int(centre->prims().size());
    if (n == 0) return;
    for (const PathSpan& s : std::as_const(T.cornerSpans))
        if (s.row == rowIndex && s.next != -1) events.append({ true, float(s.corner), &s });
    if (passZ < T.tabTopZ) {
        for (const PathSpan& s : std::as_const(T.tabSpans)) {
            if (s.row != rowIndex) continue;
            events.append({ false, s.Start(), &s });
            // The tab's stretch takes no part in the normal descent, so the remaining length has
            // to carry all of dz.
            total -= 2.0f * T.toolRadius + T.tabLength;
        }
    }
    // Insertion sort: positions closer than 1e-6 are equal, and then a
    // corner comes before a tab.
    for (qsizetype i = 1; i < events.size(); ++i) {
        const TrochoidEvent e = events[i];
        qsizetype j = i;
        while (j > 0) {
            const TrochoidEvent& p = events[j - 1];
            // Equality within a tolerance is not transitive, so this rule would not be a valid
            // ordering for std::sort.
            const bool before = std::fabs(e.position - p.position) < 1e-6f ? (e.corner && !p.corner)
                                                                           : e.position < p.position;
            if (!before) break;
            events[j] = p;
            --j;
        }
        events[j] = e;
    }
    // A closed path meets its start again at the end, so an event at 0 is handled there: with n =
    // 4, positions 0, 1, 3 become 1, 3, 4.
    if (!events.isEmpty() && events.first().position < 1e-6f) {
        if (events.size() > 1) events.append(events.takeFirst());
        events.last().position = float(n);
    }

    point = PointAt(0, 0.0f);
    direction = R->segmentDirections[0];
    startAngle = NormalAngle(direction);
    loopAngle = startAngle;
    if (op.cutEntryType != EntryHelical) SpiralOut(startAngle, point, writer);
    // An open path begins with a whole loop on the spot, as the walk itself advances from its
    // first point on; its far end gets one as well.
    if (open) EmitLoop();

    if (events.isEmpty()) {
        LoopsAlong(0.0f, float(n));
        if (spiral) DistributeZ(dz, passStart, VertexCount(), true);
        SetZFromLast();
        if (open) EmitLoop();
        return;
    }
    M = 0.0f;
    spreadStart = VertexCount();
    bool stopped = false;
    for (qsizetype i = 0; i < events.size() && !stopped; ++i) {
        const TrochoidEvent& ev = events[i];
        // Such events were already passed, for example by the loops over a ramp tab.
        if (ev.position < M - 1e-6f) continue;
        const float length = LoopsAlong(M, ev.position);
        // Turned before the heights are spread, so the corner's vertices share in the descent.
        if (ev.corner) Corner(ev.position);
        if (spiral) {
            const bool lastAtEnd = i == events.size() - 1 && ev.position >= float(n) - 1e-6f;
            const ToolpathVert* last = writer.LastPoint();
            const float lastZ = last ? last->z : writer.vert.z;
            // A stretch of 30 out of 120 with dz = -2 descends by 0.5. An event at the very end
            // takes whatever depth remains, which makes up for rounding and for lengths that do
            // not add up.
            float amount = lastAtEnd ? passZ - lastZ : length * dz / total;
            // While over a tab the descent stops at its top: from -1 with the top at -3, at most 2
            // may be lost. A tool already below the top stays level, since the limit is never
            // above zero.
            if (tabFloorEnd > M - 1e-6f) amount = std::max(amount, std::min(0.0f, T.tabTopZ - lastZ));
            DistributeZ(amount, spreadStart, VertexCount(), true);
            SetZFromLast();
        }
        spreadStart = VertexCount();
        // A tool still at or above the top needs no lift, so the loops simply run on over the tab;
        // a spiral entry notes how far the floor applies.
        if (ev.corner || (T.tabType != 0 && writer.vert.z >= T.tabTopZ)) {
            if (!ev.corner && spiral && ev.span) {
                const float end = ev.span->End() < ev.span->Start() ? float(n) : ev.span->End();
                tabFloorEnd = std::max(tabFloorEnd, end);
            }
            M = ev.position;
        } else if (!Tab(ev, i, events)) {
            stopped = true;
            break;
        }
        // After a doubling back the path returns along the strip just cut, so that part is skipped
        // with one point per vertex. A descending spiral is left out, as it comes back lower than
        // it went.
        if (ev.corner && !spiral && T.side == 0 && std::fabs(M - std::round(M)) < 1e-6f
            && reversals.contains(int(std::round(M)))) {
            int back = int(std::round(M)) - 1, forward = int(std::round(M));
            FindReversalWindow(*R, delta, back, forward);
            // The window wrapped past the end of the path, so nothing beyond the reversal remains
            // to be cut.
            if (forward < int(std::round(M))) {
                stopped = true;
                break;
            }
            for (int j = int(std::round(M)); j <= forward && j < n; ++j) {
                point = PointAt(j, 0.0f);
                direction = R->segmentDirections[j];
                loopAngle = startAngle = NormalAngle(direction);
                EmitAt(writer, point + Point2(std::cos(loopAngle), std::sin(loopAngle)) * T.loopRadius);
            }
            M = float(forward);
            spreadStart = VertexCount();
        }
    }
    // Covers the path after the last event. An event at n has already brought the walk to the end.
    if (!stopped && !events.isEmpty() && events.last().position < float(n) - 1e-6f) {
        LoopsAlong(M, float(n));
        if (spiral) {
            const ToolpathVert* last = writer.LastPoint();
            const float lastZ = last ? last->z : writer.vert.z;
            float amount = passZ - lastZ;
            if (tabFloorEnd > M - 1e-6f) amount = std::max(amount, std::min(0.0f, T.tabTopZ - lastZ));
            DistributeZ(amount, spreadStart, VertexCount(), true);
        }
        SetZFromLast();
    }
    if (open) EmitLoop();
}

} // namespace

void TrochoidPass(PathShape* wall, PathShape* centre, int row, ToolpathWriter& writer, float startZ,
    float passZ, Cut_Cnc& operation, const PathRTreeHolder& treeHolder)
{
    PassRun(wall, centre, row, writer, startZ, passZ, operation, treeHolder).Run();
}

float TrochoidLoopsAlong(float from, float to, float& angle, int segments, Point2& centre, Point2& direction,
    const TrochoidRow& row, const PathShape& path, ToolpathWriter& writer)
{
    const TrochoidState& T = Trochoid();
    if (to - from < 1e-6f || row.segmentLengths.isEmpty()) return 0.0f;
    const int n = int(row.segmentLengths.size());
    const int i = std::clamp(int(from), 0, n - 1);
    // Clamped to n, not n - 1, so that a stretch may end exactly at the path's end.
    const int last = std::clamp(int(to), 0, n);
    QList<float> boundaries;
    QList<int> nextSegment;
    float e = 0.0f;
    if (i == last) {
        e = (to - from) * row.segmentLengths[i];
    } else {
        // Adds up the part of the first segment, the whole segments and the part of the last. With
        // segments 10 long, 1.5 to 3.25 gives 5 + 10 + 2.5 = 17.5, with boundaries at 5 and 15
        // leading into segments 2 and 3.
        int s = i;
        if (from - float(i) > 1e-6f) {
            e = (1.0f - (from - float(i))) * row.segmentLengths[i];
            boundaries.append(e);
            nextSegment.append(i + 1);
            s = i + 1;
        }
        for (; s < last && s < n; ++s) {
            e += row.segmentLengths[s];
            boundaries.append(e);
            nextSegment.append(s + 1);
        }
        if (last < n && to - float(last) > 1e-6f) e += (to - float(last)) * row.segmentLengths[last];
    }
    if (!(e > 0.0f)) return 0.0f;
    float f = (T.reverseLoops ? -2.0f : 2.0f) * Pi / float(std::max(segments, 1));
    const float K = std::cos(f + Pi / 2.0f);
    const float pull = 0.7f * T.loopRadius;
    // Whole loops only, each advancing by at most stepSize: 17.5 at a step of 2 makes 9 loops of
    // about 1.94.
    const int points = segments * std::max(1, int(std::ceil(e / T.stepSize)));
    const float l = NormalAngle(direction);
    float reported = l;
    if (!boundaries.isEmpty()) {
        // A stretch ending on a vertex finishes in the segment before it, so to = 3.0 takes the
        // direction of segment 2.
        const int endSeg = (to - float(last) <= 1e-6f || last >= n) ? std::max(last - 1, 0) : last;
        const float a = NormalAngle(row.segmentDirections[std::min(endSeg, n - 1)]);
        const float turn = Turn(a, l);
        // The change of direction is shared out over all points, so the last one lands on the
        // normal of the final segment without a jump.
        f += turn / float(points);
        reported = l + turn;
    }
    angle = reported;

    // The walk starts at the point of `from` on its primitive.
    Point2 base = PointOnPrim(path, i, from - float(i));
    direction = row.segmentDirections[i];
    float baseDistance = 0.0f;
    qsizetype b = 0;
    int smoothIndex = -1;
    for (int u = 1; u <= points && !writer.Stopped(); ++u) {
        const float w = float(u) * e / float(points);
        bool changed = false;
        // A boundary at the end of the path has no next segment, hence the check against n.
        while (b < boundaries.size() && w > boundaries[b] + 1e-6f && nextSegment[b] < n) {
            base = path.verts()[path.prims()[nextSegment[b]].p0].pos;
            direction = row.segmentDirections[nextSegment[b]];
            baseDistance = boundaries[b];
            ++b;
            changed = true;
        }
        centre = base + direction * (w - baseDistance);
        const float a = float(u) * f + l;
        const Point2 unit(std::cos(a), std::sin(a));
        Point2 p = centre + unit * T.loopRadius;
        bool pulled = false;
        if (T.halfCircle) {
            const float d = direction.Dot(unit);
            if (d < K) {
                p += direction * (-(d - K) / (K + 1.0f) * pull);
                pulled = true;
            }
        }
        // The pull follows the direction, which jumps at a new segment. A pulled point just after
        // the change is therefore moved midway between its neighbours, which can happen only now
        // that the next point is known.
        if (smoothIndex >= 1) {
            Toolpath* tp = writer.path();
            if (tp && smoothIndex < tp->verts.size()) {
                ToolpathVert& v = tp->verts[smoothIndex];
                const ToolpathVert& before = tp->verts[smoothIndex - 1];
                v.x = 0.5f * (before.x + p.x);
                v.y = 0.5f * (before.y + p.y);
            }
        }
        smoothIndex = -1;
        const int count = writer.path() ? int(writer.path()->verts.size()) : 0;
        EmitAt(writer, p);
        const int after = writer.path() ? int(writer.path()->verts.size()) : 0;
        if (pulled && changed && after > count) smoothIndex = after - 1;
    }
    return e;
}

bool AdvanceRowPos(const TrochoidRow& row, float distance, int& segment, float& fraction)
{
    const int n = int(row.segmentLengths.size());
    if (n == 0) return false;
    segment = std::clamp(segment, 0, n - 1);
    float room = fraction >= 1.0f - 1e-6f ? 0.0f : row.segmentLengths[segment] * (1.0f - fraction);
    bool wrapped = false;
    // room is the length from the old position to the end of the current segment. With lengths 10
    // and 4, moving 7 from the middle of segment 0 gives room 5, then 9, and a fraction of 0.5 in
    // segment 1. The guard ends the loop for rows whose lengths are all zero.
    for (int guard = 0; distance > room && guard < 4 * n + 4; ++guard) {
        segment = segment + 1;
        if (segment >= n) {
            segment = 0;
            wrapped = true;
        }
        room += row.segmentLengths[segment];
    }
    const float len = row.segmentLengths[segment];
    fraction = len > 0.0f ? std::clamp(1.0f - (room - distance) / len, 0.0f, 1.0f) : 1.0f;
    return wrapped;
}

void FindReversalWindow(const TrochoidRow& row, float stepAngle, int& back, int& forward)
{
    const int n = int(row.segmentLengths.size());
    if (n == 0 || !row.path) return;
    const PathShape& P = *row.path;
    const auto wrap = [n](int i) { return ((i % n) + n) % n; };
    // Two sides count as running against each other when they are within one loop step of
    // opposite: for 22.5 degrees the dot product must be below about -0.92.
    const float b = std::cos(Pi - std::fabs(stepAngle));
    back = wrap(back);
    forward = wrap(forward);
    float forwardLength = row.segmentLengths[forward];
    float backLength = row.segmentLengths[back];
    int b0 = back;
    for (int guard = 0; forward != back && forward != b0 && guard < 2 * n; ++guard) {
        const Prim& fp = P.prims()[forward];
        const Prim& bp = P.prims()[back];
        const bool meet
            = fp.p1 == bp.p0 || (P.verts()[fp.p1].pos - P.verts()[bp.p0].pos).LengthSquared() < 1e-10f;
        // Both sides have reached the same point, so both move on; otherwise the side that has
        // covered less length does, which keeps the compared segments next to each other.
        if (meet) {
            b0 = back;
            back = wrap(back - 1);
            forward = wrap(forward + 1);
            backLength += row.segmentLengths[back];
            forwardLength += row.segmentLengths[forward];
        } else if (row.segmentDirections[back].Dot(row.segmentDirections[forward]) >= b) {
            break;
        } else if (forwardLength > backLength) {
            b0 = back;
            back = wrap(back - 1);
            backLength += row.segmentLengths[back];
        } else {
            forward = wrap(forward + 1);
            forwardLength += row.segmentLengths[forward];
        }
    }
    // back has moved one segment ahead of what was confirmed, so the previous value is returned.
    // The next line keeps the two ends from naming the same segment.
    back = b0;
    if (forward == back) forward = wrap(forward - 1);
}
