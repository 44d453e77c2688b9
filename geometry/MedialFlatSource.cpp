/*
 * Turns one source path into a closed loop of straight segments and answers inside tests on it.
 * Two parallel lists carry the result: point k starts a segment, origin k tells which primitive
 * and parameter range it came from, and the last point joins the first without being repeated.
 * Tree nodes hold point indices and y ranges, so indexFlatSource has to run after the steps that
 * drop, move or reverse points.
 */
#include "geometry/MedialFlatSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace medialmath;

FlatSource flattenSource(const MedialSourcePath* path, int source, double tolerance)
{
    FlatSource out;
    if (!path || path->prims.isEmpty()) return out;
    const int nv = path->verts.size();
    QList<DPoint2> pts;
    QList<double> params;
    // Each primitive gives only its start points and counts on the next one starting where it
    // ends. A primitive with a bad vertex index or another type adds nothing.
    for (int k = 0; k < path->prims.size(); ++k) {
        const MedialPathPrim& prim = path->prims.at(k);
        if (prim.p0 < 0 || prim.p0 >= nv || prim.p1 < 0 || prim.p1 >= nv) continue;
        const MedialPathVert& a = path->verts.at(prim.p0);
        const MedialPathVert& b = path->verts.at(prim.p1);
        if (prim.type == 0) {
            out.points.append(a.pos);
            out.origins.append({ source, k, 0.0, 1.0 });
        } else if (prim.type == 1) {
            pts.clear();
            params.clear();
            flattenCubic(a.pos, a.c0, b.c1, b.pos, 0.0, 1.0, tolerance, pts, params);
            // The end point is added only to complete the last pair: starts at 0 and 0.5 become
            // the ranges 0 to 0.5 and 0.5 to 1, and the end itself is not output.
            pts.append(b.pos);
            params.append(1.0);
            for (int j = 0; j + 1 < pts.size(); ++j) {
                out.points.append(pts.at(j));
                out.origins.append({ source, k, params.at(j), params.at(j + 1) });
            }
        }
    }
    return out;
}

void flattenCubic(const DPoint2& p0, const DPoint2& p1, const DPoint2& p2, const DPoint2& p3, double t0,
    double t1, double tolerance, QList<DPoint2>& points, QList<double>& params)
{
    const DPoint2 chord = sub(p3, p0);
    const double h = length(chord);
    if (h < 1e-10) {
        points.append(p0);
        params.append(t0);
        return;
    }
    // Adds both control points' distances from the chord, which is at least as much as the curve
    // can stray from it. Controls (0,3) and (4,3) over a chord from (0,0) to (4,0) give 24 / 4 =
    // 6, while the curve rises only to 2.25.
    const double d = (std::abs(cross(sub(p1, p0), chord)) + std::abs(cross(sub(p2, p0), chord))) / h;
    // A non-finite measure (NaN or infinite control points) would never get
    // flat: take the piece as it is instead of recursing without end.
    if (d <= tolerance || !std::isfinite(d)) {
        points.append(p0);
        params.append(t0);
        return;
    }
    const DPoint2 p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
    const DPoint2 p012 = mid(p01, p12), p123 = mid(p12, p23);
    const DPoint2 m = mid(p012, p123);
    const double tm = (t0 + t1) * 0.5;
    flattenCubic(p0, p01, p012, m, t0, tm, tolerance, points, params);
    flattenCubic(m, p123, p23, p3, tm, t1, tolerance, points, params);
}

void dropShortSegments(FlatSource& src, double minLength)
{
    const int n = src.points.size();
    if (n < 2 || src.origins.size() != n) return;
    const double min2 = minLength * minLength;
    QList<DPoint2> points;
    QList<SegmentOrigin> origins;
    points.reserve(n);
    origins.reserve(n);
    for (int k = 0; k < n; ++k) {
        const DPoint2& p = src.points.at(k);
        // Measured from the last kept point, not from the last one seen, so tiny steps add up:
        // with minLength 1, points at 0, 0.4, 0.8 and 1.2 along a line keep 0 and 1.2.
        if (!points.isEmpty() && len2(sub(p, points.last())) < min2) {
            // The kept segment now runs on to where this piece ended.
            origins.last() = src.origins.at(k);
            continue;
        }
        points.append(p);
        origins.append(src.origins.at(k));
    }
    // The closing segment: its start goes, the segment before it reaches the first point.
    while (points.size() > 1 && len2(sub(points.first(), points.last())) < min2) {
        points.removeLast();
        origins.removeLast();
    }
    src.points = std::move(points);
    src.origins = std::move(origins);
}

int closeHairlineSpikes(FlatSource& src, double width)
{
    const int n = src.points.size();
    // In a triangle the root is itself the third side, and closing it would flatten the whole
    // loop.
    if (n < 4) return 0;
    const double w2 = width * width;
    int closed = 0;
    for (int k = 0; k < n; ++k) {
        DPoint2& before = src.points[(k + n - 1) % n];
        const DPoint2& tip = src.points.at(k);
        DPoint2& after = src.points[(k + 1) % n];
        const double root = len2(sub(after, before));
        if (root == 0.0 || !(root < w2)) continue;
        // A tip as near as the root is no spike, only a short detour.
        if (len2(sub(tip, before)) < w2 || len2(sub(tip, after)) < w2) continue;
        // With width 0.01, a root from (0,0) to (0.005,0) under a tip at (0,5) closes onto (0,0).
        // The moved point stays as a duplicate, so origins keep their places.
        after = before;
        ++closed;
    }
    return closed;
}

void orientFlatSource(FlatSource& src, bool island)
{
    const int n = src.points.size();
    double twice = 0.0;
    for (int i = 0; i < n; ++i) {
        const DPoint2& a = src.points.at(i);
        const DPoint2& b = src.points.at((i + 1) % n);
        twice += a.x * b.y - b.x * a.y;
    }
    const double area = twice * 0.5;
    // The shoelace area is positive for a counter-clockwise loop. A loop of area zero is left
    // alone as an outline but reversed as an island.
    const bool keep = island ? area < 0.0 : area >= 0.0;
    if (keep || n == 0) return;
    std::reverse(src.points.begin(), src.points.end());
    if (src.origins.size() != n) return;
    QList<SegmentOrigin> reversed;
    reversed.reserve(n);
    for (int k = 0; k < n; ++k) {
        // New segment k runs from old point n-1-k to n-2-k, which is old segment n-2-k; with four
        // points that is 2, 1, 0 and then 3, the closing one. Its parameters swap because it is
        // now walked backwards.
        SegmentOrigin o = src.origins.at(((n - 2 - k) % n + n) % n);
        std::swap(o.t0, o.t1);
        reversed.append(o);
    }
    src.origins = std::move(reversed);
}

namespace {

struct EdgeRecord
{
    double ymin;
    double ymax;
    int end;
    int start;
};

std::unique_ptr<EdgeIntervalNode> buildTree(const std::vector<EdgeRecord>& recs, size_t a, size_t b)
{
    auto node = std::make_unique<EdgeIntervalNode>();
    if (b - a == 1) {
        node->ymin = recs[a].ymin;
        node->ymax = recs[a].ymax;
        node->end = recs[a].end;
        node->start = recs[a].start;
        return node;
    }
    const size_t m = (a + b) / 2;
    node->left = buildTree(recs, a, m);
    node->right = buildTree(recs, m, b);
    node->ymin = std::min(node->left->ymin, node->right->ymin);
    node->ymax = std::max(node->left->ymax, node->right->ymax);
    return node;
}

} // namespace

void indexFlatSource(FlatSource& src)
{
    const int n = src.points.size();
    if (n < 2) return;
    double minX = src.points.at(0).x, maxX = minX, minY = src.points.at(0).y, maxY = minY;
    for (const DPoint2& p : src.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    src.bx = minX;
    src.by = minY;
    src.bw = maxX - minX;
    src.bh = maxY - minY;
    std::vector<EdgeRecord> recs;
    recs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int p = (i + n - 1) % n;
        const double y0 = src.points.at(p).y, y1 = src.points.at(i).y;
        if (y0 == y1) continue;
        recs.push_back({ std::min(y0, y1), std::max(y0, y1), i, p });
    }
    std::sort(
        recs.begin(), recs.end(), [](const EdgeRecord& l, const EdgeRecord& r) { return l.ymin < r.ymin; });
    // buildTree needs at least one record. A loop with only horizontal edges gets no tree, and
    // Contains then finds no point inside.
    src.tree = recs.empty() ? nullptr : buildTree(recs, 0, recs.size());
    src.indexed = true;
}

void crossIntervalTree(const DPoint2& p, const EdgeIntervalNode* node, const FlatSource& src, bool& inside)
{
    if (!node || p.y < node->ymin || p.y > node->ymax) return;
    if (node->left || node->right) {
        crossIntervalTree(p, node->left.get(), src, inside);
        crossIntervalTree(p, node->right.get(), src, inside);
        return;
    }
    const DPoint2& e = src.points.at(node->end);
    const DPoint2& s = src.points.at(node->start);
    // An end at exactly p.y counts as below, so a corner shared by two edges is counted once where
    // the loop passes through the ray, and twice or not at all where it only touches it. The test
    // also keeps the divisor from being zero.
    if ((e.y > p.y) != (s.y > p.y)) {
        const double x = e.x + (p.y - e.y) * (s.x - e.x) / (s.y - e.y);
        if (p.x < x) inside = !inside;
    }
}

bool FlatSource::Contains(const DPoint2& p) const
{
    if (!indexed || !tree) return false;
    if (p.x < bx || p.x > bx + bw || p.y < by || p.y > by + bh) return false;
    bool inside = false;
    crossIntervalTree(p, tree.get(), *this, inside);
    return inside;
}

void appendLoopSegments(const FlatSource& src, QList<BoundarySegment>& out)
{
    const int n = src.points.size();
    // Segments come out in the same order as origins, so both share an index within the loop.
    for (int i = 0; i < n; ++i)
        out.append({ src.points.at(i), src.points.at((i + 1) % n) });
}
