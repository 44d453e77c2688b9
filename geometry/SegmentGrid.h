#pragma once

// A uniform grid of cells over a set of paths; every cell holds the primitives (as
// straight segments between their end vertices) that pass through it. Used to limit
// segment pair tests to neighbouring cells.

#include "core/Point2.h"
#include "core/Rect2.h"

#include <cstdint>
#include <utility>
#include <vector>

// The part of a path the grid reads: vertices in world coordinates and, per primitive,
// the indices of its first and last vertex.
struct SegmentGridPath
{
    std::vector<Point2> vertices;
    std::vector<std::pair<std::int32_t, std::int32_t>> primitives;
};

class SegmentGrid
{
public:
    // Entry of a cell: path index in the high half, primitive index (31 bits) in the low half.
    using Entry = std::uint64_t;
    static constexpr Entry MakeEntry(std::uint32_t path, std::uint32_t primitive)
    {
        return (static_cast<Entry>(path) << 32) | (primitive & 0x7FFFFFFFu);
    }
    static constexpr std::uint32_t PathOf(Entry e) { return static_cast<std::uint32_t>(e >> 32); }
    static constexpr std::uint32_t PrimitiveOf(Entry e)
    {
        return static_cast<std::uint32_t>(e & 0x7FFFFFFFu);
    }

    // Insertion mode that enters every primitive as its end-to-end segment.
    static constexpr int SegmentMode = 5;

    explicit SegmentGrid(int cellsPerSide);

    // Replaces the cells. With no paths, or a mode other than the segment mode, the
    // grid is left without cells.
    void Build(const std::vector<SegmentGridPath>& paths, int mode = SegmentMode, int flag = 0);
    // The same over given bounds, which should hold every vertex; vertices outside
    // fall into the border cells.
    void Build(const std::vector<SegmentGridPath>& paths, const Rect2& bounds);
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // The entries of the size x size block whose first cell is (column, row), each
    // once, in ascending order; empty when the block is not wholly inside the grid.
    std::vector<Entry> CollectBlock(int column, int row, int size = 2) const;
    // Replaces set by the entries of the width x height window whose first cell is
    // (column, row), each once, in ascending order. A window that is not wholly
    // inside the grid leaves set as it was.
    void mergeCells(int column, int row, int width, int height, std::vector<Entry>& set) const;

private:
    void Fill(const std::vector<SegmentGridPath>& paths, float minX, float minY, float maxX, float maxY);
    void AddSegment(Entry e, const Point2& a, const Point2& b);
    int ColumnOf(float x) const;
    int RowOf(float y) const;

    int m_cellsPerSide;
    int m_columns = 0;
    int m_rows = 0;
    float m_originX = 0, m_originY = 0, m_cellWidth = 1, m_cellHeight = 1;
    std::vector<std::vector<Entry>> m_cells;
};
