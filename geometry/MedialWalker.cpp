#include "geometry/MedialWalker.h"

#include "core/GeometryMeasures.h"
#include "core/LineIntersections.h"
#include "geometry/MedialPrune.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>

using namespace medialmath;

namespace {

bool inRange(const MedialAxis& axis, int h)
{
    const MedialStep& s = axis.steps.at(h);
    return s.edge >= 0 && s.edge < axis.edges.size();
}

// Edge parameter of a parabolic step: the step may run against its edge.
double edgeParam(const MedialStep& s, const MedialEdge& e, double t)
{
    return s.from == e.vertex0 ? t : 1.0 - t;
}

double segDist(const MedialAxis& axis, int site, const DPoint2& p)
{
    if (site < 0 || site >= axis.segments.size()) return 0.0;
    const BoundarySegment& s = axis.segments.at(site);
    return PointSegmentDistance(p, s.p0, s.p1);
}

} // namespace

double medialChordDeviation(const DPoint2& p, const DPoint2& a, const DPoint2& b)
{
    const DPoint2 d = sub(b, a);
    const float len = float(std::sqrt(len2(d)));
    if (!(len > 0.0f)) return length(sub(p, a));
    return std::abs(cross(d, sub(p, a))) / double(len);
}

DPoint2 MedialStep::PointAt(const MedialAxis& axis, int h, double t)
{
    const MedialStep& s = axis.steps.at(h);
    if (s.edge < 0 || s.edge >= axis.edges.size() || s.from < 0 || s.to < 0) return DPoint2();
    const MedialEdge& e = axis.edges.at(s.edge);
    if (e.kind == 3) return parabolaPointAt(e.focus, e.lineP0, e.lineP1, e.t0, e.t1, edgeParam(s, e, t));
    const DPoint2& f = axis.vertices.at(s.from).pos;
    return add(f, mul(sub(axis.vertices.at(s.to).pos, f), t));
}

double MedialStep::RadiusAt(const MedialAxis& axis, int h, double t)
{
    const MedialStep& s = axis.steps.at(h);
    if (s.edge < 0 || s.edge >= axis.edges.size()) return 0.0;
    const MedialEdge& e = axis.edges.at(s.edge);
    if (e.kind == 3) return length(sub(PointAt(axis, h, t), e.focus));
    if (s.from < 0 || s.to < 0) return 0.0;
    const MedialVertex& f = axis.vertices.at(s.from);
    if (e.kind == 2) return length(sub(PointAt(axis, h, t), s.ComputeRightSide(axis, f.pos)));
    return f.radius + t * (axis.vertices.at(s.to).radius - f.radius);
}

double MedialStep::BisectLevel(const MedialAxis& axis, int h, double level, double lo, double hi)
{
    double rLo = RadiusAt(axis, h, lo);
    if (std::abs(rLo - level) < 1e-10) return lo;
    double mid = (lo + hi) * 0.5;
    for (int evaluations = 0; evaluations < 40; ++evaluations) {
        mid = (lo + hi) * 0.5;
        const double rMid = RadiusAt(axis, h, mid);
        const double d = rMid - level;
        if (std::abs(d) < 1e-10) return mid;
        if ((rLo - level) * d >= 0.0) {
            lo = mid;
            rLo = rMid;
        } else {
            hi = mid;
        }
    }
    return mid;
}

namespace {

// Apex of a parabolic step as a step parameter strictly inside (0, 1), or -1.
double apexParameter(const MedialAxis& axis, int h)
{
    const MedialStep& s = axis.steps.at(h);
    const MedialEdge& e = axis.edges.at(s.edge);
    const DPoint2 d = sub(e.lineP1, e.lineP0);
    const double l2 = len2(d);
    if (l2 < 1e-10) return -1.0;
    const double apex = dot(sub(e.focus, e.lineP0), d) / l2;
    if (apex < std::min(e.t0, e.t1) || apex > std::max(e.t0, e.t1) || std::abs(e.t1 - e.t0) < 1e-10)
        return -1.0;
    double m = (apex - e.t0) / (e.t1 - e.t0);
    if (s.from != e.vertex0) m = 1.0 - m;
    return m > 0.0 && m < 1.0 ? m : -1.0;
}

// Roots of |B + t D|^2 = level^2 on a point-point step, smaller first.
int pointPointRoots(const MedialAxis& axis, int h, double level, double roots[2])
{
    const MedialStep& s = axis.steps.at(h);
    if (s.from < 0 || s.to < 0) return 0;
    const DPoint2& f = axis.vertices.at(s.from).pos;
    const DPoint2 c = s.ComputeRightSide(axis, f);
    const DPoint2 d = sub(axis.vertices.at(s.to).pos, f);
    const double e = len2(d);
    if (e < 1e-10) return 0;
    const DPoint2 b0 = sub(f, c);
    const double b = 2.0 * dot(b0, d);
    const double disc = b * b - 4.0 * e * (len2(b0) - level * level);
    if (disc < 0.0) return 0;
    const double sq = std::sqrt(disc);
    int n = 0;
    for (const double t : { (-b - sq) / (2.0 * e), (-b + sq) / (2.0 * e) })
        if (t >= -1e-10 && t <= 1.0000000001) roots[n++] = std::clamp(t, 0.0, 1.0);
    return n;
}

} // namespace

double MedialStep::LevelParameter(const MedialAxis& axis, int h, double level)
{
    if (!inRange(axis, h)) return -1.0;
    const MedialStep& s = axis.steps.at(h);
    const MedialEdge& e = axis.edges.at(s.edge);
    if (e.kind == 3) {
        const double rA = RadiusAt(axis, h, 0.0), rB = RadiusAt(axis, h, 1.0);
        if ((rA > level) != (rB > level)) return BisectLevel(axis, h, level, 0.0, 1.0);
        if (rA > level && rB > level) {
            const double m = apexParameter(axis, h);
            if (m > 0.0 && RadiusAt(axis, h, m) < level) return BisectLevel(axis, h, level, 0.0, m);
        }
        return -1.0;
    }
    if (s.from < 0 || s.to < 0) return -1.0;
    if (e.kind == 2) {
        double roots[2];
        return pointPointRoots(axis, h, level, roots) > 0 ? roots[0] : -1.0;
    }
    const double rf = axis.vertices.at(s.from).radius, rt = axis.vertices.at(s.to).radius;
    if (std::abs(rt - rf) < 1e-10) return -1.0;
    const double t = (level - rf) / (rt - rf);
    return t >= 0.0 && t <= 1.0 ? t : -1.0;
}

bool MedialStep::LevelPoint(const MedialAxis& axis, int h, double level, DPoint2& out)
{
    const double t = LevelParameter(axis, h, level);
    if (t < 0.0) return false;
    out = PointAt(axis, h, t);
    return true;
}

void MedialWalker::Attach(MedialAxis* a)
{
    axis = a;
    current = anchor = -1;
    stack.clear();
    if (axis) {
        for (MedialStep& s : axis->steps)
            s.visits = 0;
        stamp = 1;
    }
    walkedEdges.clear();
}

void MedialWalker::StartWalk()
{
    stack.clear();
    ++stamp;
    scan = 0;
}

DPoint2 MedialWalker::PointAt(int h, double t) const
{
    const MedialStep& s = axis->steps.at(h);
    const MedialEdge& e = axis->edges.at(s.edge);
    if (e.kind == 3) return parabolaPointAt(e.focus, e.lineP0, e.lineP1, e.t0, e.t1, edgeParam(s, e, t));
    const DPoint2& f = axis->vertices.at(s.from).pos;
    return add(f, mul(sub(axis->vertices.at(s.to).pos, f), t));
}

bool MedialWalker::LinearLevelPoint(int h, double level, DPoint2& out) const
{
    const MedialStep& s = axis->steps.at(h);
    const double rf = axis->vertices.at(s.from).radius, rt = axis->vertices.at(s.to).radius;
    const double t = std::abs(rt - rf) < 1e-10 ? 0.5 : std::clamp((level - rf) / (rt - rf), 0.0, 1.0);
    out = PointAt(h, t);
    return true;
}

bool MedialWalker::MissesLevel(int h, double level) const
{
    const MedialStep& s = axis->steps.at(h);
    if (axis->vertices.at(s.from).radius > level || axis->vertices.at(s.to).radius > level) return false;
    return axis->edges.at(s.edge).kind != 3 || MedialStep::LevelParameter(*axis, h, level) == -1.0;
}

DPoint2 MedialWalker::RightContact(int h, int end) const
{
    const MedialStep& s = axis->steps.at(h);
    if (end == 0)
        return s.hasRightAtFrom ? s.rightAtFrom : s.ComputeRightSide(*axis, axis->vertices.at(s.from).pos);
    return s.hasRightAtTo ? s.rightAtTo : s.ComputeRightSide(*axis, axis->vertices.at(s.to).pos);
}

int MedialWalker::LevelCrossings(int h, double level, LevelCrossing found[4]) const
{
    const MedialStep& s = axis->steps.at(h);
    const MedialEdge& e = axis->edges.at(s.edge);
    int n = 0;
    auto add = [&](double t, bool rising) { found[n++] = { t, PointAt(h, t), rising }; };
    if (e.kind == 3) {
        // Both crossings of a parabola whose apex dips below the level count:
        // walking on past the first one as if the radius stayed low would
        // carry radii above the level.
        const double rA = MedialStep::RadiusAt(*axis, h, 0.0), rB = MedialStep::RadiusAt(*axis, h, 1.0);
        if ((rA > level) != (rB > level)) {
            add(MedialStep::BisectLevel(*axis, h, level, 0.0, 1.0), rB > level);
        } else if (rA > level) {
            const double m = apexParameter(*axis, h);
            if (m > 0.0 && MedialStep::RadiusAt(*axis, h, m) < level) {
                add(MedialStep::BisectLevel(*axis, h, level, 0.0, m), false);
                add(MedialStep::BisectLevel(*axis, h, level, m, 1.0), true);
            }
        }
    } else if (e.kind == 2) {
        if (s.from < 0 || s.to < 0) return 0;
        double roots[2];
        const int count = pointPointRoots(*axis, h, level, roots);
        for (int i = 0; i < count; ++i)
            add(roots[i], level < MedialStep::RadiusAt(*axis, h, std::min(roots[i] + 0.001, 1.0)));
    } else {
        const double rf = axis->vertices.at(s.from).radius, rt = axis->vertices.at(s.to).radius;
        if ((level < rf) != (level < rt) && std::abs(rt - rf) >= 1e-10)
            add(std::clamp((level - rf) / (rt - rf), 0.0, 1.0), level < rt);
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && found[j].t < found[j - 1].t; --j)
            std::swap(found[j], found[j - 1]);
    return n;
}

DPoint2 MedialWalker::PullToRadius(int h, const DPoint2& p, double r, double limit) const
{
    if (r < 1e-10) return p;
    const DPoint2 s = axis->steps.at(h).ComputeRightSide(*axis, p);
    return add(s, mul(sub(p, s), limit / r));
}

DPoint2 MedialWalker::PulledPointAt(int h, double t, double limit) const
{
    const MedialStep& s = axis->steps.at(h);
    const MedialEdge& e = axis->edges.at(s.edge);
    const DPoint2 p = PointAt(h, t);
    double r;
    if (e.kind == 2 || e.kind == 3) {
        r = segDist(*axis, e.siteA, p);
    } else {
        const double rf = axis->vertices.at(s.from).radius;
        r = rf + t * (axis->vertices.at(s.to).radius - rf);
    }
    return PullToRadius(h, p, r, limit);
}

void sampleParabolicSpan(const MedialEdge& e, const BoundarySegment& segment, const DPoint2& a,
    const DPoint2& b, bool forward, double ta, double tb, MedialSampleBuffer& buffer, double tolerance)
{
    const double tm = (ta + tb) * 0.5;
    const DPoint2 p = parabolaPointAt(e.focus, e.lineP0, e.lineP1, e.t0, e.t1, forward ? tm : 1.0 - tm);
    const double r = PointSegmentDistance(p, segment.p0, segment.p1);
    const double dev = medialChordDeviation(p, a, b);
    // Below this the parameter no longer separates points; stop recursing.
    const bool split = dev > tolerance && tb - ta > 1e-12;
    if (split) sampleParabolicSpan(e, segment, a, p, forward, ta, tm, buffer, tolerance);
    buffer.points.append(p);
    buffer.radii.append(r);
    buffer.parameters.append(tm);
    if (split) sampleParabolicSpan(e, segment, p, b, forward, tm, tb, buffer, tolerance);
}

void samplePointPointSpan(const BoundarySegment& segment, const DPoint2& v0, const DPoint2& v1, double rA,
    double rB, double ta, double tb, double tolerance, MedialSampleBuffer& buffer, int depth)
{
    if (depth >= 7) return;
    const double tm = (ta + tb) * 0.5;
    const DPoint2 p = add(v0, mul(sub(v1, v0), tm));
    const double r = PointSegmentDistance(p, segment.p0, segment.p1);
    const double dev = std::abs(r - (rA + rB) * 0.5);
    if (dev > tolerance) samplePointPointSpan(segment, v0, v1, rA, r, ta, tm, tolerance, buffer, depth + 1);
    buffer.points.append(p);
    buffer.radii.append(r);
    buffer.parameters.append(tm);
    if (dev > tolerance) samplePointPointSpan(segment, v0, v1, r, rB, tm, tb, tolerance, buffer, depth + 1);
}

namespace {

// The straight span of a step between ta and tb, its radii measured to the
// step's segment site.
void samplePointPointStep(const MedialAxis& axis, const MedialStep& s, const BoundarySegment& seg, double ta,
    double tb, double tolerance, MedialSampleBuffer& buffer)
{
    const DPoint2& f = axis.vertices.at(s.from).pos;
    const DPoint2& t = axis.vertices.at(s.to).pos;
    const double rA = PointSegmentDistance(add(f, mul(sub(t, f), ta)), seg.p0, seg.p1);
    const double rB = PointSegmentDistance(add(f, mul(sub(t, f), tb)), seg.p0, seg.p1);
    samplePointPointSpan(seg, f, t, rA, rB, ta, tb, tolerance, buffer, 0);
}

} // namespace

void MedialWalker::AppendSpan(
    int h, double ta, double tb, double tolerance, ISLAND& island, bool withValues) const
{
    const MedialStep& s = axis->steps.at(h);
    const MedialEdge& e = axis->edges.at(s.edge);
    if (e.siteA < 0 || e.siteA >= axis->segments.size()) return;
    const BoundarySegment& seg = axis->segments.at(e.siteA);
    MedialSampleBuffer buffer;
    if (e.kind == 3) {
        // Parabolic spans are always sampled to 0.01: the arc, not the radius, sets the error.
        const bool forward = s.from == e.vertex0;
        const double tm = (ta + tb) * 0.5;
        const DPoint2 a = PointAt(h, ta), b = PointAt(h, tb), m = PointAt(h, tm);
        const double dev = medialChordDeviation(m, a, b);
        if (dev > 0.01) sampleParabolicSpan(e, seg, a, m, forward, ta, tm, buffer, 0.01);
        buffer.points.append(m);
        buffer.radii.append(PointSegmentDistance(m, seg.p0, seg.p1));
        buffer.parameters.append(tm);
        if (dev > 0.01) sampleParabolicSpan(e, seg, m, b, forward, tm, tb, buffer, 0.01);
    } else if (e.kind == 2 && withValues) {
        samplePointPointStep(*axis, s, seg, ta, tb, tolerance, buffer);
    } else {
        return;
    }
    island.points.append(buffer.points);
    if (withValues)
        for (double r : buffer.radii)
            island.values.append(float(r));
}

void MedialWalker::AppendCappedSpan(
    int h, double ta, double tb, double limit, double tolerance, ISLAND& island) const
{
    const MedialStep& s = axis->steps.at(h);
    const MedialEdge& e = axis->edges.at(s.edge);
    if (e.siteA < 0 || e.siteA >= axis->segments.size()) return;
    const BoundarySegment& seg = axis->segments.at(e.siteA);
    MedialSampleBuffer buffer;
    if (e.kind == 3) {
        sampleParabolicSpan(
            e, seg, PointAt(h, ta), PointAt(h, tb), s.from == e.vertex0, ta, tb, buffer, 0.01);
    } else if (e.kind == 2) {
        samplePointPointStep(*axis, s, seg, ta, tb, tolerance, buffer);
    } else {
        return;
    }
    for (qsizetype i = 0; i < buffer.points.size(); ++i) {
        island.points.append(PullToRadius(h, buffer.points.at(i), buffer.radii.at(i), limit));
        island.values.append(float(limit));
    }
}

namespace {

// Whether dropping the point m for the chord from a to j keeps the path within
// tol of where it was.
bool chordHolds(const QList<DPoint2>& p, qsizetype a, qsizetype j, qsizetype m, double tol)
{
    return PointSegmentDistance(p[m], p[a], p[j]) < tol;
}

// How far the thinning of an offset loop may pass on the boundary's side of a
// point it replaces. The points of one offset line come from different axis
// vertices and scatter about it by the axis's rounding, well within this;
// held to the line exactly, they would all stay as vertices that carry no
// shape.
constexpr double ClearSlack = 1e-6;
// The most corners one step of the thinning looks past, which bounds its work.
constexpr qsizetype LongestRun = 256;

// How far q lies left of the line from a to b, the side away from an offset
// loop's boundary.
double leftOf(const DPoint2& a, const DPoint2& b, const DPoint2& q)
{
    const DPoint2 d = sub(b, a);
    const double length = std::sqrt(len2(d));
    if (!(length > 0.0)) return 0.0;
    return cross(d, sub(q, a)) / length;
}

DPoint2 unit(const DPoint2& d)
{
    const double l = std::sqrt(len2(d));
    return l > 0.0 ? mul(d, 1.0 / l) : d;
}

// A line that a run of an offset loop keeps to its right: through `from` in
// direction `dir`, touching the run from point `first` to point `last`.
struct SupportLine
{
    DPoint2 from;
    DPoint2 dir;
    qsizetype first;
    qsizetype last;
};

// The points of a thinned loop, and for each the index of the loop's point it
// is, or -1 for a corner drawn anew.
struct ThinLoop
{
    QList<DPoint2> points;
    std::vector<qsizetype> source;
};

// The thinning of an offset loop, whose boundary lies on its right, keeping
// the ends and the points where the path turns back; no part of the result
// comes nearer the boundary than the points it replaces.
//
// First, a run of points goes for the chord past it where every point lies
// within tol of the chord and not left of it: the chord then runs farther
// from the boundary (straight runs, and corners turning towards it).
//
// What stays are corners that bulge away from the boundary, round its reflex
// corners, one or more for every corner of the boundary however close the
// corners lie. A run of them is drawn anew round the outside: lines that keep
// the whole run on their right, through its edges or through its corners
// halfway between the edges' directions, one after another as far as the
// corner where two of them meet stays within tol of the run.
ThinLoop thinnedClear(const QList<DPoint2>& p, double tol)
{
    const qsizetype n = p.size();
    std::vector<char> keep(size_t(n), 0);
    keep[0] = keep[size_t(n - 1)] = 1;
    // A step back shorter than the slack is the axis's rounding, not a turn.
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const DPoint2 in = sub(p[i], p[i - 1]), out = sub(p[i + 1], p[i]);
        if (dot(out, in) < 0.0 && std::min(len2(in), len2(out)) > ClearSlack * ClearSlack)
            keep[size_t(i)] = 1;
    }
    auto chordClears = [&](qsizetype a, qsizetype j) {
        for (qsizetype m = a + 1; m < j; ++m)
            if (PointSegmentDistance(p[m], p[a], p[j]) >= tol || leftOf(p[a], p[j], p[m]) > ClearSlack)
                return false;
        return true;
    };
    // The chords from a that every point passed so far allows: their angles
    // from a's first edge, within [lo, hi]. A point allows the chords that
    // pass within tol of it and not right of it by more than the slack. While
    // the points draw away from a, the nearest point of a chord to any of them
    // lies between its ends and the angles decide; where one comes back nearer
    // a, the chord is measured against every point. The run ends at the
    // farthest point a chord reaches, not at the first one none does.
    QList<DPoint2> v { p[0] };
    std::vector<qsizetype> vs { 0 };
    std::vector<char> fixed { 1 };
    for (qsizetype a = 0; a < n - 1;) {
        qsizetype k = a + 1;
        while (k < n - 1 && !keep[size_t(k)])
            ++k;
        const DPoint2 ref = unit(sub(p[a + 1], p[a]));
        double lo = -M_PI / 2, hi = M_PI / 2, farthest = 0.0;
        bool receding = true;
        qsizetype next = a + 1;
        for (qsizetype j = a + 1; j <= k; ++j) {
            const DPoint2 w = sub(p[j], p[a]);
            const double r = std::sqrt(len2(w));
            const double angle = std::atan2(cross(ref, w), dot(ref, w));
            if (j > a + 1) {
                // Once no chord is left, none further on can be.
                if (lo > hi) break;
                receding = receding && r >= farthest;
                if (receding ? angle >= lo && angle <= hi && r > 0.0 : chordClears(a, j)) next = j;
            }
            farthest = std::max(farthest, r);
            if (r > tol) {
                const double spread = std::asin(tol / r);
                lo = std::max({ lo, angle - spread, angle - std::asin(std::min(1.0, ClearSlack / r)) });
                hi = std::min(hi, angle + spread);
            }
        }
        a = next;
        v.append(p[a]);
        vs.push_back(a);
        fixed.push_back(keep[size_t(a)]);
    }

    const qsizetype m = v.size();
    auto bulges = [&](qsizetype i) {
        return !fixed[size_t(i)] && cross(sub(v[i], v[i - 1]), sub(v[i + 1], v[i])) < 0.0;
    };
    // The distance from x to the run from point i to point j.
    auto fromRun = [&](const DPoint2& x, qsizetype i, qsizetype j) {
        double d = 1e300;
        for (qsizetype q = i; q < j; ++q)
            d = std::min(d, PointSegmentDistance(x, v[q], v[q + 1]));
        return i == j ? std::sqrt(len2(sub(x, v[i]))) : d;
    };
    ThinLoop out { { v[0] }, { 0 } };
    // Point i of the first pass, or a new corner.
    auto put = [&](const DPoint2& x, qsizetype i) {
        if (x.x == out.points.last().x && x.y == out.points.last().y) return;
        out.points.append(x);
        out.source.push_back(i < 0 ? -1 : vs[size_t(i)]);
    };
    std::vector<SupportLine> lines;
    for (qsizetype s = 0; s + 1 < m;) {
        qsizetype t = s + 1;
        while (t + 1 < m && bulges(t))
            ++t;
        if (t - s < 3) {
            for (qsizetype i = s + 1; i <= t; ++i)
                put(v[i], i);
            s = t;
            continue;
        }
        // The lines along the run's edges and through its corners, in the
        // order they turn: the first and last edges lead on to what lies
        // either side of the run and stay.
        lines.clear();
        lines.push_back({ v[s], unit(sub(v[s + 1], v[s])), s, s + 1 });
        for (qsizetype i = s + 1; i < t; ++i) {
            const DPoint2 half = unit(add(unit(sub(v[i], v[i - 1])), unit(sub(v[i + 1], v[i]))));
            lines.push_back({ v[i], half, i, i });
            lines.push_back({ v[i], unit(sub(v[i + 1], v[i])), i, i + 1 });
        }
        const qsizetype last = qsizetype(lines.size()) - 1;
        for (qsizetype c = 0; c < last;) {
            const SupportLine& a = lines[size_t(c)];
            qsizetype best = c + 1;
            // Next to each other, the lines meet at a corner of the run.
            qsizetype at = lines[size_t(c + 1)].first == a.last && a.first != a.last
                ? a.last
                : lines[size_t(c + 1)].first;
            DPoint2 corner = v[at];
            for (qsizetype q = c + 2; q <= last && q - c <= LongestRun; ++q) {
                const SupportLine& b = lines[size_t(q)];
                const double den = cross(a.dir, b.dir);
                if (!(den < 0.0)) break;
                const double along = cross(sub(b.from, a.from), b.dir) / den;
                const DPoint2 x = add(a.from, mul(a.dir, along));
                // The corner lies past where a touches the run, before where
                // b does, and near the run between.
                if (dot(sub(x, v[a.last]), a.dir) < 0.0 || dot(sub(v[b.first], x), b.dir) < 0.0) break;
                if (fromRun(x, a.last, b.first) >= tol) break;
                best = q;
                corner = x;
                at = -1;
            }
            put(corner, at);
            c = best;
        }
        put(v[t], t);
        s = t;
    }
    return out;
}

// Whether segments ab and cd cross at a point inside both. Ends that lie
// within a nanometre of the other segment's line touch it: the loops repeat
// their first point at their end only to within rounding.
bool properlyCross(const DPoint2& a, const DPoint2& b, const DPoint2& c, const DPoint2& d)
{
    constexpr double touch = 1e-9;
    const double c1 = leftOf(a, b, c), c2 = leftOf(a, b, d);
    const double c3 = leftOf(c, d, a), c4 = leftOf(c, d, b);
    auto opposite = [](double u, double v) { return (u > touch && v < -touch) || (u < -touch && v > touch); };
    return opposite(c1, c2) && opposite(c3, c4);
}

// Indices kept by chord thinning; `values` bounds the value deviation too.
QList<qsizetype> thinned(const QList<DPoint2>& p, const QList<float>* values, double tol)
{
    const qsizetype n = p.size();
    std::vector<char> keep(size_t(n), 0);
    keep[0] = keep[size_t(n - 1)] = 1;
    for (qsizetype i = 1; i + 1 < n; ++i)
        if (dot(sub(p[i + 1], p[i]), sub(p[i], p[i - 1])) < 0.0) keep[size_t(i)] = 1;
    QList<qsizetype> out { 0 };
    qsizetype a = 0;
    while (a < n - 1) {
        qsizetype k = a + 1;
        while (k < n - 1 && !keep[size_t(k)])
            ++k;
        if (k == a + 1) {
            a = k;
            out.append(k);
            continue;
        }
        qsizetype next = k;
        for (qsizetype j = a + 2; j <= k; ++j) {
            bool holds = true;
            for (qsizetype m = a + 1; m < j && holds; ++m) {
                if (!chordHolds(p, a, j, m, tol)) holds = false;
                if (holds && values) {
                    const double s = ProjectPointParam(p[m], p[a], p[j]);
                    const double va = (*values)[a], vj = (*values)[j];
                    if (std::abs((*values)[m] - (va + (vj - va) * s)) >= tol) holds = false;
                }
            }
            if (!holds) {
                next = j - 1;
                break;
            }
        }
        a = next;
        out.append(a);
    }
    return out;
}

} // namespace

void MedialWalker::ISLAND::Simplify(double tolerance)
{
    if (points.size() <= 2) return;
    const QList<qsizetype> keep = thinned(points, nullptr, tolerance);
    QList<DPoint2> out;
    out.reserve(keep.size());
    for (qsizetype i : keep)
        out.append(points.at(i));
    points.swap(out);
}

void MedialWalker::ISLAND::SimplifyKeepingClear(double tolerance)
{
    QList<ISLAND> one { *this };
    thinLoopsKeepingClear(one, 0, tolerance);
    points.swap(one.first().points);
}

void thinLoopsKeepingClear(QList<MedialWalker::ISLAND>& loops, qsizetype first, double tolerance)
{
    std::vector<ThinLoop> thin;
    thin.reserve(size_t(loops.size() - first));
    for (qsizetype i = first; i < loops.size(); ++i)
        thin.push_back(loops[i].points.size() > 2 ? thinnedClear(loops[i].points, tolerance)
                                                  : ThinLoop { loops[i].points, std::vector<qsizetype>() });

    // The level's region is what the loops bound, and where it is narrower
    // than the tolerance an edge of one loop's thinning may reach across its
    // other side. The loops' edges, filed by the cells of a grid, find those.
    struct Edge
    {
        qsizetype loop, index;
    };
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    qsizetype edges = 0;
    for (qsizetype i = first; i < loops.size(); ++i) {
        for (const DPoint2& q : loops[i].points) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
        edges += loops[i].points.size();
    }
    if (edges == 0) return;
    const double cell
        = std::max({ 4.0 * tolerance, std::hypot(x1 - x0, y1 - y0) / std::sqrt(double(edges)), 1e-9 });
    const qsizetype nx = qsizetype((x1 - x0) / cell) + 1, ny = qsizetype((y1 - y0) / cell) + 1;
    std::vector<std::vector<Edge>> grid(size_t(nx * ny));
    auto cellsOf = [&](const DPoint2& a, const DPoint2& b, auto&& visit) {
        const qsizetype i0 = std::clamp(qsizetype((std::min(a.x, b.x) - x0) / cell), qsizetype(0), nx - 1);
        const qsizetype i1 = std::clamp(qsizetype((std::max(a.x, b.x) - x0) / cell), qsizetype(0), nx - 1);
        const qsizetype j0 = std::clamp(qsizetype((std::min(a.y, b.y) - y0) / cell), qsizetype(0), ny - 1);
        const qsizetype j1 = std::clamp(qsizetype((std::max(a.y, b.y) - y0) / cell), qsizetype(0), ny - 1);
        for (qsizetype j = j0; j <= j1; ++j)
            for (qsizetype i = i0; i <= i1; ++i)
                visit(grid[size_t(j * nx + i)]);
    };
    for (qsizetype l = first; l < loops.size(); ++l) {
        const QList<DPoint2>& p = loops[l].points;
        for (qsizetype m = 0; m + 1 < p.size(); ++m)
            cellsOf(p[m], p[m + 1], [&](std::vector<Edge>& c) { c.push_back({ l, m }); });
    }

    for (qsizetype l = first; l < loops.size(); ++l) {
        ThinLoop& t = thin[size_t(l - first)];
        const QList<DPoint2>& raw = loops[l].points;
        if (t.source.empty()) continue;
        // The stretches of the loop, between two of its own points, whose
        // thinned edges cross a loop and so keep every point.
        std::vector<std::pair<qsizetype, qsizetype>> keep;
        qsizetype from = 0;
        for (qsizetype k = 0; k + 1 < t.points.size(); ++k) {
            if (t.source[size_t(k)] >= 0) from = k;
            qsizetype to = k + 1;
            while (t.source[size_t(to)] < 0)
                ++to;
            const qsizetype r0 = t.source[size_t(from)], r1 = t.source[size_t(to)];
            // An edge of the loop itself stays as it was.
            if (to == k + 1 && from == k && r1 - r0 < 2) continue;
            const DPoint2 &a = t.points[k], &b = t.points[k + 1];
            bool crosses = false;
            cellsOf(a, b, [&](const std::vector<Edge>& c) {
                for (const Edge& e : c) {
                    if (crosses) return;
                    if (e.loop == l && e.index >= r0 && e.index < r1) continue;
                    const QList<DPoint2>& q = loops[e.loop].points;
                    crosses = properlyCross(a, b, q[e.index], q[e.index + 1]);
                }
            });
            if (crosses && (keep.empty() || keep.back().second < r0))
                keep.push_back({ r0, r1 });
            else if (crosses)
                keep.back().second = std::max(keep.back().second, r1);
        }
        if (keep.empty()) continue;
        QList<DPoint2> out;
        size_t next = 0;
        for (qsizetype k = 0; k < t.points.size(); ++k) {
            const qsizetype r = t.source[size_t(k)];
            if (next < keep.size() && r >= 0 && r == keep[next].first) {
                for (qsizetype i = keep[next].first; i < keep[next].second; ++i)
                    out.append(raw[i]);
                // On to the stretch's last point, which the loop goes on from.
                while (t.source[size_t(k)] != keep[next].second)
                    ++k;
                --k;
                ++next;
                continue;
            }
            out.append(t.points[k]);
        }
        t.points.swap(out);
    }
    // The grid reads the loops as they came until every one is checked.
    for (qsizetype l = first; l < loops.size(); ++l)
        loops[l].points.swap(thin[size_t(l - first)].points);
}

void MedialWalker::ISLAND::SimplifyWithValues(double tolerance)
{
    if (points.size() <= 2 || values.size() != points.size()) return;
    const QList<qsizetype> keep = thinned(points, &values, tolerance);
    QList<DPoint2> out;
    QList<float> vout;
    out.reserve(keep.size());
    vout.reserve(keep.size());
    for (qsizetype i : keep) {
        out.append(points.at(i));
        vout.append(values.at(i));
    }
    points.swap(out);
    values.swap(vout);
}

void orderIslands(MedialWalker&, DPoint2& position, QList<MedialWalker::ISLAND>& islands)
{
    const qsizetype m = islands.size();
    if (m < 2) return;
    for (qsizetype i = 0; i + 1 < m; ++i) {
        float best = 1e29f;
        qsizetype bj = i, bk = 0;
        for (qsizetype j = i; j < m; ++j) {
            const QList<DPoint2>& pts = islands.at(j).points;
            for (qsizetype k = 0; k < pts.size(); ++k) {
                const double dy = position.y - pts[k].y, dx = position.x - pts[k].x;
                const float d = float(1.25 * dy * dy + dx * dx);
                if (d < best) {
                    best = d;
                    bj = j;
                    bk = k;
                }
            }
        }
        if (islands.at(bj).points.isEmpty()) continue;
        const DPoint2 chosen = islands.at(bj).points.at(bk);
        if (bj != i || bk != 0) {
            if (bk > 0) {
                MedialWalker::ISLAND& isl = islands[bj];
                const bool withValues = isl.values.size() == isl.points.size();
                if (isl.points.size() > 1 && isl.points.last().x == isl.points.first().x
                    && isl.points.last().y == isl.points.first().y
                    && (!withValues || isl.values.last() == isl.values.first())) {
                    isl.points.removeLast();
                    if (withValues) isl.values.removeLast();
                }
                std::rotate(isl.points.begin(), isl.points.begin() + bk, isl.points.end());
                isl.points.append(isl.points.first());
                if (withValues) {
                    std::rotate(isl.values.begin(), isl.values.begin() + bk, isl.values.end());
                    isl.values.append(isl.values.first());
                }
            }
            if (bj != i) islands[i].Swap(islands[bj]);
        }
        position = chosen;
    }
}

PathShape* islandToPathShape(const MedialWalker::ISLAND& island)
{
    auto* path = new PathShape;
    const QList<DPoint2>& pts = island.points;
    const qsizetype n = pts.size();
    if (n == 0) return path;
    const DPoint2 d = sub(pts.last(), pts.first());
    const bool closed = n > 2 && float(len2(d)) < 1e-6f;
    const qsizetype count = closed ? n - 1 : n;
    for (qsizetype i = 0; i < count; ++i) {
        Vert v;
        v.pos = pts.at(i).ToPoint2();
        v.c0 = v.c1 = Point2(1.0f, 0.0f);
        path->AddVert(v);
        if (i > 0) path->AddPrim(Prim::Line, int(i - 1), int(i));
    }
    if (closed) path->AddPrim(Prim::Line, int(count - 1), 0);
    return path;
}
