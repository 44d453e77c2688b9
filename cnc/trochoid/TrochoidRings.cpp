/*
 * Drives the loops round one centre path and writes the toolpath. PocketRingPass loads the walls
 * and spans mapped to that path into the shared islandSpans and side, then calls
 * RingPassWithSpans, which alternates loops along the path with corner moves; afterwards the spans
 * are copied back into the mapping. TrochoidLink joins two points with loops, and TrimRasterLines
 * cuts raster lines back to the height of an outline.
 */
#include "cnc/trochoid/TrochoidPocket.h"

#include "cnc/ToolpathWriter.h"
#include "cnc/trochoid/TrochoidClearing.h"
#include "cnc/trochoid/TrochoidEntry.h"
#include "cnc/trochoid/TrochoidPass.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

} // namespace

void PocketRingPass(RingContext& context, PathShape* p, int row, bool approachDone)
{
    TrochoidState& T = Trochoid();
    PocketMapping& mapping = *context.mapping;
    const CentrePathInfo info = mapping.info.value(p);
    const int d = int(info.regions.size());
    int o = -1;
    // A path without contacts is known to its spans by its place in centrePaths; otherwise the
    // contacts carry the row.
    if (d == 1 && info.contacts.isEmpty())
        o = int(mapping.regions[info.regions[0]].centrePaths.indexOf(p));
    else if (d > 0 && !info.contacts.isEmpty())
        o = info.contacts.first().span.row;
    T.islandSpans.clear();
    QList<PathShape*> walls;
    QList<int> used;
    if (d == 1) {
        walls.append(mapping.regions[info.regions[0]].wall);
        T.islandSpans.append(mapping.regions[info.regions[0]].spans);
        used.append(info.regions[0]);
    } else if (d > 1) {
        for (int r : info.regions) {
            const QList<PathSpan>& spans = mapping.regions[r].spans;
            // Walls with no span on this path are left out of all three lists, so walls,
            // islandSpans and used keep matching indexes.
            if (std::none_of(spans.begin(), spans.end(), [o](const PathSpan& s) { return s.row == o; }))
                continue;
            walls.append(mapping.regions[r].wall);
            T.islandSpans.append(spans);
            used.append(r);
        }
    }
    if (T.islandSpans.isEmpty()) {
        T.side = 0;
    } else {
        const float A = p->SignedArea(nullptr);
        // Side 2 goes with a signed area of 0 or less, or of 0 or more when the loops are
        // reversed.
        T.side = T.reverseLoops ? (A >= 0.0f ? 2 : 1) : (A <= 0.0f ? 2 : 1);
    }
    QList<int> pinchCorners;
    // MapPocketGroup keeps contacts between two walls out of the region spans, so their corners
    // have to be passed on separately.
    for (const CornerContact& c : info.contacts)
        if (c.wallA != c.wallB && c.span.row == o) pinchCorners.append(c.span.corner);
    RingPassWithSpans(walls, p, o, row, *context.writer, approachDone, pinchCorners);
    for (int k = 0; k < used.size() && k < T.islandSpans.size(); ++k)
        mapping.regions[used[k]].spans = T.islandSpans[k];
}

void RingPassWithSpans(const QList<PathShape*>& walls, PathShape* p, int spanRow, int row,
    ToolpathWriter& writer, bool approachDone, const QList<int>& pinchCorners)
{
    TrochoidState& T = Trochoid();
    if (!p || p->prims().isEmpty() || (walls.isEmpty() && T.side != 0)) return;
    if (row < 0 || row >= T.rows.size()) return;
    const float sum = T.toolRadius + T.loopRadius;
    const int segments = sum > 0.01f ? TrochoidLoopSegments(sum) : 4;
    const TrochoidRow& R = T.rows[row];
    const int n = int(p->prims().size());
    struct Event
    {
        float position;
        int tag;
    };
    QList<Event> events;
    for (int k = 0; k < T.islandSpans.size(); ++k)
        for (const PathSpan& s : std::as_const(T.islandSpans[k]))
            if (s.row == spanRow && s.next != -1) events.append({ float(s.corner), k });
    for (int q : pinchCorners)
        events.append({ float(q), -1 });
    std::stable_sort(
        events.begin(), events.end(), [](const Event& a, const Event& b) { return a.position < b.position; });
    // Corner 0 is also where the ring closes, so it is cut last, at position n. Events at 0, 3 and
    // 7 on a ring of 10 prims become 3, 7 and 10.
    if (!events.isEmpty() && events.first().position < 1e-6f) {
        if (events.size() > 1) events.append(events.takeFirst());
        events.last().position = float(n);
    }
    Point2 centre = p->verts()[p->prims().first().p0].pos;
    Point2 direction = R.segmentDirections.value(0, Point2(1.0f, 0.0f));
    float angle = NormalAngle(direction);
    if (!approachDone) SpiralOut(angle, centre, writer);
    if (events.isEmpty()) {
        TrochoidLoopsAlong(0.0f, float(n), angle, segments, centre, direction, R, *p, writer);
        return;
    }
    float J = 0.0f;
    for (const Event& e : std::as_const(events)) {
        if (e.position < J - 1e-6f) continue;
        TrochoidLoopsAlong(J, e.position, angle, segments, centre, direction, R, *p, writer);
        const int c = e.position >= float(n) - 1e-6f ? 0 : std::clamp(int(e.position), 0, n - 1);
        centre = p->verts()[p->prims()[c].p0].pos;
        direction = R.segmentDirections.value(c, direction);
        const float normal = NormalAngle(direction);
        const float target = AheadOf(normal, angle);
        if (e.tag < 0) {
            TrochoidCorner(angle, target, segments, writer, p, nullptr, spanRow, c, true, nullptr);
        } else {
            // The corner's spans are handed over through T.cornerSpans. Swapping avoids a copy,
            // and swapping back keeps any change and restores the list before the next event.
            std::swap(T.cornerSpans, T.islandSpans[e.tag]);
            TrochoidCorner(
                angle, target, segments, writer, p, walls.value(e.tag), spanRow, c, T.side == 0, nullptr);
            std::swap(T.cornerSpans, T.islandSpans[e.tag]);
        }
        angle = normal;
        J = e.position;
    }
    if (events.last().position < float(n) - 1e-6f)
        TrochoidLoopsAlong(J, float(n), angle, segments, centre, direction, R, *p, writer);
}

void TrochoidLink(ToolpathWriter& writer, const Point2& from, const Point2& to, int row)
{
    const TrochoidState& T = Trochoid();
    const int s = std::max(4, TrochoidLoopSegments(T.loopRadius));
    const float delta = (T.reverseLoops ? -2.0f : 2.0f) * Pi / float(s);
    const float l = std::sqrt((to - from).LengthSquared());
    const Point2 u = l > 0.0f ? (to - from) / l : Point2(1.0f, 0.0f);
    const float a0 = std::atan2(writer.vert.y - from.y, writer.vert.x - from.x);
    // A link of length 5 with a step of 2 takes 3 turns; at 36 points a turn that is 108 points,
    // the centre moving 0.046 each time. A zero-length link still makes one turn.
    const int cycles = std::max(1, int(std::ceil(l / T.stepSize)));
    const int n = s * cycles;
    bool firstPoint = true;
    const auto put = [&](const Point2& centre, float a) {
        Point2 p = centre + Point2(std::cos(a), std::sin(a)) * T.loopRadius;
        const float k = u.Dot(Point2(std::cos(a), std::sin(a)));
        // With half circles, a point behind the centre loses its component along u and lands on
        // the cross line through the centre. At radius 2 and straight behind, the offset of -2
        // becomes 0.
        if (T.halfCircle && k < 0.0f && !firstPoint) p -= u * (k * T.loopRadius);
        firstPoint = false;
        EmitAt(writer, p);
    };
    for (int i = 1; i <= n; ++i)
        put(from + u * (l / float(n) * float(i)), float(i) * delta + a0);
    const TrochoidRow* R = T.rows.isEmpty() ? nullptr : &T.rows[std::clamp(row, 0, int(T.rows.size()) - 1)];
    const float a3 = R && !R->segmentDirections.isEmpty() ? NormalAngle(R->segmentDirections[0]) : a0;
    float a0p = a0 < 0.0f ? a0 + 2.0f * Pi : a0;
    float a3p = (a3 < 0.0f ? a3 + 2.0f * Pi : a3) - a0p;
    const float ad = std::fabs(delta);
    int j = int(std::fabs(a3p) / ad);
    // Rounds to the nearest whole step: an angle of 1.0 with steps of 0.1745 gives 5, and the
    // remaining 0.127 is over half a step, so j becomes 6.
    if (std::fabs(a3p) - float(j) * ad > ad / 2.0f) ++j;
    for (int i = 1; i <= j; ++i)
        put(to, float(i) * delta + a0p);
}

void TrimRasterLines(const PathShape& outline, QList<PathShape*>& lines, float stepOver)
{
    const TrochoidState& T = Trochoid();
    const Rect2 b = const_cast<PathShape&>(outline).GetBounds();
    // Tool radius 3, loop radius 2 and a step-over of 6 give min(1.2, 3.978), so 1.2; a step-over
    // of 9.5 gives 0.478. The inner max keeps the margin from going negative.
    const double margin = std::min(0.2 * double(stepOver),
        std::max(0.0, 2.0 * (double(T.toolRadius) + T.loopRadius) - 0.022 - double(stepOver)));
    double lower = double(b.y) + margin, upper = double(b.y) + double(b.height) - margin;
    if (lower > upper) return;
    lower += 1e-6;
    const auto outside = [&](const PathShape& line, int i) {
        const double y0 = line.verts()[line.prims()[i].p0].pos.y, y1 = line.verts()[line.prims()[i].p1].pos.y;
        return (y0 + 1e-6 > upper && y1 + 1e-6 >= upper) || (y0 + 1e-6 <= upper && y0 < lower && y1 <= lower);
    };
    for (qsizetype i = 0; i < lines.size();) {
        PathShape* line = lines[i];
        QList<Prim> prims = line->prims();
        QList<Prim> kept;
        int first = 0, last = int(prims.size()) - 1;
        // Only the ends are trimmed; an outside prim between two kept ones stays, so the line
        // remains in one piece. A line wholly outside is deleted and taken off the list.
        while (first <= last && outside(*line, first))
            ++first;
        while (last >= first && outside(*line, last))
            --last;
        if (first > last) {
            delete line;
            lines.removeAt(i);
            continue;
        }
        if (first > 0 || last < prims.size() - 1) {
            line->Prims.Replace(prims.mid(first, last - first + 1));
            line->UpdateBounds(0);
        }
        ++i;
    }
}
