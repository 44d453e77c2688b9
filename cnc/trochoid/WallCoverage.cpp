/*
 * Finds the parts of a closed wall that the moves at final depth leave uncut, and cuts those parts
 * out as open paths. BottomReach files the deep moves in a grid so that a nearness query looks in
 * one cell; UncoveredStretches samples the wall against two such grids and merges the misses into
 * stretches, and WallPiece turns a stretch into a path. LoopScallop stands apart: it simulates a
 * few loops to measure the ridge they leave on a straight wall.
 */
#include "cnc/trochoid/WallCoverage.h"

#include "cnc/Toolpath.h"
#include "cnc/ToolpathBudget.h"
#include "cnc/trochoid/TrochoidState.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool Given(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

// The clamp holds the nearest point between the two ends; a segment of no length counts as its
// start point. The result stays squared, so callers compare it with a squared limit or take the
// root themselves.
double SegmentDistanceSq(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return ex * ex + ey * ey;
}

} // namespace

BottomReach::BottomReach(
    const QList<Toolpath>& paths, qsizetype first, float bottomZ, double reachIn, ToolpathBudget* budget)
    : reach(reachIn)
{
    const float top = bottomZ + 1e-4f;
    qsizetype turn = 0;
    for (qsizetype i = std::max<qsizetype>(first, 0); i < paths.size(); ++i) {
        const Toolpath& path = paths[i];
        for (const auto& line : path.lines) {
            if (budget && budget->StopRequested(++turn)) break;
            if (line.first < 0 || line.second < 0 || line.first >= path.verts.size()
                || line.second >= path.verts.size())
                continue;
            const ToolpathVert& a = path.verts[line.first];
            const ToolpathVert& b = path.verts[line.second];
            // Both ends must be deep: a plunge or a lift has one end above and is left out.
            if (!Given(a) || !Given(b) || a.z > top || b.z > top) continue;
            segs.push_back({ a.x, a.y, b.x, b.y });
        }
    }
    // Without moves the grid stays unbuilt, which is why Reaches tests segs before it touches a
    // cell.
    if (segs.empty()) return;
    double x1 = segs[0].ax, y1 = segs[0].ay;
    x0 = x1;
    y0 = y1;
    for (const Seg& s : segs) {
        x0 = std::min({ x0, s.ax, s.bx });
        y0 = std::min({ y0, s.ay, s.by });
        x1 = std::max({ x1, s.ax, s.bx });
        y1 = std::max({ y1, s.ay, s.by });
    }
    // The margin exceeds the reach, so a point outside the grid is out of reach of every move.
    x0 -= reach + 1.0;
    y0 -= reach + 1.0;
    x1 += reach + 1.0;
    y1 += reach + 1.0;
    // Cells twice the reach and half a millimetre at least (a finer grid
    // costs more to fill than its queries save), or coarser where a million
    // would not cover the moves.
    cell = std::max({ 2.0 * reach, 0.5, std::sqrt((x1 - x0) * (y1 - y0) / 1e6) });
    columns = int((x1 - x0) / cell) + 1;
    rows = int((y1 - y0) / cell) + 1;
    // Each move is listed in every cell its box, grown by the reach, meets:
    // a point then looks in its own cell only.
    const auto span = [&](const Seg& s, int& c0, int& c1, int& w0, int& w1) {
        c0 = std::clamp(int((std::min(s.ax, s.bx) - reach - x0) / cell), 0, columns - 1);
        c1 = std::clamp(int((std::max(s.ax, s.bx) + reach - x0) / cell), 0, columns - 1);
        w0 = std::clamp(int((std::min(s.ay, s.by) - reach - y0) / cell), 0, rows - 1);
        w1 = std::clamp(int((std::max(s.ay, s.by) + reach - y0) / cell), 0, rows - 1);
    };
    // Counts go one slot to the right of their cell, so that the running sum below turns them into
    // start offsets.
    cellStart.assign(size_t(columns) * size_t(rows) + 1, 0);
    for (const Seg& s : segs) {
        int c0, c1, w0, w1;
        span(s, c0, c1, w0, w1);
        for (int w = w0; w <= w1; ++w)
            for (int c = c0; c <= c1; ++c)
                ++cellStart[size_t(w) * size_t(columns) + size_t(c) + 1];
    }
    // Cells holding 2, 0 and 3 moves give 0, 2, 2, 5: cell k owns the entries from cellStart[k] up
    // to cellStart[k + 1].
    for (size_t k = 1; k < cellStart.size(); ++k)
        cellStart[k] += cellStart[k - 1];
    cellSegs.resize(size_t(cellStart.back()));
    // A copy of the starts serves as write positions, leaving cellStart intact. This pass must
    // visit the same cells as the counting pass, or entries would run into the next cell's range.
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (int id = 0; id < int(segs.size()); ++id) {
        int c0, c1, w0, w1;
        span(segs[size_t(id)], c0, c1, w0, w1);
        for (int w = w0; w <= w1; ++w)
            for (int c = c0; c <= c1; ++c)
                cellSegs[size_t(fill[size_t(w) * size_t(columns) + size_t(c)]++)] = id;
    }
}

bool BottomReach::Reaches(const Point2& p) const
{
    if (segs.empty()) return false;
    const int c = int((double(p.x) - x0) / cell), w = int((double(p.y) - y0) / cell);
    if (c < 0 || w < 0 || c >= columns || w >= rows) return false;
    const size_t k = size_t(w) * size_t(columns) + size_t(c);
    const double limit = reach * reach;
    for (int q = cellStart[k]; q < cellStart[k + 1]; ++q) {
        const Seg& s = segs[size_t(cellSegs[size_t(q)])];
        // A distance of exactly the reach counts as reached.
        if (SegmentDistanceSq(p.x, p.y, s.ax, s.ay, s.bx, s.by) <= limit) return true;
    }
    return false;
}

QList<WallStretch> UncoveredStretches(const PathShape& wall, double offset, bool partOnLeft,
    const BottomReach& near, const std::function<const BottomReach&()>& far, double spacing, double grow,
    double join, const std::function<bool(double, const Point2&)>& skip, ToolpathBudget* budget)
{
    QList<WallStretch> out;
    const QList<Prim>& P = wall.prims();
    const QList<Vert>& V = wall.verts();
    const int n = int(P.size());
    if (n < 2 || !(spacing > 0.0)) return out;
    // Each line must end on the very vertex index the next one starts from, the last joining the
    // first; equal positions are not enough. Any other wall gives an empty list, as does a fully
    // reached one.
    for (int i = 0; i < n; ++i)
        if (P[i].type != Prim::Line || P[i].p1 != P[(i + 1) % n].p0) return out;

    // Runs of samples no move reaches, as distances along the wall.
    QList<WallStretch> runs;
    bool inRun = false;
    double along = 0.0;
    for (int i = 0; i < n; ++i) {
        const Point2 a = V[P[i].p0].pos, b = V[P[i].p1].pos;
        const double length = std::sqrt(double((b - a).LengthSquared()));
        // Length 5 at spacing 2 gives 3 steps, at 0, 1/3 and 2/3. The end vertex is sampled as the
        // start of the next primitive.
        const int steps = std::max(1, int(std::ceil(length / spacing)));
        // The point of the part the plain tool touches from here.
        Point2 normal;
        if (length > 0.0) {
            // For a wall heading along +x with offset 3, the part point lies at (0, 3) from the
            // sample when the part is on the left, at (0, -3) otherwise.
            const double s = (partOnLeft ? offset : -offset) / length;
            normal = Point2(float(-double(b.y - a.y) * s), float(double(b.x - a.x) * s));
        }
        for (int k = 0; k < steps; ++k) {
            if (budget && budget->StopRequested(k)) return {};
            const double t = double(k) / double(steps);
            const Point2 p = Point2::Lerp(a, b, float(t));
            const double at = along + t * length;
            // The order matters: far() is called only once skip and near have both failed to
            // settle the sample. A primitive of no length has no normal, so it counts as covered
            // and ends a run.
            const bool uncovered = length > 0.0 && !(skip && skip(at, p + normal)) && !near.Reaches(p)
                && !far().Reaches(p + normal);
            if (uncovered && !inRun) runs.append({ at, at });
            if (uncovered) runs.last().to = at;
            inRun = uncovered;
        }
        along += length;
    }
    const double total = along;
    if (runs.isEmpty() || !(total > 0.0)) return runs;
    // A run through the wall's first vertex continues the last one.
    if (runs.size() > 1 && runs.first().from == 0.0 && inRun) {
        // On a wall of 100, runs 0 to 4 and 95 to 98 become one from -5 to 4. inRun still tells
        // whether the wall's last sample was uncovered.
        runs.first().from = runs.last().from - total;
        runs.removeLast();
    }
    for (WallStretch& r : runs) {
        // A run of one sample has no length until it is grown here. This may push from below zero,
        // which the last loop puts right.
        r.from -= grow;
        r.to += grow;
    }
    std::sort(
        runs.begin(), runs.end(), [](const WallStretch& l, const WallStretch& r) { return l.from < r.from; });
    for (const WallStretch& r : std::as_const(runs)) {
        if (!out.isEmpty() && r.from - out.last().to < join)
            out.last().to = std::max(out.last().to, r.to);
        else
            out.append(r);
    }
    // The last stretch may reach round to the first.
    while (out.size() > 1 && out.first().from + total - out.last().to < join) {
        // On a wall of 100 with join 8, stretches 2 to 10 and 80 to 95 leave a gap of 7 and become
        // 80 to 110. The loop repeats because the longer stretch may now reach the next one.
        out.last().to = std::max(out.last().to, out.first().to + total);
        out.removeFirst();
    }
    for (WallStretch& r : out) {
        if (r.to - r.from >= total) return { WallStretch { 0.0, total, true } };
        // -5 to 4 on a wall of 100 becomes 95 to 104, keeping from within the wall and letting to
        // run past its end.
        if (r.from < 0.0) {
            r.from += total;
            r.to += total;
        }
    }
    return out;
}

// Returns a new shape even when the wall has no primitives or no length; it is then empty, not
// null.
PathShape* WallPiece(const PathShape& wall, const WallStretch& stretch)
{
    const QList<Prim>& P = wall.prims();
    const QList<Vert>& V = wall.verts();
    const int n = int(P.size());
    auto* piece = new PathShape;
    if (n == 0) return piece;
    std::vector<double> lengths(static_cast<size_t>(n), 0.0);
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        lengths[size_t(i)] = std::sqrt(double((V[P[i].p1].pos - V[P[i].p0].pos).LengthSquared()));
        total += lengths[size_t(i)];
    }
    if (!(total > 0.0)) return piece;
    // fmod keeps the sign, so -5 on a wall of 100 needs the added lap to become 95.
    double from = std::fmod(stretch.from, total);
    if (from < 0.0) from += total;
    const double length = std::min(stretch.to - stretch.from, total);
    // The primitive the stretch starts on and how far into it.
    int i = 0;
    while (i + 1 < n && from > lengths[size_t(i)]) {
        from -= lengths[size_t(i)];
        ++i;
    }
    const auto at = [&](int prim, double d) {
        const double l = lengths[size_t(prim)];
        const float t = l > 0.0 ? float(std::clamp(d / l, 0.0, 1.0)) : 0.0f;
        return Point2::Lerp(V[P[prim].p0].pos, V[P[prim].p1].pos, t);
    };
    QList<Point2> points { at(i, from) };
    // Measured from the start of primitive i, not from the stretch's start. With two lines of 10
    // and a stretch from 4 to 13, left is 13: the first line's end is added, then the point 3 into
    // the second.
    double left = length + from;
    // A full lap begun midway meets its first primitive twice, n + 1 in all; the bound also ends
    // the walk should rounding leave a remainder.
    for (int guard = 0; guard <= n + 1; ++guard) {
        const double l = lengths[size_t(i)];
        if (left <= l) {
            points.append(at(i, left));
            break;
        }
        points.append(V[P[i].p1].pos);
        left -= l;
        i = (i + 1) % n;
    }
    for (const Point2& p : std::as_const(points)) {
        // A stretch starting or ending on a vertex yields that point twice; dropping the repeat
        // avoids lines of no length.
        if (!piece->verts().isEmpty() && piece->verts().last().pos == p) continue;
        piece->AddVert(p);
    }
    for (int k = 0; k + 1 < int(piece->verts().size()); ++k)
        piece->AddPrim(Prim::Line, k, k + 1);
    return piece;
}

double LoopScallop(double loopRadius, double step, double toolRadius, bool halfCircle)
{
    if (!(loopRadius > 0.0) || !(step > 0.0)) return 0.0;
    // The loops along a straight row as the layer emits them (climb; the
    // other sense is the mirror image), the wall one loop radius to the right.
    const int segments = TrochoidLoopSegments(float(loopRadius + toolRadius));
    const double f = 2.0 * std::numbers::pi / double(segments);
    const double K = std::cos(f + std::numbers::pi / 2.0);
    const double pull = 0.7 * loopRadius;
    const double l = -std::numbers::pi / 2.0;
    constexpr int Loops = 8;
    const int points = segments * Loops;
    std::vector<double> xs, ys;
    xs.reserve(size_t(points) + 1);
    ys.reserve(size_t(points) + 1);
    for (int u = 0; u <= points; ++u) {
        const double w = double(u) * step * Loops / double(points);
        const double a = double(u) * f + l;
        double x = w + loopRadius * std::cos(a);
        const double y = loopRadius * std::sin(a);
        if (halfCircle) {
            const double d = std::cos(a);
            // Flattens the back of the loop: the shift grows from 0 at d = K to the full pull at d
            // = -1, so with radius 1 the rearmost point moves from w - 1 to w - 0.3. With 4
            // segments K is -1 and no point qualifies, so K + 1 = 0 never divides.
            if (d < K) x += -(d - K) / (K + 1.0) * pull;
        }
        xs.push_back(x);
        ys.push_back(y);
    }
    // The worst wall point between the middle loops.
    double worst = 0.0;
    const int samples = 200;
    for (int k = 0; k <= samples; ++k) {
        // Loops touch the wall at whole multiples of step. Sampling from 3 to 5 steps covers two
        // full gaps with further loops on either side, clear of the ends of the run.
        const double px = step * (3.0 + 2.0 * double(k) / samples), py = -loopRadius;
        double best = 1e30;
        for (size_t q = 1; q < xs.size(); ++q)
            best = std::min(best, SegmentDistanceSq(px, py, xs[q - 1], ys[q - 1], xs[q], ys[q]));
        worst = std::max(worst, std::sqrt(best));
    }
    return worst;
}
