#pragma once

// Checks of a pocket's toolpaths from outside, against the drawn outline and
// islands: how far a move widened by the tool reaches into a wall, and how
// much material the final-depth passes leave in the region the tool centre
// may reach.
#include "PocketTestSupport.h"

#include <QFile>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pocketcheck {

struct Seg
{
    double ax, ay, bx, by;
};

inline double PointSegment(double px, double py, const Seg& s)
{
    const double dx = s.bx - s.ax, dy = s.by - s.ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.ax + t * dx), py - (s.ay + t * dy));
}

inline bool Cross(const Seg& a, const Seg& b)
{
    const auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
        const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    return side(a.ax, a.ay, a.bx, a.by, b.ax, b.ay) * side(a.ax, a.ay, a.bx, a.by, b.bx, b.by) < 0
        && side(b.ax, b.ay, b.bx, b.by, a.ax, a.ay) * side(b.ax, b.ay, b.bx, b.by, a.bx, a.by) < 0;
}

inline double SegmentSegment(const Seg& a, const Seg& b)
{
    if (Cross(a, b)) return 0.0;
    return std::min({ PointSegment(a.ax, a.ay, b), PointSegment(a.bx, a.by, b), PointSegment(b.ax, b.ay, a),
        PointSegment(b.bx, b.by, a) });
}

struct Polygon
{
    QList<Point2> pts;

    QList<Seg> Edges() const
    {
        QList<Seg> out;
        for (qsizetype i = 0; i < pts.size(); ++i) {
            const Point2& a = pts[i];
            const Point2& b = pts[(i + 1) % pts.size()];
            out.append({ a.x, a.y, b.x, b.y });
        }
        return out;
    }
    bool Contains(double x, double y) const
    {
        bool in = false;
        for (qsizetype i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    }
    double Distance(double x, double y) const
    {
        double d = 1e30;
        for (const Seg& e : Edges())
            d = std::min(d, PointSegment(x, y, e));
        return d;
    }
};

// An outline and the islands inside it, as drawn.
struct Layout
{
    Polygon outline;
    QList<Polygon> islands;

    QList<Seg> Walls() const
    {
        QList<Seg> walls = outline.Edges();
        for (const Polygon& island : islands)
            walls += island.Edges();
        return walls;
    }
    bool Inside(double x, double y) const
    {
        if (!outline.Contains(x, y)) return false;
        for (const Polygon& island : islands)
            if (island.Contains(x, y)) return false;
        return true;
    }
};

inline QList<Shape*> ShapesOf(const Layout& l)
{
    QList<Shape*> out { MakePolyline(l.outline.pts, true) };
    for (const Polygon& island : l.islands)
        out.append(MakePolyline(island.pts, true));
    return out;
}

inline QString Describe(const Move& m)
{
    return QString("(%1, %2, %3) -> (%4, %5, %6) feed %7")
        .arg(m.from.x)
        .arg(m.from.y)
        .arg(m.from.z)
        .arg(m.to.x)
        .arg(m.to.y)
        .arg(m.to.z)
        .arg(m.to.feed);
}

// The largest amount by which a move below the material top, widened by
// radius, reaches into an island or out of the outline; 0 when every move
// stays clear.
inline double WorstIntrusion(const OP_INFO& info, const Layout& l, double radius, QString& where)
{
    const QList<Seg> walls = l.Walls();
    double worst = 0.0;
    for (const Move& m : CuttingMoves(info)) {
        const Seg s { m.from.x, m.from.y, m.to.x, m.to.y };
        const bool inside = l.Inside((s.ax + s.bx) / 2, (s.ay + s.by) / 2);
        double nearest = 1e30;
        for (const Seg& w : walls)
            nearest = std::min(nearest, SegmentSegment(s, w));
        const double intrusion = inside ? radius - nearest : radius + nearest;
        if (intrusion > worst) {
            worst = intrusion;
            where = Describe(m);
        }
    }
    return worst;
}

// Samples the region shrunk by `radius` (every point of the region at least
// radius + margin from its walls) on a raster of `cell`, and returns the
// largest distance from a sample to the nearest feed move at level z: what
// the passes at that level leave, to compare with the stepover. Distances
// beyond `reach` are reported as reach.
inline double WorstUncovered(
    const OP_INFO& info, const Layout& l, double radius, float z, double cell, double reach, QString& where)
{
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const Point2& p : l.outline.pts) {
        x0 = std::min(x0, double(p.x));
        y0 = std::min(y0, double(p.y));
        x1 = std::max(x1, double(p.x));
        y1 = std::max(y1, double(p.y));
    }
    const int nx = int((x1 - x0) / cell) + 1, ny = int((y1 - y0) / cell) + 1;
    auto cx = [&](int i) { return x0 + (i + 0.5) * cell; };
    auto cy = [&](int j) { return y0 + (j + 0.5) * cell; };
    // Visits the cells whose centres lie within d of the segment.
    auto stamp = [&](const Seg& s, double d, auto&& visit) {
        const int i0 = std::max(0, int((std::min(s.ax, s.bx) - d - x0) / cell));
        const int i1 = std::min(nx - 1, int((std::max(s.ax, s.bx) + d - x0) / cell));
        const int j0 = std::max(0, int((std::min(s.ay, s.by) - d - y0) / cell));
        const int j1 = std::min(ny - 1, int((std::max(s.ay, s.by) + d - y0) / cell));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const double e = PointSegment(cx(i), cy(j), s);
                if (e <= d) visit(size_t(j) * size_t(nx) + size_t(i), e);
            }
    };

    // Samples: inside the region and clear of every wall by radius + margin.
    const double margin = cell;
    std::vector<char> sample(size_t(nx) * size_t(ny), 0);
    const QList<Seg> walls = l.Walls();
    std::vector<double> crossings;
    for (int j = 0; j < ny; ++j) {
        // Even-odd along the row: outline and islands alike flip inside and out.
        const double y = cy(j);
        crossings.clear();
        for (const Seg& w : walls)
            if ((w.ay > y) != (w.by > y))
                crossings.push_back(w.ax + (y - w.ay) * (w.bx - w.ax) / (w.by - w.ay));
        std::sort(crossings.begin(), crossings.end());
        for (size_t c = 0; c + 1 < crossings.size(); c += 2)
            for (int i = std::max(0, int(std::ceil((crossings[c] - x0) / cell - 0.5)));
                 i < nx && cx(i) < crossings[c + 1]; ++i)
                sample[size_t(j) * size_t(nx) + size_t(i)] = 1;
    }
    for (const Seg& w : walls)
        stamp(w, radius + margin, [&](size_t k, double) { sample[k] = 0; });

    std::vector<double> nearest(sample.size(), reach);
    for (const Move& m : CuttingMoves(info)) {
        if (m.from.z != z || m.to.z != z || m.to.feed <= 0.0f) continue;
        stamp({ m.from.x, m.from.y, m.to.x, m.to.y }, reach,
            [&](size_t k, double e) { nearest[k] = std::min(nearest[k], e); });
    }
    double worst = 0.0;
    for (size_t k = 0; k < sample.size(); ++k)
        if (sample[k] && nearest[k] > worst) {
            worst = nearest[k];
            where = QString("(%1, %2)").arg(cx(int(k % size_t(nx)))).arg(cy(int(k / size_t(nx))));
        }
    return worst;
}

// A case file: "ring N" then N corners "x y" in mm, as often as there are
// rings; the first ring the outline, the others its holes or islands.
inline QList<Polygon> ReadCaseRings(const QString& path)
{
    QList<Polygon> rings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return rings;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString kind;
        int n = 0;
        in >> kind >> n;
        if (kind.isEmpty() || n <= 0) break;
        Polygon ring;
        for (int i = 0; i < n; ++i) {
            double x = 0, y = 0;
            in >> x >> y;
            ring.pts.append(Point2(float(x), float(y)));
        }
        rings.append(ring);
    }
    return rings;
}

inline Layout ReadCaseLayout(const QString& path)
{
    Layout l;
    QList<Polygon> rings = ReadCaseRings(path);
    if (!rings.isEmpty()) l.outline = rings.takeFirst();
    l.islands = rings;
    return l;
}

} // namespace pocketcheck
