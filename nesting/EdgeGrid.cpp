/*
 * Sorts a polygon's edges into a uniform grid so that point location and nearest-point searches
 * look at few of them. Build runs once from either constructor: it collects the edges, sizes the
 * grid, lists the edges of each cell in one flat array and marks whether each cell's probe point
 * is inside. Locate starts from that mark and corrects it by the edges between probe and query
 * point, while NearestPoint visits cells in growing square rings. Both queries only read what
 * Build stored, and both depend on the same clamped mapping from coordinates to cells.
 */
#include "nesting/EdgeGrid.h"

#include "nesting/GeometryPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace FullNest {

namespace {

constexpr int MaxCells = 64;

void AddRingEdges(const Path64& ring, std::vector<EdgeGrid::Edge>& edges)
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point64& a = ring[i];
        // The last point links back to the first, so rings come without a repeated end point.
        const Point64& b = ring[i + 1 == n ? 0 : i + 1];
        edges.push_back({ a.x, a.y, b.x, b.y });
    }
}

} // namespace

EdgeGrid::EdgeGrid(const Polygon& polygon)
{
    Build(polygon.contours);
}

EdgeGrid::EdgeGrid(const Contours& contours)
{
    Build(contours);
}

// Clamping puts the far border into the last cell: with 4 columns over a width of 100, x = 100
// computes as 4 and becomes 3. It also gives points outside the box a border cell, from which
// NearestPoint can start.
int EdgeGrid::ColumnOf(double x) const
{
    return std::clamp(static_cast<int>(std::floor((x - m_originX) / m_cellWidth)), 0, m_columns - 1);
}

int EdgeGrid::RowOf(double y) const
{
    return std::clamp(static_cast<int>(std::floor((y - m_originY) / m_cellHeight)), 0, m_rows - 1);
}

void EdgeGrid::Build(const Contours& contours)
{
    // Holes go into the same list as outer rings; the even-odd count tells them apart without any
    // regard to orientation.
    for (const Contour& c : contours) {
        AddRingEdges(c.outer, m_edges);
        for (const Path64& h : c.holes)
            AddRingEdges(h, m_edges);
    }
    const Box box = ContoursBox(contours);
    if (!box.IsEmpty()) {
        m_originX = static_cast<double>(box.left);
        m_originY = static_cast<double>(box.top);
    }
    // A floor of 1 keeps a flat or empty box from giving cells of zero width, by which ColumnOf
    // and RowOf divide.
    const double w = box.IsEmpty() ? 1.0 : std::max(static_cast<double>(box.right - box.left), 1.0);
    const double h = box.IsEmpty() ? 1.0 : std::max(static_cast<double>(box.bottom - box.top), 1.0);
    // About two edges per cell.
    const double side = std::sqrt(w * h / std::max(0.5 * static_cast<double>(m_edges.size()), 1.0));
    // With 200 edges in a 100 by 100 box, side is sqrt(10000 / 100) = 10, giving 10 by 10 cells.
    // The cap can make the cells of long or detailed outlines hold more edges.
    m_columns = std::clamp(static_cast<int>(std::ceil(w / side)), 1, MaxCells);
    m_rows = std::clamp(static_cast<int>(std::ceil(h / side)), 1, MaxCells);
    m_cellWidth = w / m_columns;
    m_cellHeight = h / m_rows;

    const std::size_t cells = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    struct Range
    {
        int c0, c1, r0, r1;
    };
    std::vector<Range> ranges;
    ranges.reserve(m_edges.size());
    // First of two passes: count the entries of each cell, so that the flat array can be laid out
    // before it is filled.
    std::vector<int> counts(cells, 0);
    for (const Edge& e : m_edges) {
        // An edge is entered in every cell its bounding box touches, even those it misses. Extra
        // entries cost time only, whereas a missing one would give Locate a wrong parity.
        const Range r { ColumnOf(static_cast<double>(std::min(e.x1, e.x2))),
            ColumnOf(static_cast<double>(std::max(e.x1, e.x2))),
            RowOf(static_cast<double>(std::min(e.y1, e.y2))),
            RowOf(static_cast<double>(std::max(e.y1, e.y2))) };
        for (int row = r.r0; row <= r.r1; ++row)
            for (int col = r.c0; col <= r.c1; ++col)
                ++counts[static_cast<std::size_t>(row * m_columns + col)];
        ranges.push_back(r);
    }
    m_cellStarts.assign(cells + 1, 0);
    // Running sums turn counts into start positions: counts 2, 0, 3 give starts 0, 2, 2, 5. A
    // cell's entries end where the next cell's begin, so an empty cell needs no special case.
    for (std::size_t c = 0; c < cells; ++c)
        m_cellStarts[c + 1] = m_cellStarts[c] + counts[c];
    m_edgeIndices.resize(static_cast<std::size_t>(m_cellStarts[cells]));
    // A separate write position for each cell, so that m_cellStarts itself stays unchanged while
    // the second pass fills the lists.
    std::vector<int> fill(m_cellStarts.begin(), m_cellStarts.end() - 1);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Range& r = ranges[i];
        for (int row = r.r0; row <= r.r1; ++row)
            for (int col = r.c0; col <= r.c1; ++col)
                m_edgeIndices[static_cast<std::size_t>(
                    fill[static_cast<std::size_t>(row * m_columns + col)]++)]
                    = static_cast<int>(i);
    }

    // Inside flags by one scan line per row through the row's probe points.
    m_inside.assign(cells, 0);
    std::vector<double> crossings;
    for (int row = 0; row < m_rows; ++row) {
        const double ly = ProbeY(row);
        crossings.clear();
        for (const Edge& e : m_edges) {
            const double y1 = static_cast<double>(e.y1), y2 = static_cast<double>(e.y2);
            // The one-sided comparison counts a vertex lying on the scan line once for an outline
            // passing through it. It also skips horizontal edges, so the division by y2 - y1 below
            // cannot be by zero.
            if ((y1 > ly) == (y2 > ly)) continue;
            crossings.push_back(
                static_cast<double>(e.x1) + (ly - y1) / (y2 - y1) * static_cast<double>(e.x2 - e.x1));
        }
        std::sort(crossings.begin(), crossings.end());
        // Probes move right along the row and crossings are sorted, so one cursor serves all
        // columns. An odd number of crossings to the left means inside.
        std::size_t left = 0;
        for (int col = 0; col < m_columns; ++col) {
            const double px = ProbeX(col);
            while (left < crossings.size() && crossings[left] < px)
                ++left;
            m_inside[static_cast<std::size_t>(row * m_columns + col)] = (left & 1) != 0 ? 1 : 0;
        }
    }
}

int EdgeGrid::Locate(const Point64& p) const
{
    const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
    // Beyond the outer box no cell has to be read.
    if (px < m_originX || py < m_originY || px > m_originX + m_columns * m_cellWidth
        || py > m_originY + m_rows * m_cellHeight)
        return 0;
    const int col = ColumnOf(px), row = RowOf(py);
    const std::size_t cell = static_cast<std::size_t>(row * m_columns + col);
    int result = m_inside[cell];
    // Walk from the cell's probe point q to p: every edge crossed on the way flips
    // the answer. Everything is taken relative to p, which keeps the products small.
    const double dqx = ProbeX(col) - px, dqy = ProbeY(row) - py;
    for (int k = m_cellStarts[cell]; k < m_cellStarts[cell + 1]; ++k) {
        const Edge& e = m_edges[static_cast<std::size_t>(m_edgeIndices[static_cast<std::size_t>(k)])];
        // Integer differences are exact, whereas converting large coordinates to double first
        // could lose their low digits.
        const std::int64_t ax = e.x1 - p.x, ay = e.y1 - p.y, bx = e.x2 - p.x, by = e.y2 - p.y;
        const std::int64_t ex = bx - ax, ey = by - ay;
        const Wide pSide = static_cast<Wide>(ey) * ax - static_cast<Wide>(ex) * ay; // (b - a) x (p - a)
        // A zero product only says that p is on the edge's infinite line; the range tests in x and
        // y confirm that it lies between the end points. This test is in integers, so the boundary
        // answer does not depend on rounding.
        if (pSide == 0 && std::min(ax, bx) <= 0 && std::max(ax, bx) >= 0 && std::min(ay, by) <= 0
            && std::max(ay, by) >= 0)
            return -1;
        // s1 and s2 tell on which side of the line through q and p the edge's ends lie. The edge
        // can cross the walk only if they differ.
        const double s1 = dqx * static_cast<double>(ay) - dqy * static_cast<double>(ax);
        const double s2 = dqx * static_cast<double>(by) - dqy * static_cast<double>(bx);
        if (!((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0))) continue;
        const double qSide = static_cast<double>(ex) * (dqy - static_cast<double>(ay))
            - static_cast<double>(ey) * (dqx - static_cast<double>(ax));
        // The crossing is real when q and p also lie on opposite sides of the edge. Each one swaps
        // 0 and 1, so two crossings cancel out.
        if ((qSide > 0) != (pSide > 0)) result = 1 - result;
    }
    return result;
}

double EdgeGrid::NearestPoint(double a, double b, double& nearestX, double& nearestY, double within) const
{
    double best = std::numeric_limits<double>::max();
    // The output coordinates are left untouched here.
    if (m_edges.empty()) return best;
    const int col = ColumnOf(a), row = RowOf(b);
    // The smaller cell side gives a distance that holds in both directions when cells are not
    // square.
    const double step = std::min(m_cellWidth, m_cellHeight);
    const int last = std::max(m_columns, m_rows);
    const auto visit = [&](int c, int r) {
        const std::size_t cell = static_cast<std::size_t>(r * m_columns + c);
        for (int k = m_cellStarts[cell]; k < m_cellStarts[cell + 1]; ++k) {
            const Edge& e = m_edges[static_cast<std::size_t>(m_edgeIndices[static_cast<std::size_t>(k)])];
            const double ax = static_cast<double>(e.x1), ay = static_cast<double>(e.y1);
            const double ex = static_cast<double>(e.x2) - ax, ey = static_cast<double>(e.y2) - ay;
            const double len2 = ex * ex + ey * ey;
            // The projection of the point on the edge, held between its ends. An edge of zero
            // length uses its single point and avoids dividing by zero.
            const double t = len2 > 0 ? std::clamp(((a - ax) * ex + (b - ay) * ey) / len2, 0.0, 1.0) : 0.0;
            const double qx = ax + t * ex, qy = ay + t * ey;
            const double d = (a - qx) * (a - qx) + (b - qy) * (b - qy);
            if (d < best) {
                best = d;
                nearestX = qx;
                nearestY = qy;
            }
        }
    };
    for (int r = 0;; ++r) {
        const int c0 = std::max(col - r, 0), c1 = std::min(col + r, m_columns - 1);
        const int r0 = std::max(row - r, 0), r1 = std::min(row + r, m_rows - 1);
        for (int y = r0; y <= r1; ++y) {
            const bool edgeRow = y == row - r || y == row + r;
            // Only the border of the block is visited, since its interior was covered in earlier
            // rounds. An edge listed in several cells may be measured again, which does not change
            // the minimum.
            for (int x = c0; x <= c1; ++x)
                if (edgeRow || x == col - r || x == col + r) visit(x, y);
        }
        const double reach = static_cast<double>(r) * step;
        // With step 10 and r = 2, unseen edges are at least 20 away, so a best of 400 or less is
        // final. The second condition holds once the block must cover the whole grid from any
        // starting cell.
        if (best <= reach * reach || r + 1 >= last) break;
        // Every edge not yet seen lies at least reach away.
        if (reach >= within) return reach * reach;
    }
    return best;
}

std::uint64_t EdgeGrid::SizeBytes() const
{
    return sizeof(EdgeGrid) + m_edges.size() * sizeof(Edge)
        + (m_cellStarts.size() + m_edgeIndices.size()) * sizeof(int) + m_inside.size();
}

} // namespace FullNest
