/*
 * Fills closed outlines with parallel rows at a chosen angle and finds stretches of boundary that
 * those rows leave too far from a cut. Clones of the sources are turned so that the rows lie
 * level, each row gets its edge crossings sorted by x, and pairs of crossings are used up to build
 * paths, which can be joined along the boundary and turned back. The stages pass their results
 * through members, so their order is fixed. The missed-boundary search reads the same turned
 * clones and finished paths, so it has to follow a hatch run.
 */
#include "geometry/ScanlineHatch.h"

#include "shapes/PathShape.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

int AddVertex(PathShape& path, float x, double y, uint8_t flags)
{
    Vert v;
    v.pos = Point2(x, float(y));
    v.flags = flags;
    return path.AddVert(v);
}

} // namespace

ScanlineHatch::~ScanlineHatch()
{
    Clear();
}

// Deletes the turned clones and the results, not the sources. Prepare calls it too, so a pointer
// to a result still listed in output dangles once the next hatch starts.
void ScanlineHatch::Clear()
{
    qDeleteAll(work);
    work.clear();
    qDeleteAll(output);
    output.clear();
}

void ScanlineHatch::HatchConnected(float rowSpacing, float degrees)
{
    spacing = rowSpacing;
    angle = degrees;
    Prepare();
    CollectCrossings();
    BuildConnected();
    RotateBack();
}

// With rotateBack false the output stays in the turned frame. MissedBoundary applies the rotation
// to the output itself, so it needs the turned-back form unless the angle is 0.
void ScanlineHatch::HatchLines(float rowSpacing, float degrees, bool rotateBack)
{
    spacing = rowSpacing;
    angle = degrees;
    Prepare();
    CollectCrossings();
    BuildLines();
    if (rotateBack) RotateBack();
}

void ScanlineHatch::Prepare()
{
    Clear();
    const float radians = angle * float(std::numbers::pi) / 180.0f;
    rotation = Matrix2::Identity;
    rotation.Rotate(radians);
    rotationBack = Matrix2::Identity;
    rotationBack.Rotate(-radians);
    for (Shape* source : sources) {
        // The cast is unchecked, so every source must clone to a PathShape. The clones stay in
        // work until Clear because MissedBoundary reads them again.
        auto* copy = static_cast<PathShape*>(source->Clone(nullptr));
        if (angle != 0.0f)
            for (Vert& v : copy->Verts.list)
                v.pos = rotation.Map(v.pos);
        // The clone carries its source's cached bounds, which the rotation
        // made stale; the rows are laid out from the bounds.
        copy->InvalidateAll();
        work.append(copy);
    }
    rows.clear();
    if (work.isEmpty() || !(spacing > 0.0f)) return;
    Rect2 all = work.first()->GetBounds();
    for (PathShape* p : work)
        all.Unite(p->GetBounds());
    yMin = all.y;
    yMax = all.y + all.height;
    // Height 10 with spacing 3 gives ceil(3.33) = 4 rows, 0 to 3. Height 9 gives rows 0 to 2, so
    // the row number 3 found for a point at the very top is out of range and AddCrossing drops it.
    rows.resize(int(std::ceil((yMax - yMin) / spacing)));
}

void ScanlineHatch::CollectCrossings()
{
    for (int s = 0; s < work.size(); ++s) {
        const PathShape& copy = *work[s];
        const QList<Vert>& v = copy.verts();
        const QList<Prim>& prims = copy.prims();
        for (int j = 0; j < prims.size(); ++j) {
            const Point2 a = v[prims[j].p0].pos;
            const Point2 b = v[prims[j].p1].pos;
            // A level edge has no single crossing point, and its zero height would be the divisor
            // of u.
            if (a.y == b.y) continue;
            const Point2 lo = a.y < b.y ? a : b;
            const Point2 hi = a.y < b.y ? b : a;
            // An edge from 2.5 to 7 above yMin with spacing 2 gives ceil(1.25) = 2 and floor(3.5)
            // = 3, so rows 2 and 3. An edge lying between two rows gets k0 > k1 and no crossing.
            const int k0 = int(std::ceil((lo.y - yMin) / spacing));
            const int k1 = int(std::floor((hi.y - yMin) / spacing));
            for (int k = k0; k <= k1; ++k) {
                const double y = RowY(k);
                if (y < lo.y || y > hi.y) continue;
                const double u = (y - lo.y) / (double(hi.y) - lo.y);
                if (u < 0.0 || u > 1.0) continue;
                // u runs from the lower end whichever way the edge is stored, while dir keeps the
                // stored direction, which AddCrossing needs to tell passing from touching.
                AddCrossing(float(lo.x + (hi.x - lo.x) * u), float(u), k, s, j, a.y < b.y ? 1 : 0);
            }
        }
    }
}

// Keeps the row strictly ascending in x, which Build relies on when it pairs neighbouring indexes.
// The search leaves lo at the insertion place: with x values 1, 4 and 9, a new 5 goes in at index
// 2.
void ScanlineHatch::AddCrossing(float x, float t, int row, int shape, int prim, int dir)
{
    if (row < 0 || row >= rows.size()) {
        qDebug() << "boom:" << row << rows.size();
        return;
    }
    HatchRow& r = rows[row];
    int lo = 0, hi = int(r.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (r[mid].x == x) {
            // Two edges through one vertex on the row: running the same way they
            // cross it once; otherwise the boundary only touches the row.
            if (r[mid].dir != dir) r.removeAt(mid);
            return;
        }
        if (x > r[mid].x)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    HatchCrossing c;
    c.x = x;
    c.shape = shape;
    c.prim = prim;
    c.dir = uint8_t(dir);
    c.t = t;
    r.insert(lo, c);
}

// Makes the count of every row even, since Build takes crossings in pairs, and returns how many
// are left in all rows.
int ScanlineHatch::RepairOddRows()
{
    int total = 0;
    for (HatchRow& row : rows) {
        if (row.size() % 2) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                int same = 0;
                for (const HatchCrossing& o : row)
                    same += o.shape == row[i].shape;
                // A shape with one crossing on the row has no pair of its own. Removing it makes
                // the row even, so the fallback below runs only when no shape was alone.
                if (same == 1) {
                    row.removeAt(i);
                    break;
                }
            }
        }
        if (row.size() % 2) {
            qsizetype best = 0;
            float bestEnd = 0.0f;
            for (qsizetype i = 0; i < row.size(); ++i) {
                // With t of 0.5, 0.02 and 0.7 the distances to the nearer end are 0.5, 0.02 and
                // 0.3, so the second crossing is removed.
                const float end = std::min(std::fabs(row[i].t), std::fabs(1.0f - row[i].t));
                if (i == 0 || end < bestEnd) {
                    best = i;
                    bestEnd = end;
                }
            }
            row.removeAt(best);
        }
        total += int(row.size());
    }
    return total;
}

// Follows the boundary from primitive start in direction walkDir until it meets the next row in
// direction step, or turns round and meets the row it left. Returns the primitive met, or -1 when
// the row sought does not exist or is never met. The primitives must form one ring in index order,
// the p1 of each being the p0 of the next.
int ScanlineHatch::WalkToNextRow(
    const PathShape& copy, int row, double rowY, int start, int& targetRow, int& vertical)
{
    const QList<Vert>& v = copy.verts();
    const QList<Prim>& prims = copy.prims();
    const int n = int(prims.size());
    const double yt = rowY + step * double(spacing);
    vertical = step;
    targetRow = row + step;
    double level = yt;
    int i = start;
    // A boundary that never reaches the level sought would loop for ever.
    for (int guard = 0; guard <= 2 * n + 1; ++guard) {
        const float y0 = v[prims[i].p0].pos.y;
        const float y1 = v[prims[i].p1].pos.y;
        // The half-open range gives a vertex on the level to just one of two edges passing through
        // it, and never matches a level edge.
        if (std::min(y0, y1) <= level && level < std::max(y0, y1)) return i;
        i = ((i + walkDir) % n + n) % n;
        const float n0 = v[prims[i].p0].pos.y;
        const float n1 = v[prims[i].p1].pos.y;
        // A rising edge walked forwards leads up, walked backwards it leads down. A level edge
        // leaves vertical as it was.
        if (n1 > n0)
            vertical = walkDir;
        else if (n0 > n1)
            vertical = -walkDir;
        // Leaving row 4 with step 1 seeks row 5; if the boundary turns down before reaching it,
        // row 4 is sought instead.
        if (vertical == step) {
            targetRow = row + step;
            level = yt;
        } else {
            targetRow = row;
            level = rowY;
        }
        if (targetRow < 0 || targetRow >= rows.size()) return -1;
    }
    return -1;
}

void ScanlineHatch::BuildConnected()
{
    Build(true);
}

void ScanlineHatch::BuildLines()
{
    Build(false);
}

void ScanlineHatch::Build(bool connect)
{
    // total stays equal to the number of crossings left in rows. That ends the outer loop and
    // guarantees that the search for a non-empty row stops in range.
    int total = RepairOddRows();
    while (total > 0) {
        int r = 0;
        while (rows[r].isEmpty())
            ++r;
        // d is the index of the crossing where the row's line starts, c the side on which its
        // partner lies. A new path starts at the leftmost crossing and heads right.
        int d = 0;
        int c = 1;
        step = 1;
        auto* path = new PathShape;
        output.append(path);
        // In the connected form the first two vertices get flag 0 whatever their row, because the
        // count is read before the vertex is added.
        auto flagsFor = [&](int row) -> uint8_t {
            if (connect && path->verts().size() < 2) return 0;
            return uint8_t(row & 1);
        };
        int last = -1;
        // Vertices carry the parity of the row their link started from.
        int flagRow = r;
        while (true) {
            if (!connect) flagRow = r;
            HatchRow& row = rows[r];
            const int ia = d, ib = d + c;
            if (ib < 0 || ib >= row.size() || ia >= row.size()) {
                // A crossing without a partner would start the same empty path again.
                if (path->verts().isEmpty() && ia < row.size()) {
                    row.removeAt(ia);
                    --total;
                }
                break;
            }
            // These are copies because the removal shifts the row. Removing the pair before the
            // search below also keeps ci valid when the walk comes back to this same row.
            const HatchCrossing a = row[ia];
            const HatchCrossing b = row[ib];
            const int first = std::min(ia, ib);
            row.remove(first, 2);
            total -= 2;
            const double y = RowY(r);
            if (path->verts().isEmpty()) last = AddVertex(*path, a.x, y, flagsFor(flagRow));
            const int vb = AddVertex(*path, b.x, y, flagsFor(flagRow));
            path->AddPrim(Prim::Line, last, vb);
            last = vb;

            const int s = b.shape;
            const PathShape& copy = *work[s];
            const QList<Vert>& v = copy.verts();
            const QList<Prim>& prims = copy.prims();
            int p = b.prim;
            // Level edges have no crossings, so p either rises or falls. With step 1 a rising edge
            // is walked forwards and a falling one backwards, so the walk leaves the row towards
            // step.
            const bool rises = v[prims[p].p1].pos.y > v[prims[p].p0].pos.y;
            walkDir = rises ? step : -step;
            int e = 0, vertical = 0;
            const int q = WalkToNextRow(copy, r, y, p, e, vertical);
            if (q < 0) break;
            HatchRow& target = rows[e];
            int ci = -1;
            for (int i = 0; i < target.size(); ++i)
                if (target[i].shape == s && target[i].prim == q) {
                    ci = i;
                    break;
                }
            // The crossing may already be used or removed by the repair. The path ends here, and
            // crossings still left start later paths.
            if (ci < 0) break;
            const int linkRow = r;
            flagRow = linkRow;
            if (connect) {
                const int n = int(prims.size());
                // Adds each corner between edges p and q. The vertex shared with the edge just
                // left is p0 when walking forwards and p1 when walking backwards; if p equals q
                // there is no corner.
                while (p != q) {
                    p = ((p + walkDir) % n + n) % n;
                    const int shared = walkDir > 0 ? prims[p].p0 : prims[p].p1;
                    Vert bv;
                    bv.pos = v[shared].pos;
                    bv.flags = flagsFor(linkRow);
                    const int vi = path->AddVert(bv);
                    path->AddPrim(Prim::Line, last, vi);
                    last = vi;
                }
            }
            const int vc
                = AddVertex(*path, target[ci].x, RowY(e), connect ? flagsFor(linkRow) : uint8_t(e & 1));
            // Without connect no line leads to this vertex; it only starts the next row's line, so
            // one path holds separate segments.
            if (connect) path->AddPrim(Prim::Line, last, vc);
            last = vc;
            // In a rectangle row 0 runs left to right, the walk climbs the right side, and row 1
            // runs from index 1 back to index 0 with c = -1. If the walk returned to the same row,
            // c stays, so the line continues beyond the gap, and step is reversed.
            if (vertical == step) {
                r = e;
                c = -c;
            }
            step = vertical;
            d = ci;
            // Index 0 has no left neighbour: ib would be -1 and end the path, so the line goes
            // right instead.
            if (d == 0 && c == -1) {
                qDebug() << "oops";
                c = 1;
            }
            if (total == 0) break;
        }
        if (path->verts().isEmpty()) {
            output.removeLast();
            delete path;
        }
    }
}

void ScanlineHatch::RotateBack()
{
    if (angle == 0.0f) return;
    for (PathShape* p : output)
        for (Vert& v : p->Verts.list)
            v.pos = rotationBack.Map(v.pos);
}

namespace {

struct Edge
{
    double ax, ay, bx, by;
    int shape, prim;
};

// One point of the boundary, inside primitive `prim`.
struct BoundarySample
{
    Point2 pos;
    int prim;
    bool missed;
};

// Edges filed by the strips of one coordinate (x, or y when `alongY`) that
// they span: the crossings of one vertical, the cuts near one point.
class EdgeStrips
{
public:
    // Only a reference is kept, so the vector must outlive this object unchanged. MissedBoundary
    // also recognises an edge by its address, which needs the originals.
    EdgeStrips(const std::vector<Edge>& edges, bool alongY)
        : m_edges(edges)
        , m_alongY(alongY)
    {
        if (edges.empty()) return;
        m_lo = 1e300;
        double hi = -1e300;
        for (const Edge& e : edges) {
            m_lo = std::min({ m_lo, Lo(e) });
            hi = std::max({ hi, Hi(e) });
        }
        m_strips.resize(std::clamp(edges.size(), size_t(1), size_t(8192)));
        m_width = (hi - m_lo) / double(m_strips.size());
        for (size_t i = 0; i < edges.size(); ++i)
            for (size_t c = Strip(Lo(edges[i])); c <= Strip(Hi(edges[i])); ++c)
                m_strips[c].push_back(i);
    }
    // Every edge whose span reaches [lo, hi], once per strip it lies in.
    template<typename F> void Visit(double lo, double hi, F&& visit) const
    {
        // The visitor also gets edges that merely share a strip with the range and has to test
        // them itself. A range with lo equal to hi visits one strip, so each edge comes once,
        // which the crossing count in MissedBoundary depends on.
        if (m_strips.empty()) return;
        for (size_t c = Strip(lo); c <= Strip(hi); ++c)
            for (size_t i : m_strips[c])
                visit(m_edges[i]);
    }

private:
    double Lo(const Edge& e) const { return m_alongY ? std::min(e.ay, e.by) : std::min(e.ax, e.bx); }
    double Hi(const Edge& e) const { return m_alongY ? std::max(e.ay, e.by) : std::max(e.ax, e.bx); }
    size_t Strip(double v) const
    {
        // A width of zero means that the edges share a single coordinate, so one strip serves them
        // all and the division is avoided.
        if (!(m_width > 0.0)) return 0;
        return size_t(std::clamp((v - m_lo) / m_width, 0.0, double(m_strips.size() - 1)));
    }

    const std::vector<Edge>& m_edges;
    bool m_alongY;
    std::vector<std::vector<size_t>> m_strips;
    double m_lo = 0.0;
    double m_width = 0.0;
};

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // A segment of zero length is measured as the point a.
    const double t = len2 > 0.0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

// Samples each outline, tests every sample through the vertical chord at it, and joins runs of
// missed samples into new paths in the sources' frame. No pointer to them is kept here, so the
// caller must delete them.
QList<PathShape*> ScanlineHatch::MissedBoundary() const
{
    QList<PathShape*> out;
    if (work.isEmpty() || !(spacing > 0.0f)) return out;
    // Everything below runs in the turned frame, where the rows are level.
    std::vector<Edge> edges;
    std::vector<int> firstEdge;
    for (int s = 0; s < work.size(); ++s) {
        firstEdge.push_back(int(edges.size()));
        const QList<Vert>& v = work[s]->verts();
        const QList<Prim>& prims = work[s]->prims();
        for (int j = 0; j < prims.size(); ++j) {
            const Point2 a = v[prims[j].p0].pos, b = v[prims[j].p1].pos;
            edges.push_back({ a.x, a.y, b.x, b.y, s, j });
        }
    }
    const EdgeStrips columns(edges, false);
    std::vector<Edge> cuts;
    for (const PathShape* path : output) {
        const QList<Vert>& v = path->verts();
        for (const Prim& prim : path->prims()) {
            // The output was turned back but the clones were not, so the cuts are turned again to
            // share one frame.
            const Point2 a = rotation.Map(v[prim.p0].pos), b = rotation.Map(v[prim.p1].pos);
            cuts.push_back({ a.x, a.y, b.x, b.y, 0, 0 });
        }
    }
    const EdgeStrips rowsOfCuts(cuts, true);
    // Distances beyond two spacings decide nothing below and count as that.
    const double farEnough = 2.0 * double(spacing);
    auto cutDistance = [&](double x, double y) {
        // One distance at this cap already gives at least 2 / 2 = 1 spacing in the final test of
        // missed, above its limit of 0.9.
        double d = farEnough;
        rowsOfCuts.Visit(y - farEnough, y + farEnough,
            [&](const Edge& c) { d = std::min(d, SegmentDistance(x, y, c.ax, c.ay, c.bx, c.by)); });
        return d;
    };
    // A row meets an edge that it touches at an end, as the crossings do.
    auto rowWithin = [&](double lo, double hi) {
        for (int m = std::max(0, int(std::floor((lo - yMin) / spacing))); m < rows.size(); ++m) {
            const double y = RowY(m);
            if (y > hi) return false;
            if (y >= lo) return true;
        }
        return false;
    };
    // The inside chord of the vertical through a boundary point runs to the
    // next crossing above or below it. When it closes before it meets a row,
    // its points are reached only through its ends; the point counts as
    // missed when that leaves any of them farther than a row spacing (with
    // a tenth to spare for the sampling) from the cuts.
    std::vector<std::pair<double, bool>> crossings;
    auto missed = [&](const Point2& p, int shape, int prim) {
        const Edge& own = edges[size_t(firstEdge[size_t(shape)] + prim)];
        // Along a vertical edge the rows' ends reach the boundary themselves;
        // an edge turned to within float rounding of vertical counts as one.
        if (std::abs(own.bx - own.ax) <= 1e-6 * std::abs(own.by - own.ay)) return false;
        crossings.clear();
        columns.Visit(p.x, p.x, [&](const Edge& e) {
            // The half-open test counts one edge where the boundary passes the vertical at a
            // corner, and none or both where it turns back. Vertical edges never count, so the
            // division below is never by zero.
            if ((e.ax <= p.x) == (e.bx <= p.x)) return;
            const bool self = &e == &own;
            crossings.push_back(
                { self ? double(p.y) : e.ay + (p.x - e.ax) * (e.by - e.ay) / (e.bx - e.ax), self });
        });
        if (crossings.size() % 2) return false;
        std::sort(crossings.begin(), crossings.end());
        size_t k = 0;
        while (k < crossings.size() && !crossings[k].second)
            ++k;
        if (k == crossings.size()) return false;
        // The inside lies between crossings 0 and 1, 2 and 3, and so on, so an even k pairs with
        // the next and an odd k with the one before. The even count checked above keeps k + 1 in
        // range.
        const double other = k % 2 == 0 ? crossings[k + 1].first : crossings[k - 1].first;
        if (rowWithin(std::min(other, double(p.y)), std::max(other, double(p.y)))) return false;
        const double chord = std::abs(other - p.y);
        // A chord point is no farther from the cuts than either end's cut distance plus the way to
        // that end; the two bounds meet at half this sum. With spacing 1 and chord 0.6, distances
        // of 0.7 each give 1.0, which is missed, and 0.5 each give 0.8, which is not.
        return (chord + cutDistance(p.x, p.y) + cutDistance(p.x, other)) / 2.0 > 0.9 * double(spacing);
    };

    // This local step is a sampling length, unrelated to the member that holds the row direction.
    const float step = spacing / 4.0f;
    for (int s = 0; s < work.size(); ++s) {
        const PathShape& copy = *work[s];
        const QList<Vert>& v = copy.verts();
        const QList<Prim>& prims = copy.prims();
        QList<BoundarySample> samples;
        bool any = false, all = true;
        for (int j = 0; j < prims.size(); ++j) {
            const Point2 a = v[prims[j].p0].pos, b = v[prims[j].p1].pos;
            // An edge of length 10 with step 2 gets samples at 1, 3, 5, 7 and 9. Even a very short
            // edge gets one, so the corners between neighbouring samples are found in order.
            const int n = std::max(1, int(std::ceil((b - a).Length() / step)));
            for (int i = 0; i < n; ++i) {
                const float t = (float(i) + 0.5f) / float(n);
                const Point2 p = a + (b - a) * t;
                const bool m = missed(p, s, j);
                samples.append({ p, j, m });
                any = any || m;
                all = all && m;
            }
        }
        if (!any) continue;
        const int n = int(samples.size());
        // The corners passed from sample `from` to sample `to`.
        auto corners = [&](PathShape& path, int from, int to) {
            for (int j = samples[from].prim; j != samples[to].prim; j = (j + 1) % int(prims.size()))
                path.AddVert(rotationBack.Map(v[prims[j].p1].pos));
        };
        // Appends sample i, preceded by the corners passed since sample `from`.
        auto append = [&](PathShape& path, int from, int i) {
            if (from >= 0) corners(path, from, i);
            path.AddVert(rotationBack.Map(samples[i].pos));
        };
        auto finish = [&](PathShape* path, bool closed) {
            const int count = int(path->verts().size());
            for (int i = 0; i + 1 < count; ++i)
                path->AddPrim(Prim::Line, i, i + 1);
            if (closed) path->AddPrim(Prim::Line, count - 1, 0);
            out.append(path);
        };
        if (all) {
            auto* path = new PathShape;
            for (int i = 0; i < n; ++i)
                append(*path, i > 0 ? i - 1 : -1, i);
            // Adds the corners between the last sample and the first, before the closing line is
            // drawn.
            corners(*path, n - 1, 0);
            finish(path, true);
            continue;
        }
        // Each run of missed samples, with the kept sample on either side of it.
        int first = 0;
        // Starting at a kept sample stops a run from being split where the indexes wrap. One
        // exists because all is false here.
        while (samples[first].missed)
            first = (first + 1) % n;
        for (int k = 0; k < n;) {
            const int i = (first + k) % n;
            // Sample i is always a kept one. With 0 and 3 kept and 1 and 2 missed, the path is 0,
            // 1, 2, 3 and the scan resumes at 3, which may also start the next path.
            if (!samples[(i + 1) % n].missed) {
                ++k;
                continue;
            }
            auto* path = new PathShape;
            append(*path, -1, i);
            int last = i;
            do {
                const int next = (last + 1) % n;
                append(*path, last, next);
                last = next;
                ++k;
            } while (samples[last].missed);
            finish(path, false);
        }
    }
    return out;
}
