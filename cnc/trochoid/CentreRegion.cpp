/*
 * Keeps the cutting moves of a toolpath within a region bounded by offset wall outlines. The
 * constructor turns the closed walls into rings of straight edges and indexes them in a tree, and
 * MarkCells lays a grid over them that holds the distance to the nearest edge. Crossings asks that
 * grid first, so a move far from the boundary costs one lookup, and tests single edges only after
 * that. Confine uses Contains, Crossings, Nearest and Walk to cut away what lies outside and to
 * bridge the gaps. Without rings everything counts as contained and Confine changes nothing.
 */
#include "cnc/trochoid/CentreRegion.h"

#include "cnc/Toolpath.h"
#include "cnc/ToolpathBudget.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fine enough that the margin spans dozens of units, coarse enough that a
// sheet a metre across stays in the offset engine's fast integer range.
constexpr double Scale = 262144.0;

// Cells this many or more from the boundary count as far.
constexpr char Far = 16;

// Twice the signed area of the triangle a, b, c: positive when c lies left of the line from a to
// b. For (0, 0), (4, 0), (1, 2) it is 8.
double Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool Given(const ToolpathVert& v)
{
    return v.x != Toolpath::NotGiven && v.y != Toolpath::NotGiven;
}

} // namespace

CentreRegion::CentreRegion(const QList<PathShape*>& walls, bool inside)
    : tree(8)
    , inverted(!inside)
{
    QList<Shape*> inputs;
    for (PathShape* w : walls)
        if (w && w->prims().size() >= 2 && w->IsClosed()) inputs.append(w);
    if (inputs.isEmpty()) return;
    QList<Shape*> grown;
    {
        ShapeOffsetter offsetter;
        offsetter.inputs = inputs;
        offsetter.scale = Scale;
        offsetter.arcTolerance = 4.0;
        // The sign depends on the side in use, so the boundary shifts in opposite directions for
        // an inside and an outside region.
        offsetter.delta = float(inside ? Margin : -Margin);
        offsetter.Offset(false, false);
        offsetter.TakeResultShapes(grown);
    }
    minX = std::numeric_limits<double>::max();
    maxX = -minX;
    for (Shape* s : std::as_const(grown)) {
        const PathShape* p = s && s->GetType() == ShapeType::Path ? static_cast<PathShape*>(s) : nullptr;
        // A ring needs three edges to enclose an area. Its vertices are the start points of the
        // prims, which therefore have to follow one another around the path.
        if (!p || p->prims().size() < 3) continue;
        Ring ring;
        for (const Prim& prim : p->prims()) {
            const Point2 v = p->verts()[prim.p0].pos;
            ring.x.push_back(v.x);
            ring.y.push_back(v.y);
        }
        const size_t n = ring.x.size();
        // Entry i is the distance along the ring from vertex 0 to vertex i, and the extra last
        // entry includes the closing edge: a 10 by 5 rectangle gives 0, 10, 15, 25, 30.
        ring.cumulative.resize(n + 1, 0.0);
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            ring.cumulative[i + 1]
                = ring.cumulative[i] + std::hypot(ring.x[j] - ring.x[i], ring.y[j] - ring.y[i]);
            // The id handed to the tree is the edge's index in edges, so it is taken before the
            // pair is added below.
            tree.Insert(Point2(float(ring.x[i]), float(ring.y[i])),
                Point2(float(ring.x[j]), float(ring.y[j])), int(edges.size()));
            edges.emplace_back(int(rings.size()), int(i));
            minX = std::min(minX, ring.x[i]);
            maxX = std::max(maxX, ring.x[i]);
        }
        ring.length = ring.cumulative[n];
        rings.push_back(std::move(ring));
    }
    qDeleteAll(grown);
    MarkCells();
}

void CentreRegion::MarkCells()
{
    if (rings.empty()) return;
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.x.size(); ++i) {
            x0 = std::min(x0, r.x[i]);
            x1 = std::max(x1, r.x[i]);
            y0 = std::min(y0, r.y[i]);
            y1 = std::max(y1, r.y[i]);
        }
    // A quarter millimetre, or coarser where a million cells would not cover it.
    cellSize = float(std::max(0.25, std::sqrt((x1 - x0 + 1.0) * (y1 - y0 + 1.0) / 1e6)));
    inverseCell = 1.0f / cellSize;
    // The grid reaches two cells past the rings on each side. A width of 10 at cell size 0.25
    // gives 45 columns, the rings starting at column 2 and ending at column 42.
    cellX = float(x0) - 2.0f * cellSize;
    cellY = float(y0) - 2.0f * cellSize;
    columns = int((x1 - x0) / cellSize) + 5;
    cellRows = int((y1 - y0) / cellSize) + 5;
    cells.assign(size_t(columns) * size_t(cellRows), Far);
    // The cells each edge passes through, walked cell by cell; the edges of
    // each cell are kept for the moves that come near the boundary.
    std::vector<std::pair<int, int>> passes; // cell, edge
    for (int id = 0; id < int(edges.size()); ++id) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double ax = (r.x[i] - cellX) * inverseCell, ay = (r.y[i] - cellY) * inverseCell;
        const double bx = (r.x[j] - cellX) * inverseCell, by = (r.y[j] - cellY) * inverseCell;
        int c = int(ax), w = int(ay);
        const int ce = int(bx), we = int(by);
        const int sc = bx > ax ? 1 : -1, sw = by > ay ? 1 : -1;
        const double dx = std::fabs(bx - ax), dy = std::fabs(by - ay);
        // tx and ty are the fractions of the edge at which it next meets a column line and a row
        // line. From 2.5 to 4.5, tx starts at 0.25 and grows by 0.5. An axis without movement gets
        // 2.0, beyond the edge's end at 1.
        double tx = dx > 0 ? ((sc > 0 ? c + 1 - ax : ax - c) / dx) : 2.0;
        double ty = dy > 0 ? ((sw > 0 ? w + 1 - ay : ay - w) / dy) : 2.0;
        const double stepX = dx > 0 ? 1.0 / dx : 2.0, stepY = dy > 0 ? 1.0 / dy : 2.0;
        // The number of turns is bounded, so the loop ends even if rounding leads it past the end
        // cell.
        for (int guard = 0; guard < columns + cellRows + 4; ++guard) {
            if (c >= 0 && w >= 0 && c < columns && w < cellRows) {
                passes.emplace_back(w * columns + c, id);
                cells[size_t(w) * size_t(columns) + size_t(c)] = 0;
            }
            if (c == ce && w == we) break;
            if (tx < ty) {
                c += sc;
                tx += stepX;
            } else {
                w += sw;
                ty += stepY;
            }
        }
    }
    std::sort(passes.begin(), passes.end());
    passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
    // The edges of cell k lie in cellEdges from cellStart[k] up to, but not including, cellStart[k
    // + 1]. Counts go in one place later so that the running sum turns them into starts; the copy
    // below fits them because the passes are sorted by cell.
    cellStart.assign(cells.size() + 1, 0);
    for (const auto& p : passes)
        ++cellStart[size_t(p.first) + 1];
    for (size_t k = 1; k < cellStart.size(); ++k)
        cellStart[k] += cellStart[k - 1];
    cellEdges.resize(passes.size());
    for (size_t k = 0; k < passes.size(); ++k)
        cellEdges[k] = passes[k].second;
    // Chessboard distance in cells to the nearest boundary cell, capped:
    // one pass forward and one back. Each row takes the finished row beside
    // it first, a loop without a chain the compiler can run wide, then its
    // own neighbours along the row.
    const size_t width = size_t(columns);
    for (const bool forward : { true, false })
        for (int k = 0; k < cellRows; ++k) {
            const int w = forward ? k : cellRows - 1 - k;
            char* row = cells.data() + size_t(w) * width;
            if (k > 0) {
                const char* done = forward ? row - width : row + width;
                // Each cell keeps its own value where that is smaller, so boundary cells stay 0
                // and no value rises above Far. The first and last cells have only two neighbours
                // in the finished row and are handled apart.
                row[0] = std::min(row[0], char(std::min(done[0], done[1]) + 1));
                for (size_t c = 1; c + 1 < width; ++c)
                    row[c] = std::min(row[c], char(std::min({ done[c - 1], done[c], done[c + 1] }) + 1));
                row[width - 1]
                    = std::min(row[width - 1], char(std::min(done[width - 2], done[width - 1]) + 1));
            }
            if (forward)
                for (size_t c = 1; c < width; ++c)
                    row[c] = std::min(row[c], char(row[c - 1] + 1));
            else
                for (size_t c = width - 1; c-- > 0;)
                    row[c] = std::min(row[c], char(row[c + 1] + 1));
        }
}

// True means that no edge passes through the box; false only means that one may, and the caller
// has to look closer.
bool CentreRegion::ClearOfEdges(float x0, float y0, float x1, float y1) const
{
    const int c0 = int((x0 - cellX) * inverseCell), c1 = int((x1 - cellX) * inverseCell);
    const int w0 = int((y0 - cellY) * inverseCell), w1 = int((y1 - cellY) * inverseCell);
    // There are no edges beyond the grid. A box that lies partly on it cannot be judged from one
    // cell, so it counts as near.
    if (c1 < 0 || w1 < 0 || c0 >= columns || w0 >= cellRows) return true;
    if (c0 < 0 || w0 < 0 || c1 >= columns || w1 >= cellRows) return false;
    // The cell in the middle of the box knows how many cells away the
    // nearest boundary cell lies.
    const int reach = std::max(c1 - c0, w1 - w0) / 2 + 1;
    const int c = (c0 + c1) / 2, w = (w0 + w1) / 2;
    // Cells 10 to 13 give middle cell 11 and reach 2, and as cell 13 is two away the value must be
    // at least 3. Values stop at Far, so a box whose end cells are 30 or more apart fails this
    // test even in open space.
    return cells[size_t(w) * size_t(columns) + size_t(c)] > reach;
}

// Counts the edges that a ray from the point towards larger x crosses; an odd count means inside.
// All rings are counted together, so a point in a hole crosses both the hole and the outline and
// comes out as outside.
bool CentreRegion::RawContains(double x, double y) const
{
    if (x > maxX) return false;
    QList<int> ids;
    tree.Query(
        Rect2::FromCoords(float(x) - 1e-3f, float(y) - 1e-3f, float(maxX) + 1.0f, float(y) + 1e-3f), ids);
    bool in = false;
    for (int id : std::as_const(ids)) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double ax = r.x[i], ay = r.y[i], bx = r.x[j], by = r.y[j];
        // An end exactly at y counts as not above it. A vertex where the outline passes through y
        // is thus counted once, and a level edge never reaches the division.
        if ((ay > y) != (by > y) && x < (bx - ax) * (y - ay) / (by - ay) + ax) in = !in;
    }
    return in;
}

// For an outside region the answer is turned round, so a point within no ring is contained.
bool CentreRegion::Contains(const Point2& p) const
{
    if (rings.empty()) return true;
    return RawContains(p.x, p.y) != inverted;
}

// Collects the points where the move from a to b crosses the boundary. hits and ids are buffers of
// the caller, so a loop over many moves can reuse their storage.
void CentreRegion::Crossings(
    double ax, double ay, double bx, double by, std::vector<Hit>& hits, QList<int>& ids) const
{
    hits.clear();
    const float lx = float(std::min(ax, bx)), ly = float(std::min(ay, by));
    const float hx = float(std::max(ax, bx)), hy = float(std::max(ay, by));
    if (ClearOfEdges(lx - 1e-4f, ly - 1e-4f, hx + 1e-4f, hy + 1e-4f)) return;
    ids.clear();
    const int c0 = int((lx - 1e-4f - cellX) * inverseCell), c1 = int((hx + 1e-4f - cellX) * inverseCell);
    const int w0 = int((ly - 1e-4f - cellY) * inverseCell), w1 = int((hy + 1e-4f - cellY) * inverseCell);
    // A window of up to 16 cells is read from the cell lists; a larger one, or one reaching off
    // the grid, goes to the tree.
    if (c0 >= 0 && w0 >= 0 && c1 < columns && w1 < cellRows && (c1 - c0 + 1) * (w1 - w0 + 1) <= 16) {
        for (int w = w0; w <= w1; ++w)
            for (int c = c0; c <= c1; ++c) {
                const size_t cell = size_t(w) * size_t(columns) + size_t(c);
                for (int k = cellStart[cell]; k < cellStart[cell + 1]; ++k)
                    ids.append(cellEdges[size_t(k)]);
            }
        // An edge passing through several cells of the window is listed in each of them and would
        // otherwise report its crossing more than once.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    } else {
        tree.Query(Rect2::FromCoords(lx - 1e-4f, ly - 1e-4f, hx + 1e-4f, hy + 1e-4f), ids);
    }
    for (int id : std::as_const(ids)) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double px = r.x[i], py = r.y[i], qx = r.x[j], qy = r.y[j];
        const double d1 = Orient(ax, ay, bx, by, px, py), d2 = Orient(ax, ay, bx, by, qx, qy);
        // The signs must differ strictly, here and for the move's ends below. A move that only
        // touches the boundary or runs along an edge gives no hit, and the divisors below cannot
        // be zero.
        if (!((d1 < 0 && d2 > 0) || (d1 > 0 && d2 < 0))) continue;
        const double d3 = Orient(px, py, qx, qy, ax, ay), d4 = Orient(px, py, qx, qy, bx, by);
        if (!((d3 < 0 && d4 > 0) || (d3 > 0 && d4 < 0))) continue;
        Hit h;
        h.ring = edges[size_t(id)].first;
        h.edge = int(i);
        // t is the fraction along the edge, s the fraction along the move. Areas of -3 and 1 at
        // the edge's two ends give t = -3 / -4 = 0.75.
        h.t = d1 / (d1 - d2);
        h.s = d3 / (d3 - d4);
        h.x = px + h.t * (qx - px);
        h.y = py + h.t * (qy - py);
        hits.push_back(h);
    }
    // Confine changes between inside and outside at each hit, so the hits must come in the order
    // in which the move meets them.
    std::sort(hits.begin(), hits.end(), [](const Hit& l, const Hit& r) { return l.s < r.s; });
}

// Two contained ends are not enough: the move between them may still cut across a notch or a hole,
// which shows as a hit.
bool CentreRegion::Leaves(const Point2& a, const Point2& b) const
{
    if (rings.empty()) return false;
    if (!Contains(a) || !Contains(b)) return true;
    std::vector<Hit> hits;
    QList<int> ids;
    Crossings(a.x, a.y, b.x, b.y, hits, ids);
    return !hits.empty();
}

// Searches boxes around the point, each four times as wide as the last. It needs at least one edge
// to give a meaningful hit, and it does not set s.
CentreRegion::Hit CentreRegion::Nearest(double x, double y) const
{
    Hit best;
    double bestSq = std::numeric_limits<double>::max();
    const auto consider = [&](int id) {
        const Ring& r = rings[size_t(edges[size_t(id)].first)];
        const size_t i = size_t(edges[size_t(id)].second), j = (i + 1) % r.x.size();
        const double px = r.x[i], py = r.y[i], dx = r.x[j] - px, dy = r.y[j] - py;
        const double l2 = dx * dx + dy * dy;
        // An edge without length counts as its start point.
        const double t = l2 > 0.0 ? std::clamp(((x - px) * dx + (y - py) * dy) / l2, 0.0, 1.0) : 0.0;
        const double hx = px + t * dx, hy = py + t * dy;
        const double sq = (hx - x) * (hx - x) + (hy - y) * (hy - y);
        if (sq < bestSq) {
            bestSq = sq;
            best.ring = edges[size_t(id)].first;
            best.edge = int(i);
            best.t = t;
            best.x = hx;
            best.y = hy;
        }
    };
    QList<int> ids;
    for (float reach = 0.5f; reach < 1e5f; reach *= 4.0f) {
        ids.clear();
        tree.Query(
            Rect2::FromCoords(float(x) - reach, float(y) - reach, float(x) + reach, float(y) + reach), ids);
        for (int id : std::as_const(ids))
            consider(id);
        // An edge just beyond the box can be nearer than one found in its corner, so a find counts
        // only within reach. At reach 0.5, a point 0.6 away has to wait for the round with reach
        // 2.
        if (bestSq <= double(reach) * double(reach)) return best;
    }
    // No box settled the question, so every edge is compared.
    for (int id = 0; id < int(edges.size()); ++id)
        consider(id);
    return best;
}

// Returns the length of the shorter way round between two hits, which must lie on the same ring.
// If points is given, it receives the ring vertices passed on that way, without the hits
// themselves.
double CentreRegion::Walk(const Hit& from, const Hit& to, std::vector<Point2>* points) const
{
    const Ring& r = rings[size_t(from.ring)];
    const int n = int(r.x.size());
    const auto at = [&](const Hit& h) {
        const double len = r.cumulative[size_t(h.edge) + 1] - r.cumulative[size_t(h.edge)];
        return r.cumulative[size_t(h.edge)] + h.t * len;
    };
    double forward = at(to) - at(from);
    // On a ring of length 40, going from 38 to 3 gives -35, which wraps to 5; the other way is
    // then 35.
    if (forward < 0.0) forward += r.length;
    const double backward = r.length - forward;
    const bool ahead = forward <= backward;
    if (points) {
        points->clear();
        const bool sameEdge = from.edge == to.edge && (ahead ? to.t >= from.t : to.t <= from.t);
        if (!sameEdge) {
            if (ahead) {
                // Edge k runs from vertex k to vertex k + 1. With four vertices, going ahead from
                // edge 3 to edge 1 passes vertices 0 and 1; going back from edge 1 to edge 3
                // passes 1 and 0.
                for (int k = (from.edge + 1) % n;; k = (k + 1) % n) {
                    points->push_back(Point2(float(r.x[size_t(k)]), float(r.y[size_t(k)])));
                    if (k == to.edge) break;
                }
            } else {
                for (int k = from.edge;; k = (k + n - 1) % n) {
                    points->push_back(Point2(float(r.x[size_t(k)]), float(r.y[size_t(k)])));
                    if (k == (to.edge + 1) % n) break;
                }
            }
        }
    }
    return ahead ? forward : backward;
}

// Cuts the stretches outside the region out of the path. A gap is bridged along the boundary where
// that takes no more than maxWalk, otherwise by a lift. The path is written only at the very end,
// so a stop requested by the budget leaves it as it was.
void CentreRegion::Confine(
    Toolpath& path, float topZ, float liftZ, float plungeFeed, double maxWalk, ToolpathBudget* budget) const
{
    if (rings.empty() || path.verts.size() < 2) return;
    // The writer strings every toolpath as one chain of moves.
    for (qsizetype i = 0; i < path.lines.size(); ++i)
        if (path.lines[i].first != int(i) || path.lines[i].second != int(i) + 1) return;
    const QList<ToolpathVert>& V = path.verts;
    const auto below = [topZ](const ToolpathVert& v) { return v.z < topZ - 1e-4f; };
    std::vector<Hit> hits;
    QList<int> ids;
    // Most toolpaths never stray: they are looked over before any is rebuilt,
    // and what comes before the first stray move is kept as it is.
    qsizetype firstStray = 0;
    // Runs of cutting moves whose box meets no boundary cell are passed over
    // whole: the moves from k on. Where a run does meet one, the next is
    // tried a run later, as the moves near the boundary come in runs too.
    constexpr qsizetype Block = 8;
    // Looks at the moves ending at V[k] to V[k + 7], nine vertices with the one before them. All
    // must have a position below the top, so that a passed block leaves the cutting run unbroken.
    const auto clearBlock = [&](qsizetype k) {
        if (k + Block > V.size()) return false;
        float x0 = V[k - 1].x, y0 = V[k - 1].y, x1 = x0, y1 = y0;
        for (qsizetype q = k - 1; q < k + Block; ++q) {
            const ToolpathVert& v = V[q];
            if (!Given(v) || !below(v)) return false;
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
        return ClearOfEdges(x0 - 1e-4f, y0 - 1e-4f, x1 + 1e-4f, y1 + 1e-4f);
    };
    {
        bool strays = false, known = false;
        qsizetype retry = 0;
        for (qsizetype k = 1; k < V.size() && !strays; ++k) {
            if (budget && budget->StopRequested(k)) return;
            // A box away from the boundary does not tell which side it is on, so blocks are passed
            // over only once the run is known to be inside.
            if (known && k >= retry) {
                if (clearBlock(k)) {
                    k += Block - 1;
                    continue;
                }
                retry = k + Block;
            }
            const ToolpathVert& a = V[k - 1];
            const ToolpathVert& b = V[k];
            // A move cuts if either end is below the top. Any other move ends the run, and the
            // next run has its start tested with Contains again.
            if (!(Given(a) && Given(b) && (below(a) || below(b)))) {
                known = false;
                continue;
            }
            if (!known) {
                known = true;
                strays = !Contains(Point2(a.x, a.y));
            }
            if (!strays) {
                Crossings(a.x, a.y, b.x, b.y, hits, ids);
                strays = !hits.empty();
            }
            if (strays) firstStray = k;
        }
        if (!strays) return;
    }

    QList<ToolpathVert> out;
    out.reserve(V.size() + 16);
    // The last vertex kept is the start of the first stray move. Its side is tested once more in
    // the loop below, as known begins as false.
    out.append(V.constBegin(), V.constBegin() + firstStray);
    bool outside = false, known = false, changed = false;
    qsizetype retry = 0;
    Hit exit;
    ToolpathVert exitVert;
    std::vector<Point2> walk;

    // From where the move left to where it comes back: along the boundary,
    // or lifted over the gap.
    const auto rejoin = [&](const Hit& entry, const ToolpathVert& entryVert) {
        // There is no way along the boundary from one ring to another, so the length is set past
        // the limit to choose the lift.
        const double length = entry.ring == exit.ring ? Walk(exit, entry, nullptr) : maxWalk + 1.0;
        if (length <= maxWalk) {
            Walk(exit, entry, &walk);
            double along = 0.0;
            Point2 last(float(exit.x), float(exit.y));
            for (const Point2& p : walk) {
                along += std::sqrt((p - last).LengthSquared());
                last = p;
                ToolpathVert v = entryVert;
                v.x = p.x;
                v.y = p.y;
                // The depth changes evenly with the distance walked: between -1 and -2 over a
                // length of 10, a vertex 4 along gets -1.4.
                v.z = exitVert.z
                    + (entryVert.z - exitVert.z) * float(length > 0.0 ? std::min(1.0, along / length) : 1.0);
                out.append(v);
            }
            out.append(entryVert);
        } else {
            ToolpathVert v = exitVert;
            // Straight up at the exit, across at that height, then down at the entry. The first
            // two moves have feed 0, the descent has the plunge feed.
            v.z = std::max(liftZ, exitVert.z);
            v.feed = 0.0f;
            out.append(v);
            v.x = entryVert.x;
            v.y = entryVert.y;
            out.append(v);
            ToolpathVert down = entryVert;
            down.feed = plungeFeed;
            out.append(down);
        }
        outside = false;
    };
    // Back into the region at the boundary point nearest v.
    const auto rejoinNear = [&](const ToolpathVert& v) {
        const Hit h = Nearest(v.x, v.y);
        ToolpathVert at = v;
        at.x = float(h.x);
        at.y = float(h.y);
        rejoin(h, at);
        return at;
    };

    for (qsizetype k = firstStray; k < V.size(); ++k) {
        if (budget && budget->StopRequested(k)) return;
        // Blocks are copied only while inside; outside, their moves have to be dropped.
        if (known && !outside && k >= retry) {
            if (clearBlock(k)) {
                out.append(V.constBegin() + k, V.constBegin() + k + Block);
                k += Block - 1;
                continue;
            }
            retry = k + Block;
        }
        const ToolpathVert& a = V[k - 1];
        const ToolpathVert& b = V[k];
        const bool cutting = Given(a) && Given(b) && (below(a) || below(b));
        if (!cutting) {
            if (outside) {
                const ToolpathVert at = rejoinNear(a);
                // The path now stands at the boundary point instead of at a, so it rises there
                // before it crosses to b.
                if (Given(b) && (b.x != at.x || b.y != at.y)) {
                    ToolpathVert up = at;
                    up.z = b.z >= topZ ? b.z : std::max(liftZ, b.z);
                    up.feed = 0.0f;
                    out.append(up);
                }
            }
            out.append(b);
            known = false;
            continue;
        }
        if (!known) {
            known = true;
            if (!Contains(Point2(a.x, a.y))) {
                // The run starts outside: it enters from the nearest boundary point.
                exit = Nearest(a.x, a.y);
                exitVert = a;
                exitVert.x = float(exit.x);
                exitVert.y = float(exit.y);
                // out still ends with a. A start below the top is replaced by the boundary point,
                // so the path does not begin at depth outside; a start above it is kept, and the
                // boundary point follows at the same height.
                if (below(a))
                    out.last() = exitVert;
                else
                    out.append(exitVert);
                outside = true;
                changed = true;
            }
        }
        Crossings(a.x, a.y, b.x, b.y, hits, ids);
        for (const Hit& h : hits) {
            ToolpathVert v = b;
            v.x = float(h.x);
            v.y = float(h.y);
            // The depth at the crossing follows the slope of the move: from 0 to -2 with s at 0.25
            // it is -0.5.
            v.z = a.z + (b.z - a.z) * float(h.s);
            changed = true;
            if (!outside) {
                // The move ends at the crossing, which is remembered as the exit; what follows is
                // left out until rejoin closes the gap.
                out.append(v);
                outside = true;
                exit = h;
                exitVert = v;
            } else {
                rejoin(h, v);
            }
        }
        if (!outside) out.append(b);
    }
    // No later move closes this gap, so the path is finished at the boundary point nearest its
    // last vertex.
    if (outside) rejoinNear(V.last());
    if (!changed) return;
    path.verts = out;
    // The old pairs no longer match the vertices; the new ones again form the single chain that
    // this method requires on entry.
    path.lines.clear();
    path.lines.reserve(out.size() - 1);
    for (int i = 1; i < out.size(); ++i)
        path.lines.append(qMakePair(i - 1, i));
}
