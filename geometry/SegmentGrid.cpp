/*
 * Spreads path segments over a square array of cells, so that a search for nearby segments reads a
 * few cells instead of every pair. Both Build forms empty the grid first and then hand a bounding
 * box to Fill, which sets origin and cell size before AddSegment enters any segment, because
 * ColumnOf and RowOf depend on them. Queries go through mergeCells, which gathers a window of
 * cells and drops the repeats left by segments that span several of them.
 */
#include "geometry/SegmentGrid.h"

#include <algorithm>
#include <cmath>

SegmentGrid::SegmentGrid(int cellsPerSide)
    : m_cellsPerSide(std::max(1, cellsPerSide))
{
}

void SegmentGrid::Build(const std::vector<SegmentGridPath>& paths, int mode, int flag)
{
    m_cells.clear();
    m_columns = 0;
    m_rows = 0;
    if (paths.empty() || mode != SegmentMode) return;

    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const SegmentGridPath& p : paths) {
        for (const Point2& v : p.vertices) {
            if (!any) {
                minX = maxX = v.x;
                minY = maxY = v.y;
                // The first vertex seeds the box; starting from zero would stretch it to the
                // origin for paths lying far away.
                any = true;
            }
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    Fill(paths, minX, minY, maxX, maxY);
}

void SegmentGrid::Build(const std::vector<SegmentGridPath>& paths, const Rect2& bounds)
{
    m_cells.clear();
    m_columns = 0;
    m_rows = 0;
    if (paths.empty()) return;
    Fill(paths, bounds.x, bounds.y, bounds.Right(), bounds.Bottom());
}

void SegmentGrid::Fill(
    const std::vector<SegmentGridPath>& paths, float minX, float minY, float maxX, float maxY)
{
    m_originX = minX;
    m_originY = minY;
    // The extra 1 keeps the cell size above zero when the vertices share one x or y, and puts the
    // largest coordinate inside the last cell: for x from 0 to 99 and 10 cells the width is 10,
    // and 99 falls in column 9.
    m_cellWidth = (maxX - minX + 1) / static_cast<float>(m_cellsPerSide);
    m_cellHeight = (maxY - minY + 1) / static_cast<float>(m_cellsPerSide);
    m_columns = m_rows = m_cellsPerSide;
    m_cells.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), {});

    for (std::size_t pi = 0; pi < paths.size(); ++pi) {
        const SegmentGridPath& p = paths[pi];
        const auto nv = static_cast<std::int32_t>(p.vertices.size());
        for (std::size_t k = 0; k < p.primitives.size(); ++k) {
            const auto [first, last] = p.primitives[k];
            // A primitive with a bad vertex index is skipped, but k still counts it, so entries
            // keep the caller's primitive numbers.
            if (first < 0 || last < 0 || first >= nv || last >= nv) continue;
            AddSegment(MakeEntry(static_cast<std::uint32_t>(pi), static_cast<std::uint32_t>(k)),
                p.vertices[first], p.vertices[last]);
        }
    }
}

int SegmentGrid::ColumnOf(float x) const
{
    const int c = static_cast<int>(std::floor((x - m_originX) / m_cellWidth));
    return std::clamp(c, 0, m_columns - 1);
}

int SegmentGrid::RowOf(float y) const
{
    const int r = static_cast<int>(std::floor((y - m_originY) / m_cellHeight));
    return std::clamp(r, 0, m_rows - 1);
}

void SegmentGrid::AddSegment(Entry e, const Point2& a, const Point2& b)
{
    // Column by column: the rows the segment covers within each column's x span.
    const int c0 = ColumnOf(std::min(a.x, b.x));
    const int c1 = ColumnOf(std::max(a.x, b.x));
    const float dx = b.x - a.x;
    for (int c = c0; c <= c1; ++c) {
        float ya = a.y, yb = b.y;
        // A vertical segment, or one within a single column, keeps its full y range, which also
        // avoids dividing by zero. Otherwise y is interpolated at the column's edges: with cells
        // of 10 from origin 0, (5,5) to (25,25) has y 10 to 20 in column 1 and enters rows 1 and
        // 2.
        if (dx != 0.0f && c0 != c1) {
            const float left = std::max(std::min(a.x, b.x), m_originX + static_cast<float>(c) * m_cellWidth);
            const float right
                = std::min(std::max(a.x, b.x), m_originX + static_cast<float>(c + 1) * m_cellWidth);
            ya = a.y + (b.y - a.y) * ((left - a.x) / dx);
            yb = a.y + (b.y - a.y) * ((right - a.x) / dx);
        }
        const int r0 = RowOf(std::min(ya, yb));
        const int r1 = RowOf(std::max(ya, yb));
        for (int r = r0; r <= r1; ++r) {
            std::vector<Entry>& cell = m_cells[static_cast<std::size_t>(r) * m_columns + c];
            if (cell.empty() || cell.back() != e) cell.push_back(e);
        }
    }
}

std::vector<SegmentGrid::Entry> SegmentGrid::CollectBlock(int column, int row, int size) const
{
    std::vector<Entry> out;
    mergeCells(column, row, size, size, out);
    return out;
}

void SegmentGrid::mergeCells(int column, int row, int width, int height, std::vector<Entry>& set) const
{
    // Subtracting the size on the right avoids overflow in column + width, and rejects every
    // window while the grid has no cells.
    if (column < 0 || row < 0 || width < 1 || height < 1 || column > m_columns - width
        || row > m_rows - height)
        return;
    set.clear();
    for (int r = row; r < row + height; ++r)
        for (int c = column; c < column + width; ++c) {
            const std::vector<Entry>& cell = m_cells[static_cast<std::size_t>(r) * m_columns + c];
            set.insert(set.end(), cell.begin(), cell.end());
        }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
}
