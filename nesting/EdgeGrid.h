#pragma once

// Point location against a large polygon by a grid of edge lists: a query looks at
// one cell only, its inside flag and the edges that pass through it.

#include "nesting/FullNest.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace FullNest {

class EdgeGrid
{
public:
    struct Edge
    {
        std::int64_t x1, y1, x2, y2;
    };

    explicit EdgeGrid(const Polygon& polygon);
    explicit EdgeGrid(const Contours& contours);

    // 1 inside, 0 outside, -1 on an edge or vertex; even-odd over all rings.
    int Locate(const Point64& p) const;

    // The point of the rings nearest to (a, b), searched cell ring by cell ring
    // outwards from the point's cell until nothing nearer can lie further out; the
    // squared distance, or the largest double when the grid has no edge. A caller
    // that only needs distances below within stops the search there: a point at
    // least that far gives a lower bound of at least within squared, the nearest
    // point then unknown.
    double NearestPoint(double a, double b, double& nearestX, double& nearestY,
        double within = std::numeric_limits<double>::infinity()) const;

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    const std::vector<Edge>& Edges() const { return m_edges; }
    // Bytes held by the grid's own arrays.
    std::uint64_t SizeBytes() const;

private:
    void Build(const Contours& contours);
    double ProbeX(int column) const { return (column + 0.5) * m_cellWidth + m_originX + 0.37; }
    double ProbeY(int row) const { return (row + 0.5) * m_cellHeight + m_originY + 0.29; }
    int ColumnOf(double x) const;
    int RowOf(double y) const;

    std::vector<Edge> m_edges; // every ring's edges, each ring closed
    std::vector<int> m_cellStarts; // cells + 1 entries into m_edgeIndices
    std::vector<int> m_edgeIndices;
    std::vector<std::uint8_t> m_inside; // per cell: its probe point is inside
    double m_originX = 0; // left and top of the outer rings' box
    double m_originY = 0;
    double m_cellWidth = 1;
    double m_cellHeight = 1;
    int m_columns = 1; // 1 to 64 each
    int m_rows = 1;
};

} // namespace FullNest
