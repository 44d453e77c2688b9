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
// tol of where it was; with rightOnly the chord must also stay off the right
// of the point, the side where an offset loop has its boundary.
bool chordHolds(const QList<DPoint2>& p, qsizetype a, qsizetype j, qsizetype m, double tol, bool rightOnly)
{
    if (PointSegmentDistance(p[m], p[a], p[j]) >= tol) return false;
    if (!rightOnly) return true;
    const DPoint2 d = sub(p[j], p[a]);
    const double length = std::sqrt(len2(d));
    if (!(length > 0.0)) return true;
    // Positive when the point lies left of the chord: the chord then passes
    // between the point and the boundary.
    const double left = (d.x * (p[m].y - p[a].y) - d.y * (p[m].x - p[a].x)) / length;
    return left <= 1e-9;
}

// Indices kept by chord thinning; `values` bounds the value deviation too.
QList<qsizetype> thinned(
    const QList<DPoint2>& p, const QList<float>* values, double tol, bool rightOnly = false)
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
                if (!chordHolds(p, a, j, m, tol, rightOnly)) holds = false;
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
    if (points.size() <= 2) return;
    const QList<qsizetype> keep = thinned(points, nullptr, tolerance, true);
    QList<DPoint2> out;
    out.reserve(keep.size());
    for (qsizetype i : keep)
        out.append(points.at(i));
    points.swap(out);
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
